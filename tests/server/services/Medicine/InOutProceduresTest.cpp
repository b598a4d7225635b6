// The in/out bills' procedures as harness cases on SQLite and PostgreSQL: a purchase booked,
// a requisition submitted, refused while short, accepted once and received by the applying
// office; every refusal leaves state and stock as they were.

#include "tests/server/services/Medicine/MedicineFixture.h"
#include "tests/server/support/ProcedureHarness.h"

#include "services/Medicine/Stock.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

QString Master(const QString& id, const QString& schema, int sign, const QString& opID, const QString& office,
               const QString& accept)
{
    // The first arg fills %1 and %2, and the later calls fill the lowest placeholders left (%3,
    // then %4 to %6); an empty accept argument inserts ''.
    return QStringLiteral(
               "INSERT INTO Med_InOutMaster (InOutID, SchemaTable, InOutState, InOutTypeID, InOutName, "
               "InOutSign, ApplyOpID, ApplyOfficeID, AcceptOfficeID, AcceptTime) VALUES "
               "('%1', '%2', 0, 'T', 'test', %3, '%4', '%5', '%6', '2026-11-01 08:00:00')")
        .arg(id, schema)
        .arg(sign)
        .arg(opID, office, accept);
}

QString Detail(int detailID, const QString& id, int item, const QString& quan, const QString& inPrice)
{
    // %4 appears twice, so PlanQuan equals Quan. Quantity and price are passed as text, so "5.5"
    // goes in exactly as written.
    return QStringLiteral(
               "INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, PlanQuan, Quan, InPrice) VALUES "
               "(%1, '%2', %3, %4, %4, %5)")
        .arg(detailID)
        .arg(id)
        .arg(item)
        .arg(quan, inPrice);
}

HarnessFixture Bills()
{
    HarnessFixture f;
    // P1: the store's purchase; R1: the outpatient pharmacy's requisition from the store;
    // L1: the store's loss, more than it will hold; R2: a return of the pharmacy to the store.
    f.Sql << Master(QStringLiteral("P1"), QStringLiteral("Bill"), 1, QStringLiteral("yk01"),
                    QStringLiteral("4101"), {})
          << Detail(1, QStringLiteral("P1"), 1, QStringLiteral("100"), QStringLiteral("2"))
          << Detail(2, QStringLiteral("P1"), 2, QStringLiteral("50"), QStringLiteral("5.5"))
          << Master(QStringLiteral("R1"), QStringLiteral("Apply"), 1, QStringLiteral("yf01"),
                    QStringLiteral("4001"), QStringLiteral("4101"))
          << Detail(3, QStringLiteral("R1"), 1, QStringLiteral("30"), QStringLiteral("0"))
          << Detail(4, QStringLiteral("R1"), 2, QStringLiteral("60"), QStringLiteral("0"))
          << Master(QStringLiteral("L1"), QStringLiteral("Bill"), -1, QStringLiteral("yk01"),
                    QStringLiteral("4101"), {})
          << Detail(5, QStringLiteral("L1"), 1, QStringLiteral("500"), QStringLiteral("0"))
          << Master(QStringLiteral("R2"), QStringLiteral("Apply"), -1, QStringLiteral("yf01"),
                    QStringLiteral("4001"), QStringLiteral("4101"))
          << Detail(6, QStringLiteral("R2"), 1, QStringLiteral("10"), QStringLiteral("0"));
    return f;
}

// The store keeper submits P1 and L1 and accepts R1 and R2.
const HarnessCaller Keeper{QStringLiteral("yk01"), QStringLiteral("4101"), {QStringLiteral("2020")}};
// yf01 applies for R1 and R2 from the outpatient pharmacy.
const HarnessCaller Pharmacist{QStringLiteral("yf01"), QStringLiteral("4001"), {QStringLiteral("2020")}};
// A second operator of the same office, used to show that receiving is not limited to the
// applicant.
const HarnessCaller Colleague{QStringLiteral("yf09"), QStringLiteral("4001"), {QStringLiteral("2020")}};
// Office 2001 with only right 2220, which is refused for these commands.
const HarnessCaller Nurse{QStringLiteral("hs01"), QStringLiteral("2001"), {QStringLiteral("2220")}};

// Rows read as "ID|state"; the refusal cases compare against these rows to show nothing moved.
const QString StateOf = QStringLiteral("SELECT InOutID, InOutState FROM Med_InOutMaster ORDER BY InOutID");
const QString StockOf =
    QStringLiteral("SELECT OfficeID, FeeID, Quan, StockMoney FROM Med_Stock ORDER BY OfficeID, FeeID");

class InOutProceduresTest : public MedicineHarness
{
protected:
    void SetUp() override
    {
        // Med_Stock starts empty, so the first case expects no StockOf rows.
        if (!StartWithoutStock())
            return;
        LoadFixture(Bills());
    }
};

} // namespace

TEST_P(InOutProceduresTest, BillsGoThroughTheirStepsOnce)
{
    const auto in = [](const QString& id) { return HarnessValues{{QStringLiteral("InOutID"), id}}; };
    // A purchase submit books stock at its line prices and goes from 0 to 20; a requisition submit
    // only goes from 0 to 1; a short loss is refused whole.
    const QString submit = QStringLiteral("Pro_Med_InOut_Submit");
    // An accept needs state 1 and the caller's office as the accepting office. Its lots move at
    // their purchase prices: 30 × 2 = 60 and 40 × 5.5 = 220, leaving the store at 70|140 and
    // 10|55.
    const QString accept = QStringLiteral("Pro_Med_InOut_Accept");
    // A receive needs state 10 and the applying office, takes any operator of that office, and
    // sets state 20.
    const QString receive = QStringLiteral("Pro_Med_InOut_Receive");
    // The hint sets HintFlag 1 when a line needs more than the store holds: L1 asks 500 against
    // 100, and R1's item 2 asks 60 against 50.
    const QString hint = QStringLiteral("Pro_Med_InOutDetail_Hint");
    // The demo dictionary's drugs 1 and 2.
    const QString drug1 = Rows(QStringLiteral("SELECT FeeName FROM Base_ItemInfo WHERE FeeID = 1")).value(0);
    const QString drug2 = Rows(QStringLiteral("SELECT FeeName FROM Base_ItemInfo WHERE FeeID = 2")).value(0);
    ASSERT_FALSE(drug1.isEmpty());
    // All four bills are still in state 0, in InOutID order.
    const QStringList untouched{QStringLiteral("L1|0"), QStringLiteral("P1|0"), QStringLiteral("R1|0"),
                                QStringLiteral("R2|0")};
    // The cases run in order, and each one depends on the state the earlier ones left. P1 books
    // 100 × 2 = 200 and 50 × 5.5 = 275. Cutting R1's item 2 from 60 to 40 lets the accept go
    // through. R2 then returns 10 of item 1, leaving lot P1-1 at 20 in 4001 and 80 in 4101.
    RunCases({
        {.Name = "a colleague's purchase is not mine to submit",
         .Caller = Pharmacist,
         .Target = submit,
         .Inputs = in(QStringLiteral("P1")),
         .Refusal = QStringLiteral("单据 P1 不是本人的单据"),
         .After = {{StateOf, untouched}, {StockOf, {}}}},
        {.Name = "no right",
         .Caller = Nurse,
         .Target = submit,
         .Inputs = in(QStringLiteral("P1")),
         .Refusal = submit,
         .After = {{StateOf, untouched}}},
        {.Name = "an unknown bill",
         .Caller = Keeper,
         .Target = submit,
         .Inputs = in(QStringLiteral("NONE")),
         .Refusal = QStringLiteral("单据 NONE 不存在")},
        {.Name = "the purchase is booked at its own prices",
         .Caller = Keeper,
         .Target = submit,
         .Inputs = in(QStringLiteral("P1")),
         .Outputs = {{QStringLiteral("NewState"), 20}},
         .After = {{StockOf, {QStringLiteral("4101|1|100|200"), QStringLiteral("4101|2|50|275")}},
                   {QStringLiteral("SELECT LotNo, Quan, InPrice FROM Med_StockLot ORDER BY LotNo"),
                    {QStringLiteral("P1-1|100|2"), QStringLiteral("P1-2|50|5.5")}},
                   {QStringLiteral(
                        "SELECT DetailID, InPrice, InMoney FROM Med_InOutDetail WHERE InOutID = 'P1' "
                        "ORDER BY DetailID"),
                    {QStringLiteral("1|2|200"), QStringLiteral("2|5.5|275")}}}},
        {.Name = "a second submit",
         .Caller = Keeper,
         .Target = submit,
         .Inputs = in(QStringLiteral("P1")),
         .Refusal = QStringLiteral("单据 P1 的状态为 20，不能提交"),
         .After = {{StockOf, {QStringLiteral("4101|1|100|200"), QStringLiteral("4101|2|50|275")}}}},
        {.Name = "the loss hint: more than the store holds",
         .Caller = Keeper,
         .Target = hint,
         .Inputs = {{QStringLiteral("DetailID"), 5}},
         .Outputs = {{QStringLiteral("HintFlag"), 1},
                     {QStringLiteral("HintText"),
                      QStringLiteral("库存不足：%1 库存 100，本单 500").arg(drug1)}}},
        {.Name = "a purchase line gives no hint",
         .Caller = Keeper,
         .Target = hint,
         .Inputs = {{QStringLiteral("DetailID"), 1}},
         .Outputs = {{QStringLiteral("HintFlag"), 0}, {QStringLiteral("HintText"), QString()}}},
        {.Name = "the loss is refused whole: nothing leaves the store",
         .Caller = Keeper,
         .Target = submit,
         .Inputs = in(QStringLiteral("L1")),
         .Refusal = QStringLiteral("库存不足：%1 在 药库 库存 100，需要 500").arg(drug1),
         .After = {{StockOf, {QStringLiteral("4101|1|100|200"), QStringLiteral("4101|2|50|275")}},
                   {QStringLiteral("SELECT InOutState FROM Med_InOutMaster WHERE InOutID = 'L1'"),
                    {QStringLiteral("0")}}}},
        {.Name = "the requisition's hint names the store's stock",
         .Caller = Pharmacist,
         .Target = hint,
         .Inputs = {{QStringLiteral("DetailID"), 4}},
         .Outputs = {{QStringLiteral("HintFlag"), 1},
                     {QStringLiteral("HintText"),
                      QStringLiteral("库存不足：%1 库存 50，本单 60").arg(drug2)}}},
        {.Name = "accept before submit",
         .Caller = Keeper,
         .Target = accept,
         .Inputs = in(QStringLiteral("R1")),
         .Refusal = QStringLiteral("单据 R1 的状态为 0，不能接收执行")},
        {.Name = "the requisition is submitted",
         .Caller = Pharmacist,
         .Target = submit,
         .Inputs = in(QStringLiteral("R1")),
         .Outputs = {{QStringLiteral("NewState"), 1}},
         .After = {{StockOf, {QStringLiteral("4101|1|100|200"), QStringLiteral("4101|2|50|275")}}}},
        {.Name = "the applicant cannot accept its own requisition",
         .Caller = Pharmacist,
         .Target = accept,
         .Inputs = in(QStringLiteral("R1")),
         .Refusal = QStringLiteral("不是发给本科室的申请单")},
        {.Name = "receive before accept",
         .Caller = Pharmacist,
         .Target = receive,
         .Inputs = in(QStringLiteral("R1")),
         .Refusal = QStringLiteral("单据 R1 的状态为 1，不能签收")},
        {.Name = "the store is short of item 2",
         .Caller = Keeper,
         .Target = accept,
         .Inputs = in(QStringLiteral("R1")),
         .Refusal = QStringLiteral("库存不足：%1 在 药库 库存 50，需要 60").arg(drug2),
         .After = {{StockOf, {QStringLiteral("4101|1|100|200"), QStringLiteral("4101|2|50|275")}},
                   {QStringLiteral("SELECT InOutState FROM Med_InOutMaster WHERE InOutID = 'R1'"),
                    {QStringLiteral("1")}}}},
        {.Name = "the store gives what it has",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_InOut_ApplyDetail"),
         .Inputs = {{QStringLiteral("Quan"), 40}},
         .Old = {{QStringLiteral("DetailID"), 4}, {QStringLiteral("Quan"), 60}}},
        {.Name = "the store accepts",
         .Caller = Keeper,
         .Target = accept,
         .Inputs = in(QStringLiteral("R1")),
         .After = {{StockOf,
                    {QStringLiteral("4001|1|30|60"), QStringLiteral("4001|2|40|220"),
                     QStringLiteral("4101|1|70|140"), QStringLiteral("4101|2|10|55")}},
                   {QStringLiteral("SELECT OfficeID, LotNo, Quan FROM Med_StockLot WHERE OfficeID = '4001' "
                                   "ORDER BY LotNo"),
                    {QStringLiteral("4001|P1-1|30"), QStringLiteral("4001|P1-2|40")}},
                   {QStringLiteral(
                        "SELECT DetailID, InPrice, InMoney FROM Med_InOutDetail WHERE InOutID = 'R1' "
                        "ORDER BY DetailID"),
                    {QStringLiteral("3|2|60"), QStringLiteral("4|5.5|220")}},
                   {QStringLiteral("SELECT InOutState, AcceptOpID FROM Med_InOutMaster WHERE InOutID = 'R1'"),
                    {QStringLiteral("10|yk01")}}}},
        {.Name = "a second accept",
         .Caller = Keeper,
         .Target = accept,
         .Inputs = in(QStringLiteral("R1")),
         .Refusal = QStringLiteral("单据 R1 的状态为 10，不能接收执行"),
         .After = {{QStringLiteral("SELECT SUM(Quan) FROM Med_Stock WHERE OfficeID = '4001'"),
                    {QStringLiteral("70")}}}},
        {.Name = "the store cannot sign for the pharmacy",
         .Caller = Keeper,
         .Target = receive,
         .Inputs = in(QStringLiteral("R1")),
         .Refusal = QStringLiteral("不是本科室的申请单，不能签收")},
        {.Name = "any pharmacist of the office signs",
         .Caller = Colleague,
         .Target = receive,
         .Inputs = in(QStringLiteral("R1")),
         .Outputs = {{QStringLiteral("NewState"), 20}},
         .After = {{QStringLiteral(
                        "SELECT InOutState, ReceiveOpID FROM Med_InOutMaster WHERE InOutID = 'R1'"),
                    {QStringLiteral("20|yf09")}}}},
        {.Name = "the return goes back into the store's lot",
         .Caller = Pharmacist,
         .Target = submit,
         .Inputs = in(QStringLiteral("R2")),
         .Outputs = {{QStringLiteral("NewState"), 1}}},
        {.Name = "the store accepts the return",
         .Caller = Keeper,
         .Target = accept,
         .Inputs = in(QStringLiteral("R2")),
         .After = {{QStringLiteral("SELECT OfficeID, LotNo, Quan FROM Med_StockLot WHERE FeeID = 1 "
                                   "ORDER BY OfficeID"),
                    {QStringLiteral("4001|P1-1|20"), QStringLiteral("4101|P1-1|80")}}}},
    });
    // Sale prices are the dictionary's, whatever the line held; amounts at two decimals.
    const QStringList lines = Rows(QStringLiteral(
        "SELECT d.DetailID, i.Price, d.Price, d.Quan, d.SumPrice FROM Med_InOutDetail d JOIN Base_ItemInfo i "
        "ON i.FeeID = d.FeeID WHERE d.InOutID IN ('P1', 'R1') ORDER BY d.DetailID"));
    // Two lines each from P1 and R1.
    ASSERT_EQ(lines.size(), 4);
    for (const QString& line : lines) {
        const QStringList v = line.split(QLatin1Char('|'));
        SCOPED_TRACE(line.toStdString());
        // Fields are DetailID, dictionary price, line price, Quan and SumPrice; the line price
        // must equal the dictionary price.
        EXPECT_EQ(v[2], v[1]);
        // SumPrice is price × quantity rounded to two decimals; a price of 2.345 times 3 would
        // give 7.04.
        EXPECT_EQ(rtl::Currency::Parse(v[4]),
                  (rtl::Currency::Parse(v[1]) * rtl::Currency::Parse(v[3])).RoundTo(2));
        EXPECT_GT(rtl::Currency::Parse(v[4]), rtl::Currency());
    }
}

// A stopped drug's line is hinted at, without a flag; a drug in stock is not.
TEST_P(InOutProceduresTest, StoppedDrugsAreHinted)
{
    // The smallest drug ID with StopSign '7' in the demo dictionary.
    const QString stopped =
        Rows(QStringLiteral("SELECT MIN(FeeID) FROM Base_ItemInfo WHERE FeeSign = 1 AND StopSign = '7'"))
            .value(0);
    ASSERT_FALSE(stopped.isEmpty());
    const QString name =
        Rows(QStringLiteral("SELECT FeeName FROM Base_ItemInfo WHERE FeeID = ?"), {stopped}).value(0);
    // P9 adds a line for the stopped drug and one for drug 3, with no service text. Purchase lines
    // never get a shortage hint, so only the stopped text can appear.
    LoadFixture({{Master(QStringLiteral("P9"), QStringLiteral("Bill"), 1, QStringLiteral("yk01"),
                         QStringLiteral("4101"), {}),
                  Detail(90, QStringLiteral("P9"), stopped.toInt(), QStringLiteral("5"), QStringLiteral("1")),
                  Detail(91, QStringLiteral("P9"), 3, QStringLiteral("5"), QStringLiteral("1"))},
                 {}});
    const QString hint = QStringLiteral("Pro_Med_InOutDetail_Hint");
    // A stopped drug gives flag 0 and the text "<name> 已停用"; the active line gives flag 0 and no
    // text.
    RunCases({
        {.Name = "stopped",
         .Caller = Keeper,
         .Target = hint,
         .Inputs = {{QStringLiteral("DetailID"), 90}},
         .Outputs = {{QStringLiteral("HintFlag"), 0},
                     {QStringLiteral("HintText"), QStringLiteral("%1 已停用").arg(name)}}},
        {.Name = "active",
         .Caller = Keeper,
         .Target = hint,
         .Inputs = {{QStringLiteral("DetailID"), 91}},
         .Outputs = {{QStringLiteral("HintFlag"), 0}, {QStringLiteral("HintText"), QString()}}},
    });
}

// Every test runs once per backend, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, InOutProceduresTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
