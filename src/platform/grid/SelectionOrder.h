#pragma once
// The selected records of a view in the order the user selected them (printing and the
// loops over selected rows go in that order). Records are kept by bookmark, so inserts,
// deletes and sorting elsewhere in the table do not disturb the list.

#include "platform/dataaccess/DATypes.h"

#include <QSet>

#include <vector>

namespace da {
class TDADataTable;
}

namespace grid {

class TSelectionOrder
{
public:
    // Adds the record at the end of the order; a record already selected keeps its place.
    void Select(da::TBookmark record);
    void Deselect(da::TBookmark record);
    // Ctrl+click: selected records leave, the others join at the end.
    void Toggle(da::TBookmark record);
    // Shift+click: the records from the anchor to the target, in that direction, join the
    // order after the ones already there.
    void SelectRange(const std::vector<da::TBookmark>& recordsFromAnchor);
    void Clear();
    // A plain click: only this record.
    void SelectOnly(da::TBookmark record);

    bool IsSelected(da::TBookmark record) const { return m_set.contains(record.id); }
    int Count() const { return int(m_order.size()); }
    const std::vector<da::TBookmark>& Records() const { return m_order; }
    // Drops records that are no longer visible in the table (deleted or filtered out).
    void Prune(const da::TDADataTable& table);

private:
    std::vector<da::TBookmark> m_order;
    QSet<std::uint32_t> m_set;
};

} // namespace grid
