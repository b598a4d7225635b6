/*
 * Holds the table of view attributes that every view builder applies, and the loop that applies
 * them. ApplyViewAttributes walks ViewAttributes() in table order and skips attributes the table
 * lacks. It reads each present attribute's text into an int according to its type and passes that
 * int to the descriptor's setter. Each setter writes through a pointer in TViewSettings, or calls
 * a callback there, and does nothing when that member is null, so one table serves grid, banded,
 * card and tree views. GridViewSettings fills the members that table and banded views share.
 */
#include "framework/App_DevExpress/views/BuildAttributes.h"

#include "platform/widgets/tableview/GridTableView.h"

namespace buildattr {

namespace {

// Writes a Boolean, read as 0/1, through the member chosen at compile time, and any nonzero value
// is true. If the builder left the member null, its view does not take the attribute and the value
// is dropped.
template <auto Member> void SetFlag(TViewSettings& settings, int value, const QString&, const QString&)
{
    if (!(settings.*Member))
        return;
    *(settings.*Member) = value != 0;
}

// Works like SetFlag for whole numbers. The value is stored as read, with no range check.
template <auto Member> void SetNumber(TViewSettings& settings, int value, const QString&, const QString&)
{
    if (!(settings.*Member))
        return;
    *(settings.*Member) = value;
}

// The value comes from ShowEditButtonsOf, so it is always gsebNever, gsebForFocusedRecord or
// gsebAlways.
void SetShowEditButtons(TViewSettings& settings, int value, const QString&, const QString&)
{
    if (!settings.ShowEditButtons)
        return;
    *settings.ShowEditButtons = TcxGridShowEditButtons(value);
}

void SetRowLayout(TViewSettings& settings, int value, const QString&, const QString&)
{
    if (!settings.RowLayout)
        return;
    settings.RowLayout(value);
}

void SetBackgroundBitmap(TViewSettings& settings, int, const QString& text, const QString& logText)
{
    if (!settings.BackgroundBitmap)
        return;
    // Pictures get the raw attribute text instead of a number. Loading the image and any log line
    // are left to the callback, which receives logText to name the builder.
    settings.BackgroundBitmap(text, logText);
}

// Matches the enumeration names ignoring case, so "GSEBALWAYS" gives gsebAlways. The caller passes
// the text already trimmed.
int ShowEditButtonsOf(const QString& text)
{
    if (text.compare(QLatin1String("gsebForFocusedRecord"), Qt::CaseInsensitive) == 0)
        return gsebForFocusedRecord;
    if (text.compare(QLatin1String("gsebAlways"), Qt::CaseInsensitive) == 0)
        return gsebAlways;
    return gsebNever; // "gsebNever" and names that are no value of the enumeration
}

} // namespace

const std::vector<TAttributeDescriptor>& ViewAttributes()
{
    using T = TAttributeType;
    using S = TViewSettings;
    // Built on first use and kept for the life of the program. The row order is the order in which
    // attributes are applied. The third column is what a present but unreadable attribute takes,
    // e.g. OptionsView.IndicatorWidth "abc" gives 48.
    static const std::vector<TAttributeDescriptor> table{
        {QLatin1String("OptionsData.Editing"), T::atBoolean, false, SetFlag<&S::Editing>},
        {QLatin1String("OptionsData.Deleting"), T::atBoolean, false, SetFlag<&S::Deleting>},
        {QLatin1String("OptionsData.Inserting"), T::atBoolean, false, SetFlag<&S::Inserting>},
        {QLatin1String("OptionsView.GroupByBox"), T::atBoolean, false, SetFlag<&S::GroupByBox>},
        {QLatin1String("OptionsView.ShowEditButtons"), T::atShowEditButtons, gsebNever, SetShowEditButtons},
        {QLatin1String("OptionsView.IndicatorWidth"), T::atInteger, 48, SetNumber<&S::IndicatorWidth>},
        {QLatin1String("OptionsView.DataRowHeight"), T::atInteger, 0, SetNumber<&S::DataRowHeight>},
        {QLatin1String("OptionsView.CellAutoHeight"), T::atBoolean, false, SetFlag<&S::CellAutoHeight>},
        {QLatin1String("OptionsView.Footer"), T::atBoolean, false, SetFlag<&S::Footer>},
        {QLatin1String("OptionsView.ColumnAutoWidth"), T::atBoolean, false, SetFlag<&S::ColumnAutoWidth>},
        {QLatin1String("OptionsSelection.MultiSelect"), T::atBoolean, false, SetFlag<&S::MultiSelect>},
        {QLatin1String("OptionsCustomize.ColumnSorting"), T::atBoolean, true, SetFlag<&S::ColumnSorting>},
        {QLatin1String("BackgroundBitmaps"), T::atPicture, 0, SetBackgroundBitmap},
        {QLatin1String("RowLayout"), T::atInteger, 0, SetRowLayout},
        {QLatin1String("OptionsView.CardWidth"), T::atInteger, 300, SetNumber<&S::CardWidth>},
        {QLatin1String("OptionsView.CardBorderWidth"), T::atInteger, 0, SetNumber<&S::CardBorderWidth>},
        {QLatin1String("OptionsView.SeparatorWidth"), T::atInteger, 2, SetNumber<&S::SeparatorWidth>},
        {QLatin1String("OptionsView.CaptionWidth"), T::atInteger, 5, SetNumber<&S::CaptionWidth>},
        {QLatin1String("FormControlWidth"), T::atInteger, 0, SetNumber<&S::FormControlWidth>},
        {QLatin1String("DefaultBeginsLayer"), T::atBoolean, true, SetFlag<&S::DefaultBeginsLayer>},
    };
    return table;
}

// Points the settings at the caller's option objects, so applying attributes changes the view in
// place, and those objects must outlive the returned settings. Members not set here stay null, and
// their attributes are ignored unless the caller sets them.
TViewSettings GridViewSettings(TcxGridOptionsData& data, TcxGridOptionsView& view, bool& multiSelect)
{
    TViewSettings settings;
    settings.Editing = &data.Editing;
    settings.Deleting = &data.Deleting;
    settings.Inserting = &data.Inserting;
    settings.GroupByBox = &view.GroupByBox;
    settings.ShowEditButtons = &view.ShowEditButtons;
    settings.IndicatorWidth = &view.IndicatorWidth;
    settings.DataRowHeight = &view.DataRowHeight;
    settings.CellAutoHeight = &view.CellAutoHeight;
    settings.Footer = &view.Footer;
    settings.MultiSelect = &multiSelect;
    return settings;
}

void ApplyViewAttributes(const da::TDAAttributes& attributes, TViewSettings& settings, const QString& logText)
{
    for (const TAttributeDescriptor& attribute : ViewAttributes()) {
        const QString name(attribute.Name);
        // An attribute the table does not name is skipped and leaves whatever the builder already
        // set.
        if (!Has(attributes, name))
            continue;
        const QString text = attributes.Values(name);
        int value = attribute.Default;
        switch (attribute.Type) {
        case TAttributeType::atBoolean: {
            // value is overwritten only when the text reads as a Boolean, so "maybe" keeps the
            // Default and "true" gives 1.
            bool flag = attribute.Default != 0;
            if (rtl::TryStrToBool(text.trimmed(), flag))
                value = flag ? 1 : 0;
            break;
        }
        case TAttributeType::atInteger:
            // On a failed parse the default is set again, so the result does not depend on what
            // the parse left in value. " 12 " trims to 12, and "12px" gives the default.
            if (!rtl::TryStrToInt(text.trimmed(), value))
                value = attribute.Default;
            break;
        case TAttributeType::atShowEditButtons:
            value = ShowEditButtonsOf(text.trimmed());
            break;
        // Pictures carry no number: value stays at Default and the setter reads the text instead.
        case TAttributeType::atPicture:
            break;
        }
        // Called for every present attribute. The setter itself drops the value when the builder
        // gave no matching member.
        attribute.Set(settings, value, text, logText);
    }
}

} // namespace buildattr
