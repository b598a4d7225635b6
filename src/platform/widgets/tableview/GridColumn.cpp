#include "platform/widgets/tableview/GridColumn.h"

#include "platform/widgets/tableview/GridTableView.h"

TcxGridColumn::TcxGridColumn(TcxGridDBTableView* view) : QObject(view), m_view(view) {}

TcxGridColumn::~TcxGridColumn() = default;

void TcxGridColumn::Changed()
{
    if (m_view)
        m_view->ColumnChanged(this);
}

void TcxGridColumn::SetFieldName(const QString& name)
{
    m_binding.FieldName = name;
    if (m_view)
        m_view->ResolveColumn(this);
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
    if (!m_view)
        return -1;
    for (int i = 0; i < m_view->ColumnCount(); ++i)
        if (m_view->Columns(i) == this)
            return i;
    return -1;
}

void TcxGridColumn::SetIndex(int index)
{
    if (m_view)
        m_view->MoveColumn(this, index);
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
    if (m_sortOrder == order)
        return;
    m_sortOrder = order;
    if (m_view)
        m_view->ColumnSortChanged(this);
}

void TcxGridColumn::SetGroupIndex(int index)
{
    m_groupIndex = index < 0 ? -1 : index;
    Changed();
}

bool TcxGridColumn::CanEdit() const
{
    return m_view && m_view->OptionsData().Editing && m_options.Editing && CanFocus();
}

bool TcxGridColumn::CanFocus() const
{
    return m_visible && m_options.Focusing && m_modelColumn >= 0;
}
