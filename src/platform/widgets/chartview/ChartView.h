#pragma once
// TcxGridDBChartView: a chart over the table behind a data source, drawn with Qt Charts.
// Series name a field and a summary kind; data groups name the fields whose values are the
// categories (the first visible level; clicking a category drills down into the next level,
// the tool box's "返回上级" goes back up). The figures come from grid::TChartData; this widget
// only turns them into Qt Charts series for the active diagram, and recalculates when the
// table changes. The tool box above the chart holds the customise button (series and data
// groups shown or hidden), the diagram selector and, when the categories take more than one
// page, the page navigation.

#include "platform/grid/ChartData.h"
#include "platform/widgets/gridbase/CustomGridView.h"

#include <QPointer>

#include <memory>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace da {
class TDATableModel;
}

class TcxGridDBChartView;

// One series: the field's values summarised per category.
class TcxGridDBChartSeries
{
public:
    explicit TcxGridDBChartSeries(TcxGridDBChartView* view) : m_view(view) {}
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The legend text; the field's display label while empty.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QString DisplayText() const;
    grid::TSummaryKind GroupSummaryKind() const { return m_kind; }
    void SetGroupSummaryKind(grid::TSummaryKind kind);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

private:
    TcxGridDBChartView* m_view;
    QString m_fieldName, m_caption;
    grid::TSummaryKind m_kind = grid::TSummaryKind::skSum;
    bool m_visible = true;
};

// One data group: a field whose values are categories at its data level.
class TcxGridDBChartDataGroup
{
public:
    explicit TcxGridDBChartDataGroup(TcxGridDBChartView* view) : m_view(view) {}
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QString DisplayText() const;
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Order among the levels; -1 (unset) takes the group's position.
    int DataLevel() const { return m_dataLevel; }
    void SetDataLevel(int level);

private:
    TcxGridDBChartView* m_view;
    QString m_fieldName, m_caption;
    bool m_visible = true;
    int m_dataLevel = -1;
};

enum class TcxChartDiagramKind { Bar, Column, Line, Area, StackedArea, StackedColumn, StackedBar, Pie };

enum class TcxChartLineMarkerStyle { None, Circle, Square };
enum class TcxChartPieValueCaptions { None, Value, Percentage };
enum class TcxChartPieCaptionPosition { Inside, Outside };

// One diagram kind with its own settings; the view has one of each, named as the
// properties "DiagramBar" ... "DiagramPie".
class TcxGridChartDiagram
{
public:
    TcxGridChartDiagram(TcxGridDBChartView* view, TcxChartDiagramKind kind) : m_view(view), m_kind(kind) {}
    TcxChartDiagramKind Kind() const { return m_kind; }
    // "DiagramBar", "DiagramColumn", ... as the table attribute "ChartActiveDiagram" names it.
    QString PropertyName() const;
    // The selector's caption ("条形图", "柱形图", ...).
    QString Caption() const;
    bool Active() const;
    void SetActive(bool active);

    // Value axis of the axis diagrams: scaled to the figures (nice round bounds) or fixed.
    bool ValueAxisAutoScale() const { return m_autoScale; }
    void SetValueAxisAutoScale(bool on);
    double ValueAxisMin() const { return m_min; }
    double ValueAxisMax() const { return m_max; }
    void SetValueAxisRange(double min, double max);
    // Line diagram: the points' markers.
    TcxChartLineMarkerStyle LineMarkerStyle() const { return m_marker; }
    void SetLineMarkerStyle(TcxChartLineMarkerStyle style);
    // Pie diagram: what the slices' labels show and where.
    TcxChartPieValueCaptions PieValueCaptions() const { return m_pieCaptions; }
    void SetPieValueCaptions(TcxChartPieValueCaptions captions);
    TcxChartPieCaptionPosition PieCaptionPosition() const { return m_piePosition; }
    void SetPieCaptionPosition(TcxChartPieCaptionPosition position);

private:
    TcxGridDBChartView* m_view;
    TcxChartDiagramKind m_kind;
    bool m_autoScale = false;
    double m_min = 0, m_max = 100;
    TcxChartLineMarkerStyle m_marker = TcxChartLineMarkerStyle::None;
    TcxChartPieValueCaptions m_pieCaptions = TcxChartPieValueCaptions::None;
    TcxChartPieCaptionPosition m_piePosition = TcxChartPieCaptionPosition::Inside;
};

struct TcxChartToolBoxOptions
{
    bool Visible = true;
    bool Border = true;
    bool CustomizeButton = false;
    bool DiagramSelector = false;
};

class TcxGridDBChartView : public TcxCustomGridView
{
    Q_OBJECT
public:
    explicit TcxGridDBChartView(QWidget* parent = nullptr);
    ~TcxGridDBChartView() override;

    TcxGridDBChartSeries* CreateSeries();
    int SeriesCount() const { return int(m_series.size()); }
    TcxGridDBChartSeries* Series(int index) const { return m_series[std::size_t(index)].get(); }
    void ClearSeries();
    TcxGridDBChartDataGroup* CreateDataGroup();
    int DataGroupCount() const { return int(m_groups.size()); }
    TcxGridDBChartDataGroup* DataGroups(int index) const { return m_groups[std::size_t(index)].get(); }
    void ClearDataGroups();

    TcxGridChartDiagram* DiagramBar() const { return Diagram(TcxChartDiagramKind::Bar); }
    TcxGridChartDiagram* DiagramColumn() const { return Diagram(TcxChartDiagramKind::Column); }
    TcxGridChartDiagram* DiagramLine() const { return Diagram(TcxChartDiagramKind::Line); }
    TcxGridChartDiagram* DiagramArea() const { return Diagram(TcxChartDiagramKind::Area); }
    TcxGridChartDiagram* DiagramStackedArea() const { return Diagram(TcxChartDiagramKind::StackedArea); }
    TcxGridChartDiagram* DiagramStackedColumn() const { return Diagram(TcxChartDiagramKind::StackedColumn); }
    TcxGridChartDiagram* DiagramStackedBar() const { return Diagram(TcxChartDiagramKind::StackedBar); }
    TcxGridChartDiagram* DiagramPie() const { return Diagram(TcxChartDiagramKind::Pie); }
    TcxGridChartDiagram* Diagram(TcxChartDiagramKind kind) const;
    // By property name ("DiagramPie"), ignoring case and surrounding blanks; nullptr for others.
    TcxGridChartDiagram* DiagramByName(const QString& name) const;
    static QStringList DiagramNames();
    // The column diagram until another is chosen.
    TcxGridChartDiagram* ActiveDiagram() const { return m_active; }
    void SetActiveDiagram(TcxGridChartDiagram* diagram);

    const TcxChartToolBoxOptions& ToolBox() const { return m_toolBox; }
    void SetToolBox(const TcxChartToolBoxOptions& options);

    // Categories per page; 0 shows every category on one page.
    int CategoriesPerPage() const { return m_perPage; }
    void SetCategoriesPerPage(int count);
    int PageIndex() const { return m_page; }
    int PageCount() const;
    void SetPageIndex(int page); // clamped to the pages there are

    // Drill-down: the active level and going into a category of it (false on the last level
    // or for an index outside the shown categories) or back up.
    int ActiveDataLevel() const { return m_data.ActiveLevel(); }
    bool DrillDown(int category);
    bool DrillUp();

    // The figures shown, for the chart and for code that reads them.
    const grid::TChartData& Data() const { return m_data; }
    QChart* Chart() const;
    // The customise menu: one checkable entry per series and per data group.
    QMenu* CustomizeMenu() const { return m_customizeMenu; }
    QComboBox* DiagramSelector() const { return m_selector; }

    // Recalculates and redraws now (the view does it by itself after every change).
    void Refresh();

protected:
    void DataSourceChanged() override;
    void UpdateEnded() override;

private:
    friend class TcxGridDBChartSeries;
    friend class TcxGridDBChartDataGroup;
    friend class TcxGridChartDiagram;

    // A setting changed: recalculate (or redraw) once, after the update lock and the current
    // event.
    void Changed(bool recalculate = true);
    void Calculate();
    void Draw();
    void FillToolBox();
    void FillCustomizeMenu();
    void UpdatePageControls();
    // Turns the category labels under the plot when the widest is wider than a category's
    // share of the plot, and back when they fit.
    void FitCategoryLabels();

    std::vector<std::unique_ptr<TcxGridDBChartSeries>> m_series;
    std::vector<std::unique_ptr<TcxGridDBChartDataGroup>> m_groups;
    std::vector<std::unique_ptr<TcxGridChartDiagram>> m_diagrams;
    TcxGridChartDiagram* m_active = nullptr;
    TcxChartToolBoxOptions m_toolBox;
    int m_perPage = 0;
    int m_page = 0;
    grid::TChartData m_data;
    std::unique_ptr<da::TDATableModel> m_tableModel;

    QWidget* m_toolBar = nullptr;
    QToolButton* m_customizeButton = nullptr;
    QMenu* m_customizeMenu = nullptr;
    QComboBox* m_selector = nullptr;
    QToolButton* m_upButton = nullptr;
    QToolButton* m_priorPage = nullptr;
    QToolButton* m_nextPage = nullptr;
    QLabel* m_pageLabel = nullptr;
    QChartView* m_chartView = nullptr;
    bool m_pendingCalculate = false;
    bool m_pendingDraw = false;
    bool m_scheduled = false;
};
