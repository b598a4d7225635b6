#pragma once
// Prepayments and payment lines: numbers issued once (Pro_Hosp_Payment_GetID), the prepayment
// (Pro_Hosp_Payment_Add), the payment line and its refund (Pro_Hosp_PayDetail_Add) and the
// payment dialog's empty record (table Pro_Hosp_PayDetail_Help).

#include "core/DataService.h"

namespace ozyserver::hosp::money {

void IssuePayID(ProcedureCall& call);
void AddPrepayment(ProcedureCall& call);
void AddPayLine(ProcedureCall& call);
void PayDetailHelp(HandlerTableCall& call);

} // namespace ozyserver::hosp::money
