#pragma once
// Charging (data/ClinicCharging.def): the amounts the charging form starts from, the checks
// before and at the take, the prescriptions' locks and the take itself.

#include "core/DataService.h"

namespace ozyserver::clinic::charging {

void CalcRecipePrice(ProcedureCall& call); // Pro_Clin_Fee_CalcRecipePrice
void CalcDiscount(ProcedureCall& call);    // Pro_Clin_Fee_CalcDiscount
void TakeCheckBefore(ProcedureCall& call); // Pro_Clin_Fee_TakeCheck_Before
void LockRecipes(ProcedureCall& call);     // Pro_Clin_RecMaster_Lock
void UnlockRecipes(ProcedureCall& call);   // Pro_Clin_RecMaster_UnLock
void TakeCheck(ProcedureCall& call);       // Pro_Clin_Fee_TakeCheck
void Take(ProcedureCall& call);            // Pro_Clin_Fee_Take

} // namespace ozyserver::clinic::charging
