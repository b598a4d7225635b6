// The outpatient-number dialog through the modal seam: "12", Enter, Enter gives today's number
// (a fixed day here); a number of the wrong length raises after OK; cancel; the dialog is made
// once and its edit wrapped once; the numbered functions 0x101 and 0x102; and the unit's
// start-up and shut-down of the wrapper.

#include "tests/framework/App_Class/views/DialogFixture.h"
#include "tests/support/DemoScripts.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"

#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"

#include "platform/pascal/Registry.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QMutexLocker>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The day the pinned clock returns. With it, typing "12" completes to 202603050012: the date part
// of this day followed by the typed digits padded to four places. That matches the date kind 3 and
// the sequence length 4 checked below.
const QDate kDialogDay(2026, 3, 5);

// Each test builds a fresh wrapper whose clock is pinned, and registers the numbered functions;
// TearDown undoes this in reverse order.
class ClinicNoFixture : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The global is set before RegisterClinicNoFunctions and before any dialog exists. When
        // the dialog's edit is wrapped, it therefore registers with this test's wrapper.
        SerialIDWrapper = new TSerialIDWrapper;
        // Replacing Today ties the date part of every completed number to kDialogDay instead of
        // the machine's clock.
        SerialIDWrapper->Today = [] { return kDialogDay; };
        RegisterClinicNoFunctions();
    }
    void TearDown() override
    {
        // The dialog is freed before the wrapper. Its edit's wrap record then goes while the
        // wrapper still exists; OneDialogWrappedOnceClearedForEachCall sees WrapCount drop to 0 at
        // this point.
        FreeClinicNoDialog();
        delete SerialIDWrapper;
        SerialIDWrapper = nullptr;
        DialogFixture::TearDown();
    }

    static QStringList LogLines()
    {
        // The logger's critical section is held while the list is copied, so a line logged at the
        // same time cannot change it mid-copy.
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        return AppCore->Logger()->LogList().ToStringList();
    }
    static bool Logged(const QString& text)
    {
        // Matches a substring of any line. Returns true on the first hit and false when the log is
        // empty.
        for (const QString& line : LogLines())
            if (line.contains(text))
                return true;
        return false;
    }

    // Types into the dialog's edit, then presses the keys at the focus one after another.
    static void TypeThenPress(QWidget* window, const QString& text, const QList<int>& keys)
    {
        // The seam hands over whatever window is modal. The static_cast assumes it is the
        // clinic-number TTextDialog and does not check.
        auto* dialog = static_cast<TTextDialog*>(window);
        // Focus goes to the edit first so the typed text reaches it. The keys that follow go to
        // whatever has focus, so after the first Enter moves focus to OK, a second Return presses
        // OK.
        dialog->MaskEdit()->setFocus();
        QTest::keyClicks(dialog->MaskEdit(), text);
        for (int key : keys) {
            Key(window, key);
            // Settling after each key lets the completion and the focus change finish before the
            // next key arrives.
            Settle();
        }
    }
};

// The first Enter completes "12" and moves focus to OK; the second presses OK. InputClinicNo
// returns true and overwrites "old", and the caption argument becomes the window title.
TEST_F(ClinicNoFixture, TwelveEnterEnterGivesTodaysNumber)
{
    QString shownCaption;
    RunAnswered([&](QWidget* window) {
        shownCaption = window->windowTitle();
        TypeThenPress(window, QStringLiteral("12"), {Qt::Key_Return, Qt::Key_Return});
    });
    QString number = QStringLiteral("old");
    EXPECT_TRUE(InputClinicNo(QStringLiteral("输入门诊号"), number));
    EXPECT_EQ(number, QStringLiteral("202603050012"));
    EXPECT_EQ(shownCaption, QStringLiteral("输入门诊号"));
}

// OK is not the default button, so the first Enter only completes "7" to 202603050007 and moves
// focus. The dialog stays open with mrNone until DialogOKClick closes it.
TEST_F(ClinicNoFixture, TheFirstEnterCompletesAndMovesToOKWhichIsNotTheDefault)
{
    bool okIsDefault = true;
    QString afterFirstEnter;
    bool okFocused = false;
    RunAnswered([&](QWidget* window) {
        auto* dialog = static_cast<TTextDialog*>(window);
        okIsDefault = dialog->OKButton()->isDefault();
        TypeThenPress(window, QStringLiteral("7"), {Qt::Key_Return});
        afterFirstEnter = dialog->Text();
        okFocused = dialog->OKButton()->hasFocus();
        EXPECT_EQ(dialog->ModalResult(), mrNone) << "still open after the first Enter";
        dialog->DialogOKClick();
    });
    QString number;
    EXPECT_TRUE(InputClinicNo(QStringLiteral("门诊"), number));
    EXPECT_FALSE(okIsDefault);
    EXPECT_EQ(afterFirstEnter, QStringLiteral("202603050007"));
    EXPECT_TRUE(okFocused);
    EXPECT_EQ(number, QStringLiteral("202603050007"));
}

// The length is checked after OK. The dialog closes, InputClinicNo throws the message, and the
// caller's text stays "kept". No key is pressed here, so nothing is completed and "12345" stays
// five characters.
TEST_F(ClinicNoFixture, AWrongLengthRaisesAfterOKAndCancelGivesNothing)
{
    struct Case
    {
        const char* what;
        const char* typed; // typed into the edit, then OK
    };
    const Case wrong[] = {
        {"nothing", ""},
        {"five digits stay as typed", "12345"},
        {"letters", "ab12"},
        {"a swiped card's eight characters", ";12345678?"},
    };
    for (const Case& c : wrong) {
        SCOPED_TRACE(c.what);
        RunAnswered([&](QWidget* window) {
            // An empty key list means only the typed text is in the edit when OK is clicked.
            TypeThenPress(window, QString::fromUtf8(c.typed), {});
            static_cast<TBaseDialog*>(window)->DialogOKClick();
        });
        QString number = QStringLiteral("kept");
        QString error;
        try {
            InputClinicNo(QStringLiteral("门诊"), number);
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QStringLiteral("请输入12位长的流水号"));
        EXPECT_EQ(number, QStringLiteral("kept"));
        EXPECT_FALSE(ClinicNoDialog()->isVisible()) << "the dialog closed with OK";
    }

    // Escape after the completion cancels. InputClinicNo returns false and leaves the number
    // untouched.
    RunAnswered([](QWidget* window) {
        TypeThenPress(window, QStringLiteral("12"), {Qt::Key_Return, Qt::Key_Escape});
    });
    QString number = QStringLiteral("kept");
    EXPECT_FALSE(InputClinicNo(QStringLiteral("门诊"), number));
    EXPECT_EQ(number, QStringLiteral("kept"));
}

// ClinicNoDialog gives the same instance each time. Its edit is wrapped once with date kind 3 and
// a four-digit sequence, and every InputClinicNo call starts from an empty edit.
TEST_F(ClinicNoFixture, OneDialogWrappedOnceClearedForEachCall)
{
    TTextDialog* dialog = ClinicNoDialog();
    EXPECT_EQ(ClinicNoDialog(), dialog);
    EXPECT_EQ(dialog->EditItem()->Caption(), QStringLiteral("门诊号/就诊卡"));
    TSerialIDWrapInfo* info = SerialIDWrapper->FindSerialIDInfo(dialog->MaskEdit());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DateKind(), 3);
    EXPECT_EQ(info->SeqLength(), 4);

    // Text left in the edit before the call must be gone by the time the window is shown.
    dialog->SetText(QStringLiteral("left over"));
    QString shownText = QStringLiteral("?");
    RunAnswered([&](QWidget* window) {
        shownText = static_cast<TTextDialog*>(window)->Text();
        static_cast<TBaseDialog*>(window)->DialogCancelClick();
    });
    QString number;
    EXPECT_FALSE(InputClinicNo(QStringLiteral("第二次"), number));
    EXPECT_EQ(shownText, QString()) << "each call starts on an empty edit";
    // After a second use of the dialog, the wrap count and the edit's button count are still one
    // each.
    EXPECT_EQ(SerialIDWrapper->WrapCount(), 1);
    EXPECT_EQ(SerialIDWrapper->FindSerialIDInfo(dialog->MaskEdit()), info) << "wrapped once";
    EXPECT_EQ(dialog->MaskEdit()->ButtonCount(), 1);

    // Freeing the dialog removes its edit's wrap record from the wrapper.
    FreeClinicNoDialog();
    EXPECT_EQ(SerialIDWrapper->WrapCount(), 0) << "the freed edit's wrap goes with it";
}

// Functions 0x101 and 0x102 both open the dialog with their first argument as caption. In every
// case shown they return a QString: the number on OK, empty text on cancel.
TEST_F(ClinicNoFixture, NumberedFunctionsGiveTheNumberOrAnEmptyText)
{
    struct Case
    {
        int function;
        bool confirm;
        const char* result;
    };
    const Case cases[] = {
        {iFunctionID_InputClinicNo, true, "202603050012"},
        {iFunctionID_InputClinicNo, false, ""},
        {iFunctionID_InputCardNo, true, "202603050012"},
        {iFunctionID_InputCardNo, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.function) + (c.confirm ? " OK" : " cancel"));
        QString shownCaption;
        RunAnswered([&](QWidget* window) {
            shownCaption = window->windowTitle();
            TypeThenPress(window, QStringLiteral("12"),
                          {Qt::Key_Return, c.confirm ? Qt::Key_Return : Qt::Key_Escape});
        });
        // The single argument becomes the caption and is also what shownCaption is compared with.
        const rtl::Variant result = AppCore->Functions()->Execute(c.function, {QStringLiteral("就诊卡")});
        EXPECT_EQ(result.typeId(), QMetaType::QString);
        EXPECT_EQ(result.toString(), QString::fromUtf8(c.result));
        EXPECT_EQ(shownCaption, QStringLiteral("就诊卡"));
    }
    // The caption is converted to text.
    RunAnswered([&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("42"));
        static_cast<TBaseDialog*>(window)->DialogCancelClick();
    });
    // An integer argument 42 is shown as the title "42". Cancelling still gives empty text.
    EXPECT_EQ(AppCore->Functions()->Execute(iFunctionID_InputCardNo, {42}).toString(), QString());
    // A second registration must raise no error.
    RegisterClinicNoFunctions(); // again: registered once, no error
}

// The reference server's demo script operation asks through 0x101 and logs what it got.
TEST_F(ClinicNoFixture, TheDemoScriptAsksThroughTheNumberedFunctionAndLogsTheNumber)
{
    // The App_Common script bindings go into the global registry before the demo script is set and
    // run.
    Register_App_Common(pascal::Registry::Global());
    const QString script =
        testsupport::DemoScriptRow(QStringLiteral("DEMO_CLINIC_NO")).value(QStringLiteral("Content"));
    ASSERT_FALSE(script.isEmpty()) << "the demo row is missing";
    // Not deleted here: as the trailing comment says, the operation sits in AppCore's operations.
    auto* op = new TPaxOperation(QStringLiteral("DEMO_CLINIC_NO")); // in AppCore's operations
    op->SetScript(script);

    RunAnswered([](QWidget* window) {
        TypeThenPress(window, QStringLiteral("12"), {Qt::Key_Return, Qt::Key_Return});
    });
    // On OK the script returns the completed number and logs it after a prefix.
    EXPECT_EQ(op->Execute(0, {}).toString(), QStringLiteral("202603050012"));
    EXPECT_TRUE(Logged(QStringLiteral("门诊号: 202603050012")))
        << LogLines().join(QLatin1Char('\n')).toStdString();

    // On cancel the script returns empty text and logs a different line instead.
    RunAnswered([](QWidget* window) { static_cast<TBaseDialog*>(window)->DialogCancelClick(); });
    EXPECT_EQ(op->Execute(0, {}).toString(), QString());
    EXPECT_TRUE(Logged(QStringLiteral("没有输入门诊号")));
}

// The wrapper is made by the widget half's start-up and freed last, after the user and the
// connection, by the core half's shut-down.
TEST_F(DialogFixture, TheSerialWrapperOutlivesTheUserAndTheConnection)
{
    // DialogFixture alone makes no wrapper; only the units' start-up does.
    ASSERT_EQ(SerialIDWrapper, nullptr);
    InitializeOzyClient_Classes();
    InitializeOzyClient_Classes_Views();
    ASSERT_NE(SerialIDWrapper, nullptr);
    EXPECT_EQ(SerialIDWrapper->objectName(), QStringLiteral("SerialID"));
    EXPECT_EQ(SerialIDWrapper->parent(), nullptr);
    EXPECT_TRUE(AppCore->Functions()->Exists(iFunctionID_InputClinicNo));
    EXPECT_TRUE(AppCore->Functions()->Exists(iFunctionID_InputCardNo));
    // The dialog is created so that the widget half's shut-down has a wrapped edit to free.
    ClinicNoDialog(); // made, so that the shut-down frees it

    QStringList freed;
    // The destroyed signals record the order in which the three objects go.
    QObject::connect(OzyUser, &QObject::destroyed, [&] { freed << QStringLiteral("OzyUser"); });
    QObject::connect(OzyConnection, &QObject::destroyed, [&] { freed << QStringLiteral("OzyConnection"); });
    QObject::connect(SerialIDWrapper, &QObject::destroyed, [&] { freed << QStringLiteral("SerialID"); });
    // After the widget half's shut-down the wrapper still exists but holds no wraps, because the
    // dialog went with it.
    FinalizeOzyClient_Classes_Views();
    EXPECT_NE(SerialIDWrapper, nullptr) << "still there after the widget half";
    EXPECT_EQ(SerialIDWrapper->WrapCount(), 0) << "the number dialog went with the widget half";
    // The core half's shut-down frees the user, then the connection, then the wrapper, and resets
    // the global to nullptr.
    FinalizeOzyClient_Classes();
    EXPECT_EQ(freed, QStringList({"OzyUser", "OzyConnection", "SerialID"}));
    EXPECT_EQ(SerialIDWrapper, nullptr);
}

} // namespace
