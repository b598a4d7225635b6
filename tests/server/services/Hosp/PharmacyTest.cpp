// The inpatient pharmacy on SQLite and PostgreSQL: a dispensing bill takes a ward's pending
// drug lines out of the pharmacy's stock, oldest lots first, and every malformed, foreign or
// uncovered request is refused with nothing booked; the ward's reversals become returns that
// put back, into the lots the drugs came from, what the patient no longer holds, until the
// stock is what it was; the pending lists and the bill list answer by business, ward and date.

#include "tests/server/services/Hosp/PharmacyFixture.h"

#include "platform/rtl/DateTime.h"

namespace hosppharmacytest {

namespace {

using testsupport::HarnessCase;
using testsupport::HarnessRows;
using testsupport::HarnessValues;

// Stays 1 and 2 lie in ward 2001 and stay 3 in ward 2002, as the fixture rows below write them.
const QString Stay1 = QStringLiteral("2026000001");
const QString Stay2 = QStringLiteral("2026000002");
const QString Stay3 = QStringLiteral("2026000003");

// Builds a dispensing request as the given caller; the ApplyID input is always 0, and only when no
// refusal is expected does the case also expect the ApplyID output, the number of the bill it
// creates.
HarnessCase Bill(std::string name, testsupport::HarnessCaller caller, const QString& list,
                 const QString& ward, int business, const QString& refusal, int applyID = 0)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = QStringLiteral("Pro_Hosp_Med_Execute");
    c.Inputs = {{QStringLiteral("DetailIDList"), list},
                {QStringLiteral("ApplyOfficeID"), ward},
                {QStringLiteral("BusinessType"), business},
                {QStringLiteral("ApplyID"), 0}};
    c.Refusal = refusal;
    if (refusal.isEmpty())
        c.Outputs = {{QStringLiteral("ApplyID"), applyID}};
    return c;
}

HarnessCase Reverse(std::string name, int line, int quan)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = WardNurse();
    c.Target = QStringLiteral("Pro_Hosp_FeeDetail_Cancel");
    c.Inputs = {{QStringLiteral("FeeDetailID"), line},
                {QStringLiteral("CancelReason"), QStringLiteral("停药退回")},
                {QStringLiteral("CancelQuan"), rtl::VarFromCurrency(rtl::Currency(quan))}};
    return c;
}

// Lines 1-8 of three stays; the pharmacy holds item 1 in lots A (older) and B, item 2 in C.
QStringList Ward()
{
    // Three stays, each in the ward the line rows refer to.
    QStringList sql{testsupport::StayRow(Stay1, QStringLiteral("张三"), Ward1, 1),
                    testsupport::StayRow(Stay2, QStringLiteral("李四"), Ward1, 1),
                    testsupport::StayRow(Stay3, QStringLiteral("王五"), Ward2, 1)};
    // Lines start from LineRow's defaults: ward 2001, executed by the pharmacy, dated 2026-03-02
    // and not reversed.
    const auto line = [](int id, const QString& stay, qint64 feeID, const char* price, const char* quan,
                         qint64 advice) {
        LineRow r;
        r.ID = id;
        r.HospID = stay;
        r.FeeID = feeID;
        r.Price = QLatin1String(price);
        r.Quan = QLatin1String(quan);
        r.AdviceID = advice;
        return r;
    };
    LineRow otherWard = line(4, Stay3, 1, "44.6085", "1", 14);
    otherWard.Ward = Ward2;
    LineRow late = line(6, Stay2, 2, "88.0670", "9", 16);
    late.FeeDate = QStringLiteral("2026-03-05 00:00:00");
    LineRow reversed = line(8, Stay1, 1, "44.6085", "2", 17);
    reversed.CancelSign = 1;
    for (const LineRow& r :
         {line(1, Stay1, 1, "44.6085", "6", 11), line(2, Stay1, 1, "44.6085", "8", 12),
          line(3, Stay2, 2, "88.0670", "2", 13), otherWard, line(5, Stay1, 10015, "11.85", "1", 15), late,
          line(7, Stay1, 1, "44.6085", "1", 0), reversed})
        sql << r.Sql();
    // The counter stands at 8, so lines booked by reversals are numbered from 9 on, which the
    // expected rows rely on.
    sql << FeeDetailCounter(8);
    // Item 1 has 20 in two lots, A older than B, and item 2 has 5 in lot C; dispensing takes the
    // oldest lot first.
    sql << StockRows(1, {{QStringLiteral("A"), 10, QStringLiteral("2026-01-01 08:00:00")},
                         {QStringLiteral("B"), 10, QStringLiteral("2026-02-01 08:00:00")}});
    sql << StockRows(2, {{QStringLiteral("C"), 5, QStringLiteral("2026-01-15 08:00:00")}});
    return sql;
}

// Keeps the first "|"-separated field of each row, e.g. "1|0|2001" gives "1".
QStringList Column(const QStringList& rows)
{
    QStringList first;
    for (const QString& r : rows)
        first << r.section(u'|', 0, 0);
    return first;
}

} // namespace

// The pharmacy harness as it stands, instantiated per database below.
class PharmacyTest : public PharmacyHarness
{
};

// Every malformed, foreign, uncovered or unauthorised request fails, and afterwards no bill, lot
// link or marked line exists and the stock is untouched.
TEST_P(PharmacyTest, RefusedBillsBookNothing)
{
    LoadFixture({Ward(), {}});
    const QStringList lotsBefore = Lots();
    const testsupport::HarnessCaller otherPharmacy =
        testsupport::HospCaller(QStringLiteral("yf01"), QStringLiteral("4001"), {QStringLiteral("2012")});
    // The same list with LF line ends only; the other malformed texts wrap a single id line in CR
    // LF line ends, so each differs from a valid list in one point.
    const QString lf = QStringLiteral("<root>\n<id>1</id>\n</root>\n");
    const QString root = QStringLiteral("<root>\r\n%1\r\n</root>\r\n");
    RunCases({
        Bill("an empty text", Pharmacist(), QString(), Ward1, 0, QStringLiteral("请选择执行项目")),
        Bill("no id", Pharmacist(), IdList({}), Ward1, 0, QStringLiteral("请选择执行项目")),
        Bill("LF line ends", Pharmacist(), lf, Ward1, 0, QStringLiteral("发药明细列表格式不正确")),
        Bill("a comma list", Pharmacist(), QStringLiteral("1,2"), Ward1, 0, QStringLiteral("格式不正确")),
        Bill("not a number", Pharmacist(), root.arg(QStringLiteral("<id>1x</id>")), Ward1, 0,
             QStringLiteral("格式不正确")),
        Bill("a signed id", Pharmacist(), root.arg(QStringLiteral("<id>-1</id>")), Ward1, 0,
             QStringLiteral("格式不正确")),
        Bill("an empty id", Pharmacist(), root.arg(QStringLiteral("<id></id>")), Ward1, 0,
             QStringLiteral("格式不正确")),
        Bill("blanks around the id", Pharmacist(), root.arg(QStringLiteral("<id> 1 </id>")), Ward1, 0,
             QStringLiteral("格式不正确")),
        Bill("no closing root", Pharmacist(), QStringLiteral("<root>\r\n<id>1</id>\r\n"), Ward1, 0,
             QStringLiteral("格式不正确")),
        Bill("text after the root", Pharmacist(), IdList({1}) + QStringLiteral("<id>2</id>\r\n"), Ward1, 0,
             QStringLiteral("格式不正确")),
        Bill("a repeated id", Pharmacist(), IdList({1, 2, 1}), Ward1, 0, QStringLiteral("明细 1 重复")),
        Bill("an unknown line", Pharmacist(), IdList({1, 99}), Ward1, 0, QStringLiteral("明细 99 不存在")),
        Bill("another ward's line", Pharmacist(), IdList({1, 4}), Ward1, 0,
             QStringLiteral("明细 4 不是病区 2001 的药品")),
        Bill("a treatment", Pharmacist(), IdList({5}), Ward1, 0, QStringLiteral("明细 5 不是医嘱药品")),
        Bill("a drug without an order", Pharmacist(), IdList({7}), Ward1, 0,
             QStringLiteral("明细 7 不是医嘱药品")),
        Bill("a reversed line", Pharmacist(), IdList({8}), Ward1, 0, QStringLiteral("明细 8 已冲减")),
        Bill("more than the stock", Pharmacist(), IdList({1, 3, 6}), Ward1, 0,
             QStringLiteral("库存不足：阿莫西林胶囊")),
        Bill("another pharmacy", otherPharmacy, IdList({1}), Ward1, 0,
             QStringLiteral("明细 1 不由本药房发药")),
        Bill("an unknown business", Pharmacist(), IdList({1}), Ward1, 2,
             QStringLiteral("业务类型 2 不能执行")),
        Bill("a pending line as a return", Pharmacist(), IdList({1}), Ward1, 1,
             QStringLiteral("明细 1 不是退药明细")),
        Bill("no ward", Pharmacist(), IdList({1}), QString(), 0, QStringLiteral("请选择病区")),
        Bill("a nurse", WardNurse(), IdList({1}), Ward1, 0, QStringLiteral("Pro_Hosp_Med_Execute")),
    });
    // Neither a bill nor a per-lot record survives any refused request.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_MedApply")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_MedLot")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE MedApplyID <> ''")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(Lots(), lotsBefore);
    // Three journal rows are the fixture's own, one per lot, so no refusal wrote a movement.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Med_StockJournal WHERE OfficeID = '4002'")),
              QStringList{QStringLiteral("3")});
    EXPECT_EQ(StockBroken(), QString());
}

TEST_P(PharmacyTest, DispenseThenReturnsRestoreTheLots)
{
    LoadFixture({Ward(), {}});
    const QString lines = QStringLiteral(
        "SELECT FeeDetailID, Quan, CancelSign, OrigFeeDetailID, MedApplyID FROM Hosp_FeeDetail WHERE "
        "FeeDetailID IN (1, 2) OR FeeDetailID > 8 ORDER BY FeeDetailID");
    RunCases({
        Bill("lines 1 and 2", Pharmacist(), IdList({2, 1}), Ward1, 0, {}, 1),
        Bill("line 1 again", Pharmacist(), IdList({1}), Ward1, 0, QStringLiteral("明细 1 已在发药单 1 上")),
    });
    // 14 of item 1: lot A's 10 and 4 of B, given to the lines in line order.
    EXPECT_EQ(Lots(), QStringList({QStringLiteral("1|B|6"), QStringLiteral("2|C|5")}));
    // One row per line and lot it took from, all on bill 1.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT FeeDetailID, LotNo, ApplyID, Quan FROM Hosp_MedLot ORDER BY FeeDetailID, "
                            "LotNo")),
        QStringList({QStringLiteral("1|A|1|6"), QStringLiteral("2|A|1|4"), QStringLiteral("2|B|1|4")}));
    // Amount 624.519 is 14 × 44.6085; BalanceID 0 means the bill is not yet settled.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ApplyID, BusinessType, ApplyOfficeID, ExecOfficeID, LineCount, Amount, "
                            "OpID, BalanceID FROM Hosp_MedApply")),
        QStringList{QStringLiteral("1|0|2001|4002|2|624.519|yf02|0")});

    // The ward takes back 3 of line 2: the rest (5) stays dispensed, 3 go back to the newest lot.
    RunCases({
        Reverse("3 of line 2", 2, 3),
        Bill("the rest line as a return", Pharmacist(), IdList({10}), Ward1, 1,
             QStringLiteral("明细 10 不是退药明细")),
        Bill("the return of line 2", Pharmacist(), IdList({9}), Ward1, 1, {}, 2),
        Bill("the same return again", Pharmacist(), IdList({9}), Ward1, 1,
             QStringLiteral("明细 9 已在退药单 2 上")),
    });
    EXPECT_EQ(Rows(lines), QStringList({QStringLiteral("1|6|0|0|1"), QStringLiteral("2|8|1|0|1"),
                                        QStringLiteral("9|-8|1|2|2"), QStringLiteral("10|5|0|0|1")}));
    EXPECT_EQ(Lots(), QStringList({QStringLiteral("1|B|9"), QStringLiteral("2|C|5")}));

    // Then the rest of line 2 and the whole of line 1: the lots are as they were.
    RunCases({
        Reverse("the rest of line 2", 10, 5),
        Bill("its return", Pharmacist(), IdList({11}), Ward1, 1, {}, 3),
        Reverse("line 1", 1, 6),
        Bill("line 1's return", Pharmacist(), IdList({12}), Ward1, 1, {}, 4),
    });
    EXPECT_EQ(Lots(),
              QStringList({QStringLiteral("1|A|10"), QStringLiteral("1|B|10"), QStringLiteral("2|C|5")}));
    EXPECT_EQ(Totals(), QStringList({QStringLiteral("1|20"), QStringLiteral("2|5")}));
    EXPECT_EQ(StockBroken(), QString());
    // The dispensed and returned quantities per lot cancel to zero.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COALESCE(SUM(Quan), 0) FROM Hosp_MedLot")),
              QStringList{QStringLiteral("0")});
    // One journal movement per bill: out 14 on bill 1, back 3, 5 and 6 on bills 2 to 4.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT SourceKind, SourceID, SUM(Quan) FROM Med_StockJournal WHERE SourceKind "
                            "LIKE 'HospMed%' GROUP BY SourceKind, SourceID ORDER BY SourceID")),
        QStringList({QStringLiteral("HospMedOut|1|-14"), QStringLiteral("HospMedIn|2|3"),
                     QStringLiteral("HospMedIn|3|5"), QStringLiteral("HospMedIn|4|6")}));
    // Each return bill carries the full negative line: bill 2 is -8 × 44.6085 = -356.868 though
    // only 3 went back to stock; bills 3 and 4 are -5 and -6 of the same price.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ApplyID, BusinessType, LineCount, Amount FROM Hosp_MedApply ORDER BY "
                            "ApplyID")),
        QStringList({QStringLiteral("1|0|2|624.519"), QStringLiteral("2|1|1|-356.868"),
                     QStringLiteral("3|1|1|-223.0425"), QStringLiteral("4|1|1|-267.651")}));
}

// Pending lines are listed by business, ward, pharmacy, day and stay, and the day's bills by date,
// pharmacy and balance.
TEST_P(PharmacyTest, PendingListsAndBillList)
{
    LoadFixture({Ward(), {}});
    // Reads the FeeDetailID column of the pending list; dates default to null, meaning no day
    // filter in the calls below.
    const auto pending = [&](int business, const testsupport::HarnessCaller& caller, const QString& ward,
                             const QString& pharmacy, const rtl::Variant& begin = rtl::Null(),
                             const rtl::Variant& end = rtl::Null(), const QString& hospID = QString()) {
        return ReadColumn(QStringLiteral("Pro_Hosp_Med_ToExecute"),
                          {{QStringLiteral("BeginDate"), begin},
                           {QStringLiteral("EndDate"), end},
                           {QStringLiteral("HospID"), hospID},
                           {QStringLiteral("BusinessType"), business},
                           {QStringLiteral("ApplyOfficeID"), ward},
                           {QStringLiteral("ExecOfficeID"), pharmacy},
                           {QStringLiteral("OpID"), caller.OpID}},
                          caller, QStringLiteral("FeeDetailID"));
    };
    const QStringList ward1Pending{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("6")};
    EXPECT_EQ(pending(0, Pharmacist(), Ward1, Pharmacy), ward1Pending);
    EXPECT_EQ(pending(0, Pharmacist(), Ward2, Pharmacy), QStringList{QStringLiteral("4")});
    // Pharmacy 4001 executes none of these lines, so its list is empty.
    EXPECT_EQ(pending(0, Pharmacist(), Ward1, QStringLiteral("4001")), QStringList());
    // The accounting day as date serials, as the client sends them, and as date-times.
    const double day = rtl::DateToSerial(QDate(2026, 3, 2));
    EXPECT_EQ(pending(0, Pharmacist(), Ward1, Pharmacy, day, day + 1),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(pending(0, Pharmacist(), Ward1, Pharmacy, QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
                      QDateTime(QDate(2026, 3, 6), QTime(0, 0))),
              QStringList{QStringLiteral("6")});
    EXPECT_EQ(pending(0, Pharmacist(), Ward1, Pharmacy, rtl::Null(), rtl::Null(), Stay2),
              QStringList({QStringLiteral("3"), QStringLiteral("6")}));
    // The ward's own pending medicine, whatever the pharmacy.
    EXPECT_EQ(pending(5, WardNurse(), Ward1, QString()), ward1Pending);
    // Before any reversal there is nothing to return.
    EXPECT_EQ(pending(1, Pharmacist(), Ward1, Pharmacy), QStringList());
    EXPECT_EQ(pending(0, Pharmacist(), Ward1, Pharmacy, rtl::Null(), rtl::Null(), Stay1).size(), 2);
    // A clerk is refused; the list then holds only the refusal, whose first nine characters are
    // the marker.
    EXPECT_EQ(pending(0, testsupport::Clerk(), Ward1, Pharmacy).value(0).left(9),
              QStringLiteral("refused: "));

    RunCases({Bill("lines 1 and 3", Pharmacist(), IdList({1, 3}), Ward1, 0, {}, 1), Reverse("line 1", 1, 6)});
    EXPECT_EQ(pending(1, Pharmacist(), Ward1, Pharmacy), QStringList{QStringLiteral("9")});
    EXPECT_EQ(pending(0, Pharmacist(), Ward1, Pharmacy),
              QStringList({QStringLiteral("2"), QStringLiteral("6")}));
    RunCases({Bill("line 1's return", Pharmacist(), IdList({9}), Ward1, 1, {}, 2)});
    EXPECT_EQ(pending(1, Pharmacist(), Ward1, Pharmacy), QStringList());

    // The bills of the day (the query sends the day and the next as a serial), and by hand-in.
    const double today = rtl::DateToSerial(QDate::currentDate());
    const auto bills = [&](const QString& where, const HarnessValues& params) {
        return Column(ReadWhere(QStringLiteral("Hosp_Med_DayList"), where, Pharmacist(), params));
    };
    const QStringList both{QStringLiteral("1"), QStringLiteral("2")};
    // BeginDate as a date-time and EndDate as a serial both select today's two bills.
    EXPECT_EQ(bills(QString(), {{QStringLiteral("BeginDate"), QDateTime(QDate::currentDate(), QTime(0, 0))},
                                {QStringLiteral("EndDate"), today + 1},
                                {QStringLiteral("ExecOfficeID"), Pharmacy}}),
              both);
    EXPECT_EQ(bills(QString(), {{QStringLiteral("BeginDate"), today + 1},
                                {QStringLiteral("EndDate"), today + 2},
                                {QStringLiteral("ExecOfficeID"), Pharmacy}}),
              QStringList());
    EXPECT_EQ(bills(QString(), {{QStringLiteral("ExecOfficeID"), QStringLiteral("4001")}}), QStringList());
    // The where text filters the list directly; both bills are unsettled, so BalanceID 0 finds
    // them and 7 finds none.
    EXPECT_EQ(bills(QStringLiteral("BalanceID = 0"), {}), both);
    EXPECT_EQ(bills(QStringLiteral("BalanceID = 7"), {}), QStringList());
}

// All three tests run on SQLite and on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, PharmacyTest,
                         ::testing::Values(ozyserver::DatabaseKind::SQLite,
                                           ozyserver::DatabaseKind::PostgreSQL));

} // namespace hosppharmacytest
