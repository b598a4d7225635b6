/*
 * Keeps a column's settings and reports each change to the view through IcxGridColumnOwner; most
 * setters store the value and then call Changed. After construction every call to the view goes
 * through Owner(), which gives nullptr once the view's QObject is gone, so a column that outlives
 * its view only stores values.
 */
#include "platform/widgets/tableview/GridColumn.h"

#include "platform/widgets/tableview/GridColumnOwner.h"

#include <algorithm>

// m_viewAlive watches the same object that becomes the column's QObject parent, so GridView and
// Owner stop answering when it is destroyed.
TcxGridColumn::TcxGridColumn(IcxGridColumnOwner* owner)
    : QObject(owner->ColumnParent()), m_owner(owner), m_view(owner->ColumnView()),
      m_viewAlive(owner->ColumnParent())
{
}

TcxGridColumn::~TcxGridColumn() = default;

void TcxGridColumn::Changed()
{
    if (IcxGridColumnOwner* owner = Owner())
        owner->ColumnChanged(this);
}

void TcxGridColumn::SetFieldName(const QString& name)
{
    // The name is stored before ResolveColumn so the owner sees the new name, and Changed comes
    // last so the refresh follows the lookup.
    m_binding.FieldName = name;
    if (IcxGridColumnOwner* owner = Owner())
        owner->ResolveColumn(this);
    Changed();
}

void TcxGridColumn::SetCaption(const QString& caption)
{
    m_caption = caption;
    Changed();
}

void TcxGridColumn::SetHeaderAlignment(Qt::Alignment alignment)
{
    m_headerAlignment = alignment;
    Changed();
}

void TcxGridColumn::SetWidth(int width)
{
    // Negative widths are clamped: SetWidth(-5) stores 0.
    m_width = std::max(width, 0);
    Changed();
}

void TcxGridColumn::SetVisible(bool visible)
{
    m_visible = visible;
    Changed();
}

int TcxGridColumn::Index() const
{
    const IcxGridColumnOwner* owner = Owner();
    return owner ? owner->ColumnIndex(this) : -1;
}

void TcxGridColumn::SetIndex(int index)
{
    if (IcxGridColumnOwner* owner = Owner())
        owner->MoveColumn(this, index);
}

void TcxGridColumn::SetProperties(std::unique_ptr<TcxCustomEditProperties> properties)
{
    m_properties = std::move(properties);
    Changed();
}

void TcxGridColumn::SetRecordProperties(TcxEditDelegate::TRecordProperties callback)
{
    m_recordProperties = std::move(callback);
    Changed();
}

void TcxGridColumn::SetSortOrder(TcxDataSortOrder order)
{
    // Unlike the other setters, an unchanged order returns early, and a change calls
    // ColumnSortChanged instead of Changed.
    if (m_sortOrder == order)
        return;
    m_sortOrder = order;
    if (IcxGridColumnOwner* owner = Owner())
        owner->ColumnSortChanged(this);
}

void TcxGridColumn::SetGroupIndex(int index)
{
    // Any negative index is stored as -1, the not-grouped value.
    m_groupIndex = index < 0 ? -1 : index;
    Changed();
}

bool TcxGridColumn::CanEdit() const
{
    const IcxGridColumnOwner* owner = Owner();
    return owner && owner->ColumnsEditable() && m_options.Editing && CanFocus();
}

bool TcxGridColumn::CanFocus() const
{
    // A column with no model column (-1) can never be focused, and so CanEdit is false for it too.
    return m_visible && m_options.Focusing && m_modelColumn >= 0;
}
