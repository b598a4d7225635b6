/*
 * Checks TEnterKeyFilter in a dialog of two line edits and a button. Unmodified Enter moves the
 * focus to the next control while the control still receives the key, nested filters move it only
 * once, and keys typed in another top-level window are ignored. A second group checks which button
 * answers Enter and Esc, depending on the default button and the cancel button set on the filter.
 * It also checks that Install hands back the filter already on a form.
 */
#include "platform/widgets/controls/EnterKeyFilter.h"

#include "platform/widgets/controls/Button.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct EnterForm : ::testing::Test
{
    QDialog form;
    QLineEdit* first = new QLineEdit(&form);
    QLineEdit* second = new QLineEdit(&form);
    TcxButton* ok = new TcxButton(&form);
    // Counts returnPressed on first, to show the filter passes the key on rather than eating it.
    int returns = 0;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(ok);
        QObject::connect(first, &QLineEdit::returnPressed, [this] { ++returns; });
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        first->setFocus();
    }
};

TEST_F(EnterForm, EnterMovesOnAndTheControlStillGetsTheKey)
{
    TEnterKeyFilter::Install(&form);
    QTest::keyClick(first, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(returns, 1) << "the key is not consumed";
    EXPECT_TRUE(second->hasFocus());
    // Keypad Enter arrives as Key_Enter with KeypadModifier, which must still count as unmodified
    // Enter.
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ok->hasFocus()) << "the keypad Enter moves on as well";
    EXPECT_EQ(form.result(), QDialog::Rejected) << "no auto-default button took the key";
}

TEST_F(EnterForm, WithoutTheFilterEnterStaysPut)
{
    QTest::keyClick(first, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(EnterForm, NestedFormsMoveTheFocusOnce)
{
    auto* inner = new QWidget(&form);
    auto* a = new QLineEdit(inner);
    auto* b = new QLineEdit(inner);
    auto* c = new QLineEdit(inner);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->addWidget(a);
    innerLayout->addWidget(b);
    innerLayout->addWidget(c);
    form.layout()->addWidget(inner);
    inner->show();
    TEnterKeyFilter::Install(&form);
    // With filters on both the form and inner, one Enter must move only one step, from a to b, not
    // on to c.
    TEnterKeyFilter::Install(inner);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b->hasFocus());
}

TEST_F(EnterForm, ModifiedEnterIsLeftAlone)
{
    TEnterKeyFilter::Install(&form);
    QTest::keyClick(first, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());
}

} // namespace

namespace {

// Where Enter and Esc end up: the keys are typed at the control named by `focus`.
TEST_F(EnterForm, ButtonsAnswerTheKeysTheControlsLeaveAlone)
{
    auto* memo = new QPlainTextEdit(&form);
    auto* cancel = new TcxButton(&form);
    form.layout()->addWidget(memo);
    form.layout()->addWidget(cancel);
    memo->show();
    cancel->show();
    int okClicks = 0, cancelClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancelClicks; });
    TEnterKeyFilter* filter = TEnterKeyFilter::Install(&form);
    EXPECT_EQ(TEnterKeyFilter::Install(&form), filter) << "one filter per form";
    EXPECT_EQ(TEnterKeyFilter::Of(&form), filter);
    // The memo got its line break and no Tab, and the focus still moved on.
    memo->clear();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
    EXPECT_FALSE(memo->hasFocus());

    struct Case
    {
        const char* what;
        QWidget* focus;
        int key;
        bool okDefault;
        bool cancelSet;
        int okClicks, cancelClicks;
    };
    // focus picks where the key is typed, and okDefault and cancelSet configure the dialog and
    // filter per case. Enter goes to a focused button or else the default button, a memo keeps its
    // Enter, and Esc clicks the cancel button only when one is set.
    const Case cases[] = {
        {"Enter in an edit, no default button", first, Qt::Key_Return, false, true, 0, 0},
        {"Enter in an edit presses the default button", first, Qt::Key_Return, true, true, 1, 0},
        {"Enter on a focused button presses it", cancel, Qt::Key_Return, true, true, 0, 1},
        {"a memo keeps its Enter", memo, Qt::Key_Return, true, true, 0, 0},
        {"Esc presses the cancel button", first, Qt::Key_Escape, false, true, 0, 1},
        // Last: the dialog itself then rejects.
        {"Esc without a cancel button is left alone", first, Qt::Key_Escape, false, false, 0, 0},
    };
    // Each case resets the counters and the default and cancel settings so earlier cases cannot
    // carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        okClicks = cancelClicks = 0;
        ok->setDefault(c.okDefault);
        filter->SetCancelButton(c.cancelSet ? cancel : nullptr);
        c.focus->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.focus->hasFocus());
        QTest::keyClick(c.focus, Qt::Key(c.key));
        QCoreApplication::processEvents();
        EXPECT_EQ(okClicks, c.okClicks);
        EXPECT_EQ(cancelClicks, c.cancelClicks);
    }
    ok->setDefault(false);
}

TEST_F(EnterForm, KeysInAnotherWindowOfTheFormAreLeftAlone)
{
    TEnterKeyFilter* filter = TEnterKeyFilter::Install(&form);
    int cancelClicks = 0;
    // ok serves as the cancel button, so an Esc wrongly handled by the form's filter would show up
    // as a click.
    filter->SetCancelButton(ok);
    QObject::connect(ok, &QPushButton::clicked, [&] { ++cancelClicks; });
    // A window whose parent is the form (a message box, a pop-up) is not part of the form.
    QDialog box(&form);
    auto* edit = new QLineEdit(&box);
    auto* other = new QLineEdit(&box);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(edit);
    layout->addWidget(other);
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->hasFocus()) << "the form's filter moved the focus in another window";
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelClicks, 0);
}

} // namespace
