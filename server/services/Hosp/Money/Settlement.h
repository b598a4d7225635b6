#pragma once
// The discharge settlement: its record (table Hosp_FeeMaster_Help), the refund split
// (Pro_Hosp_FeeMaster_RtnCalc), the check and the take (Pro_Hosp_FeeMaster_Check, _TakeXml),
// the cancel (Pro_Hosp_FeeMaster_Cancel) and the on-account signing (Pro_Hosp_FeeMaster_SignBill
// with its record, table Hosp_FeeMaster_SignBill).

#include "core/DataService.h"

namespace ozyserver::hosp::money {

// The charge type the take check is asked under is the settlement's FeeTypeID as text: "700"
// for the insurance platform.
inline constexpr int FeeTypeOrdinary = 100;
inline constexpr int FeeTypeInsurance = 700;

void FeeMasterHelp(HandlerTableCall& call);
void SignBillHelp(HandlerTableCall& call);
void RefundSplit(ProcedureCall& call);
void CheckSettlement(ProcedureCall& call);
void TakeSettlement(ProcedureCall& call);
void CancelSettlement(ProcedureCall& call);
void SignBill(ProcedureCall& call);

} // namespace ozyserver::hosp::money
