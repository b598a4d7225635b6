#pragma once
// The in-memory table: fields, records in column storage, a cursor with the browse,
// edit and insert states, the dataset events in the class library's order, sorting by
// IndexFieldNames, a local filter, the change log, lookup and calculated fields.
//
// Event order (as the class library's datasets):
//   Append/Insert: BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Edit:          BeforeEdit, AfterEdit (Edit on an empty table inserts)
//   Post:          BeforePost, (required fields checked), AfterPost
//   Cancel:        BeforeCancel, AfterCancel
//   Delete:        BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
//   moving:        BeforeScroll, AfterScroll (Locate: AfterScroll only when found)
//   OnCalcFields:  whenever a record is read into the cursor or a field of the edited record changes.
// Moving while editing posts a modified record and cancels an unmodified one. First sets
// Bof and Last sets Eof, as in the class library; an empty table is at both.

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DAChangeLog.h"
#include "platform/dataaccess/DADataLink.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DAFilterExpr.h"
#include "platform/dataaccess/DAParams.h"
#include "platform/dataaccess/DAStorage.h"
#include "platform/dataaccess/DATypes.h"
#include "platform/dataaccess/DAWhere.h"

#include <QObject>

#include <memory>
#include <vector>

namespace da {

class TDADataTable : public QObject
{
    Q_OBJECT
public:
    explicit TDADataTable(QObject* owner = nullptr);
    ~TDADataTable() override;

    QString LogicalName() const { return m_logicalName; }
    void SetLogicalName(const QString& name) { m_logicalName = name; }
    TDAAttributes& CustomAttributes() { return m_attributes; }
    const TDAAttributes& CustomAttributes() const { return m_attributes; }

    // Fields. Adding or removing fields needs a closed table.
    TDAField* AddField(const QString& name, TDADataType type, int size = 0,
                       TFieldKind kind = TFieldKind::fkData);
    TDAField* InsertField(int index, const QString& name, TDADataType type, int size = 0,
                          TFieldKind kind = TFieldKind::fkData);
    void RemoveField(TDAField* field);
    void ClearFields();
    int FieldCount() const { return int(m_fields.size()); }
    TDAField* Fields(int index) const { return m_fields.at(std::size_t(index)).get(); }
    TDAField* FindField(const QString& name) const;   // ignoring case; nullptr when missing
    TDAField* FieldByName(const QString& name) const; // EDatabaseError "Field 'X' not found"
    int IndexOfField(const TDAField* field) const
    {
        // A field of this table knows its place; anything else is searched for.
        if (field && field->m_table == this && std::size_t(field->m_index) < m_fields.size() &&
            m_fields[std::size_t(field->m_index)].get() == field)
            return field->m_index;
        return FindFieldIndex(field);
    }
    // The fields of a ";"-separated list, each checked.
    std::vector<TDAField*> FieldList(const QString& names) const;

    // Life cycle. Opening a table with fields gives an empty table; closing drops the records.
    void Open();
    void Close();
    bool Active() const { return m_state != TDatasetState::dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    void CheckActive() const;   // "Cannot perform this operation on a closed dataset"
    void CheckInactive() const; // "Cannot perform this operation on an open dataset"
    TDatasetState State() const { return m_state; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    int MaxRecords() const { return m_maxRecords; }
    void SetMaxRecords(int v) { m_maxRecords = v; }
    TDARemoteUpdateOptions RemoteUpdateOptions() const { return m_remoteUpdateOptions; }
    void SetRemoteUpdateOptions(TDARemoteUpdateOptions o) { m_remoteUpdateOptions = o; }
    // What a remote fetch sends: the table's parameters and where clause.
    TDAParams& Params() { return m_params; }
    const TDAParams& Params() const { return m_params; }
    TDAWhereClause& Where() { return m_where; }
    const TDAWhereClause& Where() const { return m_where; }
    // The adapter of the data service serving the table (not owned); nullptr for a local table.
    TDADataAdapter* DataAdapter() const { return m_dataAdapter; }
    void SetDataAdapter(TDADataAdapter* adapter) { m_dataAdapter = adapter; }
    // Removes every record without logging (the table stays open).
    void EmptyTable();

    // Cursor
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const; // 1-based; 0 when there is no current record
    void SetRecNo(int recNo);
    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark& b) const;
    void GotoBookmark(const TBookmark& b); // EDatabaseError "Record not found" when it is not visible
    void FreeBookmark(const TBookmark&) {}
    // KeyValues: one value for one field, a variant array for several (a one-element array
    // counts as its single value). Unknown fields raise EDatabaseError naming the field.
    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options = {});
    // The result field(s) of the first record whose key fields hold the values; Null when
    // none. Several result fields give a variant array. The cursor does not move.
    Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields) const;

    // Editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }
    bool CanModify() const { return Active() && !m_readOnly; }

    // Data-aware controls
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void AddLink(TDADataLink* link);
    void RemoveLink(TDADataLink* link);

    // Sorting: ascending by the ";"-separated fields; equal keys keep their order.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);
    // Automatic sorting (on by default): a posted or merged record moves to its place in the
    // sort order. Off, changed records stay where they are until it is switched on again,
    // which sorts the records at once (posting a pending edit first).
    bool AutoSort() const { return m_autoSort; }
    void SetAutoSort(bool on);
    // Local filter: the expression and/or OnFilterRecord, applied while Filtered.
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString& text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool v);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions o);
    void Refilter(); // applies the filter again (after OnFilterRecord's conditions changed)

    // Change log
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool v) { m_logChanges = v; }
    bool HasChanges() const { return m_log.Count() > 0; }
    int ChangeCount() const { return m_log.Count(); }
    TUpdateStatus UpdateStatus() const; // of the current record
    TDADelta GetDelta() const;
    // After a successful apply: the log is cleared and deleted records are dropped.
    void CommitChanges();
    // Writes values into the record with that bookmark without logging them (values the
    // server refreshed); a logged update whose fields all equal the merged values is settled.
    void MergeValues(const TBookmark& record, const QStringList& fieldNames, const QVector<Variant>& values);

    // Bulk load of records that come from a source (a server, a file): appended as
    // unchanged records, without events per record; values are converted to the field types.
    void LoadRecords(const QStringList& fieldNames, const std::vector<QVector<Variant>>& rows);
    // The same straight into column storage: count new rows (all Null) are made and fill
    // writes their cells, rows firstRow.. of each BulkColumn, with the column's own kinds of
    // values. When fill throws, the table is left as it was.
    void LoadColumns(std::size_t count, const std::function<void(std::uint32_t firstRow)>& fill);
    TDAColumn& BulkColumn(int fieldIndex) { return m_columns.at(std::size_t(fieldIndex)); }

    // Events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, OnNewRecord, AfterInsert;
    TDataSetNotifyEvent BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost;
    TDataSetNotifyEvent BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnCalcFields;
    TFilterRecordEvent OnFilterRecord;

    // For views: records by visible position (the record being inserted included).
    int ViewCount() const { return int(m_view.size()); }
    int CurrentPosition() const { return m_cur; }
    Variant ViewValue(int position, int fieldIndex) const;
    TBookmark ViewBookmark(int position) const;
    // A counter that changes whenever records change; lookup caches compare it.
    quint64 Version() const { return m_version; }
    // Bytes held by the record storage.
    std::size_t MemoryBytes() const;

    // Used by TDAField.
    Variant FieldValue(const TDAField* field) const;
    void SetFieldValue(const TDAField* field, const Variant& value);
    Variant FieldOldValue(const TDAField* field) const;
    void FieldLayoutChanged();

private:
    int FindFieldIndex(const TDAField* field) const;
    class TRowRecord;
    friend class TRowRecord;

    std::uint32_t NewRow();
    void Reserve(std::size_t rows);
    Variant Cell(int field, std::uint32_t row) const;
    // The record being edited or inserted is built in a row of the column storage: an
    // inserted record in its own new row (it is no record until posted), an edited one in a
    // scratch copy of its row that a post writes back. Reading, writing, calculating and
    // checking the edited record is thus reading and writing that row.
    std::uint32_t CopyOfRow(std::uint32_t row);
    void WriteBack(std::uint32_t row, std::uint32_t edited, bool logging);
    void FreeRow(std::uint32_t row);
    Variant LookupCell(const TDAField* f, const std::function<Variant(int)>& read) const;
    QVector<Variant> RowValues(std::uint32_t row) const;
    int CompareField(int field, std::uint32_t a, std::uint32_t b) const;
    // A text sort key's cheap part: Null first, then the first characters.
    struct TTextKey
    {
        std::uint32_t notNull;
        std::uint64_t prefix;
        auto operator<=>(const TTextKey&) const = default;
    };
    struct TSortPrefixes;
    int CompareRows(std::uint32_t a, std::uint32_t b, const TSortPrefixes* prefixes = nullptr) const;
    void SortView();
    bool Accepts(std::uint32_t row) const;
    int SortedPosition(std::uint32_t row) const;
    void RebuildView();
    void ResetView(bool keepCurrent);
    void CalcRow(std::uint32_t row);
    void ApplyDefaults();
    void CheckRequired() const;
    void CheckCanModify() const;
    void ScrollTo(int position, bool bof, bool eof);
    // Most notifications come while controls are disabled or no control is attached.
    void Notify(TDataEvent e, int a = -1)
    {
        if (m_disableCount > 0)
            m_missedEvents = true;
        else if (!m_links.empty())
            NotifyLinks(e, a);
    }
    void NotifyLinks(TDataEvent e, int a);
    void FireIf(const TDataSetNotifyEvent& e)
    {
        if (e)
            e(this);
    }
    void SetState(TDatasetState s);
    void DropPendingInsert();
    void StartInsert(bool append);
    void RenumberFields();
    void LogEdit(std::uint32_t row, std::uint32_t edited, bool logging);
    // Apply on post: each posted or deleted record goes to the adapter at once.
    bool SendsOnPost() const;
    void SendChange();
    struct TLogEntry
    {
        TUpdateStatus status = TUpdateStatus::usUnmodified;
        bool hasOriginal = false;
        QVector<Variant> original;
    };
    TLogEntry SaveLogEntry(std::uint32_t row) const;
    void RestoreLogEntry(std::uint32_t row, const TLogEntry& e);
    std::int64_t RankAfter(int position) const;
    bool Logged(int fieldIndex) const;
    // The view's position of a row (-1: not visible). Once a bookmark was looked up the view
    // keeps an index of positions by row, updated as records come and go, so visiting
    // records by bookmark costs no scan; a rebuilt view drops it until the next look-up.
    int FindInView(std::uint32_t row) const;
    int PositionOfBookmark(const TBookmark& b) const;
    void IndexView() const;
    void RenumberView(std::size_t from);
    void ViewInsert(int position, std::uint32_t row);
    void ViewErase(int position);
    std::vector<std::uint32_t> MatchRows(const std::vector<TDAField*>& fields, const QVector<Variant>& values,
                                         TLocateOptions options, bool firstOnly) const;

    QString m_logicalName;
    TDAAttributes m_attributes;
    std::vector<std::unique_ptr<TDAField>> m_fields;
    std::vector<TDAColumn> m_columns;
    TPodArray<std::int64_t> m_rank; // natural order of each row
    std::int64_t m_maxRank = 0;
    TPodArray<std::uint8_t> m_dead;              // 1: the row is not a record (deleted or never posted)
    std::uint32_t m_rows = 0;                    // rows allocated
    std::vector<std::uint32_t> m_view;           // visible rows in order
    mutable std::vector<std::int32_t> m_viewPos; // position of each row in m_view, -1 when absent
    mutable bool m_viewIndexed = false;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    TDatasetState m_state = TDatasetState::dsInactive;
    std::uint32_t m_editRow = 0;   // the record being edited or inserted
    std::uint32_t m_bufferRow = 0; // the row holding its cells while editing
    TBookmark m_beforeInsert;
    bool m_modified = false;
    bool m_inCalc = false;
    std::uint32_t m_contextRow = 0; // the row that dsCalcFields reads
    bool m_readOnly = false;
    int m_maxRecords = -1;
    TDARemoteUpdateOptions m_remoteUpdateOptions;
    TDAParams m_params;
    TDAWhereClause m_where;
    TDADataAdapter* m_dataAdapter = nullptr;
    int m_disableCount = 0;
    bool m_missedEvents = false;
    std::vector<TDADataLink*> m_links;
    QString m_indexFieldNames;
    bool m_autoSort = true;
    std::vector<int> m_sortFields;
    QString m_filterText;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    std::unique_ptr<TDAFilterExpr> m_filterExpr;
    bool m_logChanges = true;
    TDAChangeLog m_log;
    quint64 m_version = 1;
};

} // namespace da
