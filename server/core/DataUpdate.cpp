/*
 * Applies a client's delta of inserts, updates and deletes for one logical table to its update
 * table, all in one transaction. UpdateData decodes and validates the delta, checks the right for
 * each change kind before anything is written, and fetches the table's rule. It then calls
 * ApplyChange for each change and, when a row was written and the table keeps a change log,
 * LogChange. ApplyChange builds SQL with positional values from the field definitions; stamped
 * columns come from the session, and values the rule sets override the client's. A failed write
 * throws WriteFailure out of the transaction, which rolls the whole delta back; the reply then
 * carries that one failed change.
 */
#include "core/DataService_p.h"

#include "core/ChangeLog.h"
#include "core/Database.h"
#include "core/KeptStatements.h"
#include "core/TableRules.h"
#include "core/WriteLock.h"

#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace ozyserver {

namespace {

// Carries the failed change's result out of the transaction as an exception, so the whole delta
// rolls back while the reply can still name the change; refusals travel as EDataServiceError
// instead.
struct WriteFailure
{
    da::TDAChangeResult Result;
};

} // namespace

da::TDAChangeResult DataServices::ApplyChange(QSqlDatabase& db, const TableDefinition& table,
                                              const da::TDADelta& delta, const da::TDADeltaChange& change,
                                              const CallerInfo& caller, const TableRule* rule, bool& written)
{
    // Cleared first, so a refusal or failure part way through leaves the flag false.
    written = false;
    const QString& name = table.Name;
    const QString target = Ident(table.UpdateTable);
    // Echoes the client's RecID so the client can match the reply to its row; FieldNames and
    // Values collect only what the server wrote or read back.
    da::TDAChangeResult result;
    result.RecID = change.RecID;
    // Marks the result failed and throws, so nothing after a failed statement runs.
    auto fail = [&](const QString& message) {
        result.Failed = true;
        result.Message = message;
        throw WriteFailure{result};
    };
    // Any error ExecKept reports becomes a failed result that names the table and carries the
    // database's message, rather than a refusal.
    auto run = [&](const QString& sql, const QVariantList& values) {
        QSqlQuery q(db);
        if (!ExecKept(q, sql, values))
            fail(DatabaseFailure(QStringLiteral("保存 %1 失败").arg(name), q.lastError()));
        return q;
    };
    // A key column is found by its update column, else by its name.
    auto keyColumn = [](const FieldDefinition& f) {
        return Ident(f.UpdateColumn.isEmpty() ? f.Schema.Name : f.UpdateColumn);
    };
    // Key fields in definition order; updates and deletes of a table without any are refused.
    std::vector<const FieldDefinition*> keys;
    for (const auto& f : table.Fields)
        if (f.Schema.InPrimaryKey)
            keys.push_back(&f);
    // Matches the stored row by the client's old key values, so a change that edits a key still
    // finds the row. A key missing from the delta, or Null, is refused. With keys A and B the
    // clause is "A = ? AND B = ?", and the two values are appended to `values` in that order.
    auto whereKey = [&](QVariantList& values) {
        QStringList parts;
        for (const auto* k : keys) {
            const int i = delta.IndexOfField(k->Schema.Name);
            if (i < 0)
                Refuse(QStringLiteral("表 %1 的修改缺少主键 %2").arg(name, k->Schema.Name));
            const rtl::Variant v = ToType(change.OldValues.value(i), k->Schema.DataType, k->Schema.Name);
            if (rtl::VarIsNull(v))
                Refuse(QStringLiteral("表 %1 的修改缺少主键 %2 的值").arg(name, k->Schema.Name));
            parts << keyColumn(*k) + QStringLiteral(" = ?");
            values << ToSql(v, k->Schema.DataType);
        }
        return parts.join(QStringLiteral(" AND "));
    };
    // Whether the client may write this field: never for a read-only one; a column that logs
    // no changes (a selection tick) is skipped without a word.
    auto writable = [&](const FieldDefinition& f) {
        if (!f.Schema.LogChanges || f.Session != SessionValue::None)
            return false; // stamped columns are written below, from the session
        // A field with no update column, or of an auto-increment type, counts as read-only too.
        if (f.Schema.ReadOnly || f.UpdateColumn.isEmpty() || da::IsAutoIncType(f.Schema.DataType))
            Refuse(QStringLiteral("表 %1 的字段 %2 只读").arg(name, f.Schema.Name));
        return true;
    };

    // The stamped columns and what the server writes into them, whatever the client sent.
    std::vector<std::pair<const FieldDefinition*, rtl::Variant>> stamps;
    // Deletes write no columns and so get no stamps; each stamp is taken once per change, so the
    // time written is the time sent back.
    if (change.ChangeType != da::TDAChangeType::ctDelete)
        for (const auto& f : table.Fields)
            if (f.Session != SessionValue::None && !f.UpdateColumn.isEmpty())
                stamps.emplace_back(&f, SessionStamp(f.Session, caller));
    // A number out of its column's range is refused before the rule or the database sees it.
    auto checkRange = [&](const FieldDefinition& f, const rtl::Variant& given) {
        CheckRange(given, RangeOf(f.Schema.DataType, f.Schema.DecimalPrecision, f.Schema.DecimalScale),
                   QStringLiteral("表 %1 ").arg(name), f.Schema.Name);
    };
    // Range is checked on the raw value, then the value is converted, checked for range again,
    // then for size; the typed value returned is what goes into the SQL.
    auto valueFor = [&](const FieldDefinition& f, const rtl::Variant& given) {
        checkRange(f, given);
        const rtl::Variant v = ToType(given, f.Schema.DataType, f.Schema.Name);
        checkRange(f, v); // a text only the conversion read as a number
        CheckSize(v, f.Schema.DataType, f.Schema.Size, QStringLiteral("表 %1 ").arg(name), f.Schema.Name);
        return v;
    };

    // The table's rule decides on the stored row (locked until the commit) and the new values
    // before anything is written; what it sets overrides the client.
    std::optional<TableRuleChange> ruled;
    if (rule) {
        QHash<QString, rtl::Variant> stored, sent;
        // Updates and deletes read the stored row first, and without a key it cannot be found.
        if (change.ChangeType != da::TDAChangeType::ctInsert) {
            if (keys.empty())
                Refuse(QStringLiteral("表 %1 没有主键，不能修改").arg(name));
            std::vector<const FieldDefinition*> columns;
            QStringList cols;
            for (const auto& f : table.Fields)
                if (!f.UpdateColumn.isEmpty() || f.Schema.InPrimaryKey) {
                    columns.push_back(&f);
                    // A key field with no update column is read by its own name, as whereKey
                    // matches it.
                    cols << (f.UpdateColumn.isEmpty() ? keyColumn(f) : Ident(f.UpdateColumn));
                }
            QVariantList values;
            const QString where = whereKey(values);
            // FOR UPDATE locks the row until the commit where the database supports it; on SQLite
            // the write lock taken at the transaction's start already holds.
            QSqlQuery q = run(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                                  .arg(cols.join(QStringLiteral(", ")), target, where,
                                       IsSqlite(db) ? QString() : QStringLiteral(" FOR UPDATE")),
                              values);
            // No stored row means it was deleted or its key changed since the client read it;
            // failing here rolls back the whole delta.
            if (!q.next())
                fail(QStringLiteral("表 %1 的记录已被删除或改动，未能修改").arg(name));
            // Keyed by lower-case field name, in the order the columns were selected.
            for (std::size_t c = 0; c < columns.size(); ++c)
                stored.insert(columns[c]->Schema.Name.toLower(),
                              FromSql(q.value(int(c)), columns[c]->Schema.DataType));
        }
        if (change.ChangeType == da::TDAChangeType::ctInsert) {
            // FindField cannot return null here: UpdateData refused every field name the table
            // lacks. An insert hands the rule every field sent, and an update only the changed
            // ones; these values are typed and range-checked, but not size-checked.
            for (int i = 0; i < delta.FieldNames.size(); ++i) {
                const FieldDefinition* f = table.FindField(delta.FieldNames[i]);
                checkRange(*f, change.NewValues.value(i));
                sent.insert(f->Schema.Name.toLower(),
                            ToType(change.NewValues.value(i), f->Schema.DataType, f->Schema.Name));
            }
        } else if (change.ChangeType == da::TDAChangeType::ctUpdate) {
            for (const QString& changed : change.ChangedFields) {
                const FieldDefinition* f = table.FindField(changed);
                const int i = delta.IndexOfField(changed);
                checkRange(*f, change.NewValues.value(i));
                sent.insert(f->Schema.Name.toLower(),
                            ToType(change.NewValues.value(i), f->Schema.DataType, f->Schema.Name));
            }
        }
        // The rule gets this transaction's connection, so whatever it reads or writes commits or
        // rolls back with the change.
        ruled.emplace(change.ChangeType, table, caller, db, std::move(stored), std::move(sent));
        (*rule)(*ruled);
        ruled->CheckLimits();
    }
    // Non-null when the rule set this field; the client's loops skip such a field so that the
    // rule's value is written instead.
    auto ruleValue = [&](const FieldDefinition& f) -> const rtl::Variant* {
        return ruled ? ruled->SetValue(f.Schema.Name) : nullptr;
    };
    // What the rule set goes into the write and back to the client.
    auto addRuleValues = [&](QStringList& cols, QVariantList& values, const QString& suffix) {
        // The suffix lets one helper build both an INSERT column list (empty suffix) and UPDATE
        // assignments (" = ?"); rule values pass through valueFor, so they meet the same range and
        // size checks as the client's.
        if (!ruled)
            return;
        for (const auto& [f, v] : ruled->SetValues()) {
            const rtl::Variant typed = valueFor(*f, v);
            cols << Ident(f->UpdateColumn) + suffix;
            values << ToSql(typed, f->Schema.DataType);
            result.FieldNames << f->Schema.Name;
            result.Values << typed;
        }
    };

    switch (change.ChangeType) {
    case da::TDAChangeType::ctInsert: {
        QStringList cols;
        QVariantList values;
        // Stamps go into the result as well, so the client learns what the server wrote.
        for (const auto& [f, v] : stamps) {
            const rtl::Variant typed = valueFor(*f, v);
            cols << Ident(f->UpdateColumn);
            values << ToSql(typed, f->Schema.DataType);
            result.FieldNames << f->Schema.Name;
            result.Values << typed;
        }
        const FieldDefinition* generated = nullptr;
        std::vector<const FieldDefinition*> defaulted;
        // Auto-increment fields are never written; the last one in the delta is kept so that its
        // new value can be read back.
        for (int i = 0; i < delta.FieldNames.size(); ++i) {
            const FieldDefinition* f = table.FindField(delta.FieldNames[i]);
            if (da::IsAutoIncType(f->Schema.DataType)) {
                generated = f;
                continue; // the database makes it
            }
            if (f->Session != SessionValue::None || ruleValue(*f))
                continue; // stamped above, or the rule's value below
            const rtl::Variant v = valueFor(*f, change.NewValues.value(i));
            if (rtl::VarIsNull(v)) {
                // Left to the database, whose default the reply then carries back.
                if (f->Schema.LogChanges && !f->UpdateColumn.isEmpty())
                    defaulted.push_back(f);
                continue;
            }
            if (!writable(*f))
                continue;
            cols << Ident(f->UpdateColumn);
            values << ToSql(v, f->Schema.DataType);
        }
        addRuleValues(cols, values, QString());
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(target, cols.join(QStringLiteral(", ")),
                               QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // When there is nothing to write (every field Null, skipped or generated), the column list
        // would be empty, so the table's defaults fill the whole row.
        if (cols.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target);
        const bool pg = m_db.Kind() == DatabaseKind::PostgreSQL;
        // PostgreSQL returns the generated key through RETURNING; the other kinds use the driver's
        // lastInsertId.
        if (generated && pg)
            sql += QStringLiteral(" RETURNING ") + keyColumn(*generated);
        QSqlQuery q = run(sql, values);
        written = true;
        if (generated) {
            QVariant id;
            if (pg) {
                if (q.next())
                    id = q.value(0);
            } else {
                id = q.lastInsertId();
            }
            result.FieldNames << generated->Schema.Name;
            result.Values << ToType(id, generated->Schema.DataType, generated->Schema.Name);
        }
        // Columns left to the database's default are read back by the new row's key, so the reply
        // carries their stored values; without keys they stay unknown.
        if (!defaulted.empty() && !keys.empty()) {
            QStringList cols, parts;
            QVariantList keyValues;
            for (const auto* f : defaulted)
                cols << Ident(f->UpdateColumn);
            for (const auto* k : keys) {
                const int i = delta.IndexOfField(k->Schema.Name);
                const rtl::Variant* set = ruleValue(*k); // a key the rule gave (a new number)
                // A key's value comes from the rule if it set one; if the key is the generated
                // field, from its new id, the last value appended to the result; otherwise from
                // the client's new value.
                const rtl::Variant v =
                    set              ? valueFor(*k, *set)
                    : k == generated ? result.Values.constLast()
                                     : ToType(change.NewValues.value(i), k->Schema.DataType, k->Schema.Name);
                parts << keyColumn(*k) + QStringLiteral(" = ?");
                keyValues << ToSql(v, k->Schema.DataType);
            }
            QSqlQuery back =
                run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                        .arg(cols.join(QStringLiteral(", ")), target, parts.join(QStringLiteral(" AND "))),
                    keyValues);
            // Only non-Null read-back values are reported, so a column with no default is absent
            // from the reply.
            if (back.next())
                for (std::size_t k = 0; k < defaulted.size(); ++k) {
                    const rtl::Variant v = FromSql(back.value(int(k)), defaulted[k]->Schema.DataType);
                    if (!rtl::VarIsNull(v)) {
                        result.FieldNames << defaulted[k]->Schema.Name;
                        result.Values << v;
                    }
                }
        }
        break;
    }
    case da::TDAChangeType::ctUpdate: {
        if (keys.empty())
            Refuse(QStringLiteral("表 %1 没有主键，不能修改").arg(name));
        QStringList sets;
        QVariantList values;
        for (const QString& changed : change.ChangedFields) {
            const FieldDefinition* f = table.FindField(changed);
            if (f->Session != SessionValue::None) {
                // Only the server writes it; a client's value that differs is a forgery.
                const int i = delta.IndexOfField(changed);
                // Compared as text, so the same value held in another variant type is not taken
                // for a change.
                if (rtl::VarToStr(change.NewValues.value(i)) != rtl::VarToStr(change.OldValues.value(i)))
                    Refuse(
                        QStringLiteral("表 %1 的字段 %2 由服务器填写，不能修改").arg(name, f->Schema.Name));
                continue;
            }
            if (ruleValue(*f))
                continue; // the rule's value below
            if (!writable(*f))
                continue;
            const int i = delta.IndexOfField(changed);
            sets << Ident(f->UpdateColumn) + QStringLiteral(" = ?");
            values << ToSql(valueFor(*f, change.NewValues.value(i)), f->Schema.DataType);
        }
        addRuleValues(sets, values, QStringLiteral(" = ?"));
        // With nothing to set, nothing is written: no stamps are applied, and since written stays
        // false, no log row follows.
        if (sets.isEmpty())
            break;
        // Stamps are added after that check, so on their own they never cause an update.
        for (const auto& [f, v] : stamps) {
            const rtl::Variant typed = valueFor(*f, v);
            sets << Ident(f->UpdateColumn) + QStringLiteral(" = ?");
            values << ToSql(typed, f->Schema.DataType);
            result.FieldNames << f->Schema.Name;
            result.Values << typed;
        }
        const QString where = whereKey(values);
        QSqlQuery q = run(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(target, sets.join(QStringLiteral(", ")), where),
            values);
        // Exactly one row must match the old key; zero means the row was deleted or its key
        // changed since the client read it.
        if (q.numRowsAffected() != 1)
            fail(QStringLiteral("表 %1 的记录已被删除或改动，未能修改").arg(name));
        written = true;
        break;
    }
    case da::TDAChangeType::ctDelete: {
        if (keys.empty())
            Refuse(QStringLiteral("表 %1 没有主键，不能删除").arg(name));
        QVariantList values;
        const QString where = whereKey(values);
        QSqlQuery q = run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(target, where), values);
        // As for updates, the row must still exist under its old key.
        if (q.numRowsAffected() != 1)
            fail(QStringLiteral("表 %1 的记录已被删除，未能删除").arg(name));
        written = true;
        break;
    }
    }
    return result;
}

QByteArray DataServices::UpdateData(const QString& service, const QByteArray& deltaBytes,
                                    const CallerInfo& caller)
{
    const ServicePtr s = Find(service);
    da::TDADelta delta;
    try {
        delta = da::DecodeDelta(deltaBytes);
    } catch (const da::EDAWireError& e) {
        Refuse(QStringLiteral("修改数据格式错误: %1").arg(e.Message()));
    }
    const TableDefinition* table = s->FindTable(delta.LogicalName);
    if (!table)
        Refuse(QStringLiteral("数据服务 %1 没有表 %2").arg(s->Name, delta.LogicalName));
    // Only select tables with an update table accept changes; handler tables and tables with no
    // update table are read-only.
    if (table->Kind != TableKind::Select || table->UpdateTable.isEmpty())
        Refuse(QStringLiteral("表 %1 只读").arg(table->Name));
    // Every field name is checked here, up front, which lets ApplyChange use FindField's result
    // for the delta's fields without a null check.
    for (const QString& field : delta.FieldNames)
        if (!table->FindField(field))
            Refuse(QStringLiteral("表 %1 没有字段 %2").arg(table->Name, field));
    // An empty delta yields an empty result list without queuing for a writer's turn or opening a
    // transaction.
    if (delta.Changes.empty())
        return da::EncodeChangeResults({});
    // Every change kind the delta holds needs its right, before anything is written.
    for (const auto& change : delta.Changes) {
        switch (change.ChangeType) {
        case da::TDAChangeType::ctInsert:
            RequireRight(caller, table->Rights.Insert, Right::Insert, QStringLiteral("表"), table->Name);
            break;
        case da::TDAChangeType::ctUpdate:
            RequireRight(caller, table->Rights.Update, Right::Update, QStringLiteral("表"), table->Name);
            break;
        case da::TDAChangeType::ctDelete:
            RequireRight(caller, table->Rights.Delete, Right::Delete, QStringLiteral("表"), table->Name);
            break;
        }
    }

    TableRule rule;
    if (!table->Rule.isEmpty()) {
        QReadLocker lock(&m_lock);
        // The rule is copied out under the lock, so it runs without the registry lock held.
        rule = m_tableRules.value(table->Rule.toLower());
        if (!rule)
            Refuse(QStringLiteral("表 %1 的规则 %2 没有注册").arg(table->Name, table->Rule));
    }

    std::vector<da::TDAChangeResult> results;
    // SQLite lets one writer in at a time, and its busy handler is no queue: among many writers
    // one that has waited long polls seldom and can lose to newcomers until its busy timeout
    // ends in "database is locked". The server's writers queue here instead, and each takes
    // SQLite's lock with its transaction's first statement (core/WriteLock.h), waiting there
    // only for writers outside this path; a rule, which reads before it writes, needs that too.
    std::unique_lock<std::mutex> turn;
    // The mutex stays held until UpdateData returns, covering the whole transaction and its
    // commit.
    if (m_db.Kind() == DatabaseKind::SQLite)
        turn = std::unique_lock(m_sqliteWriters);
    try {
        m_db.InTransaction([&](QSqlDatabase& db) {
            // Taken before the first change, so a rule's reads run under the same write lock as
            // the writes.
            HoldWriteLock(db);
            for (const auto& change : delta.Changes) {
                bool written = false;
                results.push_back(
                    ApplyChange(db, *table, delta, change, caller, rule ? &rule : nullptr, written));
                // Only a written change is logged, and the log gets the applied result, so it can
                // record the values the server wrote.
                if (written && !table->ChangeLog.isEmpty())
                    LogChange(db, *table, delta, change, caller, results.back());
            }
        });
    } catch (const WriteFailure& failure) {
        // Nothing was written: the reply names the change that failed, alone.
        qCInfo(lcData).noquote() << "update of" << table->Name << "by" << caller.OpID
                                 << "rolled back:" << failure.Result.Message;
        return da::EncodeChangeResults({failure.Result});
    }
    return da::EncodeChangeResults(results);
}

// The log row goes into the change's transaction; a log that cannot be written fails the
// change like any write, so nothing of the delta is kept.
void DataServices::LogChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                             const da::TDADeltaChange& change, const CallerInfo& caller,
                             const da::TDAChangeResult& applied)
{
    try {
        const ChangeLogEntry entry = LogDeltaChange(db, table, delta, change, caller, applied);
        qCInfo(lcData).noquote() << caller.OpID << entry.Operation << table.Name << entry.KeyValue;
    } catch (const EDataServiceError& e) {
        // A log that cannot be written fails under the change's RecID, so it rolls back the delta
        // and is reported like a failed write, not as a refusal of the call.
        da::TDAChangeResult failed;
        failed.RecID = change.RecID;
        failed.Failed = true;
        failed.Message = e.Message();
        throw WriteFailure{failed};
    }
}

} // namespace ozyserver
