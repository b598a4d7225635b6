#include "services/Clinic/Charging/Charging.h"

#include "services/Clinic/Registration/ClinicValues.h"

#include "core/TableRules.h"
#include "core/procedures/WriteProcedure.h"

namespace ozyserver::clinic {

namespace charging {

void NotYet(ProcedureCall&)
{
    Refuse(QStringLiteral("门诊收费尚未提供"));
}

void NotYetRule(TableRuleChange& c)
{
    c.Refuse(QStringLiteral("门诊退费尚未提供"));
}

} // namespace charging

ChargingContext ChargingFor(ServiceContext& service)
{
    remoting::SessionStore* sessions = &service.Dispatcher.Sessions();
    ChargingContext c;
    c.TakeChecks = &ozyserver::TakeChecks();
    // Only asked when another session's lock is in the way: a scan of the live sessions.
    c.Alive = [sessions](const QString& key) {
        bool found = false;
        sessions->RemoveIf([&](const remoting::Session& s) {
            if (!found && SessionKeyOf(s.Id()) == key)
                found = true;
            return false;
        });
        return found;
    };
    return c;
}

void RegisterCharging(DataServices& services, ChargingContext context)
{
    (void)context;
    services.RegisterTableRule(QStringLiteral("ClinFeeDetailReturnRule"), charging::NotYetRule);
    for (const char* name :
         {"Pro_Clin_Fee_CalcRecipePrice", "Pro_Clin_Fee_CalcDiscount", "Pro_Clin_Fee_TakeCheck_Before",
          "Pro_Clin_RecMaster_Lock", "Pro_Clin_RecMaster_UnLock", "Pro_Clin_Fee_TakeCheck",
          "Pro_Clin_Fee_Take", "Pro_Clin_Fee_ReturnApply", "Pro_Clin_FeeDetail_Return_Check",
          "Pro_Clin_Fee_CalcReturnPrice", "Pro_Clin_Fee_CalcReturnDiscount",
          "Pro_Clin_PayDetail_CalcReturnMoney", "Pro_Clin_Fee_ReturnCheck", "Pro_Clin_Fee_Return"})
        RegisterWriteProcedure(services, QString::fromLatin1(name), charging::NotYet);
}

} // namespace ozyserver::clinic
