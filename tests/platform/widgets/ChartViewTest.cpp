// The chart view over the grid fixture's charges: what each diagram kind draws with Qt
// Charts, pie percentage labels, value axes, paging, drilling down, the customise menu and
// the diagram selector, and following the table's changes.
#include "platform/widgets/chartview/ChartView.h"
#include "tests/platform/grid/GridFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

using namespace gridfix;

namespace {

// Binds a chart view to the grid fixture's source with two series, Fee and a count of ID records
// captioned 人次, grouped by Dept. Every test starts from this setup and reads back what the view
// handed to Qt Charts.
struct ChartFixture : GridFixture
{
    // Owned by the fixture and built anew in each SetUp, so no diagram, page or drill state
    // carries over between tests.
    std::unique_ptr<TcxGridDBChartView> view;

    void SetUp() override
    {
        GridFixture::SetUp();
        view = std::make_unique<TcxGridDBChartView>();
        // The data source, both series and the Dept group are all set inside one
        // BeginUpdate/EndUpdate pair, so the view gets the whole setup as a single change.
        view->BeginUpdate();
        view->SetDataSource(&source);
        TcxGridDBChartSeries* fee = view->CreateSeries();
        fee->SetFieldName(QStringLiteral("Fee"));
        TcxGridDBChartSeries* count = view->CreateSeries();
        count->SetFieldName(QStringLiteral("ID"));
        count->SetCaption(QStringLiteral("人次"));
        // skCount makes this series count the records in each department instead of adding up
        // their IDs, which gives 3, 1 and 2 for Internal, Pediatrics and Surgery.
        count->SetGroupSummaryKind(TSummaryKind::skCount);
        view->CreateDataGroup()->SetFieldName(QStringLiteral("Dept"));
        view->EndUpdate();
    }
    void TearDown() override
    {
        // The view holds a pointer to the fixture's source, so it is destroyed before the base
        // fixture's own teardown runs.
        view.reset();
        GridFixture::TearDown();
    }
    QList<QAbstractSeries*> Series() const { return view->Chart()->series(); }
    // Looks in both orientations because Bar and StackedBar put their categories on the vertical
    // axis. An empty list means the chart has no category axis at all.
    QStringList Categories() const
    {
        for (QAbstractAxis* a : view->Chart()->axes(Qt::Horizontal | Qt::Vertical))
            if (auto* c = qobject_cast<QBarCategoryAxis*>(a))
                return c->categories();
        return {};
    }
    // Returns the first value axis found, or null when the active diagram has none, as with a pie.
    QValueAxis* ValueAxis() const
    {
        for (QAbstractAxis* a : view->Chart()->axes(Qt::Horizontal | Qt::Vertical))
            if (auto* v = qobject_cast<QValueAxis*>(a))
                return v;
        return nullptr;
    }
    // Reads a bar set's entries in order, one per category on the current page.
    static QList<qreal> Values(const QBarSet* set)
    {
        QList<qreal> out;
        for (int i = 0; i < set->count(); ++i)
            out << set->at(i);
        return out;
    }
    // Keeps only the y of each point. A line or area series has one point per category, in
    // category order.
    static QList<qreal> Ys(const QXYSeries* s)
    {
        QList<qreal> out;
        for (const QPointF& p : s->points())
            out << p.y();
        return out;
    }
};

} // namespace

TEST_F(ChartFixture, EachDiagramDrawsTheFigures)
{
    // Fee per department: Internal 27.5, Pediatrics 7.25, Surgery 50; records 3, 1, 2.
    const QList<qreal> fee = {27.5, 7.25, 50}, count = {3, 1, 2};
    // The expected Qt series type and series count. Bar kinds put both figures into one series as
    // two bar sets. Line and area kinds draw one series per figure.
    struct Case
    {
        TcxChartDiagramKind kind;
        QAbstractSeries::SeriesType type;
        int seriesCount;
    };
    const Case cases[] = {
        {TcxChartDiagramKind::Column, QAbstractSeries::SeriesTypeBar, 1},
        {TcxChartDiagramKind::Bar, QAbstractSeries::SeriesTypeHorizontalBar, 1},
        {TcxChartDiagramKind::StackedColumn, QAbstractSeries::SeriesTypeStackedBar, 1},
        {TcxChartDiagramKind::StackedBar, QAbstractSeries::SeriesTypeHorizontalStackedBar, 1},
        {TcxChartDiagramKind::Line, QAbstractSeries::SeriesTypeLine, 2},
        {TcxChartDiagramKind::Area, QAbstractSeries::SeriesTypeArea, 2},
        {TcxChartDiagramKind::StackedArea, QAbstractSeries::SeriesTypeArea, 2},
    };
    for (const Case& c : cases) {
        // Names the diagram in any failure raised inside this loop iteration.
        SCOPED_TRACE(view->Diagram(c.kind)->PropertyName().toStdString());
        view->SetActiveDiagram(view->Diagram(c.kind));
        view->Refresh();
        ASSERT_EQ(Series().size(), c.seriesCount);
        EXPECT_EQ(Series()[0]->type(), c.type);
        EXPECT_EQ(Categories(), (QStringList{"Internal", "Pediatrics", "Surgery"}));
        // Chooses the checks by the series' Qt class. The bar kinds are QAbstractBarSeries, lines
        // are QLineSeries, and everything else here must be QAreaSeries.
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(Series()[0])) {
            ASSERT_EQ(bars->count(), 2);
            EXPECT_EQ(bars->barSets()[0]->label(), QStringLiteral("Fee"));
            EXPECT_EQ(Values(bars->barSets()[0]), fee);
            EXPECT_EQ(Values(bars->barSets()[1]), count);
        } else if (auto* line = qobject_cast<QLineSeries*>(Series()[0])) {
            EXPECT_EQ(Ys(line), fee);
            EXPECT_EQ(Ys(qobject_cast<QLineSeries*>(Series()[1])), count);
        } else {
            auto* first = qobject_cast<QAreaSeries*>(Series()[0]);
            auto* second = qobject_cast<QAreaSeries*>(Series()[1]);
            ASSERT_TRUE(first && second);
            EXPECT_EQ(Ys(first->upperSeries()), fee);
            // Stacked areas add the count onto the fee: 27.5 + 3 = 30.5, 7.25 + 1 = 8.25 and 50 +
            // 2 = 52. The lower edge of the second area is the first area's fee line.
            if (c.kind == TcxChartDiagramKind::StackedArea) {
                // The second area sits on the first.
                ASSERT_NE(second->lowerSeries(), nullptr);
                EXPECT_EQ(Ys(second->lowerSeries()), fee);
                EXPECT_EQ(Ys(second->upperSeries()), (QList<qreal>{30.5, 8.25, 52}));
            } else {
                EXPECT_EQ(second->lowerSeries(), nullptr);
                EXPECT_EQ(Ys(second->upperSeries()), count);
            }
        }
    }
}

TEST_F(ChartFixture, ValueAxisScalesToTheFiguresOrKeepsItsRange)
{
    // One case per diagram kind and scaling mode. atLeast is the largest stacked or single figure
    // the axis must cover.
    struct Case
    {
        TcxChartDiagramKind kind;
        bool autoScale;
        double atLeast; // the axis maximum reaches this
    };
    const Case cases[] = {
        {TcxChartDiagramKind::Column, true, 50},
        {TcxChartDiagramKind::StackedColumn, true, 52}, // Surgery: 50 + 2 records
        {TcxChartDiagramKind::Line, true, 50},
        {TcxChartDiagramKind::Column, false, 0},
    };
    for (const Case& c : cases) {
        TcxGridChartDiagram* d = view->Diagram(c.kind);
        d->SetValueAxisAutoScale(c.autoScale);
        // Every case sets the range 0 to 10. The auto-scaled cases show that this range is
        // overridden by the figures, and the fixed case shows that it is kept.
        d->SetValueAxisRange(0, 10);
        view->SetActiveDiagram(d);
        view->Refresh();
        QValueAxis* axis = ValueAxis();
        ASSERT_NE(axis, nullptr);
        if (c.autoScale) {
            EXPECT_LE(axis->min(), 0);
            EXPECT_GE(axis->max(), c.atLeast);
            // The factor 2 limits how far auto scaling may pad the axis. With figures up to 50,
            // the maximum must lie in [50, 100); with 52 it must lie in [52, 104).
            EXPECT_LT(axis->max(), 2 * c.atLeast) << "scaled to the figures, not far beyond";
        } else {
            EXPECT_EQ(axis->max(), 10) << "a fixed axis keeps its range";
        }
    }
}

TEST_F(ChartFixture, PieShowsPercentagesOutsideAndLineMarkers)
{
    TcxGridChartDiagram* pie = view->DiagramPie();
    pie->SetPieValueCaptions(TcxChartPieValueCaptions::Percentage);
    pie->SetPieCaptionPosition(TcxChartPieCaptionPosition::Outside);
    view->SetActiveDiagram(pie);
    view->Refresh();
    ASSERT_EQ(Series().size(), 1);
    auto* series = qobject_cast<QPieSeries*>(Series()[0]);
    ASSERT_NE(series, nullptr);
    // 27.5/84.75 = 0.3245 gives 32.4%, 7.25/84.75 = 0.0855 gives 8.6%, and 50/84.75 = 0.590 gives
    // 59.0%. Each label is the category name, a space, and one decimal.
    QStringList labels;
    for (QPieSlice* s : series->slices()) {
        labels << s->label();
        EXPECT_TRUE(s->isLabelVisible());
        EXPECT_EQ(s->labelPosition(), QPieSlice::LabelOutside);
    }
    // 27.5, 7.25 and 50 of 84.75.
    EXPECT_EQ(labels, (QStringList{"Internal 32.4%", "Pediatrics 8.6%", "Surgery 59.0%"}));

    TcxGridChartDiagram* line = view->DiagramLine();
    line->SetLineMarkerStyle(TcxChartLineMarkerStyle::Circle);
    view->SetActiveDiagram(line);
    view->Refresh();
    EXPECT_TRUE(qobject_cast<QLineSeries*>(Series()[0])->pointsVisible());
    // Changing the marker style on the same diagram takes effect at the next Refresh. None turns
    // the points off again.
    line->SetLineMarkerStyle(TcxChartLineMarkerStyle::None);
    view->Refresh();
    EXPECT_FALSE(qobject_cast<QLineSeries*>(Series()[0])->pointsVisible());
}

TEST_F(ChartFixture, CategoryPagesAndDrillingDown)
{
    // Two categories per page splits the three departments over 2 pages.
    view->SetCategoriesPerPage(2);
    view->Refresh();
    EXPECT_EQ(view->PageCount(), 2);
    EXPECT_EQ(Categories(), (QStringList{"Internal", "Pediatrics"}));
    view->SetPageIndex(5); // clamped to the last page
    view->Refresh();
    EXPECT_EQ(view->PageIndex(), 1);
    EXPECT_EQ(Categories(), (QStringList{"Surgery"}));

    // A second level: drilling into Internal shows its doctors.
    view->CreateDataGroup()->SetFieldName(QStringLiteral("Doctor"));
    // Setting 0 shows every category again. The drill-up check at the end relies on this to see
    // all three departments.
    view->SetCategoriesPerPage(0);
    view->Refresh();
    // DrillDown(0) drills into the first category, Internal. Its doctors Li 5 and Zhang 22.5 add
    // up to 27.5, Internal's fee.
    EXPECT_TRUE(view->DrillDown(0));
    view->Refresh();
    EXPECT_EQ(view->ActiveDataLevel(), 1);
    EXPECT_EQ(Categories(), (QStringList{"Li", "Zhang"}));
    EXPECT_EQ(Values(qobject_cast<QAbstractBarSeries*>(Series()[0])->barSets()[0]), (QList<qreal>{5, 22.5}));
    // Doctor is the last data group, so a second drill-down is refused and returns false.
    EXPECT_FALSE(view->DrillDown(0)) << "the last level goes no deeper";
    EXPECT_TRUE(view->DrillUp());
    view->Refresh();
    EXPECT_EQ(Categories(), (QStringList{"Internal", "Pediatrics", "Surgery"}));
    // At the top level there is nothing to drill up to.
    EXPECT_FALSE(view->DrillUp());
}

TEST_F(ChartFixture, CategoryLabelsTurnWhenTheyWouldBeCut)
{
    // Returns 1 when no horizontal category axis exists. No case expects 1, so a missing axis
    // fails the check.
    const auto angle = [this] {
        for (QAbstractAxis* a : view->Chart()->axes(Qt::Horizontal))
            if (auto* c = qobject_cast<QBarCategoryAxis*>(a))
                return c->labelsAngle();
        return 1;
    };
    // Shown so that each resize gives the chart a real width to lay its labels out in.
    view->show();
    struct Case
    {
        int width;
        int angle;
    };
    // Three categories of up to ten characters: 1200 pixels hold them side by side, 180 do not.
    for (const Case& c : {Case{1200, 0}, Case{180, -45}, Case{1200, 0}}) {
        SCOPED_TRACE(c.width);
        view->resize(c.width, 400);
        testsupport::Settle();
        EXPECT_EQ(angle(), c.angle);
    }
    // A bar diagram's categories run down the side, a line each: they never turn.
    view->SetActiveDiagram(view->DiagramBar());
    view->Refresh();
    QCoreApplication::processEvents();
    for (QAbstractAxis* a : view->Chart()->axes(Qt::Vertical)) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(a)) {
            EXPECT_EQ(categories->labelsAngle(), 0);
        }
    }
    // Showing a window on the offscreen platform says so; nothing the chart did.
    Warnings().removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
}

TEST_F(ChartFixture, FollowsTheTableAndTheToolBox)
{
    // Row 2's fee becomes 25, so Surgery becomes 25 + 30 = 55. The chart picks this up with no
    // Refresh call, only pending events.
    SetFee(2, 25); // Surgery: 25 + 30
    QCoreApplication::processEvents();
    auto bars = [&] { return qobject_cast<QAbstractBarSeries*>(Series()[0]); };
    EXPECT_EQ(Values(bars()->barSets()[0]), (QList<qreal>{27.5, 7.25, 55}));
    // Pediatrics held a single record, and the expected categories show that deleting row 4 leaves
    // it with none.
    Delete(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(Categories(), (QStringList{"Internal", "Surgery"}));

    // The customise menu hides a series; the selector picks a diagram.
    Q_EMIT view->CustomizeMenu()->aboutToShow();
    QStringList entries;
    for (QAction* a : view->CustomizeMenu()->actions())
        if (!a->isSeparator())
            entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Fee", "人次", "科室"})) << "captions, else the fields' labels";
    for (QAction* a : view->CustomizeMenu()->actions())
        if (a->text() == QStringLiteral("人次"))
            a->setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->Series(1)->Visible());
    EXPECT_EQ(bars()->count(), 1);

    QComboBox* selector = view->DiagramSelector();
    const int pieIndex = selector->findText(QStringLiteral("饼图"));
    ASSERT_GE(pieIndex, 0);
    // Emitting activated with the pie's index acts as a user's choice, switching the active
    // diagram and redrawing it as a pie.
    Q_EMIT selector->activated(pieIndex);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->ActiveDiagram(), view->DiagramPie());
    EXPECT_EQ(Series()[0]->type(), QAbstractSeries::SeriesTypePie);
    // Eight names: the seven kinds from the first test plus the pie.
    EXPECT_EQ(TcxGridDBChartView::DiagramNames().size(), 8);
}
