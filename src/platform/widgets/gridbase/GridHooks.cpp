/*
 * Two ordered callback chains addressed by integer handles that start at 1 and grow by one with
 * each add, so a chain never hands out the same handle twice. The decoration chain stores
 * decorators and column painters in one vector, telling them apart by which function is set, and
 * calls OnChanged after each add and each successful removal. The key chain keeps handle and
 * handler pairs and runs over a copy of them.
 */
#include "platform/widgets/gridbase/GridHooks.h"

#include <algorithm>

TcxCellDecorationChain::THandle TcxCellDecorationChain::AddDecorator(TDecorator decorator)
{
    const THandle handle = m_next++;
    // Column -1 marks a decorator; its painter stays empty.
    m_entries.push_back({handle, -1, std::move(decorator), {}});
    if (OnChanged)
        OnChanged();
    return handle;
}

TcxCellDecorationChain::THandle TcxCellDecorationChain::AddPainter(int column, TPainter painter)
{
    const THandle handle = m_next++;
    // A painter entry leaves the decorator empty, so Decorate skips it.
    m_entries.push_back({handle, column, {}, std::move(painter)});
    if (OnChanged)
        OnChanged();
    return handle;
}

bool TcxCellDecorationChain::Remove(THandle handle)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [handle](const Entry& e) { return e.handle == handle; });
    // An unknown handle returns false without raising OnChanged.
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    if (OnChanged)
        OnChanged();
    return true;
}

void TcxCellDecorationChain::Decorate(const TcxCellContext& cell, TcxCellStyle& style) const
{
    // Every decorator runs, none can stop the rest; painter entries are skipped.
    for (const Entry& e : m_entries)
        if (e.decorator)
            e.decorator(cell, style);
}

bool TcxCellDecorationChain::Paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const TcxCellContext& cell) const
{
    // The first painter of this column that returns true ends the search; painters of other
    // columns are never called.
    for (const Entry& e : m_entries)
        if (e.painter && e.column == cell.Column && e.painter(painter, option, cell))
            return true;
    return false;
}

bool TcxCellDecorationChain::HasPainter(int column) const
{
    // True if any painter is registered for the column, whether or not it would paint.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [column](const Entry& e) { return e.painter && e.column == column; });
}

TcxEditKeyChain::THandle TcxEditKeyChain::Add(THandler handler)
{
    const THandle handle = m_next++;
    // The handle is the next counter value, as in the decoration chain.
    m_entries.emplace_back(handle, std::move(handler));
    return handle;
}

bool TcxEditKeyChain::Remove(THandle handle)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [handle](const auto& e) { return e.first == handle; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

bool TcxEditKeyChain::Dispatch(const TcxEditKeyContext& key) const
{
    // A copy: a handler may remove itself (a wrapper unhooking) while it runs.
    const auto entries = m_entries;
    // The first handler that returns true stops the dispatch; empty handlers are skipped.
    for (const auto& e : entries)
        if (e.second && e.second(key))
            return true;
    return false;
}
