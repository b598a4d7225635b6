// How a login shows that it waits: the wait cursor on the program's windows once a call has
// gone unanswered for a moment, the login form's text, and a busy server asked again.

#include "tests/framework/App_LoginForm/FakeLoginServer.h"
#include "tests/platform/remoting/TestServer.h"

#include "framework/App_LoginForm/views/CallWaitCursor.h"
#include "framework/App_LoginForm/views/LoginForm.h"

#include "platform/remoting/CallWait.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class LoginWaitTest : public UserFixture
{
protected:
    void SetUp() override
    {
        UserFixture::SetUp();
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        form = std::make_unique<TLoginForm>();
        form->SetUser(user.get());
        form->show();
    }
    void TearDown() override
    {
        remoting::SetCallWaitNotice({});
        form.reset();
        rtl::ModalSeam::ClearPending();
        UserFixture::TearDown();
    }
    void Login()
    {
        form->IDCombo->setEditText(QStringLiteral("0101"));
        form->PasswordEdit->setText(QStringLiteral("pw"));
        form->OKBtn->click();
    }
    QString LastMessage() const
    {
        const auto history = rtl::ModalSeam::History();
        return history.isEmpty() ? QString() : history.last().text;
    }
    std::unique_ptr<TLoginForm> form;
};

} // namespace

TEST_F(LoginWaitTest, AStalledServerShowsTheWaitCursorUntilTheCallEnds)
{
    remotingtest::SilentListener stopped;
    remoting::ChannelOptions options;
    options.CallTimeoutMs = 1000;
    connection->SetChannelOptions(options);
    const QString url = QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(stopped.port);
    connection->SetTargetUrl(url);

    // What the program looks like at the moment the notice begins, inside the blocked call.
    struct Seen
    {
        qint64 atMs = -1;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QString text;
        int eventsRun = 0;
    } seen;
    int eventsRun = 0;
    QElapsedTimer clock;
    remoting::TCallWaitNotice notice = CallWaitCursorNotice(300);
    const auto begin = notice.Begin;
    notice.Begin = [&] {
        begin();
        seen.atMs = clock.elapsed();
        if (const QCursor* c = QGuiApplication::overrideCursor())
            seen.cursor = c->shape();
        seen.text = form->WaitLabel->text();
        seen.eventsRun = eventsRun;
    };
    remoting::SetCallWaitNotice(notice);
    // Waiting events that a nested event loop would run in the middle of the call.
    QTimer::singleShot(0, form.get(), [&] { ++eventsRun; });
    QMetaObject::invokeMethod(
        form.get(), [&] { ++eventsRun; }, Qt::QueuedConnection);

    clock.start();
    Login();

    EXPECT_GE(seen.atMs, 300) << "the cursor waits for a call that does not answer at once";
    EXPECT_LT(seen.atMs, 1000) << "the cursor came before the call's end";
    EXPECT_EQ(seen.cursor, Qt::WaitCursor);
    EXPECT_EQ(seen.text, QStringLiteral("正在连接服务器…"));
    EXPECT_EQ(seen.eventsRun, 0) << "the call ran the event loop";
    // After the call: no override cursor, no waiting text, and the failure in one sentence.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form->WaitLabel->text().isEmpty());
    EXPECT_EQ(LastMessage(), QStringLiteral("服务器 %1 在 1 秒内没有应答.").arg(url));
    EXPECT_EQ(form->Failures(), 1);
    QApplication::processEvents();
    EXPECT_EQ(eventsRun, 2) << "the waiting events run once the call is over";
}

TEST_F(LoginWaitTest, AQuickAnswerShowsNoWaitCursor)
{
    int begun = 0;
    remoting::TCallWaitNotice notice = CallWaitCursorNotice(300);
    notice.Begin = [&] { ++begun; };
    remoting::SetCallWaitNotice(notice);
    remotingtest::HangUpListener hangUp; // answers at once, with a broken link
    connection->SetTargetUrl(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(hangUp.listener.port));
    Login();
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("连接中断了"))) << LastMessage().toStdString();
}

TEST_F(LoginWaitTest, ABusyServerIsAskedAgainAndTheFormSaysSo)
{
    QStringList texts; // the form's text at each login the server sees
    server.OnLogin = [&] { texts << form->WaitLabel->text(); };
    server.BusyLogins = 2;
    server.LoginReply = QStringLiteral("OK\r\nUserID=0101");
    Login();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(user->IsLogined());
    EXPECT_EQ(texts, QStringList({QStringLiteral("正在连接服务器…"),
                                  QStringLiteral("服务器忙, 正在等待第 1 次重试…"),
                                  QStringLiteral("服务器忙, 正在等待第 2 次重试…")}));
    EXPECT_TRUE(form->WaitLabel->text().isEmpty());
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
}

TEST_F(LoginWaitTest, ABusyServerFailsTheLoginOnceTheCallTimeIsSpent)
{
    remoting::ChannelOptions options;
    options.CallTimeoutMs = 500; // pauses of 200 and 400 ms: the second would overrun it
    connection->SetChannelOptions(options);
    server.BusyLogins = 1000;
    Login();
    EXPECT_FALSE(user->IsLogined());
    EXPECT_EQ(server.LoginTexts.size(), 2);
    EXPECT_EQ(LastMessage(), QStringLiteral("服务器忙，请稍后重试"));
    EXPECT_EQ(form->Failures(), 1);
}
