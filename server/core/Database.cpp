/*
 * Gives each thread its own named connection per Database, tracked in a thread-local map and in a
 * shared registry. The Database's destructor can then remove every connection it opened, and a
 * thread's exit removes that thread's own. Exec and InTransaction run statements on the calling
 * thread's connection and turn failures into EDatabaseError. The client gets a fixed sentence,
 * while the driver's details go to the log. Open records applied schema versions in
 * Sys_SchemaVersion and applies each newer numbered .sql file in its own transaction. SQLite
 * connections also get WAL, foreign keys and a decode(text, 'hex') function.
 */
#include "core/Database.h"

#include "core/KeptStatements.h"
#include "core/SchemaStatements.h"

#include "platform/rtl/Exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcDatabase, "ozy.server.database")

namespace {

// decode(text, 'hex') as PostgreSQL has it, so that bytes (a demo picture) can be written in
// SQL both databases accept. Other formats, or text that is not hex, give NULL.
void SqliteDecode(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // Any argument count other than two, or a NULL text, yields NULL.
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* format = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // The format is compared case-insensitively, so 'HEX' works as well.
    if (!format || qstricmp(format, "hex") != 0) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The byte count comes from SQLite rather than from a terminating NUL.
    const QByteArray hex(text, sqlite3_value_bytes(argv[0]));
    // Only whole pairs of hex digits match: "abc" yields NULL, while empty text yields an empty
    // blob.
    static const QRegularExpression hexOnly(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hexOnly.match(QLatin1String(hex)).hasMatch()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the QByteArray is gone once this
    // returns.
    sqlite3_result_blob(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void AddSqliteFunctions(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // Only a native handle named "sqlite3*" is used; other drivers get no function.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (connection)
        sqlite3_create_function(connection, "decode", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                SqliteDecode, nullptr, nullptr);
}

} // namespace

// The connections one Database opened, on whichever threads; closed with it.
struct DatabaseRegistry
{
    QMutex mutex;
    // Names of connections still open for this Database, on any thread; guarded by mutex.
    QSet<QString> names;
    // Set once by the Database's destructor and read by other threads in Connection.
    bool closed = false;

    void Remove(const QString& name)
    {
        QMutexLocker lock(&mutex);
        // removeDatabase runs only if the name is still listed, so a thread ending after the
        // destructor has cleared the names does nothing.
        if (names.remove(name))
            QSqlDatabase::removeDatabase(name);
    }
    bool IsClosed()
    {
        QMutexLocker lock(&mutex);
        return closed;
    }
};

namespace {

// Incremented atomically, so connection names are unique across every Database and thread.
std::atomic<int> g_connectionSerial{0};

// A thread's connection of one Database; removed when the thread ends. It keeps the
// registry alive, so the registry's address cannot be reused while the entry exists.
struct ThreadConnection
{
    ThreadConnection(std::shared_ptr<DatabaseRegistry> r, QString n)
        : registry(std::move(r)), name(std::move(n))
    {
    }
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;
    // Destroying the entry, on erase or at thread exit, removes its connection through the
    // registry.
    ~ThreadConnection() { registry->Remove(name); }
    // Shared ownership keeps the registry alive after its Database is gone, for as long as any
    // thread's entry exists.
    const std::shared_ptr<DatabaseRegistry> registry;
    const QString name;
};

// One entry per Database per thread, keyed by its registry's address.
thread_local std::unordered_map<const DatabaseRegistry*, std::unique_ptr<ThreadConnection>> t_connections;

// A failure while serving a call: the reply gets the sentence, the log the driver's words.
[[noreturn]] void RaiseSql(const QString& what, const QSqlError& error)
{
    // The thrown text is the client sentence from DatabaseFailure; the driver's words only reach
    // the log.
    throw rtl::EDatabaseError(DatabaseFailure(what, error));
}

// A schema file that does not apply stops the start; the operator reads why on the console.
[[noreturn]] void RaiseSchemaSql(const QString& file, const QSqlError& error)
{
    // Schema failures carry the file name and the driver's own text, since the operator reads them
    // directly.
    throw rtl::EDatabaseError(file + QStringLiteral(": ") + error.text());
}

} // namespace

Database::Database(DatabaseSettings settings)
    : m_settings(std::move(settings)), m_registry(std::make_shared<DatabaseRegistry>())
{
}

Database::~Database()
{
    {
        // The lock is held only inside this block: erasing this thread's entry below runs Remove,
        // which takes the same mutex.
        QMutexLocker lock(&m_registry->mutex);
        m_registry->closed = true;
        // Every connection of this Database is removed, on all threads; other threads drop their
        // entries on their next Connection call once they see closed.
        for (const QString& name : std::as_const(m_registry->names))
            QSqlDatabase::removeDatabase(name);
        m_registry->names.clear();
    }
    // This thread's entry goes at once; its Remove finds the names already cleared.
    t_connections.erase(m_registry.get());
}

QSqlDatabase Database::Connection()
{
    // Drop what this thread still holds of databases that were closed meanwhile.
    for (auto it = t_connections.begin(); it != t_connections.end();) {
        // Entries of other, closed Databases are erased, releasing their registries; this
        // Database's own entry is left.
        if (it->first != m_registry.get() && it->second->registry->IsClosed())
            it = t_connections.erase(it);
        else
            ++it;
    }
    if (auto it = t_connections.find(m_registry.get()); it != t_connections.end())
        return QSqlDatabase::database(it->second->name, false);

    // Names look like "ozyserver-1", numbered in the order connections are made.
    const QString name = QStringLiteral("ozyserver-%1").arg(++g_connectionSerial);
    QSqlDatabase db;
    if (m_settings.Kind == DatabaseKind::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_settings.File);
        // Several worker threads share the file: wait for a lock instead of failing at once.
        db.setConnectOptions(m_settings.Options.isEmpty() ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")
                                                          : m_settings.Options);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(m_settings.Host);
        db.setPort(m_settings.Port);
        db.setDatabaseName(m_settings.Name);
        db.setUserName(m_settings.User);
        db.setPassword(m_settings.Password);
        if (!m_settings.Options.isEmpty())
            db.setConnectOptions(m_settings.Options);
    }
    {
        QMutexLocker lock(&m_registry->mutex);
        // The name is registered before open, so even a connection that fails to open is removed
        // later, at thread exit or destruction.
        m_registry->names.insert(name);
    }
    t_connections[m_registry.get()] = std::make_unique<ThreadConnection>(m_registry, name);
    if (!db.open())
        RaiseSql(QStringLiteral("连接数据库失败"), db.lastError());
    if (m_settings.Kind == DatabaseKind::SQLite) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        AddSqliteFunctions(db);
    }
    return db;
}

QSqlQuery Database::Exec(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = Connection();
    QSqlQuery q(db);
    // PostgreSQL cannot prepare DDL: statements without values run as they are.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            RaiseSql(QStringLiteral("执行数据库语句失败"), q.lastError());
        return q;
    }
    // Statements with values go through ExecKept.
    if (!ExecKept(q, sql, values))
        RaiseSql(QStringLiteral("执行数据库语句失败"), q.lastError());
    return q;
}

void Database::InTransaction(const std::function<void(QSqlDatabase&)>& fn)
{
    QSqlDatabase db = Connection();
    if (!db.transaction())
        RaiseSql(QStringLiteral("开始修改失败"), db.lastError());
    try {
        fn(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The commit error is taken before rollback, since rollback may replace lastError.
        const QSqlError error = db.lastError();
        db.rollback();
        RaiseSql(QStringLiteral("提交修改失败"), error);
    }
}

QString DatabaseFailure(const QString& what, const QSqlError& error)
{
    // The native code and driver text are logged; the returned sentence holds neither.
    qCWarning(lcDatabase).noquote() << what << "-" << error.nativeErrorCode() << error.text();
    return what + QStringLiteral("：数据库未能完成操作，详情见服务器日志");
}

QStringList SplitSqlStatements(const QString& script)
{
    // Semicolons and "--" inside quoted texts belong to the text: a stored script holds both.
    QStringList statements;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (quoted) {
            current += c;
            if (c == QLatin1Char('\'')) {
                if (i + 1 < script.size() && script.at(i + 1) == QLatin1Char('\''))
                    current += script.at(++i); // a doubled quote stays inside
                else
                    quoted = false;
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == QLatin1Char('-')) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            // A comment, from "--" to the end of its line, is replaced by a newline so that the
            // tokens around it stay apart; the newline itself is consumed by the loop's increment.
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char(';')) {
            // Empty pieces, such as ";;", produce no statement.
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        if (c == QLatin1Char('\''))
            quoted = true;
        current += c;
    }
    // A last statement without a closing semicolon is kept.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

int Database::SchemaVersion()
{
    QSqlQuery q = Exec(QStringLiteral("SELECT MAX(Version) FROM Sys_SchemaVersion"));
    // An empty table gives MAX = NULL, which reads as 0.
    return q.next() ? q.value(0).toInt() : 0;
}

std::vector<SchemaFile> SchemaFiles(const QString& folder)
{
    return SchemaFiles(QStringList{folder});
}

std::vector<SchemaFile> SchemaFiles(const QStringList& folders)
{
    // Four digits, an underscore, then anything ending in .sql: "0003_orders.sql" is version 3.
    // Other files are ignored.
    static const QRegularExpression fileName(QStringLiteral("^(\\d{4})_.*\\.sql$"));
    std::vector<SchemaFile> files;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
            const auto match = fileName.match(entry);
            if (match.hasMatch())
                files.push_back(SchemaFile{match.captured(1).toInt(), entry, dir.filePath(entry)});
        }
    }
    // A stable sort merges the folders by version; equal versions end up adjacent, which the loop
    // below refuses.
    std::stable_sort(files.begin(), files.end(),
                     [](const SchemaFile& a, const SchemaFile& b) { return a.Version < b.Version; });
    for (std::size_t i = 1; i < files.size(); ++i)
        if (files[i].Version == files[i - 1].Version)
            throw rtl::EDatabaseError(QStringLiteral("Two schema files have the version %1: %2 and %3")
                                          .arg(files[i].Version)
                                          .arg(files[i - 1].Path, files[i].Path));
    return files;
}

void Database::SetSchemaFolders(QStringList folders)
{
    m_schemaFolders = std::move(folders);
}

bool Database::Open()
{
    QSqlDatabase db = Connection();
    // The table lookup ignores case, since drivers may report the name in a different case.
    if (!db.tables().contains(QStringLiteral("Sys_SchemaVersion"), Qt::CaseInsensitive))
        Exec(QStringLiteral("CREATE TABLE Sys_SchemaVersion (Version INTEGER NOT NULL PRIMARY KEY, "
                            "AppliedAt VARCHAR(19) NOT NULL)"));
    const int current = SchemaVersion();
    // created is true when no version was recorded at all, which is the case for a new database.
    const bool created = current == 0;

    for (const SchemaFile& schemaFile : SchemaFiles(m_schemaFolders)) {
        const int version = schemaFile.Version;
        const QString& entry = schemaFile.FileName;
        if (version <= current)
            continue;
        QFile file(schemaFile.Path);
        if (!file.open(QIODevice::ReadOnly))
            throw rtl::EDatabaseError(QStringLiteral("Cannot read the schema file ") + entry);
        const QStringList statements = SplitSqlStatements(QString::fromUtf8(file.readAll()));
        // The file's statements and its version row commit together: a failing file leaves
        // neither, while the files applied before it stay.
        InTransaction([&](QSqlDatabase& conn) {
            for (const QString& sql : statements) {
                // Statements that SchemaStatementRunsOn rejects for this database kind are
                // skipped.
                if (!SchemaStatementRunsOn(sql, m_settings.Kind))
                    continue;
                QSqlQuery q(conn);
                if (!q.exec(sql))
                    RaiseSchemaSql(entry, q.lastError());
            }
            QSqlQuery q(conn);
            q.prepare(QStringLiteral("INSERT INTO Sys_SchemaVersion (Version, AppliedAt) VALUES (?, ?)"));
            q.addBindValue(version);
            // Local time as 19 characters, matching the VARCHAR(19) column.
            q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            if (!q.exec())
                RaiseSchemaSql(entry, q.lastError());
        });
    }
    // Reports whether the schema was applied from nothing.
    return created;
}

} // namespace ozyserver
