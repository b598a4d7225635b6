// The change log: entries made from a client's changes, written in the changing transaction
// with the values before and after; the data service logging every change of a table whose
// definition names a log, and nothing of a change it refuses or fails.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/ChangeLog.h"
#include "core/DataQuery.h"

#include "platform/dataaccess/remote/DAWire.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace changelogtest {

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Loads a one-table definition and returns a copy of that table, since the DataDefinitions holding
// it is local; the key is ItemID plus Unit, and Shown is read-only, which the entry tests below
// rely on.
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

// Parses text into a JSON object so two value lists compare regardless of key order; text that is
// not a JSON object yields an empty object.
QJsonObject Json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// ChangeLogEntryFor takes the change's values by position in delta.FieldNames and joins the key
// fields' values with ';', so ItemID 7 and Unit 盒 give the key "7;盒".
TEST(ChangeLogEntryTest, KeyOperationAndValuesOfEachKindOfChange)
{
    const ozyserver::TableDefinition table = ItemTable();
    da::TDADelta delta;
    delta.LogicalName = table.Name;
    delta.FieldNames = {QStringLiteral("ItemID"), QStringLiteral("Unit"), QStringLiteral("Price"),
                        QStringLiteral("Name"), QStringLiteral("Shown")};
    const QVariant price = QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("12.5")));
    const QVariant newPrice = QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("13.05")));
    ozyserver::CallerInfo caller;
    caller.OpID = QStringLiteral("C001");
    caller.OfficeID = QStringLiteral("02");

    da::TDADeltaChange update;
    update.ChangeType = da::TDAChangeType::ctUpdate;
    // Values are positional: each list follows the order of delta.FieldNames.
    update.OldValues = {7, QStringLiteral("盒"), price, QStringLiteral("甲"), QStringLiteral("x")};
    update.NewValues = {7, QStringLiteral("盒"), newPrice, QStringLiteral("甲"), QStringLiteral("y")};
    // Price and Shown are both marked changed, but Shown is read-only, so each side logs Price
    // alone, its currency written as text: 12.5 before, 13.05 after.
    update.ChangedFields = {QStringLiteral("Price"), QStringLiteral("Shown")};
    ozyserver::ChangeLogEntry e = ozyserver::ChangeLogEntryFor(table, delta, update, caller);
    EXPECT_EQ(e.KeyValue, QStringLiteral("7;盒"));
    EXPECT_EQ(e.Operation, QStringLiteral("update"));
    EXPECT_EQ(e.OpID, QStringLiteral("C001"));
    EXPECT_EQ(e.OfficeID, QStringLiteral("02"));
    // Only what changed, and never a read-only field.
    EXPECT_EQ(ozyserver::ChangeLogValues(e.OldValues), QStringLiteral(R"({"Price":"12.5"})"));
    EXPECT_EQ(ozyserver::ChangeLogValues(e.NewValues), QStringLiteral(R"({"Price":"13.05"})"));

    // An insert has no values before; it logs every writable field of the new row, a Null Name as
    // JSON null, and leaves out read-only Shown.
    da::TDADeltaChange insert;
    insert.ChangeType = da::TDAChangeType::ctInsert;
    insert.NewValues = {8, QStringLiteral("支"), price, rtl::Null(), QStringLiteral("z")};
    e = ozyserver::ChangeLogEntryFor(table, delta, insert, caller);
    EXPECT_EQ(e.KeyValue, QStringLiteral("8;支"));
    EXPECT_EQ(e.Operation, QStringLiteral("insert"));
    EXPECT_TRUE(e.OldValues.isEmpty());
    EXPECT_EQ(Json(ozyserver::ChangeLogValues(e.NewValues)),
              Json(QStringLiteral(R"({"ItemID":8,"Unit":"支","Price":"12.5","Name":null})")));

    // A delete mirrors the insert: the old row is logged and nothing after, so the values inserted
    // above serve as the deleted row.
    da::TDADeltaChange remove;
    remove.ChangeType = da::TDAChangeType::ctDelete;
    remove.OldValues = insert.NewValues;
    e = ozyserver::ChangeLogEntryFor(table, delta, remove, caller);
    EXPECT_EQ(e.Operation, QStringLiteral("delete"));
    EXPECT_TRUE(e.NewValues.isEmpty());
    EXPECT_EQ(Json(ozyserver::ChangeLogValues(e.OldValues)).value(QStringLiteral("Unit")).toString(),
              QStringLiteral("支"));
}

// The optional last argument carries what the server wrote for the change; its FieldNames follow
// their own order, MadeBy before ID, so they are matched to the delta's fields by name.
TEST(ChangeLogEntryTest, WhatTheServerWroteReplacesTheClientsValues)
{
    ozyserver::DataDefinitions d;
    d.LoadText(QStringLiteral("stamp.def"), QStringLiteral(R"(service OzyService_System
table Log_Stamped
  from = Log_Stamped s
  update = Log_Stamped
  changelog = Sys_ChangeLog
  field ID     type=datAutoInc key
  field Body   type=datString size=10
  field MadeBy type=datString size=20 readonly session=operator
)"));
    const ozyserver::TableDefinition& table = d.Services().front().Tables.front();
    da::TDADelta delta;
    delta.LogicalName = table.Name;
    delta.FieldNames = {QStringLiteral("ID"), QStringLiteral("Body"), QStringLiteral("MadeBy")};
    ozyserver::CallerInfo caller;
    caller.OpID = QStringLiteral("N001");
    caller.OfficeID = QStringLiteral("03");

    // The client's placeholder key and forged stamp give way to the generated key and the
    // session's operator.
    da::TDADeltaChange insert;
    insert.ChangeType = da::TDAChangeType::ctInsert;
    insert.NewValues = {-1, QStringLiteral("一"), QStringLiteral("forged")};
    da::TDAChangeResult applied;
    applied.FieldNames = {QStringLiteral("MadeBy"), QStringLiteral("ID")};
    // The generated key 42 replaces the client's -1 both in the logged values and in the key text.
    applied.Values = {QStringLiteral("N001"), 42};
    ozyserver::ChangeLogEntry e = ozyserver::ChangeLogEntryFor(table, delta, insert, caller, applied);
    EXPECT_EQ(e.KeyValue, QStringLiteral("42"));
    EXPECT_EQ(Json(ozyserver::ChangeLogValues(e.NewValues)),
              Json(QStringLiteral(R"({"ID":42,"Body":"一","MadeBy":"N001"})")));

    // An update logs the stamp it rewrote beside the field that changed, and not a stamp the
    // client claims to have changed.
    da::TDADeltaChange update;
    update.ChangeType = da::TDAChangeType::ctUpdate;
    update.OldValues = {42, QStringLiteral("一"), QStringLiteral("C001")};
    update.NewValues = {42, QStringLiteral("二"), QStringLiteral("C001")};
    update.ChangedFields = {QStringLiteral("Body"), QStringLiteral("MadeBy")};
    // The server rewrote MadeBy from C001 to N001, so the log holds that pair beside Body's
    // change, though MadeBy is read-only.
    applied.FieldNames = {QStringLiteral("MadeBy")};
    applied.Values = {QStringLiteral("N001")};
    e = ozyserver::ChangeLogEntryFor(table, delta, update, caller, applied);
    EXPECT_EQ(Json(ozyserver::ChangeLogValues(e.OldValues)),
              Json(QStringLiteral(R"({"Body":"一","MadeBy":"C001"})")));
    EXPECT_EQ(Json(ozyserver::ChangeLogValues(e.NewValues)),
              Json(QStringLiteral(R"({"Body":"二","MadeBy":"N001"})")));
    // Without the server's values, a change that names only the read-only stamp logs nothing on
    // either side.
    update.ChangedFields = {QStringLiteral("MadeBy")};
    e = ozyserver::ChangeLogEntryFor(table, delta, update, caller);
    EXPECT_TRUE(e.OldValues.isEmpty() && e.NewValues.isEmpty());
}

// Runs the harness with a CountingHasher, assigned before ProcedureHarness::SetUp so the base
// set-up finds it already in place.
class ChangeLogTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
    }
};

// The first three entries are written each in its own transaction; the one for key 8 is thrown
// away by its transaction's failure, so only keys 7 and 9 remain, sorted by KeyValue.
TEST_P(ChangeLogTest, WrittenWithTheChangeAndGoneWithItsRollback)
{
    auto& db = m_server->GetDatabase();
    ozyserver::ChangeLogEntry entry;
    entry.TableName = QStringLiteral("Log_Item");
    entry.KeyValue = QStringLiteral("7;盒");
    entry.Operation = QStringLiteral("update");
    entry.OpID = QStringLiteral("C001");
    entry.OfficeID = QStringLiteral("02");
    entry.Time = QDateTime(QDate(2026, 3, 9), QTime(8, 30));
    entry.OldValues = {
        {QStringLiteral("Price"), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("12.5")))}};
    entry.NewValues = {
        {QStringLiteral("Price"), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("13")))}};
    db.InTransaction(
        [&](QSqlDatabase& c) { ozyserver::WriteChangeLog(c, QStringLiteral("Sys_ChangeLog"), entry); });
    entry.KeyValue = QStringLiteral("8;盒");
    EXPECT_THROW(db.InTransaction([&](QSqlDatabase& c) {
        ozyserver::WriteChangeLog(c, QStringLiteral("Sys_ChangeLog"), entry);
        // The throw after the write makes InTransaction undo the row just written and pass the
        // exception on to EXPECT_THROW.
        throw ozyserver::EDataServiceError(QStringLiteral("the change failed"));
    }),
                 ozyserver::EDataServiceError);
    // A call without an office (a job of the server's own) logs an empty one.
    entry.KeyValue = QStringLiteral("9;盒");
    entry.OfficeID.clear();
    db.InTransaction(
        [&](QSqlDatabase& c) { ozyserver::WriteChangeLog(c, QStringLiteral("Sys_ChangeLog"), entry); });
    // Each row comes back as its columns joined by '|', the time in yyyy-MM-dd hh:mm:ss form and
    // the values as JSON text; the empty office shows as nothing between two bars.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT TableName, KeyValue, ChangeKind, OpID, OfficeID, ChangeTime, "
                            "OldValues, NewValues FROM Sys_ChangeLog ORDER BY KeyValue")),
        QStringList(
            {QStringLiteral(
                 R"(Log_Item|7;盒|update|C001|02|2026-03-09 08:30:00|{"Price":"12.5"}|{"Price":"13"})"),
             QStringLiteral(
                 R"(Log_Item|9;盒|update|C001||2026-03-09 08:30:00|{"Price":"12.5"}|{"Price":"13"})")}));
    // A log table that is not a name never reaches SQL.
    db.InTransaction([&](QSqlDatabase& c) {
        // The refusal is caught inside the lambda, so this transaction itself ends without an
        // exception.
        EXPECT_THROW(ozyserver::WriteChangeLog(c, QStringLiteral("Sys_ChangeLog; DROP TABLE Sys_Op"), entry),
                     ozyserver::EDataServiceError);
    });
}

// Each test of the fixture runs once on SQLite and once on PostgreSQL, BackendName naming the
// instances.
INSTANTIATE_TEST_SUITE_P(Db, ChangeLogTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

namespace {

// Log_Item is logged to Sys_ChangeLog, written with right 3010 and deleted only by Admin, with
// MadeBy stamped from the session's operator; Log_Plain has no changelog and serves as the table
// that logs nothing.
const char* const kLoggedTables = R"(service OzyService_System
table Log_Item
  read   = ""
  write  = 3010
  write delete = Admin
  from   = Log_Item i
  update = Log_Item
  changelog = Sys_ChangeLog
  field ItemID type=datInteger key required
  field Name   type=datString size=20
  field Price  type=datCurrency
  field MadeBy type=datString size=20 readonly session=operator
table Log_Plain
  read   = ""
  write  = 3010
  from   = Log_Plain p
  update = Log_Plain
  field ItemID type=datInteger key required
  field Name   type=datString size=20
)";

// Sorting by ChangeKind puts delete before insert before update for one key, which is why the
// final expected log lists the deleted row first.
const QString kLogRows = QStringLiteral(
    "SELECT TableName, KeyValue, ChangeKind, OpID, OfficeID, OldValues, NewValues FROM Sys_ChangeLog "
    "ORDER BY TableName, KeyValue, ChangeKind");

// A currency variant from decimal text, for building row values.
rtl::Variant Money(const char* text)
{
    return QVariant::fromValue(rtl::Currency::Parse(QString::fromLatin1(text)));
}

} // namespace

class DeltaChangeLogTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        // When the base set-up skipped the test or failed fatally, loading the fixture would only
        // fail again, so it returns early.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Log_Item's columns match every field of its definition, MadeBy included; Sys_ChangeLog
        // is not among these tables, so the tests rely on it being present already.
        LoadFixture({{QStringLiteral("CREATE TABLE Log_Item (ItemID INTEGER NOT NULL PRIMARY KEY, "
                                     "Name VARCHAR(20), Price NUMERIC(12, 4), MadeBy VARCHAR(20))"),
                      QStringLiteral("CREATE TABLE Log_Plain (ItemID INTEGER NOT NULL PRIMARY KEY, "
                                     "Name VARCHAR(20))")},
                     QString::fromUtf8(kLoggedTables)});
    }
};

TEST_P(DeltaChangeLogTest, EachAcceptedChangeIsLoggedAndNoRefusedOne)
{
    // ChangeTime is kept to the second, so the lower bound starts a second back; otherwise a stamp
    // truncated from now could fall before a start that has milliseconds.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    // The clerk holds 3010 and the stranger 99; the second operator holds only 30, yet its update
    // below is accepted.
    const HarnessCaller clerk{QStringLiteral("C001"), QStringLiteral("02"), {QStringLiteral("3010")}};
    const HarnessCaller second{QStringLiteral("C002"), QStringLiteral("03"), {QStringLiteral("30")}};
    const HarnessCaller stranger{QStringLiteral("U001"), QStringLiteral("02"), {QStringLiteral("99")}};
    const HarnessValues stored{{QStringLiteral("ItemID"), 7},
                               {QStringLiteral("Name"), QStringLiteral("甲")},
                               {QStringLiteral("Price"), Money("12.5")},
                               {QStringLiteral("MadeBy"), QStringLiteral("C001")}};
    const HarnessValues updated{{QStringLiteral("ItemID"), 7},
                                {QStringLiteral("Name"), QStringLiteral("甲")},
                                {QStringLiteral("Price"), Money("13.05")},
                                {QStringLiteral("MadeBy"), QStringLiteral("C002")}};
    // The insert's expected log row: no values before (<null>), and MadeBy as the session's C001
    // rather than the client's forged value; the keys appear in alphabetical order.
    const QString inserted = QStringLiteral(
        R"(Log_Item|7|insert|C001|02|<null>|{"ItemID":7,"MadeBy":"C001","Name":"甲","Price":"12.5"})");
    // The update logs Price and the MadeBy stamp the server rewrote from C001 to C002, under the
    // second operator and its office 03.
    const QString changed = QStringLiteral(
        R"(Log_Item|7|update|C002|03|{"MadeBy":"C001","Price":"12.5"}|{"MadeBy":"C002","Price":"13.05"})");
    // The administrator's delete, logged with the whole row as it stood after the update and
    // nothing after.
    const QString deleted = QStringLiteral(
        R"(Log_Item|7|delete|admin|01|{"ItemID":7,"MadeBy":"C002","Name":"甲","Price":"13.05"}|<null>)");
    const HarnessRows item{QStringLiteral("SELECT ItemID, Name, Price, MadeBy FROM Log_Item"), {}};
    auto itemIs = [&](const QStringList& rows) { return HarnessRows{item.Sql, rows}; };
    auto logIs = [&](const QStringList& rows) { return HarnessRows{kLogRows, rows}; };

    // The cases run in order on one database, each checking its rows after the call; the text just
    // before the row checks is the refusal expected, empty where the change must go through. Every
    // refused or failed case must leave the log exactly as the last accepted change left it.
    RunCases({
        {"insert logged with its operator, office and values",
         clerk,
         HarnessAction::Insert,
         QStringLiteral("Log_Item"),
         {{QStringLiteral("ItemID"), 7},
          {QStringLiteral("Name"), QStringLiteral("甲")},
          {QStringLiteral("Price"), Money("12.5")},
          {QStringLiteral("MadeBy"), QStringLiteral("forged")}},
         {},
         {},
         {},
         {},
         {},
         {itemIs({QStringLiteral("7|甲|12.5|C001")}), logIs({inserted})}},
        {"update without the right: refused, nothing logged",
         stranger,
         HarnessAction::Update,
         QStringLiteral("Log_Item"),
         {{QStringLiteral("Price"), Money("1")}},
         stored,
         {},
         {},
         {},
         QStringLiteral("没有修改表 Log_Item 的权限"),
         {itemIs({QStringLiteral("7|甲|12.5|C001")}), logIs({inserted})}},
        {"update of a stamped column: refused, nothing logged",
         clerk,
         HarnessAction::Update,
         QStringLiteral("Log_Item"),
         {{QStringLiteral("Name"), QStringLiteral("乙")},
          {QStringLiteral("MadeBy"), QStringLiteral("admin")}},
         stored,
         {},
         {},
         {},
         QStringLiteral("由服务器填写"),
         {itemIs({QStringLiteral("7|甲|12.5|C001")}), logIs({inserted})}},
        {"update of a row that is not there: failed, nothing logged",
         clerk,
         HarnessAction::Update,
         QStringLiteral("Log_Item"),
         {{QStringLiteral("Price"), Money("2")}},
         {{QStringLiteral("ItemID"), 8}, {QStringLiteral("Price"), Money("1")}},
         {},
         {},
         {},
         QStringLiteral("未能修改"),
         {logIs({inserted})}},
        {"update that changes nothing writes no log row",
         clerk,
         HarnessAction::Update,
         QStringLiteral("Log_Item"),
         {{QStringLiteral("Name"), QStringLiteral("甲")}},
         stored,
         {},
         {},
         {},
         {},
         {logIs({inserted})}},
        {"update logged with the values before and after",
         second,
         HarnessAction::Update,
         QStringLiteral("Log_Item"),
         {{QStringLiteral("Price"), Money("13.05")}},
         stored,
         {},
         {},
         {},
         {},
         {itemIs({QStringLiteral("7|甲|13.05|C002")}), logIs({inserted, changed})}},
        {"delete without its right: refused, nothing logged",
         clerk,
         HarnessAction::Delete,
         QStringLiteral("Log_Item"),
         {},
         updated,
         {},
         {},
         {},
         QStringLiteral("Log_Item"),
         {itemIs({QStringLiteral("7|甲|13.05|C002")}), logIs({inserted, changed})}},
        {"delete logged with the values before",
         Administrator(),
         HarnessAction::Delete,
         QStringLiteral("Log_Item"),
         {},
         updated,
         {},
         {},
         {},
         {},
         {itemIs({}), logIs({deleted, inserted, changed})}},
        {"a table without changelog logs nothing",
         clerk,
         HarnessAction::Insert,
         QStringLiteral("Log_Plain"),
         {{QStringLiteral("ItemID"), 1}, {QStringLiteral("Name"), QStringLiteral("丙")}},
         {},
         {},
         {},
         {},
         {},
         {{QStringLiteral("SELECT ItemID, Name FROM Log_Plain"), {QStringLiteral("1|丙")}},
          logIs({deleted, inserted, changed})}},
    });

    // The server's clock, to the second.
    for (const QString& time : Rows(QStringLiteral("SELECT ChangeTime FROM Sys_ChangeLog"))) {
        // Each stored time must parse in this exact form; an invalid QDateTime shows that another
        // form was written.
        const QDateTime at = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        EXPECT_TRUE(at.isValid()) << time.toStdString();
        EXPECT_GE(at, start);
        // The upper bound allows one second past the end of the run.
        EXPECT_LE(at, QDateTime::currentDateTime().addSecs(1));
    }
}

// One delta is one transaction: a change that fails takes the log rows of the changes before
// it with it, and a log that cannot be written fails its change.
TEST_P(DeltaChangeLogTest, LogRowsShareTheDeltasTransaction)
{
    // Builds the delta directly so all three inserts go in a single UpdateData call.
    da::TDADelta delta;
    delta.LogicalName = QStringLiteral("Log_Item");
    delta.FieldNames = {QStringLiteral("ItemID"), QStringLiteral("Name")};
    delta.KeyFieldNames = {QStringLiteral("ItemID")};
    delta.Changes.push_back(
        {da::TDAChangeType::ctInsert, da::TBookmark{1}, {}, {1, QStringLiteral("一")}, {}});
    delta.Changes.push_back(
        {da::TDAChangeType::ctInsert, da::TBookmark{2}, {}, {2, QStringLiteral("二")}, {}});
    // The same key again: the database refuses the third insert.
    delta.Changes.push_back(
        {da::TDAChangeType::ctInsert, da::TBookmark{3}, {}, {1, QStringLiteral("三")}, {}});
    const ozyserver::CallerInfo clerk =
        HarnessCaller{QStringLiteral("C001"), QStringLiteral("02"), {QStringLiteral("3010")}}.Info();
    // The delta is encoded as for the wire, passed to the service and its results decoded; one
    // result, marked Failed, comes back.
    std::vector<da::TDAChangeResult> results =
        da::DecodeChangeResults(Services().UpdateData(Service, da::EncodeDelta(delta), clerk));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Failed);
    // Neither table holds a row: the two good inserts and their log rows went with the third's
    // failure.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Log_Item")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Sys_ChangeLog")), QStringList{QStringLiteral("0")});

    // A log table that went away after the start: the change is not kept without its record.
    LoadFixture({{QStringLiteral("CREATE TABLE Gone_Log (TableName VARCHAR(60), KeyValue VARCHAR(200), "
                                 "ChangeKind VARCHAR(10), OpID VARCHAR(20), OfficeID VARCHAR(8), "
                                 "ChangeTime VARCHAR(19), OldValues TEXT, NewValues TEXT)")},
                 QString::fromUtf8(kLoggedTables) +
                     QStringLiteral("table Gone_Item\n  write = 3010\n  from = Log_Plain p\n"
                                    "  update = Log_Plain\n  changelog = Gone_Log\n"
                                    "  field ItemID type=datInteger key required\n"
                                    "  field Name type=datString size=20\n")});
    // The log table is dropped only after the definitions naming it are loaded, so the missing
    // table is met when the change writes its log rather than at load.
    m_server->GetDatabase().Exec(QStringLiteral("DROP TABLE Gone_Log"));
    // The insert into Log_Plain must be refused with the log failure and leave Log_Plain empty.
    RunCase({"log table gone: the change fails",
             HarnessCaller{QStringLiteral("C001"), QStringLiteral("02"), {QStringLiteral("3010")}},
             HarnessAction::Insert,
             QStringLiteral("Gone_Item"),
             {{QStringLiteral("ItemID"), 1}, {QStringLiteral("Name"), QStringLiteral("丁")}},
             {},
             {},
             {},
             {},
             QStringLiteral("记录 Gone_Item 的修改日志失败"),
             {{QStringLiteral("SELECT COUNT(*) FROM Log_Plain"), {QStringLiteral("0")}}}});
}

INSTANTIATE_TEST_SUITE_P(Db, DeltaChangeLogTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace changelogtest
