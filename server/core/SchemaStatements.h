#pragma once
// Which database a statement of a schema file runs on.

#include "core/ServerSettings.h"

#include <QString>

namespace ozyserver {

// A statement that begins with the comment "/* PostgreSQL */" is PostgreSQL's alone (a storage
// setting SQLite has no words for) and SQLite skips it; every other statement runs on both.
inline bool SchemaStatementRunsOn(const QString& statement, DatabaseKind kind)
{
    return kind == DatabaseKind::PostgreSQL || !statement.startsWith(QLatin1String("/* PostgreSQL */"));
}

} // namespace ozyserver
