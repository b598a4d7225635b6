#pragma once
// The ward-business tests start like the other inpatient tests, with the ward demo's
// transfers, newborns and credit adjustments removed as well, and with the two wards' nurses
// holding the ward-business code.

#include "tests/server/services/Hosp/HospFixture.h"

#include "core/procedures/Money.h"

#include <QSqlQuery>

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

// Per stay with adjustments: "HospID first+a1+a2...=credit" when every row's BeforeMoney is
// the previous row's AfterMoney (the first: the credit before any adjustment), each
// AfterMoney = BeforeMoney + AdjustMoney, and the last AfterMoney is the stay's credit;
// otherwise a line saying which row breaks the chain.
inline QString CreditChain(ozyserver::Database& db)
{
    QSqlQuery q = db.Exec(
        QStringLiteral("SELECT a.HospID, a.AdjustMoney, a.BeforeMoney, a.AfterMoney, p.CreditMoney FROM "
                       "Hosp_CreditAdjust a "
                       "JOIN Hosp_Patient p ON p.HospID = a.HospID ORDER BY a.HospID, a.AdjustID"));
    QStringList lines;
    QString hospID, line;
    rtl::Currency last, credit;
    auto close = [&] {
        if (!hospID.isEmpty())
            lines << (last == credit ? QString(line + QLatin1Char('=') + last.ToString())
                                     : QString(hospID + QStringLiteral(" ends at ") + last.ToString() +
                                               QStringLiteral(", credit ") + credit.ToString()));
    };
    while (q.next()) {
        const rtl::Currency money = ozyserver::CurrencyFromSql(q.value(1));
        const rtl::Currency before = ozyserver::CurrencyFromSql(q.value(2));
        const rtl::Currency afterwards = ozyserver::CurrencyFromSql(q.value(3));
        if (q.value(0).toString() != hospID) {
            close();
            hospID = q.value(0).toString();
            line = hospID + QLatin1Char(' ') + before.ToString();
        } else if (before != last) {
            line += QStringLiteral(" [starts at ") + before.ToString() + QLatin1Char(']');
        }
        if (before + money != afterwards)
            line += QStringLiteral(" [") + afterwards.ToString() + QStringLiteral(" is not the sum]");
        line += (money < rtl::Currency() ? QString() : QStringLiteral("+")) + money.ToString();
        last = afterwards;
        credit = ozyserver::CurrencyFromSql(q.value(4));
    }
    close();
    return lines.join(u'\n');
}

// A procedure's case: caller, inputs, the refusal expected (empty: success), rows afterwards.
inline HarnessCase WardCall(std::string name, HarnessCaller caller, const QString& procedure,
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
};

} // namespace testsupport
