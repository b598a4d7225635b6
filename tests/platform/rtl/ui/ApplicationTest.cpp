/*
 * Tests how the application routes exceptions and how its main loop runs. An exception escaping an
 * event handler during notify goes to OnException when one is set; otherwise it is recorded
 * through ModalSeam as a critical message box captioned with the title. SetUp clears OnException,
 * the ModalSeam history and its queue, so each test starts from the default handling; TearDown
 * clears OnException again. Thrower lets a test choose what the handler raises, and Fire delivers
 * the event synchronously. The custom main builds the one TApplication on the offscreen platform
 * and turns ModalSeam unattended before any test runs.
 */
#include "platform/rtl/ui/Application.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

using namespace rtl;

namespace {

// Custom event type that Thrower recognizes; every other type falls through to QObject::event.
const QEvent::Type kThrowEvent = QEvent::Type(QEvent::User + 1);

// Raises whatever it is given from its event handler, as a form's handler would.
class Thrower : public QObject
{
public:
    // Set by each test before firing; an empty std::function would throw std::bad_function_call
    // from the handler.
    std::function<void()> raise;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kThrowEvent) {
            // Returning true below marks the event handled, and is reached only when raise does
            // not throw.
            raise();
            return true;
        }
        return QObject::event(e);
    }
};

class TApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test if main created no application, since every test
        // dereferences it.
        ASSERT_NE(Application(), nullptr);
        Application()->OnException = nullptr;
        // History keeps what earlier tests showed and the queue keeps unused answers; clearing
        // both lets each test check sizes and indexes from zero.
        ModalSeam::ClearHistory();
        ModalSeam::ClearPending();
    }
    void TearDown() override { Application()->OnException = nullptr; }

    // Sends the event through notify, as the event loop does.
    static void Fire(Thrower& t)
    {
        // A stack event is enough because sendEvent delivers synchronously through
        // QCoreApplication::notify, unlike postEvent, which takes a heap event.
        QEvent e(kThrowEvent);
        QCoreApplication::sendEvent(&t, &e);
    }
};

// Ignores the first close request and accepts every later one, so a test can check that a refused
// close of the main form keeps Run going.
class RefusingForm : public QWidget
{
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The request is counted before deciding, so the first one (count 1) is ignored.
        if (++closeRequests == 1)
            e->ignore(); // "save changes?" answered Cancel
        else
            e->accept();
    }
};

} // namespace

TEST_F(TApplicationTest, NotifyHandsEscapingExceptionsToOnException)
{
    Thrower t;
    t.raise = [] { throw EConvertError(QStringLiteral("'abc' is not a valid integer value")); };
    QObject* sender = nullptr;
    QString className, message;
    // Captures the sender and the exception's class name and message, to show the handler gets the
    // object whose event handler threw.
    Application()->OnException = [&](QObject* s, const std::exception& e) {
        sender = s;
        className = ExceptionClassName(e);
        message = ExceptionMessage(e);
    };
    Fire(t);
    EXPECT_EQ(sender, &t);
    EXPECT_EQ(className, "EConvertError");
    EXPECT_EQ(message, "'abc' is not a valid integer value");
    // While a handler is set, nothing goes through ModalSeam.
    EXPECT_TRUE(ModalSeam::History().isEmpty());

    // Posted events reach the handler through the event loop too.
    message.clear();
    t.raise = [] { throw std::runtime_error("plain"); };
    // postEvent takes ownership of the heap event; processEvents delivers it through the same
    // notify path.
    QCoreApplication::postEvent(&t, new QEvent(kThrowEvent));
    QCoreApplication::processEvents();
    EXPECT_EQ(message, "plain");
}

TEST_F(TApplicationTest, DefaultHandlingShowsTheMessage)
{
    Application()->SetTitle(QStringLiteral("门诊医生站"));
    EXPECT_EQ(Application()->Title(), QStringLiteral("门诊医生站"));
    Thrower t;
    // Default handling adds a period unless the message already ends with one: "Connection lost"
    // becomes "Connection lost." while "Done." stays as it is.
    const struct
    {
        QString thrown, shown;
    } cases[] = {
        {"Connection lost", "Connection lost."},
        {"Done.", "Done."},
        {QStringLiteral("数据保存失败"), QStringLiteral("数据保存失败.")},
    };
    for (const auto& c : cases) {
        // Capturing c by reference holds because Fire runs the lambda synchronously within this
        // iteration.
        t.raise = [&] { throw Exception(c.thrown); };
        Fire(t);
    }
    const auto& h = ModalSeam::History();
    // One recorded message box per case, in firing order.
    ASSERT_EQ(h.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h[i].text, cases[i].shown);
        EXPECT_EQ(h[i].caption, QStringLiteral("门诊医生站"));
        EXPECT_EQ(h[i].icon, QMessageBox::Critical);
        EXPECT_EQ(h[i].buttons, QMessageBox::Ok);
    }
}

TEST_F(TApplicationTest, TheTitleIsNotAddedToEveryWindowsTitle)
{
    // Qt's platform windows (X11) append the display name, when one is set, to every window
    // title; the title must stay out of it, so a caption shows exactly what it was given.
    Application()->SetTitle(QStringLiteral("晨曦诊务(OZY)"));
    // The title lives as a property of the application object and is what ApplicationTitle
    // returns, while the display name stays different.
    EXPECT_EQ(Application()->property("Title").toString(), QStringLiteral("晨曦诊务(OZY)"));
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("晨曦诊务(OZY)"));
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("晨曦诊务(OZY)"));

    // Without a title of its own the application's display name stands in.
    Application()->SetTitle(QString());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("别名"));
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("别名"));
    QGuiApplication::setApplicationDisplayName(QString());
}

TEST_F(TApplicationTest, AbortIsSilentAndAFailingHandlerIsShown)
{
    Thrower t;
    int handled = 0;
    Application()->OnException = [&](QObject*, const std::exception&) {
        ++handled;
        throw Exception("handler failed");
    };
    // Abort is silent: the handler does not run and no box is recorded.
    t.raise = [] { Abort(); };
    Fire(t);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(ModalSeam::History().isEmpty());

    t.raise = [] { throw Exception("first"); };
    // The handler runs once and throws; its own exception is then shown by the default handling,
    // with the period added.
    Fire(t);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(ModalSeam::History().size(), 1);
    EXPECT_EQ(ModalSeam::History()[0].text, "handler failed.");

    Application()->OnException = nullptr;
    // GuardedCall applies the same handling to a direct call with a null sender: the EAbort is
    // silent and the other exception is shown, so the history grows from 1 to 2.
    GuardedCall(nullptr, [] { throw EAbort("quiet"); });
    GuardedCall(nullptr, [] { throw Exception("guarded"); });
    ASSERT_EQ(ModalSeam::History().size(), 2);
    EXPECT_EQ(ModalSeam::History()[1].text, "guarded.");
}

TEST_F(TApplicationTest, RunWithoutMainFormReturnsAtOnce)
{
    // With no main form Run must return 0 at once; if it entered the loop this test would block.
    ASSERT_EQ(Application()->MainForm(), nullptr);
    EXPECT_EQ(Application()->Run(), 0);
}

TEST_F(TApplicationTest, RunEndsWhenTheMainFormCloses)
{
    RefusingForm form;
    QWidget other; // another open window does not keep the loop running
    other.show();
    Application()->SetMainForm(&form);
    bool runningAfterRefusal = false;
    // Both calls are queued so they run inside Run's loop in posting order: the first close is
    // refused, the second accepted.
    QMetaObject::invokeMethod(
        &form, [&] { form.close(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &form,
        [&] {
            // Reaching this second call shows the loop survived the refused close.
            runningAfterRefusal = true;
            form.close();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(Application()->Run(), 0);
    EXPECT_TRUE(runningAfterRefusal);
    EXPECT_EQ(form.closeRequests, 2);
    EXPECT_FALSE(form.isVisible());
    // Cleared so MainForm no longer returns this stack widget once it is destroyed.
    Application()->SetMainForm(nullptr);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Called before TApplication is built, since Qt picks its platform plugin when the GUI
    // application is created.
    testsupport::UseOffscreenPlatform();
    TApplication app(argc, argv);
    // Unattended, a modal call with no queued answer is refused instead of waiting for a user.
    ModalSeam::SetUnattended(true);
    return RUN_ALL_TESTS();
}
