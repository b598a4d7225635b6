#pragma once
// Table rules: C++ a service registers by name and a logical table names in its definition
// (`rule = Name`, core/DataDefinitions.h). UpdateData runs the table's rule once per change,
// inside the delta's transaction and before the change is written, with the session, the
// stored row and the new values. A rule refuses the change (the whole delta rolls back and the
// client gets its message), limits the columns the client may change, or sets columns itself
// (written whatever the client sent and sent back to it as refreshed values).
//
// On SQLite a delta of a table with a rule holds the write lock from its first statement; on
// PostgreSQL the stored row is read FOR UPDATE, so the rule decides on a row nobody else changes
// before the commit. Rows the rule reads itself to decide on (a bill's header for its lines)
// are locked with ForUpdate(). Operator, office and time belong in stamped columns
// (`session=`), not in rules.

#include "core/DataDefinitions.h"
#include "core/DataService.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>

namespace ozyserver {

class TableRuleChange
{
public:
    // stored: by lower-case field name, every field with an update column (update, delete);
    // sent: the client's values by lower-case field name (insert: the fields sent; update: the
    // changed ones).
    TableRuleChange(da::TDAChangeType kind, const TableDefinition& table, const CallerInfo& caller,
                    QSqlDatabase& connection, QHash<QString, rtl::Variant> stored,
                    QHash<QString, rtl::Variant> sent);

    da::TDAChangeType Kind() const { return m_kind; }
    bool IsInsert() const { return m_kind == da::TDAChangeType::ctInsert; }
    bool IsUpdate() const { return m_kind == da::TDAChangeType::ctUpdate; }
    bool IsDelete() const { return m_kind == da::TDAChangeType::ctDelete; }
    const TableDefinition& Table() const { return m_table; }
    const CallerInfo& Caller() const { return m_caller; }
    // The delta's transaction.
    QSqlDatabase& Connection() const { return m_connection; }
    bool IsPostgreSQL() const;
    // " FOR UPDATE" on PostgreSQL, empty on SQLite (whose write lock is held already): append
    // it to a select whose rows the rule decides on.
    QString ForUpdate() const;

    // The stored row's value, typed as the field; Null on insert and for a field the row has
    // no column for.
    rtl::Variant Stored(const QString& field) const;
    // What the row will hold: the rule's Set value, else the client's (insert: sent; update:
    // changed), else the stored one.
    rtl::Variant Value(const QString& field) const;
    // Whether the client changes the field: on insert it sends a value that is not Null, on
    // update a value other than the stored one.
    bool Changes(const QString& field) const;

    // The server writes this value into the field, whatever the client sent (insert and update
    // only). The field needs an update column: a read-only one names it (`readonly column=X`);
    // stamped and generated fields are the engine's.
    void Set(const QString& field, const rtl::Variant& value);
    // Every field the client changes must be one of these (fields the rule Set, stamped
    // fields and an insert's keys excepted); checked when the rule returns. `message` is the
    // refusal, with %1 for the field's name; empty: "表 <table> 的字段 <field> 不能修改".
    void LimitTo(const QStringList& fields, const QString& message = {});
    [[noreturn]] void Refuse(const QString& message) const;

    // For the engine: the fields the rule set, in the order it set them, and the limit check.
    const std::vector<std::pair<const FieldDefinition*, rtl::Variant>>& SetValues() const { return m_set; }
    const rtl::Variant* SetValue(const QString& field) const;
    void CheckLimits() const;

private:
    const FieldDefinition& Field(const QString& name) const;

    da::TDAChangeType m_kind;
    const TableDefinition& m_table;
    CallerInfo m_caller;
    QSqlDatabase& m_connection;
    QHash<QString, rtl::Variant> m_stored;
    QHash<QString, rtl::Variant> m_sent;
    std::vector<std::pair<const FieldDefinition*, rtl::Variant>> m_set;
    bool m_limited = false;
    QSet<QString> m_allowed; // lower-case
    QString m_limitMessage;
};

// TableRule, the function a service registers (DataServices::RegisterTableRule), is declared
// in core/DataService.h.

} // namespace ozyserver
