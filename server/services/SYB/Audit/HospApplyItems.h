#pragma once
// "Pro_Syb_ZNSH_Hosp_Apply": the lines of a charge group as an inpatient application form
// books them, for the smart audit, in the order in which "Pro_Hosp_FeeDetail_Set_Seq" reads
// the sequence numbers (hosp::forms::GroupLineOrder).

#include "core/DataService.h"

namespace ozyserver::syb {

void RegisterHospApplyItems(DataServices& services);

} // namespace ozyserver::syb
