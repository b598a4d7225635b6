// The fee-line reversal every inpatient module uses, through "Pro_Hosp_FeeDetail_Cancel", on
// SQLite and PostgreSQL: a line is reversed once, by a negative line of the whole line at its
// price whose amount is Price x Quan in four-decimal fixed point, and a partial reversal books
// the rest as a new line; reversal lines, settled lines, lines of another office and
// quantities out of range are refused; the stay's sum stays exact.

#include "tests/server/services/Hosp/HospFixture.h"

#include "services/Hosp/Fees/FeeLines.h"

#include "core/procedures/Money.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Tests fee-line booking and reversal. Line seeds rows straight into Hosp_FeeDetail, with an
// optional settlement id; an empty one leaves HospFeeID blank. Reverse builds one call of the
// cancel procedure. The tests then read back every row and the stay's fixed-point sum. Reversals
// number their new lines from the Sys_Counter row the fixture seeds, so the expected ids depend on
// that seed and on the order the cases run. A second test books many lines in one call inside a
// transaction, and a plain test checks LineAmount's rounding without a database.
QString Line(int id, const char* price, const char* quan, const char* amount, const char* settlement = "")
{
    return QStringLiteral(
               "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, SeqID, FeeID, "
               "FeeName, Price, Quan, Amount, FeeDate, OpID, HospFeeID, BookTime) VALUES (%1, '2026000001', "
               "'2001', '4002', 3, 1, '阿莫西林片', %2, %3, %4, '2026-03-02 10:00:00', 'hs01', '%5', "
               "'2026-03-02 10:00:00')")
        .arg(id)
        .arg(QLatin1String(price), QLatin1String(quan), QLatin1String(amount), QLatin1String(settlement));
}

// Every reversal gives the same reason and passes its quantity as a currency variant, so a
// fraction such as 0.3333 arrives exactly. An empty refusal means the call must succeed.
HarnessCase Reverse(std::string name, HarnessCaller caller, int line, const rtl::Currency& quan,
                    const QString& refusal)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = QStringLiteral("Pro_Hosp_FeeDetail_Cancel");
    c.Inputs = {{QStringLiteral("FeeDetailID"), line},
                {QStringLiteral("CancelReason"), QStringLiteral("多记")},
                {QStringLiteral("CancelQuan"), rtl::VarFromCurrency(quan)}};
    c.Refusal = refusal;
    return c;
}

} // namespace

class FeeLinesTest : public HospHarness
{
};

TEST_P(FeeLinesTest, ReversalOnceAndExact)
{
    LoadFixture(
        {{StayRow(QStringLiteral("2026000001"), QStringLiteral("张三"), QStringLiteral("2001"), 1),
          Line(1, "44.6085", "0.5", "22.3042"), Line(2, "18.79", "1", "18.79", "ZY0001"),
          Line(3, "18.79", "5", "93.95"),
          QStringLiteral(
              "INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES ('Hosp_FeeDetail', '', 3)")},
         {}});
    // nurse and otherWard hold the same right but sit on different wards. executing sits at the
    // line's executing office, and the 'another ward' refusal text names both offices.
    const HarnessCaller nurse =
        HospCaller(QStringLiteral("hs01"), QStringLiteral("2001"), {QStringLiteral("5022")});
    const HarnessCaller otherWard =
        HospCaller(QStringLiteral("hs02"), QStringLiteral("2002"), {QStringLiteral("5022")});
    const HarnessCaller executing =
        HospCaller(QStringLiteral("jy01"), QStringLiteral("4002"), {QStringLiteral("5040")});
    using rtl::Currency;
    RunCases({
        Reverse("two of five", nurse, 3, Currency(2), {}),
        Reverse("the same line again", nurse, 3, Currency(1), QStringLiteral("费用明细 3 已冲减")),
        Reverse("the reversal line", nurse, 4, Currency(1), QStringLiteral("费用明细 4 是冲减记录")),
        Reverse("a settled line", nurse, 2, Currency(1), QStringLiteral("已结算（ZY0001）")),
        Reverse("more than the line", nurse, 1, Currency::Parse(QStringLiteral("0.6")),
                QStringLiteral("冲减数量应大于 0 且不超过 0.5")),
        Reverse("nothing", nurse, 1, Currency(0), QStringLiteral("冲减数量应大于 0")),
        Reverse("less than nothing", nurse, 1, Currency(-1), QStringLiteral("冲减数量应大于 0")),
        Reverse("an unknown line", nurse, 99, Currency(1), QStringLiteral("费用明细 99 不存在")),
        Reverse("without the right", Clerk(), 1, Currency(1), QStringLiteral("Pro_Hosp_FeeDetail_Cancel")),
        Reverse("another ward", otherWard, 1, Currency(1),
                QStringLiteral("不是本科室的费用（病区 2001，执行科室 4002）")),
        Reverse("a third of a half box, by the executing office", executing, 1,
                Currency::Parse(QStringLiteral("0.3333")), {}),
        Reverse("the rest of the five, in turn", nurse, 5, Currency(3), {}),
    });
    // A reversal takes back the whole line and books what is left as a new line.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT FeeDetailID, Price, Quan, Amount, CancelSign, OrigFeeDetailID, OpID, "
                            "CancelReason, FeeDate FROM Hosp_FeeDetail ORDER BY FeeDetailID"))
            .join(u'\n')
            .toStdString(),
        QStringList({QStringLiteral("1|44.6085|0.5|22.3042|1|0|hs01|多记|2026-03-02 10:00:00"),
                     QStringLiteral("2|18.79|1|18.79|0|0|hs01||2026-03-02 10:00:00"),
                     QStringLiteral("3|18.79|5|93.95|1|0|hs01|多记|2026-03-02 10:00:00"),
                     QStringLiteral("4|18.79|-5|-93.95|1|3|hs01|多记|2026-03-02 10:00:00"),
                     QStringLiteral("5|18.79|3|56.37|1|0|hs01|多记|2026-03-02 10:00:00"),
                     QStringLiteral("6|44.6085|-0.5|-22.3042|1|1|jy01|多记|2026-03-02 10:00:00"),
                     QStringLiteral("7|44.6085|0.1667|7.4362|0|0|jy01||2026-03-02 10:00:00"),
                     QStringLiteral("8|18.79|-3|-56.37|1|5|hs01|多记|2026-03-02 10:00:00")})
            .join(u'\n')
            .toStdString());
    // The stay's total in fixed point: 22.3042 + 18.79 + 93.95 - 93.95 + 56.37 - 22.3042 + 7.4362
    // - 56.37 (the settled line and the 0.1667 left of the half box).
    QSqlDatabase db = m_server->GetDatabase().Connection();
    // SumCurrency adds the stored amounts in fixed point. Every reversed line cancels against its
    // negative line, leaving the settled 18.79 + 7.4362 = 26.2262.
    EXPECT_EQ(ozyserver::SumCurrency(db, QStringLiteral("SELECT Amount FROM Hosp_FeeDetail WHERE HospID = ?"),
                                     {QStringLiteral("2026000001")}),
              Currency::Parse(QStringLiteral("26.2262")));
}

// Many lines booked at once: numbered on from the counter in the order given, across the
// inserts' pieces, each line as BookFeeLine would write it; one refused line books none.
TEST_P(FeeLinesTest, ManyLinesAtOnceAreNumberedInOrderAndRefusedAsAWhole)
{
    // The counter is seeded at 100, so booking starts at id 101 and no existing fee line is in the
    // way.
    LoadFixture({{StayRow(QStringLiteral("2026000001"), QStringLiteral("张三"), QStringLiteral("2001"), 1),
                  QStringLiteral("INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES "
                                 "('Hosp_FeeDetail', '', 100)")},
                 {}});
    using rtl::Currency;
    // Every tenth line (n = 10, 20, up to 80) has quantity -1 and books at -44.6085 with
    // CancelSign 1. The others are half boxes at 22.3042. AdviceID 500 + n and SeqID n let each
    // stored row be matched to its input position.
    const auto line = [](int n) {
        ozyserver::hosp::FeeLine l;
        l.HospID = QStringLiteral("2026000001");
        l.OfficeID = QStringLiteral("2001");
        l.ExecOfficeID = QStringLiteral("4002");
        l.AdviceID = 500 + n;
        l.SeqID = n;
        l.FeeID = 1;
        l.FeeName = QStringLiteral("阿莫西林片");
        l.Price = Currency::Parse(QStringLiteral("44.6085"));
        l.Quan = n % 10 == 0 ? Currency(-1) : Currency::Parse(QStringLiteral("0.5"));
        l.FeeDate = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
        l.OpID = QStringLiteral("hs01");
        return l;
    };
    std::vector<ozyserver::hosp::FeeLine> lines;
    for (int n = 1; n <= 85; ++n) // three pieces of the insert
        lines.push_back(line(n));
    std::vector<qint64> ids;
    // BookFeeLines returns one id per input line, in input order, inside the transaction the
    // database object opens.
    m_server->GetDatabase().InTransaction(
        [&](QSqlDatabase& db) { ids = ozyserver::hosp::BookFeeLines(db, lines); });
    ASSERT_EQ(ids.size(), lines.size());
    // The ids must be consecutive in input order: element i gets 101 + i, so 85 lines end at 185.
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], qint64(101 + i));
    // Eight lines (n = 10 to 80) have a negative quantity, so CancelSign sums to 8.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), MIN(FeeDetailID), MAX(FeeDetailID), SUM(CancelSign) FROM "
                                  "Hosp_FeeDetail")),
              QStringList{QStringLiteral("85|101|185|8")});
    // Each id carries its own line.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT FeeDetailID, AdviceID, SeqID, Quan, Amount, CancelSign, FeeDate FROM "
                            "Hosp_FeeDetail WHERE FeeDetailID IN (101, 140, 141, 150, 185) ORDER BY "
                            "FeeDetailID")),
        (QStringList{QStringLiteral("101|501|1|0.5|22.3042|0|2026-03-02 00:00:00"),
                     QStringLiteral("140|540|40|-1|-44.6085|1|2026-03-02 00:00:00"),
                     QStringLiteral("141|541|41|0.5|22.3042|0|2026-03-02 00:00:00"),
                     QStringLiteral("150|550|50|-1|-44.6085|1|2026-03-02 00:00:00"),
                     QStringLiteral("185|585|85|0.5|22.3042|0|2026-03-02 00:00:00")}));
    // Emptying the stay id of element 60 (n = 61) makes one line invalid. The whole call must
    // throw, and the checks below show the 60 lines before it left no rows and the counter stayed
    // at 185.
    lines[60].HospID.clear();
    EXPECT_THROW(m_server->GetDatabase().InTransaction(
                     [&](QSqlDatabase& db) { ozyserver::hosp::BookFeeLines(db, lines); }),
                 ozyserver::EDataServiceError);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail")), QStringList{QStringLiteral("85")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT LastValue FROM Sys_Counter WHERE CounterName = 'Hosp_FeeDetail'")),
              QStringList{QStringLiteral("185")});
}

// Booking computes the amount itself, whatever rounding a client would have done.
TEST(FeeLineAmount, FixedPointProducts)
{
    using rtl::Currency;
    // Each case holds a price, a quantity and the expected amount as decimal text, all parsed to
    // Currency before the product is taken.
    const struct
    {
        const char* Price;
        const char* Quan;
        const char* Amount;
    } cases[] = {
        {"44.6085", "0.5", "22.3042"}, // 22.30425, half to even at the fourth decimal
        {"44.6085", "1.5", "66.9128"}, // 66.91275
        {"0.0001", "0.5", "0"},        // 0.00005
        {"0.0003", "0.5", "0.0002"},   // 0.00015
        {"18.79", "-2", "-37.58"},     {"1234.5678", "3", "3703.7034"},
        {"0.1", "0.2", "0.02"}, // exact where a double would not be
    };
    // SCOPED_TRACE labels any failure with the product being checked, such as 44.6085 x 0.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Price + std::string(" x ") + c.Quan);
        EXPECT_EQ(ozyserver::hosp::LineAmount(Currency::Parse(QString::fromLatin1(c.Price)),
                                              Currency::Parse(QString::fromLatin1(c.Quan))),
                  Currency::Parse(QString::fromLatin1(c.Amount)));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, FeeLinesTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL));
