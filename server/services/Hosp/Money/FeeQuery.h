#pragma once
// The fee-line list of the cashier and the ward (table Pro_Hosp_FeeDetail_Query).

#include "core/DataService.h"

namespace ozyserver::hosp::money {

// QueryID 1: the lines of the session's office (ward or executing office) booked on the day of
// BeginDate; 2: the lines of stay Value on that day; 3: every line of settlement Value.
void FeeDetailQuery(HandlerTableCall& call);

} // namespace ozyserver::hosp::money
