// The tables' rules through UpdateData on SQLite and PostgreSQL: who may insert, change and
// delete bills, lines, stock rows and stocktaking bills in which state, and which values the
// server writes whatever a (modified) client sent.

#include "tests/server/services/Medicine/MedicineFixture.h"
#include "tests/server/support/ProcedureHarness.h"

#include "services/Medicine/Stock.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;
namespace stock = ozyserver::stock;

namespace {

// Callers are given as operator, office and the codes they hold. Keeper and OtherKeeper share
// office 4101 and code 2020, so a refusal of OtherKeeper is about who owns the bill, not about the
// office.
const HarnessCaller Keeper{QStringLiteral("yk01"), QStringLiteral("4101"), {QStringLiteral("2020")}};
const HarnessCaller OtherKeeper{QStringLiteral("yk02"), QStringLiteral("4101"), {QStringLiteral("2020")}};
// Pharmacist and Colleague share office 4001 in the same way, so the colleague's refusals test
// ownership of a bill within one office.
const HarnessCaller Pharmacist{QStringLiteral("yf01"), QStringLiteral("4001"), {QStringLiteral("2020")}};
const HarnessCaller Colleague{QStringLiteral("yf09"), QStringLiteral("4001"), {QStringLiteral("2020")}};
// Nurse is on office 2001 with code 2220 and makes the materials requisition.
const HarnessCaller Nurse{QStringLiteral("hs01"), QStringLiteral("2001"), {QStringLiteral("2220")}};

// The fixed time SetUp hands to the stock clock, so server-set times can be compared for equality;
// the expected bill numbers such as 202611200001 begin with its date.
const QDateTime Now(QDate(2026, 11, 20), QTime(10, 30));

class BillRulesTest : public MedicineHarness
{
protected:
    void SetUp() override
    {
        // If StartWithoutStock returns false, SetUp returns without replacing the stock clock.
        if (!StartWithoutStock())
            return;
        stock::SetStockClock([] { return Now; });
    }
    void TearDown() override
    {
        // The empty function is passed before the base teardown so the fixed time is not left in
        // place for later tests in the same process.
        stock::SetStockClock({});
        ProcedureHarness::TearDown();
    }
    // A date-time column as the database gives it back (SQLite keeps text).
    QDateTime TimeOf(const QString& sql)
    {
        // Reads only the first column of the first row. With no row the result is an invalid
        // QDateTime, which never equals Now, so the calling expectation fails.
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        if (!q.next())
            return {};
        const QVariant v = q.value(0);
        // A value the driver already gives as a date-time is used as is; text, which SQLite keeps,
        // is parsed first as ISO with milliseconds and then with the yyyy-MM-dd hh:mm:ss format.
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime();
        QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        return t.isValid() ? t : QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
};

} // namespace

// Headers come out as the server derives them. The purchase Keeper inserts as type 0101 is stored
// as 采购入库 with state 0, sign 1, applicant yk01 of 4101 and no accept office. The requisition
// Pharmacist sends with state 10, accept office 4001 and sign −1 is stored with state 0, sign 1
// and accept office 4101 with its name.
TEST_P(BillRulesTest, BillsFollowTheirApplicantAndState)
{
    // The dictionary price of FeeID 1 is read as text and parsed into a Currency, so the expected
    // prices, amounts and roundings are computed in decimal rather than as doubles.
    const QString price1 = Rows(QStringLiteral("SELECT Price FROM Base_ItemInfo WHERE FeeID = 1")).value(0);
    // Worked line: the requisition line sent with Price 0.01, SumPrice 999 and InPrice 1 for 5
    // units is stored as DetailID 1 with the dictionary price, SumPrice = price × 5 rounded to 2
    // places, InPrice 0 and Quan copied from PlanQuan 5. After the store lowers Quan to 4,
    // SumPrice becomes price × 4 rounded the same way while PlanQuan stays 5.
    const rtl::Currency price = rtl::Currency::Parse(price1);
    // An unset accept office shows as empty text, as in the purchase's trailing ||.
    const QString header = QStringLiteral("SELECT InOutID, SchemaTable, InOutState, InOutName, InOutSign, "
                                          "ApplyOpID, ApplyOfficeID, AcceptOfficeID, "
                                          "AcceptOfficeName FROM Med_InOutMaster ORDER BY InOutID");
    // The purchase is booked first and the requisition second, which fixes their sequence numbers.
    // The materials requisition also gets 202611200001, so materials bills are numbered apart from
    // the medicine bills.
    const QString purchase = QStringLiteral("202611200001");
    // This one requisition is created, given a line, refused to the colleague, submitted and then
    // worked on by the store.
    const QString requisition = QStringLiteral("202611200002");
    // The input of a bill procedure that takes only the bill number.
    const auto master = [](const QString& id) { return HarnessValues{{QStringLiteral("InOutID"), id}}; };
    // Cases run in order on one database; a case with no Action calls the procedure named by
    // Target and checks its Outputs. DetailID 2 is the purchase line, whose InPrice 3.5 is kept
    // while InMoney 1 becomes 10 × 3.5 = 35. Overflow: 1e10 is not below 10000000000, so InPrice
    // is refused; 2 × 9999999999 = 19999999998 passes InPrice but not InMoney. In both cases the
    // count stays at 2 lines.
    RunCases({
        {.Name = "the store books a purchase",
         .Caller = Keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_BillMaster"),
         .Inputs = {{QStringLiteral("InOutID"), rtl::Null()},
                    {QStringLiteral("InOutTypeID"), QStringLiteral("0101")},
                    {QStringLiteral("Memo"), QStringLiteral("首批")}},
         .After = {{header, {purchase + QStringLiteral("|Bill|0|采购入库|1|yk01|4101||")}}}},
        {.Name = "a type the office may not use",
         .Caller = Pharmacist,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_BillMaster"),
         .Inputs = {{QStringLiteral("InOutID"), rtl::Null()},
                    {QStringLiteral("InOutTypeID"), QStringLiteral("0101")}},
         .Refusal = QStringLiteral("本科室不能使用业务类型 0101")},
        {.Name = "the accept office creates no requisition of its own type",
         .Caller = Keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_ApplyMaster"),
         .Inputs = {{QStringLiteral("InOutID"), rtl::Null()},
                    {QStringLiteral("InOutTypeID"), QStringLiteral("0201")}},
         .Refusal = QStringLiteral("接收科室不能新建业务类型 0201 的申请单")},
        {.Name = "a requisition in the direct bills' table",
         .Caller = Pharmacist,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_BillMaster"),
         .Inputs = {{QStringLiteral("InOutID"), rtl::Null()},
                    {QStringLiteral("InOutTypeID"), QStringLiteral("0201")}},
         .Refusal = QStringLiteral("不在 Med_InOut_BillMaster 中"),
         .After = {{QStringLiteral("SELECT COUNT(*) FROM Med_InOutMaster"), {QStringLiteral("1")}}}},
        {.Name = "forged state and accept office are the server's",
         .Caller = Pharmacist,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_ApplyMaster"),
         .Inputs = {{QStringLiteral("InOutID"), rtl::Null()},
                    {QStringLiteral("InOutTypeID"), QStringLiteral("0201")},
                    {QStringLiteral("InOutState"), 10},
                    {QStringLiteral("AcceptOfficeID"), QStringLiteral("4001")},
                    {QStringLiteral("InOutSign"), -1}},
         .After = {{QStringLiteral(
                        "SELECT InOutState, InOutSign, AcceptOfficeID, AcceptOfficeName, ApplyOfficeName "
                        "FROM Med_InOutMaster WHERE InOutID = '202611200002'"),
                    {QStringLiteral("0|1|4101|药库|门诊药房")}}}},
        {.Name = "a line's sale price and amount are the dictionary's",
         .Caller = Pharmacist,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InOutID"), requisition},
                    {QStringLiteral("FeeID"), 1},
                    {QStringLiteral("PlanQuan"), 5},
                    {QStringLiteral("Price"), 0.01},
                    {QStringLiteral("SumPrice"), 999},
                    {QStringLiteral("InPrice"), 1}},
         .After =
             {{QStringLiteral("SELECT DetailID, Quan, Price, SumPrice, InPrice FROM Med_InOutDetail"),
               {QStringLiteral("1|5|%1|%2|0").arg(price.ToString(), (price * 5).RoundTo(2).ToString())}}}},
        {.Name = "a colleague adds no line",
         .Caller = Colleague,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InOutID"), requisition},
                    {QStringLiteral("FeeID"), 2},
                    {QStringLiteral("PlanQuan"), 1}},
         .Refusal = QStringLiteral("不是本人新建的单据，不能添加明细")},
        {.Name = "a stopped drug",
         .Caller = Pharmacist,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InOutID"), requisition},
                    {QStringLiteral("FeeID"), 97},
                    {QStringLiteral("PlanQuan"), 1}},
         .Refusal = QStringLiteral("项目 97 不存在或已停用")},
        {.Name = "the purchase keeps its own price",
         .Caller = Keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_BillDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InOutID"), purchase},
                    {QStringLiteral("FeeID"), 1},
                    {QStringLiteral("Quan"), 10},
                    {QStringLiteral("InPrice"), 3.5},
                    {QStringLiteral("InMoney"), 1}},
         .After = {{QStringLiteral("SELECT Quan, InPrice, InMoney FROM Med_InOutDetail WHERE DetailID = 2"),
                    {QStringLiteral("10|3.5|35")}}}},
        // Money columns are NUMERIC(14,4): a price past them, or an amount the rule would compute
        // past them, is refused naming the field, the same on both databases, and no line is kept.
        {.Name = "a purchase price past the column",
         .Caller = Keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_BillDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InOutID"), purchase},
                    {QStringLiteral("FeeID"), 1},
                    {QStringLiteral("Quan"), 1},
                    {QStringLiteral("InPrice"), 1e10}},
         .Refusal = QStringLiteral(
             "表 Med_InOut_BillDetail 的字段 InPrice 的值超出范围：绝对值须小于 10000000000，最多 4 "
             "位小数"),
         .After = {{QStringLiteral("SELECT COUNT(*) FROM Med_InOutDetail"), {QStringLiteral("2")}}}},
        {.Name = "a purchase amount past the column",
         .Caller = Keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_BillDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InOutID"), purchase},
                    {QStringLiteral("FeeID"), 1},
                    {QStringLiteral("Quan"), 2},
                    {QStringLiteral("InPrice"), 9999999999.0}},
         .Refusal = QStringLiteral(
             "表 Med_InOut_BillDetail 的字段 InMoney 的值超出范围：绝对值须小于 10000000000，最多 4 "
             "位小数"),
         .After = {{QStringLiteral("SELECT COUNT(*) FROM Med_InOutDetail"), {QStringLiteral("2")}}}},
        {.Name = "the store does not edit the pharmacy's new requisition",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("Quan"), 4}},
         .Old = {{QStringLiteral("DetailID"), 1}, {QStringLiteral("Quan"), 5}},
         .Refusal = QStringLiteral("的明细不能修改")},
        {.Name = "a colleague's header",
         .Caller = Colleague,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InOut_ApplyMaster"),
         .Inputs = {{QStringLiteral("Memo"), QStringLiteral("x")}},
         .Old = {{QStringLiteral("InOutID"), requisition}, {QStringLiteral("Memo"), QStringLiteral("")}},
         .Refusal = QStringLiteral("不是本人的单据，不能修改")},
        {.Name = "the state is the procedures'",
         .Caller = Pharmacist,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InOut_ApplyMaster"),
         .Inputs = {{QStringLiteral("InOutState"), 10}},
         .Old = {{QStringLiteral("InOutID"), requisition}, {QStringLiteral("InOutState"), 0}},
         .Refusal = QStringLiteral("InOutState 不能修改")},
        {.Name = "the applicant's memo",
         .Caller = Pharmacist,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InOut_ApplyMaster"),
         .Inputs = {{QStringLiteral("Memo"), QStringLiteral("急用")}},
         .Old = {{QStringLiteral("InOutID"), requisition}, {QStringLiteral("Memo"), QStringLiteral("")}}},
        {.Name = "submitted",
         .Caller = Pharmacist,
         .Target = QStringLiteral("Pro_Med_InOut_Submit"),
         .Inputs = master(requisition),
         .Outputs = {{QStringLiteral("NewState"), 1}}},
        {.Name = "the applicant adds no line after submitting",
         .Caller = Pharmacist,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InOutID"), requisition},
                    {QStringLiteral("FeeID"), 2},
                    {QStringLiteral("PlanQuan"), 1}},
         .Refusal = QStringLiteral("不是本人新建的单据")},
        {.Name = "nor deletes the header",
         .Caller = Pharmacist,
         .Action = HarnessAction::Delete,
         .Target = QStringLiteral("Med_InOut_ApplyMaster"),
         .Old = {{QStringLiteral("InOutID"), requisition}},
         .Refusal = QStringLiteral("已提交，不能修改")},
        {.Name = "the accept office changes the quantity",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("Quan"), 4}},
         .Old = {{QStringLiteral("DetailID"), 1}, {QStringLiteral("Quan"), 5}},
         .After = {{QStringLiteral("SELECT PlanQuan, Quan, SumPrice FROM Med_InOutDetail WHERE DetailID = 1"),
                    {QStringLiteral("5|4|%1").arg((price * 4).RoundTo(2).ToString())}}}},
        {.Name = "but not the requested one",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("PlanQuan"), 9}},
         .Old = {{QStringLiteral("DetailID"), 1}, {QStringLiteral("PlanQuan"), 5}},
         .Refusal = QStringLiteral("接收科室只能修改数量，不能修改 PlanQuan")},
        {.Name = "the store deletes its own new purchase with its lines",
         .Caller = Keeper,
         .Action = HarnessAction::Delete,
         .Target = QStringLiteral("Med_InOut_BillMaster"),
         .Old = {{QStringLiteral("InOutID"), purchase}},
         .After = {{QStringLiteral("SELECT COUNT(*) FROM Med_InOutDetail WHERE InOutID = '202611200001'"),
                    {QStringLiteral("0")}}}},
        {.Name = "the materials' requisition stamps both times",
         .Caller = Nurse,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Mat_InOut_ApplyMaster"),
         .Inputs = {{QStringLiteral("InOutID"), rtl::Null()},
                    {QStringLiteral("InOutTypeID"), QStringLiteral("5203")}},
         .After = {{QStringLiteral("SELECT InOutID, AcceptOfficeID FROM Mat_InOutMaster"),
                    {QStringLiteral("202611200001|5101")}}}},
    });
    // Times from the server's clock, whatever the client sent.
    EXPECT_EQ(TimeOf(QStringLiteral("SELECT AcceptTime FROM Med_InOutMaster WHERE InOutID = '202611200002'")),
              Now);
    // The materials requisition's insert alone sets both its apply and its accept time, so each
    // must equal Now.
    EXPECT_EQ(TimeOf(QStringLiteral("SELECT ApplyTime FROM Mat_InOutMaster")), Now);
    EXPECT_EQ(TimeOf(QStringLiteral("SELECT AcceptTime FROM Mat_InOutMaster")), Now);
}

// Stock rows and stocktaking bills can be changed only by their office and their owner, while
// quantities and book figures come from the server. Stock is put in straight through the stock
// module, not through a bill, so the only row is FeeID 1 on office 4101 with quantity 10.
TEST_P(BillRulesTest, StockRowsAndStocktakingBelongToTheirOffice)
{
    // InTransaction supplies the QSqlDatabase the put-in writes through.
    m_server->GetDatabase().InTransaction([](QSqlDatabase& db) {
        stock::PutIn(db, stock::StockModule::Medicine(), QStringLiteral("4101"), 1,
                     {{QStringLiteral("A"), 10, 2, {}}},
                     {QStringLiteral("Test"), QStringLiteral("A"), 0, QStringLiteral("T001")});
    });
    // Med_Stock rows are addressed by office and item; the Old values of the update cases are this
    // key plus the old value of the changed column.
    const HarnessValues row{{QStringLiteral("OfficeID"), QStringLiteral("4101")},
                            {QStringLiteral("FeeID"), 1}};
    // Copies the key and appends the extra old values, leaving row itself as the bare key that the
    // delete case uses.
    const auto with = [&row](HarnessValues more) {
        HarnessValues v = row;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    // Worked stocktaking: the bill sent with state 1 is stored as number 1 with state 0 and the
    // caller's operator and office names. Its line sent with StockQuan 999 gets the book quantity
    // 10 and CheckQuan 10, so DiffQuan is 0. Counting 8 gives DiffQuan 8 − 10 = −2, and confirming
    // sets the stock to 8, after which the line can no longer be counted. The row still holding 10
    // units may not be deleted.
    RunCases({
        {.Name = "the office's place",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_Stock"),
         .Inputs = {{QStringLiteral("Place"), QStringLiteral("A-01")}},
         .Old = with({{QStringLiteral("Place"), QStringLiteral("")}}),
         .After = {{QStringLiteral("SELECT Place, Quan FROM Med_Stock"), {QStringLiteral("A-01|10")}}}},
        {.Name = "another office's row",
         .Caller = Pharmacist,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_Stock"),
         .Inputs = {{QStringLiteral("Place"), QStringLiteral("B")}},
         .Old = with({{QStringLiteral("Place"), QStringLiteral("A-01")}}),
         .Refusal = QStringLiteral("只能修改本科室的库存")},
        {.Name = "the quantity is read-only",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_Stock"),
         .Inputs = {{QStringLiteral("Quan"), 100}},
         .Old = with({{QStringLiteral("Quan"), 10}}),
         .Refusal = QStringLiteral("Quan"),
         .After = {{QStringLiteral("SELECT Quan FROM Med_Stock"), {QStringLiteral("10")}}}},
        {.Name = "a row holding stock stays",
         .Caller = Keeper,
         .Action = HarnessAction::Delete,
         .Target = QStringLiteral("Med_Stock"),
         .Old = row,
         .Refusal = QStringLiteral("还有库存，不能删除")},
        {.Name = "a stocktaking bill",
         .Caller = Keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InvenMaster"),
         .Inputs = {{QStringLiteral("InventoryID"), rtl::Null()},
                    {QStringLiteral("InventoryState"), 1},
                    {QStringLiteral("Memo"), QStringLiteral("月末")}},
         .After = {{QStringLiteral(
                        "SELECT InventoryID, InventoryState, OpID, OpName, OfficeID, OfficeName FROM "
                        "Med_InvenMaster"),
                    {QStringLiteral("1|0|yk01|药库保管员|4101|药库")}}}},
        {.Name = "its line notes the server's book quantity",
         .Caller = Keeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InvenDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InventoryID"), 1},
                    {QStringLiteral("FeeID"), 1},
                    {QStringLiteral("StockQuan"), 999}},
         .After = {{QStringLiteral("SELECT DetailID, StockQuan, CheckQuan, DiffQuan FROM Med_InvenDetail"),
                    {QStringLiteral("1|10|10|0")}}}},
        {.Name = "another keeper's bill",
         .Caller = OtherKeeper,
         .Action = HarnessAction::Insert,
         .Target = QStringLiteral("Med_InvenDetail"),
         .Inputs = {{QStringLiteral("DetailID"), rtl::Null()},
                    {QStringLiteral("InventoryID"), 1},
                    {QStringLiteral("FeeID"), 2}},
         .Refusal = QStringLiteral("盘点单 1 不是本人的盘点单")},
        {.Name = "the book quantity is not the client's",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InvenDetail"),
         .Inputs = {{QStringLiteral("StockQuan"), 50}},
         .Old = {{QStringLiteral("DetailID"), 1}, {QStringLiteral("StockQuan"), 10}},
         .Refusal = QStringLiteral("账面数量由服务器填写")},
        {.Name = "counted",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InvenDetail"),
         .Inputs = {{QStringLiteral("CheckQuan"), 8}},
         .Old = {{QStringLiteral("DetailID"), 1}, {QStringLiteral("CheckQuan"), 10}},
         .After = {{QStringLiteral("SELECT StockQuan, CheckQuan, DiffQuan FROM Med_InvenDetail"),
                    {QStringLiteral("10|8|-2")}}}},
        {.Name = "confirmed",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_Inventory_UpdateStock"),
         .Inputs = {{QStringLiteral("InventoryID"), 1}},
         .After = {{QStringLiteral("SELECT Quan FROM Med_Stock"), {QStringLiteral("8")}}}},
        {.Name = "no count after the confirmation",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InvenDetail"),
         .Inputs = {{QStringLiteral("CheckQuan"), 1}},
         .Old = {{QStringLiteral("DetailID"), 1}, {QStringLiteral("CheckQuan"), 8}},
         .Refusal = QStringLiteral("盘点单 1 已确认")},
    });
}

// BackendName is passed as the name generator for the two instantiations.
INSTANTIATE_TEST_SUITE_P(Db, BillRulesTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
