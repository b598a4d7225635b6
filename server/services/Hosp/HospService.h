#pragma once
// OzyService_Hosp: the inpatient stays (admission, the state of each stay), the ward beds and
// the fee lines every inpatient module books and reverses, with their rules and procedures.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule HospServiceModule();

} // namespace ozyserver
