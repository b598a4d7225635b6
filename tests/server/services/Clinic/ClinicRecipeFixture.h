/*
 * Builds the outpatient prescription fixture: the prescribing and charging callers, three
 * registration numbers, and a harness whose SetUp empties the prescription, fee and check tables
 * and their Clin_Rec counters before loading its own rows. The rows are registrations,
 * prescriptions in each state with their lines, counter seeds and two invoices with their lines.
 * The static builders RegistrationSql, RecipeSql and LineSql turn their arguments into INSERT text
 * with QString::arg, and derived fixtures reuse them after calling this SetUp first. Values are
 * spliced into the SQL text rather than bound, so arguments must hold no quote characters.
 */
#pragma once
// The outpatient tests start from the demo hospital and its items with the outpatient records
// of their own: two registrations of one patient (the second returned) and one of another,
// prescriptions in every state, lines, and two invoices with their lines.

#include "tests/server/support/ProcedureHarness.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DAWire.h"

#include <QDate>
#include <QtEndian>

#include <cstring>

namespace testsupport {

// Prescribers: mz02 (and mz03, given the right below); mz01 holds the station's code but may
// not prescribe.
inline const HarnessCaller Doctor{QStringLiteral("mz02"), QStringLiteral("1002"), {QStringLiteral("4021")}};
inline const HarnessCaller Colleague{
    QStringLiteral("mz03"), QStringLiteral("1003"), {QStringLiteral("4021")}};
inline const HarnessCaller NoRecipeRight{
    QStringLiteral("mz01"), QStringLiteral("1001"), {QStringLiteral("4021")}};
// The cashier sf01 is also the operator written on invoice F1 below.
inline const HarnessCaller Cashier{
    QStringLiteral("sf01"), QStringLiteral("0302"), {QStringLiteral("403010")}};

// Registrations: R1 valid (today, mz02's patient), R2 the same patient's returned one, R3
// another patient's.
inline const QString R1 = QStringLiteral("202612140001");
// The IDs carry a fixed date while SetUp writes RegDate from the current date, so the date part of
// an ID need not match its RegDate.
inline const QString R2 = QStringLiteral("202612130001");
inline const QString R3 = QStringLiteral("202612140002");

// Every test built on this harness sees only the outpatient rows loaded here, on top of the rest
// of the demo hospital.
class ClinicRecipeHarness : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        // When the base skipped or failed fatally there is no usable database, so no rows are
        // touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        Service = QStringLiteral("OzyService_Clinic");
        auto& db = m_server->GetDatabase();
        // These tables are emptied outright, so rows left by the demo or an earlier test never mix
        // with the fixture's.
        for (const char* table : {"Clin_RecDetail", "Clin_RecMaster", "Clin_FeeDetail", "Clin_FeeMaster",
                                  "Clin_FeeDetail_Return", "Clin_RecCheck"})
            db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Both Clin_Rec counters are re-seeded at 10 further down, above every recipe ID (1 to 6)
        // and line ID (1 to 5) inserted here.
        db.Exec(QStringLiteral("DELETE FROM Sys_Counter WHERE CounterName LIKE 'Clin_Rec%'"));
        // RegDate takes the clock's date as yyyy-MM-dd, so R1, R2 and R3 count as today's
        // registrations whenever the suite runs.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        LoadFixture(
            {{
                 QStringLiteral("UPDATE Sys_Op SET RecSign = 1 WHERE OpID = 'mz03'"),
                 QStringLiteral("DELETE FROM Clin_Reg"),
                 RegistrationSql(R1, 0, today + QStringLiteral(" 08:00:00"), QStringLiteral("1002"),
                                 QStringLiteral("mz02"), QStringLiteral("张三"), QStringLiteral("C001")),
                 RegistrationSql(R2, 1, today + QStringLiteral(" 07:00:00"), QStringLiteral("1002"),
                                 QStringLiteral("mz02"), QStringLiteral("张三"), QStringLiteral("C001")),
                 RegistrationSql(R3, 0, today + QStringLiteral(" 09:00:00"), QStringLiteral("1001"),
                                 QStringLiteral("mz01"), QStringLiteral("李四"), QStringLiteral("C002")),
                 // 1 open, 2 charged, 3 locked for a charge, 4 an application form, 5 withdrawn,
                 // 6 R3's, made in another office.
                 RecipeSql(1, R1, "10", "mz02", "1002", 0, 0, 0),
                 RecipeSql(2, R1, "10", "mz02", "1002", 0, 1, 0),
                 RecipeSql(3, R1, "10", "mz02", "1002", 0, 0, 1),
                 RecipeSql(4, R1, "21", "mz02", "1002", 0, 0, 0),
                 RecipeSql(5, R1, "10", "mz02", "1002", 1, 0, 0),
                 RecipeSql(6, R3, "10", "mz01", "1001", 0, 0, 0),
                 // Recipe 1 had a line between these two (SeqID 2), since deleted.
                 LineSql(1, 1, 1, 1, 2),
                 LineSql(2, 1, 3, 2, 1),
                 LineSql(3, 2, 1, 1, 1),
                 LineSql(4, 4, 1, 10001, 1),
                 LineSql(5, 3, 1, 3, 1),
                 QStringLiteral("INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES "
                                "('Clin_RecMaster', '', 10), ('Clin_RecDetail', '', 10)"),
                 // F1 charged recipe 2 yesterday by sf01 and was printed once; F2 is sf02's
                 // refund of it today.
                 QStringLiteral(
                     "INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, SumPrice, CashMoney, OpID, "
                     "FeeTime, PrintTimes) VALUES ('202612130001', '%1', 0, 88.067, 88.067, 'sf01', "
                     "'2026-12-13 10:00:00', 1)")
                     .arg(R1),
                 QStringLiteral(
                     "INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, SumPrice, "
                     "CashMoney, OpID, FeeTime) VALUES ('202612140001', '%1', 1, '202612130001', "
                     "-44.6085, -44.6085, 'sf02', '2026-12-14 11:00:00')")
                     .arg(R1),
                 QStringLiteral(
                     "INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, FeeID, FeeName, Quan, "
                     "CPrice, SumPrice, ExecOfficeID) VALUES (1, '202612130001', 2, 1, '阿莫西林片', 2, "
                     "44.6085, 89.217, '4001'), (2, '202612130001', 6, 10001, '静脉输液', 1, 18.79, "
                     "18.79, '1004'), (3, '202612140001', 2, 1, '阿莫西林片', -1, 44.6085, -44.6085, "
                     "'4001')"),
             },
             {}});
    }

    // RegTypeID is always '01' and OpID 'gh01'. An empty card yields the text '' in the CardCode
    // column.
    static QString RegistrationSql(const QString& clinID, int regSign, const QString& regDate,
                                   const QString& office, const QString& doctor, const QString& name,
                                   const QString& card)
    {
        // QString::arg replaces the lowest-numbered marker left, so the chain must go %1 (clinID),
        // then %2 (regSign), then %3 to %7 in one call. A clinID holding a percent marker would be
        // replaced by later calls.
        return QStringLiteral(
                   "INSERT INTO Clin_Reg (ClinID, RegSign, RegDate, OfficeID, DoctorID, PatientName, "
                   "CardCode, RegTypeID, OpID) VALUES ('%1', %2, '%3', '%4', '%5', '%6', '%7', '01', "
                   "'gh01')")
            .arg(clinID)
            .arg(regSign)
            .arg(regDate, office, doctor, name, card);
    }
    // The three signs go in as given: recSign 1 marks a withdrawn prescription, chargeSign 1 a
    // charged one and lockSign 1 one locked for a charge, as the fixture's own rows use them.
    static QString RecipeSql(int id, const QString& clinID, const char* type, const char* owner,
                             const char* office, int recSign, int chargeSign, int lockSign)
    {
        // The three string arguments fill %2 to %5 in one call, and the later integer calls fill
        // %6, %7 and %8 in that order.
        return QStringLiteral(
                   "INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, CountOpID, OfficeID, "
                   "RecSign, ChargeSign, LockSign) VALUES (%1, '%2', '%3', '%4', '%5', %6, %7, %8)")
            .arg(id)
            .arg(clinID, QLatin1String(type), QLatin1String(owner), QLatin1String(office))
            .arg(recSign)
            .arg(chargeSign)
            .arg(lockSign);
    }
    // The quantity is formatted by QString::arg(double), so a whole number such as 3 is written as
    // "3" without decimals.
    static QString LineSql(int id, int recipe, int seq, int feeID, double quan)
    {
        return QStringLiteral("INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, FeeID, Quan) VALUES "
                              "(%1, %2, %3, %4, %5)")
            .arg(id)
            .arg(recipe)
            .arg(seq)
            .arg(feeID)
            .arg(quan);
    }
};

} // namespace testsupport
