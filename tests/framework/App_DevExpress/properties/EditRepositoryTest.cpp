// The edit repository: one designed item per kind and the look-ups with their fallbacks.

#include "tests/framework/App_DevExpress/properties/PropertiesFixture.h"

#include <gtest/gtest.h>

namespace {

// Lists every kind the tests walk; the repository must hold one item per kind except CheckGroup,
// so 27 kinds give 26 items.
constexpr TcxEditKind kAllKinds[] = {
    TcxEditKind::TextEdit,       TcxEditKind::CheckBox,
    TcxEditKind::CurrencyEdit,   TcxEditKind::DateEdit,
    TcxEditKind::TimeEdit,       TcxEditKind::SpinEdit,
    TcxEditKind::CalcEdit,       TcxEditKind::MaskEdit,
    TcxEditKind::Memo,           TcxEditKind::RichEdit,
    TcxEditKind::ComboBox,       TcxEditKind::ImageComboBox,
    TcxEditKind::LookupComboBox, TcxEditKind::CheckComboBox,
    TcxEditKind::ButtonEdit,     TcxEditKind::PopupEdit,
    TcxEditKind::HyperLinkEdit,  TcxEditKind::BlobEdit,
    TcxEditKind::Image,          TcxEditKind::ColorComboBox,
    TcxEditKind::ColorEdit,      TcxEditKind::FontNameComboBox,
    TcxEditKind::Label,          TcxEditKind::ProgressBar,
    TcxEditKind::RadioGroup,     TcxEditKind::ShellComboBox,
    TcxEditKind::CheckGroup,
};

using EditRepositoryTest = PropertiesFixture;

// For each kind, the item found by its name is named "cxEdit" plus that name, reports that kind
// and owns the properties that GetProperties hands out; CheckGroup has no item and falls back to
// the TextEdit properties and class.
TEST_F(EditRepositoryTest, EveryKindButTheCheckGroupHasItsNamedItem)
{
    TcxEditRepository* repository = m_module->EditRepository();
    ASSERT_NE(repository, nullptr);
    // Two calls must give the same pointer, so every look-up below works on one repository.
    EXPECT_EQ(repository, m_module->EditRepository()) << "the module keeps one repository";
    // The list gives 27 kinds and the repository must hold 26 items, so an extra or missing item
    // fails here even if every look-up below passes.
    EXPECT_EQ(repository->Count(), int(std::size(kAllKinds)) - 1);
    for (TcxEditKind kind : kAllKinds) {
        const QString name = EditKindName(kind);
        // SCOPED_TRACE tags each failure in this iteration with the kind's name, since one loop
        // covers every kind.
        SCOPED_TRACE(name.toStdString());
        TcxEditRepositoryItem* item = m_module->GetRepositoryItem(name);
        if (kind == TcxEditKind::CheckGroup) {
            EXPECT_EQ(item, nullptr);
            // The fallback is the TextEdit properties rather than null, so a caller of
            // GetProperties can use the result directly.
            EXPECT_EQ(m_module->GetProperties(name)->Kind(), TcxEditKind::TextEdit);
            EXPECT_EQ(m_module->GetPropertiesClass(name), TcxEditKind::TextEdit);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), QStringLiteral("cxEdit") + name);
        EXPECT_EQ(item->Kind(), kind);
        // Pointer equality shows that GetProperties returns the item's own properties object, not
        // a copy.
        EXPECT_EQ(m_module->GetProperties(name), item->Properties());
        EXPECT_EQ(m_module->GetPropertiesClass(name), kind);
        // Schemas spell kinds in any letter case.
        EXPECT_EQ(m_module->GetRepositoryItem(name.toLower()), item);
        EXPECT_EQ(m_module->GetRepositoryItem(name.toUpper()), item);
    }
}

// Names that match no kind get no item, yet still get the TextEdit properties and class. These
// include empty, blank, an unknown kind, the full item name "cxEditTextEdit" and a spelling with
// an inner space. So look-up goes by the bare kind name, and inner spaces are not removed.
TEST_F(EditRepositoryTest, EmptyOrUnknownKindsGiveTheTextItem)
{
    // Fetched once before the loop so that each fallback can be checked for pointer identity with
    // the same object.
    TcxCustomEditProperties* text = m_module->GetRepositoryItem(QStringLiteral("TextEdit"))->Properties();
    for (const char* kind : {"", "  ", "Slider", "cxEditTextEdit", "Check Box"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(m_module->GetRepositoryItem(QString::fromUtf8(kind)), nullptr);
        EXPECT_EQ(m_module->GetProperties(QString::fromUtf8(kind)), text);
        EXPECT_EQ(m_module->GetPropertiesClass(QString::fromUtf8(kind)), TcxEditKind::TextEdit);
    }
}

TEST_F(EditRepositoryTest, ItemsCarryTheirDesignedSettings)
{
    // Shorthand that looks up the properties by kind name; the names used here are plain ASCII, so
    // Latin-1 conversion suffices.
    auto props = [this](const char* kind) { return m_module->GetProperties(QString::fromLatin1(kind)); };

    // The ASSERT stops the test on a null result before any field of the concrete type is read.
    const auto* currency = PropertiesAs<TcxCurrencyEditProperties>(props("CurrencyEdit"));
    ASSERT_NE(currency, nullptr);
    // This is the designed format, which the copy test later shows staying unchanged on the
    // repository item.
    EXPECT_EQ(currency->DisplayFormat, QStringLiteral(",0.00;-,0.00"));
    EXPECT_FALSE(currency->Nullable);

    const auto* spin = PropertiesAs<TcxSpinEditProperties>(props("SpinEdit"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->ValueType, TcxSpinValueType::vtInt);
    EXPECT_TRUE(spin->UseCtrlIncrement);

    const auto* calc = PropertiesAs<TcxCalcEditProperties>(props("CalcEdit"));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->DisplayFormat, QStringLiteral("0.00"));

    const auto* mask = PropertiesAs<TcxMaskEditProperties>(props("MaskEdit"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->MaskKind, TcxMaskKind::emkRegExprEx);

    const auto* memo = PropertiesAs<TcxMemoProperties>(props("Memo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->ScrollBars, TcxScrollStyle::ssVertical);
    EXPECT_EQ(memo->VisibleLineCount, 1);

    const auto* rich = PropertiesAs<TcxRichEditProperties>(props("RichEdit"));
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->ScrollBars, TcxScrollStyle::ssVertical);

    const auto* lookup = PropertiesAs<TcxLookupComboBoxProperties>(props("LookupComboBox"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_TRUE(lookup->DropDownSizeable);

    const auto* checkCombo = PropertiesAs<TcxCheckComboBoxProperties>(props("CheckComboBox"));
    ASSERT_NE(checkCombo, nullptr);
    // The text is trimmed before the emptiness check, so a text of only spaces also passes.
    EXPECT_TRUE(checkCombo->EmptySelectionText.trimmed().isEmpty());

    const auto* button = PropertiesAs<TcxButtonEditProperties>(props("ButtonEdit"));
    ASSERT_NE(button, nullptr);
    // The designed button edit has exactly one button.
    EXPECT_EQ(button->Buttons.size(), 1);

    const auto* blob = PropertiesAs<TcxBlobEditProperties>(props("BlobEdit"));
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->BlobEditKind, TcxBlobEditKind::bekPict);
    EXPECT_EQ(blob->PictureFormat, QStringLiteral("JPEG"));

    const auto* image = PropertiesAs<TcxImageProperties>(props("Image"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->SmartImage);

    const auto* colour = PropertiesAs<TcxColorComboBoxProperties>(props("ColorComboBox"));
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->AllowSelectColor);
}

// A field's attribute lines change only the copy built from the repository properties. The copy
// becomes read-only and shows "0.00", while the designed currency item stays writable, keeps its
// own format and has no MaxValue.
TEST_F(EditRepositoryTest, BuildingACopyLeavesTheRepositoryItemAsDesigned)
{
    // Attributes are "key=value" lines: Properties picks the CurrencyEdit item,
    // Options.Editing=False is expected to make the copy read-only, and Properties.MaxValue must
    // not reach the designed item.
    da::TDAField* field = AddField(da::TDADataType::datCurrency, {QStringLiteral("Properties=CurrencyEdit"),
                                                                  QStringLiteral("Options.Editing=False"),
                                                                  QStringLiteral("Properties.MaxValue=100")});
    // BuildForField clones the repository properties named by the field's Properties value, then
    // builds the clone for this field.
    std::unique_ptr<TcxCustomEditProperties> built = BuildForField(field);
    const auto* copy = PropertiesAs<TcxCurrencyEditProperties>(built.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ReadOnly);
    // No attribute line sets DisplayFormat, yet the copy shows "0.00" rather than the designed
    // format, so the build itself sets it for this field.
    EXPECT_EQ(copy->DisplayFormat, QStringLiteral("0.00"));

    const auto* designed = PropertiesAs<TcxCurrencyEditProperties>(m_module->GetProperties("CurrencyEdit"));
    EXPECT_FALSE(designed->ReadOnly);
    EXPECT_EQ(designed->DisplayFormat, QStringLiteral(",0.00;-,0.00"));
    // MaxValue is an optional and must still hold no value on the designed item after the field
    // build.
    EXPECT_FALSE(designed->MaxValue.has_value());
}

} // namespace
