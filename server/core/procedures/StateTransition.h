#pragma once
// A change of a row's state that succeeds once: "from A to B" is one conditional UPDATE
// (WHERE state = A) in the caller's transaction, judged by the rows it changed. A second
// take, a second audit or a refund of what was refunded finds the row no longer in A and is
// refused with the procedure's own message; two workstations at once cannot both pass,
// because the database serialises the two UPDATEs on the row.

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace ozyserver {

struct StateTransition
{
    QString Table; // trusted identifiers, from the procedure's own code
    QString StateColumn;
    QStringList KeyColumns;
    QVariantList KeyValues; // one per key column
    QVariant From;
    QVariant To;
    // Other columns the same UPDATE sets (who audited, when); trusted names, bound values.
    std::vector<QPair<QString, QVariant>> AlsoSet;
    // What the client is told when the row is not (or no longer) in From.
    QString Refusal;
};

// Runs the transition; raises EDataServiceError(Refusal) when no row was in From, and
// EDataServiceError with the database's message when the statement fails.
void ChangeState(QSqlDatabase& db, const StateTransition& transition);

} // namespace ozyserver
