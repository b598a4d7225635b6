#pragma once
// The change log of a table: which records were inserted, updated or deleted since the
// last successful apply, with the values they had before, and the delta built from it.

#include "platform/dataaccess/DATypes.h"

#include <QStringList>
#include <QVector>

#include <unordered_map>
#include <vector>

namespace da {

enum class TDAChangeType { ctInsert, ctUpdate, ctDelete };
enum class TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };

struct TDADeltaChange
{
    TDAChangeType ChangeType = TDAChangeType::ctInsert;
    TBookmark RecID;
    QVector<Variant> OldValues; // by TDADelta::FieldNames; empty for an insert
    QVector<Variant> NewValues; // by TDADelta::FieldNames; empty for a delete
    QStringList ChangedFields;  // for an update: the logged fields whose value changed
};

struct TDADelta
{
    QString LogicalName;
    QStringList FieldNames; // key fields and every data field that logs changes
    QStringList KeyFieldNames;
    std::vector<TDADeltaChange> Changes;

    int Count() const { return int(Changes.size()); }
    int IndexOfField(const QString& name) const;
    // The value of a key field before the change (the current one for an insert).
    Variant OldKeyValue(int change, const QString& keyField) const;
};

// Book-keeping per row id; the table decides what to record.
class TDAChangeLog
{
public:
    TUpdateStatus Status(std::uint32_t row) const
    {
        return row < m_status.size() ? m_status[row] : TUpdateStatus::usUnmodified;
    }
    void Resize(std::size_t rows) { m_status.resize(rows, TUpdateStatus::usUnmodified); }
    void SetStatus(std::uint32_t row, TUpdateStatus s);
    // The record as it was when its first logged change happened (data fields by index).
    const QVector<Variant>* Original(std::uint32_t row) const;
    QVector<Variant>& SetOriginal(std::uint32_t row, const QVector<Variant>& values);
    void Forget(std::uint32_t row); // drops the row from the log
    const std::vector<std::uint32_t>& Order() const { return m_order; }
    int Count() const { return m_count; }
    void Clear();

private:
    std::vector<TUpdateStatus> m_status;
    std::unordered_map<std::uint32_t, QVector<Variant>> m_original;
    std::vector<std::uint32_t> m_order; // rows in the order of their first change (may hold forgotten rows)
    int m_count = 0;
};

} // namespace da
