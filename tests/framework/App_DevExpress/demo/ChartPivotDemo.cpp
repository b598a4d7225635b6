// A sample chart and pivot grid for looking at them on screen: daily charges by department
// with chart and pivot attributes, built by BuildChartView and BuildPivotGrid. The first
// argument picks the view: "pivot", or a diagram name ("DiagramPie") for the chart (the
// table's own "ChartActiveDiagram" otherwise). Not part of the client.

#include "framework/App_Common/AppCore.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Builds a charge table in which DeptName and FeeKind are chart data groups at levels 0 and 1 and
// pivot row and column fields. Amount and Visits are summed chart series and pivot data. The
// diagram argument becomes the table's ChartActiveDiagram.
void Fill(da::TDADataTable& table, const QString& diagram)
{
    using T = da::TDADataType;
    table.AddField(QStringLiteral("ChargeDate"), T::datDateTime)->SetDisplayLabel(QStringLiteral("日期"));
    da::TDAField* dept = table.AddField(QStringLiteral("DeptName"), T::datString, 20);
    dept->SetDisplayLabel(QStringLiteral("科室"));
    dept->CustomAttributes().SetLines({QStringLiteral("ChartDataGroup.Visible=True"),
                                       QStringLiteral("ChartDataGroup.DataLevel=0"),
                                       QStringLiteral("PivotArea=faRow")});
    da::TDAField* kind = table.AddField(QStringLiteral("FeeKind"), T::datString, 20);
    kind->SetDisplayLabel(QStringLiteral("费用类别"));
    kind->CustomAttributes().SetLines({QStringLiteral("ChartDataGroup.Visible=True"),
                                       QStringLiteral("ChartDataGroup.DataLevel=1"),
                                       QStringLiteral("PivotArea=faColumn")});
    da::TDAField* amount = table.AddField(QStringLiteral("Amount"), T::datCurrency);
    amount->SetDisplayLabel(QStringLiteral("金额"));
    amount->CustomAttributes().SetLines(
        {QStringLiteral("ChartSeries.GroupSummaryKind=skSum"), QStringLiteral("PivotArea=faData")});
    da::TDAField* visits = table.AddField(QStringLiteral("Visits"), T::datInteger);
    visits->SetDisplayLabel(QStringLiteral("人次"));
    visits->CustomAttributes().SetLines({QStringLiteral("ChartSeries.GroupSummaryKind=skSum"),
                                         QStringLiteral("PivotArea=faData"),
                                         QStringLiteral("PivotSummaryType=stSum")});
    table.AddField(QStringLiteral("Operator"), T::datString, 20)->SetDisplayLabel(QStringLiteral("收费员"));
    // The first program argument lands here, including "pivot", which the pivot path then ignores.
    table.CustomAttributes().SetLines({QStringLiteral("ChartActiveDiagram=") + diagram,
                                       QStringLiteral("ChartCategoriesPerPage=6"),
                                       QStringLiteral("KeyFieldNames=ChargeDate")});
    // The table is opened only after every field and attribute is set.
    table.Open();
    const QStringList depts = {QStringLiteral("内科"),   QStringLiteral("外科"), QStringLiteral("儿科"),
                               QStringLiteral("妇产科"), QStringLiteral("眼科"), QStringLiteral("口腔科"),
                               QStringLiteral("急诊科")};
    const QStringList kinds = {QStringLiteral("药品"), QStringLiteral("检查"), QStringLiteral("治疗")};
    const QStringList operators = {QStringLiteral("王芳"), QStringLiteral("李强")};
    // 14 days × 7 departments × 3 kinds gives 294 rows.
    for (int day = 0; day < 14; ++day)
        for (int d = 0; d < depts.size(); ++d)
            for (int k = 0; k < kinds.size(); ++k) {
                table.Append();
                table.Fields(0)->SetValue(QDateTime(QDate(2024, 3, 1).addDays(day), QTime(0, 0)));
                table.Fields(1)->SetAsString(depts[d]);
                table.Fields(2)->SetAsString(kinds[k]);
                // The department sets a base of 100×(d+1), the kind adds 37.5 per step, and a
                // remainder from 0 to 59 varies it. For example, day 0 with d=1 and k=2 gives 200
                // + 75 + 17 = 292.
                table.Fields(3)->SetAsFloat(100.0 * (d + 1) + 37.5 * k + (day * 13 + d * 7 + k * 5) % 60);
                // Visits range from 3 to 11.
                table.Fields(4)->SetAsInteger(3 + (day + d + k) % 9);
                // The two operators alternate with day plus department.
                table.Fields(5)->SetAsString(operators[(day + d) % 2]);
                table.Post();
            }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    new TAppCore(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();
    // With no argument the chart uses DiagramColumn; any other argument except "pivot" is taken as
    // a diagram name.
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("DiagramColumn");

    da::TDADataTable table;
    da::TDADataSource source(nullptr, &table);
    Fill(table, which);

    std::unique_ptr<QWidget> view;
    // The comparison ignores case, so "PIVOT" also selects the pivot grid.
    if (which.compare(QStringLiteral("pivot"), Qt::CaseInsensitive) == 0) {
        auto* pivot = new TcxDBPivotGrid;
        view.reset(pivot);
        // Only the pivot path sets a style family before building.
        DevExpress->SetStyle(0);
        DevExpress->BuildPivotGrid(pivot, &source);
        view->setWindowTitle(QStringLiteral("费用透视"));
    } else {
        auto* chart = new TcxGridDBChartView;
        view.reset(chart);
        DevExpress->BuildChartView(chart, &source);
        view->setWindowTitle(QStringLiteral("每日费用图表"));
    }
    // The view uses the module's edit font.
    view->setFont(DevExpress->EditFont());
    view->resize(900, 560);
    view->show();
    const int rc = QApplication::exec();
    // The view is deleted before FinalizeApp_DevExpress runs, so it does not outlive the module's
    // teardown.
    view.reset();
    FinalizeApp_DevExpress();
    return rc;
}
