/*
 * Builds and writes change-log rows. ChangeLogEntryFor turns one change of a client's delta into
 * an entry: its kind, key text, operator, and before and after values. ChangeLogValues serializes
 * each side to compact JSON through JsonValue, and WriteChangeLog inserts the entry into the named
 * log table on the caller's connection. LogDeltaChange chains these for the table's ChangeLog
 * name.
 */
#include "core/procedures/ChangeLog.h"

#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Decimal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace ozyserver {

namespace {

// Empty and Null values become JSON null. Integers and doubles become numbers and dates become
// text. Currency and Decimal become their ToString text, so no precision is lost through a double.
// Byte arrays become Base64, and anything else becomes VarToStr text.
QJsonValue JsonValue(const QVariant& v)
{
    if (rtl::VarIsEmptyOrNull(v))
        return QJsonValue::Null;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        // The listed integer types widen to 64-bit; ULongLong is not among them and ends as
        // VarToStr text.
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

} // namespace

QString ChangeLogValues(const QVariantMap& values)
{
    if (values.isEmpty())
        return {};
    QJsonObject o;
    // QJsonObject keeps its keys sorted, so the text does not depend on the delta's field order.
    for (auto it = values.begin(); it != values.end(); ++it)
        o.insert(it.key(), JsonValue(it.value()));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void WriteChangeLog(QSqlDatabase& db, const QString& logTable, const ChangeLogEntry& e)
{
    // The name goes into the SQL text rather than being bound, so only a plain identifier is
    // accepted; anything else is refused before a statement is built.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(logTable).hasMatch())
        throw EDataServiceError(QStringLiteral("不是合法的名称: %1").arg(logTable));
    // The time is stored as text in the server's local time, the same format whether the entry
    // gave a time or not.
    const QDateTime time = e.Time.isValid() ? e.Time : QDateTime::currentDateTime();
    const QString oldValues = ChangeLogValues(e.OldValues);
    const QString newValues = ChangeLogValues(e.NewValues);
    RunSql(db,
           QStringLiteral("INSERT INTO %1 (TableName, KeyValue, ChangeKind, OpID, ChangeTime, OldValues, "
                          "NewValues) VALUES (?, ?, ?, ?, ?, ?, ?)")
               .arg(logTable),
           {e.TableName, e.KeyValue, e.Operation, e.OpID,
            time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            oldValues.isEmpty() ? QVariant() : QVariant(oldValues),
            newValues.isEmpty() ? QVariant() : QVariant(newValues)},
           QStringLiteral("记录 %1 的修改日志失败").arg(e.TableName));
}

ChangeLogEntry ChangeLogEntryFor(const TableDefinition& table, const da::TDADelta& delta,
                                 const da::TDADeltaChange& change, const CallerInfo& caller)
{
    ChangeLogEntry e;
    e.TableName = table.Name;
    e.OpID = caller.OpID;
    const bool insert = change.ChangeType == da::TDAChangeType::ctInsert;
    const bool remove = change.ChangeType == da::TDAChangeType::ctDelete;
    e.Operation = insert   ? QStringLiteral("insert")
                  : remove ? QStringLiteral("delete")
                           : QStringLiteral("update");
    // Update and delete take the key from the old values, so an update that changes a key is
    // logged under the key it had.
    const QVector<rtl::Variant>& keyValues = insert ? change.NewValues : change.OldValues;
    QStringList key;
    for (const auto& f : table.Fields)
        if (f.Schema.InPrimaryKey)
            key << rtl::VarToStr(keyValues.value(delta.IndexOfField(f.Schema.Name)));
    e.KeyValue = key.join(u';');
    // Fields the client may not write (read-only, client-only) are not the row's values.
    for (int i = 0; i < delta.FieldNames.size(); ++i) {
        const QString& name = delta.FieldNames[i];
        const FieldDefinition* f = table.FindField(name);
        if (!f || f->UpdateColumn.isEmpty())
            continue;
        // An update logs only the fields named in ChangedFields, matched case-insensitively.
        if (!insert && !remove && !change.ChangedFields.contains(name, Qt::CaseInsensitive))
            continue;
        if (!insert)
            e.OldValues.insert(f->Schema.Name, change.OldValues.value(i));
        if (!remove)
            e.NewValues.insert(f->Schema.Name, change.NewValues.value(i));
    }
    return e;
}

void LogDeltaChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                    const da::TDADeltaChange& change, const CallerInfo& caller)
{
    WriteChangeLog(db, table.ChangeLog, ChangeLogEntryFor(table, delta, change, caller));
}

} // namespace ozyserver
