/*
 * Builds a chart widget over a data table. Series and data groups name fields, and each change to
 * them or to a diagram goes through Changed, which marks a recalculation or a redraw and queues a
 * single Refresh unless updates are locked, in which case UpdateEnded flushes it. Refresh runs
 * Calculate, which hands grid::TChartData one definition per series and group (by field index) and
 * lets it summarise the table per category, then Draw, which rebuilds the QChart's series and axes
 * for the active diagram and the current page. A tool bar offers a customize menu, the diagram
 * selector, a drill-up button and page buttons, and clicking a category drills down into it.
 */
#include "platform/widgets/chartview/ChartView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// One entry per diagram kind. The property name serves as the selector's item data and as the key
// DiagramByName matches, and the caption is the selector's text.
struct DiagramInfo
{
    TcxChartDiagramKind kind;
    const char* property;
    const char* caption;
};

// The selector's order.
const DiagramInfo kDiagrams[] = {
    {TcxChartDiagramKind::Column, "DiagramColumn", "柱形图"},
    {TcxChartDiagramKind::Bar, "DiagramBar", "条形图"},
    {TcxChartDiagramKind::Line, "DiagramLine", "折线图"},
    {TcxChartDiagramKind::Area, "DiagramArea", "面积图"},
    {TcxChartDiagramKind::StackedColumn, "DiagramStackedColumn", "堆积柱形图"},
    {TcxChartDiagramKind::StackedBar, "DiagramStackedBar", "堆积条形图"},
    {TcxChartDiagramKind::StackedArea, "DiagramStackedArea", "堆积面积图"},
    {TcxChartDiagramKind::Pie, "DiagramPie", "饼图"},
};

// Linear search over kDiagrams. A kind missing from the table falls back to the first entry, so
// PropertyName and Caption always get a string.
const DiagramInfo& InfoOf(TcxChartDiagramKind kind)
{
    for (const DiagramInfo& d : kDiagrams)
        if (d.kind == kind)
            return d;
    return kDiagrams[0];
}

// The first field whose name matches ignoring case. It returns -1 for a null table or an unknown
// name, and Calculate passes that -1 on as the field index.
int FieldIndex(const da::TDADataTable* table, const QString& name)
{
    if (!table)
        return -1;
    for (int i = 0; i < table->FieldCount(); ++i)
        if (table->Fields(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Falls back to the name itself when the table or the field is missing, so DisplayText still shows
// something before a data source is set.
QString FieldLabel(const da::TDADataTable* table, const QString& name)
{
    const int i = FieldIndex(table, name);
    return i >= 0 ? table->Fields(i)->DisplayLabel() : name;
}

} // namespace

// ----- series and data groups

void TcxGridDBChartSeries::SetFieldName(const QString& name)
{
    // Every series setter asks for a recalculation, because the field, caption, summary kind and
    // visibility all go into the definition Calculate builds for TChartData.
    m_fieldName = name;
    m_view->Changed();
}

void TcxGridDBChartSeries::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_view->Changed();
}

QString TcxGridDBChartSeries::DisplayText() const
{
    // An empty caption means the field's label from the current table is used.
    return m_caption.isEmpty() ? FieldLabel(m_view->DataTable(), m_fieldName) : m_caption;
}

void TcxGridDBChartSeries::SetGroupSummaryKind(grid::TSummaryKind kind)
{
    m_kind = kind;
    m_view->Changed();
}

void TcxGridDBChartSeries::SetVisible(bool visible)
{
    m_visible = visible;
    m_view->Changed();
}

void TcxGridDBChartDataGroup::SetFieldName(const QString& name)
{
    // Group setters also recalculate: the field, visibility and data level go into the group
    // definition Calculate builds.
    m_fieldName = name;
    m_view->Changed();
}

void TcxGridDBChartDataGroup::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_view->Changed();
}

QString TcxGridDBChartDataGroup::DisplayText() const
{
    return m_caption.isEmpty() ? FieldLabel(m_view->DataTable(), m_fieldName) : m_caption;
}

void TcxGridDBChartDataGroup::SetVisible(bool visible)
{
    m_visible = visible;
    m_view->Changed();
}

void TcxGridDBChartDataGroup::SetDataLevel(int level)
{
    m_dataLevel = level;
    m_view->Changed();
}

// ----- diagrams

QString TcxGridChartDiagram::PropertyName() const
{
    return QLatin1String(InfoOf(m_kind).property);
}

QString TcxGridChartDiagram::Caption() const
{
    return QString::fromUtf8(InfoOf(m_kind).caption);
}

bool TcxGridChartDiagram::Active() const
{
    // The view keeps a single active pointer, so being active is a matter of identity.
    return m_view->ActiveDiagram() == this;
}

void TcxGridChartDiagram::SetActive(bool active)
{
    // Passing false does nothing. A diagram stops being active only when another one is activated.
    if (active)
        m_view->SetActiveDiagram(this);
}

void TcxGridChartDiagram::SetValueAxisAutoScale(bool on)
{
    // Axis, marker and pie options only redraw: Changed(false) leaves the calculated data as it
    // is.
    m_autoScale = on;
    m_view->Changed(false);
}

void TcxGridChartDiagram::SetValueAxisRange(double min, double max)
{
    m_min = min;
    m_max = max;
    m_view->Changed(false);
}

void TcxGridChartDiagram::SetLineMarkerStyle(TcxChartLineMarkerStyle style)
{
    m_marker = style;
    m_view->Changed(false);
}

void TcxGridChartDiagram::SetPieValueCaptions(TcxChartPieValueCaptions captions)
{
    m_pieCaptions = captions;
    m_view->Changed(false);
}

void TcxGridChartDiagram::SetPieCaptionPosition(TcxChartPieCaptionPosition position)
{
    m_piePosition = position;
    m_view->Changed(false);
}

// ----- the view

TcxGridDBChartView::TcxGridDBChartView(QWidget* parent) : TcxCustomGridView(parent)
{
    // One diagram is made per kDiagrams entry. m_active has to be set before FillToolBox runs,
    // because FillToolBox reads its property name to select the combo box entry.
    for (const DiagramInfo& d : kDiagrams)
        m_diagrams.push_back(std::make_unique<TcxGridChartDiagram>(this, d.kind));
    m_active = DiagramColumn();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolFrame = new QFrame(this);
    m_toolBar = toolFrame;
    auto* tools = new QHBoxLayout(toolFrame);
    tools->setContentsMargins(4, 2, 4, 2);
    m_customizeButton = new QToolButton(toolFrame);
    m_customizeButton->setText(QStringLiteral("定制..."));
    m_customizeButton->setToolTip(QStringLiteral("选择显示的系列和数据组"));
    // The menu is filled lazily on aboutToShow, so it always lists the series and groups as they
    // are at that moment.
    m_customizeButton->setPopupMode(QToolButton::InstantPopup);
    m_customizeMenu = new QMenu(m_customizeButton);
    m_customizeButton->setMenu(m_customizeMenu);
    connect(m_customizeMenu, &QMenu::aboutToShow, this, [this] { FillCustomizeMenu(); });
    tools->addWidget(m_customizeButton);
    m_selector = new QComboBox(toolFrame);
    m_selector->setToolTip(QStringLiteral("图表类型"));
    for (const DiagramInfo& d : kDiagrams)
        m_selector->addItem(QString::fromUtf8(d.caption), QLatin1String(d.property));
    // Each selector item carries the property name as data, and activating the item maps that name
    // back to a diagram.
    connect(m_selector, &QComboBox::activated, this,
            [this](int index) { SetActiveDiagram(DiagramByName(m_selector->itemData(index).toString())); });
    tools->addWidget(m_selector);
    m_upButton = new QToolButton(toolFrame);
    m_upButton->setText(QStringLiteral("返回上级"));
    connect(m_upButton, &QToolButton::clicked, this, [this] { DrillUp(); });
    tools->addWidget(m_upButton);
    tools->addStretch(1);
    m_priorPage = new QToolButton(toolFrame);
    m_priorPage->setText(QStringLiteral("上一页"));
    // The page buttons pass neighbouring indexes without checking them; SetPageIndex clamps them.
    connect(m_priorPage, &QToolButton::clicked, this, [this] { SetPageIndex(m_page - 1); });
    m_pageLabel = new QLabel(toolFrame);
    m_nextPage = new QToolButton(toolFrame);
    m_nextPage->setText(QStringLiteral("下一页"));
    connect(m_nextPage, &QToolButton::clicked, this, [this] { SetPageIndex(m_page + 1); });
    tools->addWidget(m_priorPage);
    tools->addWidget(m_pageLabel);
    tools->addWidget(m_nextPage);
    layout->addWidget(toolFrame);

    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_chartView = new QChartView(chart, this);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    // A new plot width may make the category labels fit again, or no longer.
    connect(chart, &QChart::plotAreaChanged, this, [this] { FitCategoryLabels(); });
    layout->addWidget(m_chartView, 1);

    FillToolBox();
    // Draws once right away instead of waiting for a queued call, so the chart is populated before
    // the event loop runs.
    Refresh();
}

TcxGridDBChartView::~TcxGridDBChartView() = default;

TcxGridDBChartSeries* TcxGridDBChartView::CreateSeries()
{
    m_series.push_back(std::make_unique<TcxGridDBChartSeries>(this));
    Changed();
    return m_series.back().get();
}

void TcxGridDBChartView::ClearSeries()
{
    m_series.clear();
    Changed();
}

TcxGridDBChartDataGroup* TcxGridDBChartView::CreateDataGroup()
{
    m_groups.push_back(std::make_unique<TcxGridDBChartDataGroup>(this));
    Changed();
    return m_groups.back().get();
}

void TcxGridDBChartView::ClearDataGroups()
{
    m_groups.clear();
    // The drill path holds category values of the old groups, so it starts over together with
    // them.
    m_data.SetDrillPath({});
    Changed();
}

TcxGridChartDiagram* TcxGridDBChartView::Diagram(TcxChartDiagramKind kind) const
{
    for (const auto& d : m_diagrams)
        if (d->Kind() == kind)
            return d.get();
    return nullptr;
}

TcxGridChartDiagram* TcxGridDBChartView::DiagramByName(const QString& name) const
{
    // The name is matched after trimming and ignoring case. An unknown name gives nullptr, which
    // SetActiveDiagram ignores.
    for (const auto& d : m_diagrams)
        if (d->PropertyName().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

QStringList TcxGridDBChartView::DiagramNames()
{
    QStringList out;
    for (const DiagramInfo& d : kDiagrams)
        out << QLatin1String(d.property);
    return out;
}

void TcxGridDBChartView::SetActiveDiagram(TcxGridChartDiagram* diagram)
{
    // A null diagram or the current one is ignored, so choosing the same entry in the selector
    // does not redraw.
    if (!diagram || diagram == m_active)
        return;
    m_active = diagram;
    // Keeps the selector in step when the diagram is activated from code.
    m_selector->setCurrentIndex(m_selector->findData(diagram->PropertyName()));
    Changed(false);
}

void TcxGridDBChartView::SetToolBox(const TcxChartToolBoxOptions& options)
{
    m_toolBox = options;
    FillToolBox();
}

void TcxGridDBChartView::FillToolBox()
{
    m_toolBar->setVisible(m_toolBox.Visible);
    // m_toolBar is the QFrame created in the constructor, hence the static_cast.
    auto* frame = static_cast<QFrame*>(m_toolBar);
    frame->setFrameShape(m_toolBox.Border ? QFrame::StyledPanel : QFrame::NoFrame);
    m_customizeButton->setVisible(m_toolBox.CustomizeButton);
    m_selector->setVisible(m_toolBox.DiagramSelector);
    m_selector->setCurrentIndex(m_selector->findData(m_active->PropertyName()));
}

void TcxGridDBChartView::SetCategoriesPerPage(int count)
{
    // Negative counts become 0. The page index resets because the old one may not exist under the
    // new page size.
    m_perPage = std::max(0, count);
    m_page = 0;
    Changed(false);
}

int TcxGridDBChartView::PageCount() const
{
    return grid::TChartData::PageCount(m_data.CategoryCount(), m_perPage);
}

void TcxGridDBChartView::SetPageIndex(int page)
{
    // Clamped to the existing pages, so the prior and next buttons need no bounds checks. An
    // unchanged index does not trigger a redraw.
    page = std::clamp(page, 0, PageCount() - 1);
    if (page == m_page)
        return;
    m_page = page;
    Changed(false);
}

bool TcxGridDBChartView::DrillDown(int category)
{
    // Needs a deeper group level to exist and a category among those calculated. For example, with
    // path [a] and category 2 holding value v, the path becomes [a, v] and the recalculated data
    // starts on page 0.
    if (!m_data.CanDrillDown() || category < 0 || category >= m_data.CategoryCount())
        return false;
    std::vector<rtl::Variant> path = m_data.DrillPath();
    path.push_back(m_data.CategoryValue(category));
    m_data.SetDrillPath(std::move(path));
    m_page = 0;
    Changed();
    return true;
}

bool TcxGridDBChartView::DrillUp()
{
    // At level 0 there is nothing to pop. Otherwise the last drilled value is removed and the
    // level above is recalculated.
    if (m_data.ActiveLevel() == 0)
        return false;
    std::vector<rtl::Variant> path = m_data.DrillPath();
    path.pop_back();
    m_data.SetDrillPath(std::move(path));
    m_page = 0;
    Changed();
    return true;
}

QChart* TcxGridDBChartView::Chart() const
{
    return m_chartView->chart();
}

void TcxGridDBChartView::DataSourceChanged()
{
    // The old model is dropped first, and its signal connections go with it. The drill path and
    // page belong to the old data, so they reset.
    m_tableModel.reset();
    m_data.SetDrillPath({});
    m_page = 0;
    if (DataSource()) {
        m_tableModel = std::make_unique<da::TDATableModel>(DataSource());
        // Any change of the records recalculates, once per burst of changes.
        const auto changed = [this] { Changed(); };
        connect(m_tableModel.get(), &QAbstractItemModel::modelReset, this, changed);
        connect(m_tableModel.get(), &QAbstractItemModel::layoutChanged, this, changed);
        connect(m_tableModel.get(), &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_tableModel.get(), &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_tableModel.get(), &QAbstractItemModel::dataChanged, this, changed);
    }
    // Recalculates even without a data source, which leaves the chart empty.
    Changed();
}

void TcxGridDBChartView::UpdateEnded()
{
    // Runs the work requested while updates were locked; Changed skipped scheduling during that
    // time.
    if (m_pendingCalculate || m_pendingDraw)
        Refresh();
}

// Records which work is pending. A recalculation always includes a redraw, because Refresh does
// both. Only the first call of a burst queues anything: three setters in a row queue one call,
// which runs Calculate and Draw once.
void TcxGridDBChartView::Changed(bool recalculate)
{
    (recalculate ? m_pendingCalculate : m_pendingDraw) = true;
    if (IsUpdateLocked() || m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If Refresh already ran, for example from UpdateEnded, m_scheduled is false and the
            // queued call does nothing. If updates were locked in the meantime, UpdateEnded takes
            // over.
            if (m_scheduled && !IsUpdateLocked())
                Refresh();
        },
        Qt::QueuedConnection);
}

void TcxGridDBChartView::Refresh()
{
    // The flags are cleared before the work, so a Changed call made during Calculate or Draw
    // schedules a fresh pass.
    m_scheduled = false;
    m_pendingCalculate = m_pendingDraw = false;
    Calculate();
    Draw();
}

void TcxGridDBChartView::Calculate()
{
    // Series and groups reach TChartData as plain definitions; a field that cannot be found is
    // passed as -1.
    const da::TDADataTable* table = DataTable();
    std::vector<grid::TChartSeriesDef> series;
    for (const auto& s : m_series)
        series.push_back(
            {FieldIndex(table, s->FieldName()), s->DisplayText(), s->GroupSummaryKind(), s->Visible()});
    std::vector<grid::TChartGroupDef> groups;
    for (const auto& g : m_groups)
        groups.push_back({FieldIndex(table, g->FieldName()), g->Visible(), g->DataLevel()});
    m_data.SetSeries(std::move(series));
    m_data.SetGroups(std::move(groups));
    if (table) {
        m_data.Calculate(*table);
    } else {
        // Without a table an empty one is calculated, which yields no categories.
        const da::TDADataTable none;
        m_data.Calculate(none);
    }
    // Clamped again, because the new data may have fewer pages than before.
    m_page = std::clamp(m_page, 0, PageCount() - 1);
}

void TcxGridDBChartView::Draw()
{
    QChart* chart = Chart();
    // removeAxis hands the axes back without deleting them, so they are deleted here; otherwise
    // every redraw would leave old axes behind.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    UpdatePageControls();
    // first..end is the current page's category range. Chart indices count from first, so index 3
    // on a page starting at category 20 stands for category 23.
    const int first = grid::TChartData::PageFirst(m_page, m_perPage);
    const int end = grid::TChartData::PageEnd(m_page, m_data.CategoryCount(), m_perPage);
    QStringList categories;
    for (int c = first; c < end; ++c)
        categories << m_data.CategoryText(c);
    const TcxChartDiagramKind kind = m_active->Kind();
    // Clicking a category drills down, after the click's own handling is over.
    const auto drill = [this, first](int index) {
        QMetaObject::invokeMethod(
            this, [this, c = first + index] { DrillDown(c); }, Qt::QueuedConnection);
    };

    if (kind == TcxChartDiagramKind::Pie) {
        // With no series there is nothing to slice.
        if (m_data.SeriesCount() == 0)
            return;
        // The first visible series; slices with nothing to show are left out.
        auto* pie = new QPieSeries;
        pie->setName(m_data.Series(0).Caption);
        // Slices with a value of zero or less are skipped, so slice positions stop matching
        // categories. sliceCategory maps each slice back: values 5, 0, 3 give two slices mapped to
        // page categories 0 and 2.
        std::vector<int> sliceCategory;
        for (int c = first; c < end; ++c) {
            const double v = m_data.Number(0, c);
            if (v > 0) {
                pie->append(m_data.CategoryText(c), v);
                sliceCategory.push_back(c - first);
            }
        }
        const TcxGridChartDiagram* d = m_active;
        const QList<QPieSlice*> slices = pie->slices();
        for (int i = 0; i < slices.size(); ++i) {
            QPieSlice* slice = slices[i];
            const QString category = m_data.CategoryText(first + sliceCategory[std::size_t(i)]);
            // percentage() is a fraction, hence the factor of 100 and one decimal: 0.256 shows as
            // 25.6%.
            if (d->PieValueCaptions() == TcxChartPieValueCaptions::Percentage)
                slice->setLabel(
                    QStringLiteral("%1 %2%").arg(category).arg(slice->percentage() * 100, 0, 'f', 1));
            else if (d->PieValueCaptions() == TcxChartPieValueCaptions::Value)
                slice->setLabel(QStringLiteral("%1 %2").arg(category).arg(slice->value()));
            slice->setLabelVisible(d->PieValueCaptions() != TcxChartPieValueCaptions::None);
            slice->setLabelPosition(d->PieCaptionPosition() == TcxChartPieCaptionPosition::Outside
                                        ? QPieSlice::LabelOutside
                                        : QPieSlice::LabelInsideHorizontal);
            connect(slice, &QPieSlice::clicked, this,
                    [drill, c = sliceCategory[std::size_t(i)]] { drill(c); });
        }
        chart->addSeries(pie);
        return;
    }

    // Bar kinds put the categories on the left and the values along the bottom; every other kind
    // does the reverse.
    const bool horizontal = kind == TcxChartDiagramKind::Bar || kind == TcxChartDiagramKind::StackedBar;
    const bool stacked = kind == TcxChartDiagramKind::StackedBar ||
                         kind == TcxChartDiagramKind::StackedColumn ||
                         kind == TcxChartDiagramKind::StackedArea;
    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    auto* valueAxis = new QValueAxis;
    chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);

    // The value range the figures need: stacks add up their positive and negative parts.
    double low = 0, high = 0;
    // low and high start at 0, so the axis always includes zero. Stacked values sum their positive
    // and negative parts separately: 3, -2, 4 give up 7 and down -2. Unstacked, the same values
    // give 4 and -2.
    for (int c = first; c < end; ++c) {
        double up = 0, down = 0;
        for (int s = 0; s < m_data.SeriesCount(); ++s) {
            const double v = m_data.Number(s, c);
            if (stacked) {
                (v >= 0 ? up : down) += v;
            } else {
                up = std::max(up, v);
                down = std::min(down, v);
            }
        }
        high = std::max(high, up);
        low = std::min(low, down);
    }
    // Builds the series of the active kind; they are attached to the chart and axes afterwards.
    const std::vector<QAbstractSeries*> added = [&] {
        std::vector<QAbstractSeries*> out;
        if (kind == TcxChartDiagramKind::Line) {
            for (int s = 0; s < m_data.SeriesCount(); ++s) {
                auto* line = new QLineSeries;
                line->setName(m_data.Series(s).Caption);
                for (int c = first; c < end; ++c)
                    line->append(c - first, m_data.Number(s, c));
                const bool markers = m_active->LineMarkerStyle() != TcxChartLineMarkerStyle::None;
                line->setPointsVisible(markers);
                line->setMarkerSize(7);
                connect(line, &QLineSeries::clicked, this,
                        [drill](const QPointF& p) { drill(int(std::lround(p.x()))); });
                out.push_back(line);
            }
        } else if (kind == TcxChartDiagramKind::Area || kind == TcxChartDiagramKind::StackedArea) {
            // base holds the running top of each category's stack. In a stack with values 2 then
            // 3, the first area spans 0 to 2 and the second spans 2 to 5. Unstacked areas have no
            // lower line and overlap at 0.7 opacity.
            std::vector<double> base(std::size_t(end - first), 0.0);
            for (int s = 0; s < m_data.SeriesCount(); ++s) {
                auto* area = new QAreaSeries;
                auto* upper = new QLineSeries(area);
                // The first stacked series and all unstacked ones get no lower series, so they
                // fill down to the axis.
                QLineSeries* lower = stacked && s > 0 ? new QLineSeries(area) : nullptr;
                for (int c = first; c < end; ++c) {
                    const double v = m_data.Number(s, c);
                    double& b = base[std::size_t(c - first)];
                    if (lower)
                        lower->append(c - first, b);
                    upper->append(c - first, stacked ? b + v : v);
                    if (stacked)
                        b += v;
                }
                area->setUpperSeries(upper);
                if (lower)
                    area->setLowerSeries(lower);
                area->setName(m_data.Series(s).Caption);
                area->setOpacity(stacked ? 1.0 : 0.7);
                connect(area, &QAreaSeries::clicked, this,
                        [drill](const QPointF& p) { drill(int(std::lround(p.x()))); });
                out.push_back(area);
            }
        } else {
            QAbstractBarSeries* bars = nullptr;
            switch (kind) {
            case TcxChartDiagramKind::Bar:
                bars = new QHorizontalBarSeries;
                break;
            case TcxChartDiagramKind::StackedBar:
                bars = new QHorizontalStackedBarSeries;
                break;
            case TcxChartDiagramKind::StackedColumn:
                bars = new QStackedBarSeries;
                break;
            // Column, and any other kind reaching this branch, uses plain vertical bars.
            default:
                bars = new QBarSeries;
                break;
            }
            for (int s = 0; s < m_data.SeriesCount(); ++s) {
                auto* set = new QBarSet(m_data.Series(s).Caption);
                for (int c = first; c < end; ++c)
                    set->append(m_data.Number(s, c));
                bars->append(set);
            }
            // The bar index is the position within the set, which is the category's position on
            // the page.
            connect(bars, &QAbstractBarSeries::clicked, this, [drill](int index, QBarSet*) { drill(index); });
            out.push_back(bars);
        }
        return out;
    }();
    // Attaching an axis needs both the series and the axis in the chart already, so the series are
    // added first.
    for (QAbstractSeries* series : added) {
        chart->addSeries(series);
        series->attachAxis(categoryAxis);
        series->attachAxis(valueAxis);
    }
    if (m_active->ValueAxisAutoScale()) {
        // The range is never empty: all-zero data gives 0 to 1. applyNiceNumbers may then widen it
        // to round values.
        valueAxis->setRange(low, high > low ? high : low + 1);
        valueAxis->applyNiceNumbers();
    } else {
        valueAxis->setRange(m_active->ValueAxisMin(), m_active->ValueAxisMax());
    }
    // Run after the new categories are in place, because label widths depend on them.
    FitCategoryLabels();
}

void TcxGridDBChartView::FitCategoryLabels()
{
    QChart* chart = Chart();
    // The axis under the plot: a bar diagram's categories run down its left side, where
    // every label has a line of its own.
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        // Only category axes are checked; value axes are skipped.
        auto* categories = qobject_cast<QBarCategoryAxis*>(axis);
        if (!categories || categories->count() == 0)
            continue;
        const QFontMetrics metrics(categories->labelsFont());
        int widest = 0;
        for (const QString& text : categories->categories())
            widest = std::max(widest, metrics.horizontalAdvance(text));
        // Before the first layout the plot area is empty: the chart's own width stands in.
        const qreal plotWidth =
            chart->plotArea().width() > 0 ? chart->plotArea().width() : chart->size().width();
        const qreal slot = plotWidth / categories->count();
        // Labels wider than their slot less the axis's padding would be cut ("2026-1…"):
        // they turn instead. The margin errs on the side of turning.
        const int angle = widest + 2 * metrics.height() > slot ? -45 : 0;
        // Set only on a change, because this runs from plotAreaChanged and a needless set could
        // trigger another layout.
        if (categories->labelsAngle() != angle)
            categories->setLabelsAngle(angle);
    }
}

void TcxGridDBChartView::UpdatePageControls()
{
    // The page controls show only when there is more than one page; the drill-up button shows only
    // below the top level.
    const int pages = PageCount();
    m_priorPage->setVisible(pages > 1);
    m_nextPage->setVisible(pages > 1);
    m_pageLabel->setVisible(pages > 1);
    m_priorPage->setEnabled(m_page > 0);
    m_nextPage->setEnabled(m_page + 1 < pages);
    m_pageLabel->setText(QStringLiteral("第 %1/%2 页").arg(m_page + 1).arg(pages));
    m_upButton->setVisible(m_data.ActiveLevel() > 0);
}

void TcxGridDBChartView::FillCustomizeMenu()
{
    // Old entries and their connections go, so each opening rebuilds the menu from the current
    // lists.
    m_customizeMenu->clear();
    m_customizeMenu->addSection(QStringLiteral("系列"));
    // Entries find their item by position: the menu is filled anew each time it opens.
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        QAction* a = m_customizeMenu->addAction(m_series[i]->DisplayText());
        a->setCheckable(true);
        a->setChecked(m_series[i]->Visible());
        // Clearing the series while the menu exists would leave i past the end; the check makes
        // such a stale entry do nothing.
        connect(a, &QAction::toggled, this, [this, i](bool on) {
            if (i < m_series.size())
                m_series[i]->SetVisible(on);
        });
    }
    m_customizeMenu->addSection(QStringLiteral("数据组"));
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        QAction* a = m_customizeMenu->addAction(m_groups[i]->DisplayText());
        a->setCheckable(true);
        a->setChecked(m_groups[i]->Visible());
        connect(a, &QAction::toggled, this, [this, i](bool on) {
            if (i < m_groups.size())
                m_groups[i]->SetVisible(on);
        });
    }
}
