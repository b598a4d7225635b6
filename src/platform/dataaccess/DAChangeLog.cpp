/*
 * Keeps the per-row update status, each row's original values and the order in which rows first
 * changed, and looks up a delta's field names. SetStatus is the one place that moves m_count, so
 * m_count stays equal to the number of rows whose status is not unmodified. Forget goes through
 * SetStatus, while Clear resets every part of the log at once.
 */
#include "platform/dataaccess/DAChangeLog.h"

namespace da {

int TDADelta::IndexOfField(const QString& name) const
{
    for (int i = 0; i < FieldNames.size(); ++i)
        if (FieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Variant TDADelta::OldKeyValue(int change, const QString& keyField) const
{
    const int i = IndexOfField(keyField);
    // An unknown key field, a negative index or an index at or past Count gives Null.
    if (i < 0 || change < 0 || change >= Count())
        return rtl::Null();
    const TDADeltaChange& c = Changes[std::size_t(change)];
    // An insert has no old values, so its new values serve as the key it is known by.
    const QVector<Variant>& values = c.ChangeType == TDAChangeType::ctInsert ? c.NewValues : c.OldValues;
    return values.value(i);
}

void TDAChangeLog::SetStatus(std::uint32_t row, TUpdateStatus s)
{
    // Writing a row past the end grows the vector, and every slot in between starts unmodified.
    if (row >= m_status.size())
        m_status.resize(row + 1, TUpdateStatus::usUnmodified);
    const TUpdateStatus old = m_status[row];
    if (old == s)
        return;
    // Only a move out of unmodified appends to m_order, and a move back only lowers the count. A
    // row that is forgotten and then changed again is therefore appended a second time.
    if (old == TUpdateStatus::usUnmodified) {
        m_order.push_back(row);
        ++m_count;
    } else if (s == TUpdateStatus::usUnmodified) {
        --m_count;
    }
    m_status[row] = s;
}

const QVector<Variant>* TDAChangeLog::Original(std::uint32_t row) const
{
    auto it = m_original.find(row);
    return it == m_original.end() ? nullptr : &it->second;
}

QVector<Variant>& TDAChangeLog::SetOriginal(std::uint32_t row, const QVector<Variant>& values)
{
    return m_original[row] = values;
}

void TDAChangeLog::Forget(std::uint32_t row)
{
    SetStatus(row, TUpdateStatus::usUnmodified);
    m_original.erase(row);
}

void TDAChangeLog::Clear()
{
    // Clear keeps the status vector's size and resets each entry, so rows need no new Resize.
    std::fill(m_status.begin(), m_status.end(), TUpdateStatus::usUnmodified);
    m_original.clear();
    m_order.clear();
    m_count = 0;
}

} // namespace da
