// The pharmacy's stock calls and data classes against the reference server in process, on
// both databases: carry-over, assignment of items to a pharmacy, the stock's office and the
// stocktaking bill and lines.

#include "tests/client/OzyClient_Medicine/StockFixture.h"

#include "client/OzyClient_Medicine/StockData.h"

#include "platform/rtl/Exceptions.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Each test runs once per database kind, logged in as yk01 at office 4101. A test may call LogIn
// again to switch to another user.
class MedStockServer : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // The login needs the server that the base setup starts, so it is skipped when that setup
        // was skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(LogIn(QStringLiteral("yk01"), QStringLiteral("4101")));
    }

    // An active drug that no office stocks yet.
    int NewDrug(int feeID)
    {
        // Adds an item row with FeeSign 1 and StopSign '0' and no Med_Stock row. The name is built
        // from the feeID so that every call makes a distinct row.
        Exec(QStringLiteral(
                 "INSERT INTO Base_ItemInfo (FeeID, FeeSign, FeeName, PyCode, InPrice, AddRatio, "
                 "Price, CRatio, CPrice, HRatio, HPrice, StopSign) VALUES (%1, 1, '测试药%1', 'CSY', "
                 "1, 0, 1.5, 0, 0, 0, 0, '0')")
                 .arg(feeID));
        // Returns the ID unchanged, so a test can keep it as the drug it works on.
        return feeID;
    }
    int StockRows(int feeID)
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM Med_Stock WHERE FeeID = %1").arg(feeID));
    }
};

std::string Message(const std::exception& e)
{
    // Gives the text that the rtl layer extracts from any exception, so expected phrases can be
    // searched as substrings.
    return rtl::ExceptionMessage(e).toStdString();
}

} // namespace

TEST_P(MedStockServer, EachCarryOverIsANewSnapshotOfTheUsersOfficeOnly)
{
    // The count is taken first, so the check allows for the carry-overs already in the demo data.
    const int before = Int(QStringLiteral("SELECT COUNT(*) FROM Med_CheckMaster"));
    // The argument is an empty string, yet the loop below shows that each snapshot still goes to
    // the user's office, 4101.
    const int first = OzyMedService->StockSnap(QString());
    const int second = OzyMedService->StockSnap(QString());
    EXPECT_GT(first, 0);
    // Two calls give two different IDs, and the second is larger than the first.
    EXPECT_GT(second, first);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM Med_CheckMaster")), before + 2);
    for (int id : {first, second}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Text(QStringLiteral("SELECT OfficeID FROM Med_CheckMaster WHERE CheckID = %1").arg(id)),
                  "4101");
        EXPECT_EQ(Text(QStringLiteral("SELECT OpID FROM Med_CheckMaster WHERE CheckID = %1").arg(id)),
                  "yk01");
        // The closing quantities are the office's stock at that moment.
        EXPECT_DOUBLE_EQ(
            Number(QStringLiteral("SELECT COALESCE(SUM(EndQuan), 0) FROM Med_CheckDetail WHERE CheckID = %1")
                       .arg(id)),
            Number(QStringLiteral("SELECT COALESCE(SUM(Quan), 0) FROM Med_Stock WHERE OfficeID = '4101'")));
    }
    // If the office held no stock, both sums would be 0 and the equality above would prove
    // nothing.
    EXPECT_GT(Number(QStringLiteral("SELECT SUM(Quan) FROM Med_Stock WHERE OfficeID = '4101'")), 0)
        << "the demo store holds stock, so the sums above compare something";
}

TEST_P(MedStockServer, AssigningAnItemTwiceLeavesOneEmptyStockRow)
{
    const int drug = NewDrug(9001);
    ASSERT_EQ(StockRows(drug), 0);
    OzyMedService->StockAssignItem(drug, QStringLiteral("4001"));
    // The same item and office a second time must not add a row.
    OzyMedService->StockAssignItem(drug, QStringLiteral("4001"));
    EXPECT_EQ(StockRows(drug), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT OfficeID FROM Med_Stock WHERE FeeID = %1").arg(drug)), "4001");
    // The single row starts at a quantity of 0.
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT Quan FROM Med_Stock WHERE FeeID = %1").arg(drug)), 0.0);
    // Another pharmacy gets its own row.
    OzyMedService->StockAssignItem(drug, QStringLiteral("4002"));
    // Office 4002 is a separate key, so the count goes from 1 to 2.
    EXPECT_EQ(StockRows(drug), 2);
}

TEST_P(MedStockServer, AnAssignmentToAWrongTargetIsRefusedAndChangesNothing)
{
    const int drug = NewDrug(9002);
    struct Case
    {
        int FeeID;
        const char* OfficeID;
        const char* Says;
    };
    // Each case pairs a refused target with a phrase that must appear somewhere in the error
    // message.
    const Case cases[] = {
        {drug, "2001", "不是药房"},  // a ward
        {drug, "9999", "不存在"},    // no such office
        {97, "4001", "已停用"},      // a stopped demo drug
        {10001, "4001", "不是药品"}, // a treatment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.FeeID) + " -> " + c.OfficeID);
        // Rows are counted before each attempt, because the demo items may already have rows; a
        // refusal must leave the count unchanged.
        const int rows = StockRows(c.FeeID);
        try {
            OzyMedService->StockAssignItem(c.FeeID, QString::fromLatin1(c.OfficeID));
            // This is reached only if the call returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(Message(e).find(c.Says), std::string::npos) << Message(e);
        }
        EXPECT_EQ(StockRows(c.FeeID), rows);
    }
    // A pharmacist holds no right to assign.
    ASSERT_TRUE(LogIn(QStringLiteral("yf01"), QStringLiteral("4001")));
    // Once the user is yf01, even a valid target is refused.
    EXPECT_ANY_THROW(OzyMedService->StockAssignItem(drug, QStringLiteral("4001")));
    // It is still 0 because every refused call above left no row for the drug.
    EXPECT_EQ(StockRows(drug), 0);
}

TEST_P(MedStockServer, ANewStockRowTakesTheUsersOfficeWhateverWasTyped)
{
    const int drug = NewDrug(9003);
    TcdMedStock stock(nullptr, OzyConnection, QStringLiteral("OzyService_Medicine"),
                      QStringLiteral("Med_Stock"));
    // Opens the stock list with QueryFlag 1 and QueryValue 4101, the user's office.
    stock.OpenByParam({QStringLiteral("QueryFlag"), QStringLiteral("QueryValue")},
                      {1, QStringLiteral("4101")});
    stock.Insert();
    // Right after Insert, Quan and StockMoney are null on the client.
    EXPECT_TRUE(stock.FieldByName(QStringLiteral("Quan"))->IsNull()) << "the server's column";
    EXPECT_TRUE(stock.FieldByName(QStringLiteral("StockMoney"))->IsNull());
    // The row is typed with office 4001, but after Save it reads 4101, the user's office, so the
    // typed value is replaced when the row is saved.
    stock.SetAsString(QStringLiteral("OfficeID"), QStringLiteral("4001"));
    stock.SetAsInteger(QStringLiteral("FeeID"), drug);
    stock.SetAsString(QStringLiteral("Place"), QStringLiteral("A-01"));
    stock.Save();
    EXPECT_EQ(stock.AsString(QStringLiteral("OfficeID")), QStringLiteral("4101"));
    // After ApplyUpdates the database also holds 4101, while Place keeps the typed A-01.
    stock.ApplyUpdates();
    EXPECT_EQ(Text(QStringLiteral("SELECT OfficeID FROM Med_Stock WHERE FeeID = %1").arg(drug)), "4101");
    EXPECT_EQ(Text(QStringLiteral("SELECT Place FROM Med_Stock WHERE FeeID = %1").arg(drug)), "A-01");
}

TEST_P(MedStockServer, ANewStocktakingBillIsTheUsersInStateZero)
{
    TcdMedInvenMaster bills(nullptr, OzyConnection, QStringLiteral("OzyService_Medicine"),
                            QStringLiteral("Med_InvenMaster"));
    // The filter InventoryID = -1 matches no bill, so Insert starts from an empty set.
    bills.OpenByWhereText(QStringLiteral("InventoryID = -1"));
    bills.Insert();
    // Insert fills state 0 and the operator and office of OzyUser, which LogIn set from Sys_Op and
    // Sys_Office.
    EXPECT_EQ(bills.AsVariant(QStringLiteral("InventoryState")), rtl::Variant(0));
    EXPECT_EQ(bills.AsString(QStringLiteral("OpID")), QStringLiteral("yk01"));
    EXPECT_EQ(bills.AsString(QStringLiteral("OpName")), QStringLiteral("药库保管员"));
    EXPECT_EQ(bills.AsString(QStringLiteral("OfficeID")), QStringLiteral("4101"));
    EXPECT_EQ(bills.AsString(QStringLiteral("OfficeName")), QStringLiteral("药库"));
    bills.SetAsString(QStringLiteral("Memo"), QStringLiteral("月末盘点"));
    bills.Save();
    bills.ApplyUpdates();
    // Read after ApplyUpdates, the ID is the number that the server assigned.
    const int id = bills.AsInteger(QStringLiteral("InventoryID"));
    ASSERT_GT(id, 0) << "the server's number comes back";
    EXPECT_EQ(Text(QStringLiteral("SELECT OpID FROM Med_InvenMaster WHERE InventoryID = %1").arg(id)),
              "yk01");
    EXPECT_EQ(
        Int(QStringLiteral("SELECT InventoryState FROM Med_InvenMaster WHERE InventoryID = %1").arg(id)), 0);
}

TEST_P(MedStockServer, OnlyTheOperatorEditsAndDeletesAnOpenStocktakingBill)
{
    struct Case
    {
        int ID;
        const char* OpID;
        int State;
        bool Allowed;
    };
    // A bill is editable only in state 0 by its operator. Case 9103 shows that the data class
    // matches YK01 to yk01 regardless of case, unlike the view actions in the views test.
    const Case cases[] = {
        {9101, "yk01", 0, true},  {9102, "yk01", 1, false}, {9103, "YK01", 0, true},
        {9104, "yf01", 0, false}, {9105, "yf01", 1, false},
    };
    for (const Case& c : cases)
        Exec(QStringLiteral(
                 "INSERT INTO Med_InvenMaster (InventoryID, InventoryState, OpID, OfficeID, BeginDate) "
                 "VALUES (%1, %2, '%3', '4101', CURRENT_TIMESTAMP)")
                 .arg(c.ID)
                 .arg(c.State)
                 .arg(QString::fromLatin1(c.OpID)));
    TcdMedInvenMaster bills(nullptr, OzyConnection, QStringLiteral("OzyService_Medicine"),
                            QStringLiteral("Med_InvenMaster"));
    // The filter >= 9101 finds the five bills inserted here; the count of 5 requires that no other
    // bill has an ID that high.
    bills.OpenByWhereText(QStringLiteral("InventoryID >= 9101"));
    ASSERT_EQ(bills.RecordCount(), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        // Locate moves the current row, and CanEdit and CanDelete judge that row.
        ASSERT_TRUE(bills.Locate(QStringLiteral("InventoryID"), c.ID));
        EXPECT_EQ(bills.CanEdit(), c.Allowed);
        EXPECT_EQ(bills.CanDelete(), c.Allowed);
    }
}

TEST_P(MedStockServer, ALinesItemFetchesItsBookQuantityOnlyAboveZero)
{
    const int id = 9201;
    Exec(
        QStringLiteral("INSERT INTO Med_InvenMaster (InventoryID, InventoryState, OpID, OfficeID, BeginDate) "
                       "VALUES (%1, 0, 'yk01', '4101', CURRENT_TIMESTAMP)")
            .arg(id));
    // The first two items of office 4101 with positive stock, ordered by FeeID.
    QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT FeeID, Quan FROM Med_Stock WHERE OfficeID = '4101' AND Quan > 0 ORDER BY FeeID"));
    ASSERT_TRUE(q.next());
    const int first = q.value(0).toInt();
    const double firstQuan = q.value(1).toDouble();
    ASSERT_TRUE(q.next());
    const int second = q.value(0).toInt();
    const double secondQuan = q.value(1).toDouble();
    // The two quantities must differ, so fetching the wrong item would be visible.
    ASSERT_NE(firstQuan, secondQuan) << "two demo items to tell apart";

    TcdMedInvenDetail lines(nullptr, OzyConnection, QStringLiteral("OzyService_Medicine"),
                            QStringLiteral("Med_InvenDetail"));
    lines.OpenByWhereText(QStringLiteral("InventoryID=") + QString::number(id));
    // Nothing fetched leaves what the line held.
    const double untouched = -7;
    struct Case
    {
        int FeeID;
        double StockQuan;
    };
    const Case cases[] = {{first, firstQuan}, {0, untouched}, {-1, untouched}, {second, secondQuan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FeeID);
        lines.Insert();
        lines.SetAsInteger(QStringLiteral("InventoryID"), id);
        // The marker is written before FeeID, so any change to StockQuan comes from the fetch that
        // FeeID triggers.
        lines.SetAsFloat(QStringLiteral("StockQuan"), untouched);
        lines.SetAsInteger(QStringLiteral("FeeID"), c.FeeID);
        EXPECT_DOUBLE_EQ(lines.AsFloat(QStringLiteral("StockQuan")), c.StockQuan);
        // Cancel drops each trial line, so none of them reaches the server.
        lines.Cancel();
    }
    // A changed item fetches again; the server keeps the book quantity it noted, and the
    // count, at first that quantity, takes what is typed later.
    lines.Insert();
    lines.SetAsInteger(QStringLiteral("InventoryID"), id);
    lines.SetAsInteger(QStringLiteral("FeeID"), first);
    // A second assignment fetches again, and StockQuan follows the latest item, secondQuan.
    lines.SetAsInteger(QStringLiteral("FeeID"), second);
    EXPECT_DOUBLE_EQ(lines.AsFloat(QStringLiteral("StockQuan")), secondQuan);
    lines.Save();
    lines.ApplyUpdates();
    const QString stored = QStringLiteral("SELECT %1 FROM Med_InvenDetail WHERE InventoryID = %2");
    EXPECT_DOUBLE_EQ(Number(stored.arg(QStringLiteral("StockQuan")).arg(id)), secondQuan);
    // The stored count starts equal to the book quantity.
    EXPECT_DOUBLE_EQ(Number(stored.arg(QStringLiteral("CheckQuan")).arg(id)), secondQuan);
    lines.Edit();
    // A typed count of secondQuan - 1 is stored in place of the initial value.
    lines.SetAsFloat(QStringLiteral("CheckQuan"), secondQuan - 1);
    lines.Save();
    lines.ApplyUpdates();
    EXPECT_DOUBLE_EQ(Number(stored.arg(QStringLiteral("CheckQuan")).arg(id)), secondQuan - 1);
}

// Runs every test once on SQLite and once on PostgreSQL, named through BackendName.
INSTANTIATE_TEST_SUITE_P(Db, MedStockServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
