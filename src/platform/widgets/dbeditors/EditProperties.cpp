/*
 * Translates editor kinds to and from the names the "Properties" attribute spells, builds a
 * default properties set for a kind, and decides whether a cell's text must be shown whole. Both
 * name lookups scan the same KindNames table, so adding a kind means adding a row there, a case in
 * CreateEditProperties and, if it shows numbers or dates, a case in ShowsWholeValues.
 */
#include "platform/widgets/dbeditors/EditProperties.h"

#include "platform/dataaccess/DADataTable.h"

#include <array>

namespace {

// Pairs a kind with its attribute spelling.
struct KindName
{
    TcxEditKind Kind;
    const char* Name;
};

// One row per TcxEditKind; a row added without raising the declared count of 27 fails to compile,
// since the array cannot hold more initializers than its size.
constexpr std::array<KindName, 27> KindNames{{
    {TcxEditKind::TextEdit, "TextEdit"},
    {TcxEditKind::CheckBox, "CheckBox"},
    {TcxEditKind::CurrencyEdit, "CurrencyEdit"},
    {TcxEditKind::DateEdit, "DateEdit"},
    {TcxEditKind::TimeEdit, "TimeEdit"},
    {TcxEditKind::SpinEdit, "SpinEdit"},
    {TcxEditKind::CalcEdit, "CalcEdit"},
    {TcxEditKind::MaskEdit, "MaskEdit"},
    {TcxEditKind::Memo, "Memo"},
    {TcxEditKind::RichEdit, "RichEdit"},
    {TcxEditKind::ComboBox, "ComboBox"},
    {TcxEditKind::ImageComboBox, "ImageComboBox"},
    {TcxEditKind::LookupComboBox, "LookupComboBox"},
    {TcxEditKind::CheckComboBox, "CheckComboBox"},
    {TcxEditKind::ButtonEdit, "ButtonEdit"},
    {TcxEditKind::PopupEdit, "PopupEdit"},
    {TcxEditKind::HyperLinkEdit, "HyperLinkEdit"},
    {TcxEditKind::BlobEdit, "BlobEdit"},
    {TcxEditKind::Image, "Image"},
    {TcxEditKind::ColorComboBox, "ColorComboBox"},
    {TcxEditKind::ColorEdit, "ColorEdit"},
    {TcxEditKind::FontNameComboBox, "FontNameComboBox"},
    {TcxEditKind::Label, "Label"},
    {TcxEditKind::ProgressBar, "ProgressBar"},
    {TcxEditKind::RadioGroup, "RadioGroup"},
    {TcxEditKind::ShellComboBox, "ShellComboBox"},
    {TcxEditKind::CheckGroup, "CheckGroup"},
}};

} // namespace

QString EditKindName(TcxEditKind kind)
{
    // Linear scan of the table; a kind with no row yields an empty string.
    for (const KindName& k : KindNames)
        if (k.Kind == kind)
            return QString::fromLatin1(k.Name);
    return QString();
}

std::optional<TcxEditKind> EditKindFromName(const QString& name)
{
    // Surrounding spaces and letter case are ignored, so " checkbox " gives CheckBox; an empty or
    // unmatched name gives nullopt.
    const QString trimmed = name.trimmed();
    for (const KindName& k : KindNames)
        if (trimmed.compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0)
            return k.Kind;
    return std::nullopt;
}

std::unique_ptr<TcxCustomEditProperties> CreateEditProperties(TcxEditKind kind)
{
    // Each enumerator has its own case, returning the class's defaults rather than any designed
    // repository set.
    switch (kind) {
    case TcxEditKind::TextEdit:
        return std::make_unique<TcxTextEditProperties>();
    case TcxEditKind::CheckBox:
        return std::make_unique<TcxCheckBoxProperties>();
    case TcxEditKind::CurrencyEdit:
        return std::make_unique<TcxCurrencyEditProperties>();
    case TcxEditKind::DateEdit:
        return std::make_unique<TcxDateEditProperties>();
    case TcxEditKind::TimeEdit:
        return std::make_unique<TcxTimeEditProperties>();
    case TcxEditKind::SpinEdit:
        return std::make_unique<TcxSpinEditProperties>();
    case TcxEditKind::CalcEdit:
        return std::make_unique<TcxCalcEditProperties>();
    case TcxEditKind::MaskEdit:
        return std::make_unique<TcxMaskEditProperties>();
    case TcxEditKind::Memo:
        return std::make_unique<TcxMemoProperties>();
    case TcxEditKind::RichEdit:
        return std::make_unique<TcxRichEditProperties>();
    case TcxEditKind::ComboBox:
        return std::make_unique<TcxComboBoxProperties>();
    case TcxEditKind::ImageComboBox:
        return std::make_unique<TcxImageComboBoxProperties>();
    case TcxEditKind::LookupComboBox:
        return std::make_unique<TcxLookupComboBoxProperties>();
    case TcxEditKind::CheckComboBox:
        return std::make_unique<TcxCheckComboBoxProperties>();
    case TcxEditKind::ButtonEdit:
        return std::make_unique<TcxButtonEditProperties>();
    case TcxEditKind::PopupEdit:
        return std::make_unique<TcxPopupEditProperties>();
    case TcxEditKind::HyperLinkEdit:
        return std::make_unique<TcxHyperLinkEditProperties>();
    case TcxEditKind::BlobEdit:
        return std::make_unique<TcxBlobEditProperties>();
    case TcxEditKind::Image:
        return std::make_unique<TcxImageProperties>();
    case TcxEditKind::ColorComboBox:
        return std::make_unique<TcxColorComboBoxProperties>();
    case TcxEditKind::ColorEdit:
        return std::make_unique<TcxColorEditProperties>();
    case TcxEditKind::FontNameComboBox:
        return std::make_unique<TcxFontNameComboBoxProperties>();
    case TcxEditKind::Label:
        return std::make_unique<TcxLabelProperties>();
    case TcxEditKind::ProgressBar:
        return std::make_unique<TcxProgressBarProperties>();
    case TcxEditKind::RadioGroup:
        return std::make_unique<TcxRadioGroupProperties>();
    case TcxEditKind::ShellComboBox:
        return std::make_unique<TcxShellComboBoxProperties>();
    case TcxEditKind::CheckGroup:
        return std::make_unique<TcxCheckGroupProperties>();
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it falls back to
    // plain-text defaults.
    return std::make_unique<TcxTextEditProperties>();
}

bool ShowsWholeValues(const TcxCustomEditProperties* properties, const da::TDAField* field)
{
    // A null set counts as plain text, so it goes on to the field check.
    switch (properties ? properties->Kind() : TcxEditKind::TextEdit) {
    // Numeric, amount, date and time editors show whole values whatever the field.
    case TcxEditKind::CurrencyEdit:
    case TcxEditKind::CalcEdit:
    case TcxEditKind::SpinEdit:
    case TcxEditKind::DateEdit:
    case TcxEditKind::TimeEdit:
        return true;
    // Plain and masked text edits decide by the field's type below.
    case TcxEditKind::TextEdit:
    case TcxEditKind::MaskEdit:
        break;
    default:
        return false; // lists, pictures and check boxes show texts of their own
    }
    // Without a field, a text edit has no type that could make it show a number or date.
    if (!field)
        return false;
    // E.g. a TextEdit over a datDateTime field gives true; over a field that is neither numeric
    // nor datDateTime, false.
    return da::IsNumericType(field->DataType()) || field->DataType() == da::TDADataType::datDateTime;
}
