#pragma once
// The patient and bed tables' C++: the rule of "Hosp_Patient" (no inserts or deletes; the
// ward edits its own patients before a transfer, administrators any; one patient a bed; OpID
// the session's), the office chooser "Hosp_Office_Help" and the caller's beds
// "Hosp_OfficeBed_My".

#include "core/DataService.h"

namespace ozyserver::hosp {

void RegisterPatientTables(DataServices& services);

} // namespace ozyserver::hosp
