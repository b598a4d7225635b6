/*
 * Exercises the editor controls through real key and mouse events sent by QTest. The mask edit is
 * covered first: its regular-expression filter, its in-place buttons, its clear key and Enter
 * validation, and its OnKeyDown, OnKeyPress and OnChange handler chains. TcxEventChain is then
 * tested on its own. A fixture puts a mask edit and a following line edit in a shown, active form
 * with TEnterKeyFilter installed, so Enter moving the focus on can be observed. The remaining
 * tests cover the date edit, the list boxes and the check combo box, whose value is a bit mask of
 * ticked items that must round-trip through SetValue and be announced once per change.
 */
#include "platform/widgets/controls/Editors.h"

#include "platform/widgets/controls/CheckComboBox.h"
#include "platform/widgets/controls/EnterKeyFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A mask of \d{0,4} takes up to four digits: in "12a34567" the "a" is refused and "5" would be a
// fifth digit, leaving "1234"; clearing the mask then lets a letter through.
TEST(TcxMaskEdit, OnlyTextMatchingTheRegularExpressionGoesIn)
{
    TcxMaskEdit edit;
    edit.SetEditMask(QStringLiteral("\\d{0,4}"));
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("12a34567"));
    EXPECT_EQ(edit.Text(), QStringLiteral("1234"));
    edit.SetEditMask(QString());
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.Text(), QStringLiteral("1234x")) << "an empty mask accepts anything";
}

// ---- the mask edit's buttons, clear key, Enter validation and event chains

// A mask edit in a shown form with the Enter key filter, focused.
struct MaskEditForm : ::testing::Test
{
    // Members are built in declaration order, so the form exists before edit and next are created
    // as its children; the form then deletes them.
    QWidget form;
    TcxMaskEdit* edit = new TcxMaskEdit(&form);
    QLineEdit* next = new QLineEdit(&form);

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(edit);
        layout->addWidget(next);
        // The filter is what lets the Enter tests see the focus move from edit to next.
        TEnterKeyFilter::Install(&form);
        form.show();
        form.activateWindow();
        // Focus only moves inside an active window, so the test is stopped here if activation
        // never happens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
    }
};

TEST_F(MaskEditForm, TextButtonsSitInsideTheRightEndInTheOrderAdded)
{
    // A width of 300 leaves room for both buttons; marginBefore is the right text margin before
    // any button, which removing them all must restore.
    edit->resize(300, edit->sizeHint().height());
    const int marginBefore = edit->textMargins().right();
    QStringList clicks;
    QToolButton* first = edit->AddTextButton(QStringLiteral("查"), [&] { clicks << "查"; });
    QToolButton* clear = edit->AddClearButton();
    ASSERT_EQ(edit->ButtonCount(), 2);
    EXPECT_EQ(edit->Button(0), first);
    EXPECT_EQ(edit->Button(1), clear);
    EXPECT_EQ(edit->Button(2), nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("×"));
    EXPECT_EQ(clear->focusPolicy(), Qt::NoFocus) << "a click leaves the focus in the text";
    // Buttons fill from the left in the order added, so the first sits left of the clear button,
    // both inside the edit's rectangle.
    EXPECT_LT(first->geometry().right(), clear->geometry().left());
    EXPECT_LE(clear->geometry().right(), edit->width());
    EXPECT_TRUE(edit->rect().contains(first->geometry()));
    // The right margin grows by at least the buttons' combined width, so typed text is not drawn
    // under them.
    EXPECT_GE(edit->textMargins().right() - marginBefore, first->width() + clear->width())
        << "the text stays clear of the buttons";

    edit->SetText(QStringLiteral("20260301"));
    // ClickButton by index runs the callback and leaves the text alone.
    edit->ClickButton(0);
    EXPECT_EQ(clicks, QStringList({"查"}));
    EXPECT_EQ(edit->Text(), QStringLiteral("20260301"));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(edit->Text(), QString()) << "the × button empties the edit";

    first->setEnabled(false);
    edit->ClickButton(0);
    EXPECT_EQ(clicks, QStringList({"查"})) << "a disabled button does nothing";

    // A button parented to another edit is not one of this edit's buttons, so RemoveButton refuses
    // it and returns false.
    QLineEdit other;
    auto* stranger = new QToolButton(&other);
    EXPECT_FALSE(edit->RemoveButton(stranger));
    // Removing a button renumbers the rest: the clear button moves from index 1 to 0.
    EXPECT_TRUE(edit->RemoveButton(first));
    EXPECT_EQ(edit->ButtonCount(), 1);
    EXPECT_EQ(edit->Button(0), clear);
    EXPECT_TRUE(edit->RemoveButton(clear));
    EXPECT_EQ(edit->textMargins().right(), marginBefore) << "the owner's margin is left as it was";
}

TEST_F(MaskEditForm, TheClearKeyEmptiesTheWholeText)
{
    struct Case
    {
        const char* what;
        QKeySequence clearKey;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
    };
    // With "12345" and the cursor before "5", plain Delete removes "5" giving "1234" and Backspace
    // removes "4" giving "1235"; only a key matching the clear key exactly, modifiers included,
    // empties the text.
    const Case cases[] = {
        {"no clear key: Delete deletes one character", QKeySequence(), Qt::Key_Delete, Qt::NoModifier,
         "1234"},
        {"Delete as the clear key", QKeySequence(Qt::Key_Delete), Qt::Key_Delete, Qt::NoModifier, ""},
        {"another key is not the clear key", QKeySequence(Qt::Key_Delete), Qt::Key_Backspace, Qt::NoModifier,
         "1235"},
        {"Ctrl+Delete is not Delete", QKeySequence(Qt::Key_Delete), Qt::Key_Delete, Qt::ControlModifier,
         "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clear key is set anew each round; an empty QKeySequence means no clear key.
        edit->SetClearKey(c.clearKey);
        edit->SetText(QStringLiteral("12345"));
        edit->setCursorPosition(4); // before the "5"
        QTest::keyClick(edit, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.after));
    }
}

TEST_F(MaskEditForm, ValidateOnEnterRefusesATextTheMaskDoesNotTakeInFull)
{
    struct Case
    {
        bool validate;
        const char* text;
        bool seen; // the key-press handlers get the Enter
        bool movedOn;
    };
    // The mask \d{4} takes only four digits as whole, so "12" is partial: with validation on, its
    // Enter is held back from the key-press handlers and the focus stays. Every other case passes
    // Enter through and the filter moves on to next.
    const Case cases[] = {
        {false, "12", true, true},
        {true, "12", false, false},
        {true, "1234", true, true},
        {false, "1234", true, true},
    };
    EXPECT_FALSE(edit->ValidateOnEnter()) << "off by default";
    edit->SetEditMask(QStringLiteral("\\d{4}"));
    int enters = 0;
    // Counts the carriage return the edit hands its key-press handlers for Enter.
    edit->OnKeyPress.Add([&](QObject*, QChar& key) {
        if (key == QLatin1Char('\r'))
            ++enters;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.validate ? " validated" : " not validated"));
        // Focus is put back each round because a passed Enter moved it to next.
        edit->setFocus();
        edit->SetValidateOnEnter(c.validate);
        edit->SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit->IsTextValid(), QByteArray(c.text).size() == 4);
        enters = 0;
        QTest::keyClick(edit, Qt::Key_Return);
        // Pending events are processed so the checks see the focus after Enter has been handled in
        // full.
        QCoreApplication::processEvents();
        EXPECT_EQ(enters, c.seen ? 1 : 0);
        EXPECT_EQ(next->hasFocus(), c.movedOn);
    }
    edit->SetEditMask(QString());
    EXPECT_TRUE(edit->IsTextValid()) << "without a mask any text is whole";
}

TEST_F(MaskEditForm, KeyDownHandlersRunInOrderAndAZeroedKeyGoesNoFurther)
{
    QStringList calls;
    // Handlers run in the order added; one that sets key to 0 stops the rest and keeps the key
    // from typing. The returned handle is what Remove takes.
    const auto ownerHandle = edit->OnKeyDown.Add([&](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        EXPECT_EQ(sender, edit);
        calls << QStringLiteral("owner:%1:%2").arg(key).arg(shift == Qt::ShiftModifier ? "shift" : "-");
    });
    const auto wrapperHandle = edit->OnKeyDown.Add([&](QObject*, int& key, Qt::KeyboardModifiers) {
        calls << QStringLiteral("wrapper:%1").arg(key);
        if (key == Qt::Key_A)
            key = 0;
    });
    edit->OnKeyDown.Add(
        [&](QObject*, int& key, Qt::KeyboardModifiers) { calls << QStringLiteral("last:%1").arg(key); });

    // For "a", owner and wrapper run and the wrapper zeroes the key, so last never sees it and
    // nothing is typed; "b" goes through all three.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->Text(), QStringLiteral("b")) << "the taken key types nothing";
    EXPECT_EQ(
        calls,
        QStringList({QStringLiteral("owner:%1:-").arg(Qt::Key_A), QStringLiteral("wrapper:%1").arg(Qt::Key_A),
                     QStringLiteral("owner:%1:-").arg(Qt::Key_B), QStringLiteral("wrapper:%1").arg(Qt::Key_B),
                     QStringLiteral("last:%1").arg(Qt::Key_B)}));

    // The wrapper takes its handler off; the owner's stays.
    EXPECT_TRUE(edit->OnKeyDown.Remove(wrapperHandle));
    // A handle already removed is reported as not found.
    EXPECT_FALSE(edit->OnKeyDown.Remove(wrapperHandle));
    calls.clear();
    // Sent directly with Shift so the owner can be seen receiving the modifier; with the wrapper
    // gone, A reaches last and is typed.
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    QApplication::sendEvent(edit, &shiftA);
    EXPECT_EQ(edit->Text(), QStringLiteral("bA"));
    EXPECT_EQ(calls, QStringList({QStringLiteral("owner:%1:shift").arg(Qt::Key_A),
                                  QStringLiteral("last:%1").arg(Qt::Key_A)}));
    EXPECT_TRUE(edit->OnKeyDown.Remove(ownerHandle));
    // Of the three handlers added, only last is left.
    EXPECT_EQ(edit->OnKeyDown.Count(), 1);
}

TEST_F(MaskEditForm, KeyPressHandlersSeeTheTypedCharactersAndMayChangeOrTakeThem)
{
    QString seen;
    // A key-press handler can replace the character or null it to take it: here lowercase is
    // raised and x is swallowed.
    edit->OnKeyPress.Add([&](QObject*, QChar& key) {
        seen += key == QLatin1Char('\r') ? QStringLiteral("<CR>") : QString(key);
        if (key == QLatin1Char('x'))
            key = QChar(); // taken
        else if (key.isLower())
            key = key.toUpper();
    });
    // a becomes A, x is taken, 1 is unchanged, b becomes B.
    QTest::keyClicks(edit, QStringLiteral("ax1b"));
    EXPECT_EQ(edit->Text(), QStringLiteral("A1B"));
    // A key made by code without its text still types its control character.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(seen, QStringLiteral("ax1b<CR>"));
    // Several characters in one key event go one by one.
    seen.clear();
    // Key code 0 with three characters of text: each goes to the handlers separately, c and d are
    // raised and x is taken, appending "CD".
    QKeyEvent pasted(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("cxd"));
    QApplication::sendEvent(edit, &pasted);
    EXPECT_EQ(seen, QStringLiteral("cxd"));
    EXPECT_EQ(edit->Text(), QStringLiteral("A1BCD"));
}

TEST_F(MaskEditForm, ChangeHandlersSeeTypedAndSetText)
{
    QStringList texts;
    // The handler reads the text back through the sender, so it records the value after each
    // change.
    edit->OnChange.Add([&](QObject* sender) { texts << static_cast<TcxMaskEdit*>(sender)->Text(); });
    QTest::keyClicks(edit, QStringLiteral("12"));
    edit->SetText(QStringLiteral("甲"));
    edit->SetText(QStringLiteral("甲")); // no change, no call
    // clear() comes from QLineEdit rather than SetText, yet it still reaches OnChange.
    edit->clear();
    EXPECT_EQ(texts, QStringList({"1", "12", "甲", ""}));
}

TEST(TcxEventChain, HandlersAddedOrRemovedWhileItRunsAndAChainFreedByAHandler)
{
    // The chain passes int& so handlers can change the caller's n, which counts how many ran.
    TcxEventChain<int&> chain;
    QStringList calls;
    // Declared before the first handler so that handler's by-reference capture sees the handle
    // assigned below.
    TcxEventChain<int&>::THandle second = 0;
    chain.Add([&](int& n) {
        calls << QStringLiteral("first");
        chain.Remove(second); // removed before its turn: not called
        chain.Add([&](int&) { calls << QStringLiteral("added"); });
        ++n;
    });
    second = chain.Add([&](int&) { calls << QStringLiteral("second"); });
    chain.Add([&](int& n) {
        calls << QStringLiteral("third");
        ++n;
    });
    int n = 0;
    // The run is first, then third, since second was removed: two increments. The handler first
    // added is kept but not run in this pass.
    chain.Dispatch(n);
    EXPECT_EQ(calls, QStringList({"first", "third"})) << "one added while it runs waits for the next time";
    EXPECT_EQ(n, 2);
    calls.clear();
    n = 0;
    // The condition is checked before each handler: n is 0 before first, which raises it to 1, so
    // third is skipped. First added another handler again, so the chain holds first, third and two
    // added ones: four.
    chain.DispatchWhile([&n] { return n < 1; }, n);
    EXPECT_EQ(calls, QStringList({"first"})) << "stops once the condition fails";
    EXPECT_EQ(chain.Count(), 4);

    // A handler that frees the chain's owner: the rest is not run.
    auto* owned = new TcxEventChain<>;
    QStringList ownedCalls;
    owned->Add([&] {
        ownedCalls << QStringLiteral("frees");
        // The chain is deleted from inside its own dispatch; Dispatch is expected to return
        // without touching the next handler.
        delete owned;
    });
    owned->Add([&] { ownedCalls << QStringLiteral("after"); });
    owned->Dispatch();
    EXPECT_EQ(ownedCalls, QStringList({"frees"}));
}

TEST(TcxDateEdit, StartsOnTodayWithACalendar)
{
    TcxDateEdit edit;
    EXPECT_EQ(edit.Date(), QDate::currentDate());
    EXPECT_TRUE(edit.calendarPopup());
}

TEST(TcxListBox, FixedItemHeightAndSelection)
{
    TcxListBox list;
    list.SetItems({QStringLiteral("one"), QStringLiteral("二"), QStringLiteral("three")});
    list.SetItemHeight(30);
    list.resize(200, 200);
    list.show();
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 30);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    int doubleClicks = 0;
    // OnDblClick is a single callable, assigned rather than added; emitting itemDoubleClicked by
    // hand shows it is wired to that signal.
    list.OnDblClick = [&](QObject*) { ++doubleClicks; };
    Q_EMIT list.itemDoubleClicked(list.item(0));
    EXPECT_EQ(doubleClicks, 1);
}

TEST(TcxCheckListBox, ChecksPerLine)
{
    TcxCheckListBox list;
    list.AddItem(QStringLiteral("a"), true);
    list.AddItem(QStringLiteral("b"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));
    list.SetChecked(0, false);
    EXPECT_FALSE(list.Checked(0));
    // An index past the end reads as unchecked.
    EXPECT_FALSE(list.Checked(5)) << "no such line";
}

// ---- the check combo box without data: a mask of the ticked items

TEST(TcxCheckComboBox, TheValueIsTheSumOfTwoToTheIndexOfEachTickedItem)
{
    // Each tick at index i adds 2^i: items 0 and 2 give 1 + 4 = 5, and the text joins the ticked
    // captions with semicolons in item order.
    struct Case
    {
        std::vector<int> ticked;
        int value;
        const char* text;
    } cases[] = {
        {{}, 0, ""},
        {{0}, 1, "重症"},
        {{0, 2}, 5, "重症;复查"}, // the first and third items
        {{1}, 2, "加急"},
        {{0, 1, 2}, 7, "重症;加急;复查"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TcxCheckComboBox box;
        box.SetItems({QStringLiteral("重症"), QStringLiteral("加急"), QStringLiteral("复查")});
        // Ticked as a click in the drop-down ticks them, not through the box.
        for (int i : c.ticked)
            box.ListBox()->item(i)->setCheckState(Qt::Checked);
        EXPECT_EQ(box.Value(), c.value);
        EXPECT_EQ(box.Text(), QString::fromUtf8(c.text));

        // A second box given the same items and only the number must tick exactly the items in
        // c.ticked, so Value and SetValue undo each other.
        TcxCheckComboBox back;
        back.SetItems(box.Items());
        back.SetValue(c.value);
        for (int i = 0; i < back.Count(); ++i)
            EXPECT_EQ(back.Checked(i), std::find(c.ticked.begin(), c.ticked.end(), i) != c.ticked.end()) << i;
    }
}

TEST(TcxCheckComboBox, BitsBeyondTheItemsAreDroppedAndNewItemsStartUnticked)
{
    TcxCheckComboBox box;
    box.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    // 13 = 1 + 4 + 8: bits 2 and 3 have no items, so only item 0 stays ticked and the value reads
    // back as 1.
    box.SetValue(1 | 4 | 8);
    EXPECT_EQ(box.Value(), 1);
    box.SetChecked(2, true);
    // Indexes 2 and -1 are out of range and are ignored.
    box.SetChecked(-1, true);
    EXPECT_EQ(box.Value(), 1) << "no such items";
    // Replacing the items clears every tick.
    box.SetItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    EXPECT_EQ(box.Value(), 0);
    EXPECT_EQ(box.Text(), QString());

    QStringList many;
    for (int i = 0; i < TcxCheckComboBox::MaxItems + 2; ++i)
        many << QString::number(i);
    box.SetItems(many);
    // -1 sets every bit, but only items 0 to 30 get ticks, giving 0x7FFFFFFF; item MaxItems has no
    // bit and cannot be ticked.
    box.SetValue(-1);
    EXPECT_EQ(box.Value(), 0x7FFFFFFF) << "the 31 items the value has bits for";
    box.SetChecked(TcxCheckComboBox::MaxItems, true);
    EXPECT_FALSE(box.Checked(TcxCheckComboBox::MaxItems)) << "past the value's bits";
}

TEST(TcxCheckComboBox, EveryChangeOfTheTicksIsAnnouncedOnce)
{
    TcxCheckComboBox box;
    std::vector<int> seen;
    int events = 0;
    // ValueChanged carries the new value and OnChange the sender; both fire on the same changes,
    // so their counts must match.
    QObject::connect(&box, &TcxCheckComboBox::ValueChanged, [&](int v) { seen.push_back(v); });
    box.OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, &box);
        ++events;
    };
    box.SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_TRUE(seen.empty()) << "new items unticked: the value stays 0";
    // Ticking in the list directly gives 2; SetValue(5) gives 5 and repeating it changes nothing;
    // ticking item 0, already set in 5, is silent; unticking it gives 4; cutting the items to one
    // drops the value to 0.
    box.ListBox()->item(1)->setCheckState(Qt::Checked);
    box.SetValue(5);
    box.SetValue(5);
    box.SetChecked(0, true);
    box.SetChecked(0, false);
    box.SetItems({QStringLiteral("a")});
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 4, 0}));
    EXPECT_EQ(events, 4);
}

} // namespace
