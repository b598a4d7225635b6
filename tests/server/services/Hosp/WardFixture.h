#pragma once
// The ward-business tests start like the other inpatient tests, with the ward demo's
// transfers, newborns and credit adjustments removed as well, and with the two wards' nurses
// holding the ward-business code.

#include "tests/server/services/Hosp/HospFixture.h"

namespace testsupport {

inline HarnessCaller WardNurse1()
{
    return HospCaller(QStringLiteral("hs01"), QStringLiteral("2001"),
                      {QStringLiteral("5020"), QStringLiteral("5022")});
}
inline HarnessCaller WardNurse2()
{
    return HospCaller(QStringLiteral("hs02"), QStringLiteral("2002"),
                      {QStringLiteral("5020"), QStringLiteral("5022")});
}

// A stay with a credit, written straight into the table: two statements.
inline QStringList StayWithCredit(const QString& hospID, const QString& ward, int sign, const QString& credit)
{
    return {
        StayRow(hospID, QStringLiteral("病人") + hospID.right(2), ward, sign),
        QStringLiteral("UPDATE Hosp_Patient SET CreditMoney = %1 WHERE HospID = '%2'").arg(credit, hospID)};
}

class WardHarness : public HospHarness
{
protected:
    void SetUp() override
    {
        HospHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ozyserver::Database& db = m_server->GetDatabase();
        for (const char* table : {"Hosp_OfficeChange", "Hosp_Baby", "Hosp_CreditAdjust"})
            db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        db.Exec(
            QStringLiteral("DELETE FROM Sys_Counter WHERE CounterName IN ('Hosp_OfficeChange', 'Hosp_Baby', "
                           "'Hosp_CreditAdjust')"));
    }

    // A procedure's case: caller, inputs, the refusal expected (empty: success), rows afterwards.
    static HarnessCase Call(std::string name, HarnessCaller caller, const QString& procedure,
                            HarnessValues inputs, QString refusal, std::vector<HarnessRows> after,
                            HarnessValues outputs = {})
    {
        HarnessCase c;
        c.Name = std::move(name);
        c.Caller = std::move(caller);
        c.Target = procedure;
        c.Inputs = std::move(inputs);
        c.Refusal = std::move(refusal);
        c.After = std::move(after);
        c.Outputs = std::move(outputs);
        return c;
    }
};

} // namespace testsupport
