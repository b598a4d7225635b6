#pragma once
// The server's database: one QtSql connection per thread that uses it (a QtSql
// connection must stay on the thread that opened it), all made from the same settings.
// Open() brings the schema up to date from the versioned SQL files built into the
// library, each file in its own transaction. SQLite connections also know PostgreSQL's
// decode(text, 'hex'), so that SQL files can write bytes in one form for both.

#include "core/ServerSettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ozyserver {

struct DatabaseRegistry;

class Database
{
public:
    explicit Database(DatabaseSettings settings);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The folders whose numbered SQL files Open() applies, in version order across all of
    // them; the engine's own (":/ozy-server/sql") unless set.
    void SetSchemaFolders(QStringList folders);

    // Connects and applies the SQL files not applied yet. True when this call created
    // the schema (the database was empty). Raises EDatabaseError on any failure.
    bool Open();

    // The calling thread's connection, opened on first use.
    QSqlDatabase Connection();
    DatabaseKind Kind() const { return m_settings.Kind; }
    // The highest SQL file number applied.
    int SchemaVersion();

    // Runs fn inside one transaction: commits when it returns, rolls back when it throws.
    void InTransaction(const std::function<void(QSqlDatabase&)>& fn);

    // Prepares and runs one statement with bound values; raises EDatabaseError on failure.
    QSqlQuery Exec(const QString& sql, const QVariantList& values = {});

private:
    DatabaseSettings m_settings;
    QStringList m_schemaFolders{QStringLiteral(":/ozy-server/sql")};
    std::shared_ptr<DatabaseRegistry> m_registry;
};

// The versioned schema files of folders ("0001_users.sql" ...) by version, in order; the
// numbers run across all folders (the engine's and every service's). Two files with one
// version number raise EDatabaseError naming both: one of them would otherwise be skipped
// on every database that already has the other.
struct SchemaFile
{
    int Version = 0;
    QString FileName;
    QString Path;
};
std::vector<SchemaFile> SchemaFiles(const QString& folder);
std::vector<SchemaFile> SchemaFiles(const QStringList& folders);

// The one sentence a client reads when the database failed a step (`what` names it, "保存 X
// 失败"): the driver's own words, which name tables and constraints and differ between SQLite
// and PostgreSQL, go to the server log and never into a reply.
QString DatabaseFailure(const QString& what, const QSqlError& error);

// Splits an SQL file into statements at semicolons outside quoted texts; drops "--" comments
// outside quoted texts. Quoted texts stay exactly as written.
QStringList SplitSqlStatements(const QString& script);

} // namespace ozyserver
