#pragma once
// Refunds (data/ClinicCharging.def): the lines a session prepares from a charge invoice, the
// marks on them ("Clin_FeeDetail_Return" and its rule), the money the marks and the ticked
// payments give back, the check and the refund invoice.

#include "core/DataService.h"
#include "core/TableRules.h"

namespace ozyserver::clinic::charging {

void ReturnApply(ProcedureCall& call);        // Pro_Clin_Fee_ReturnApply
void DetailReturnCheck(ProcedureCall& call);  // Pro_Clin_FeeDetail_Return_Check
void CalcReturnPrice(ProcedureCall& call);    // Pro_Clin_Fee_CalcReturnPrice
void CalcReturnDiscount(ProcedureCall& call); // Pro_Clin_Fee_CalcReturnDiscount
void CalcReturnMoney(ProcedureCall& call);    // Pro_Clin_PayDetail_CalcReturnMoney
void ReturnCheck(ProcedureCall& call);        // Pro_Clin_Fee_ReturnCheck
void Return(ProcedureCall& call);             // Pro_Clin_Fee_Return

// ClinFeeDetailReturnRule: only ReturnQuan, only by the preparing session, clamped to what may
// come back; the server puts SumPrice and ExecOpID.
void FeeDetailReturnRule(TableRuleChange& change);

} // namespace ozyserver::clinic::charging
