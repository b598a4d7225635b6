#pragma once
// Charging prescriptions and refunding invoices (data/ClinicCharging.def): the amounts, the
// locks, the take and the refund, each take and refund in one transaction from the server's
// own lines and prices. The insurance share of a take passes only through the take-check
// registry the service is given.

#include "core/DataService.h"
#include "core/ServiceModule.h"
#include "core/procedures/TakeChecks.h"

#include <functional>

namespace ozyserver::clinic {

// Whether the session a key names (SessionKeyOf) is still logged in; a lock or a prepared
// refund of an ended session is free.
using SessionAlive = std::function<bool(const QString& sessionKey)>;

struct ChargingContext
{
    TakeCheckRegistry* TakeChecks = nullptr; // the server's; the insurance module registers type 10
    SessionAlive Alive;                      // empty: every session counts as live
};

// The server's take checks, and sessions alive as the dispatcher's session store knows them.
ChargingContext ChargingFor(ServiceContext& service);

// Registers the procedures, the rule of "Clin_FeeDetail_Return" and keeps the context.
void RegisterCharging(DataServices& services, ChargingContext context);

} // namespace ozyserver::clinic
