// The change log: entries made from a client's changes, written in the changing transaction
// with the values before and after.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/ChangeLog.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Tests the change log at two levels. First, ChangeLogEntryFor is called without a database, on a
// table definition parsed from inline text. That definition's two key fields, change log target
// and read-only field decide what each entry holds: the key joins the key values with a semicolon,
// an update records only changed fields that are not read-only, an insert keeps only new values,
// and a delete keeps only old ones. Second, WriteChangeLog runs through the harness on SQLite and
// PostgreSQL inside transactions. Those runs show that an entry written in a rolled-back
// transaction disappears, and that a log table name which is not a plain name is refused.
ozyserver::TableDefinition ItemTable()
{
    ozyserver::DataDefinitions d;
    d.LoadText(QStringLiteral("log.def"), QStringLiteral(R"(service OzyService_System

table Log_Item
  from = Log_Item i
  update = Log_Item
  changelog = Sys_ChangeLog
  field ItemID type=datInteger key required
  field Unit   type=datString size=4 key required
  field Price  type=datCurrency
  field Name   type=datString size=20
  field Shown  type=datString size=20 readonly
)"));
    return d.Services().front().Tables.front();
}

// Parsing both sides to objects compares the inserted values by content, not by the key order of
// the serialised text.
QJsonObject Json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

TEST(ChangeLogEntryTest, KeyOperationAndValuesOfEachKindOfChange)
{
    const ozyserver::TableDefinition table = ItemTable();
    da::TDADelta delta;
    // The value lists below are matched to fields by position in FieldNames. With ItemID and Unit
    // as the keys, the values 7 and 盒 give KeyValue 7;盒.
    delta.LogicalName = table.Name;
    delta.FieldNames = {QStringLiteral("ItemID"), QStringLiteral("Unit"), QStringLiteral("Price"),
                        QStringLiteral("Name"), QStringLiteral("Shown")};
    const QVariant price = QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("12.5")));
    const QVariant newPrice = QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("13.05")));
    ozyserver::CallerInfo caller;
    caller.OpID = QStringLiteral("C001");

    da::TDADeltaChange update;
    update.ChangeType = da::TDAChangeType::ctUpdate;
    update.OldValues = {7, QStringLiteral("盒"), price, QStringLiteral("甲"), QStringLiteral("x")};
    update.NewValues = {7, QStringLiteral("盒"), newPrice, QStringLiteral("甲"), QStringLiteral("y")};
    // ChangedFields also lists Shown, so Shown's absence from the values must come from its
    // readonly flag, not from this list.
    update.ChangedFields = {QStringLiteral("Price"), QStringLiteral("Shown")};
    ozyserver::ChangeLogEntry e = ozyserver::ChangeLogEntryFor(table, delta, update, caller);
    EXPECT_EQ(e.KeyValue, QStringLiteral("7;盒"));
    EXPECT_EQ(e.Operation, QStringLiteral("update"));
    EXPECT_EQ(e.OpID, QStringLiteral("C001"));
    // Only what changed, and never a read-only field.
    EXPECT_EQ(ozyserver::ChangeLogValues(e.OldValues), QStringLiteral(R"({"Price":"12.5"})"));
    EXPECT_EQ(ozyserver::ChangeLogValues(e.NewValues), QStringLiteral(R"({"Price":"13.05"})"));

    da::TDADeltaChange insert;
    insert.ChangeType = da::TDAChangeType::ctInsert;
    // The null Name is written as JSON null, the read-only Shown is dropped even on insert, and
    // the Currency price is written as the text 12.5.
    insert.NewValues = {8, QStringLiteral("支"), price, rtl::Null(), QStringLiteral("z")};
    e = ozyserver::ChangeLogEntryFor(table, delta, insert, caller);
    EXPECT_EQ(e.KeyValue, QStringLiteral("8;支"));
    EXPECT_EQ(e.Operation, QStringLiteral("insert"));
    EXPECT_TRUE(e.OldValues.isEmpty());
    EXPECT_EQ(Json(ozyserver::ChangeLogValues(e.NewValues)),
              Json(QStringLiteral(R"({"ItemID":8,"Unit":"支","Price":"12.5","Name":null})")));

    da::TDADeltaChange remove;
    remove.ChangeType = da::TDAChangeType::ctDelete;
    // The delete reuses the inserted row as its old values, so the key and Unit carry over.
    remove.OldValues = insert.NewValues;
    e = ozyserver::ChangeLogEntryFor(table, delta, remove, caller);
    EXPECT_EQ(e.Operation, QStringLiteral("delete"));
    EXPECT_TRUE(e.NewValues.isEmpty());
    EXPECT_EQ(Json(ozyserver::ChangeLogValues(e.OldValues)).value(QStringLiteral("Unit")).toString(),
              QStringLiteral("支"));
}

class ChangeLogTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
    }
};

TEST_P(ChangeLogTest, WrittenWithTheChangeAndGoneWithItsRollback)
{
    auto& db = m_server->GetDatabase();
    ozyserver::ChangeLogEntry entry;
    entry.TableName = QStringLiteral("Log_Item");
    entry.KeyValue = QStringLiteral("7;盒");
    entry.Operation = QStringLiteral("update");
    entry.OpID = QStringLiteral("C001");
    // A fixed time lets the stored ChangeTime be compared as text below.
    entry.Time = QDateTime(QDate(2026, 3, 9), QTime(8, 30));
    entry.OldValues = {
        {QStringLiteral("Price"), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("12.5")))}};
    entry.NewValues = {
        {QStringLiteral("Price"), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("13")))}};
    // The first write commits. The second throws after writing inside its transaction, and
    // InTransaction passes the exception on, so the row keyed 8;盒 must be rolled back.
    db.InTransaction(
        [&](QSqlDatabase& c) { ozyserver::WriteChangeLog(c, QStringLiteral("Sys_ChangeLog"), entry); });
    entry.KeyValue = QStringLiteral("8;盒");
    EXPECT_THROW(db.InTransaction([&](QSqlDatabase& c) {
        ozyserver::WriteChangeLog(c, QStringLiteral("Sys_ChangeLog"), entry);
        throw ozyserver::EDataServiceError(QStringLiteral("the change failed"));
    }),
                 ozyserver::EDataServiceError);
    // Exactly one row may remain, the committed one, with its values as JSON text and its time to
    // the second.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT TableName, KeyValue, ChangeKind, OpID, ChangeTime, OldValues, NewValues "
                            "FROM Sys_ChangeLog")),
        QStringList{QStringLiteral(
            R"(Log_Item|7;盒|update|C001|2026-03-09 08:30:00|{"Price":"12.5"}|{"Price":"13"})")});
    // A log table that is not a name never reaches SQL.
    db.InTransaction([&](QSqlDatabase& c) {
        // The exception is caught inside the lambda, so the surrounding transaction itself ends
        // without one.
        EXPECT_THROW(ozyserver::WriteChangeLog(c, QStringLiteral("Sys_ChangeLog; DROP TABLE Sys_Op"), entry),
                     ozyserver::EDataServiceError);
    });
}

// Every TEST_P in the file runs once per backend, and BackendName names the two instances.
INSTANTIATE_TEST_SUITE_P(Db, ChangeLogTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
