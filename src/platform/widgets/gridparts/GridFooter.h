#pragma once
// The footer row of a table grid: one cell per shown column, under the rows and aligned with
// the column headers (it follows section sizes, moves, hiding and horizontal scrolling), each
// showing the column's footer summary as grid::TGridGroupModel keeps it. A right click on a
// cell offers the summary kinds for that column.

#include "platform/grid/GridSummary.h"
#include "platform/widgets/gridbase/GridHooks.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QHeaderView;
class QMenu;

namespace gui {
struct TcxStyle;
}
namespace grid {
class TGridGroupModel;
}

class TcxGridFooter : public QWidget
{
    Q_OBJECT
public:
    // view: whose viewport the cells line up with and whose scrolling they follow.
    TcxGridFooter(grid::TGridGroupModel* model, QHeaderView* header, QAbstractItemView* view,
                  QWidget* parent = nullptr);

    void SetStyle(const gui::TcxStyle* style);
    // A column's own footer style ("Styles.Footer"), on top of the footer's.
    std::function<void(int column, TcxCellStyle& style)> OnFooterCellStyle;

    // The cell of a model column in footer coordinates; empty when the column is not shown.
    QRect CellRect(int column) const;
    int ColumnAt(const QPoint& pos) const;
    QString CellText(int column) const;
    // The summary kinds for a column, checked at its current kind; choosing one sets it,
    // keeping the column's footer format.
    QMenu* BuildSummaryMenu(int column, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int Origin() const; // the viewport's left edge in footer coordinates

    QPointer<grid::TGridGroupModel> m_model;
    QPointer<QHeaderView> m_header;
    QPointer<QAbstractItemView> m_view;
};

// The kinds a footer cell's menu offers, in menu order, with their Chinese captions.
struct TcxSummaryKindEntry
{
    grid::TSummaryKind Kind;
    QString Caption;
};
const std::vector<TcxSummaryKindEntry>& SummaryKindEntries();
// The kinds for one column's footer cell, checked at its current kind; choosing one sets it
// on the model, keeping the column's footer format.
QMenu* BuildSummaryKindMenu(grid::TGridGroupModel* model, int column, QWidget* parent);
