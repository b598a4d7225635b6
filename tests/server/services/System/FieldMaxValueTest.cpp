// GetFieldMaxValue over the wire: which names it takes (and how), what it answers, that a
// refusal reserves nothing, and that twenty workstations asking at once never share a key.

#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include <QSet>

#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Test_Keys has empty read and write codes while Test_Secret needs 70, and
// NeedsTheReadRightOfTheTable depends on that difference. Code is text and Total is a read-only
// expression, and both are refused in RefusesByNameAndReservesNothing.
const char* KeyDefinitions = R"(service OzyService_System
table Test_Keys
  read   = ""
  write  = ""
  from   = Test_KeyRows k
  update = Test_KeyRows
  field RowID  type=datInteger key required
  field Code   type=datString size=10
  field Amount type=datLargeInt
  field Total  type=datInteger expr=k.Amount readonly
table Test_Secret
  read   = 70
  write  = 70
  from   = Test_SecretRows s
  update = Test_SecretRows
  field RowID type=datInteger key required
)";

// What a call gave: the key before the reserved one ("<null>" for none), or the refusal.
struct Answer
{
    bool Refused = false;
    QString Text;
};

// A null result comes back as "<null>" through HarnessText. Only rtl::Exception is turned into a
// refusal; any other exception leaves the call.
Answer FieldMaxValue(ServerClient& client, const QString& table, const QString& field)
{
    using namespace remoting;
    try {
        const Reply r = client.Call(QStringLiteral("OzyService_System"), QStringLiteral("GetFieldMaxValue"),
                                    {Param{QStringLiteral("ATableName"), rtString, fIn, table, {}},
                                     Param{QStringLiteral("AFieldName"), rtString, fIn, field, {}},
                                     Param{QStringLiteral("Result"), rtVariant, fResult, QVariant(), {}}});
        return {false, HarnessText(ServerClient::Result(r))};
    } catch (const rtl::Exception& e) {
        return {true, e.Message()};
    }
}

} // namespace

class FieldMaxValueTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        // If the base setup skipped or failed, the extra tables and the login would have nothing
        // to work on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tables must exist before the definitions that map Test_Keys and Test_Secret onto
        // them are loaded.
        LoadFixture({{"CREATE TABLE Test_KeyRows (RowID INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(10), "
                      "Amount BIGINT)",
                      "CREATE TABLE Test_SecretRows (RowID INTEGER NOT NULL PRIMARY KEY)"},
                     QString::fromUtf8(KeyDefinitions)});
        ASSERT_TRUE(HasOkLine(m_client->Login(DemoUser, DemoPassword)));
    }

    // The number of Sys_Counter rows serves as a fingerprint. A refused call that still reserved a
    // key would show up as a change here.
    QString Counters() { return Rows(QStringLiteral("SELECT COUNT(*) FROM Sys_Counter")).join(u','); }
};

TEST_P(FieldMaxValueTest, ReservesTheNextKeyOfTheUpdateTable)
{
    // Steps in order on one database: each answer is the key before the reserved one.
    struct Step
    {
        const char* Name;
        const char* Sql; // run before the call; may be empty
        const char* Table;
        const char* Field;
        const char* Answer;
    };
    // Trace: an empty table answers "<null>", reserving 1. The next call answers 1 because the
    // reservation counts even though no row holds it. Inserting 10 raises the answer to 10.
    // Inserting 5 does not lower it, giving 13 after 11 and 12. Amount is counted apart from
    // RowID, so it answers its own maximum, 41. Demo_Usage and Demo_UsageDict share one counter, 5
    // then 6.
    const Step steps[] = {
        {"empty table", "", "Test_Keys", "RowID", "<null>"},
        {"reserved key not inserted yet", "", "Test_Keys", "RowID", "1"},
        {"a greater key in the table", "INSERT INTO Test_KeyRows (RowID) VALUES (10)", "Test_Keys", "RowID",
         "10"},
        {"the update table's own name", "", "Test_KeyRows", "RowID", "11"},
        {"names in another case", "", "test_keys", "rowid", "12"},
        {"a smaller key inserted meanwhile", "INSERT INTO Test_KeyRows (RowID) VALUES (5)", "Test_Keys",
         "RowID", "13"},
        {"a large integer column", "UPDATE Test_KeyRows SET Amount = 41 WHERE RowID = 10", "Test_Keys",
         "Amount", "41"},
        {"a demo dictionary by its logical name", "", "Demo_Usage", "UsageID", "5"},
        {"the same dictionary by its update table", "", "Demo_UsageDict", "UsageID", "6"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        // An empty Sql string means there is nothing to run before the call.
        if (*s.Sql)
            m_server->GetDatabase().Exec(QString::fromUtf8(s.Sql));
        const Answer a = FieldMaxValue(*m_client, QString::fromUtf8(s.Table), QString::fromUtf8(s.Field));
        EXPECT_FALSE(a.Refused) << a.Text.toStdString();
        EXPECT_EQ(a.Text.toStdString(), s.Answer);
    }
}

TEST_P(FieldMaxValueTest, RefusesByNameAndReservesNothing)
{
    struct Case
    {
        const char* Name;
        const char* Table;
        const char* Field;
        const char* Refusal; // part of the message
    };
    // Refusal holds the text the message must contain. For the injected names, that text is part
    // of the injected SQL, so the message quotes the name it refused.
    const Case cases[] = {
        {"unknown table", "No_Such", "RowID", "No_Such"},
        {"a text column", "Test_Keys", "Code", "Code"},
        {"a read-only column", "Test_Keys", "Total", "Total"},
        {"unknown column", "Test_Keys", "Nothing", "Nothing"},
        {"a table that takes no changes", "Sys_MyOffice", "OfficeID", "Sys_MyOffice"},
        {"a table no definition declares", "Sys_Op", "IsAdmin", "Sys_Op"},
        {"SQL in the table name", "Test_KeyRows; DROP TABLE Test_KeyRows", "RowID", "DROP TABLE"},
        {"SQL in the field name", "Test_Keys", "RowID) FROM Sys_Op --", "FROM Sys_Op"},
        {"empty names", "", "", "GetFieldMaxValue"},
    };
    const QString before = Counters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Answer a = FieldMaxValue(*m_client, QString::fromUtf8(c.Table), QString::fromUtf8(c.Field));
        EXPECT_TRUE(a.Refused) << a.Text.toStdString();
        EXPECT_TRUE(a.Text.contains(QString::fromUtf8(c.Refusal))) << a.Text.toStdString();
        // The counter fingerprint is checked after each case, so a reservation by any single case
        // is caught at once.
        EXPECT_EQ(Counters().toStdString(), before.toStdString());
    }
    // This count can only succeed if Test_KeyRows still exists, so the injected DROP TABLE did not
    // run.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Test_KeyRows")).join(u',').toStdString(), "0");
}

TEST_P(FieldMaxValueTest, NeedsTheReadRightOfTheTable)
{
    // The test expects this one extra client to lack code 70 while m_client, the demo user, can
    // read Test_Secret.
    ConcurrentClients clients(*m_server, 1);
    const QString before = Counters();
    const Answer refused =
        FieldMaxValue(clients.At(0).Remote, QStringLiteral("Test_Secret"), QStringLiteral("RowID"));
    EXPECT_TRUE(refused.Refused);
    EXPECT_TRUE(refused.Text.contains(QStringLiteral("Test_Secret"))) << refused.Text.toStdString();
    EXPECT_EQ(Counters().toStdString(), before.toStdString());
    const Answer open =
        FieldMaxValue(clients.At(0).Remote, QStringLiteral("Test_Keys"), QStringLiteral("RowID"));
    EXPECT_FALSE(open.Refused) << open.Text.toStdString();
    const Answer admin = FieldMaxValue(*m_client, QStringLiteral("Test_Secret"), QStringLiteral("RowID"));
    // The demo user gets the first answer on the still-empty Test_Secret.
    EXPECT_EQ(admin.Text.toStdString(), "<null>");
}

TEST_P(FieldMaxValueTest, TwentyWorkstationsNeverShareAKey)
{
    constexpr int Workstations = 20;
    constexpr int Calls = 25;
    // A few rows are there already; every workstation inserts each key it gets, as the client does.
    m_server->GetDatabase().Exec(QStringLiteral("INSERT INTO Test_KeyRows (RowID) VALUES (7)"));
    ConcurrentClients clients(*m_server, Workstations);
    std::mutex mutex;
    QList<qint64> keys;
    clients.Run([&](ConcurrentClient& c) {
        for (int i = 0; i < Calls; ++i) {
            const Answer a = FieldMaxValue(c.Remote, QStringLiteral("Test_Keys"), QStringLiteral("RowID"));
            if (a.Refused)
                throw std::runtime_error(a.Text.toStdString());
            // The reserved key is the answer plus one, with "<null>" taken as 0.
            const qint64 key = (a.Text == QLatin1String("<null>") ? 0 : a.Text.toLongLong()) + 1;
            {
                std::lock_guard lock(mutex);
                keys << key;
            }
            // i is 0, 5, 10, 15 and 20, so each workstation inserts 5 of its 25 keys, 100 rows in
            // all. The counter has to keep ahead of rows added while it runs.
            if (i % 5 == 0)
                m_server->GetDatabase().Exec(QStringLiteral("INSERT INTO Test_KeyRows (RowID) VALUES (?)"),
                                             {key});
        }
    });
    EXPECT_TRUE(clients.Errors().isEmpty()) << clients.Errors().join(u'\n').toStdString();
    // 20 workstations × 25 calls = 500 keys.
    ASSERT_EQ(keys.size(), Workstations * Calls);
    const QSet<qint64> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), keys.size()) << "a key was handed out twice";
    // Nothing failed, so there is no gap: exactly the keys after the existing 7.
    EXPECT_EQ(*std::min_element(keys.begin(), keys.end()), 8);
    // The keys run from 8 to 7 + 500 = 507. With 500 distinct values in that range, no number is
    // skipped.
    EXPECT_EQ(*std::max_element(keys.begin(), keys.end()), 7 + Workstations * Calls);
}

INSTANTIATE_TEST_SUITE_P(Db, FieldMaxValueTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
