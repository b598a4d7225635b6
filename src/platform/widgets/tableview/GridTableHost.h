#pragma once
// What the inner parts of a table view (site, column header, footer, cell painter, grouping)
// ask of the view that hosts them. The parts sit below the view: they see it only through
// this class, and the view, which makes them, implements it. The seams are the view's public
// hooks; the grouping and the data views set them, the parts call them.

#include "platform/widgets/gridbase/CustomGridView.h"
#include "platform/widgets/tableview/GridTableOptions.h"

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QHeaderView;
class QItemSelection;
class QPainter;
class QTableView;
class TcxGridColumn;
class TcxGridDBDataController;
class IcxGridRowMap;

class TcxGridTableHost
{
public:
    virtual ~TcxGridTableHost() = default;

    // ---- Seams for the header menu, filter buttons and group rows ----
    std::function<bool(TcxGridColumn* column, const QPoint& globalPos)> OnHeaderContextMenu;
    std::function<void(TcxGridColumn* column, const QRect& buttonRect)> OnFilterButtonClick;
    // Paints a row that is no record (a group row, a group footer) across the view and returns
    // true; false paints it as a plain row. rowRect is the row across the site's viewport; the
    // site calls it after the cells and grid lines, so nothing crosses such a row.
    std::function<bool(QPainter* painter, const QRect& rowRect, const QModelIndex& index)> OnPaintGroupRow;
    // Clicks and mouse releases on the site (data views hook their menus and actions here).
    std::function<void(TcxGridColumn* column, int recordIndex)> OnCellClick;
    std::function<void(TcxGridColumn* column, int recordIndex)> OnCellDblClick;
    std::function<void(Qt::MouseButton button, const QPoint& pos)> OnMouseUp;

    // The view itself, as the widget the parts live in.
    virtual TcxCustomGridView* GridView() = 0;

    virtual int ColumnCount() const = 0;
    virtual TcxGridColumn* Columns(int index) const = 0;
    virtual std::vector<TcxGridColumn*> VisibleColumns() const = 0;
    virtual TcxGridColumn* ColumnOfModelColumn(int modelColumn) const = 0;

    virtual TcxGridOptionsView& OptionsView() = 0;
    virtual const TcxGridOptionsView& OptionsView() const = 0;
    virtual const TcxGridOptionsCustomize& OptionsCustomize() const = 0;
    virtual const TcxGridOptionsBehavior& OptionsBehavior() const = 0;
    virtual void ApplyOptions() = 0;

    virtual TcxGridDBDataController* DataController() const = 0;
    virtual IcxGridRowMap* RowMap() const = 0;
    virtual void SetRowMap(IcxGridRowMap* map) = 0;

    virtual QTableView* Site() const = 0;
    virtual QHeaderView* Header() const = 0;
    virtual QWidget* FooterArea() const = 0;
    virtual void RefreshFooter() = 0;
    virtual void SetGroupByBoxWidget(QWidget* widget) = 0;
    virtual QString Caption() const = 0;

    virtual void SortByColumn(TcxGridColumn* column, bool add) = 0;
    virtual void ClearSorting() = 0;
    virtual void ApplyBestFit(TcxGridColumn* column = nullptr) = 0;
    virtual bool FocusNextCell(bool forward = true) = 0;
    virtual TcxGridHitTest GetHitTest(const QPoint& pos) const = 0;

    // ---- For the site alone ----
    // The table model's index of a displayed cell (invalid while no painter is bound).
    virtual QModelIndex SourceIndexOf(const QModelIndex& displayIndex) const = 0;
    virtual QModelIndex NextCellIndex(const QModelIndex& from, bool forward, bool cycle) const = 0;
    // True while the view moves the site's selection itself (the site then reports nothing).
    virtual bool SyncingSelection() const = 0;
    virtual void SiteSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) = 0;
    virtual void SyncRowHeights() = 0;
};

// How a part holds its host: null once the host's widget is gone, so a part that outlives
// its view (a deferred event, a child deleted after the view's own destructor ran) does
// nothing instead of calling into a view that is no more.
template <class Host> class TcxHostPointer
{
public:
    TcxHostPointer() = default;
    TcxHostPointer(Host* host, QWidget* widget) : m_host(host), m_widget(widget) {}

    Host* get() const { return m_widget ? m_host : nullptr; }
    Host* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    QWidget* Widget() const { return m_widget; }

private:
    Host* m_host = nullptr;
    QPointer<QWidget> m_widget;
};
