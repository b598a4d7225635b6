// Chart views and pivot grids built from table and field attributes, case by case.
#include "tests/framework/App_DevExpress/BuildFixture.h"

#include "framework/App_Common/Logger.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"

#include <QAbstractItemModelTester>
#include <QTableView>

using da::TDADataType;

namespace {

// One column of the fixture table: its name, data type and whether it is visible. MakeTable adds
// these in array order, which is the order the pivot cases expect their fields in.
struct FieldSpec
{
    const char* name;
    TDADataType type;
    bool visible;
};

// ID, Dept, Doctor, Fee, Qty, Visit and the hidden Note.
const FieldSpec kFields[] = {
    {"ID", TDADataType::datInteger, true},    {"Dept", TDADataType::datString, true},
    {"Doctor", TDADataType::datString, true}, {"Fee", TDADataType::datCurrency, true},
    {"Qty", TDADataType::datInteger, true},   {"Visit", TDADataType::datDateTime, true},
    {"Note", TDADataType::datString, false},
};

// Owns a table and a data source bound to it. Every test rebuilds the table through MakeTable
// before building a chart view or pivot grid on source.
class ChartPivotBuild : public BuildFixture
{
protected:
    da::TDADataTable table;
    // Declared after table, so table is already constructed when its address is handed to the data
    // source; member order decides construction order.
    da::TDADataSource source{nullptr, &table};

    // Table attributes as "name=value" lines; field attributes by field name.
    void MakeTable(const QStringList& tableAttributes, const std::map<QString, QStringList>& fieldAttributes)
    {
        // Closing and clearing first lets MakeTable run once per case on the same table, with the
        // fields recreated from scratch each time.
        table.Close();
        table.ClearFields();
        for (const FieldSpec& f : kFields) {
            da::TDAField* field =
                table.AddField(QLatin1String(f.name), f.type, f.type == TDADataType::datString ? 20 : 0);
            field->SetVisible(f.visible);
            // Only fields named in the map get custom attributes; a field missing from the map
            // keeps none, which is the default case several tests check.
            const auto it = fieldAttributes.find(QLatin1String(f.name));
            if (it != fieldAttributes.end())
                field->CustomAttributes().SetLines(it->second);
        }
        table.CustomAttributes().SetLines(tableAttributes);
        table.Open();
        // IDs 1, 2 and 4; fees 10, 20.5 and 4.
        const std::pair<int, double> rows[] = {{1, 10}, {2, 20.5}, {4, 4}};
        // Dept is Surgery only for ID 2. Internal therefore holds IDs 1 and 4 with fees 10 and 4,
        // and Surgery holds ID 2 with fee 20.5. The chart and pivot sums below rest on this split.
        // Doctor, Qty, Visit and Note stay unset.
        for (const auto& [id, fee] : rows) {
            table.Append();
            table.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            table.FieldByName(QStringLiteral("Dept"))
                ->SetAsString(id == 2 ? QStringLiteral("Surgery") : QStringLiteral("Internal"));
            table.FieldByName(QStringLiteral("Fee"))->SetAsFloat(fee);
            table.Post();
        }
    }
    // Used after each chart build to check whether the build wrote a message naming
    // BuildChartView.
    QString LastLogText() const { return AppCore->Logger()->Text(); }
};

// Renders each series as field:kind:shown or hidden, joined by spaces in series order, so one
// string compares the whole series list. A view with no series gives an empty string.
QString SeriesText(const TcxGridDBChartView& view)
{
    QStringList out;
    for (int i = 0; i < view.SeriesCount(); ++i) {
        const TcxGridDBChartSeries* s = view.Series(i);
        out << QStringLiteral("%1:%2:%3")
                   .arg(s->FieldName(), grid::SummaryKindName(s->GroupSummaryKind()),
                        s->Visible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
    return out.join(QLatin1Char(' '));
}

// Same as SeriesText for data groups, with the data level appended by a second arg. Note's
// unreadable level therefore shows as -1.
QString GroupsText(const TcxGridDBChartView& view)
{
    QStringList out;
    for (int i = 0; i < view.DataGroupCount(); ++i) {
        const TcxGridDBChartDataGroup* g = view.DataGroups(i);
        out << QStringLiteral("%1:%2:%3")
                   .arg(g->FieldName(), g->Visible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                   .arg(g->DataLevel());
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each case builds a fresh view from a table with the given attributes. It compares series, data
// groups, active diagram, categories per page and whether a BuildChartView log entry appeared. The
// fixed options are checked in every case.
TEST_F(ChartPivotBuild, ChartViewFromAttributes)
{
    struct Case
    {
        const char* name;
        QStringList tableAttributes;
        std::map<QString, QStringList> fieldAttributes;
        const char* series;
        const char* groups;
        const char* diagram;
        int perPage;
        bool logged;
    };
    // Series come out in table order (ID, Fee, Qty, Visit), not map order. Visit's unknown
    // skMedian falls back to skSum, ID's unreadable Visible counts as shown, and Note gets no
    // series. Among groups, Qty with only a DataLevel gets none. The diagram name is trimmed, 200
    // is the categories-per-page value whenever the attribute is absent or unreadable, and an
    // unknown diagram keeps DiagramColumn.
    const std::vector<Case> cases = {
        {"no attributes: no series", {}, {}, "", "", "DiagramColumn", 200, false},
        {"series with kinds and visibility",
         {},
         {{"Fee", {"ChartSeries.GroupSummaryKind=skSum"}},
          {"Qty", {"ChartSeries.GroupSummaryKind=skAverage", "ChartSeries.Visible=False"}},
          {"ID", {"ChartSeries.GroupSummaryKind=skCount", "ChartSeries.Visible=yes please"}},
          {"Visit", {"ChartSeries.GroupSummaryKind=skMedian"}},
          {"Note", {"ChartSeries.Visible=True"}}},
         "ID:skCount:shown Fee:skSum:shown Qty:skAverage:hidden Visit:skSum:shown",
         "",
         "DiagramColumn",
         200,
         false},
        {"data groups with levels",
         {},
         {{"Dept", {"ChartDataGroup.Visible=True", "ChartDataGroup.DataLevel=1"}},
          {"Doctor", {"ChartDataGroup.Visible=False", "ChartDataGroup.DataLevel=0"}},
          {"Note", {"ChartDataGroup.Visible=True", "ChartDataGroup.DataLevel=high"}},
          {"Qty", {"ChartDataGroup.DataLevel=2"}}},
         "",
         "Dept:shown:1 Doctor:hidden:0 Note:shown:-1",
         "DiagramColumn",
         200,
         false},
        {"active diagram trimmed, categories per page",
         {"ChartActiveDiagram=  DiagramPie ", "ChartCategoriesPerPage=50"},
         {},
         "",
         "",
         "DiagramPie",
         50,
         false},
        {"unknown diagram keeps the column diagram and logs",
         {"ChartActiveDiagram=DiagramRadar", "ChartCategoriesPerPage=many"},
         {},
         "",
         "",
         "DiagramColumn",
         200,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(c.tableAttributes, c.fieldAttributes);
        TcxGridDBChartView view;
        AppCore->Logger()->Write(QStringLiteral("marker"), mtInfo, 0);
        DevExpress->BuildChartView(&view, &source);
        EXPECT_EQ(SeriesText(view), QLatin1String(c.series));
        EXPECT_EQ(GroupsText(view), QLatin1String(c.groups));
        EXPECT_EQ(view.ActiveDiagram()->PropertyName(), QLatin1String(c.diagram));
        EXPECT_EQ(view.CategoriesPerPage(), c.perPage);
        EXPECT_EQ(LastLogText().contains(QStringLiteral("(BuildChartView)")), c.logged)
            << LastLogText().toStdString();
        // Only the logged case also requires the message to name the rejected diagram.
        if (c.logged) {
            EXPECT_TRUE(LastLogText().contains(QStringLiteral("DiagramRadar")));
        }
        // The fixed options.
        EXPECT_EQ(view.DataSource(), &source);
        EXPECT_TRUE(view.ToolBox().CustomizeButton);
        EXPECT_TRUE(view.ToolBox().DiagramSelector);
        EXPECT_FALSE(view.ToolBox().Border);
        EXPECT_EQ(view.DiagramPie()->PieValueCaptions(), TcxChartPieValueCaptions::Percentage);
        EXPECT_EQ(view.DiagramPie()->PieCaptionPosition(), TcxChartPieCaptionPosition::Outside);
        EXPECT_EQ(view.DiagramLine()->LineMarkerStyle(), TcxChartLineMarkerStyle::Circle);
        // The value axis scales automatically on every diagram except the pie.
        for (const QString& name : TcxGridDBChartView::DiagramNames())
            EXPECT_EQ(view.DiagramByName(name)->ValueAxisAutoScale(), name != QStringLiteral("DiagramPie"))
                << name.toStdString();
    }
}

// Each diagram name is given in lower case and must come back in its listed spelling, so the name
// lookup ignores case. Building twice then shows that the second build replaces the series and
// groups rather than adding to them.
TEST_F(ChartPivotBuild, ChartAcceptsEveryDiagramNameAndRebuildsFromScratch)
{
    const QStringList names = TcxGridDBChartView::DiagramNames();
    // Pins the full list and its order, so a new, dropped or renamed diagram fails this assertion.
    ASSERT_EQ(names,
              (QStringList{"DiagramColumn", "DiagramBar", "DiagramLine", "DiagramArea",
                           "DiagramStackedColumn", "DiagramStackedBar", "DiagramStackedArea", "DiagramPie"}));
    for (const QString& name : names) {
        MakeTable(
            {QStringLiteral("ChartActiveDiagram=") + name.toLower()},
            {{"Fee", {"ChartSeries.GroupSummaryKind=skSum"}}, {"Dept", {"ChartDataGroup.Visible=True"}}});
        TcxGridDBChartView view;
        DevExpress->BuildChartView(&view, &source);
        EXPECT_EQ(view.ActiveDiagram()->PropertyName(), name);
        // Built again: the series and groups are not doubled; the figures are the table's.
        DevExpress->BuildChartView(&view, &source);
        ASSERT_EQ(view.SeriesCount(), 1);
        ASSERT_EQ(view.DataGroupCount(), 1);
        // Two categories because Dept has two values. Categories run Internal then Surgery, so
        // index 1 is Surgery's single fee of 20.5.
        ASSERT_EQ(view.Data().CategoryCount(), 2);
        EXPECT_EQ(view.Data().Number(0, 0), 14.0) << "Internal: 10 + 4";
        EXPECT_EQ(view.Data().Number(0, 1), 20.5);
    }
    TcxGridDBChartView view;
    // A null source and a source with no table both fail the builder's assertion instead of
    // producing an empty view.
    EXPECT_THROW(DevExpress->BuildChartView(&view, nullptr), rtl::EAssertionFailed);
    da::TDADataSource empty(nullptr, nullptr);
    EXPECT_THROW(DevExpress->BuildChartView(&view, &empty), rtl::EAssertionFailed);
}

// Every table field, hidden ones included, becomes exactly one pivot field in table order. Its
// area and summary type are read from that field's own attributes, and a second build must not add
// fields.
TEST_F(ChartPivotBuild, PivotFieldsFromTheirOwnTableFields)
{
    struct Expect
    {
        const char* field;
        TcxPivotGridFieldArea area;
        TcxPivotGridSummaryType summary;
        bool visible;
    };
    using A = TcxPivotGridFieldArea;
    using S = TcxPivotGridSummaryType;
    struct Case
    {
        const char* name;
        std::map<QString, QStringList> fieldAttributes;
        std::vector<Expect> expected; // in table order, one per table field
    };
    // In the second case, stMedian on Qty falls back to stSum. faNowhere on Visit falls back to
    // faFilter while its stCount is kept. The padded " faColumn " is trimmed. Note stays hidden
    // although it gets faRow and stMax.
    const std::vector<Case> cases = {
        {"no attributes: every field in the filter area, summed",
         {},
         {{"ID", A::faFilter, S::stSum, true},
          {"Dept", A::faFilter, S::stSum, true},
          {"Doctor", A::faFilter, S::stSum, true},
          {"Fee", A::faFilter, S::stSum, true},
          {"Qty", A::faFilter, S::stSum, true},
          {"Visit", A::faFilter, S::stSum, true},
          {"Note", A::faFilter, S::stSum, false}}},
        {"areas and summary types, each on its own field",
         {{"Dept", {"PivotArea=faRow"}},
          {"Doctor", {"PivotArea= faColumn "}},
          {"Fee", {"PivotArea=faData", "PivotSummaryType=stAverage"}},
          {"Qty", {"PivotArea=faData", "PivotSummaryType=stMedian"}},
          {"Visit", {"PivotArea=faNowhere", "PivotSummaryType=stCount"}},
          {"Note", {"PivotArea=faRow", "PivotSummaryType=stMax"}}},
         {{"ID", A::faFilter, S::stSum, true},
          {"Dept", A::faRow, S::stSum, true},
          {"Doctor", A::faColumn, S::stSum, true},
          {"Fee", A::faData, S::stAverage, true},
          {"Qty", A::faData, S::stSum, true},
          {"Visit", A::faFilter, S::stCount, true},
          {"Note", A::faRow, S::stMax, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // KeyFieldNames is given as a table attribute; the check below expects the pivot to take
        // it over.
        MakeTable({QStringLiteral("KeyFieldNames=ID")}, c.fieldAttributes);
        TcxDBPivotGrid pivot;
        DevExpress->BuildPivotGrid(&pivot, &source);
        DevExpress->BuildPivotGrid(&pivot, &source); // built twice: no doubled fields
        ASSERT_EQ(pivot.FieldCount(), int(c.expected.size()));
        for (int k = 0; k < pivot.FieldCount(); ++k) {
            const TcxDBPivotGridField* f = pivot.Fields(k);
            const Expect& e = c.expected[std::size_t(k)];
            EXPECT_EQ(f->FieldName(), QLatin1String(e.field)) << k;
            EXPECT_EQ(f->Area(), e.area) << e.field;
            EXPECT_EQ(f->SummaryType(), e.summary) << e.field;
            EXPECT_EQ(f->Visible(), e.visible) << e.field;
        }
        EXPECT_EQ(pivot.KeyFieldNames(), QStringLiteral("ID"));
        EXPECT_EQ(pivot.DataSource(), &source);
        // The build also registers the pivot in the module's listener list.
        EXPECT_TRUE(DevExpress->PivotListeners().Contains(&pivot));
    }
    TcxDBPivotGrid pivot;
    EXPECT_THROW(DevExpress->BuildPivotGrid(&pivot, nullptr), rtl::EAssertionFailed);
}

// A field with no PivotArea sits in the filter area with stSum, so moving ID into the data area
// makes the pivot sum IDs for each Dept row.
TEST_F(ChartPivotBuild, PivotFieldWithoutAreaSumsWhenMovedToData)
{
    MakeTable({}, {{"Dept", {"PivotArea=faRow"}}});
    TcxDBPivotGrid pivot;
    DevExpress->BuildPivotGrid(&pivot, &source);
    // The tester checks the model's consistency as it changes, including through the area change
    // below, and fails the test fatally on any violation.
    QAbstractItemModelTester tester(pivot.TableView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    TcxDBPivotGridField* id = pivot.FieldByName(QStringLiteral("ID"));
    ASSERT_EQ(id->Area(), TcxPivotGridFieldArea::faFilter);
    id->SetArea(TcxPivotGridFieldArea::faData);
    const QAbstractItemModel& m = pivot.Model();
    // The rows come from Dept, the only field in the row area, plus a grand total row.
    ASSERT_EQ(m.rowCount(), 3); // Internal, Surgery, the total
    // Reads the last column's edit-role value, where the summed data field lands for each row.
    const auto cell = [&](int row) {
        return m.data(m.index(row, m.columnCount() - 1), Qt::EditRole).toDouble();
    };
    EXPECT_EQ(cell(0), 5.0) << "Internal: 1 + 4";
    // Surgery holds only ID 2, and the total 7 is 1 + 2 + 4.
    EXPECT_EQ(cell(1), 2.0);
    EXPECT_EQ(cell(2), 7.0);
}
