/*
 * Builds and writes change-log rows. ChangeLogEntryFor turns one change of a client delta into a
 * ChangeLogEntry, preferring the values the server wrote over the client's. The client's values
 * are converted to each field's type through Typed. ChangeLogValues renders the before and after
 * maps as compact JSON through JsonValue. WriteChangeLog checks the log table name and inserts one
 * row with the fixed ChangeLogColumns on the caller's connection. LogDeltaChange chains the two
 * and returns the entry it wrote.
 */
#include "core/ChangeLog.h"

#include "core/DataValues.h"
#include "core/Database.h"
#include "core/KeptStatements.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Decimal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ozyserver {

namespace {

// Maps a variant to JSON. Integer types become JSON numbers through long long. Dates use the log's
// fixed text formats. Currency and Decimal become their own text rather than a double, so no
// digits are rounded away. Byte arrays become Base64, and anything else becomes VarToStr text.
QJsonValue JsonValue(const QVariant& v)
{
    // Empty and null variants both become JSON null, so a NULL column shows as null in OldValues
    // or NewValues.
    if (rtl::VarIsEmptyOrNull(v))
        return QJsonValue::Null;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        break;
    }
    if (v.canConvert<rtl::Currency>() && v.metaType() == QMetaType::fromType<rtl::Currency>())
        return v.value<rtl::Currency>().ToString();
    if (v.metaType() == QMetaType::fromType<rtl::Decimal>())
        return v.value<rtl::Decimal>().ToString();
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toBase64());
    return rtl::VarToStr(v);
}

// The client's value as the field's type, so that the log reads as the database does; a
// value that does not convert (a delete's non-key columns are not checked) stays as sent.
rtl::Variant Typed(const FieldDefinition& f, const rtl::Variant& v)
{
    try {
        // A conversion that throws is not an error here. The log keeps the value as the client
        // sent it.
        return ToType(v, f.Schema.DataType, f.Schema.Name);
    } catch (const rtl::Exception&) {
        return v;
    }
}

} // namespace

QStringList ChangeLogColumns()
{
    return {QStringLiteral("TableName"), QStringLiteral("KeyValue"), QStringLiteral("ChangeKind"),
            QStringLiteral("OpID"),      QStringLiteral("OfficeID"), QStringLiteral("ChangeTime"),
            QStringLiteral("OldValues"), QStringLiteral("NewValues")};
}

QString ChangeLogValues(const QVariantMap& values)
{
    // An empty map gives an empty string, which WriteChangeLog stores as SQL NULL for that side.
    if (values.isEmpty())
        return {};
    QJsonObject o;
    for (auto it = values.begin(); it != values.end(); ++it)
        o.insert(it.key(), JsonValue(it.value()));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void WriteChangeLog(QSqlDatabase& db, const QString& logTable, const ChangeLogEntry& e)
{
    // The table name is spliced into the SQL text, not bound, so it must be a plain identifier.
    // Anything else is refused before a statement is built.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(logTable).hasMatch())
        throw EDataServiceError(QStringLiteral("不是合法的名称: %1").arg(logTable));
    // A default-constructed, invalid Time means the server's current local time at the moment of
    // writing.
    const QDateTime time = e.Time.isValid() ? e.Time : QDateTime::currentDateTime();
    const QString oldValues = ChangeLogValues(e.OldValues);
    const QString newValues = ChangeLogValues(e.NewValues);
    const QStringList columns = ChangeLogColumns();
    // The operator and office columns take no NULL: a call without them logs ''.
    auto text = [](const QString& v) { return v.isNull() ? QStringLiteral("") : v; };
    const QVariantList values{e.TableName,
                              e.KeyValue,
                              e.Operation,
                              text(e.OpID),
                              text(e.OfficeID),
                              time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                              oldValues.isEmpty() ? QVariant() : QVariant(oldValues),
                              newValues.isEmpty() ? QVariant() : QVariant(newValues)};
    QSqlQuery q(db);
    // With the eight columns this builds INSERT INTO <log> (TableName, KeyValue, ..., NewValues)
    // VALUES (?, ?, ?, ?, ?, ?, ?, ?). The values above bind in the same order, so both lists must
    // keep ChangeLogColumns' order.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(logTable, columns.join(QStringLiteral(", ")),
                                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // A refused insert raises EDataServiceError carrying the database's error, leaving the caller
    // to deal with its transaction.
    if (!ExecKept(q, sql, values))
        throw EDataServiceError(
            DatabaseFailure(QStringLiteral("记录 %1 的修改日志失败").arg(e.TableName), q.lastError()));
}

ChangeLogEntry ChangeLogEntryFor(const TableDefinition& table, const da::TDADelta& delta,
                                 const da::TDADeltaChange& change, const CallerInfo& caller,
                                 const da::TDAChangeResult& applied)
{
    ChangeLogEntry e;
    e.TableName = table.Name;
    e.OpID = caller.OpID;
    e.OfficeID = caller.OfficeID;
    const bool insert = change.ChangeType == da::TDAChangeType::ctInsert;
    const bool remove = change.ChangeType == da::TDAChangeType::ctDelete;
    // Any change type other than insert or delete is logged as an update.
    e.Operation = insert   ? QStringLiteral("insert")
                  : remove ? QStringLiteral("delete")
                           : QStringLiteral("update");
    // Finds a column among the values the server applied, ignoring case. It returns -1 when the
    // server wrote nothing for that column.
    auto written = [&](const QString& name) -> int {
        for (int i = 0; i < applied.FieldNames.size(); ++i)
            if (applied.FieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // The row's values after the change: what the server wrote, else the client's.
    auto newValue = [&](const FieldDefinition& f) -> rtl::Variant {
        const int w = written(f.Schema.Name);
        if (w >= 0)
            return applied.Values.value(w);
        // A field missing from the delta gives Null. A field present in the delta is converted to
        // the field's type.
        const int i = delta.IndexOfField(f.Schema.Name);
        return i < 0 ? rtl::Null() : Typed(f, change.NewValues.value(i));
    };
    auto oldValue = [&](const FieldDefinition& f) -> rtl::Variant {
        const int i = delta.IndexOfField(f.Schema.Name);
        return i < 0 ? rtl::Null() : Typed(f, change.OldValues.value(i));
    };
    // An insert takes its key from the new values, since a generated key exists only there.
    // Updates and deletes take it from the old values. Several key fields are joined with ';': key
    // fields A = 1 and B = x give "1;x".
    QStringList key;
    for (const auto& f : table.Fields)
        if (f.Schema.InPrimaryKey)
            key << rtl::VarToStr(insert ? newValue(f) : oldValue(f));
    e.KeyValue = key.join(u';');
    for (const auto& f : table.Fields) {
        // Fields the client may not write (read-only, client-only) are not the row's values.
        if (f.UpdateColumn.isEmpty())
            continue;
        // An insert logs every field the client sent or the server wrote. A delete logs the old
        // values the client sent. An update logs each server-written field, plus each client field
        // listed in ChangedFields that is not session-stamped, and it logs both sides for each.
        const bool inDelta = delta.IndexOfField(f.Schema.Name) >= 0;
        const bool byServer = written(f.Schema.Name) >= 0;
        if (insert) {
            if (inDelta || byServer)
                e.NewValues.insert(f.Schema.Name, newValue(f));
        } else if (remove) {
            if (inDelta)
                e.OldValues.insert(f.Schema.Name, oldValue(f));
        } else if (byServer || (inDelta && f.Session == SessionValue::None &&
                                change.ChangedFields.contains(f.Schema.Name, Qt::CaseInsensitive))) {
            e.OldValues.insert(f.Schema.Name, oldValue(f));
            e.NewValues.insert(f.Schema.Name, newValue(f));
        }
    }
    return e;
}

ChangeLogEntry LogDeltaChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                              const da::TDADeltaChange& change, const CallerInfo& caller,
                              const da::TDAChangeResult& applied)
{
    ChangeLogEntry entry = ChangeLogEntryFor(table, delta, change, caller, applied);
    // The entry returned is exactly the one written, so the caller can reuse what was logged.
    WriteChangeLog(db, table.ChangeLog, entry);
    return entry;
}

} // namespace ozyserver
