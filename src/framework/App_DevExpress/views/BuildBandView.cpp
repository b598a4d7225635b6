// TDevExpressModule: banded table views built from the table's and the fields' attributes.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/BuildAttributes.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/tableview/BandedTableView.h"

#include <exception>
#include <vector>

namespace {

using namespace buildattr;

// A place number of a column: `fallback` when absent or no number; below `least` it is
// logged and taken as `least` (a negative index or an empty line count places nothing).
int PlaceNumber(const da::TDAAttributes& attributes, const QString& name, int fallback, int least,
                const QString& fieldName)
{
    // Starting from the fallback, a text that is no number, such as "two", returns the fallback
    // with no log line. E.g. Position.LineCount "0" with least 1 logs a warning and gives 1, and
    // Position.ColIndex "-3" gives 0.
    int value = fallback;
    if (!rtl::TryStrToInt(attributes.Values(name).trimmed(), value))
        return fallback;
    if (value < least) {
        LogLine(QStringLiteral("(BuildGridColumn)%1: %2=%3 小于 %4, 按 %4 处理")
                    .arg(fieldName, name, QString::number(value), QString::number(least)),
                mtWarning);
        return least;
    }
    return value;
}

} // namespace

// Rebuilds the banded view from scratch. It clears columns and bands and sets fixed defaults,
// creates one column per field and applies the table attributes over the defaults. It then sets up
// each column and places it in a band. A missing view, source or table throws before BeginUpdate,
// so no EndUpdate is owed on that path.
void TDevExpressModule::BuildBandView(TcxGridDBBandedTableView* BandView, da::TDADataSource* DataSource)
{
    if (!BandView || !DataSource || !DataSource->DataTable())
        throw rtl::EAssertionFailed(QStringLiteral("BuildBandView: 没有带区视图、数据源或数据表"));
    da::TDADataTable* table = DataSource->DataTable();
    // Each BeginUpdate gets exactly one EndUpdate: the catch ends the update and rethrows, and the
    // normal path ends it after the try.
    BandView->BeginUpdate();
    try {
        // As a table view, without column filtering and the group summary layout.
        // Summaries live on the columns and go with them; the controller's summary hooks
        // belong to the grouping and stay (a rebuild on the same source would lose them).
        BandView->ClearItems();
        BandView->ClearBands();
        BandView->DataController()->SetFilterCaseInsensitive(true);

        TcxGridOptionsCustomize& customize = BandView->OptionsCustomize();
        customize.ColumnHidingOnGrouping = false;
        customize.ColumnsQuickCustomization = true;
        customize.DataRowSizing = true;
        BandView->BandedOptionsCustomize().BandsQuickCustomization = true;
        TcxGridOptionsData& data = BandView->OptionsData();
        data.Deleting = false;
        data.Inserting = false;
        // Editing starts from the source's AutoEdit. An OptionsData.Editing attribute on the
        // table, applied further down, overrides it.
        data.Editing = DataSource->AutoEdit();
        TcxGridOptionsView& view = BandView->OptionsView();
        view.GroupByBox = true;
        view.Indicator = true;
        view.IndicatorWidth = 48;
        view.DataRowHeight = 0;
        view.NavigatorHints = true;
        TcxGridOptionsBehavior& behavior = BandView->OptionsBehavior();
        behavior.GoToNextCellOnEnter = true;
        behavior.FocusCellOnCycle = true;
        behavior.FocusFirstCellOnNewRecord = true;
        behavior.BestFitMaxRecordCount = 50;

        BandView->SetDataSource(DataSource);
        RegisterGridStyleListener(BandView, gui::TcxViewKind::Band);
        // Columns are created in the table's field order with the field's label and visibility.
        // BuildBandColumns later finds each column's field by its name.
        for (int i = 0; i < table->FieldCount(); ++i) {
            const da::TDAField* field = table->Fields(i);
            TcxGridDBColumn* column = BandView->CreateColumn();
            column->SetFieldName(field->Name());
            column->SetCaption(field->DisplayLabel());
            column->SetVisible(field->Visible());
        }
        const da::TDAAttributes& attributes = table->CustomAttributes();
        BandView->SetKeyFieldNames(attributes.Values(QStringLiteral("KeyFieldNames")).trimmed());

        // Table and banded views share the data and view options and MultiSelect, and the
        // background picture is this view's only extra. Other attributes such as
        // OptionsView.CardWidth therefore have no effect here.
        TViewSettings settings = GridViewSettings(data, view, BandView->OptionsSelection().MultiSelect);
        settings.BackgroundBitmap = [this, BandView](const QString& imageName, const QString& logText) {
            BandView->SetBackgroundBitmap(ViewBackgroundPicture(imageName, logText));
        };
        // Runs after the defaults above, so attributes present on the table replace them.
        ApplyViewAttributes(attributes, settings, QStringLiteral("(BuildBandView)"));

        BuildBandColumns(BandView, DataSource);
    } catch (...) {
        BandView->EndUpdate();
        throw;
    }
    BandView->EndUpdate();
    // The built event fires only after a build that succeeded and after EndUpdate, so the handler
    // sees the finished view. An exception from the handler reaches the caller.
    if (OnGridViewBuilt)
        OnGridViewBuilt(BandView);
}

void TDevExpressModule::BuildBandColumns(TcxGridDBBandedTableView* BandView, da::TDADataSource* DataSource)
{
    // Unlike BuildBandView, which throws on missing input, this returns without doing anything.
    if (!BandView || !DataSource || !DataSource->DataTable())
        return;
    const da::TDADataTable* table = DataSource->DataTable();
    TcxGridBand* band = nullptr;
    // Placing a column outside an update reorders the view's columns: go by a copy.
    std::vector<TcxGridColumn*> columns;
    for (int i = 0; i < BandView->ColumnCount(); ++i)
        columns.push_back(BandView->Columns(i));
    // Looks up each column's field by name. A column whose field the table lacks is skipped
    // untouched.
    for (TcxGridColumn* column : columns) {
        da::TDAField* field = table->FindField(column->FieldName());
        if (!field)
            continue;
        // BuildGridColumn runs outside the try, so its exceptions leave this loop and reach the
        // caller. Failures in the band placement below are only logged, and the next column goes
        // on.
        BuildGridColumn(column, field, DataSource);
        try {
            const da::TDAAttributes& attributes = field->CustomAttributes();
            const QString caption = attributes.Values(QStringLiteral("BandCaption")).trimmed();
            // Each non-empty BandCaption opens a new band, which takes this column and every later
            // column until the next caption. E.g. fields A (no caption), B (caption "Info") and C
            // (none) put B and C in band "Info" and hide A. A band is fixed to the left only when
            // it is the view's only band.
            if (!caption.isEmpty()) {
                band = BandView->AddBand();
                band->SetCaption(caption);
                if (BandView->BandCount() == 1)
                    band->SetFixedKind(fkLeft);
            }
            TcxGridBandedColumnPosition position;
            // BandIndex is -1 while no band has been opened.
            position.BandIndex = band ? band->Index() : -1;
            position.ColIndex =
                PlaceNumber(attributes, QStringLiteral("Position.ColIndex"), 0, 0, field->Name());
            // LineCount defaults to 1 and cannot drop below 1, and the two indexes default to 0
            // and cannot drop below 0.
            position.LineCount =
                PlaceNumber(attributes, QStringLiteral("Position.LineCount"), 1, 1, field->Name());
            position.RowIndex =
                PlaceNumber(attributes, QStringLiteral("Position.RowIndex"), 0, 0, field->Name());
            BandView->SetPosition(column, position);
            // Before the first band caption a column is in no band, and so not shown.
            if (!band)
                column->SetVisible(false);
            column->SetHeaderHint(attributes.Values(QStringLiteral("HeaderHint")));
        } catch (const std::exception& e) {
            // An rtl::Exception supplies its own message, and any other std::exception falls back
            // to what().
            const auto* rtlError = dynamic_cast<const rtl::Exception*>(&e);
            LogLine(QStringLiteral("(BuildGridColumn)") +
                        (rtlError ? rtlError->Message() : QString::fromUtf8(e.what())),
                    mtError);
        }
    }
}
