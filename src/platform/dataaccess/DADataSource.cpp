/*
 * Passes a table's notifications on to its own links and to the OnStateChange and OnDataChange
 * handlers, and keeps its entry in the table's link list in step with the table it points at.
 * Changing the table, or switching the source on or off, is reported as a reset around the change.
 * Edit decides whether a control may write a value.
 */
#include "platform/dataaccess/DADataSource.h"

#include "platform/dataaccess/DADataTable.h"

namespace da {

TDADataSource::TDADataSource(QObject* owner, TDADataTable* table) : QObject(owner)
{
    SetDataTable(table);
}

TDADataSource::~TDADataSource()
{
    // Unregisters so the table never calls back into a destroyed source, and because m_table is a
    // QPointer, a table that is already gone reads as null here.
    if (m_table)
        m_table->RemoveLink(this);
}

void TDADataSource::SetDataTable(TDADataTable* table)
{
    if (m_table == table)
        return;
    // Links get the before and after reset calls around the swap even when the old or new table is
    // null.
    DataEvent(TDataEvent::deBeforeReset, -1);
    if (m_table)
        m_table->RemoveLink(this);
    m_table = table;
    if (m_table)
        m_table->AddLink(this);
    DataEvent(TDataEvent::deAfterReset, -1);
    DataEvent(TDataEvent::deStateChanged, -1);
}

void TDADataSource::SetEnabled(bool v)
{
    if (m_enabled == v)
        return;
    // Sent straight to the links because DataEvent drops every event while the source is disabled,
    // and one of these two calls is always made in the disabled state. Copies guard the loop
    // against links that add or remove themselves.
    for (TDADataLink* l : std::vector<TDADataLink*>(m_links))
        l->DataEvent(TDataEvent::deBeforeReset, -1);
    m_enabled = v;
    for (TDADataLink* l : std::vector<TDADataLink*>(m_links))
        l->DataEvent(TDataEvent::deAfterReset, -1);
}

bool TDADataSource::Edit()
{
    if (!m_table || !m_table->Active())
        return false;
    const TDatasetState s = m_table->State();
    if (s == TDatasetState::dsEdit || s == TDatasetState::dsInsert)
        return true;
    if (!m_autoEdit || !m_table->CanModify())
        return false;
    m_table->Edit();
    // The state is checked again after Edit rather than assumed, so the result is true only if the
    // table really entered edit or insert.
    return m_table->State() == TDatasetState::dsEdit || m_table->State() == TDatasetState::dsInsert;
}

void TDADataSource::AddLink(TDADataLink* link)
{
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TDADataSource::RemoveLink(TDADataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void TDADataSource::DataEvent(TDataEvent event, int a)
{
    // While disabled, neither the links nor the handlers hear anything.
    if (!m_enabled)
        return;
    for (TDADataLink* l : std::vector<TDADataLink*>(m_links))
        l->DataEvent(event, a);
    if (event == TDataEvent::deStateChanged && OnStateChange)
        OnStateChange(this);
    // OnDataChange covers a changed record, a new current record and a full reset, but not the row
    // insert and remove pairs.
    if ((event == TDataEvent::deRecordChanged || event == TDataEvent::deScrolled ||
         event == TDataEvent::deAfterReset) &&
        OnDataChange)
        OnDataChange(this);
}

} // namespace da
