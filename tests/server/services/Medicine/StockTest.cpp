// The stock layer on SQLite and PostgreSQL: a scripted month of puts, takes and moves gives a
// hand-computed table of lots per office and item; every total equals its lots and its
// journal, no lot goes negative, and a refused take changes nothing of its transaction.

#include "tests/server/services/Medicine/MedicineFixture.h"
#include "tests/server/support/ProcedureHarness.h"

#include "services/Medicine/Stock.h"

#include "core/DataService.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;
namespace stock = ozyserver::stock;

namespace {

const QString Store = QStringLiteral("4101");    // 药库
const QString Pharmacy = QStringLiteral("4001"); // 门诊药房
const QString Ward = QStringLiteral("2001");     // 内科病区

enum class Op { In, Out, Move };

struct Step
{
    int Day;
    Op Kind;
    QString Office; // Move: from
    QString To;
    qint64 Item;
    stock::Quantity Quan;
    QString LotNo = {};       // In: the new lot
    rtl::Currency Price = {}; // In: its price
    QString Refusal = {};     // part of the message when the step must be refused
};

QDateTime Day(int day)
{
    return QDateTime(QDate(2026, 11, day), QTime(9, 0));
}

class StockTest : public MedicineHarness
{
protected:
    void SetUp() override { StartWithoutStock(); }
    void TearDown() override
    {
        stock::SetStockClock({});
        ProcedureHarness::TearDown();
    }

    // Runs a step in a transaction of its own; the refusal text, empty when it went through.
    QString Run(const Step& s)
    {
        stock::SetStockClock([d = Day(s.Day)] { return d; });
        const stock::StockSource source{QStringLiteral("Test"), QStringLiteral("S%1").arg(s.Day), s.Item,
                                        QStringLiteral("T001")};
        try {
            m_server->GetDatabase().InTransaction([&](QSqlDatabase& db) {
                const auto& m = stock::StockModule::Medicine();
                switch (s.Kind) {
                case Op::In:
                    stock::PutIn(db, m, s.Office, s.Item, {{s.LotNo, s.Quan, s.Price, {}}}, source);
                    break;
                case Op::Out:
                    stock::TakeOut(db, m, s.Office, s.Item, s.Quan, source);
                    break;
                case Op::Move:
                    stock::Move(db, m, s.Office, s.To, s.Item, s.Quan, source);
                    break;
                }
            });
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return {};
    }

    // Totals, lots and journal agree, and no lot is below 0.
    void ExpectConsistent(const QString& prefix = QStringLiteral("Med"),
                          const QString& item = QStringLiteral("FeeID"))
    {
        EXPECT_EQ(Rows(QStringLiteral("SELECT OfficeID, %2, Quan FROM %1_StockLot WHERE Quan < 0")
                           .arg(prefix, item)),
                  QStringList());
        const QString lots =
            QStringLiteral("SELECT s.OfficeID, s.%2, s.Quan FROM %1_Stock s ORDER BY s.OfficeID, s.%2")
                .arg(prefix, item);
        const QString sumLots =
            QStringLiteral("SELECT s.OfficeID, s.%2, COALESCE((SELECT SUM(l.Quan) FROM %1_StockLot l WHERE "
                           "l.OfficeID = s.OfficeID "
                           "AND l.%2 = s.%2), 0) FROM %1_Stock s ORDER BY s.OfficeID, s.%2")
                .arg(prefix, item);
        const QString sumJournal =
            QStringLiteral("SELECT s.OfficeID, s.%2, COALESCE((SELECT SUM(j.Quan) FROM %1_StockJournal j "
                           "WHERE j.OfficeID = s.OfficeID "
                           "AND j.%2 = s.%2), 0) FROM %1_Stock s ORDER BY s.OfficeID, s.%2")
                .arg(prefix, item);
        const QStringList totals = Rows(lots);
        EXPECT_EQ(Rows(sumLots), totals) << "totals against lots";
        EXPECT_EQ(Rows(sumJournal), totals) << "totals against the journal";
        // Journal rows of offices without a total would escape the comparison above.
        EXPECT_EQ(
            Rows(QStringLiteral("SELECT DISTINCT j.OfficeID, j.%2 FROM %1_StockJournal j WHERE NOT EXISTS "
                                "(SELECT 1 FROM %1_Stock s WHERE s.OfficeID = j.OfficeID AND s.%2 = j.%2)")
                     .arg(prefix, item)),
            QStringList());
    }
};

} // namespace

TEST_P(StockTest, ScriptedMonthGivesTheHandComputedLots)
{
    // Item 1 comes in twice at different prices, item 2 once; the pharmacy and the ward draw
    // on them, give some back and lose some. Each expectation below was worked out by hand.
    const std::vector<Step> month = {
        {1, Op::In, Store, {}, 1, 100, QStringLiteral("A"), rtl::Currency::Parse(QStringLiteral("2.5"))},
        {2, Op::In, Store, {}, 2, 40, QStringLiteral("B"), 10},
        {3, Op::In, Store, {}, 1, 50, QStringLiteral("C"), 3},
        // Oldest first: 80 of A.
        {4, Op::Move, Store, Pharmacy, 1, 80},
        // 20 of A, then 10 of C: the pharmacy then holds A 100 and C 10, the store C 40.
        {5, Op::Move, Store, Pharmacy, 1, 30},
        {6, Op::Out, Pharmacy, {}, 1, 105},   // A 100, C 5 out
        {7, Op::Move, Pharmacy, Store, 1, 5}, // C 5 back into the store's C: 45
        {8, Op::Move, Store, Ward, 2, rtl::Currency::Parse(QStringLiteral("12.5"))},
        {9, Op::Out, Ward, {}, 2, rtl::Currency::Parse(QStringLiteral("0.5"))},
        // Refused: the pharmacy holds nothing of item 1 now; the ward only 12 of item 2.
        {10, Op::Out, Pharmacy, {}, 1, 1, {}, {}, QStringLiteral("在 门诊药房 库存 0，需要 1")},
        {11, Op::Move, Ward, Pharmacy, 2, 13, {}, {}, QStringLiteral("在 内科病区 库存 12，需要 13")},
        {12, Op::Out, Store, {}, 3, 1, {}, {}, QStringLiteral("库存 0，需要 1")},
        {13, Op::Out, Store, {}, 1, 0, {}, {}, QStringLiteral("出库数量必须大于 0")},
        {14, Op::Move, Store, Store, 1, 1, {}, {}, QStringLiteral("调出和调入科室相同")},
        {15, Op::Out, Store, {}, 1, 45}, // C 45: the store's item 1 is gone
        {16, Op::In, Store, {}, 1, 10, QStringLiteral("D"), 4},
    };
    for (const Step& s : month) {
        SCOPED_TRACE("day " + std::to_string(s.Day));
        const QString refusal = Run(s);
        if (s.Refusal.isEmpty())
            EXPECT_EQ(refusal, QString());
        else
            EXPECT_TRUE(refusal.contains(s.Refusal)) << refusal.toStdString();
    }
    // Lots with quantity 0 stay (their history is in the journal).
    EXPECT_EQ(Rows(QStringLiteral("SELECT OfficeID, FeeID, LotNo, Quan, InPrice FROM Med_StockLot "
                                  "ORDER BY OfficeID, FeeID, LotNo")),
              (QStringList{QStringLiteral("2001|2|B|12|10"), QStringLiteral("4001|1|A|0|2.5"),
                           QStringLiteral("4001|1|C|0|3"), QStringLiteral("4101|1|A|0|2.5"),
                           QStringLiteral("4101|1|C|0|3"), QStringLiteral("4101|1|D|10|4"),
                           QStringLiteral("4101|2|B|27.5|10")}));
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT OfficeID, FeeID, Quan, StockMoney FROM Med_Stock ORDER BY OfficeID, FeeID")),
              (QStringList{QStringLiteral("2001|2|12|120"), QStringLiteral("4001|1|0|0"),
                           QStringLiteral("4101|1|10|40"), QStringLiteral("4101|2|27.5|275")}));
    // A moved lot keeps the day it first came in, so it goes out before newer ones elsewhere.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LotNo FROM Med_StockLot WHERE OfficeID = '4001' AND InTime = ? "
                                  "ORDER BY LotNo"),
                   {Day(1)}),
              QStringList{QStringLiteral("A")});
    // Day 6 took 100 of A and 5 of C, one journal row per lot, with the lot's price.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LotNo, Quan, InPrice, OpID FROM Med_StockJournal "
                                  "WHERE SourceID = 'S6' AND ChangeTime = ? ORDER BY LotNo"),
                   {Day(6)}),
              (QStringList{QStringLiteral("A|-100|2.5|T001"), QStringLiteral("C|-5|3|T001")}));
    QSqlDatabase db = m_server->GetDatabase().Connection();
    EXPECT_EQ(stock::LastInPrice(db, stock::StockModule::Medicine(), 1), rtl::Currency(4));
    ExpectConsistent();
}

TEST_P(StockTest, ARefusedTakeUndoesItsWholeTransaction)
{
    ASSERT_EQ(Run({1, Op::In, Store, {}, 1, 10, QStringLiteral("A"), 2}), QString());
    QString refusal;
    try {
        m_server->GetDatabase().InTransaction([&](QSqlDatabase& db) {
            const auto& m = stock::StockModule::Medicine();
            const stock::StockSource source{QStringLiteral("Test"), QStringLiteral("X"), 1,
                                            QStringLiteral("T001")};
            stock::Move(db, m, Store, Pharmacy, 1, 6, source);
            stock::PutIn(db, m, Store, 2, {{QStringLiteral("N"), 5, 1, {}}}, source);
            stock::TakeOut(db, m, Store, 1, 5, source); // 4 left: refused
        });
    } catch (const rtl::Exception& e) {
        refusal = e.Message();
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("库存不足"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("药库"))) << refusal.toStdString();
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT OfficeID, FeeID, LotNo, Quan FROM Med_StockLot ORDER BY OfficeID, LotNo")),
              QStringList{QStringLiteral("4101|1|A|10")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Med_StockJournal")),
              QStringList{QStringLiteral("1")});
    ExpectConsistent();
}

TEST_P(StockTest, MaterialsKeepTheirOwnTables)
{
    stock::SetStockClock([] { return Day(1); });
    m_server->GetDatabase().InTransaction([&](QSqlDatabase& db) {
        const auto& m = stock::StockModule::Material();
        const stock::StockSource source{QStringLiteral("Test"), QStringLiteral("M"), 1,
                                        QStringLiteral("T001")};
        stock::PutIn(db, m, QStringLiteral("5101"), 7, {{QStringLiteral("L1"), 30, 1, {}}}, source);
        stock::Move(db, m, QStringLiteral("5101"), Ward, 7, 12, source);
    });
    EXPECT_EQ(Rows(QStringLiteral("SELECT OfficeID, MatID, Quan FROM Mat_Stock ORDER BY OfficeID")),
              (QStringList{QStringLiteral("2001|7|12"), QStringLiteral("5101|7|18")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Med_Stock")), QStringList{QStringLiteral("0")});
    ExpectConsistent(QStringLiteral("Mat"), QStringLiteral("MatID"));
}

INSTANTIATE_TEST_SUITE_P(Db, StockTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
