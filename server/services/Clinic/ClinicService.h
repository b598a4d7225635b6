#pragma once
// OzyService_Clinic: the outpatient module's records (registrations, prescriptions, invoices,
// payments, results) and the cash hand-ins, with their rules and procedures.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule ClinicServiceModule();

} // namespace ozyserver
