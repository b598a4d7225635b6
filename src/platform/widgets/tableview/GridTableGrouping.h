#pragma once
// Grouping, summaries and menus of a table view (seen through TcxGridTableHost): the view's rows become the
// grid core's group model shown as flat rows (group rows open and close in place), the group-by box goes into
// the view's box area, the footer and group summaries come from the columns' Summary settings, the columns'
// GroupIndex groups the view when it is built, and the header menu, the filter drop-downs and the column
// chooser are the grid's standard ones. The view makes one and binds it each time its models are rebuilt.

#include "platform/gui/GridExport.h"
#include "platform/widgets/tableview/GridRowMap.h"
#include "platform/widgets/tableview/GridTableHost.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class TcxColumnChooser;
class TcxGridPopupMenu;
class TcxGroupByBox;

namespace da {
class TDATableModel;
}
namespace grid {
class TGridFlatGroupModel;
}

class TcxGridTableGrouping : public QObject, public IcxGridRowMap
{
    Q_OBJECT
public:
    explicit TcxGridTableGrouping(TcxGridTableHost* view);
    ~TcxGridTableGrouping() override;

    // New table model: the rows are grouped over it and installed as the view's rows.
    void Bind(da::TDATableModel* tableModel);
    // The columns' GroupIndex, summaries and the view's options, after a build or a change.
    void ApplyColumns();
    // The view's options that shape the rows: group footers.
    void ApplyOptions();
    // Whether a column's data cells are hidden because it groups the view (the view's
    // ColumnHidingOnGrouping).
    bool HidesColumn(int modelColumn) const;

    grid::TGridGroupModel* Groups() const { return m_groups.get(); }
    grid::TGridFlatGroupModel* Rows() const { return m_rows.get(); }
    TcxGroupByBox* GroupByBox() const;
    TcxGridPopupMenu* PopupMenu() const { return m_menu; }
    TcxColumnChooser* ColumnChooser() const;
    std::unique_ptr<gui::IExportSource> ExportSource() const;

    // IcxGridRowMap
    QAbstractItemModel* DisplayModel() override;
    int SourceRowOf(const QModelIndex& displayIndex) const override;
    QModelIndex DisplayIndexOf(int sourceRow, int column) const override;
    int RecordCount() const override;
    void SetRowFilter(const grid::TGridRowFilter& filter) override;
    const grid::TGridRowFilter& RowFilter() const override;
    void SetSortColumns(const std::vector<grid::TSortColumn>& columns) override;
    const std::vector<grid::TSortColumn>& SortColumns() const override;
    bool IsGroupRow(const QModelIndex& index) const override;
    int GroupLevel(const QModelIndex& index) const override;
    void ExpandAll() override;
    void CollapseAll() override;

private:
    void HookView();
    void SiteClicked(const QModelIndex& index);

    TcxHostPointer<TcxGridTableHost> m_view;
    std::unique_ptr<grid::TGridGroupModel> m_groups;
    std::unique_ptr<grid::TGridFlatGroupModel> m_rows;
    QPointer<TcxGroupByBox> m_box;
    TcxGridPopupMenu* m_menu = nullptr;
    QPointer<TcxColumnChooser> m_chooser;
    class TcxHeaderDragHandler* m_dragHandler = nullptr;
    grid::TGridRowFilter m_noFilter;
    std::vector<grid::TSortColumn> m_noSort;
};
