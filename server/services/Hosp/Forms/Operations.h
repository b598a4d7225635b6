#pragma once
// Surgery applications (Hosp_Operation). The table's rule draws OperationID, takes the bed and
// name from the stay, starts every row at OperationSign 0 and lets a row change or go only
// while OperationSign is 0 and only by its applicant (ApplyOpID as stored); the Apply*
// columns are stamped by the engine. "Pro_Hosp_Operation_Submit" moves OperationSign 0 -> 1
// for the applicant only.

#include "core/DataService.h"

namespace ozyserver::hosp::forms {

void RegisterOperations(DataServices& services);

} // namespace ozyserver::hosp::forms
