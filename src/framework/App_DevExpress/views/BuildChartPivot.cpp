// TDevExpressModule: building chart views and pivot grids from the table's attributes.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"

namespace {

// Builds a chart view and a pivot grid from a data source's table, taking their settings from the
// custom attributes of the table and of its fields. Both builders first check that they have a
// view and a table, then make all changes inside a BeginUpdate/EndUpdate scope. Each clears what
// the view held, attaches the data source and walks the table's fields in order. For the chart, a
// field with a summary kind becomes a series and a field with a data-group visibility attribute
// becomes a data group, and one field can be both. For the pivot, CreateAllFields makes the pivot
// fields, which are matched to table fields by index.
void LogLine(const QString& text, TLogType type)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(text, type, 0);
}

// Throws EAssertionFailed with the given text when the view flag is false, the source is null or
// it has no table; both builders call it before touching anything.
void RequireSource(bool view, const da::TDADataSource* source, const char* what)
{
    if (!view || !source || !source->DataTable())
        throw rtl::EAssertionFailed(QString::fromLatin1(what));
}

// Only the presence of the name counts, whatever its value; Attribute reads the value.
bool HasAttribute(const da::TDAAttributes& attributes, const char* name)
{
    return attributes.IndexOfName(QLatin1String(name)) >= 0;
}

// Callers treat an empty result as "not set" and fall back to their defaults.
QString Attribute(const da::TDAAttributes& attributes, const char* name)
{
    return attributes.Values(QLatin1String(name)).trimmed();
}

// Ends the update however building leaves.
template <class View> struct UpdateScope
{
    // Deleting copy and assignment keeps EndUpdate to one call for each BeginUpdate.
    explicit UpdateScope(View* v) : view(v) { view->BeginUpdate(); }
    ~UpdateScope() { view->EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;
    View* view;
};

} // namespace

// Rebuilds the chart's series and data groups from the table's fields and applies fixed toolbox
// and diagram settings.
void TDevExpressModule::BuildChartView(TcxGridDBChartView* ChartView, da::TDADataSource* DataSource)
{
    RequireSource(ChartView != nullptr, DataSource,
                  "BuildChartView: a chart view and a data source with a table");
    da::TDADataTable* table = DataSource->DataTable();
    // The scope is opened only after the check, so a failed check never leaves a BeginUpdate
    // unmatched.
    const UpdateScope<TcxGridDBChartView> update(ChartView);
    // Clearing first makes a second call rebuild the chart instead of adding duplicate series and
    // groups.
    ChartView->ClearSeries();
    ChartView->ClearDataGroups();
    ChartView->SetDataSource(DataSource);

    TcxChartToolBoxOptions toolBox;
    toolBox.CustomizeButton = true;
    toolBox.DiagramSelector = true;
    toolBox.Border = false;
    ChartView->SetToolBox(toolBox);
    ChartView->DiagramPie()->SetPieValueCaptions(TcxChartPieValueCaptions::Percentage);
    ChartView->DiagramPie()->SetPieCaptionPosition(TcxChartPieCaptionPosition::Outside);
    for (TcxGridChartDiagram* d :
         {ChartView->DiagramBar(), ChartView->DiagramColumn(), ChartView->DiagramArea(),
          ChartView->DiagramStackedArea(), ChartView->DiagramStackedColumn(), ChartView->DiagramStackedBar(),
          ChartView->DiagramLine()})
        d->SetValueAxisAutoScale(true);
    ChartView->DiagramLine()->SetLineMarkerStyle(TcxChartLineMarkerStyle::Circle);

    const da::TDAAttributes& tableAttributes = table->CustomAttributes();
    // An unknown diagram name is logged as a warning, and the view keeps whichever diagram was
    // already active.
    const QString diagramName = Attribute(tableAttributes, "ChartActiveDiagram");
    if (!diagramName.isEmpty()) {
        if (TcxGridChartDiagram* d = ChartView->DiagramByName(diagramName))
            ChartView->SetActiveDiagram(d);
        else
            LogLine(QStringLiteral("(BuildChartView)图表类型无效: %1").arg(diagramName), mtWarning);
    }
    // A missing or unreadable value gives 200; for example "abc" → 200, while "50" → 50.
    ChartView->SetCategoriesPerPage(
        rtl::StrToIntDef(Attribute(tableAttributes, "ChartCategoriesPerPage"), 200));

    for (int i = 0; i < table->FieldCount(); ++i) {
        const da::TDAField* field = table->Fields(i);
        const da::TDAAttributes& attributes = field->CustomAttributes();
        // A field becomes a series only when its summary kind is non-empty.
        const QString kindName = Attribute(attributes, "ChartSeries.GroupSummaryKind");
        if (!kindName.isEmpty()) {
            TcxGridDBChartSeries* series = ChartView->CreateSeries();
            series->SetFieldName(field->Name());
            grid::TSummaryKind kind = grid::TSummaryKind::skSum;
            // An unrecognised kind name falls back to sum; it is assigned again in case the parser
            // wrote to kind before failing.
            if (!grid::SummaryKindFromName(kindName, &kind))
                kind = grid::TSummaryKind::skSum;
            series->SetGroupSummaryKind(kind);
            // Visibility defaults to true when the attribute is missing or unreadable.
            series->SetVisible(rtl::StrToBoolDef(Attribute(attributes, "ChartSeries.Visible"), true));
        }
        if (HasAttribute(attributes, "ChartDataGroup.Visible")) {
            TcxGridDBChartDataGroup* group = ChartView->CreateDataGroup();
            group->SetFieldName(field->Name());
            group->SetVisible(rtl::StrToBoolDef(Attribute(attributes, "ChartDataGroup.Visible"), true));
            // DataLevel is clamped below at -1, and unreadable text gives -1; for example "-5" →
            // -1 and "2" → 2.
            if (HasAttribute(attributes, "ChartDataGroup.DataLevel"))
                group->SetDataLevel(
                    std::max(-1, rtl::StrToIntDef(Attribute(attributes, "ChartDataGroup.DataLevel"), -1)));
        }
    }
}

// Recreates every pivot field and sets each one's visibility, area and summary type from the
// matching table field.
void TDevExpressModule::BuildPivotGrid(TcxDBPivotGrid* PivotGrid, da::TDADataSource* DataSource)
{
    RequireSource(PivotGrid != nullptr, DataSource,
                  "BuildPivotGrid: a pivot grid and a data source with a table");
    da::TDADataTable* table = DataSource->DataTable();
    const UpdateScope<TcxDBPivotGrid> update(PivotGrid);
    PivotGrid->DeleteAllFields();
    PivotGrid->SetDataSource(DataSource);
    RegisterPivotStyleListener(PivotGrid);
    // The key field names are taken from the table attribute untrimmed.
    PivotGrid->SetKeyFieldNames(table->CustomAttributes().Values(QStringLiteral("KeyFieldNames")));
    PivotGrid->CreateAllFields();
    // Each pivot field from its own table field (CreateAllFields keeps table order).
    for (int k = 0; k < PivotGrid->FieldCount() && k < table->FieldCount(); ++k) {
        // The loop stops at the shorter of the two field lists, so any extra pivot fields keep
        // their defaults.
        TcxDBPivotGridField* pivotField = PivotGrid->Fields(k);
        const da::TDAField* field = table->Fields(k);
        const da::TDAAttributes& attributes = field->CustomAttributes();
        // Visibility follows the table field's own Visible flag, not an attribute.
        pivotField->SetVisible(field->Visible());
        // faFilter is the starting value handed to PivotAreaFromName, and that function's result
        // is not checked.
        grid::TPivotArea area = grid::TPivotArea::faFilter;
        grid::PivotAreaFromName(Attribute(attributes, "PivotArea"), &area);
        pivotField->SetArea(area);
        // stSum is the starting value handed to PivotSummaryTypeFromName, and that function's
        // result is not checked.
        grid::TPivotSummaryType summary = grid::TPivotSummaryType::stSum;
        grid::PivotSummaryTypeFromName(Attribute(attributes, "PivotSummaryType"), &summary);
        pivotField->SetSummaryType(summary);
    }
}
