/*
 * Keeps the bound data source and a nesting update lock; a source change made while locked is
 * deferred until the outermost EndUpdate, which then raises DataSourceChanged before UpdateEnded.
 */
#include "platform/widgets/gridbase/CustomGridView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"

TcxCustomGridView::TcxCustomGridView(QWidget* parent) : QWidget(parent)
{
    // Any change to the decoration chain repaints the view.
    m_cellDecorations.OnChanged = [this] { update(); };
}

TcxCustomGridView::~TcxCustomGridView() = default;

da::TDADataTable* TcxCustomGridView::DataTable() const
{
    return m_dataSource ? m_dataSource->DataTable() : nullptr;
}

void TcxCustomGridView::SetDataSource(da::TDADataSource* source)
{
    if (m_dataSource == source)
        return;
    m_dataSource = source;
    if (IsUpdateLocked())
        m_sourceChangedWhileLocked = true;
    else
        DataSourceChanged();
}

void TcxCustomGridView::BeginUpdate()
{
    ++m_updateCount;
}

void TcxCustomGridView::EndUpdate()
{
    // An unmatched EndUpdate is ignored, so the count never drops below zero.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount > 0)
        return;
    if (m_sourceChangedWhileLocked) {
        m_sourceChangedWhileLocked = false;
        DataSourceChanged();
    }
    UpdateEnded();
}
