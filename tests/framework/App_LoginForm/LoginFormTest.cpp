// The login form: failures counted up to five, the list of IDs, the delete button, the form's
// texts, its size from the settings or the background picture, and the keys.

#include "tests/framework/App_LoginForm/FakeLoginServer.h"

#include "framework/App_LoginForm/views/LoginForm.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Fixture that adds modal-seam cleanup to UserFixture's core, connection and fake server. Pending
// answers are cleared again at teardown so that an unused scripted answer cannot reach the next
// test.
class LoginFormFixture : public UserFixture
{
protected:
    void SetUp() override
    {
        UserFixture::SetUp();
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        rtl::ModalSeam::ClearPending();
        UserFixture::TearDown();
    }
    // The form gets the fixture's user, whose connection talks to the in-process server; the
    // caller owns the returned form.
    std::unique_ptr<TLoginForm> MakeForm()
    {
        auto form = std::make_unique<TLoginForm>();
        form->SetUser(user.get());
        return form;
    }
    // Types the ID and password and clicks "登录".
    static void Login(TLoginForm& form, const QString& id, const QString& password)
    {
        form.IDCombo->setEditText(id);
        form.PasswordEdit->setText(password);
        form.OKBtn->click();
    }
    // Reads the entries in the combo box's list, not its edit text.
    static QStringList Items(const TLoginForm& form)
    {
        QStringList items;
        for (int i = 0; i < form.IDCombo->count(); ++i)
            items << form.IDCombo->itemText(i);
        return items;
    }
    // Keeps only the message-box requests from the seam's history, in order, and drops the other
    // modal kinds such as the run of the dialog itself.
    static QList<QPair<QMessageBox::Icon, QString>> Boxes()
    {
        QList<QPair<QMessageBox::Icon, QString>> boxes;
        for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
            if (r.kind == rtl::ModalKind::Message)
                boxes.append({r.icon, r.text});
        return boxes;
    }
    // The settings file from which the form reads its size and to which it writes its size and
    // IDs.
    QString IniPath() const { return AppCore->IniFile()->FileName(); }
};

} // namespace

TEST_F(LoginFormFixture, FourFailuresAreShownAndTheFifthAttemptMayStillSucceed)
{
    auto form = MakeForm();
    // A reply beginning "Msg=" counts as a refusal: Failures goes up by one and a critical box
    // shows a fixed text, not the server's text.
    server.LoginReply = QStringLiteral("Msg=用户名或密码错误");
    for (int i = 1; i <= 4; ++i) {
        Login(*form, QStringLiteral("0101"), QStringLiteral("wrong"));
        EXPECT_EQ(form->Failures(), i);
        EXPECT_EQ(form->result(), 0) << "the form stays open";
    }
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 4);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.first, QMessageBox::Critical);
        EXPECT_EQ(box.second, QStringLiteral("系统拒绝服务."));
    }
    // After four failures a successful fifth attempt still closes the form Accepted and logs the
    // user in.
    server.LoginReply = QStringLiteral("OK\r\nUserID=0101");
    Login(*form, QStringLiteral("0101"), QStringLiteral("right"));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(user->IsLogined());
}

TEST_F(LoginFormFixture, TheFifthFailureOfAnyKindWarnsAndEndsTheDialog)
{
    // Refusals, a server that throttles and a server that is not there all count.
    QStringList failures;
    // LoginDialog runs the form modally through the seam. The five logins are queued on a zero
    // timer so they run inside request.run()'s event loop, after the form is shown.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* form = qobject_cast<TLoginForm*>(request.dialog);
        EXPECT_NE(form, nullptr);
        QTimer::singleShot(0, form, [&, form] {
            server.LoginReply = QStringLiteral("Msg=no");
            Login(*form, QStringLiteral("a"), QStringLiteral("1"));
            Login(*form, QStringLiteral("a"), QStringLiteral("2"));
            // FailLogin makes the server raise an exception, and its message is shown unchanged in
            // box 2.
            server.FailLogin = QStringLiteral("登录过于频繁，请30秒后再试");
            Login(*form, QStringLiteral("a"), QStringLiteral("3"));
            server.FailLogin.clear();
            // Switching the target to port 1 turns the fourth attempt into a connection failure,
            // whose message names this URL.
            connection->SetTargetUrl(QStringLiteral("supertcp://127.0.0.1:1/bin")); // nobody listens
            Login(*form, QStringLiteral("a"), QStringLiteral("4"));
            // The form is still open after four failures of three different kinds.
            EXPECT_TRUE(form->isVisible());
            Login(*form, QStringLiteral("a"), QStringLiteral("5"));
        });
        return {request.run(), {}};
    });
    // LoginDialog answers false because the fifth failure ended the dialog without a login.
    EXPECT_FALSE(LoginDialog(user.get()));
    const auto boxes = Boxes();
    // Five boxes in all: four error boxes and then the closing warning. boxes[1] is the second
    // refusal and is not checked.
    ASSERT_EQ(boxes.size(), 5);
    EXPECT_EQ(boxes[0].second, QStringLiteral("系统拒绝服务."));
    EXPECT_EQ(boxes[2].second, QStringLiteral("登录过于频繁，请30秒后再试"));
    EXPECT_EQ(boxes[3].second,
              QStringLiteral("无法连接服务器 supertcp://127.0.0.1:1/bin, 服务器没有运行或拒绝连接."));
    EXPECT_EQ(boxes[4].first, QMessageBox::Warning);
    EXPECT_EQ(boxes[4].second, QStringLiteral("登录出错达到5次, 软件将自动关闭!"));
    EXPECT_FALSE(user->IsLogined());
}

TEST_F(LoginFormFixture, KeepsLoggedInIDsNewestFirstAndWritesThemWithoutReadingThemBack)
{
    {
        auto form = MakeForm();
        // "a" logs in twice, and its second login moves it to the front instead of adding a copy,
        // so a, b, a, c gives c, a, b.
        for (const char* id : {"a", "b", "a", "c"}) {
            server.LoginReply = QStringLiteral("OK\r\nUserID=") + QString::fromUtf8(id);
            Login(*form, QString::fromUtf8(id), QStringLiteral("pw"));
        }
        EXPECT_EQ(Items(*form), QStringList({"c", "a", "b"}));
        // The size and the edit text change after the last login; leaving the block destroys the
        // form, which writes both to the settings.
        form->resize(900, 500);
        // "x,y" contains the list's separator, yet it is stored verbatim as WorkerID.
        form->IDCombo->setEditText(QStringLiteral("x,y"));
    }
    rtl::TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("LoginForm"), QStringLiteral("WorkerID"), {}),
              QStringLiteral("x,y"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("LoginForm"), QStringLiteral("WorkerList"), {}),
              QStringLiteral("c,a,b"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("LoginForm"), QStringLiteral("FormWidth"), 0), 900);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("LoginForm"), QStringLiteral("FormHeight"), 0), 500);

    // Reload makes the core's settings pick up what the destroyed form wrote.
    AppCore->IniFile()->Reload();
    auto again = MakeForm();
    // WorkerList was written but is not read back, while the stored size is.
    EXPECT_TRUE(Items(*again).isEmpty()) << "the list starts empty on every start";
    EXPECT_EQ(again->size(), QSize(900, 500));
}

TEST_F(LoginFormFixture, TheSecondButtonDeletesTheCurrentID)
{
    auto form = MakeForm();
    EXPECT_EQ(form->IDCombo->DeleteButton()->text(), QStringLiteral("×"));
    EXPECT_EQ(form->IDCombo->DeleteButton()->toolTip(), QStringLiteral("删除"));
    form->IDCombo->addItems({"a", "b", "c"});
    form->IDCombo->setEditText(QStringLiteral("b"));
    // Deleting "b" removes it from the list, and the edit text becomes the first remaining item,
    // "a".
    form->IDCombo->DeleteButton()->click();
    EXPECT_EQ(Items(*form), QStringList({"a", "c"}));
    EXPECT_EQ(form->IDCombo->currentText(), QStringLiteral("a"));

    // An ID that is not in the list leaves the list unchanged, and the edit text still becomes
    // "a".
    form->IDCombo->setEditText(QStringLiteral("zz"));
    form->IDCombo->DeleteButton()->click();
    EXPECT_EQ(Items(*form), QStringList({"a", "c"}));
    EXPECT_EQ(form->IDCombo->currentText(), QStringLiteral("a"));

    // With an empty list the button leaves the edit text empty.
    form->IDCombo->clear();
    form->IDCombo->setEditText(QStringLiteral("q"));
    form->IDCombo->DeleteButton()->click();
    EXPECT_TRUE(form->IDCombo->currentText().isEmpty());
}

TEST_F(LoginFormFixture, ShowsTheApplicationsTitleIDAndVersion)
{
    // The display name is global to the application, so it is saved here and restored at the end.
    const QString saved = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("晨曦诊务(OZY)"));
    auto form = MakeForm();
    // The title is the display name followed by a fixed suffix; AppLabel shows the ID and version
    // that UserFixture set.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("晨曦诊务(OZY) 用户登录"));
    EXPECT_EQ(form->AppLabel->text(), QStringLiteral("AppID:OZY  版本:2023.02.07"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("工号:"));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("密码:"));
    EXPECT_EQ(form->OKBtn->text(), QStringLiteral("登录"));
    EXPECT_EQ(form->UpdateButton->text(), QStringLiteral("软件升级"));
    EXPECT_EQ(form->ServerButton->text(), QStringLiteral("服务器配置"));
    EXPECT_EQ(form->PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->PasswordEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                     form->PasswordEdit),
              '*');
    QGuiApplication::setApplicationDisplayName(saved);
}

TEST_F(LoginFormFixture, SizeComesFromTheSettingsOrFromALargeBackgroundPicture)
{
    // Each case gives a picture size to save as login.png, the raw settings text, the expected
    // form size, and whether the minimum size equals the maximum.
    struct Case
    {
        QSize Picture; // empty: no picture
        QByteArray Ini;
        QSize Expected;
        bool Fixed;
    };
    // No picture and no settings gives the 1000×600 default. Negative, oversized and non-numeric
    // values also fall back to it. The 1024×768 picture overrides the settings and fixes the size.
    // With the 300×200 and 1024×200 pictures the settings or the default decide.
    const Case cases[] = {
        {{}, "", QSize(1000, 600), false},
        {{}, "[LoginForm]\r\nFormWidth=800\r\nFormHeight=450\r\n", QSize(800, 450), false},
        {{}, "[LoginForm]\r\nFormWidth=-5\r\nFormHeight=99999999\r\n", QSize(1000, 600), false},
        {{}, "[LoginForm]\r\nFormWidth=abc\r\nFormHeight=100\r\n", QSize(1000, 600), false},
        {QSize(1024, 768), "[LoginForm]\r\nFormWidth=800\r\nFormHeight=450\r\n", QSize(1024, 768), true},
        {QSize(300, 200), "[LoginForm]\r\nFormWidth=800\r\nFormHeight=450\r\n", QSize(800, 450), false},
        {QSize(1024, 200), "", QSize(1000, 600), false},
    };
    const QString picture = AppCore->ImagePath() + QStringLiteral("login.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini.toStdString() + " picture " + std::to_string(c.Picture.width()));
        // Removes the picture left by the previous case before this case writes its own, if it has
        // one.
        QFile::remove(picture);
        if (!c.Picture.isEmpty()) {
            QImage image(c.Picture, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            ASSERT_TRUE(image.save(picture));
        }
        {
            // Truncates and rewrites the settings file. The inner block closes the file before
            // Reload reads it.
            QFile ini(IniPath());
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(c.Ini);
        }
        AppCore->IniFile()->Reload();
        auto form = MakeForm();
        EXPECT_EQ(form->size(), c.Expected);
        EXPECT_EQ(form->minimumSize() == form->maximumSize(), c.Fixed);
        if (!c.Picture.isEmpty()) {
            // Every picture is shown at its own size, even when it does not set the form's size.
            EXPECT_EQ(form->ImageLogin->pixmap().size(), c.Picture);
        }
        form.reset(); // writes its size: the next case rewrites the file first
    }
}

TEST_F(LoginFormFixture, ControlsAnchoredRightAndBottomFollowTheFormsSize)
{
    auto form = MakeForm();
    form->resize(1000, 600);
    form->show();
    // OKBtn moves from (696, 301) at 1000×600 to (496, 201) at 800×500. Both coordinates shift by
    // exactly the size change, as a right-and-bottom anchor gives.
    EXPECT_EQ(form->OKBtn->geometry(), QRect(696, 301, 241, 32));
    EXPECT_EQ(form->IDCombo->geometry().topLeft(), QPoint(695, 223));
    form->resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(form->OKBtn->geometry(), QRect(496, 201, 241, 32));
    EXPECT_EQ(form->ServerButton->geometry(), QRect(830, 243, 115, 32)) << "anchored left and bottom";
    // AppLabel spans the form's full width, 800 after the resize.
    EXPECT_EQ(form->AppLabel->geometry(), QRect(0, 0, 800, 33));
    form->hide();
}

TEST_F(LoginFormFixture, EnterMovesFromTheIDToThePasswordAndThenLogsIn)
{
    auto form = MakeForm();
    form->show();
    // The focus checks need an active window; the ASSERT stops the test if the window manager
    // never activates it.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(form->IDCombo->hasFocus()) << "showing the form focuses the ID";
    QTest::keyClicks(form->IDCombo->lineEdit(), QStringLiteral("0101"));
    QTest::keyClick(form->IDCombo->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(form->PasswordEdit->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(form->IDCombo->count(), 0) << "Enter does not add the text to the list";
    QTest::keyClicks(form->PasswordEdit, QStringLiteral("pw"));
    server.LoginReply = QStringLiteral("OK\r\nUserID=0101");
    QTest::keyClick(form->PasswordEdit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_EQ(server.LoginTexts.size(), 1);
    // The sent login text begins with UserID and Password lines, each ended by CRLF; startsWith
    // allows more lines after them.
    EXPECT_TRUE(server.LoginTexts[0].startsWith(QStringLiteral("UserID=0101\r\nPassword=pw\r\n")));
}

TEST_F(LoginFormFixture, TheServerButtonLetsTheUserChooseTheServer)
{
    int asked = 0;
    TUserInteraction interaction;
    // Returns false, as a cancelled choice would; only the number of calls is checked.
    interaction.ChooseServer = [&](const QStringList&, int&) {
        ++asked;
        return false;
    };
    // The interaction is process-wide, so the test resets it to empty at the end.
    SetUserInteraction(interaction);
    auto form = MakeForm();
    form->ServerButton->click();
    EXPECT_EQ(asked, 1);
    SetUserInteraction({});
}
