// Statements a connection keeps prepared: the values come back as bound whether the statement is
// prepared or run again, a second run of one text leaves the first run's rows alone, the kept
// set is bounded, and a refused statement reports the database's own error.

#include "tests/server/support/ServerFixture.h"

#include "core/KeptStatements.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace keptstatementstest {

using namespace testsupport;
using ozyserver::DatabaseKind;
using ozyserver::ExecKept;
using ozyserver::KeptStatementCount;

// Fixture that runs statements through ExecKept on the server's own connection against a fresh
// Test_Kept table.
class KeptStatementsTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is created only when the base SetUp ran; ID is the primary key that the
        // duplicate-key test relies on.
        m_server->GetDatabase().Exec(
            QStringLiteral("CREATE TABLE Test_Kept (ID INTEGER NOT NULL PRIMARY KEY, Body VARCHAR(40), "
                           "Amount NUMERIC(14,4), At TIMESTAMP)"));
    }

    // ExecKept and KeptStatementCount must receive this same connection, because the kept set is
    // counted per connection.
    QSqlDatabase Db() { return m_server->GetDatabase().Connection(); }

    // Runs sql with positional values through ExecKept; when it fails, the driver's error text is
    // stored for failure messages, and when out is given, the query is moved there so its rows can
    // be read.
    bool Run(const QString& sql, const QVariantList& values, QSqlQuery* out = nullptr)
    {
        QSqlQuery q(Db());
        const bool ok = ExecKept(q, sql, values);
        // m_lastError is not cleared after a success, so it is meaningful only right after Run
        // returns false.
        if (!ok)
            m_lastError = q.lastError().text();
        if (out)
            *out = std::move(q);
        return ok;
    }

    bool Postgres() const { return GetParam() == DatabaseKind::PostgreSQL; }

    QString m_lastError;
};

// Each Body must come back unchanged, including text holding a quote, a backslash, a '?' or "$1".
// Both the null string and the invalid QVariant must be stored as NULL.
TEST_P(KeptStatementsTest, ValuesComeBackAsBoundOnEveryRunOfOneText)
{
    struct Case
    {
        QVariant Body;
        QString Stored; // "<null>" for NULL
    };
    const Case cases[] = {
        {QStringLiteral("O'Brien"), QStringLiteral("O'Brien")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\b")},
        {QStringLiteral("问号?在文本里"), QStringLiteral("问号?在文本里")},
        {QStringLiteral("$1 and '?'"), QStringLiteral("$1 and '?'")},
        {QStringLiteral(""), QStringLiteral("")},
        {QVariant(QString()), QStringLiteral("<null>")},
        {QVariant(), QStringLiteral("<null>")},
    };
    const QString insert = QStringLiteral("INSERT INTO Test_Kept (ID, Body, Amount, At) VALUES (?, ?, ?, ?)");
    const QString select = QStringLiteral("SELECT Body, Amount, At FROM Test_Kept WHERE ID = ?");
    const QDateTime at(QDate(2026, 3, 9), QTime(8, 30, 15));
    // Taken as a baseline, so statements kept before the loop do not count towards the difference.
    const int keptBefore = KeptStatementCount(Db());
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        SCOPED_TRACE(c.Stored.toStdString());
        ASSERT_TRUE(Run(insert, {id, c.Body, QStringLiteral("12345.6789"), at.toString(Qt::ISODate)}))
            << m_lastError.toStdString();
        QSqlQuery q;
        ASSERT_TRUE(Run(select, {id}, &q)) << m_lastError.toStdString();
        ASSERT_TRUE(q.next());
        // isNull separates a stored NULL from the empty string of the fifth case.
        EXPECT_EQ(q.isNull(0) ? QStringLiteral("<null>") : q.value(0).toString(), c.Stored);
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("12345.6789"));
        // The timestamp is bound as ISO text and must read back as the same QDateTime.
        EXPECT_EQ(q.value(2).toDateTime(), at);
    }
    // Seven runs of each text, two statements kept: every run after the first only executes.
    EXPECT_EQ(KeptStatementCount(Db()) - keptBefore, Postgres() ? 2 : 0);
}

// The first query is advanced once before the same text runs again with another value, so its
// remaining rows must survive that second run.
TEST_P(KeptStatementsTest, ASecondRunOfOneTextLeavesTheFirstRunsRows)
{
    for (int id = 1; id <= 4; ++id)
        ASSERT_TRUE(Run(QStringLiteral("INSERT INTO Test_Kept (ID, Body) VALUES (?, ?)"),
                        {id, QStringLiteral("b%1").arg(id)}));
    const QString sql = QStringLiteral("SELECT ID FROM Test_Kept WHERE ID >= ? ORDER BY ID");
    QSqlQuery first, second;
    ASSERT_TRUE(Run(sql, {2}, &first));
    ASSERT_TRUE(first.next());
    ASSERT_TRUE(Run(sql, {4}, &second));
    QStringList seen{first.value(0).toString()};
    while (first.next())
        seen << first.value(0).toString();
    // If the second run had disturbed the first cursor, it would not still yield 3 and 4 after 2.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    ASSERT_TRUE(second.next());
    EXPECT_EQ(second.value(0).toInt(), 4);
    EXPECT_FALSE(second.next());
}

// 300 distinct texts exceed the bound; each must still run, for example 300 + 1 giving 301.
TEST_P(KeptStatementsTest, TheKeptSetIsBoundedAndAnEvictedTextStillRuns)
{
    // Texts made per call (lists of ids) must not pile up in the session.
    for (int n = 1; n <= 300; ++n) {
        QSqlQuery q;
        ASSERT_TRUE(Run(QStringLiteral("SELECT %1 + ?").arg(n), {1}, &q)) << m_lastError.toStdString();
        ASSERT_TRUE(q.next());
        ASSERT_EQ(q.value(0).toInt(), n + 1);
    }
    // At most 256 statements are kept; on PostgreSQL at least 200 must remain kept after the
    // churn.
    EXPECT_LE(KeptStatementCount(Db()), 256);
    if (Postgres()) {
        EXPECT_GE(KeptStatementCount(Db()), 200);
    }
    QSqlQuery q;
    // "SELECT 1 + ?" was among the earliest texts run, yet it must still execute and give 42.
    ASSERT_TRUE(Run(QStringLiteral("SELECT 1 + ?"), {41}, &q)) << m_lastError.toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 42);
}

TEST_P(KeptStatementsTest, ARefusedStatementReportsTheDatabasesErrorAndTheNextTransactionRuns)
{
    const QString insert = QStringLiteral("INSERT INTO Test_Kept (ID, Body) VALUES (?, ?)");
    ASSERT_TRUE(Run(insert, {1, QStringLiteral("one")}));
    // A duplicate key through a kept statement, and a text the database cannot prepare.
    QSqlDatabase db = Db();
    // Each failing statement runs in its own transaction that is rolled back afterwards.
    // PostgreSQL refuses further statements in an aborted transaction until then.
    ASSERT_TRUE(db.transaction());
    EXPECT_FALSE(Run(insert, {1, QStringLiteral("again")}));
    // SQLite reports the conflict with "UNIQUE" and PostgreSQL with "duplicate key".
    EXPECT_TRUE(m_lastError.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive) ||
                m_lastError.contains(QStringLiteral("duplicate key")))
        << m_lastError.toStdString();
    db.rollback();
    ASSERT_TRUE(db.transaction());
    EXPECT_FALSE(Run(QStringLiteral("SELECT NoSuchColumn FROM Test_Kept WHERE ID = ?"), {1}));
    EXPECT_TRUE(m_lastError.contains(QStringLiteral("NoSuchColumn"), Qt::CaseInsensitive))
        << m_lastError.toStdString();
    db.rollback();
    // The insert must work again once the failed transactions are rolled back.
    EXPECT_TRUE(Run(insert, {2, QStringLiteral("two")})) << m_lastError.toStdString();
    // A session that dropped its statements (DISCARD ALL) fails the one call and prepares again.
    if (Postgres()) {
        // DISCARD ALL drops the session's prepared statements: the next call on the kept text
        // fails once, and the retry prepares the statement again.
        QSqlQuery(db).exec(QStringLiteral("DISCARD ALL"));
        EXPECT_FALSE(Run(insert, {3, QStringLiteral("three")}));
        EXPECT_TRUE(Run(insert, {3, QStringLiteral("three")})) << m_lastError.toStdString();
    }
    QSqlQuery q;
    ASSERT_TRUE(Run(QStringLiteral("SELECT COUNT(*) FROM Test_Kept"), {}, &q));
    ASSERT_TRUE(q.next());
    // Rows 1 and 2 exist on both backends; row 3 is inserted only on PostgreSQL.
    EXPECT_EQ(q.value(0).toInt(), Postgres() ? 3 : 2);
}

// Runs every test on SQLite and on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, KeptStatementsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace keptstatementstest
