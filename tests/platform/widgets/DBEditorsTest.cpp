/*
 * Tests the data-aware editors in three ways. First, a parameterized test creates one editor of
 * every kind from its class and binds it to a two-record table. It checks that the edit value
 * follows scrolling, outside changes and cancels, and that a written value reaches the field
 * through the source's AutoEdit. Next, the Form fixture shows real editors in a dialog with the
 * Enter key filter and drives them with QTest keys and clicks, checking focus movement,
 * drop-downs, read-only rules and how values are stored. Last, free-standing tests cover class
 * naming, opening hyperlinks, calculator arithmetic and display text for each kind.
 */
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"
#include "platform/widgets/dbeditors/DBComboEdits.h"
#include "platform/widgets/dbeditors/DBEditClasses.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/DBGroupEdits.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/controls/PopupEdit.h"

#include <gtest/gtest.h>

#include <tuple>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using da::TDADataType;
using rtl::Variant;

namespace {

// A table with one field of the given type and two records holding a and b.
struct TwoRecords
{
    // Declared before the source, so the table is constructed first and destroyed last, outliving
    // the source that points to it.
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};

    // Leaves the table open and in browse on the first record. Each value is appended and posted
    // in turn.
    TwoRecords(TDADataType type, const Variant& a, const Variant& b)
    {
        // Only a string field gets a size, 200; other types pass 0.
        table.AddField(QStringLiteral("F"), type, type == TDADataType::datString ? 200 : 0);
        table.AddField(QStringLiteral("Other"), TDADataType::datString, 20);
        table.Open();
        for (const Variant& v : {a, b}) {
            table.Append();
            table.FieldByName(QStringLiteral("F"))->SetValue(v);
            table.Post();
        }
        // After the appends the cursor is on b. First moves it back, so the first check sees a.
        table.First();
    }
    da::TDAField* F() const { return table.FieldByName(QStringLiteral("F")); }
};

// One case per edit kind: the field type, the two stored values, a third value to write, and an
// optional step that gives list-based kinds their items.
struct KindCase
{
    TcxEditKind kind;
    TDADataType type;
    Variant first, second, written;
    std::function<void(TcxCustomEditProperties*)> configure;
};

// Lets gtest print a failing parameter as its kind name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const KindCase& c)
{
    return os << EditKindName(c.kind).toStdString();
}

class EveryKind : public ::testing::TestWithParam<KindCase>
{
};

// Every kind follows the current record, writes a value through the source's AutoEdit and
// keeps it through the post.
TEST_P(EveryKind, FollowsRecordsAndWritesOnPost)
{
    const KindCase& c = GetParam();
    TwoRecords data(c.type, c.first, c.second);
    // Created with no parent, so the unique_ptr below is its only owner and deletes it at the end
    // of the test.
    TcxCustomEdit* edit = DBEditClassOf(c.kind)->Create(nullptr);
    std::unique_ptr<TcxCustomEdit> owner(edit);
    EXPECT_EQ(edit->Kind(), c.kind);
    if (c.configure) {
        // A clone of the editor's own properties is changed and then applied back, which is the
        // path a caller uses to reconfigure an editor.
        auto props = edit->Properties()->Clone();
        c.configure(props.get());
        edit->ApplyProperties(*props);
    }
    edit->SetDataSource(&data.source);
    // The field is named "F", so binding to "f" tests that field names ignore case.
    edit->SetDataField(QStringLiteral("f")); // field names ignore case

    // Compared with the field's value rather than c.first, which checks the binding itself on the
    // first record.
    EXPECT_TRUE(rtl::VarSameValue(edit->EditValue(), data.F()->Value()));
    data.table.Next();
    EXPECT_TRUE(rtl::VarSameValue(edit->EditValue(), c.second)) << "follows the scroll";
    // The change is made on the table directly, not through the editor, and then cancelled. The
    // editor must show c.first and then c.second again.
    data.table.Edit();
    data.F()->SetValue(c.first);
    EXPECT_TRUE(rtl::VarSameValue(edit->EditValue(), c.first)) << "follows a change made elsewhere";
    data.table.Cancel();
    EXPECT_TRUE(rtl::VarSameValue(edit->EditValue(), c.second)) << "follows the cancel";

    // The table is in browse here. Writing through the editor must start an edit on its own.
    edit->SetEditValue(c.written);
    EXPECT_EQ(data.table.State(), da::TDatasetState::dsEdit) << "the source's AutoEdit started an edit";
    data.table.Post();
    // Moving away and back rereads the record from the table, so the check sees what the post
    // stored.
    data.table.First();
    data.table.Next();
    EXPECT_TRUE(rtl::VarSameValue(data.F()->Value(), c.written))
        << rtl::VarToStr(data.F()->Value()).toStdString();
    EXPECT_TRUE(rtl::VarSameValue(edit->EditValue(), c.written));
}

const QDateTime kDay1(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kDay2(QDate(2024, 3, 2), QTime(0, 0));

// The name generator gives each instance its kind name, for example
// Kinds/EveryKind.FollowsRecordsAndWritesOnPost/TextEdit.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryKind,
    ::testing::Values(KindCase{TcxEditKind::TextEdit, TDADataType::datString, "a", "b", "c", {}},
                      KindCase{TcxEditKind::CheckBox, TDADataType::datBoolean, true, false, true, {}},
                      KindCase{TcxEditKind::CurrencyEdit, TDADataType::datCurrency, 1.5, 2.25, 3.75, {}},
                      KindCase{TcxEditKind::DateEdit,
                               TDADataType::datDateTime,
                               kDay1,
                               kDay2,
                               QDateTime(QDate(2025, 1, 9), QTime(0, 0)),
                               {}},
                      KindCase{TcxEditKind::TimeEdit,
                               TDADataType::datDateTime,
                               QDateTime(QDate(1899, 12, 30), QTime(8, 0)),
                               QDateTime(QDate(1899, 12, 30), QTime(9, 30)),
                               QDateTime(QDate(1899, 12, 30), QTime(17, 45)),
                               {}},
                      KindCase{TcxEditKind::SpinEdit, TDADataType::datInteger, 1, 2, 7, {}},
                      KindCase{TcxEditKind::CalcEdit, TDADataType::datFloat, 1.0, 2.0, 12.5, {}},
                      KindCase{TcxEditKind::MaskEdit, TDADataType::datString, "123", "456", "789", {}},
                      KindCase{TcxEditKind::Memo, TDADataType::datString, "a\nb", "c", "d\ne", {}},
                      KindCase{TcxEditKind::RichEdit, TDADataType::datString, "a", "b", "<b>c</b>", {}},
                      KindCase{TcxEditKind::ComboBox, TDADataType::datString, "门诊", "住院", "门诊",
                               [](TcxCustomEditProperties* p) {
                                   // List kinds must offer the written value among their items.
                                   // Here both stored strings are items.
                                   PropertiesAs<TcxComboBoxProperties>(p)->Items = {QStringLiteral("门诊"),
                                                                                    QStringLiteral("住院")};
                               }},
                      KindCase{TcxEditKind::ImageComboBox, TDADataType::datInteger, 1, 2, 3,
                               [](TcxCustomEditProperties* p) {
                                   PropertiesAs<TcxImageComboBoxProperties>(p)->Items = {
                                       {{}, QStringLiteral("一"), 1},
                                       {{}, QStringLiteral("二"), 2},
                                       {{}, QStringLiteral("三"), 3}};
                               }},
                      KindCase{TcxEditKind::LookupComboBox, TDADataType::datInteger, 1, 2, 3, {}},
                      KindCase{TcxEditKind::CheckComboBox, TDADataType::datString, "10", "01", "11",
                               [](TcxCustomEditProperties* p) {
                                   // Check combos store one character per item, as "10", "01" and
                                   // "11" show for the two items.
                                   PropertiesAs<TcxCheckComboBoxProperties>(p)->Items = {QStringLiteral("a"),
                                                                                         QStringLiteral("b")};
                               }},
                      KindCase{TcxEditKind::ButtonEdit, TDADataType::datString, "a", "b", "c", {}},
                      KindCase{TcxEditKind::PopupEdit, TDADataType::datString, "a", "b", "c", {}},
                      KindCase{TcxEditKind::HyperLinkEdit,
                               TDADataType::datString,
                               "http://a.cn",
                               "http://b.cn",
                               "mailto:x@y.cn",
                               {}},
                      KindCase{TcxEditKind::BlobEdit,
                               TDADataType::datBlob,
                               QByteArray("a"),
                               QByteArray("b"),
                               QByteArray("c"),
                               {}},
                      KindCase{TcxEditKind::Image,
                               TDADataType::datBlob,
                               QByteArray("a"),
                               QByteArray("b"),
                               QByteArray("c"),
                               {}},
                      KindCase{TcxEditKind::ColorComboBox, TDADataType::datInteger, 255, 0, 0x123456, {}},
                      KindCase{TcxEditKind::ColorEdit, TDADataType::datInteger, 255, 0, 0x123456, {}},
                      KindCase{TcxEditKind::FontNameComboBox, TDADataType::datString, "A", "B", "C", {}},
                      KindCase{TcxEditKind::Label, TDADataType::datString, "a", "b", "c", {}},
                      KindCase{TcxEditKind::ProgressBar, TDADataType::datInteger, 10, 20, 30, {}},
                      KindCase{TcxEditKind::RadioGroup, TDADataType::datInteger, 1, 2, 1,
                               [](TcxCustomEditProperties* p) {
                                   // Radio groups store an item's value, 1 or 2, not its index.
                                   PropertiesAs<TcxRadioGroupProperties>(p)->Items = {
                                       {QStringLiteral("男"), 1}, {QStringLiteral("女"), 2}};
                               }},
                      KindCase{TcxEditKind::ShellComboBox, TDADataType::datString, "/a", "/b", "/c", {}},
                      KindCase{TcxEditKind::CheckGroup, TDADataType::datString, "100", "010", "101",
                               [](TcxCustomEditProperties* p) {
                                   PropertiesAs<TcxCheckGroupProperties>(p)->Items = {
                                       QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
                               }}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
        return EditKindName(info.param.kind).toStdString();
    });

// Walks every kind from 0 to CheckGroup. This assumes the kinds are numbered without gaps and that
// CheckGroup is the last one.
TEST(DBEditClasses, OneClassPerKindNamedAsTheClassLibrary)
{
    std::set<QString> names;
    for (int k = 0; k <= int(TcxEditKind::CheckGroup); ++k) {
        const auto kind = TcxEditKind(k);
        TcxCustomEditClass cls = DBEditClassOf(kind);
        EXPECT_EQ(cls->Kind, kind);
        // Each class name is "TcxDB" followed by the kind's name, for example TcxDBTextEdit.
        EXPECT_EQ(cls->ClassName, QStringLiteral("TcxDB") + EditKindName(kind))
            << cls->ClassName.toStdString();
        names.insert(cls->ClassName);
    }
    // The set only grows when a name is new, so a size equal to the number of kinds proves that no
    // two kinds share a class name.
    EXPECT_EQ(names.size(), std::size_t(TcxEditKind::CheckGroup) + 1);
}

// Shown editors in a dialog with the Enter key filter; data in a small table.
struct Form : ::testing::Test
{
    // Declared before the source, so the table outlives the source bound to it.
    da::TDADataTable table;
    da::TDADataSource source{nullptr, &table};
    QDialog form;
    // The layout is parented to the form and is created after it by member order. Widgets added
    // through Add end up owned by the form.
    QVBoxLayout* layout = new QVBoxLayout(&form);

    // Builds a single record: Name 张三, Fee 1234.5 and Age 30. Note, Sex and Flags are left null.
    void SetUp() override
    {
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 40);
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
        table.AddField(QStringLiteral("Note"), TDADataType::datMemo);
        table.AddField(QStringLiteral("Sex"), TDADataType::datInteger);
        table.AddField(QStringLiteral("Flags"), TDADataType::datString, 10);
        table.AddField(QStringLiteral("Age"), TDADataType::datInteger);
        table.Open();
        table.Append();
        table.FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("张三"));
        table.FieldByName(QStringLiteral("Fee"))->SetValue(1234.5);
        table.FieldByName(QStringLiteral("Age"))->SetValue(30);
        table.Post();
    }
    // Creates an editor of type T as a child of the form, binds it to the field, and appends it to
    // the layout in order. That layout order is the focus order the Enter and Tab checks expect.
    template <class T> T* Add(const QString& field)
    {
        auto* edit = new T(&form);
        edit->SetDataSource(&source);
        edit->SetDataField(field);
        layout->addWidget(edit);
        return edit;
    }
    // The filter is installed on the form before it is shown. Keyboard tests need the window
    // active, so Show waits for that.
    void Show()
    {
        TEnterKeyFilter::Install(&form);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    static QWidget* Focused() { return QApplication::focusWidget(); }
    // A click on the indicator: radio buttons and check boxes answer only there and on the text.
    static void ClickItem(QWidget* button)
    {
        // Clicks 8 pixels in from the left edge, halfway down, where the indicator sits.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
};

TEST_F(Form, TypingWritesAndShowsDisplayTextOutsideTheEditor)
{
    auto* name = Add<TcxDBTextEdit>(QStringLiteral("Name"));
    auto* fee = Add<TcxDBCurrencyEdit>(QStringLiteral("Fee"));
    Show();
    EXPECT_EQ(fee->LineEdit()->text(), QStringLiteral("1,234.50")) << "display format outside the editor";
    fee->setFocus();
    EXPECT_EQ(fee->LineEdit()->text(), QStringLiteral("1234.50")) << "plain edit text inside";
    EXPECT_EQ(fee->LineEdit()->selectedText(), fee->LineEdit()->text())
        << "the currency editor selects on focus";
    QTest::keyClicks(fee->LineEdit(), QStringLiteral("99.9"));
    EXPECT_EQ(table.State(), da::TDatasetState::dsEdit);
    EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("Fee"))->AsFloat(), 99.9) << "written while typing";
    // Leaving the fee editor formats 99.9 back with two decimals. It has no thousands separator
    // because the value is below 1000.
    name->setFocus();
    EXPECT_EQ(fee->LineEdit()->text(), QStringLiteral("99.90"));
    // Chinese text comes as key events with text and no key code, as an input method sends it.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("李"));
    // The event goes straight to the name's line edit, and the character is appended to 张三.
    // Posting then returns the table to browse.
    QApplication::sendEvent(name->LineEdit(), &press);
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("张三李"));
    EXPECT_EQ(table.State(), da::TDatasetState::dsBrowse);
}

// A money field in the plain text editor: edited with the decimals the field shows, and an
// editor passed through without typing leaves the stored four decimals alone.
TEST_F(Form, PlainEditorEditsMoneyWithTheDecimalsItsFieldShows)
{
    da::TDAField* fee = table.FieldByName(QStringLiteral("Fee"));
    auto* name = Add<TcxDBTextEdit>(QStringLiteral("Name"));
    auto* plain = Add<TcxDBTextEdit>(QStringLiteral("Fee"));
    Show();
    struct Case
    {
        QString format;
        double value;
        QString editText;
    };
    // With no format, two decimals: 44.6085 gives 44.61, and -0.001 gives 0.00 with no sign. The
    // format "0.000;-0.000" gives three decimals, 44.609. The format "0" rounds 1234.5 to 1235.
    const Case cases[] = {
        {QString(), 44.6085, QStringLiteral("44.61")},
        {QString(), -0.001, QStringLiteral("0.00")},
        {QStringLiteral("0.000;-0.000"), 44.6085, QStringLiteral("44.609")},
        {QStringLiteral("0"), 1234.5, QStringLiteral("1235")},
    };
    for (const Case& c : cases) {
        // Sets the field's display format through its custom attributes, under the key
        // Properties.DisplayFormat.
        fee->CustomAttributes().SetValues(QStringLiteral("Properties.DisplayFormat"), c.format);
        table.Edit();
        fee->SetValue(c.value);
        table.Post();
        // Focusing name first makes the plain editor gain focus again on every round, so its edit
        // text is built from the new value and format.
        name->setFocus();
        plain->setFocus();
        EXPECT_EQ(plain->LineEdit()->text(), c.editText) << c.format.toStdString();
        name->setFocus();
        // The edit text was rounded, but only focus passed through, so the field keeps its full
        // value, for example 44.6085.
        EXPECT_EQ(table.State(), da::TDatasetState::dsBrowse) << "passing through writes nothing";
        EXPECT_DOUBLE_EQ(fee->AsFloat(), c.value);
    }
    plain->setFocus();
    // Selecting all makes the typed 50.5 replace the rounded text rather than add to it.
    plain->LineEdit()->selectAll();
    QTest::keyClicks(plain->LineEdit(), QStringLiteral("50.5"));
    name->setFocus();
    EXPECT_DOUBLE_EQ(fee->AsFloat(), 50.5) << "typed amounts are stored as typed";
}

TEST_F(Form, EnterMovesOnMemoKeepsEnterEscPutsBack)
{
    auto* name = Add<TcxDBTextEdit>(QStringLiteral("Name"));
    auto* memo = Add<TcxDBMemo>(QStringLiteral("Note"));
    auto* age = Add<TcxDBSpinEdit>(QStringLiteral("Age"));
    Show();
    name->setFocus();
    // Return on a single-line editor moves focus to the next editor in the layout, the memo.
    QTest::keyClick(name->LineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Focused(), memo->InnerControl()) << "Enter moves on";
    QTest::keyClicks(memo->InnerControl(), QStringLiteral("ab"));
    // In the memo, Return becomes a newline in the text, and focus stays put. Tab is what leaves
    // it.
    QTest::keyClick(memo->InnerControl(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::keyClicks(memo->InnerControl(), QStringLiteral("cd"));
    EXPECT_EQ(Focused(), memo->InnerControl()) << "the memo keeps Enter";
    EXPECT_EQ(table.FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("ab\ncd"));
    QTest::keyClick(memo->InnerControl(), Qt::Key_Tab);
    EXPECT_EQ(Focused(), age->InnerControl());
    EXPECT_EQ(age->Text(), QStringLiteral("30"));
    QTest::keyClick(age->InnerControl(), Qt::Key_Up);
    // Starting from 30, Up adds 1 and Ctrl+Up adds 10, which gives 41. Each step is written to the
    // field at once.
    QTest::keyClick(age->InnerControl(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Age"))->AsInteger(), 41) << "Up steps 1, Ctrl+Up 10";
    // Escape restores the value the editor held on entry, 30, both in the field and in the text.
    QTest::keyClick(age->InnerControl(), Qt::Key_Escape);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Age"))->AsInteger(), 30)
        << "Esc puts back the value on entry";
    EXPECT_EQ(age->Text(), QStringLiteral("30"));
}

TEST_F(Form, OpenDropDownTakesEnterToChoose)
{
    auto* combo = Add<TcxDBComboBox>(QStringLiteral("Name"));
    auto* age = Add<TcxDBSpinEdit>(QStringLiteral("Age"));
    auto props = std::make_unique<TcxComboBoxProperties>();
    props->Items = {QStringLiteral("甲"), QStringLiteral("乙")};
    // A fixed list, so the value can only be one of the two items.
    props->DropDownListStyle = TcxEditDropDownListStyle::lsFixedList;
    combo->ApplyProperties(*props);
    Show();
    combo->setFocus();
    combo->ComboBox()->showPopup();
    // An open list claims Enter, so the filter leaves it to the combo to choose with.
    ASSERT_TRUE(combo->WantsEnter());
    QWidget* list = combo->ComboBox()->view();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(combo->ComboBox()->view()->isVisible());
    // The popup may have taken window activation, so the form is activated again before focus is
    // checked.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QCoreApplication::processEvents();
    EXPECT_EQ(Focused(), combo->ComboBox()) << "the Enter that chose did not move on";
    EXPECT_EQ(combo->Text(), table.FieldByName(QStringLiteral("Name"))->AsString());
    EXPECT_FALSE(combo->Text().isEmpty());
    // Once the list is closed, Enter is no longer claimed, and the filter moves focus on to the
    // age editor.
    QTest::keyClick(combo->ComboBox(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Focused(), age->InnerControl()) << "a closed combo moves on";
}

TEST_F(Form, EnterInTheMatchesTypingDroppedDownTakesTheMatchAndMovesOn)
{
    auto* combo = Add<TcxDBComboBox>(QStringLiteral("Name"));
    auto* age = Add<TcxDBSpinEdit>(QStringLiteral("Age"));
    // As the view builder makes a "ComboBox" field: an editable list that drops down at once.
    TcxComboBoxProperties props;
    props.Items = {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("男童")};
    props.DropDownListStyle = TcxEditDropDownListStyle::lsEditList;
    props.ImmediateDropDown = true;
    combo->ApplyProperties(props);
    Show();
    // Keys as the window system delivers them to the form's window: an open list takes them
    // first.
    auto press = [this](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* window = form.windowHandle();
        const bool printable =
            key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), printable ? QString(QChar(key)) : QString(),
                            modifiers);
        QCoreApplication::processEvents();
    };
    QLineEdit* line = combo->ComboBox()->lineEdit();
    // The completer's popup, which shows the items that match the typed text.
    QWidget* matches = combo->ComboBox()->completer()->popup();
    struct Case
    {
        const char* Name;
        const char* Typed;
        int Downs; // rows of the matches stepped before Enter
        const char* Chosen;
    };
    // With no Down, Enter takes the typed 男 as it stands. With two Downs, Enter takes the second
    // match, 男童.
    const Case cases[] = {
        {"the typed text", "男", 0, "男"},
        {"a row of the matches", "男", 2, "男童"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The offscreen platform leaves the last list's window active.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        combo->setFocus();
        // Cleared so each case types into an empty edit.
        line->clear();
        // Chinese text comes as a key event with text and no key code, as an input method sends it.
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(c.Typed));
        QApplication::sendEvent(line, &typed);
        ASSERT_TRUE(matches->isVisible()) << "typing drops the matches down";
        for (int i = 0; i < c.Downs; ++i)
            press(Qt::Key_Down);
        press(Qt::Key_Return);
        EXPECT_FALSE(matches->isVisible());
        ASSERT_EQ(Focused(), age->InnerControl()) << "Enter moved on";
        const QString chosen = QString::fromUtf8(c.Chosen);
        // The next keys, typed at the focused field, belong to it, not to the combo ("男35").
        QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Focused(), QStringLiteral("35"));
        EXPECT_EQ(combo->Text(), chosen);
        EXPECT_EQ(table.FieldByName(QStringLiteral("Name"))->AsString(), chosen);
        EXPECT_EQ(age->Text(), QStringLiteral("35"));
    }
}

TEST_F(Form, RadioAndCheckGroupsStoreValuesAndStates)
{
    auto* sex = Add<TcxDBRadioGroup>(QStringLiteral("Sex"));
    auto radio = std::make_unique<TcxRadioGroupProperties>();
    radio->Items = {{QStringLiteral("男"), 1}, {QStringLiteral("女"), 2}};
    sex->ApplyProperties(*radio);
    auto* flags = Add<TcxDBCheckGroup>(QStringLiteral("Flags"));
    auto check = std::make_unique<TcxCheckGroupProperties>();
    check->Items = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    flags->ApplyProperties(*check);
    auto* combo = Add<TcxDBCheckComboBox>(QStringLiteral("Name"));
    auto comboProps = std::make_unique<TcxCheckComboBoxProperties>();
    comboProps->Items = {QStringLiteral("x"), QStringLiteral("y")};
    combo->ApplyProperties(*comboProps);
    Show();

    // Sex is null, so no radio item is checked.
    EXPECT_EQ(sex->ItemIndex(), -1);
    ClickItem(sex->ItemButton(1));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Sex"))->AsInteger(), 2);
    EXPECT_EQ(sex->Text(), QStringLiteral("女"));
    ClickItem(flags->ItemBox(2));
    // A check group stores one character per item. Checking c alone gives 001, and adding a gives
    // 101. The text lists the checked items joined by semicolons.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Flags"))->AsString(), QStringLiteral("001"));
    ClickItem(flags->ItemBox(0));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Flags"))->AsString(), QStringLiteral("101"));
    EXPECT_EQ(flags->Text(), QStringLiteral("a;c"));
    combo->SetItemChecked(1, true);
    // The check combo follows the same rule: its second item alone gives 01 and the text y.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("01"));
    EXPECT_EQ(combo->Text(), QStringLiteral("y"));

    // A stored text shorter than the items reads its missing states as unchecked.
    table.FieldByName(QStringLiteral("Flags"))->SetValue(QStringLiteral("1"));
    EXPECT_TRUE(static_cast<QCheckBox*>(flags->ItemBox(0))->isChecked());
    EXPECT_FALSE(static_cast<QCheckBox*>(flags->ItemBox(2))->isChecked());
    // The value 1 belongs to the first item, so item index 0 is checked.
    table.FieldByName(QStringLiteral("Sex"))->SetValue(1);
    EXPECT_EQ(sex->ItemIndex(), 0);
    table.FieldByName(QStringLiteral("Sex"))->SetValue(9);
    EXPECT_EQ(sex->ItemIndex(), -1) << "a value that is no item checks nothing";
}

TEST_F(Form, CheckBoxWithCustomValuesAndImmediatePost)
{
    auto* box = Add<TcxDBCheckBox>(QStringLiteral("Age"));
    auto props = std::make_unique<TcxCheckBoxProperties>();
    // Custom values: checked stores 1 and unchecked stores 0. ImmediatePost posts each click at
    // once.
    props->ValueChecked = 1;
    props->ValueUnchecked = 0;
    props->ImmediatePost = true;
    box->ApplyProperties(*props);
    Show();
    EXPECT_FALSE(box->Checked()) << "30 is neither value: unchecked";
    QTest::mouseClick(box->InnerControl(), Qt::LeftButton);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Age"))->AsInteger(), 1);
    EXPECT_EQ(table.State(), da::TDatasetState::dsBrowse) << "posted at once";
    QTest::mouseClick(box->InnerControl(), Qt::LeftButton);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Age"))->AsInteger(), 0);
}

TEST_F(Form, ReadOnlyEditorsRefuseChanges)
{
    auto* name = Add<TcxDBTextEdit>(QStringLiteral("Name"));
    auto* age = Add<TcxDBRadioGroup>(QStringLiteral("Age"));
    Show();
    // AutoEdit is off while the table browses, so the editor is read-only and typing leaves both
    // the field and the text unchanged.
    source.SetAutoEdit(false);
    EXPECT_TRUE(name->ReadOnly()) << "a browsing table without AutoEdit";
    name->setFocus();
    QTest::keyClicks(name->LineEdit(), QStringLiteral("x"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("张三"));
    EXPECT_EQ(name->LineEdit()->text(), QStringLiteral("张三"));
    source.SetAutoEdit(true);
    EXPECT_FALSE(name->ReadOnly());
    // With AutoEdit back on, a read-only field still refuses a value written through the editor.
    table.FieldByName(QStringLiteral("Name"))->SetReadOnly(true);
    name->SetEditValue(QStringLiteral("x"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("张三"));
    auto props = std::make_unique<TcxRadioGroupProperties>();
    props->Items = {{QStringLiteral("a"), 1}};
    // Read-only properties make SetItemIndex change nothing. Age stays 30 and no edit is started.
    props->ReadOnly = true;
    age->ApplyProperties(*props);
    age->SetItemIndex(0);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Age"))->AsInteger(), 30);
    EXPECT_EQ(table.State(), da::TDatasetState::dsBrowse);
}

TEST_F(Form, PasswordAndInputMethod)
{
    auto* name = Add<TcxDBTextEdit>(QStringLiteral("Name"));
    auto* plain = Add<TcxDBTextEdit>(QStringLiteral("Name"));
    auto props = std::make_unique<TcxTextEditProperties>();
    props->EchoMode = TcxEditEchoMode::eemPassword;
    props->ImeMode = TImeMode::imOpen;
    name->ApplyProperties(*props);
    EXPECT_EQ(name->LineEdit()->echoMode(), QLineEdit::Password);
    // A password box turns input methods off, whatever ImeMode it was given.
    EXPECT_FALSE(name->LineEdit()->testAttribute(Qt::WA_InputMethodEnabled))
        << "a password box keeps IME off";
    const QString shown = EditDisplayText(name->Properties(), table.FieldByName(QStringLiteral("Name")),
                                          QStringLiteral("secret-value"));
    EXPECT_FALSE(shown.contains(QStringLiteral("secret")));
    // The 12-character value is masked as 6 characters, so the mask does not reveal the real
    // length.
    EXPECT_EQ(shown.size(), 6) << "the mask does not tell the length";

    struct ImeCase
    {
        TImeMode mode;
        bool enabled;
    };
    // Disable and Close turn input methods off. Open turns them on.
    for (const ImeCase& c : {ImeCase{TImeMode::imDisable, false}, ImeCase{TImeMode::imClose, false},
                             ImeCase{TImeMode::imOpen, true}}) {
        auto p = std::make_unique<TcxTextEditProperties>();
        p->ImeMode = c.mode;
        plain->ApplyProperties(*p);
        EXPECT_EQ(plain->LineEdit()->testAttribute(Qt::WA_InputMethodEnabled), c.enabled) << int(c.mode);
    }
    auto p = std::make_unique<TcxTextEditProperties>();
    // imChinese is none of the three modes. It keeps what the last loop case set, which is on from
    // imOpen.
    p->ImeMode = TImeMode::imChinese;
    plain->ApplyProperties(*p);
    EXPECT_TRUE(plain->LineEdit()->testAttribute(Qt::WA_InputMethodEnabled))
        << "other modes leave it as it was";
}

TEST_F(Form, PopupEditTakesItsControlOutAndPutsItBack)
{
    // The hosted control lives in home and is moved into the drop-down only while the list is
    // open.
    QWidget home;
    auto* hosted = new QLineEdit(&home);
    auto* popup = Add<TcxDBPopupEdit>(QStringLiteral("Name"));
    QStringList events;
    auto props = std::make_unique<TcxPopupEditProperties>();
    props->PopupControl = hosted;
    // Logs the order of the hooks. accepted prints as 0 or 1. Only an accepted close copies the
    // hosted text into the editor.
    props->OnInitPopup = [&](QWidget*) { events << QStringLiteral("init"); };
    props->OnPopup = [&](QWidget*) {
        events << QStringLiteral("popup");
        EXPECT_EQ(hosted->window(), popup->PopupEdit()->PopupWindow());
    };
    props->OnCloseUp = [&](QWidget* editor, bool accepted) {
        events << QStringLiteral("close:%1").arg(accepted);
        if (accepted)
            static_cast<TcxCustomEdit*>(editor)->SetEditValue(hosted->text());
    };
    popup->ApplyProperties(*props);
    EXPECT_FALSE(hosted->isVisibleTo(&home)) << "the control shows only in the drop-down";
    Show();
    // Two rounds: the first closes without accepting and writes nothing. The second accepts 选1,
    // which then reaches the Name field.
    for (int round = 0; round < 2; ++round) {
        popup->PopupEdit()->DropDown();
        ASSERT_TRUE(popup->PopupEdit()->DroppedDown());
        hosted->setText(QStringLiteral("选%1").arg(round));
        popup->PopupEdit()->CloseUp(round == 1);
        EXPECT_EQ(hosted->parentWidget(), &home) << "put back after each drop-down";
    }
    EXPECT_EQ(events, QStringList({"init", "popup", "close:0", "init", "popup", "close:1"}));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("选1"));
}

TEST_F(Form, LookupComboListsAnotherTableAndStoresTheKey)
{
    da::TDADataTable doctors;
    doctors.AddField(QStringLiteral("Id"), TDADataType::datInteger);
    doctors.AddField(QStringLiteral("DoctorName"), TDADataType::datString, 20);
    doctors.AddField(QStringLiteral("Dept"), TDADataType::datString, 20);
    doctors.Open();
    // Doctors with Id 7 and 9. Age holds 30, which matches neither Id.
    for (const auto& [id, name, dept] : {std::tuple{7, "王医生", "内科"}, std::tuple{9, "赵医生", "外科"}}) {
        doctors.Append();
        doctors.Fields(0)->SetAsInteger(id);
        doctors.Fields(1)->SetAsString(QString::fromUtf8(name));
        doctors.Fields(2)->SetAsString(QString::fromUtf8(dept));
        doctors.Post();
    }
    da::TDADataSource doctorSource(nullptr, &doctors);
    auto* lookup = Add<TcxDBLookupComboBox>(QStringLiteral("Age"));
    auto props = std::make_unique<TcxLookupComboBoxProperties>();
    props->ListSource = &doctorSource;
    props->KeyFieldNames = QStringLiteral("Id");
    // Two list fields, so the drop-down shows two columns. By default the first one, DoctorName,
    // is shown in the edit.
    props->ListFieldNames = QStringLiteral("DoctorName;Dept");
    lookup->ApplyProperties(*props);
    Show();
    EXPECT_EQ(lookup->Text(), QString()) << "30 is no doctor";
    lookup->PopupEdit()->DropDown();
    ASSERT_TRUE(lookup->PopupEdit()->DroppedDown());
    EXPECT_EQ(lookup->ListView()->model()->rowCount(), 2);
    EXPECT_EQ(lookup->ListView()->model()->columnCount(), 2) << "the list fields are the columns";
    EXPECT_TRUE(lookup->PopupEdit()->PopupSizeable());
    // Choosing row 1 stores its key, 9, in Age and closes the list.
    lookup->ChooseRow(1);
    EXPECT_FALSE(lookup->PopupEdit()->DroppedDown());
    EXPECT_EQ(table.FieldByName(QStringLiteral("Age"))->AsInteger(), 9);
    EXPECT_EQ(lookup->Text(), QStringLiteral("赵医生"));
    // ListFieldIndex 1 shows the second list field, Dept, instead of DoctorName.
    props->ListFieldIndex = 1;
    lookup->ApplyProperties(*props);
    EXPECT_EQ(lookup->Text(), QStringLiteral("外科")) << "ListFieldIndex picks the shown column";
}

TEST_F(Form, LookupComboNarrowsItsListAtEveryKeyTypedInABurst)
{
    // Registration types as the counter lists them: the name shown, the code and the pinyin
    // initials only searched.
    da::TDADataTable types;
    types.AddField(QStringLiteral("RegTypeID"), TDADataType::datString, 10);
    types.AddField(QStringLiteral("RegTypeName"), TDADataType::datString, 40);
    types.AddField(QStringLiteral("RegPrice"), TDADataType::datCurrency);
    types.AddField(QStringLiteral("PyCode"), TDADataType::datString, 20);
    types.Open();
    for (const auto& [id, name, py] :
         {std::tuple{"01", "普通门诊(内科)", "PTMZNK"}, std::tuple{"02", "普通门诊(外科)", "PTMZWK"},
          std::tuple{"03", "专家门诊(内科)", "ZJMZNK"}, std::tuple{"05", "急诊", "JZ"}}) {
        types.Append();
        types.Fields(0)->SetAsString(QString::fromUtf8(id));
        types.Fields(1)->SetAsString(QString::fromUtf8(name));
        types.Fields(2)->SetValue(1.0);
        types.Fields(3)->SetAsString(QString::fromUtf8(py));
        types.Post();
    }
    da::TDADataSource typeSource(nullptr, &types);
    auto* lookup = Add<TcxDBLookupComboBox>(QStringLiteral("Flags"));
    TcxLookupComboBoxProperties props;
    props.ListSource = &typeSource;
    props.KeyFieldNames = QStringLiteral("RegTypeID");
    // Only name and price are listed. The cases show that the search also matches the code in
    // RegTypeID and the initials in PyCode, with lowercase input matching uppercase initials.
    props.ListFieldNames = QStringLiteral("RegTypeName;RegPrice");
    lookup->ApplyProperties(props);
    Show();
    QTableView* list = lookup->ListView();
    const auto shownNames = [list] {
        QStringList names;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (!list->isRowHidden(r))
                names << list->model()->index(r, 0).data().toString();
        return names;
    };
    struct Case
    {
        const char* Name;
        const char* Typed; // one burst of keys at the form's window; '<' is Backspace
        const char* Text;  // what the edit then holds
        QStringList Shown;
        const char* Chosen; // the code Enter stores; empty: Enter chooses nothing
    };
    // pt matches both PTMZ entries, and ptmzw narrows to PTMZWK. zx then Backspace then j leaves
    // zj, which matches ZJMZNK. 05 matches a code. qq matches nothing.
    const Case cases[] = {
        {"pinyin initials",
         "pt",
         "pt",
         {QStringLiteral("普通门诊(内科)"), QStringLiteral("普通门诊(外科)")},
         "01"},
        {"more initials narrow on", "ptmzw", "ptmzw", {QStringLiteral("普通门诊(外科)")}, "02"},
        {"a typo taken back", "zx<j", "zj", {QStringLiteral("专家门诊(内科)")}, "03"},
        {"a code", "05", "05", {QStringLiteral("急诊")}, "05"},
        {"nothing holds it", "qq", "qq", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        table.Edit();
        // Flags is cleared and posted each round, so a stored code can only come from this round's
        // Enter, and the no-match case can check for null.
        table.FieldByName(QStringLiteral("Flags"))->Clear();
        table.Post();
        lookup->setFocus();
        // Selecting all makes the first key replace the previous round's text.
        lookup->PopupEdit()->LineEdit()->selectAll();
        // Keys as the window system delivers them, one after the other with no turn of the
        // event loop between them: the first drops the list down, which then has the keyboard.
        QWindow* window = form.windowHandle();
        // Each key is sent with no event processing in between. The first key opens the list, and
        // the rest must still reach the edit.
        for (const char* k = c.Typed; *k; ++k) {
            if (*k == '<')
                QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Backspace, QString(), Qt::NoModifier);
            else
                QTest::sendKeyEvent(QTest::Click, window, QTest::asciiToKey(*k), QString(QLatin1Char(*k)),
                                    Qt::NoModifier);
        }
        ASSERT_TRUE(lookup->PopupEdit()->DroppedDown());
        EXPECT_EQ(lookup->PopupEdit()->Text(), QString::fromLatin1(c.Text)) << "every key reached the edit";
        EXPECT_EQ(shownNames(), c.Shown);
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
        QCoreApplication::processEvents();
        if (*c.Chosen) {
            EXPECT_FALSE(lookup->PopupEdit()->DroppedDown());
            EXPECT_EQ(table.FieldByName(QStringLiteral("Flags"))->AsString(), QString::fromLatin1(c.Chosen));
            EXPECT_EQ(lookup->Text(), c.Shown.value(0));
        } else {
            // Enter with no row shown chooses nothing, leaves the field null and keeps the list
            // open.
            EXPECT_TRUE(lookup->PopupEdit()->DroppedDown()) << "Enter on no row keeps the list open";
            EXPECT_TRUE(table.FieldByName(QStringLiteral("Flags"))->IsNull());
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Escape, QString(), Qt::NoModifier);
            QCoreApplication::processEvents();
            EXPECT_FALSE(lookup->PopupEdit()->DroppedDown());
            // Escape closes the list. The edit then shows the field's value again, which is empty
            // because Flags is null.
            EXPECT_EQ(lookup->Text(), QString()) << "closed without a choice, the edit shows its value again";
        }
    }
}

TEST(HyperLinks, OnlyWebAndMailAddressesOpen)
{
    QStringList opened;
    // Replaces the opener with a hook that records each address instead of opening it.
    SetHyperLinkOpener([&](const QString& url) { opened << url; });
    struct Case
    {
        const char* address;
        bool opens;
    };
    for (const Case& c :
         {Case{"http://his.example.cn/a", true}, Case{"https://x.cn", true}, Case{"mailto:ward@x.cn", true},
          Case{"www.x.cn", true}, Case{"file:///etc/passwd", false}, Case{"C:\\Windows\\notepad.exe", false},
          Case{"/bin/sh", false}, Case{"javascript:alert(1)", false}, Case{"cmd.exe /c calc", false},
          Case{"", false}})
        EXPECT_EQ(OpenHyperLink(QString::fromUtf8(c.address)), c.opens) << c.address;
    EXPECT_EQ(opened, QStringList({"http://his.example.cn/a", "https://x.cn", "mailto:ward@x.cn",
                                   "http://www.x.cn"}));
    // Clears the hook so later tests do not record into this test's local list.
    SetHyperLinkOpener({});
}

TEST(CalcEdit, WorksOutArithmetic)
{
    struct Case
    {
        const char* text;
        std::optional<double> value;
    };
    // Multiplication binds before addition: 1+2*3 is 7. Parentheses give 9, and a unary minus
    // gives -2. A trailing = is ignored. Division by zero, a dangling operator, letters and
    // unbalanced brackets give no value.
    for (const Case& c : {Case{"1+2*3", 7.0}, Case{"(1+2)*3", 9.0}, Case{"-4/2", -2.0}, Case{"12.5=", 12.5},
                          Case{"1/0", std::nullopt}, Case{"2*", std::nullopt}, Case{"abc", std::nullopt},
                          Case{"((1)", std::nullopt}})
        EXPECT_EQ(TcxDBCalcEdit::Evaluate(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DisplayText, ByKind)
{
    da::TDADataTable table;
    da::TDAField* money = table.AddField(QStringLiteral("M"), TDADataType::datCurrency);
    TcxCurrencyEditProperties currency;
    // A currency value shows a thousands separator, two decimals and a leading minus sign.
    EXPECT_EQ(EditDisplayText(&currency, money, -1234.5), QStringLiteral("-1,234.50"));
    TcxImageComboBoxProperties image;
    image.Items = {{{}, QStringLiteral("门诊"), 1}, {{}, QStringLiteral("住院"), 2}};
    // An image combo shows the description of the item whose value matches. A value with no item,
    // 3, shows nothing.
    EXPECT_EQ(EditDisplayText(&image, nullptr, 2), QStringLiteral("住院"));
    EXPECT_EQ(EditDisplayText(&image, nullptr, 3), QString());
    TcxCheckComboBoxProperties check;
    check.Items = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Each character is one item's state, so 011 shows b;c. With none checked, the text is empty.
    EXPECT_EQ(EditDisplayText(&check, nullptr, QStringLiteral("011")), QStringLiteral("b;c"));
    EXPECT_EQ(EditDisplayText(&check, nullptr, QStringLiteral("000")), QString());
    TcxColorEditProperties color;
    // 0x0000FF has its low byte set, and that byte is red, so the colour shows as #FF0000.
    EXPECT_EQ(EditDisplayText(&color, nullptr, 0x0000FF), QStringLiteral("#FF0000")) << "$00BBGGRR: red";
}

} // namespace
