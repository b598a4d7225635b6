#pragma once
// The doctor orders of a stay (Hosp_Advice) and their execution into fee lines: the table rule
// HospAdviceRule and "Pro_Hosp_Advice_Check" share one validation; "Pro_Hosp_Advice_Hint",
// "Pro_Hosp_Advice_Seq_GetID" and "Pro_Hosp_Advice_ExecuteList" (data/HospOrders.def).

#include "core/DataService.h"

namespace ozyserver::hosp {

void RegisterHospOrders(DataServices& services);

} // namespace ozyserver::hosp
