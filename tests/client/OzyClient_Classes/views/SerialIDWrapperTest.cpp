// The serial-number edit: completion with today's prefix (a fixed day here), the period keys,
// card swipes, the clear key and the "×" button, the length check, and the wrap's life:
// a second wrap replaces the first, unwrapping leaves the owner's handlers, a freed edit
// drops its wrap.

#include "client/OzyClient_Classes/views/SerialIDWrapper.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/EnterKeyFilter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A fixed day fed through wrapper.Today keeps completed numbers stable; cases that need another
// day change the fixture's today member.
const QDate kToday(2026, 3, 5);

// The mask edit and a plain line edit share one form with an Enter-key filter, so an Enter the
// wrapper passes on moves focus to next.
struct SerialIDFixture : ::testing::Test
{
    QWidget form;
    TcxMaskEdit* edit = new TcxMaskEdit(&form);
    QLineEdit* next = new QLineEdit(&form);
    TSerialIDWrapper wrapper;
    QDate today = kToday;
    int entered = 0;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(edit);
        layout->addWidget(next);
        TEnterKeyFilter::Install(&form);
        // The wrapper reads Today each time it is used, so changing today between cases takes
        // effect.
        wrapper.Today = [this] { return today; };
        form.show();
        form.activateWindow();
        // Key clicks reach the focused edit only once the form is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Each call rewraps the same edit, replacing the earlier wrap. OnEntered is counted after
    // checking that the sender is the edit.
    TSerialIDWrapInfo* Wrap(int kind, int seqLength)
    {
        TSerialIDWrapInfo* info = wrapper.WrapEdit(edit, kind, seqLength);
        info->OnEntered = [this](QObject* sender) {
            EXPECT_EQ(sender, edit);
            ++entered;
        };
        return info;
    }
    // Types the text into the emptied, focused edit and presses the key with the caret at the
    // start, so that a caret at the end afterwards was put there.
    void TypeAndPress(const QString& text, Qt::Key key)
    {
        edit->setFocus();
        edit->clear();
        entered = 0;
        QTest::keyClicks(edit, text);
        // Typing leaves the caret at the end. Moving it to the start means a caret found at the
        // end after the key was placed there by the wrapper.
        edit->setCursorPosition(0);
        QTest::keyClick(edit, key);
        QCoreApplication::processEvents();
    }
};

struct TypedCase
{
    int kind;
    int seqLength;
    const char* typed;
    const char* after;
};

// Enter completes text that is digits only, fits 32 bits and is no longer than the sequence
// length. Such text is left-padded with zeros to that length, but with no more than ten zeros, and
// the kind's prefix for today goes in front. Any other text stays as typed, yet OnEntered still
// fires once and focus still moves on.
TEST_F(SerialIDFixture, EnterCompletesShortNumbersWithTodaysPrefixAndLeavesTheRest)
{
    const TypedCase cases[] = {
        {3, 4, "12", "202603050012"},
        {3, 4, "0", "202603050000"},
        {3, 4, "0012", "202603050012"},
        {3, 4, "12345", "12345"},               // longer than the sequence
        {3, 4, "12a", "12a"},                   // letters
        {3, 4, "202603010012", "202603010012"}, // a full number does not fit 32 bits
        {3, 4, "-12", "-12"},
        {3, 4, ";1234", ";1234"}, // a typed semicolon is no card
        {3, 12, "2147483647", "20260305002147483647"},
        {3, 12, "2147483648", "2147483648"}, // past 32 bits
        {3, 12, "5", "2026030500000000005"}, // at most ten zeros
        {1, 6, "35", "2026000035"},
        {2, 4, "7", "2026030007"},
        {0, 4, "12", "0012"}, // kind 0: no prefix
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " kind " + std::to_string(c.kind));
        Wrap(c.kind, c.seqLength);
        TypeAndPress(QString::fromUtf8(c.typed), Qt::Key_Return);
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.after));
        EXPECT_EQ(edit->cursorPosition(), edit->Text().size());
        EXPECT_EQ(entered, 1);
        EXPECT_TRUE(next->hasFocus()) << "the Enter still moves on";
    }
}

// An empty edit is neither completed nor reported. A keypad Enter completes like Return, giving
// today's prefix followed by 0009.
TEST_F(SerialIDFixture, EnterOnAnEmptyEditDoesNothing)
{
    Wrap(3, 4);
    TypeAndPress(QString(), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_EQ(entered, 0);
    // The keypad's Enter is Enter as well.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("9"));
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("202603050009"));
    EXPECT_EQ(entered, 1);
}

struct PeriodCase
{
    int kind;
    int seqLength;
    QDate today;
    const char* text;
    Qt::Key key;
    const char* after;
};

// Up moves the date prefix one period later and Down one earlier: a day, month or year depending
// on the kind, with the sequence kept. Short text is completed first, so "12" with Up gives
// tomorrow's number. A prefix that is not a valid date, a step past the representable years, and
// text that cannot be completed all stay unchanged, though kind 0 still completes "12" to "0012".
TEST_F(SerialIDFixture, UpAndDownStepThePrefixOfTheCompletedNumber)
{
    const QDate march5(2026, 3, 5);
    const PeriodCase cases[] = {
        {3, 4, march5, "202603050012", Qt::Key_Up, "202603060012"},
        {3, 4, march5, "202403010012", Qt::Key_Down, "202402290012"}, // leap day
        {3, 4, march5, "202303010012", Qt::Key_Down, "202302280012"},
        {3, 4, march5, "202612310001", Qt::Key_Up, "202701010001"},
        {3, 4, march5, "12", Qt::Key_Up, "202603060012"}, // tomorrow's number
        {3, 4, march5, "12", Qt::Key_Down, "202603040012"},
        {3, 4, QDate(2024, 2, 28), "7", Qt::Key_Up, "202402290007"},
        {1, 6, march5, "2026000035", Qt::Key_Up, "2027000035"},
        {1, 6, march5, "2026000035", Qt::Key_Down, "2025000035"},
        {1, 6, march5, "35", Qt::Key_Down, "2025000035"},
        {2, 4, march5, "2026010001", Qt::Key_Down, "2025120001"}, // January to December
        {2, 4, march5, "2025120001", Qt::Key_Up, "2026010001"},
        {2, 4, march5, "2025070001", Qt::Key_Up, "2025080001"},
        // The completed text unchanged: kind 0, no date in the prefix, not a full number.
        {0, 4, march5, "12", Qt::Key_Up, "0012"},
        {3, 4, march5, "202613010012", Qt::Key_Up, "202613010012"},
        {3, 4, march5, "202602300012", Qt::Key_Down, "202602300012"},
        {3, 4, march5, "999912310001", Qt::Key_Up, "999912310001"},
        {3, 4, march5, "000101010001", Qt::Key_Down, "000101010001"},
        {3, 4, march5, "12345", Qt::Key_Up, "12345"},
        {3, 4, march5, "abc", Qt::Key_Down, "abc"},
        {3, 4, march5, "", Qt::Key_Up, ""},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.key == Qt::Key_Up ? " Up" : " Down") + " kind " +
                     std::to_string(c.kind));
        today = c.today;
        Wrap(c.kind, c.seqLength);
        TypeAndPress(QString::fromUtf8(c.text), c.key);
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.after));
        EXPECT_EQ(edit->cursorPosition(), edit->Text().size());
        EXPECT_EQ(entered, 0) << "the period keys enter nothing";
    }
}

// For kind 3, a bare year is padded to its first day before PriorPrefix steps back one day, giving
// the last day of the year before. It is padded to its last day before NextPrefix steps forward,
// giving the first day of the next year. When padding makes no valid date, such as day 31 in
// February or month 31 for kind 2, there is no result.
TEST_F(SerialIDFixture, PeriodPrefixesPadAShortPrefixWithTheFirstOrLastMonthAndDay)
{
    struct Case
    {
        int kind;
        const char* prefix;
        const char* prior; // "-": none
        const char* next;
    };
    const Case cases[] = {
        {3, "20240301", "20240229", "20240302"},
        {3, "2024", "20231231", "20250101"}, // 2024 0101 back, 2024 1231 on
        {3, "202403", "20240229", "20240401"},
        {3, "202402", "20240131", "-"}, // 2024 02 31 is no day
        {2, "2024", "202312", "-"},     // 2024 01 back; on, the padding "31" is no month
        {1, "2024", "2023", "2025"},
        {1, "0001", "-", "0002"},
        {0, "", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " kind " + std::to_string(c.kind));
        TSerialIDWrapInfo* info = Wrap(c.kind, 4);
        // Prints an absent result as "-" to match the table.
        const auto text = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("-"); };
        EXPECT_EQ(text(info->PriorPrefix(QString::fromUtf8(c.prefix))), QString::fromUtf8(c.prior));
        EXPECT_EQ(text(info->NextPrefix(QString::fromUtf8(c.prefix))), QString::fromUtf8(c.next));
    }
}

// A text led by a semicolon, plain or full-width, with an accepted byte length is replaced by the
// card content and reported once, without date completion. Other lengths are left unchanged. The
// cases with Chinese characters show that length is counted in bytes, not characters.
TEST_F(SerialIDFixture, ACardSwipeBecomesItsEightCharactersOnce)
{
    struct Case
    {
        const char* text;
        const char* after;
        int entered;
    };
    const Case cases[] = {
        {";12345678?", "12345678", 1},   // ten bytes
        {"；12345678??", "12345678", 1}, // twelve bytes, the sign is two
        {"；A2345678？", "A2345678", 1}, // taken as they are, not completed
        {";1234", ";1234", 0},
        {";123456789?", ";123456789?", 0}, // eleven bytes
        {"；12345678?", "；12345678?", 0}, // eleven bytes
        {"1234567890", "1234567890", 0},
        {";一二三四", ";一二三四", 0}, // five characters, nine bytes
        {";一二三四5", "一二三四", 1}, // six characters, ten bytes: counted in bytes
    };
    // The edit is wrapped once, and each SetText is checked as a separate swipe on that same wrap.
    Wrap(3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        entered = 0;
        edit->SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.after));
        EXPECT_EQ(entered, c.entered);
    }
    // A card reader types its characters one by one.
    edit->clear();
    entered = 0;
    // Characters typed one at a time are taken as a swipe once the whole text has arrived.
    QTest::keyClicks(edit, QStringLiteral(";87654321="));
    EXPECT_EQ(edit->Text(), QStringLiteral("87654321"));
    EXPECT_EQ(entered, 1);
}

// Delete clears the whole text even with the caret at the start, and the × button clears it too.
// Neither one reports an entry.
TEST_F(SerialIDFixture, DeleteAndTheCrossButtonEmptyTheEdit)
{
    TSerialIDWrapInfo* info = Wrap(3, 4);
    ASSERT_NE(info->ClearButton(), nullptr);
    EXPECT_EQ(info->ClearButton()->text(), QStringLiteral("×"));
    edit->setFocus();
    edit->SetText(QStringLiteral("202603050012"));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), QString());
    edit->SetText(QStringLiteral("202603050012"));
    QTest::mouseClick(info->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_EQ(entered, 0);
}

// Wrapping replaces the edit's ValidateOnEnter and its max length of 12 with false and 32. It sets
// Delete as the clear key and adds one button. Kind 3 with sequence 4 gives a prefix of 8 and a
// total of 12.
TEST_F(SerialIDFixture, WrapSetsTheEditUpAndRefusesOtherControls)
{
    edit->SetValidateOnEnter(true);
    edit->SetMaxLength(12);
    TSerialIDWrapInfo* info = Wrap(3, 4);
    EXPECT_EQ(info->Target(), edit);
    EXPECT_EQ(info->DateKind(), 3);
    EXPECT_EQ(info->SeqLength(), 4);
    EXPECT_EQ(info->PrefixLength(), 8);
    EXPECT_EQ(info->TotalLength(), 12);
    EXPECT_EQ(info->DateFormat(), QStringLiteral("YYYYMMDD"));
    EXPECT_FALSE(edit->ValidateOnEnter());
    EXPECT_EQ(edit->MaxLength(), 32);
    EXPECT_EQ(edit->ClearKey(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(edit->ButtonCount(), 1);

    // Kinds 0 to 3 have prefix lengths 0, 4, 6 and 8, each equal to the length of its date format.
    const int kinds[][2] = {{0, 0}, {1, 4}, {2, 6}, {3, 8}};
    for (const auto& [kind, prefix] : kinds) {
        EXPECT_EQ(SerialIDDateKinds[kind].PrefixLength, prefix);
        EXPECT_EQ(int(qstrlen(SerialIDDateKinds[kind].DateFormat)), prefix);
    }

    QLineEdit plain;
    QObject object;
    // Anything but a TcxMaskEdit, including nullptr, is refused with an exception. Kinds outside 0
    // to 3 raise a range error.
    for (QObject* other : {static_cast<QObject*>(&plain), &object, static_cast<QObject*>(nullptr)}) {
        try {
            wrapper.WrapEdit(other, 3, 4);
            ADD_FAILURE() << "not refused";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("控件必须从是TcxMaskEdit"));
        }
    }
    EXPECT_THROW(wrapper.WrapEdit(edit, 4, 4), rtl::ERangeError);
    EXPECT_THROW(wrapper.WrapEdit(edit, -1, 4), rtl::ERangeError);
    EXPECT_EQ(wrapper.WrapCount(), 1) << "a refused wrap leaves the earlier one";
}

// CheckLength compares only the text length with the total, so letters of the right length pass. A
// wrong length throws a message naming the total, and an edit that was never wrapped fails an
// assertion.
TEST_F(SerialIDFixture, CheckLengthWantsTheFullLength)
{
    struct Case
    {
        int kind;
        int seqLength;
        const char* text;
        const char* error; // empty: passes
    };
    const Case cases[] = {
        {3, 4, "202603050012", ""},
        {3, 4, "", "请输入12位长的流水号"},
        {3, 4, "12", "请输入12位长的流水号"},
        {3, 4, "2026030500123", "请输入12位长的流水号"},
        {3, 4, "abcdefghijkl", ""}, // the length only
        {1, 6, "2026000035", ""},
        {1, 6, "35", "请输入10位长的流水号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Wrap(c.kind, c.seqLength);
        edit->SetText(QString::fromUtf8(c.text));
        QString error;
        try {
            wrapper.CheckLength(edit);
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
    TcxMaskEdit unwrapped;
    EXPECT_THROW(wrapper.CheckLength(&unwrapped), rtl::EAssertionFailed);
}

// After two wraps the edit holds the owner's handlers plus one wrap's, so only the second wrap's
// completion and OnEntered run. Unwrap removes that wrap's handlers and its button and leaves the
// owner's.
TEST_F(SerialIDFixture, ASecondWrapReplacesTheFirstAndUnwrapLeavesTheOwnersHandlers)
{
    int ownerKeys = 0;
    int ownerChanges = 0;
    edit->OnKeyDown.Add([&](QObject*, int&, Qt::KeyboardModifiers) { ++ownerKeys; });
    edit->OnChange.Add([&](QObject*) { ++ownerChanges; });

    TSerialIDWrapInfo* first = Wrap(1, 6);
    int firstEntered = 0;
    first->OnEntered = [&](QObject*) { ++firstEntered; };
    TSerialIDWrapInfo* second = Wrap(3, 4);
    EXPECT_EQ(wrapper.WrapCount(), 1);
    EXPECT_EQ(wrapper.FindSerialIDInfo(edit), second);
    EXPECT_EQ(edit->ButtonCount(), 1) << "one × button";
    EXPECT_EQ(edit->OnKeyDown.Count(), 2);
    EXPECT_EQ(edit->OnKeyPress.Count(), 1);
    EXPECT_EQ(edit->OnChange.Count(), 2);

    TypeAndPress(QStringLiteral("12"), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("202603050012")) << "the second wrap's kind";
    EXPECT_EQ(firstEntered, 0);
    EXPECT_EQ(entered, 1);
    // Three key downs: "1", "2" and Return.
    EXPECT_EQ(ownerKeys, 3);

    wrapper.Unwrap(edit);
    EXPECT_EQ(wrapper.WrapCount(), 0);
    EXPECT_EQ(edit->ButtonCount(), 0);
    EXPECT_EQ(edit->OnKeyDown.Count(), 1);
    EXPECT_EQ(edit->OnKeyPress.Count(), 0);
    EXPECT_EQ(edit->OnChange.Count(), 1);
    ownerKeys = ownerChanges = 0;
    TypeAndPress(QStringLiteral("12"), Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("12")) << "no completion once unwrapped";
    edit->SetText(QStringLiteral(";12345678?"));
    EXPECT_EQ(edit->Text(), QStringLiteral(";12345678?")) << "no swipe either";
    EXPECT_EQ(ownerKeys, 3);
    EXPECT_EQ(ownerChanges, 4); // emptied, "1", "12", the swipe text
}

// Deleting a wrapped edit removes its wrap. An OnEntered handler may delete the edit, and the wrap
// goes with it.
TEST_F(SerialIDFixture, AFreedEditDropsItsWrapAndAnEnteredHandlerMayFreeIt)
{
    auto* freed = new TcxMaskEdit(&form);
    wrapper.WrapEdit(freed, 3, 4);
    EXPECT_EQ(wrapper.WrapCount(), 1);
    delete freed;
    EXPECT_EQ(wrapper.WrapCount(), 0);

    // The owner closes what holds the edit when a number comes in.
    auto* closing = new TcxMaskEdit(&form);
    QString number;
    wrapper.WrapEdit(closing, 3, 4)->OnEntered = [&](QObject* sender) {
        number = static_cast<TcxMaskEdit*>(sender)->Text();
        delete sender;
    };
    closing->setFocus();
    QTest::keyClicks(closing, QStringLiteral("8"));
    // A single press event is sent instead of QTest::keyClick, whose key release would go to the
    // edit the handler has already deleted.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(closing, &enter);
    EXPECT_EQ(number, QStringLiteral("202603050008"));
    EXPECT_EQ(wrapper.WrapCount(), 0);
}

// With Today cleared the wrapper uses the current date. Reading the date before and after the call
// accepts either day if midnight passes in between.
TEST_F(SerialIDFixture, WithoutAnInjectedDayTheClockGivesToday)
{
    wrapper.Today = nullptr;
    TSerialIDWrapInfo* info = Wrap(3, 4);
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const std::optional<QString> completed = info->Complete(QStringLiteral("1"));
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    ASSERT_TRUE(completed);
    EXPECT_TRUE(*completed == before + QStringLiteral("0001") || *completed == after + QStringLiteral("0001"))
        << completed->toStdString();
}

} // namespace
