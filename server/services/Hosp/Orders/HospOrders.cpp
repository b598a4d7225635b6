/*
 * Registers placeholders for doctor-order saving and the four order procedures, so each call is
 * refused with a message rather than running.
 */
#include "services/Hosp/Orders/HospOrders.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/TableRules.h"
#include "core/procedures/WriteProcedure.h"

namespace ozyserver::hosp {

void RegisterHospOrders(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("HospAdviceRule"),
                               [](TableRuleChange& c) { c.Refuse(QStringLiteral("医嘱保存尚未提供")); });
    for (const char* name : {"Pro_Hosp_Advice_Check", "Pro_Hosp_Advice_Hint", "Pro_Hosp_Advice_Seq_GetID",
                             "Pro_Hosp_Advice_ExecuteList"}) {
        // The name is copied into each lambda, so every procedure's refusal names that procedure.
        const QString command = QString::fromLatin1(name);
        services.RegisterProcedure(
            command, [command](ProcedureCall&) { Refuse(QStringLiteral("%1 尚未提供").arg(command)); });
    }
}

} // namespace ozyserver::hosp
