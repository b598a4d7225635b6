#pragma once
// The rows a grid view shows, in display order, over the table model's rows. The view and
// its data controller only talk to this interface, so the model in the middle can be
// replaced: the flat rows model (view-side sorting and filter) is the default; grouping puts
// its own model (with group rows) there through TcxGridDBTableView::SetRowMap.

#include "platform/grid/GridGroupModel.h"
#include "platform/grid/GridRowFilter.h"

#include <QAbstractItemModel>

#include <vector>

class IcxGridRowMap
{
public:
    virtual ~IcxGridRowMap() = default;
    // The model the view's rows show; its columns are the table model's (column k is field k).
    virtual QAbstractItemModel* DisplayModel() = 0;
    // The table model's row of a display index; -1 for a row that is no record (a group row).
    virtual int SourceRowOf(const QModelIndex& displayIndex) const = 0;
    // The display index of a table-model row; invalid when the filter or a collapsed group
    // hides it.
    virtual QModelIndex DisplayIndexOf(int sourceRow, int column) const = 0;
    // Records that pass the view filter.
    virtual int RecordCount() const = 0;
    virtual void SetRowFilter(const grid::TGridRowFilter& filter) = 0;
    virtual const grid::TGridRowFilter& RowFilter() const = 0;
    virtual void SetSortColumns(const std::vector<grid::TSortColumn>& columns) = 0;
    virtual const std::vector<grid::TSortColumn>& SortColumns() const = 0;
    // Group rows and their expanded state: none in a flat map.
    virtual bool IsGroupRow(const QModelIndex&) const { return false; }
    virtual int GroupLevel(const QModelIndex&) const { return 0; }
    virtual void ExpandAll() {}
    virtual void CollapseAll() {}
};
