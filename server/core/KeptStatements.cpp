#include "core/KeptStatements.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>
#include <QTime>
#include <QUuid>

#include <atomic>

namespace ozyserver {

namespace {

// Enough for every fixed statement of the services; texts built per call (lists of ids) come
// and go at the least recently used end.
constexpr int KeepAtMost = 256;

struct Kept
{
    QString Name;
    quint64 LastUse = 0;
};

// A connection's statements, a child of its driver: they go when the connection is removed,
// from whichever thread removes it.
class ConnectionStatements : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionStatements(QObject* driver) : QObject(driver) {}

    const void* Session = nullptr; // the libpq connection the statements were prepared on
    QHash<QString, Kept> BySql;
    quint64 Clock = 0;
};

std::atomic<quint64> g_serial{0};

const void* SessionOf(const QSqlDriver* driver)
{
    const QVariant handle = driver->handle();
    if (!handle.isValid() || !handle.constData())
        return nullptr;
    return *static_cast<const void* const*>(handle.constData());
}

// What QtSql itself binds as NULL.
bool IsNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QUuid:
        return v.toUuid().isNull();
    default:
        return false;
    }
}

// The text with '?' outside quotes numbered $1, $2...; count gets how many there were.
QString Numbered(const QString& sql, int& count)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    count = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += QLatin1Char('$') + QString::number(++count);
            continue;
        }
        out += c;
    }
    return out;
}

// The values as QtSql writes them into an EXECUTE: each through the driver's own quoting.
QString Arguments(const QSqlDriver* driver, const QVariantList& values)
{
    QString text;
    for (const QVariant& v : values) {
        QSqlField f(QString(), v.metaType());
        if (IsNullValue(v))
            f.clear();
        else
            f.setValue(v);
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += driver->formatValue(f);
    }
    return text;
}

bool ExecPlain(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

void Forget(const QSqlDriver* driver, ConnectionStatements& kept, const QString& sql)
{
    const auto it = kept.BySql.find(sql);
    if (it == kept.BySql.end())
        return;
    QSqlQuery drop(driver->createResult());
    // A statement that cannot be dropped only takes a little of the session's memory.
    drop.exec(QStringLiteral("DEALLOCATE %1").arg(it->Name));
    kept.BySql.erase(it);
}

} // namespace

bool ExecKept(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    const QSqlDriver* driver = q.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return ExecPlain(q, sql, values);
    const void* session = SessionOf(driver);
    if (!session)
        return ExecPlain(q, sql, values);

    // A QtSql connection is used by one thread at a time, and so are its statements.
    auto* kept = driver->findChild<ConnectionStatements*>(QString(), Qt::FindDirectChildrenOnly);
    if (!kept)
        kept = new ConnectionStatements(const_cast<QSqlDriver*>(driver));
    if (kept->Session != session) {
        // The driver opened again: nothing of before is there.
        kept->Session = session;
        kept->BySql.clear();
    }

    auto found = kept->BySql.find(sql);
    if (found == kept->BySql.end()) {
        int count = 0;
        const QString numbered = Numbered(sql, count);
        if (count != values.size())
            return ExecPlain(q, sql, values); // QtSql reports the mismatch
        if (kept->BySql.size() >= KeepAtMost) {
            auto oldest = kept->BySql.begin();
            for (auto it = kept->BySql.begin(); it != kept->BySql.end(); ++it)
                if (it->LastUse < oldest->LastUse)
                    oldest = it;
            Forget(driver, *kept, oldest.key());
        }
        const QString name = QStringLiteral("ozy_kept_%1").arg(++g_serial);
        // Prepared through q: a statement PostgreSQL refuses leaves its own error there.
        if (!q.exec(QStringLiteral("PREPARE %1 AS %2").arg(name, numbered)))
            return false;
        found = kept->BySql.insert(sql, Kept{name, 0});
    }
    found->LastUse = ++kept->Clock;
    const QString name = found->Name;
    const QString execute = values.isEmpty()
                                ? QStringLiteral("EXECUTE %1").arg(name)
                                : QStringLiteral("EXECUTE %1 (%2)").arg(name, Arguments(driver, values));
    if (q.exec(execute))
        return true;
    // Gone from the session (a DISCARD ALL): prepared again on the next call.
    if (q.lastError().nativeErrorCode() == QLatin1String("26000"))
        kept->BySql.remove(sql);
    return false;
}

int KeptStatementCount(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    const auto* kept =
        driver ? driver->findChild<ConnectionStatements*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return kept ? int(kept->BySql.size()) : 0;
}

} // namespace ozyserver

#include "KeptStatements.moc"
