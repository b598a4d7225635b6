// Table rules run by UpdateData: a rule refuses, limits the columns a client may change, or
// sets columns that go back as refreshed values, all inside the delta's transaction, on both
// databases; and a rule decides on a row no concurrent writer changes before the commit.

#include "tests/server/support/ServerFixture.h"

#include "core/DataQuery.h"
#include "core/DataService.h"
#include "core/TableRules.h"
#include "platform/dataaccess/remote/DAWire.h"

#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <thread>

namespace tableruletest {

using namespace testsupport;
using namespace da;
using ozyserver::CallerInfo;
using ozyserver::DatabaseKind;
using ozyserver::EDataServiceError;
using ozyserver::TableRuleChange;

namespace {

// All changes in this suite go through this service, which opens kDefinitions.
const QString Service = QStringLiteral("OzyService_Rule");

// A bill with lines: the owner edits a bill in state 0, only its note in state 1, nothing
// after; lines take the item's price and their sum from the server.
const char* const kDefinitions = R"(service OzyService_Rule
table Test_Bill
  read  = ""
  write = ""
  from   = Test_Bill b
  update = Test_Bill
  rule   = TestBillRule
  changelog = Sys_ChangeLog
  field BillID  type=datString size=10 key
  field State   type=datInteger
  field OwnerID type=datString size=20
  field Amount  type=datCurrency
  field Note    type=datString size=40
  field Owner   type=datString size=20 expr=b.OwnerID readonly
table Test_Line
  read  = ""
  write = ""
  from   = Test_Line l
  update = Test_Line
  rule   = TestLineRule
  field LineID   type=datInteger key required
  field BillID   type=datString size=10
  field ItemID   type=datInteger
  field Quan     type=datFloat
  field Price    type=datCurrency readonly column=Price
  field SumPrice type=datCurrency readonly column=SumPrice
  field Pick     type=datBoolean nolog
)";

// BillRule runs for each Test_Bill change. On insert it fills in the key when none is sent, then
// forces State to 0 and the owner to the caller. For updates and deletes, the stored row decides.
// A caller who is not the stored owner is refused. An update of a state-1 bill may change only
// Note. A state-1 delete falls through to the state != 0 refusal below, as does any other state
// besides 0.
void BillRule(TableRuleChange& c)
{
    if (c.IsInsert()) {
        // A bill sent without a number gets the server's.
        if (c.Value(QStringLiteral("BillID")).toString().isEmpty())
            c.Set(QStringLiteral("BillID"), QStringLiteral("R1"));
        // These overwrite whatever the client sent. The first case sends state 10 and owner B, yet
        // "0|A|7|新" is stored.
        c.Set(QStringLiteral("State"), 0);
        c.Set(QStringLiteral("OwnerID"), c.Caller().OpID);
        return;
    }
    // Stored reads the database's row rather than the client's old values. This is why the
    // forged-old-state case cannot open bill B1.
    if (c.Stored(QStringLiteral("OwnerID")).toString() != c.Caller().OpID)
        c.Refuse(QStringLiteral("只能修改自己的单据"));
    const int state = c.Stored(QStringLiteral("State")).toInt();
    if (state == 1 && c.IsUpdate()) {
        // The cases expect %1 to be filled with the offending field's name, e.g. "Amount" or
        // "State". A listed field whose value is unchanged passes.
        c.LimitTo({QStringLiteral("Note")}, QStringLiteral("已提交的单据只能修改备注，不能修改 %1"));
        return;
    }
    if (state != 0)
        c.Refuse(QStringLiteral("单据已执行，不能修改"));
    // Submitting is a note "提交" on a bill in state 0: exactly one writer gets it.
    if (c.IsUpdate() && c.Value(QStringLiteral("Note")).toString() == QStringLiteral("提交")) {
        // Widens the window between the decision and the write for the concurrent test.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The first writer to get here moves the bill to state 1. Concurrent writers then read 1
        // and reach the LimitTo above, which refuses their Amount change.
        c.Set(QStringLiteral("State"), 1);
    }
}

// LineRule lets lines change only while their bill's stored state is 0. Deletes stop after the
// header check. Inserts and updates need a positive quantity, and their Price comes from
// Test_Item, with SumPrice computed as price × Quan. For example, item 2 at 10.25 with quantity 4
// gives 41.0.
void LineRule(TableRuleChange& c)
{
    // The header decides: lines change only while it is new.
    QSqlQuery h(c.Connection());
    // c.ForUpdate() is appended to the header query, so this read can take the row lock that the
    // decision relies on for the rest of the transaction.
    h.prepare(QStringLiteral("SELECT State FROM Test_Bill WHERE BillID = ?") + c.ForUpdate());
    h.addBindValue(c.Value(QStringLiteral("BillID")).toString());
    // A failed query and a missing header are refused alike.
    if (!h.exec() || !h.next())
        c.Refuse(QStringLiteral("单据不存在"));
    if (h.value(0).toInt() != 0)
        c.Refuse(QStringLiteral("单据已提交，明细不能修改"));
    if (c.IsDelete())
        return;
    // A quantity of zero or below is refused. The batch test's third line, with 0.0, trips this.
    if (c.Value(QStringLiteral("Quan")).toDouble() <= 0)
        c.Refuse(QStringLiteral("数量必须大于0"));
    QSqlQuery i(c.Connection());
    // The price is read from Test_Item on every insert and update, so any Price the client sends
    // plays no part.
    i.prepare(QStringLiteral("SELECT Price FROM Test_Item WHERE ItemID = ?"));
    i.addBindValue(c.Value(QStringLiteral("ItemID")).toInt());
    if (!i.exec() || !i.next())
        c.Refuse(QStringLiteral("项目不存在"));
    const double price = i.value(0).toDouble();
    // Price and SumPrice are readonly in the definitions, yet the rule sets them. The client's
    // values (0.01 and 0.04 in the refresh test) are replaced.
    c.Set(QStringLiteral("Price"), price);
    c.Set(QStringLiteral("SumPrice"), price * c.Value(QStringLiteral("Quan")).toDouble());
}

// Every operator here is in office "01". Only OpID varies between callers.
CallerInfo Op(const QString& id)
{
    CallerInfo c;
    c.OpID = id;
    c.OfficeID = QStringLiteral("01");
    return c;
}

// This field order is the one Bill() builds values in: BillID, State, OwnerID, Amount, Note.
TDADelta BillDelta()
{
    TDADelta d;
    d.LogicalName = QStringLiteral("Test_Bill");
    d.FieldNames = {QStringLiteral("BillID"), QStringLiteral("State"), QStringLiteral("OwnerID"),
                    QStringLiteral("Amount"), QStringLiteral("Note")};
    return d;
}

// LineDelta leaves out Pick. The line tests' six-value vectors follow this order.
TDADelta LineDelta()
{
    TDADelta d;
    d.LogicalName = QStringLiteral("Test_Line");
    d.FieldNames = {QStringLiteral("LineID"), QStringLiteral("BillID"), QStringLiteral("ItemID"),
                    QStringLiteral("Quan"),   QStringLiteral("Price"),  QStringLiteral("SumPrice")};
    return d;
}

// One stored bill row as the update's old values.
QVector<Variant> Bill(const QString& id, int state, const QString& owner, double amount, const QString& note)
{
    // The order must match BillDelta's FieldNames.
    return {Variant(id), Variant(state), Variant(owner), Variant(amount), Variant(note)};
}

QVariant ResultValue(const TDAChangeResult& r, const QString& field)
{
    const int i = r.FieldNames.indexOf(field);
    return i < 0 ? QVariant() : QVariant(rtl::VarToStr(r.Values[i]));
}

} // namespace

class TableRuleTest : public ServerFixture
{
protected:
    // The tables are created before CheckDefinitions is given the database. The rules are
    // registered under the names the definitions' rule lines use.
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        // The DEFAULT on Note is what the rule-numbered insert expects to read back as a refreshed
        // value.
        db.Exec(
            QStringLiteral("CREATE TABLE Test_Bill (BillID VARCHAR(10) NOT NULL PRIMARY KEY, State INTEGER, "
                           "OwnerID VARCHAR(20), Amount NUMERIC(14, 4), Note VARCHAR(40) DEFAULT '无')"));
        db.Exec(QStringLiteral(
            "CREATE TABLE Test_Line (LineID INTEGER NOT NULL PRIMARY KEY, BillID VARCHAR(10), "
            "ItemID INTEGER, Quan NUMERIC(14, 4), Price NUMERIC(14, 4), SumPrice NUMERIC(14, 4))"));
        db.Exec(QStringLiteral(
            "CREATE TABLE Test_Item (ItemID INTEGER NOT NULL PRIMARY KEY, Price NUMERIC(14, 4))"));
        // Items 1 and 2, priced 2.5 and 10.25, are the only prices LineRule can find.
        db.Exec(QStringLiteral("INSERT INTO Test_Item (ItemID, Price) VALUES (1, 2.5)"));
        db.Exec(QStringLiteral("INSERT INTO Test_Item (ItemID, Price) VALUES (2, 10.25)"));
        // Stored bills: B0 new, B1 submitted, B10 executed, all of op A; N0 new of op B.
        for (const auto& [id, state, owner] :
             std::vector<std::tuple<QString, int, QString>>{{QStringLiteral("B0"), 0, QStringLiteral("A")},
                                                            {QStringLiteral("B1"), 1, QStringLiteral("A")},
                                                            {QStringLiteral("B10"), 10, QStringLiteral("A")},
                                                            {QStringLiteral("N0"), 0, QStringLiteral("B")}})
            db.Exec(QStringLiteral(
                        "INSERT INTO Test_Bill (BillID, State, OwnerID, Amount, Note) VALUES (?, ?, ?, 5, "
                        "'旧')"),
                    {id, state, owner});
        ozyserver::DataDefinitions d;
        d.LoadText(QStringLiteral("rule.def"), QString::fromUtf8(kDefinitions));
        ozyserver::CheckDefinitions(d, db);
        Data().AddDefinitions(d);
        Data().RegisterTableRule(QStringLiteral("TestBillRule"), BillRule);
        Data().RegisterTableRule(QStringLiteral("TestLineRule"), LineRule);
    }

    ozyserver::DataServices& Data() { return m_server->GetDataServices(); }

    std::vector<TDAChangeResult> Apply(const TDADelta& d, const CallerInfo& caller)
    {
        return DecodeChangeResults(Data().UpdateData(Service, EncodeDelta(d), caller));
    }

    // BillID -> "State|OwnerID|Amount|Note"
    QString BillRow(const QString& id)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT State, OwnerID, Amount, Note FROM Test_Bill WHERE BillID = ?"), {id});
        if (!q.next())
            return QStringLiteral("-");
        return QStringLiteral("%1|%2|%3|%4")
            .arg(q.value(0).toInt())
            .arg(q.value(1).toString())
            .arg(q.value(2).toDouble())
            .arg(q.value(3).toString());
    }

    // The result is -1 when the query returns no row, as distinct from a real count of 0.
    int Count(const QString& sql)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
};

// Each case: one change of a stored bill (or a new one) by an operator; the refusal expected
// (empty: accepted) and the stored row afterwards. The cases run in order on one database.
TEST_P(TableRuleTest, BillRuleRefusesLimitsAndSets)
{
    struct Case
    {
        const char* name;
        QString op;
        TDAChangeType kind;
        QVector<Variant> oldValues, newValues;
        QStringList changed;
        QString refusal; // a part of the message; empty: accepted
        // bill is the BillID read back afterwards. row is BillRow's expected text, with "-"
        // meaning no row.
        QString bill, row;
    };
    // The cases share state in order. B0 reads "0|A|8|改" after the second case, and the
    // colleague's refusal must leave it that way. N0's delete leaves "-".
    const std::vector<Case> cases = {
        {"insert: state and owner set by the rule, whatever was sent",
         QStringLiteral("A"),
         TDAChangeType::ctInsert,
         {},
         Bill(QStringLiteral("X1"), 10, QStringLiteral("B"), 7, QStringLiteral("新")),
         {},
         {},
         QStringLiteral("X1"),
         QStringLiteral("0|A|7|新")},
        {"owner edits a new bill",
         QStringLiteral("A"),
         TDAChangeType::ctUpdate,
         Bill(QStringLiteral("B0"), 0, QStringLiteral("A"), 5, QStringLiteral("旧")),
         Bill(QStringLiteral("B0"), 0, QStringLiteral("A"), 8, QStringLiteral("改")),
         {QStringLiteral("Amount"), QStringLiteral("Note")},
         {},
         QStringLiteral("B0"),
         QStringLiteral("0|A|8|改")},
        {"colleague refused",
         QStringLiteral("B"),
         TDAChangeType::ctUpdate,
         Bill(QStringLiteral("B0"), 0, QStringLiteral("A"), 5, QStringLiteral("旧")),
         Bill(QStringLiteral("B0"), 0, QStringLiteral("A"), 9, QStringLiteral("旧")),
         {QStringLiteral("Amount")},
         QStringLiteral("只能修改自己的单据"),
         QStringLiteral("B0"),
         QStringLiteral("0|A|8|改")},
        // The stored state decides, not the state the client claims.
        {"forged old state does not open a submitted bill",
         QStringLiteral("A"),
         TDAChangeType::ctUpdate,
         Bill(QStringLiteral("B1"), 0, QStringLiteral("A"), 5, QStringLiteral("旧")),
         Bill(QStringLiteral("B1"), 0, QStringLiteral("A"), 9, QStringLiteral("旧")),
         {QStringLiteral("Amount")},
         QStringLiteral("不能修改 Amount"),
         QStringLiteral("B1"),
         QStringLiteral("1|A|5|旧")},
        {"submitted bill: its note only",
         QStringLiteral("A"),
         TDAChangeType::ctUpdate,
         Bill(QStringLiteral("B1"), 1, QStringLiteral("A"), 5, QStringLiteral("旧")),
         Bill(QStringLiteral("B1"), 1, QStringLiteral("A"), 5, QStringLiteral("备注")),
         {QStringLiteral("Note")},
         {},
         QStringLiteral("B1"),
         QStringLiteral("1|A|5|备注")},
        {"submitted bill: a note and the state back to new refused",
         QStringLiteral("A"),
         TDAChangeType::ctUpdate,
         Bill(QStringLiteral("B1"), 1, QStringLiteral("A"), 5, QStringLiteral("旧")),
         Bill(QStringLiteral("B1"), 0, QStringLiteral("A"), 5, QStringLiteral("备注")),
         {QStringLiteral("State"), QStringLiteral("Note")},
         QStringLiteral("不能修改 State"),
         QStringLiteral("B1"),
         QStringLiteral("1|A|5|备注")},
        // A listed field whose value does not change is no change.
        {"submitted bill: an unchanged amount listed with the note",
         QStringLiteral("A"),
         TDAChangeType::ctUpdate,
         Bill(QStringLiteral("B1"), 1, QStringLiteral("A"), 5, QStringLiteral("旧")),
         Bill(QStringLiteral("B1"), 1, QStringLiteral("A"), 5, QStringLiteral("再改")),
         {QStringLiteral("Amount"), QStringLiteral("Note")},
         {},
         QStringLiteral("B1"),
         QStringLiteral("1|A|5|再改")},
        {"executed bill: no delete",
         QStringLiteral("A"),
         TDAChangeType::ctDelete,
         Bill(QStringLiteral("B10"), 10, QStringLiteral("A"), 5, QStringLiteral("旧")),
         {},
         {},
         QStringLiteral("单据已执行"),
         QStringLiteral("B10"),
         QStringLiteral("10|A|5|旧")},
        {"owner deletes a new bill",
         QStringLiteral("B"),
         TDAChangeType::ctDelete,
         Bill(QStringLiteral("N0"), 0, QStringLiteral("B"), 5, QStringLiteral("旧")),
         {},
         {},
         {},
         QStringLiteral("N0"),
         QStringLiteral("-")},
        {"a deleted row is reported, not passed to the rule",
         QStringLiteral("A"),
         TDAChangeType::ctUpdate,
         Bill(QStringLiteral("GONE"), 0, QStringLiteral("A"), 5, QStringLiteral("旧")),
         Bill(QStringLiteral("GONE"), 0, QStringLiteral("A"), 6, QStringLiteral("旧")),
         {QStringLiteral("Amount")},
         QStringLiteral("已被删除"),
         QStringLiteral("GONE"),
         QStringLiteral("-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDADelta d = BillDelta();
        d.Changes.push_back({c.kind, TBookmark{1}, c.oldValues, c.newValues, c.changed});
        QString message;
        // A refusal may arrive either as a failed result or as a thrown EDataServiceError. Both
        // end up in message, so a case only states the expected text.
        try {
            const auto results = Apply(d, Op(c.op));
            ASSERT_EQ(results.size(), 1u);
            if (results[0].Failed)
                message = results[0].Message;
        } catch (const EDataServiceError& e) {
            message = e.Message();
        }
        if (c.refusal.isEmpty())
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        else
            EXPECT_TRUE(message.contains(c.refusal)) << message.toStdString();
        // The stored row is checked whether the change was refused or accepted.
        EXPECT_EQ(BillRow(c.bill), c.row);
    }
}

// What the rule sets goes back to the client as refreshed values, overriding what it sent.
TEST_P(TableRuleTest, SetColumnsComeBackAsRefreshedValues)
{
    TDADelta bill = BillDelta();
    bill.Changes.push_back({TDAChangeType::ctInsert,
                            TBookmark{1},
                            {},
                            Bill(QStringLiteral("X2"), 5, QStringLiteral("Z"), 1, QStringLiteral("新")),
                            {}});
    // X2 is sent with state 5 and owner Z. The result must carry the rule's State "0" and OwnerID
    // "A" instead.
    auto results = Apply(bill, Op(QStringLiteral("A")));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].Failed) << results[0].Message.toStdString();
    EXPECT_EQ(ResultValue(results[0], QStringLiteral("State")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(ResultValue(results[0], QStringLiteral("OwnerID")), QVariant(QStringLiteral("A")));

    // A key the rule gives is the row's: the database's defaults are read back by it.
    TDADelta numbered = BillDelta();
    // Every value except Amount is null. The rule supplies BillID "R1", and the database default
    // fills Note. Both must come back in the result.
    numbered.Changes.push_back({TDAChangeType::ctInsert,
                                TBookmark{2},
                                {},
                                {Variant(), Variant(), Variant(), Variant(3.0), Variant()},
                                {}});
    results = Apply(numbered, Op(QStringLiteral("A")));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].Failed) << results[0].Message.toStdString();
    EXPECT_EQ(ResultValue(results[0], QStringLiteral("BillID")), QVariant(QStringLiteral("R1")));
    EXPECT_EQ(ResultValue(results[0], QStringLiteral("Note")), QVariant(QStringLiteral("无")));
    EXPECT_EQ(BillRow(QStringLiteral("R1")), QStringLiteral("0|A|3|无"));

    TDADelta lines = LineDelta();
    lines.Changes.push_back(
        {TDAChangeType::ctInsert,
         TBookmark{1},
         {},
         {Variant(1), Variant(QStringLiteral("B0")), Variant(2), Variant(4.0), Variant(0.01), Variant(0.04)},
         {}});
    results = Apply(lines, Op(QStringLiteral("A")));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].Failed) << results[0].Message.toStdString();
    EXPECT_EQ(ResultValue(results[0], QStringLiteral("Price")).toDouble(), 10.25);
    EXPECT_EQ(ResultValue(results[0], QStringLiteral("SumPrice")).toDouble(), 41.0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Test_Line WHERE Price = 10.25 AND SumPrice = 41")),
              1);

    // An update of the quantity: the sum follows from the stored price, the client's ignored.
    TDADelta more = LineDelta();
    // Quantity changes from 4 to 6, with a forged SumPrice of 1.0 listed as changed. The rule
    // recomputes 10.25 × 6 = 61.5 from Test_Item.
    more.Changes.push_back(
        {TDAChangeType::ctUpdate,
         TBookmark{1},
         {Variant(1), Variant(QStringLiteral("B0")), Variant(2), Variant(4.0), Variant(10.25), Variant(41.0)},
         {Variant(1), Variant(QStringLiteral("B0")), Variant(2), Variant(6.0), Variant(10.25), Variant(1.0)},
         {QStringLiteral("Quan"), QStringLiteral("SumPrice")}});
    results = Apply(more, Op(QStringLiteral("A")));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].Failed) << results[0].Message.toStdString();
    EXPECT_EQ(ResultValue(results[0], QStringLiteral("SumPrice")).toDouble(), 61.5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Test_Line WHERE Quan = 6 AND SumPrice = 61.5")), 1);

    // The change log holds what the rule wrote, not what the client sent.
    QSqlQuery log = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT NewValues FROM Sys_ChangeLog WHERE TableName = 'Test_Bill' AND KeyValue = 'X2'"));
    ASSERT_TRUE(log.next());
    // Sys_ChangeLog is the table named by Test_Bill's changelog line. Its NewValues must show the
    // rule's owner "A", not the client's "Z".
    EXPECT_TRUE(log.value(0).toString().contains(QStringLiteral("\"OwnerID\":\"A\"")))
        << log.value(0).toString().toStdString();
}

// A refusal anywhere in a delta keeps nothing of it: the lines before it are not stored.
TEST_P(TableRuleTest, RefusalInBatchChangesNothing)
{
    TDADelta lines = LineDelta();
    // The third line has a quantity of 0.0, so LineRule refuses it after accepting the first two.
    const std::vector<std::tuple<int, QString, int, double>> rows = {{1, QStringLiteral("B0"), 1, 2.0},
                                                                     {2, QStringLiteral("B0"), 2, 1.0},
                                                                     {3, QStringLiteral("B0"), 1, 0.0}};
    for (const auto& [id, bill, item, quan] : rows)
        lines.Changes.push_back(
            {TDAChangeType::ctInsert,
             TBookmark{uint32_t(id)},
             {},
             {Variant(id), Variant(bill), Variant(item), Variant(quan), Variant(), Variant()},
             {}});
    // The inner catch checks the message, then rethrows so that EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        {
            try {
                Apply(lines, Op(QStringLiteral("A")));
            } catch (const EDataServiceError& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("数量必须大于0")))
                    << e.Message().toStdString();
                throw;
            }
        },
        EDataServiceError);
    // Not even the first two lines, which passed the rule, remain.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Test_Line")), 0);

    // Lines of a submitted bill are refused by the header's state; the batch with them too.
    lines.Changes.resize(2);
    lines.Changes[1].NewValues[1] = Variant(QStringLiteral("B1"));
    EXPECT_THROW(Apply(lines, Op(QStringLiteral("A"))), EDataServiceError);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Test_Line")), 0);

    // The same first two on a new bill are kept.
    lines.Changes[1].NewValues[1] = Variant(QStringLiteral("B0"));
    const auto results = Apply(lines, Op(QStringLiteral("A")));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Test_Line")), 2);
}

// Many writers submitting one bill at once: the rule reads the stored state under the row's
// lock, so exactly one moves it from 0 to 1 and the others see 1 and are refused.
TEST_P(TableRuleTest, ConcurrentWritersDecideOnLockedRow)
{
    constexpr int Writers = 8;
    std::atomic<int> accepted{0}, refused{0}, other{0};
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([&, w] {
            TDADelta d = BillDelta();
            d.Changes.push_back(
                {TDAChangeType::ctUpdate,
                 TBookmark{1},
                 Bill(QStringLiteral("B0"), 0, QStringLiteral("A"), 5, QStringLiteral("旧")),
                 Bill(QStringLiteral("B0"), 0, QStringLiteral("A"), 6 + w, QStringLiteral("提交")),
                 {QStringLiteral("Amount"), QStringLiteral("Note")}});
            m_server->GetDatabase().Exec(
                QStringLiteral("SELECT 1")); // this thread's connection, before the start
            // Each thread spins until all threads exist, so the updates overlap as much as
            // possible.
            while (!go)
                std::this_thread::yield();
            try {
                // Anything other than a single accepted result or the LimitTo refusal counts as
                // other, which must stay at 0. That includes any other error from the database.
                const auto results = Apply(d, Op(QStringLiteral("A")));
                (results.size() == 1 && !results[0].Failed ? accepted : other)++;
            } catch (const EDataServiceError& e) {
                (e.Message().contains(QStringLiteral("已提交的单据只能修改备注")) ? refused : other)++;
            } catch (...) {
                other++;
            }
        });
    // All waiting writers are released at once.
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(refused.load(), Writers - 1);
    EXPECT_EQ(other.load(), 0);
    // The one accepted writer moved B0 to state 1.
    EXPECT_TRUE(BillRow(QStringLiteral("B0")).startsWith(QStringLiteral("1|A|")))
        << BillRow(QStringLiteral("B0")).toStdString();
}

// A table naming a rule nobody registered, or a rule on a table that takes no changes, stops
// the start-up with the file and line.
TEST(TableRuleDefinitionTest, UnknownOrMisplacedRuleStopsStartUp)
{
    // No server or database is involved. T declares neither write nor update, so LoadText alone
    // must throw for its rule line.
    ozyserver::DataDefinitions d;
    EXPECT_THROW(d.LoadText(QStringLiteral("bad.def"), QStringLiteral("service S\n"
                                                                      "table T\n"
                                                                      "  read = \"\"\n"
                                                                      "  from = T t\n"
                                                                      "  rule = R\n"
                                                                      "  field ID type=datInteger key\n")),
                 ozyserver::EDataDefinitionError);
}

TEST_P(TableRuleTest, UnregisteredRuleIsReported)
{
    ozyserver::DataDefinitions d;
    // LoadText and AddDefinitions accept the unregistered rule name. Only CheckTableRules reports
    // it, naming lost.def, the rule line's place in it, and the rule's name.
    d.LoadText(QStringLiteral("lost.def"), QStringLiteral("service OzyService_Rule2\n"
                                                          "table Test_Lost\n"
                                                          "  write = \"\"\n"
                                                          "  from = Test_Bill b\n"
                                                          "  update = Test_Bill\n"
                                                          "  rule = NobodysRule\n"
                                                          "  field BillID type=datString size=10 key\n"));
    Data().AddDefinitions(d);
    try {
        Data().CheckTableRules();
        ADD_FAILURE() << "an unregistered rule passed";
    } catch (const ozyserver::EDataDefinitionError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("lost.def 第 6 行"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NobodysRule"))) << e.Message().toStdString();
    }
}

// Each TableRuleTest case runs once on SQLite and once on PostgreSQL. The plain TEST above runs
// only once.
INSTANTIATE_TEST_SUITE_P(Db, TableRuleTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

} // namespace tableruletest
