/*
 * Builds the charging context from the running service and registers the charging procedures and
 * the refund-line table rule. RegisterCharging stores the context before it registers any handler,
 * so a handler never reads a context that has not been set yet.
 */
#include "services/Clinic/Charging/Charging.h"

#include "services/Clinic/Charging/ChargingCommon.h"
#include "services/Clinic/Charging/Refunds.h"
#include "services/Clinic/Charging/Takes.h"

#include "core/procedures/WriteProcedure.h"

namespace ozyserver::clinic {

ChargingContext ChargingFor(ServiceContext& service)
{
    remoting::SessionStore* sessions = &service.Dispatcher.Sessions();
    ChargingContext c;
    c.TakeChecks = &ozyserver::TakeChecks();
    // Only asked when another session's lock is in the way: a scan of the live sessions.
    c.Alive = [sessions](const QString& key) {
        bool found = false;
        // RemoveIf serves only to visit each session: the predicate always returns false, so no
        // session is removed. Once found is true the remaining sessions are visited without
        // comparing keys.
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
    // Stored before any procedure is registered, so the first call of any handler already finds
    // the take checks and the Alive callback.
    charging::SetContext(std::move(context));
    services.RegisterTableRule(QStringLiteral("ClinFeeDetailReturnRule"), charging::FeeDetailReturnRule);
    // Pairs of procedure name and handler. The loop below converts each name from Latin-1, so
    // these names must stay plain ASCII.
    const std::pair<const char*, ProcedureHandler> procedures[] = {
        {"Pro_Clin_Fee_CalcRecipePrice", charging::CalcRecipePrice},
        {"Pro_Clin_Fee_CalcDiscount", charging::CalcDiscount},
        {"Pro_Clin_Fee_TakeCheck_Before", charging::TakeCheckBefore},
        {"Pro_Clin_RecMaster_Lock", charging::LockRecipes},
        {"Pro_Clin_RecMaster_UnLock", charging::UnlockRecipes},
        {"Pro_Clin_Fee_TakeCheck", charging::TakeCheck},
        {"Pro_Clin_Fee_Take", charging::Take},
        {"Pro_Clin_Fee_ReturnApply", charging::ReturnApply},
        {"Pro_Clin_FeeDetail_Return_Check", charging::DetailReturnCheck},
        {"Pro_Clin_Fee_CalcReturnPrice", charging::CalcReturnPrice},
        {"Pro_Clin_Fee_CalcReturnDiscount", charging::CalcReturnDiscount},
        {"Pro_Clin_PayDetail_CalcReturnMoney", charging::CalcReturnMoney},
        {"Pro_Clin_Fee_ReturnCheck", charging::ReturnCheck},
        {"Pro_Clin_Fee_Return", charging::Return},
    };
    // Every one through the write lock: the reads decide on rows a take or refund may change.
    for (const auto& [name, handler] : procedures)
        RegisterWriteProcedure(services, QString::fromLatin1(name), handler);
}

} // namespace ozyserver::clinic
