#pragma once
// The Clinic tests start from the demo hospital and its registration types, without the demo's
// registrations, payments and hand-ins, so that each suite's tables are all there is.

#include "tests/server/support/ProcedureHarness.h"

#include <QDate>

namespace testsupport {

inline void ClearDemoRegistrations(ozyserver::Database& db)
{
    for (const char* table : {"Clin_Payment", "Clin_PayIDDraw", "Clin_Reg", "Fee_Balance"})
        db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    db.Exec(QStringLiteral(
        "DELETE FROM Sys_Counter WHERE CounterName IN ('ClinReg', 'ClinPayID', 'Fee_Balance')"));
}

// The registration clerk of the demo hospital, with the registration code only.
inline HarnessCaller Clerk(const QString& opID = QStringLiteral("gh01"))
{
    HarnessCaller c;
    c.OpID = opID;
    c.OfficeID = QStringLiteral("0301");
    c.Accesses = {QStringLiteral("4010")};
    return c;
}

inline QString Today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// One record as the client's XML record text, fields in the order given.
inline QString RecordXml(const std::vector<std::pair<QString, QString>>& fields)
{
    QString xml = QStringLiteral("<XMLData><Row>");
    for (const auto& [name, value] : fields)
        xml += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return xml + QStringLiteral("</Row>\n</XMLData>");
}

// A registration row written straight into the table.
inline QString RegistrationRow(const QString& clinID, const QString& name, int regSign = 0,
                               const QString& card = QString(), const QString& idCode = QString(),
                               const char* sumPrice = "20")
{
    return QStringLiteral(
               "INSERT INTO Clin_Reg (ClinID, RegDate, PatientName, CardCode, IDCode, RegTypeID, "
               "RegPrice, DiagPrice, SumPrice, PayTypeID, OpID, OpOfficeID, RegSign) VALUES ('%1', "
               "'2026-01-05 08:00:00', '%2', '%3', '%4', '03', 2, 18, %5, '11', 'gh01', '0301', %6)")
        .arg(clinID, name, card, idCode, QLatin1String(sumPrice))
        .arg(regSign);
}

class ClinicHarness : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ClearDemoRegistrations(m_server->GetDatabase());
        Service = QStringLiteral("OzyService_Clinic");
    }
};

} // namespace testsupport
