/*
 * Shared setup for the order tests. OrdersHarness::SetUp runs the inpatient harness setup, clears
 * orders, execution days and the two order counters, then loads four stays and four charge items.
 * OrderRow turns one order into an INSERT that a test passes to LoadFixture after setup. The
 * caller factories give a doctor or an order nurse on ward 2001 or 2002. CheckInputs builds the
 * named inputs of the order check, and OrderValues reuses them as a Hosp_Advice row.
 */
#pragma once
// The order tests start like the other inpatient tests, with the order demo removed as well:
// three stays on ward 2001 (one discharge applied), one on 2002, four charge items of their own
// (a drug, a narcotic, a treatment, a retired drug) and the ward's doctors and nurses.

#include "tests/server/services/Hosp/HospFixture.h"

#include "platform/rtl/DateTime.h"

namespace hosporderstest {

using testsupport::HarnessCaller;
using testsupport::HarnessValues;

// The stays inserted by OrdersHarness::SetUp. StayOut is inserted with the value 3 as the fourth
// StayRow argument, and the other stays with 1.
inline const QString StayA = QStringLiteral("2026000001");
inline const QString StayB = QStringLiteral("2026000002");
inline const QString StayOut = QStringLiteral("2026000003");   // discharge applied
inline const QString StayOther = QStringLiteral("2026000004"); // ward 2002

// FeeIDs of the Item rows in OrdersHarness::SetUp. The prices in the comments are the price
// arguments given there.
constexpr qint64 Drug = 90001;      // HPrice 2.5
constexpr qint64 Narcotic = 90002;  // HPrice 12.3456, drug class 1
constexpr qint64 Treatment = 90003; // HPrice 30
constexpr qint64 Retired = 90004;   // a stopped drug

// Doctors use role 5021 and order nurses role 5022. The 1 variants sit on ward 2001, where StayA,
// StayB and StayOut are. The 2 variants sit on ward 2002, so they are off ward for those stays.
inline HarnessCaller Doctor1()
{
    return testsupport::HospCaller(QStringLiteral("ys01"), QStringLiteral("2001"), {QStringLiteral("5021")});
}
inline HarnessCaller Doctor2()
{
    return testsupport::HospCaller(QStringLiteral("ys02"), QStringLiteral("2002"), {QStringLiteral("5021")});
}
inline HarnessCaller OrderNurse1()
{
    return testsupport::HospCaller(QStringLiteral("hs01"), QStringLiteral("2001"), {QStringLiteral("5022")});
}
inline HarnessCaller OrderNurse2()
{
    return testsupport::HospCaller(QStringLiteral("hs02"), QStringLiteral("2002"), {QStringLiteral("5022")});
}

// Gives the date as a number through rtl::DateToSerial. Tests use it where the server should
// receive a serial rather than a QDateTime.
inline double Serial(int y, int m, int d)
{
    return rtl::DateToSerial(QDate(y, m, d));
}

// An order written straight into the table: ward 2001 unless told, quantity 1.
struct OrderRow
{
    // Also written as SeqID, because the template uses %1 twice.
    qint64 AdviceID = 0;
    QString HospID;
    // AdviceTypeID. The tests treat 1 as a long-term order and 2 as a temporary order.
    int Type = 1;
    qint64 FeeID = Drug;
    QString Begin = QStringLiteral("2026-12-10 08:00:00");
    int StopSign = 0;
    // Empty gives SQL NULL for StopDate. Any other value is quoted as text.
    QString Stop = {};
    // Inserted without quotes, so it must be a numeric literal.
    QString Quan = QStringLiteral("1");
    // Preset count of executions. The delete test relies on it, where 503 is loaded with 3.
    int ExecDays = 0;
    QString Office = QStringLiteral("2001");
    QString ExecOffice = QStringLiteral("4002");
    int SelfExec = 0;

    // Each single-argument arg() replaces the lowest placeholder number still left. AdviceID fills
    // both %1 (AdviceID and SeqID) and FeeID fills both %5 (FeeID and inside FeeName). arg(Office,
    // ExecOffice) fills %10 and %11. DoctorID 'ys01', GroupNum 990000 and GroupID 99 are fixed for
    // every row.
    QString Sql() const
    {
        return QStringLiteral(
                   "INSERT INTO Hosp_Advice (AdviceID, HospID, SeqID, AdviceTypeID, DoctorID, BeginDate, "
                   "FeeID, FeeName, Quan, ExecDays, StopSign, StopDate, GroupNum, GroupID, OfficeID, "
                   "ExecOfficeID, SelfExecSign) VALUES (%1, '%2', %1, %3, 'ys01', '%4', %5, '项目%5', %6, "
                   "%7, %8, %9, 990000, 99, '%10', '%11', %12)")
            .arg(AdviceID)
            .arg(HospID)
            .arg(Type)
            .arg(Begin)
            .arg(FeeID)
            .arg(Quan)
            .arg(ExecDays)
            .arg(StopSign)
            .arg(Stop.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + Stop + QLatin1Char('\''))
            .arg(Office, ExecOffice)
            .arg(SelfExec);
    }
};

class OrdersHarness : public testsupport::HospHarness
{
protected:
    // The base setup runs first. If it skipped or failed fatally, this returns before m_server's
    // database is touched.
    void SetUp() override
    {
        HospHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        // Clears the orders and execution days left by the base fixture. Removing both counters
        // makes per-stay order numbers start at 1 again, which OrderNumbersCountPerStay (1, 2, 1,
        // 3) and the concurrent 1..40 check rely on.
        db.Exec(QStringLiteral("DELETE FROM Hosp_AdviceExecDay"));
        db.Exec(QStringLiteral("DELETE FROM Hosp_Advice"));
        db.Exec(
            QStringLiteral("DELETE FROM Sys_Counter WHERE CounterName IN ('HospAdviceSeq', 'Hosp_Advice')"));
        // Every statement goes in the first list of the fixture, and the second list is empty.
        LoadFixture(
            {{testsupport::StayRow(StayA, QStringLiteral("甲"), QStringLiteral("2001"), 1),
              testsupport::StayRow(StayB, QStringLiteral("乙"), QStringLiteral("2001"), 1),
              testsupport::StayRow(StayOut, QStringLiteral("丙"), QStringLiteral("2001"), 3),
              testsupport::StayRow(StayOther, QStringLiteral("丁"), QStringLiteral("2002"), 1),
              Item(Drug, 1, QStringLiteral("普通片"), QStringLiteral("2.5"), 0, QStringLiteral("0")),
              Item(Narcotic, 1, QStringLiteral("吗啡注射液"), QStringLiteral("12.3456"), 1,
                   QStringLiteral("0")),
              Item(Treatment, 2, QStringLiteral("换药"), QStringLiteral("30"), 0, QStringLiteral("0")),
              Item(Retired, 1, QStringLiteral("停用片"), QStringLiteral("1"), 0, QStringLiteral("7"))},
             {}});
    }

    // %4 fills Price, CPrice and HPrice, so all three equal the given price. `stop` is written
    // quoted into StopSign: Retired gets '7' and the others '0'. drugClass ends up in DrugClass,
    // where Narcotic has 1.
    static QString Item(qint64 id, int sign, const QString& name, const QString& price, int drugClass,
                        const QString& stop)
    {
        return QStringLiteral(
                   "INSERT INTO Base_ItemInfo (FeeID, FeeSign, FeeName, Spec, Unit, StatTypeID, Price, "
                   "CPrice, HPrice, StopSign, DrugClass) VALUES (%1, %2, '%3', '10mg', '支', '0101', %4, "
                   "%4, %4, '%5', %6)")
            .arg(id)
            .arg(sign)
            .arg(name, price, stop)
            .arg(drugClass);
    }

    // The 35 inputs of the order check, in their order, for a new long-term order of StayA
    // (Quan 2 of Drug from 2026-12-10), with `change` replacing values by name.
    static HarnessValues CheckInputs(const HarnessValues& change = {})
    {
        // Entries stay in this order. A change only replaces a value in place and never reorders
        // or appends.
        HarnessValues v = {
            {QStringLiteral("Old_AdviceID"), 0},
            {QStringLiteral("HospID"), StayA},
            {QStringLiteral("AdviceTypeID"), 1},
            {QStringLiteral("AdviceCategory"), 0},
            {QStringLiteral("DoctorID"), QStringLiteral("ys01")},
            {QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 10), QTime(8, 0))},
            {QStringLiteral("LastDate"), rtl::Null()},
            {QStringLiteral("FeeID"), Drug},
            {QStringLiteral("FeeName"), QStringLiteral("普通片")},
            {QStringLiteral("YBFeeID"), 0},
            {QStringLiteral("StatTypeID"), QStringLiteral("0101")},
            {QStringLiteral("StatType"), QStringLiteral("")},
            {QStringLiteral("YBStatTypeID"), QStringLiteral("")},
            {QStringLiteral("YBStatType"), QStringLiteral("")},
            {QStringLiteral("YBTypeID"), QStringLiteral("")},
            {QStringLiteral("YBType"), QStringLiteral("")},
            {QStringLiteral("Specs"), QStringLiteral("10mg")},
            {QStringLiteral("HUnit"), QStringLiteral("支")},
            {QStringLiteral("UnitDose"), 10.0},
            {QStringLiteral("DoseUnit"), QStringLiteral("mg")},
            {QStringLiteral("Dosage"), 20.0},
            {QStringLiteral("Frequency"), QStringLiteral("qd")},
            {QStringLiteral("DrugUse"), QStringLiteral("口服")},
            {QStringLiteral("Quan"), 2.0},
            {QStringLiteral("SumDays"), 0},
            {QStringLiteral("ExecDays"), 0},
            {QStringLiteral("StopSign"), 0},
            {QStringLiteral("StopDate"), rtl::Null()},
            {QStringLiteral("Memo"), QStringLiteral("")},
            {QStringLiteral("GroupNum"), 990000},
            {QStringLiteral("SelfExecSign"), 0},
            {QStringLiteral("HPrice"), 2.5},
            {QStringLiteral("DoctorName"), QStringLiteral("内科医生")},
            {QStringLiteral("OfficeID"), QStringLiteral("2001")},
            {QStringLiteral("OfficeName"), QStringLiteral("内科病区")},
        };
        // A name missing from the list throws instead of being added. A misspelled change
        // therefore stops the test rather than being ignored.
        for (const auto& [name, value] : change) {
            auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.first == name; });
            if (it == v.end())
                throw std::runtime_error("no check input " + name.toStdString());
            it->second = value;
        }
        return v;
    }

    // The same order as a row of "Hosp_Advice" for UpdateData (Old_AdviceID becomes AdviceID).
    static HarnessValues OrderValues(const HarnessValues& change = {})
    {
        // The first entry, Old_AdviceID, is renamed and set to null. A change given for
        // Old_AdviceID therefore never reaches the row.
        HarnessValues v = CheckInputs(change);
        v.front().first = QStringLiteral("AdviceID");
        v.front().second = rtl::Null();
        return v;
    }
};

} // namespace hosporderstest
