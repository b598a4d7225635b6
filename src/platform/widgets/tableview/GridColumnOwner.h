#pragma once
// What a column asks of the view that holds it. The table view implements it, so a column
// (GridColumn.h) needs nothing of the view's header, while the view's header includes the
// column's.

class QObject;
class TcxGridColumn;
class TcxGridDBTableView;

class IcxGridColumnOwner
{
public:
    // The view as the column's users see it (TcxGridColumn::GridView), and as the column's
    // QObject parent.
    virtual TcxGridDBTableView* ColumnView() = 0;
    virtual QObject* ColumnParent() = 0;
    // A setting of the column changed (caption, width, editor, visibility, grouping).
    virtual void ColumnChanged(TcxGridColumn* column) = 0;
    // The column's field name changed: the view finds the table model's column for it.
    virtual void ResolveColumn(TcxGridColumn* column) = 0;
    // The column's place among the view's columns; -1 when it is none of them.
    virtual int ColumnIndex(const TcxGridColumn* column) const = 0;
    virtual void MoveColumn(TcxGridColumn* column, int index) = 0;
    virtual void ColumnSortChanged(TcxGridColumn* column) = 0;
    // Whether the view's data options let cells be edited.
    virtual bool ColumnsEditable() const = 0;

protected:
    ~IcxGridColumnOwner() = default;
};
