// Editor properties built from field attributes: every kind, its attributes and the values
// that cannot be read.

#include "tests/framework/App_DevExpress/properties/PropertiesFixture.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using da::TDADataType;
using Check = std::function<void(const TcxCustomEditProperties&, const da::TDAField&)>;

// Runs a check on the properties seen as their concrete kind.
template <class T> Check Expect(std::function<void(const T&, const da::TDAField&)> check)
{
    // The returned check casts the built properties to T with PropertiesAs. A null result fails
    // ASSERT_NE, which returns from this lambda only, so the case's own checks are skipped while
    // the test's loop goes on with the next case.
    return [check](const TcxCustomEditProperties& properties, const da::TDAField& field) {
        const T* p = PropertiesAs<T>(&properties);
        ASSERT_NE(p, nullptr);
        check(*p, field);
    };
}

// One row of the table-driven test. The field's data type and attribute lines go in; the expected
// editor kind, whether building logs a line, and a check of the resulting properties describe what
// should come out.
struct AttributeCase
{
    // Shown by SCOPED_TRACE so that a failure names its case.
    const char* Name;
    TDADataType Type;
    QStringList Lines;
    TcxEditKind Kind;
    // True when at least one new log line is expected; the test then also requires the last line
    // to name the field.
    bool LogsBadValue;
    Check Verify;
};

// Turns UTF-8 literals into a QStringList so that non-ASCII items compare as text. An empty
// initializer gives an empty list.
QStringList L(std::initializer_list<const char*> lines)
{
    QStringList list;
    for (const char* line : lines)
        list.append(QString::fromUtf8(line));
    return list;
}

std::vector<AttributeCase> Cases()
{
    using K = TcxEditKind;
    // Each case's lambda receives the properties and the field they were built for, and most
    // ignore the field.
    return {
        {"text without attributes",
         TDADataType::datString,
         {},
         K::TextEdit,
         false,
         Expect<TcxTextEditProperties>([](const auto& p, const auto&) {
             // With no attribute lines the text properties keep their defaults: editable, no
             // immediate post, no input-method setting, normal echo and no lookup items.
             EXPECT_FALSE(p.ReadOnly);
             EXPECT_FALSE(p.ImmediatePost);
             EXPECT_EQ(p.ImeMode, TImeMode::imDontCare);
             EXPECT_EQ(p.EchoMode, TcxEditEchoMode::eemNormal);
             EXPECT_TRUE(p.LookupItems.isEmpty());
         })},
        {"text: editing, immediate post, password, completion", TDADataType::datString,
         L({"Options.Editing=False", "Properties.ImmediatePost=True", "Properties.EchoMode=eemPassword",
            "Properties.PasswordChar=#*", "Properties.LookupItems=甲;乙; ;丙;"}),
         K::TextEdit, false, Expect<TcxTextEditProperties>([](const auto& p, const auto&) {
             EXPECT_TRUE(p.ReadOnly);
             EXPECT_TRUE(p.ImmediatePost);
             EXPECT_EQ(p.EchoMode, TcxEditEchoMode::eemPassword);
             // PasswordChar takes the first character of the value, so "#*" gives '#'.
             EXPECT_EQ(p.PasswordChar, QLatin1Char('#'));
             // LookupItems splits on ';' and drops entries that are empty after trimming. The
             // blank third entry and the empty one after the final semicolon go, leaving three.
             EXPECT_EQ(p.LookupItems, L({"甲", "乙", "丙"}));
         })},
        {"text: Boolean attributes in other spellings", TDADataType::datString,
         L({"options.editing=0", "Properties.ImmediatePost= true "}), K::TextEdit, false,
         Expect<TcxTextEditProperties>([](const auto& p, const auto&) {
             // Attribute names match without regard to case, "0" counts as false, and a value
             // padded with spaces is trimmed before it is read as true.
             EXPECT_TRUE(p.ReadOnly);
             EXPECT_TRUE(p.ImmediatePost);
         })},
        {"text: non-Boolean editing and immediate post keep their defaults", TDADataType::datString,
         L({"Options.Editing=maybe", "Properties.ImmediatePost=soon"}), K::TextEdit, true,
         Expect<TcxTextEditProperties>([](const auto& p, const auto&) {
             // A value that is not a Boolean leaves the setting at its default and is logged, as
             // LogsBadValue requires.
             EXPECT_FALSE(p.ReadOnly);
             EXPECT_FALSE(p.ImmediatePost);
         })},
        {"text: imOpen switches on the default input method", TDADataType::datString,
         L({"Properties.ImeMode=imOpen"}), K::TextEdit, false,
         Expect<TcxTextEditProperties>([](const auto& p, const auto&) {
             // imOpen also fills ImeName from the default input method set at the start of the
             // test.
             EXPECT_EQ(p.ImeMode, TImeMode::imOpen);
             EXPECT_EQ(p.ImeName, QStringLiteral("fcitx"));
         })},
        {"text: imDisable", TDADataType::datString, L({"Properties.ImeMode=imdisable"}), K::TextEdit, false,
         Expect<TcxTextEditProperties>([](const auto& p, const auto&) {
             // The mode name matches without regard to case, and imDisable leaves ImeName empty.
             EXPECT_EQ(p.ImeMode, TImeMode::imDisable);
             EXPECT_TRUE(p.ImeName.isEmpty());
         })},
        {"text: unknown input-method and echo names keep the designed settings", TDADataType::datString,
         L({"Properties.ImeMode=imTelepathy", "Properties.EchoMode=eemSecret"}), K::TextEdit, true,
         Expect<TcxTextEditProperties>([](const auto& p, const auto&) {
             // Unknown names are logged and change nothing.
             EXPECT_EQ(p.ImeMode, TImeMode::imDontCare);
             EXPECT_EQ(p.EchoMode, TcxEditEchoMode::eemNormal);
         })},
        {"unknown kind gives text properties", TDADataType::datString,
         L({"Properties=Slider", "Properties.PasswordChar=*"}), K::TextEdit, false,
         Expect<TcxTextEditProperties>(
             [](const auto& p, const auto&) { EXPECT_EQ(p.PasswordChar, QLatin1Char('*')); })},
        {"check box on an integer field stores 1 and 0", TDADataType::datInteger, L({"Properties=checkbox"}),
         K::CheckBox, false, Expect<TcxCheckBoxProperties>([](const auto& p, const auto& f) {
             // On an integer field the check box stores 1 and 0, and the field's Coerce turns both
             // back into those integers.
             EXPECT_EQ(p.ValueChecked, QVariant(1));
             EXPECT_EQ(p.ValueUnchecked, QVariant(0));
             EXPECT_EQ(f.Coerce(p.ValueChecked).toInt(), 1);
             EXPECT_EQ(f.Coerce(p.ValueUnchecked).toInt(), 0);
         })},
        {"check box on a small integer field", TDADataType::datSmallInt, L({"Properties=CheckBox"}),
         K::CheckBox, false, Expect<TcxCheckBoxProperties>([](const auto& p, const auto&) {
             EXPECT_EQ(p.ValueChecked, QVariant(1));
             EXPECT_EQ(p.ValueUnchecked, QVariant(0));
         })},
        {"check box on a large unsigned field", TDADataType::datLargeUInt, L({"Properties=CheckBox"}),
         K::CheckBox, false, Expect<TcxCheckBoxProperties>([](const auto& p, const auto&) {
             // For the large unsigned type only ValueChecked is checked; it gets 1 like the other
             // integer types.
             EXPECT_EQ(p.ValueChecked, QVariant(1));
         })},
        {"check box on a Boolean field keeps true and false", TDADataType::datBoolean,
         L({"Properties=CheckBox"}), K::CheckBox, false,
         Expect<TcxCheckBoxProperties>([](const auto& p, const auto&) {
             // On a Boolean field both values stay unset QVariants. The auto-increment case below
             // does the same, so not every integer-like type gets 1 and 0.
             EXPECT_FALSE(p.ValueChecked.isValid());
             EXPECT_FALSE(p.ValueUnchecked.isValid());
         })},
        {"check box on an auto-increment field keeps true and false", TDADataType::datAutoInc,
         L({"Properties=CheckBox"}), K::CheckBox, false,
         Expect<TcxCheckBoxProperties>(
             [](const auto& p, const auto&) { EXPECT_FALSE(p.ValueChecked.isValid()); })},
        {"currency without a display format shows two decimals", TDADataType::datCurrency,
         L({"Properties=CurrencyEdit"}), K::CurrencyEdit, false,
         Expect<TcxCurrencyEditProperties>([](const auto& p, const auto& f) {
             // With no DisplayFormat the currency editor uses "0.00" for both display and edit,
             // with two decimal places: 1234.5 shows as 1234.50 and 7 as 7.00.
             EXPECT_EQ(p.DisplayFormat, QStringLiteral("0.00"));
             EXPECT_EQ(p.EditFormat, QStringLiteral("0.00"));
             EXPECT_EQ(p.DecimalPlaces, 2);
             EXPECT_FALSE(p.MaxValue.has_value());
             EXPECT_FALSE(p.MinValue.has_value());
             EXPECT_FALSE(p.Nullable);
             EXPECT_EQ(f.DisplayTextOf(QVariant(1234.5), p.DisplayFormat), QStringLiteral("1234.50"));
             EXPECT_EQ(f.DisplayTextOf(QVariant(7), p.DisplayFormat), QStringLiteral("7.00"));
         })},
        {"currency with its attributes", TDADataType::datCurrency,
         L({"Properties=CurrencyEdit", "Properties.DisplayFormat=,0.000元", "Properties.DecimalPlaces=3",
            "Properties.MaxValue=1000", "Properties.MinValue=-5"}),
         K::CurrencyEdit, false, Expect<TcxCurrencyEditProperties>([](const auto& p, const auto&) {
             // EditFormat follows the given DisplayFormat, and the limits are read as doubles.
             EXPECT_EQ(p.DisplayFormat, QStringLiteral(",0.000元"));
             EXPECT_EQ(p.EditFormat, QStringLiteral(",0.000元"));
             EXPECT_EQ(p.DecimalPlaces, 3);
             EXPECT_EQ(p.MaxValue, 1000.0);
             EXPECT_EQ(p.MinValue, -5.0);
         })},
        {"currency: non-numbers give two decimal places and no limits", TDADataType::datCurrency,
         L({"Properties=CurrencyEdit", "Properties.DecimalPlaces=two", "Properties.MaxValue=1.5",
            "Properties.MinValue=low"}),
         K::CurrencyEdit, true, Expect<TcxCurrencyEditProperties>([](const auto& p, const auto&) {
             // Unreadable values are logged. The test expects MaxValue=1.5 to leave no limit, just
             // like the words, while DecimalPlaces falls back to 2.
             EXPECT_EQ(p.DecimalPlaces, 2);
             EXPECT_FALSE(p.MaxValue.has_value());
             EXPECT_FALSE(p.MinValue.has_value());
         })},
        {"image combo items with missing parts", TDADataType::datInteger,
         L({"Properties=ImageComboBox", "Properties.ShowDescriptions=False",
            "Properties.ImageItems=male,男,1;female,女;,未知,9;;"}),
         K::ImageComboBox, false, Expect<TcxImageComboBoxProperties>([](const auto& p, const auto&) {
             // Each ImageItems entry is image,description,value. The second entry lacks a value
             // and so has an invalid one, the third lacks an image, and the empty entries are
             // dropped, leaving three. Values stay strings, and ShowDescriptions=False is
             // honoured.
             EXPECT_FALSE(p.ShowDescriptions);
             ASSERT_EQ(p.Items.size(), 3);
             EXPECT_EQ(p.Items[0].ImageName, QStringLiteral("male"));
             EXPECT_EQ(p.Items[0].Description, QStringLiteral("男"));
             EXPECT_EQ(p.Items[0].Value, QVariant(QStringLiteral("1")));
             EXPECT_EQ(p.Items[1].ImageName, QStringLiteral("female"));
             EXPECT_EQ(p.Items[1].Description, QStringLiteral("女"));
             EXPECT_FALSE(p.Items[1].Value.isValid());
             EXPECT_TRUE(p.Items[2].ImageName.isEmpty());
             EXPECT_EQ(p.Items[2].Description, QStringLiteral("未知"));
             EXPECT_EQ(p.Items[2].Value, QVariant(QStringLiteral("9")));
         })},
        {"image combo: quoted parts keep commas and blanks", TDADataType::datString,
         L({"Properties=ImageComboBox", "Properties.ImageItems=\"a b\",\"门诊, 急诊\",3;only"}),
         K::ImageComboBox, false, Expect<TcxImageComboBoxProperties>([](const auto& p, const auto&) {
             // Without the attribute, ShowDescriptions is true. Quotes keep the space and the
             // comma inside a part, and a lone part becomes the image name.
             EXPECT_TRUE(p.ShowDescriptions);
             ASSERT_EQ(p.Items.size(), 2);
             EXPECT_EQ(p.Items[0].ImageName, QStringLiteral("a b"));
             EXPECT_EQ(p.Items[0].Description, QStringLiteral("门诊, 急诊"));
             EXPECT_EQ(p.Items[0].Value, QVariant(QStringLiteral("3")));
             EXPECT_EQ(p.Items[1].ImageName, QStringLiteral("only"));
             EXPECT_TRUE(p.Items[1].Description.isEmpty());
         })},
        {"date without SaveTime keeps the date only", TDADataType::datDateTime, L({"Properties=DateEdit"}),
         K::DateEdit, false,
         Expect<TcxDateEditProperties>([](const auto& p, const auto&) { EXPECT_FALSE(p.SaveTime); })},
        {"date with SaveTime", TDADataType::datDateTime,
         L({"Properties=DateEdit", "Properties.SaveTime=True"}), K::DateEdit, false,
         Expect<TcxDateEditProperties>([](const auto& p, const auto&) { EXPECT_TRUE(p.SaveTime); })},
        {"date: SaveTime that is no Boolean", TDADataType::datDateTime,
         L({"Properties=DateEdit", "Properties.SaveTime=yes"}), K::DateEdit, true,
         Expect<TcxDateEditProperties>([](const auto& p, const auto&) { EXPECT_FALSE(p.SaveTime); })},
        {"combo offers exactly its items", TDADataType::datString,
         L({"Properties=ComboBox", "Properties.Items=门诊;住院", "Properties.DropDownListStyle=lsFixedList"}),
         K::ComboBox, false, Expect<TcxComboBoxProperties>([](const auto& p, const auto&) {
             // ImmediateDropDown is on although no attribute asks for it, while lsFixedList comes
             // from the attribute.
             EXPECT_EQ(p.Items, L({"门诊", "住院"}));
             EXPECT_TRUE(p.ImmediateDropDown);
             EXPECT_EQ(p.DropDownListStyle, TcxEditDropDownListStyle::lsFixedList);
         })},
        {"combo: unknown list style keeps the designed one", TDADataType::datString,
         L({"Properties=ComboBox", "Properties.DropDownListStyle=lsDropEverything"}), K::ComboBox, true,
         Expect<TcxComboBoxProperties>([](const auto& p, const auto&) {
             // The unknown style is logged and the designed lsEditList stays. With no Items line
             // the list is empty.
             EXPECT_EQ(p.DropDownListStyle, TcxEditDropDownListStyle::lsEditList);
             EXPECT_TRUE(p.Items.isEmpty());
         })},
        {"pop-up edit takes the common attributes only", TDADataType::datString,
         L({"Properties=PopupEdit", "Options.Editing=False", "Properties.Items=a;b"}), K::PopupEdit, false,
         Expect<TcxPopupEditProperties>([](const auto& p, const auto&) {
             // Options.Editing applies to the pop-up edit but Items does not, and its buttons are
             // empty.
             EXPECT_TRUE(p.ReadOnly);
             EXPECT_TRUE(p.Buttons.isEmpty());
         })},
        {"button edit without buttons attribute has its buttons cleared", TDADataType::datString,
         L({"Properties=ButtonEdit"}), K::ButtonEdit, false,
         Expect<TcxButtonEditProperties>([](const auto& p, const auto&) {
             // With no Buttons attribute the button list ends up empty and ViewStyle stays
             // vsNormal.
             EXPECT_TRUE(p.Buttons.isEmpty());
             EXPECT_EQ(p.ViewStyle, TcxTextEditViewStyle::vsNormal);
         })},
        {"button edit with image and caption buttons", TDADataType::datString,
         L({"Properties=ButtonEdit", "Properties.ViewStyle=vsButtonsOnly",
            "Properties.Buttons=save,保存;,清除;print;"}),
         K::ButtonEdit, false, Expect<TcxButtonEditProperties>([](const auto& p, const auto&) {
             // Buttons splits on ';' into image,caption pairs and drops the empty last entry,
             // giving "save" with a caption, a caption without an image, and an image without a
             // caption. The first button is a text button whose hint repeats its caption.
             EXPECT_EQ(p.ViewStyle, TcxTextEditViewStyle::vsButtonsOnly);
             ASSERT_EQ(p.Buttons.size(), 3);
             EXPECT_EQ(p.Buttons[0].Kind, TcxEditButton::TKind::bkText);
             EXPECT_EQ(p.Buttons[0].ImageName, QStringLiteral("save"));
             EXPECT_EQ(p.Buttons[0].Caption, QStringLiteral("保存"));
             EXPECT_EQ(p.Buttons[0].Hint, QStringLiteral("保存"));
             EXPECT_TRUE(p.Buttons[1].ImageName.isEmpty());
             EXPECT_EQ(p.Buttons[1].Caption, QStringLiteral("清除"));
             EXPECT_EQ(p.Buttons[2].ImageName, QStringLiteral("print"));
             EXPECT_TRUE(p.Buttons[2].Caption.isEmpty());
         })},
        {"button edit: unknown view style", TDADataType::datString,
         L({"Properties=ButtonEdit", "Properties.ViewStyle=vsSideways", "Properties.Buttons=,选择"}),
         K::ButtonEdit, true, Expect<TcxButtonEditProperties>([](const auto& p, const auto&) {
             // The bad view style is logged but the buttons are still built: the single entry has
             // an empty image and one caption.
             EXPECT_EQ(p.ViewStyle, TcxTextEditViewStyle::vsNormal);
             ASSERT_EQ(p.Buttons.size(), 1);
             EXPECT_EQ(p.Buttons[0].Caption, QStringLiteral("选择"));
         })},
        {"hyperlink opens on a single click", TDADataType::datString, L({"Properties=HyperLinkEdit"}),
         K::HyperLinkEdit, false,
         Expect<TcxHyperLinkEditProperties>([](const auto& p, const auto&) { EXPECT_TRUE(p.SingleClick); })},
        {"mask with a regular expression", TDADataType::datString,
         L({"Properties=MaskEdit", "Properties.EditMask=\\d{6}(\\d{3}[0-9X])?"}), K::MaskEdit, false,
         Expect<TcxMaskEditProperties>([](const auto& p, const auto&) {
             // The mask is stored exactly as written and marked as a regular-expression mask.
             EXPECT_EQ(p.MaskKind, TcxMaskKind::emkRegExprEx);
             EXPECT_EQ(p.EditMask, QStringLiteral("\\d{6}(\\d{3}[0-9X])?"));
         })},
        {"calculator keeps its designed format without the attribute", TDADataType::datFloat,
         L({"Properties=CalcEdit"}), K::CalcEdit, false,
         Expect<TcxCalcEditProperties>(
             [](const auto& p, const auto&) { EXPECT_EQ(p.DisplayFormat, QStringLiteral("0.00")); })},
        {"calculator with a display format", TDADataType::datFloat,
         L({"Properties=CalcEdit", "Properties.DisplayFormat=#,0.###"}), K::CalcEdit, false,
         Expect<TcxCalcEditProperties>(
             [](const auto& p, const auto&) { EXPECT_EQ(p.DisplayFormat, QStringLiteral("#,0.###")); })},
        {"spin edit takes floats", TDADataType::datFloat, L({"Properties=SpinEdit"}), K::SpinEdit, false,
         Expect<TcxSpinEditProperties>([](const auto& p, const auto&) {
             // SpinEdit on a float field takes float values and Ctrl increments, and without
             // attributes it has no format and no upper limit.
             EXPECT_EQ(p.ValueType, TcxSpinValueType::vtFloat);
             EXPECT_TRUE(p.UseCtrlIncrement);
             EXPECT_TRUE(p.DisplayFormat.isEmpty());
             EXPECT_FALSE(p.MaxValue.has_value());
         })},
        {"spin edit with format and limits", TDADataType::datFloat,
         L({"Properties=SpinEdit", "Properties.DisplayFormat=0.0", "Properties.MaxValue=10",
            "Properties.MinValue=abc"}),
         K::SpinEdit, true, Expect<TcxSpinEditProperties>([](const auto& p, const auto&) {
             // EditFormat follows DisplayFormat. MaxValue=10 is kept, while MinValue=abc is logged
             // and leaves no lower limit.
             EXPECT_EQ(p.DisplayFormat, QStringLiteral("0.0"));
             EXPECT_EQ(p.EditFormat, QStringLiteral("0.0"));
             EXPECT_EQ(p.MaxValue, 10.0);
             EXPECT_FALSE(p.MinValue.has_value());
         })},
        {"memo without attributes", TDADataType::datMemo, L({"Properties=Memo"}), K::Memo, false,
         Expect<TcxMemoProperties>([](const auto& p, const auto&) {
             // Without attributes the memo shows 0 visible lines and a vertical scroll bar.
             EXPECT_EQ(p.VisibleLineCount, 0);
             EXPECT_EQ(p.ScrollBars, TcxScrollStyle::ssVertical);
         })},
        {"memo with line count and scroll bars", TDADataType::datMemo,
         L({"Properties=Memo", "Properties.VisibleLineCount=5", "Properties.ScrollBars=ssBoth"}), K::Memo,
         false, Expect<TcxMemoProperties>([](const auto& p, const auto&) {
             EXPECT_EQ(p.VisibleLineCount, 5);
             EXPECT_EQ(p.ScrollBars, TcxScrollStyle::ssBoth);
         })},
        {"memo: line count that is no number gives 2", TDADataType::datMemo,
         L({"Properties=Memo", "Properties.VisibleLineCount=many", "Properties.ScrollBars=ssDiagonal"}),
         K::Memo, true, Expect<TcxMemoProperties>([](const auto& p, const auto&) {
             // A line count that is not a number gives 2, not the 0 of the case without the
             // attribute, and the unknown scroll style keeps ssVertical; the case is logged.
             EXPECT_EQ(p.VisibleLineCount, 2);
             EXPECT_EQ(p.ScrollBars, TcxScrollStyle::ssVertical);
         })},
        {"check combo items", TDADataType::datString,
         L({"Properties=CheckComboBox", "Properties.Items=甲;乙;丙"}), K::CheckComboBox, false,
         Expect<TcxCheckComboBoxProperties>([](const auto& p, const auto&) {
             // Check-combo items split on ';' like the other lists.
             EXPECT_EQ(p.Items, L({"甲", "乙", "丙"}));
         })},
        {"check group has no item: text properties", TDADataType::datString,
         L({"Properties=CheckGroup", "Properties.Items=a;b"}), K::TextEdit, false,
         Expect<TcxTextEditProperties>(
             [](const auto& p, const auto&) { EXPECT_TRUE(p.LookupItems.isEmpty()); })},
        {"radio group with caption=value items", TDADataType::datInteger,
         L({"Properties=RadioGroup", "Properties.Items=男=1;女=2", "Properties.Columns=2"}), K::RadioGroup,
         false, Expect<TcxRadioGroupProperties>([](const auto& p, const auto& f) {
             // Items are caption=value pairs, and the field's Coerce turns the two values into the
             // integers 1 and 2.
             EXPECT_EQ(p.Columns, 2);
             ASSERT_EQ(p.Items.size(), 2);
             EXPECT_EQ(p.Items[0].Caption, QStringLiteral("男"));
             EXPECT_EQ(p.Items[1].Caption, QStringLiteral("女"));
             EXPECT_EQ(f.Coerce(p.Items[0].Value), QVariant(1));
             EXPECT_EQ(f.Coerce(p.Items[1].Value), QVariant(2));
         })},
        {"radio group: entry without value and columns that are no number", TDADataType::datString,
         L({"Properties=RadioGroup", "Properties.Items=门诊;急诊=E", "Properties.Columns=x"}), K::RadioGroup,
         true, Expect<TcxRadioGroupProperties>([](const auto& p, const auto&) {
             // Columns=x is logged and gives 1. An entry without '=' uses its caption as its
             // value, so the first value is the caption text.
             EXPECT_EQ(p.Columns, 1);
             ASSERT_EQ(p.Items.size(), 2);
             EXPECT_EQ(p.Items[0].Caption, QStringLiteral("门诊"));
             EXPECT_EQ(p.Items[0].Value, QVariant(QStringLiteral("门诊")));
             EXPECT_EQ(p.Items[1].Value, QVariant(QStringLiteral("E")));
         })},
        {"image takes smart pictures", TDADataType::datBlob, L({"Properties=Image"}), K::Image, false,
         Expect<TcxImageProperties>([](const auto& p, const auto&) { EXPECT_TRUE(p.SmartImage); })},
        {"blob keeps its designed picture kind", TDADataType::datBlob, L({"Properties=BlobEdit"}),
         K::BlobEdit, false, Expect<TcxBlobEditProperties>([](const auto& p, const auto&) {
             // BlobEdit keeps the designed picture kind and the JPEG format when no attribute sets
             // them.
             EXPECT_EQ(p.BlobEditKind, TcxBlobEditKind::bekPict);
             EXPECT_EQ(p.PictureFormat, QStringLiteral("JPEG"));
         })},
        {"colour combo keeps custom colours", TDADataType::datInteger,
         L({"Properties=ColorComboBox", "Options.Editing=False"}), K::ColorComboBox, false,
         Expect<TcxColorComboBoxProperties>([](const auto& p, const auto&) {
             // AllowSelectColor stays on, and Options.Editing=False still makes the colour combo
             // read-only.
             EXPECT_TRUE(p.AllowSelectColor);
             EXPECT_TRUE(p.ReadOnly);
         })},
        {"rich edit input method", TDADataType::datMemo,
         L({"Properties=RichEdit", "Properties.ImeMode=imClose"}), K::RichEdit, false,
         Expect<TcxRichEditProperties>([](const auto& p, const auto&) {
             // The rich edit takes its input-method mode from the attribute and keeps a vertical
             // scroll bar.
             EXPECT_EQ(p.ImeMode, TImeMode::imClose);
             EXPECT_EQ(p.ScrollBars, TcxScrollStyle::ssVertical);
         })},
        {"check box takes no input method", TDADataType::datBoolean,
         L({"Properties=CheckBox", "Properties.ImeMode=imOpen"}), K::CheckBox, false,
         Expect<TcxCheckBoxProperties>([](const auto& p, const auto&) {
             // The check box ignores ImeMode: imOpen is not applied, no name is filled in and
             // nothing is logged.
             EXPECT_EQ(p.ImeMode, TImeMode::imDontCare);
             EXPECT_TRUE(p.ImeName.isEmpty());
         })},
    };
}

using BuildPropertiesTest = PropertiesFixture;

TEST_F(BuildPropertiesTest, AttributesConfigureEveryKind)
{
    // Set before the loop so that the imOpen case finds a default input-method name to fill in.
    m_module->SetDefaultIME(QStringLiteral("fcitx"));
    for (const AttributeCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // Each case adds a new field to the fixture's table, built from its type and attribute
        // lines.
        da::TDAField* field = AddField(c.Type, c.Lines);
        // The count is taken after the field is added, so only lines logged while building are
        // compared.
        const int logged = LogCount();
        std::unique_ptr<TcxCustomEditProperties> properties = BuildForField(field);
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(properties->Kind(), c.Kind);
        // Any rise in the count counts as logging, and the last line is printed on failure to show
        // what was logged.
        EXPECT_EQ(LogCount() > logged, c.LogsBadValue) << LastLogText().toStdString();
        if (c.LogsBadValue) {
            // A logged line must name the field, prefixed with "Patient.".
            EXPECT_TRUE(LastLogText().contains(QStringLiteral("Patient.") + field->Name()))
                << LastLogText().toStdString();
        }
        // Verify still runs after a kind mismatch; its own ASSERT_NE then stops it for that case
        // only.
        c.Verify(*properties, *field);
    }
}

// The check group has no repository item; its form editor builds its own set.
TEST_F(BuildPropertiesTest, CheckGroupOfAFormEditor)
{
    // Columns "3" is taken as 3. An empty string means no Columns line, giving 1 with no log.
    // "abc" and "0" are both logged and fall back to 1, so zero counts as a bad value.
    struct
    {
        const char* Columns;
        int Expected;
        bool Logs;
    } cases[] = {{"3", 3, false}, {"", 1, false}, {"abc", 1, true}, {"0", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Columns);
        QStringList lines = L({"Properties=CheckGroup", "Properties.Items=过敏;高血压;;糖尿病"});
        // Testing the first character skips the Columns line in the empty-string case.
        if (*c.Columns)
            lines.append(QStringLiteral("Properties.Columns=") + QString::fromLatin1(c.Columns));
        da::TDAField* field = AddField(TDADataType::datString, lines);
        // The properties are created straight from the kind, since no registered item exists for
        // CheckGroup.
        std::unique_ptr<TcxCustomEditProperties> properties = CreateEditProperties(TcxEditKind::CheckGroup);
        auto* group = PropertiesAs<TcxCheckGroupProperties>(properties.get());
        // A stale item placed first shows that building replaces the list. The expected three
        // items come from the attribute, with the empty entry between ";;" dropped.
        group->Items = L({"stale"});
        const int logged = LogCount();
        // Called with no item and no data source, only the properties and the field.
        m_module->BuildProperties(nullptr, properties.get(), field, nullptr);
        EXPECT_EQ(group->Columns, c.Expected);
        EXPECT_EQ(group->Items, L({"过敏", "高血压", "糖尿病"}));
        EXPECT_EQ(LogCount() > logged, c.Logs);
    }
}

TEST_F(BuildPropertiesTest, LookupTakesItsListSourceFromTheModule)
{
    da::TDADataTable departments;
    departments.SetLogicalName(QStringLiteral("Sys_Department"));
    departments.CustomAttributes().SetValues(QStringLiteral("KeyFieldNames"), QStringLiteral("DeptID"));
    da::TDADataSource source(nullptr, &departments);
    QStringList asked;
    // The hook records each name it is asked for, returns the one registered source and throws for
    // any other name.
    m_module->OnGetDataSource = [&](const QString& logicalName) -> da::TDADataSource* {
        asked.append(logicalName);
        if (logicalName == QStringLiteral("Sys_Department"))
            return &source;
        throw rtl::Exception(QStringLiteral("没有找到公共数据:%1").arg(logicalName));
    };

    // ListFieldNames is a single ';'-joined string, and ListFieldIndex is given as the integer 1.
    da::TDAField* field =
        AddField(TDADataType::datInteger,
                 L({"Properties=LookupComboBox", "Properties.ListSource=Sys_Department",
                    "Properties.ListFieldNames=DeptName;PinYin", "Properties.ListFieldIndex=1"}));
    std::unique_ptr<TcxCustomEditProperties> built = BuildForField(field);
    const auto* lookup = PropertiesAs<TcxLookupComboBoxProperties>(built.get());
    ASSERT_NE(lookup, nullptr);
    // The module asked the hook exactly once, for the name given in ListSource.
    EXPECT_EQ(asked, L({"Sys_Department"}));
    EXPECT_EQ(lookup->ListSource, &source);
    EXPECT_EQ(lookup->ListSourceName, QStringLiteral("Sys_Department"));
    // KeyFieldNames comes from the list table's own attribute, not from the field's lines.
    EXPECT_EQ(lookup->KeyFieldNames, QStringLiteral("DeptID"));
    EXPECT_EQ(lookup->ListFieldNames, QStringLiteral("DeptName;PinYin"));
    EXPECT_EQ(lookup->ListFieldIndex, 1);
    // Both drop-down size flags are on although no attribute sets them.
    EXPECT_TRUE(lookup->DropDownAutoSize);
    EXPECT_TRUE(lookup->DropDownSizeable);

    // A source that is not registered: the error is logged and the editor has no list.
    da::TDAField* missing =
        AddField(TDADataType::datInteger, L({"Properties=LookupComboBox", "Properties.ListSource=Sys_Nowhere",
                                             "Properties.ListFieldIndex=first"}));
    // For the unregistered source the hook throws. The exception does not leave BuildForField, and
    // the editor gets no source, no key names and index 0 for the unreadable "first".
    const int logged = LogCount();
    built = BuildForField(missing);
    lookup = PropertiesAs<TcxLookupComboBoxProperties>(built.get());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->ListSource, nullptr);
    EXPECT_TRUE(lookup->KeyFieldNames.isEmpty());
    EXPECT_EQ(lookup->ListFieldIndex, 0);
    // Two lines are logged for this field, and the last one is the hook's exception message.
    EXPECT_EQ(LogCount(), logged + 2);
    EXPECT_EQ(LastLogText(), QStringLiteral("没有找到公共数据:Sys_Nowhere"));

    // Without the hook nothing is asked for.
    m_module->OnGetDataSource = nullptr;
    asked.clear();
    // With the hook cleared, the same field builds without asking for anything: it gets no source,
    // while the list field names are still copied.
    built = BuildForField(field);
    lookup = PropertiesAs<TcxLookupComboBoxProperties>(built.get());
    ASSERT_NE(lookup, nullptr);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(lookup->ListSource, nullptr);
    EXPECT_EQ(lookup->ListFieldNames, QStringLiteral("DeptName;PinYin"));
}

TEST_F(BuildPropertiesTest, BuildPropertiesReportsToTheHookWithoutLines)
{
    da::TDADataSource source(nullptr, m_table.get());
    QObject column;
    int calls = 0;
    // The hook receives the item, the built properties, the field, the data source and a list of
    // lines; here the lines are empty.
    m_module->OnPropertiesBuilt = [&](QObject* item, TcxCustomEditProperties* properties, da::TDAField* field,
                                      da::TDADataSource* dataSource, const QStringList& lines) {
        ++calls;
        EXPECT_EQ(item, &column);
        EXPECT_EQ(dataSource, &source);
        EXPECT_TRUE(lines.isEmpty());
        // The hook sees the properties already built from the attributes.
        EXPECT_EQ(properties->Kind(), TcxEditKind::ComboBox);
        EXPECT_EQ(PropertiesAs<TcxComboBoxProperties>(properties)->Items.size(), 2);
        EXPECT_EQ(field->Name(), QStringLiteral("F0"));
    };
    da::TDAField* field =
        AddField(TDADataType::datString, L({"Properties=ComboBox", "Properties.Items=a;b"}));
    // The properties start as a clone of the module's registered ComboBox item, and
    // BuildProperties then fills them from the field's attributes.
    std::unique_ptr<TcxCustomEditProperties> properties = m_module->GetProperties("ComboBox")->Clone();
    m_module->BuildProperties(&column, properties.get(), field, &source);
    EXPECT_EQ(calls, 1);

    // Without properties nothing happens; without a field a line is logged instead.
    m_module->BuildProperties(&column, nullptr, field, &source);
    EXPECT_EQ(calls, 1);
    const int logged = LogCount();
    m_module->BuildProperties(&column, properties.get(), nullptr, &source);
    // calls stays at 1 across both calls, so the hook runs only when both the properties and the
    // field are given.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(LogCount(), logged + 1);
}

TEST_F(BuildPropertiesTest, AFailingHookDoesNotStopTheBuilding)
{
    // The hook throws on every call.
    m_module->OnPropertiesBuilt = [](QObject*, TcxCustomEditProperties*, da::TDAField*, da::TDADataSource*,
                                     const QStringList&) {
        throw rtl::Exception(QStringLiteral("脚本出错"));
    };
    da::TDAField* field =
        AddField(TDADataType::datString, L({"Properties=Memo", "Properties.VisibleLineCount=3"}));
    std::unique_ptr<TcxCustomEditProperties> properties;
    // The exception is caught inside the build: the memo still gets its 3 visible lines, and the
    // message becomes the last log line.
    EXPECT_NO_THROW(properties = BuildForField(field));
    EXPECT_EQ(PropertiesAs<TcxMemoProperties>(properties.get())->VisibleLineCount, 3);
    EXPECT_EQ(LastLogText(), QStringLiteral("脚本出错"));
}

} // namespace
