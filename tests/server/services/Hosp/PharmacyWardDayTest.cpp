// A ward's day end to end through the procedures, on SQLite and PostgreSQL: orders written on
// the ward are executed by the nurse for the accounting date, the pharmacy dispenses the drug
// lines that execution left pending, and a return of one of them restores its stock; the fee
// lines exist once and the stock falls once, however often the day is executed or dispensed.

#include "tests/server/services/Hosp/PharmacyFixture.h"

#include "platform/rtl/DateTime.h"

namespace hosppharmacytest {

namespace {

using testsupport::HarnessCase;

const QString DayStay = QStringLiteral("2026000001");

// An order of the stay on ward 2001, dispensed by the pharmacy when it is a drug.
QString Order(int id, int type, qint64 feeID, int quan)
{
    return QStringLiteral(
               "INSERT INTO Hosp_Advice (AdviceID, HospID, SeqID, AdviceTypeID, DoctorID, BeginDate, FeeID, "
               "FeeName, Quan, ExecDays, StopSign, GroupNum, GroupID, OfficeID, ExecOfficeID, "
               "SelfExecSign) SELECT %1, '%2', %1, %3, 'ys01', '2026-12-10 08:00:00', FeeID, FeeName, %4, "
               "0, 0, 990000, 99, '2001', CASE FeeSign WHEN 1 THEN '4002' ELSE '2001' END, 0 FROM "
               "Base_ItemInfo WHERE FeeID = %5")
        .arg(id)
        .arg(DayStay)
        .arg(type)
        .arg(quan)
        .arg(feeID);
}

HarnessCase ExecuteOrders(std::string name, int type, const QString& list, int result)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = WardNurse();
    c.Target = QStringLiteral("Pro_Hosp_Advice_ExecuteList");
    c.Inputs = {{QStringLiteral("AdviceTypeID"), type},
                {QStringLiteral("FeeDate"), rtl::DateToSerial(QDate(2026, 12, 15))},
                {QStringLiteral("HospID"), DayStay},
                {QStringLiteral("AdviceIDList"), list}};
    c.Outputs = {{QStringLiteral("Return_Value"), result}};
    return c;
}

HarnessCase Bill(std::string name, const std::vector<qint64>& ids, int business, int applyID)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = Pharmacist();
    c.Target = QStringLiteral("Pro_Hosp_Med_Execute");
    c.Inputs = {{QStringLiteral("DetailIDList"), IdList(ids)},
                {QStringLiteral("ApplyOfficeID"), Ward1},
                {QStringLiteral("BusinessType"), business},
                {QStringLiteral("ApplyID"), 0}};
    c.Outputs = {{QStringLiteral("ApplyID"), applyID}};
    return c;
}

} // namespace

class PharmacyWardDayTest : public PharmacyHarness
{
protected:
    std::vector<qint64> Pending(int business)
    {
        std::vector<qint64> ids;
        for (const QString& id : ReadColumn(QStringLiteral("Pro_Hosp_Med_ToExecute"),
                                            {{QStringLiteral("BusinessType"), business},
                                             {QStringLiteral("ApplyOfficeID"), Ward1},
                                             {QStringLiteral("ExecOfficeID"), Pharmacy}},
                                            Pharmacist(), QStringLiteral("FeeDetailID")))
            ids.push_back(id.toLongLong());
        return ids;
    }
};

TEST_P(PharmacyWardDayTest, OrderExecuteDispenseReturn)
{
    QStringList sql{testsupport::StayRow(DayStay, QStringLiteral("张三"), Ward1, 1)};
    // Long-term: 2 of item 1, 1 of item 2, a treatment; temporary: 3 of item 1.
    sql << Order(1, 1, 1, 2) << Order(2, 1, 2, 1) << Order(3, 2, 1, 3) << Order(4, 1, 10015, 1);
    sql << StockRows(1, {{QStringLiteral("A"), 10, QStringLiteral("2026-01-01 08:00:00")}});
    sql << StockRows(2, {{QStringLiteral("C"), 4, QStringLiteral("2026-01-15 08:00:00")}});
    LoadFixture({sql, {}});

    RunCases({ExecuteOrders("the long-term orders of the day", 1, QStringLiteral("1,2,4"), 0),
              ExecuteOrders("the temporary order", 2, QStringLiteral("3"), 0),
              ExecuteOrders("the day again", 1, QStringLiteral("1,2,4"), 1)});
    // Four fee lines, the three drug ones waiting for the pharmacy.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT AdviceID, FeeID, Quan, ExecOfficeID, MedApplyID FROM Hosp_FeeDetail ORDER BY "
                  "AdviceID")),
              QStringList({QStringLiteral("1|1|2|4002|"), QStringLiteral("2|2|1|4002|"),
                           QStringLiteral("3|1|3|4002|"), QStringLiteral("4|10015|1|2001|")}));
    const std::vector<qint64> pending = Pending(0);
    ASSERT_EQ(pending.size(), 3u);

    RunCases({Bill("the ward's pending drugs", pending, 0, 1)});
    EXPECT_EQ(Pending(0), std::vector<qint64>());
    EXPECT_EQ(Totals(), QStringList({QStringLiteral("1|5"), QStringLiteral("2|3")}));
    // Executing the day again books nothing, so nothing new waits and the stock stays.
    RunCases({ExecuteOrders("the day once more", 1, QStringLiteral("1,2"), 1)});
    EXPECT_EQ(Pending(0), std::vector<qint64>());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail")), QStringList{QStringLiteral("4")});

    // The ward sends order 1's drugs back; the return puts them into lot A again.
    const QString line1 =
        Rows(QStringLiteral("SELECT FeeDetailID FROM Hosp_FeeDetail WHERE AdviceID = 1")).value(0);
    HarnessCase reverse;
    reverse.Name = "order 1's line reversed";
    reverse.Caller = WardNurse();
    reverse.Target = QStringLiteral("Pro_Hosp_FeeDetail_Cancel");
    reverse.Inputs = {{QStringLiteral("FeeDetailID"), line1.toLongLong()},
                      {QStringLiteral("CancelReason"), QStringLiteral("停药")},
                      {QStringLiteral("CancelQuan"), rtl::VarFromCurrency(rtl::Currency(2))}};
    RunCases({reverse});
    const std::vector<qint64> returns = Pending(1);
    ASSERT_EQ(returns.size(), 1u);
    RunCases({Bill("the return", returns, 1, 2)});
    EXPECT_EQ(Totals(), QStringList({QStringLiteral("1|7"), QStringLiteral("2|3")}));
    EXPECT_EQ(Lots(), QStringList({QStringLiteral("1|A|7"), QStringLiteral("2|C|3")}));
    EXPECT_EQ(StockBroken(), QString());
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT BusinessType, LineCount, Amount FROM Hosp_MedApply ORDER BY ApplyID")),
        QStringList({QStringLiteral("0|3|311.1095"), QStringLiteral("1|1|-89.217")}));
}

INSTANTIATE_TEST_SUITE_P(Db, PharmacyWardDayTest,
                         ::testing::Values(ozyserver::DatabaseKind::SQLite,
                                           ozyserver::DatabaseKind::PostgreSQL));

} // namespace hosppharmacytest
