/*
 * Builds the one conditional UPDATE behind a StateTransition, with the new state and the AlsoSet
 * columns in SET and the key columns and the old state in WHERE, every value bound in placeholder
 * order. Success is judged by the changed-row count, so a row no longer in From gets the Refusal.
 */
#include "core/procedures/StateTransition.h"

#include "core/DataService.h"
#include "core/DataValues.h"
#include "core/procedures/WriteProcedure.h"

namespace ozyserver {

void ChangeState(QSqlDatabase& db, const StateTransition& t)
{
    // A transition with no keys, or with key columns and values of unequal counts, is refused
    // before any SQL runs.
    if (t.KeyColumns.isEmpty() || t.KeyColumns.size() != t.KeyValues.size())
        throw EDataServiceError(QStringLiteral("表 %1 的状态修改缺少主键").arg(t.Table));
    QStringList sets{Ident(t.StateColumn) + QStringLiteral(" = ?")};
    QVariantList values{t.To};
    for (const auto& [column, value] : t.AlsoSet) {
        sets << Ident(column) + QStringLiteral(" = ?");
        values << value;
    }
    QStringList where;
    for (int i = 0; i < t.KeyColumns.size(); ++i) {
        where << Ident(t.KeyColumns[i]) + QStringLiteral(" = ?");
        values << t.KeyValues[i];
    }
    where << Ident(t.StateColumn) + QStringLiteral(" = ?");
    // From is bound last because its placeholder ends the WHERE: key ID 7, From "0" and To "1"
    // bind "1", 7, "0".
    values << t.From;
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(Ident(t.Table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
               values, QStringLiteral("修改 %1 的状态失败").arg(t.Table));
    if (q.numRowsAffected() < 1)
        throw EDataServiceError(t.Refusal.isEmpty() ? QStringLiteral("%1 的记录状态已改变").arg(t.Table)
                                                    : t.Refusal);
}

} // namespace ozyserver
