#pragma once
// Statements a PostgreSQL connection prepares once and keeps. QtSql's prepare() costs three
// round trips on PostgreSQL (PREPARE, EXECUTE, DEALLOCATE) for every statement it runs; a
// procedure of many lines runs the same few statements over and over, so the connection keeps
// each statement it prepared (the most recently used few hundred) and later runs only EXECUTE.
// Other databases prepare as QtSql does.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace ozyserver {

// Runs sql with the positional ('?') values on q's connection; false with q.lastError() on
// failure. The rows are q's own: a second call with the same text never touches them.
bool ExecKept(QSqlQuery& q, const QString& sql, const QVariantList& values);

// How many statements the connection keeps prepared (0 on other databases).
int KeptStatementCount(const QSqlDatabase& db);

} // namespace ozyserver
