// Carry-over, stocktaking and item assignment as harness cases on SQLite and PostgreSQL: the
// carry-over's opening is the last closing and its movements the journal's; a stocktaking bill
// books count minus noted book quantity once, also after a movement between counting and
// confirming; assignment is checked, needs its right and gives one row however often it runs.

#include "tests/server/services/Medicine/MedicineFixture.h"
#include "tests/server/support/ProcedureHarness.h"

#include "services/Medicine/Stock.h"

using namespace testsupport;
using ozyserver::DatabaseKind;
namespace stock = ozyserver::stock;

namespace {

// Keeper and OtherKeeper differ only in their first field, so the case where a colleague cannot
// confirm separates the bill's operator from its office. Pharmacist holds the same right list in
// another office. Nurse and ItemKeeper hold other lists.
const QString Store = QStringLiteral("4101");
const QString Pharmacy = QStringLiteral("4001");
const HarnessCaller Keeper{QStringLiteral("yk01"), Store, {QStringLiteral("2020")}};
const HarnessCaller OtherKeeper{QStringLiteral("yk02"), Store, {QStringLiteral("2020")}};
const HarnessCaller Pharmacist{QStringLiteral("yf01"), Pharmacy, {QStringLiteral("2020")}};
const HarnessCaller Nurse{QStringLiteral("hs01"), QStringLiteral("2001"), {QStringLiteral("2220")}};
const HarnessCaller ItemKeeper{QStringLiteral("wj01"), QStringLiteral("0702"), {QStringLiteral("102010")}};

// Each test starts from the store's three lots put in by SetUp. Stock is otherwise changed only
// through Put and Move, and each of those runs in its own transaction.
class StockProceduresTest : public MedicineHarness
{
protected:
    void SetUp() override
    {
        // When the harness skipped or failed, nothing is put in, because the server and its
        // database cannot be relied on.
        if (!StartWithoutStock())
            return;
        // The store holds item 1 in lots A (50 at 2) and B (30 at 3), item 2 in lot C (20 at 5).
        stock::SetStockClock([] { return QDateTime(QDate(2026, 11, 1), QTime(8, 0)); });
        // The clock is fixed at 1 November 8:00 while the lots go in, so all three lots carry that
        // time.
        Put(1, QStringLiteral("A"), 50, 2);
        Put(1, QStringLiteral("B"), 30, 3);
        Put(2, QStringLiteral("C"), 20, 5);
        // An empty clock is set again so that later movements in the test do not carry the
        // set-up's time.
        stock::SetStockClock({});
    }
    void TearDown() override
    {
        // The clock is a setting of the stock namespace, not of this fixture, so it is cleared
        // here even when a test stopped midway.
        stock::SetStockClock({});
        ProcedureHarness::TearDown();
    }
    // Puts one lot of the item into the store at the given price. The source's second field is the
    // lot number and "T001" the operator, as the journal rows in the stock tests show.
    void Put(qint64 item, const QString& lot, int quan, int price)
    {
        m_server->GetDatabase().InTransaction([&](QSqlDatabase& db) {
            stock::PutIn(db, stock::StockModule::Medicine(), Store, item, {{lot, quan, price, {}}},
                         {QStringLiteral("Test"), lot, 0, QStringLiteral("T001")});
        });
    }
    void Move(qint64 item, int quan)
    {
        // Moves the quantity from the store to the pharmacy. The stock layer picks which lots it
        // draws on.
        m_server->GetDatabase().InTransaction([&](QSqlDatabase& db) {
            stock::Move(db, stock::StockModule::Medicine(), Store, Pharmacy, item, quan,
                        {QStringLiteral("Test"), QStringLiteral("M"), 0, QStringLiteral("T001")});
        });
    }
};

// Each row comes back as its columns joined by '|'. The ordering makes the row list comparable
// with the expected list.
const QString Details =
    QStringLiteral("SELECT c.CheckID, m.OfficeID, c.FeeID, c.BeginQuan, c.InQuan, c.OutQuan, "
                   "c.EndQuan, c.EndMoney FROM Med_CheckDetail c JOIN Med_CheckMaster m ON "
                   "m.CheckID = c.CheckID ORDER BY c.CheckID, c.FeeID");

} // namespace

TEST_P(StockProceduresTest, CarryOverOpensWithTheLastClosing)
{
    const QString snap = QStringLiteral("Pro_Med_Stock_Snap");
    // The refused case expects the procedure name as its message and checks that no master row was
    // written. In the first carry-over, item 1 opens at 0 because no closing exists yet. It takes
    // in 50+30=80 and ends at 80 worth 50·2+30·3=190, and item 2 ends at 20·5=100. Each lot is
    // noted with its own quantity and money.
    RunCases({
        {.Name = "no right",
         .Caller = Nurse,
         .Target = snap,
         .Inputs = {{QStringLiteral("CheckID"), 0}, {QStringLiteral("Param"), QString()}},
         .Refusal = snap,
         .After = {{QStringLiteral("SELECT COUNT(*) FROM Med_CheckMaster"), {QStringLiteral("0")}}}},
        {.Name = "the store's first carry-over",
         .Caller = Keeper,
         .Target = snap,
         .Inputs = {{QStringLiteral("CheckID"), 0}, {QStringLiteral("Param"), QString()}},
         .Outputs = {{QStringLiteral("CheckID"), 1}},
         .After =
             {{Details, {QStringLiteral("1|4101|1|0|80|0|80|190"), QStringLiteral("1|4101|2|0|20|0|20|100")}},
              {QStringLiteral("SELECT CheckID, FeeID, LotNo, Quan, InPrice, InMoney FROM Med_CheckBatch "
                              "ORDER BY FeeID, LotNo"),
               {QStringLiteral("1|1|A|50|2|100"), QStringLiteral("1|1|B|30|3|90"),
                QStringLiteral("1|2|C|20|5|100")}},
              {QStringLiteral("SELECT OfficeID, OpID FROM Med_CheckMaster"), {QStringLiteral("4101|yk01")}}}},
    });
    Move(1, 60); // A 50 and B 10 to the pharmacy
    // The store's second carry-over opens at the first one's closing of 80, puts out 60 and ends
    // at 20 worth 20·3=60. Lot A, now at 0, is not noted. The pharmacy's first carry-over opens at
    // 0, takes in 60 worth 50·2+10·3=130. Afterwards no journal row is left without a carry-over.
    // The last case expects an update of a carry-over line, keyed by CheckID and FeeID, to be
    // refused.
    RunCases({
        {.Name = "the store's second carry-over",
         .Caller = Keeper,
         .Target = snap,
         .Inputs = {{QStringLiteral("CheckID"), 0}, {QStringLiteral("Param"), QString()}},
         .Outputs = {{QStringLiteral("CheckID"), 2}},
         .After = {{QStringLiteral(
                        "SELECT FeeID, BeginQuan, InQuan, OutQuan, EndQuan, EndMoney FROM Med_CheckDetail "
                        "WHERE CheckID = 2 ORDER BY FeeID"),
                    {QStringLiteral("1|80|0|60|20|60"), QStringLiteral("2|20|0|0|20|100")}},
                   {QStringLiteral(
                        "SELECT FeeID, LotNo, Quan FROM Med_CheckBatch WHERE CheckID = 2 ORDER BY FeeID"),
                    {QStringLiteral("1|B|20"), QStringLiteral("2|C|20")}}}},
        {.Name = "the pharmacy's own",
         .Caller = Pharmacist,
         .Target = snap,
         .Inputs = {{QStringLiteral("CheckID"), 0}, {QStringLiteral("Param"), QString()}},
         .Outputs = {{QStringLiteral("CheckID"), 3}},
         .After = {{QStringLiteral(
                        "SELECT FeeID, BeginQuan, InQuan, OutQuan, EndQuan, EndMoney FROM Med_CheckDetail "
                        "WHERE CheckID = 3"),
                    {QStringLiteral("1|0|60|0|60|130")}},
                   {QStringLiteral("SELECT COUNT(*) FROM Med_StockJournal WHERE CheckID = 0"),
                    {QStringLiteral("0")}}}},
        {.Name = "carry-overs take no writes",
         .Caller = Keeper,
         .Action = HarnessAction::Update,
         .Target = QStringLiteral("Med_CheckDetail"),
         .Inputs = {{QStringLiteral("EndQuan"), 999}},
         .Old = {{QStringLiteral("CheckID"), 1},
                 {QStringLiteral("FeeID"), 1},
                 {QStringLiteral("EndQuan"), 80}},
         .Refusal = QStringLiteral("Med_CheckDetail")},
    });
}

TEST_P(StockProceduresTest, StocktakingBooksTheDifferenceOnce)
{
    // The bill is open (state 0), made by yk01 for the store. Item 1 is not on it yet.
    LoadFixture(
        {{QStringLiteral(
              "INSERT INTO Med_InvenMaster (InventoryID, InventoryState, OpID, OfficeID, BeginDate) "
              "VALUES (1, 0, 'yk01', '4101', '2026-11-20 09:00:00')"),
          // Item 2 counted 23 against a book of 20; item 3 never counted.
          QStringLiteral("INSERT INTO Med_InvenDetail (DetailID, InventoryID, FeeID, StockQuan, CheckQuan) "
                         "VALUES (100, 1, 2, 20, 23)"),
          QStringLiteral("INSERT INTO Med_InvenDetail (DetailID, InventoryID, FeeID, StockQuan, CheckQuan) "
                         "VALUES (101, 1, 3, 0, NULL)")},
         {}});
    const HarnessValues bill{{QStringLiteral("InventoryID"), 1}};
    const QString lines = QStringLiteral(
        "SELECT FeeID, StockQuan, CheckQuan, DiffQuan FROM Med_InvenDetail WHERE InventoryID = 1 "
        "ORDER BY FeeID");
    // Insert_Stock answers the caller's office book quantity: 80 for item 1 and 0 for item 9,
    // which the store does not hold. Insert_All adds only item 1, the held item missing from the
    // bill. Its count starts at the book quantity, 80. Item 3 keeps its null count. A second run
    // adds no row.
    RunCases({
        {.Name = "book quantity of a held item",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_InventoryDetail_Insert_Stock"),
         .Inputs = {{QStringLiteral("FeeID"), 1}, {QStringLiteral("StockQuan"), 0}},
         .Outputs = {{QStringLiteral("StockQuan"), 80}}},
        {.Name = "book quantity of an item not held",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_InventoryDetail_Insert_Stock"),
         .Inputs = {{QStringLiteral("FeeID"), 9}, {QStringLiteral("StockQuan"), 0}},
         .Outputs = {{QStringLiteral("StockQuan"), 0}}},
        {.Name = "another office's bill",
         .Caller = Pharmacist,
         .Target = QStringLiteral("Pro_Med_InventoryDetail_Insert_All"),
         .Inputs = {{QStringLiteral("InventoryID"), 1}},
         .Refusal = QStringLiteral("不是本人本科室的盘点单")},
        {.Name = "every held item not yet on the bill",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_InventoryDetail_Insert_All"),
         .Inputs = {{QStringLiteral("InventoryID"), 1}},
         .RowsAffected = 1,
         .After = {{lines,
                    {QStringLiteral("1|80|80|0"), QStringLiteral("2|20|23|0"),
                     QStringLiteral("3|0|<null>|0")}}}},
        {.Name = "a second import adds nothing",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_InventoryDetail_Insert_All"),
         .Inputs = {{QStringLiteral("InventoryID"), 1}},
         .RowsAffected = 0},
    });
    // Item 1 is counted at 75; then, before the confirmation, 10 of it go to the pharmacy.
    const QString detail =
        Rows(QStringLiteral("SELECT DetailID FROM Med_InvenDetail WHERE FeeID = 1")).value(0);
    // The Old values give the line's key and its count before the edit.
    RunCases(
        {{.Name = "count item 1",
          .Caller = Keeper,
          .Action = HarnessAction::Update,
          .Target = QStringLiteral("Med_InvenDetail"),
          .Inputs = {{QStringLiteral("CheckQuan"), 75}},
          .Old = {{QStringLiteral("DetailID"), detail.toLongLong()}, {QStringLiteral("CheckQuan"), 80}}}});
    // This brings the store's item 1 down to 70 between the counting and the confirmation.
    Move(1, 10);
    const QString stockOf =
        QStringLiteral("SELECT FeeID, Quan FROM Med_Stock WHERE OfficeID = '4101' ORDER BY FeeID");
    RunCases({
        {.Name = "a colleague cannot confirm",
         .Caller = OtherKeeper,
         .Target = QStringLiteral("Pro_Med_Inventory_UpdateStock"),
         .Inputs = bill,
         .Refusal = QStringLiteral("不是本人本科室的盘点单"),
         .After = {{stockOf, {QStringLiteral("1|70"), QStringLiteral("2|20")}}}},
        {.Name = "confirmed: 5 lost of item 1, 3 found of item 2 at its last price",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_Inventory_UpdateStock"),
         .Inputs = bill,
         .After = {{stockOf, {QStringLiteral("1|65"), QStringLiteral("2|23")}},
                   {lines,
                    {QStringLiteral("1|80|75|-5"), QStringLiteral("2|20|23|3"), QStringLiteral("3|0|0|0")}},
                   {QStringLiteral(
                        "SELECT LotNo, Quan, InPrice FROM Med_StockLot WHERE FeeID = 2 AND OfficeID = '4101' "
                        "ORDER BY LotNo"),
                    {QStringLiteral("C|20|5"), QStringLiteral("PD1-100|3|5")}},
                   {QStringLiteral("SELECT InventoryState FROM Med_InvenMaster"), {QStringLiteral("1")}}}},
        {.Name = "a second confirmation counts nothing twice",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_Inventory_UpdateStock"),
         .Inputs = bill,
         .Refusal = QStringLiteral("盘点单 1 已确认"),
         .After = {{stockOf, {QStringLiteral("1|65"), QStringLiteral("2|23")}}}},
        {.Name = "no import after the confirmation",
         .Caller = Keeper,
         .Target = QStringLiteral("Pro_Med_InventoryDetail_Insert_All"),
         .Inputs = bill,
         .Refusal = QStringLiteral("盘点单 1 已确认")},
    });
}

TEST_P(StockProceduresTest, AssignmentIsCheckedAndIdempotent)
{
    // The stopped and treatment items are taken from the demo item table. MIN gives NULL, and so
    // an empty string, when no row matches, and the assertions then stop the test.
    const QString stopped =
        Rows(QStringLiteral("SELECT MIN(FeeID) FROM Base_ItemInfo WHERE FeeSign = 1 AND StopSign = '7'"))
            .value(0);
    const QString treatment =
        Rows(QStringLiteral("SELECT MIN(FeeID) FROM Base_ItemInfo WHERE FeeSign = 2")).value(0);
    ASSERT_FALSE(stopped.isEmpty());
    ASSERT_FALSE(treatment.isEmpty());
    const QString assign = QStringLiteral("Pro_Med_Stock_AssignItem");
    // This builds the procedure's two inputs for one item and office.
    const auto to = [](int item, const QString& office) {
        return HarnessValues{{QStringLiteral("FeeID"), item}, {QStringLiteral("OfficeID"), office}};
    };
    const QString rows =
        QStringLiteral("SELECT OfficeID, FeeID, Quan FROM Med_Stock ORDER BY OfficeID, FeeID");
    const QStringList before{QStringLiteral("4101|1|80"), QStringLiteral("4101|2|20")};
    // Keeper is refused with the procedure name as the message, and the rows stay as before.
    // ItemKeeper's assignment adds item 3 to the pharmacy with quantity 0, and running it again
    // leaves one row. Assigning an item the store already holds keeps its 80. Each refusal names
    // its reason, and the last case shows that none of the refused calls added a row.
    RunCases({
        {.Name = "without its right",
         .Caller = Keeper,
         .Target = assign,
         .Inputs = to(3, Pharmacy),
         .Refusal = assign,
         .After = {{rows, before}}},
        {.Name = "to a pharmacy",
         .Caller = ItemKeeper,
         .Target = assign,
         .Inputs = to(3, Pharmacy),
         .After = {{rows,
                    {QStringLiteral("4001|3|0"), QStringLiteral("4101|1|80"), QStringLiteral("4101|2|20")}}}},
        {.Name = "twice is once",
         .Caller = ItemKeeper,
         .Target = assign,
         .Inputs = to(3, Pharmacy),
         .After = {{rows,
                    {QStringLiteral("4001|3|0"), QStringLiteral("4101|1|80"), QStringLiteral("4101|2|20")}}}},
        {.Name = "an item in stock keeps it",
         .Caller = ItemKeeper,
         .Target = assign,
         .Inputs = to(1, Store),
         .After = {{QStringLiteral("SELECT Quan FROM Med_Stock WHERE OfficeID = '4101' AND FeeID = 1"),
                    {QStringLiteral("80")}}}},
        {.Name = "a ward is no pharmacy",
         .Caller = ItemKeeper,
         .Target = assign,
         .Inputs = to(3, QStringLiteral("2001")),
         .Refusal = QStringLiteral("内科病区 不是药房")},
        {.Name = "an unknown office",
         .Caller = ItemKeeper,
         .Target = assign,
         .Inputs = to(3, QStringLiteral("9999")),
         .Refusal = QStringLiteral("科室 9999 不存在")},
        {.Name = "a stopped drug",
         .Caller = ItemKeeper,
         .Target = assign,
         .Inputs = to(stopped.toInt(), Pharmacy),
         .Refusal = QStringLiteral("已停用")},
        {.Name = "a treatment is no drug",
         .Caller = ItemKeeper,
         .Target = assign,
         .Inputs = to(treatment.toInt(), Pharmacy),
         .Refusal = QStringLiteral("不是药品"),
         .After = {{rows,
                    {QStringLiteral("4001|3|0"), QStringLiteral("4101|1|80"), QStringLiteral("4101|2|20")}}}},
    });
}

// Every test runs once per backend, and BackendName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Db, StockProceduresTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
