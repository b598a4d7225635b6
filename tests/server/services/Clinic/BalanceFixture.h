#pragma once
// The hand-in tests start from the demo hospital without the demo's registrations, invoices,
// the prescriptions charged on them (a charged one stops its registration's return) and
// hand-ins; invoices are fixture rows written straight into Clin_FeeMaster, as the
// charging counter leaves them (refund invoices with negated amounts).

#include "tests/server/services/Clinic/ClinicFixture.h"

namespace testsupport {

inline void ClearDemoInvoices(ozyserver::Database& db)
{
    for (const char* table : {"Clin_FeeDetail", "Clin_FeeMaster", "Clin_RecDetail", "Clin_RecMaster"})
        db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

// An invoice's money as the charging form leaves it; amounts are decimal texts.
struct InvoiceMoney
{
    const char* Sum = "0";
    const char* Cash = "0";
    const char* Pos = "0";
    const char* Discount = "0";
    const char* YB = "0";
    const char* WX = "0";  // ETCMoney2
    const char* ZFB = "0"; // ETCMoney3
    const char* ETC = "0"; // ETCMoney1
};

inline QString InvoiceRow(const QString& clinFeeID, const QString& opID, int returnSign,
                          const InvoiceMoney& m, int balanceID = 0)
{
    return QStringLiteral(
               "INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, SumPrice, CashMoney, PosMoney, "
               "DiscountMoney, YBMoney, ETCMoney2, ETCMoney3, ETCMoney1, GetMoney, OpID, OfficeID, FeeTime, "
               "BalanceID) VALUES ('%1', '%2', %3, %4, %5, %6, %7, %8, %9, %10, %11, %5, '%12', '0302', "
               "'2024-03-05 10:00:00', %13)")
        .arg(clinFeeID, clinFeeID.left(12))
        .arg(returnSign)
        .arg(QLatin1String(m.Sum), QLatin1String(m.Cash), QLatin1String(m.Pos), QLatin1String(m.Discount),
             QLatin1String(m.YB), QLatin1String(m.WX), QLatin1String(m.ZFB), QLatin1String(m.ETC))
        .arg(opID)
        .arg(balanceID);
}

// A registration of the clerk at a given time (as the text the database keeps), paid by cash
// unless told otherwise; RegSign 1 with a return time makes it a returned one.
inline QString RegistrationAt(const QString& clinID, const QString& opID, const QString& regDate,
                              const char* sumPrice = "6", const char* payType = "1", int balanceID = 0,
                              const QString& returnTime = QString())
{
    return QStringLiteral(
               "INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, RegTypeID, RegPrice, DiagPrice, "
               "SumPrice, "
               "PayTypeID, OpID, OpOfficeID, RegSign, ReturnOpID, ReturnTime, BalanceID) VALUES ('%1', '%2', "
               "'病人', '01', 1, 5, %3, '%4', '%5', '0301', %6, '%7', %8, %9)")
        .arg(clinID, regDate, QLatin1String(sumPrice), QLatin1String(payType), opID)
        .arg(returnTime.isEmpty() ? 0 : 1)
        .arg(returnTime.isEmpty() ? QString() : opID,
             returnTime.isEmpty() ? QStringLiteral("NULL")
                                  : QLatin1Char('\'') + returnTime + QLatin1Char('\''))
        .arg(balanceID);
}

inline HarnessCaller Caller(const QString& opID, const QString& officeID, QStringList accesses)
{
    HarnessCaller c;
    c.OpID = opID;
    c.OfficeID = officeID;
    c.Accesses = std::move(accesses);
    return c;
}

// The clerk and the cashiers with their hand-in code and the finance check's code (to cancel
// their own hand-ins); the finance office with the check approval as well.
inline HarnessCaller RegClerk()
{
    return Caller(QStringLiteral("gh01"), QStringLiteral("0301"),
                  {QStringLiteral("4010"), QStringLiteral("403040"), QStringLiteral("3010")});
}
inline HarnessCaller FeeCashier(const QString& opID = QStringLiteral("sf01"))
{
    return Caller(opID, QStringLiteral("0302"), {QStringLiteral("403030"), QStringLiteral("3010")});
}
inline HarnessCaller Finance()
{
    return Caller(QStringLiteral("cw01"), QStringLiteral("0701"),
                  {QStringLiteral("3010"), QStringLiteral("3020")});
}

class BalanceHarness : public ClinicHarness
{
protected:
    void SetUp() override
    {
        ClinicHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ClearDemoInvoices(m_server->GetDatabase());
    }

    // The columns of a hand-in the totals tables compare, as HarnessRows keeps them.
    static QString TotalsOf(int balanceID)
    {
        return QStringLiteral("SELECT BalanceTypeID, BalanceOpID, BillCount, ReturnCount, SumMoney, "
                              "ReturnMoney, CashMoney, "
                              "PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney, CheckSign FROM "
                              "Fee_Balance "
                              "WHERE BalanceID = %1")
            .arg(balanceID);
    }
};

} // namespace testsupport
