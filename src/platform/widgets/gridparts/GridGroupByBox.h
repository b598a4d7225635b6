#pragma once
// Grouping a table grid by dragging: the group-by box above the column headers (drag a
// header into it to group by that column, drag a box button back out to ungroup, the
// buttons' order left to right is the grouping order), and the header helper that starts
// those drags and takes drops from the box and the column chooser. The grouping itself is
// grid::TGridGroupModel's; the box only edits its list of group columns.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QHeaderView;
class QMimeData;

namespace gui {
struct TcxStyle;
}
namespace grid {
class TGridGroupModel;
}

// The drag payload of a grid column (a header, a group-by box button or a chooser entry).
namespace cxgrid {
QString ColumnMimeType();
QMimeData* MakeColumnMime(int column, const QString& origin);
// -1 when the data carries no column.
int ColumnOfMime(const QMimeData* data, QString* origin = nullptr);
inline constexpr const char* kOriginHeader = "header";
inline constexpr const char* kOriginGroupBox = "groupbox";
inline constexpr const char* kOriginChooser = "chooser";
} // namespace cxgrid

class TcxGroupByBox : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGroupByBox(grid::TGridGroupModel* model, QHeaderView* header, QWidget* parent = nullptr);

    // The view's "column hiding on grouping": grouped columns leave the header while grouped.
    void SetHideGroupedColumns(bool hide);
    bool HideGroupedColumns() const { return m_hideGrouped; }
    void SetStyle(const gui::TcxStyle* style);

    // Groups by the column at that place of the grouping (clamped; -1: last). A column
    // already grouped moves there.
    void GroupByColumn(int column, int place = -1);
    void UngroupColumn(int column);
    void ClearGrouping();
    std::vector<int> GroupColumns() const;
    // The button rectangles, in grouping order (hit testing and drops).
    QRect ButtonRect(int place) const;
    // The place a drop at x inserts at.
    int PlaceAt(int x) const;
    int ColumnAt(const QPoint& pos) const; // -1 outside the buttons

    // The prompt shown while nothing is grouped.
    static QString HintText();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void groupingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString Caption(int column) const;
    void SetGroupColumns(const std::vector<int>& columns);
    void ShowHiddenColumns(const std::vector<int>& before, const std::vector<int>& after);

    QPointer<grid::TGridGroupModel> m_model;
    QPointer<QHeaderView> m_header;
    bool m_hideGrouped = false;
    std::vector<int> m_hiddenByGrouping;
    int m_pressedColumn = -1;
    QPoint m_pressPos;
    bool m_droppedOnSelf = false;
};

// On a header: a header section dragged down out of the header starts a column drag (into
// the group-by box); drops from the box ungroup, drops from the column chooser show the
// column where it is dropped. Sections still move sideways as the header's own.
class TcxHeaderDragHandler : public QObject
{
    Q_OBJECT
public:
    TcxHeaderDragHandler(QHeaderView* header, TcxGroupByBox* box);

    // What a drop of the column at header position x does (the tests drive it directly).
    void DropColumn(int column, const QString& origin, int x);
    void SetGroupByBox(TcxGroupByBox* box) { m_box = box; }
    // A column from the chooser shows and lands before the section at x.
    std::function<void(int column)> OnColumnShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartDrag(int column);

    QPointer<QHeaderView> m_header;
    QPointer<TcxGroupByBox> m_box;
    int m_pressedSection = -1;
    QPoint m_pressPos;
};
