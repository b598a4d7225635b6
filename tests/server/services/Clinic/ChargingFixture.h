/*
 * Builds the starting data shared by the charging tests, plus the helpers that run procedures
 * against it. The INSERT builders turn a prescription, line, registration or payment into SQL text
 * with fixed office, doctor and operator values. ChargingHarness::SetUp clears the charging tables
 * and their counters, then loads its registrations, rules, prescriptions, payments and lines
 * through those builders. Run and Refusal call a procedure in-process as a given caller, either
 * failing the test on a refusal or handing the refusal text back. TakeForm holds a ready
 * Pro_Clin_Fee_Take form that tests change field by field, and TodayFee predicts invoice numbers.
 */
#pragma once
// The charging tests start from the demo hospital without the demo's outpatient records: two
// of today's registrations (A an expert one with a 5% discount rule, B an ordinary one) and a
// returned one, prescriptions of A and B priced by their lines, and A's payments toward its
// charges (an open WeChat payment, a cancelled card payment, the registration's own payment).

#include "tests/server/services/Clinic/ClinicFixture.h"
#include "tests/support/QtPrinters.h"

#include "core/procedures/Money.h"

#include "platform/rtl/Variant.h"

namespace testsupport {

// Registration numbers of the fixture's three patients; RegReturned is inserted with RegSign 1.
inline const QString RegA = QStringLiteral("202612140101");
inline const QString RegB = QStringLiteral("202612140102");
inline const QString RegReturned = QStringLiteral("202612140103");

// Two cashier callers that differ only in OpID, so tests can tell whose lock or preparation a row
// carries.
inline const HarnessCaller Cashier1{
    QStringLiteral("sf01"),
    QStringLiteral("0302"),
    {QStringLiteral("403010"), QStringLiteral("403020"), QStringLiteral("9258")}};
inline const HarnessCaller Cashier2{
    QStringLiteral("sf02"),
    QStringLiteral("0302"),
    {QStringLiteral("403010"), QStringLiteral("403020"), QStringLiteral("9258")}};
// A caller with a different office and a single code, unlike both cashiers.
inline const HarnessCaller VillageDoctor{
    QStringLiteral("cy01"), QStringLiteral("1005"), {QStringLiteral("4025")}};

// One prescription line: its number, prescription, quantity and unit price (SumPrice = both).
struct ChargingLine
{
    // Quantities and prices stay text so they enter the SQL exactly as written. SumPrice is not
    // derived here, so callers supply Quan × CPrice themselves, e.g. 2 × 12.3456 = 24.6912.
    int RecDetailID;
    int RecipeID;
    const char* Quan;
    const char* CPrice;
    const char* SumPrice;
};

// The defaults give an open prescription; the fixture passes recSign 1 for 104 and chargeSign 1
// for 105. ClinID is quoted into the SQL as it stands, with no escaping.
inline QString ChargingRecipeSql(int recipeID, const QString& clinID, int recSign = 0, int chargeSign = 0,
                                 int execSign = 0)
{
    return QStringLiteral(
               "INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, "
               "ExecOfficeID, CountOpID, RecTime, RecSign, ChargeSign, ExecSign) VALUES (%1, '%2', '1001', "
               "'西药处方', '1001', 'mz01', '4001', 'mz01', '2026-12-14 08:30:00', %3, %4, %5)")
        .arg(recipeID)
        .arg(clinID)
        .arg(recSign)
        .arg(chargeSign)
        .arg(execSign);
}

// Reuses the detail ID for SeqID, FeeID and the fee name, so each line gets its own item. The
// three-argument arg fills %3, %4 and %5 in one pass with Quan, SumPrice and CPrice, in column
// order rather than the struct's.
inline QString ChargingLineSql(const ChargingLine& l)
{
    return QStringLiteral(
               "INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, "
               "Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (%1, %2, %1, '0101', %1, "
               "'项目%1', %3, 1, %4, '盒', %5, '4001')")
        .arg(l.RecDetailID)
        .arg(l.RecipeID)
        .arg(QLatin1String(l.Quan), QLatin1String(l.SumPrice), QLatin1String(l.CPrice));
}

// RegPrice 2 plus DiagPrice 18 make the SumPrice of 20. RegDate is CURRENT_TIMESTAMP on both
// databases, so each registration belongs to the day the test runs.
inline QString ChargingRegSql(const QString& clinID, const QString& regType, int regSign = 0)
{
    return QStringLiteral(
               "INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, RegTypeID, OfficeID, RegPrice, "
               "DiagPrice, SumPrice, PayTypeID, OpID, OpOfficeID, RegSign) VALUES ('%1', "
               "CURRENT_TIMESTAMP, '患者%1', '%2', '1001', 2, 18, 20, '1', 'gh01', '0301', %3)")
        .arg(clinID, regType)
        .arg(regSign);
}

// ClinFeeID is left empty, tying the payment to no invoice; the money goes in unquoted, as the
// numeric text given.
inline QString ChargingPaymentSql(const QString& payID, const QString& clinID, const QString& type,
                                  const char* money, int regSign = 0, int cancelSign = 0)
{
    return QStringLiteral("INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, "
                          "CancelSign, OpID, PayTime) VALUES ('%1', '%2', '', '%3', %4, %5, %6, 'sf01', "
                          "CURRENT_TIMESTAMP)")
        .arg(payID, clinID, type, QLatin1String(money))
        .arg(regSign)
        .arg(cancelSign);
}

class ChargingHarness : public ClinicHarness
{
protected:
    void SetUp() override
    {
        ClinicHarness::SetUp();
        // A skipped or failed base setup leaves the database untouched and loads nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        // Empties the charging tables, details before masters, so every count and sum a test makes
        // covers only its own rows.
        for (const char* table : {"Clin_RecDetail", "Clin_RecMaster", "Clin_FeeDetail", "Clin_FeeMaster",
                                  "Clin_FeeDetail_Return", "Clin_DiscountRule"})
            db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Removes the counters for invoices, fee lines and payment IDs along with the rows they
        // numbered.
        db.Exec(QStringLiteral(
            "DELETE FROM Sys_Counter WHERE CounterName IN ('ClinFee', 'Clin_FeeDetail', 'ClinPayID')"));
        // Pins this parameter to 'False' so results don't depend on the demo's setting.
        db.Exec(QStringLiteral("UPDATE Sys_Param SET ParamValue = 'False' WHERE ParamName = "
                               "'Clin.Fee.IsEditDiscountMoney'"));
        // Rule 1 (type 03, rate 0.05, active) discounts A: 130 × 0.05 = 6.5. Rule 2 for type 01 is
        // stopped, so B gets no discount.
        QStringList sql{
            ChargingRegSql(RegA, QStringLiteral("03")),
            ChargingRegSql(RegB, QStringLiteral("01")),
            ChargingRegSql(RegReturned, QStringLiteral("01"), 1),
            QStringLiteral(
                "INSERT INTO Clin_DiscountRule (RuleID, RegTypeID, FeeTypeID, Rate, StopSign) VALUES "
                "(1, '03', 0, 0.05, 0)"),
            QStringLiteral(
                "INSERT INTO Clin_DiscountRule (RuleID, RegTypeID, FeeTypeID, Rate, StopSign) VALUES "
                "(2, '01', 0, 0.5, 1)"),
            // A: 101 and 102 open (130.00 together), 104 withdrawn, 105 charged; B: 103 open.
            ChargingRecipeSql(101, RegA),
            ChargingRecipeSql(102, RegA),
            ChargingRecipeSql(103, RegB),
            ChargingRecipeSql(104, RegA, 1),
            ChargingRecipeSql(105, RegA, 0, 1),
            // A's open WeChat payment counts; the cancelled card payment and the registration's
            // own payment do not.
            ChargingPaymentSql(QStringLiteral("P1"), RegA, QStringLiteral("11"), "40"),
            ChargingPaymentSql(QStringLiteral("P2"), RegA, QStringLiteral("4"), "10", 0, 1),
            ChargingPaymentSql(QStringLiteral("P3"), RegA, QStringLiteral("11"), "20", 1),
        };
        // Prescription 101's lines add to 24.6912 + 75.3088 = 100 and 102's to 30, the 130 due for
        // A; 103 is B's 50.
        for (const ChargingLine& l : std::initializer_list<ChargingLine>{{1, 101, "2", "12.3456", "24.6912"},
                                                                         {2, 101, "1", "75.3088", "75.3088"},
                                                                         {3, 102, "3", "10", "30"},
                                                                         {4, 103, "1", "50", "50"},
                                                                         {5, 104, "1", "9", "9"},
                                                                         {6, 105, "1", "8", "8"}})
            sql << ChargingLineSql(l);
        LoadFixture({sql, {}});
    }

    // Runs a procedure as the caller; the outputs by name, or the refusal's text as "refused".
    QHash<QString, rtl::Variant> Run(const HarnessCaller& caller, const QString& procedure,
                                     const HarnessValues& inputs, QString* refused = nullptr)
    {
        da::TDADataParameterArray in, out;
        for (const auto& [name, value] : inputs)
            in.push_back({name, value});
        QHash<QString, rtl::Variant> result;
        // On a refusal, the test fails unless refused is given, in which case the message is
        // stored; either way the result is empty. On success refused is cleared, so empty text
        // means the call went through.
        try {
            Services().ExecuteCommand(Service, procedure, in, out, caller.Info());
        } catch (const rtl::Exception& e) {
            if (!refused)
                ADD_FAILURE() << procedure.toStdString() << ": " << e.Message().toStdString();
            else
                *refused = e.Message();
            return result;
        }
        if (refused)
            refused->clear();
        // Outputs are keyed by name; a repeated name keeps the last value.
        for (const auto& p : out)
            result.insert(p.Name, p.Value);
        return result;
    }

    QString Refusal(const HarnessCaller& caller, const QString& procedure, const HarnessValues& inputs)
    {
        QString refused;
        // Returns the refusal text, or an empty string when the procedure succeeded.
        Run(caller, procedure, inputs, &refused);
        return refused;
    }
};

// The charging form's 21 values as "Pro_Clin_Fee_Take" takes them (ClinFeeID left out).
struct TakeForm
{
    // The defaults charge A's 101 and 102: 130 minus the 6.5 discount minus 40 from the open
    // WeChat payment leaves 83.5 in cash, and 100 handed over gives 16.5 change.
    QString ClinID = RegA;
    QString RecipeIDList = QStringLiteral("101,102");
    int FeeTypeID = 0;
    const char* SumPrice = "130";
    const char* DiscountMoney = "6.5";
    const char* YBMoney = "0";
    const char* PosMoney = "0";
    const char* ETCMoney2 = "40";
    const char* ETCMoney3 = "0";
    const char* CashMoney = "83.5";
    const char* GetMoney = "100";
    const char* ChargeMoney = "16.5";
    const char* ETCMoney1 = "0";

    // Emits every field under its procedure name, with the money parsed to Currency. YBID is fixed
    // at 0, ETCType2 11 pairs with the WeChat amount in ETCMoney2, and the other ETC types and
    // codes stay empty.
    HarnessValues Values() const
    {
        auto money = [](const char* v) {
            return rtl::VarFromCurrency(rtl::Currency::Parse(QLatin1String(v)));
        };
        return {{QStringLiteral("ClinID"), ClinID},
                {QStringLiteral("RecipeIDList"), RecipeIDList},
                {QStringLiteral("FeeTypeID"), FeeTypeID},
                {QStringLiteral("YBID"), 0},
                {QStringLiteral("SumPrice"), money(SumPrice)},
                {QStringLiteral("CashMoney"), money(CashMoney)},
                {QStringLiteral("DiscountMoney"), money(DiscountMoney)},
                {QStringLiteral("YBMoney"), money(YBMoney)},
                {QStringLiteral("PosMoney"), money(PosMoney)},
                {QStringLiteral("ETCMoney1"), money(ETCMoney1)},
                {QStringLiteral("ETCMoney2"), money(ETCMoney2)},
                {QStringLiteral("ETCMoney3"), money(ETCMoney3)},
                {QStringLiteral("GetMoney"), money(GetMoney)},
                {QStringLiteral("ChargeMoney"), money(ChargeMoney)},
                {QStringLiteral("ETCType1"), QString()},
                {QStringLiteral("ETCCode1"), QString()},
                {QStringLiteral("ETCType2"), QStringLiteral("11")},
                {QStringLiteral("ETCCode2"), QString()},
                {QStringLiteral("ETCType3"), QString()},
                {QStringLiteral("ETCCode3"), QString()}};
    }
};

// Today's prefix plus the sequence number padded to four digits: TodayFee(7) is Today() followed
// by 0007. Numbers above 9999 are not cut.
inline QString TodayFee(int n)
{
    return Today() + QString::number(n).rightJustified(4, QLatin1Char('0'));
}

} // namespace testsupport
