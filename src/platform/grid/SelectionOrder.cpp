/*
 * Keeps a selection in two containers that every change updates together: a hash set of record ids
 * answers IsSelected, and a vector of bookmarks keeps the selection order. Select appends only new
 * valid records, and Toggle, SelectRange and SelectOnly build on it.
 */
#include "platform/grid/SelectionOrder.h"

#include "platform/dataaccess/DADataTable.h"

#include <algorithm>

namespace grid {

void TSelectionOrder::Select(da::TBookmark record)
{
    if (!record.IsValid() || m_set.contains(record.id))
        return;
    m_set.insert(record.id);
    m_order.push_back(record);
}

void TSelectionOrder::Deselect(da::TBookmark record)
{
    if (!m_set.remove(record.id))
        return;
    // The set held the id, so the bookmark is in the vector and find does not return end.
    m_order.erase(std::find(m_order.begin(), m_order.end(), record));
}

void TSelectionOrder::Toggle(da::TBookmark record)
{
    if (IsSelected(record))
        Deselect(record);
    else
        Select(record);
}

void TSelectionOrder::SelectRange(const std::vector<da::TBookmark>& recordsFromAnchor)
{
    for (const da::TBookmark& b : recordsFromAnchor)
        Select(b);
}

void TSelectionOrder::Clear()
{
    m_order.clear();
    m_set.clear();
}

void TSelectionOrder::SelectOnly(da::TBookmark record)
{
    Clear();
    Select(record);
}

void TSelectionOrder::Prune(const da::TDADataTable& table)
{
    std::vector<da::TBookmark> kept;
    kept.reserve(m_order.size());
    for (const da::TBookmark& b : m_order)
        if (table.BookmarkValid(b))
            kept.push_back(b);
        else
            m_set.remove(b.id);
    // Swapping leaves the surviving records in their old relative order.
    m_order.swap(kept);
}

} // namespace grid
