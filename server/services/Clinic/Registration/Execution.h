#pragma once
// The doctor's patient list, treatment results and the prescription procedures of the
// executing offices and the doctor station on OzyService_Clinic (data/ClinicExecution.def):
// the rules of "Pro_Clin_Doctor" and "Clin_RecCheck", and "Pro_Clin_RecMaster_SaveAs",
// "Pro_Clin_RecMaster_Copy", "Pro_Clin_RecMaster_Execute" and "Pro_Clin_Med_In_Execute".
//
// Executing a drug prescription (RecTypeID below "20") takes its lines out of the executing
// pharmacy's stock through the stock layer (services/Medicine/Stock.h) in the procedure's
// transaction, journalled as source kind "ClinExec" with the RecipeID and each RecDetailID;
// a take-back puts exactly those lots back (source kind "ClinBack"). Each happens at most once
// per prescription: ExecSign and ReturnSign move from 0 to 1 by a state transition.

#include "core/DataService.h"

namespace ozyserver::clinic {

// Journal source kinds of dispensing and take-back.
inline constexpr const char* DispenseSourceKind = "ClinExec";
inline constexpr const char* TakeBackSourceKind = "ClinBack";

// Registers the rules and the procedures.
void RegisterExecution(DataServices& services);

} // namespace ozyserver::clinic
