// Schema creation from the versioned SQL files and the demo data, on each database kind.

#include "tests/server/support/ServerFixture.h"

#include "core/Database.h"
#include "core/SchemaStatements.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace schematest {

using namespace testsupport;
using ozyserver::DatabaseKind;

class SchemaTest : public ServerFixture
{
protected:
    // Counts every row of Sys_Op through the running server's database, and gives -1 when the
    // query yields no row so that a failed count never equals a real one.
    int OperatorCount()
    {
        QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral("SELECT COUNT(*) FROM Sys_Op"));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_P(SchemaTest, SecondStartAppliesNothingAgainAndAddsNoDemoData)
{
    const int version = m_server->GetDatabase().SchemaVersion();
    EXPECT_GE(version, 1);
    // The demo user and the demo hospital's operators, each once.
    const int operators = OperatorCount();
    EXPECT_GT(operators, 1);
    // One row is expected, the demo user. A second row would come from any operator with an empty
    // PassHash or from a duplicate demo user, so this one count checks both.
    QSqlQuery demo = m_server->GetDatabase().Exec(
        QStringLiteral("SELECT COUNT(*) FROM Sys_Op WHERE OpID = ? OR PassHash = ''"), {DemoUser});
    ASSERT_TRUE(demo.next());
    EXPECT_EQ(demo.value(0).toInt(), 1) << "the demo user, and no operator without a password";
    // The server is destroyed first so that the Database opened below is the only thing using the
    // database.
    m_server.reset();
    {
        ozyserver::Database db(m_settings.Database);
        // Open on a database already at the latest version is expected to report false, which this
        // test takes to mean that no schema file ran a second time.
        EXPECT_FALSE(db.Open());
        EXPECT_EQ(db.SchemaVersion(), version);
        // One Sys_SchemaVersion row is kept per applied file. The count equals the version only
        // while the files are numbered 1, 2, 3 and so on with no gap.
        QSqlQuery q = db.Exec(QStringLiteral("SELECT COUNT(*) FROM Sys_SchemaVersion"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), version);
    }
    // A server started again on the database adds no demo rows either.
    StartServer(m_settings);
    // The count matches the one before the restart, so the demo rows were not inserted again.
    EXPECT_EQ(OperatorCount(), operators);
}

TEST_P(SchemaTest, NoDemoUserWithoutDemoSettings)
{
    // With no demo password the new database gets no operator at all, so the demo login below must
    // fail.
    ozyserver::ServerSettings s = FreshSettings();
    s.DemoPassword.clear();
    StartServer(s);
    EXPECT_EQ(OperatorCount(), 0);
    EXPECT_FALSE(HasOkLine(m_client->Login(DemoUser, QString())));
}

TEST_P(SchemaTest, TransactionRollsBackOnFailure)
{
    auto& db = m_server->GetDatabase();
    // Both inserts use PowerID '30', so the second one fails. InTransaction passes the
    // EDatabaseError on, and the rollback must also undo the first insert, which leaves the count
    // below at 0.
    EXPECT_THROW(db.InTransaction([&](QSqlDatabase&) {
        db.Exec(
            QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('30', '门诊', '')"));
        db.Exec(
            QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('30', '重复', '')"));
    }),
                 rtl::EDatabaseError);
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM Sys_Power WHERE PowerID = ?"), {QStringLiteral("30")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// Each TEST_P above runs once per database kind, and BackendName names each run.
INSTANTIATE_TEST_SUITE_P(Db, SchemaTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

TEST(SqlScript, SplitsAtSemicolonsOutsideQuotesAndDropsComments)
{
    // Trace: the "-- heading" line and the trailing "-- end" are dropped. The ';' inside the
    // quoted DEFAULT does not split. Each statement comes back trimmed and without its closing
    // semicolon, which gives two statements.
    const QStringList s =
        ozyserver::SplitSqlStatements(QStringLiteral("-- heading\nCREATE TABLE a (\n  x VARCHAR(3) DEFAULT "
                                                     "';'\n);\n\nINSERT INTO a VALUES ('1'); -- end\n"));
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0], QStringLiteral("CREATE TABLE a (\n  x VARCHAR(3) DEFAULT ';'\n)"));
    EXPECT_EQ(s[1], QStringLiteral("INSERT INTO a VALUES ('1')"));

    // A stored script: lines that end in ";", "--" and doubled quotes inside one quoted text.
    const QString script = QStringLiteral("begin\n  Println(''a;'');  -- not a comment\nend;");
    // Inside the quoted text each '' is an escaped quote, so the text stays open across the ';'
    // after Println, the "--" and the line break. The only split comes after the closing quote.
    const QStringList t = ozyserver::SplitSqlStatements(QStringLiteral("INSERT INTO s VALUES ('") + script +
                                                        QStringLiteral("');\nSELECT 1"));
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0], QStringLiteral("INSERT INTO s VALUES ('") + script + QStringLiteral("')"));
    EXPECT_EQ(t[1], QStringLiteral("SELECT 1"));
}

TEST(SqlScript, StatementsMarkedPostgreSqlRunThereOnly)
{
    // The apostrophe in the opening comment must not start a quoted text. If it did, the
    // statements after it would merge and the count of four would fail.
    const QStringList s = ozyserver::SplitSqlStatements(QStringLiteral(
        "-- the lines' pages keep room\n/* PostgreSQL */ ALTER TABLE t SET (fillfactor = 80);\n"
        "DROP INDEX t_a;\nALTER TABLE t ADD c INTEGER /* PostgreSQL */;\n"
        "INSERT INTO t (b) VALUES ('/* PostgreSQL */')"));
    ASSERT_EQ(s.size(), 4);
    // Only a statement that begins with the mark is PostgreSQL's; a mark further on or inside a
    // text says nothing.
    const bool onSqlite[] = {false, true, true, true};
    // Every statement runs on PostgreSQL. On SQLite only the first one is skipped, because it is
    // the only one that begins with the mark.
    for (qsizetype i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(s[i].toStdString());
        EXPECT_EQ(ozyserver::SchemaStatementRunsOn(s[i], DatabaseKind::SQLite), onSqlite[i]);
        EXPECT_TRUE(ozyserver::SchemaStatementRunsOn(s[i], DatabaseKind::PostgreSQL));
    }
}

TEST(SchemaFilesTest, OrdersByVersionAndRefusesTwoFilesOfOneVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each file stays empty, since the checks below look only at file names and versions.
    const auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(QStringLiteral("0002_tables.sql"));
    touch(QStringLiteral("0001_users.sql"));
    touch(QStringLiteral("demo.sql"));
    touch(QStringLiteral("0010_more.sql"));
    // demo.sql has no version number and is left out, so three files remain, in version order 1,
    // 2, 10.
    const auto files = ozyserver::SchemaFiles(dir.path());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].FileName, QStringLiteral("0001_users.sql"));
    EXPECT_EQ(files[1].Version, 2);
    EXPECT_EQ(files[2].Version, 10);

    // A second file of version 2 must make SchemaFiles throw, and the message must name both files
    // that clash.
    touch(QStringLiteral("0002_sessions.sql"));
    try {
        ozyserver::SchemaFiles(dir.path());
        FAIL() << "two files of version 2 were accepted";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("0002_sessions.sql")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("0002_tables.sql")));
    }
}

} // namespace schematest
