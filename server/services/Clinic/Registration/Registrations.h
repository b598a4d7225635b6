#pragma once
// Outpatient registration: register, correct, return, and the number look-ups, with the
// form tables of the registration counter.

#include "core/DataService.h"

namespace ozyserver::clinic {

// Outpatient numbers: the date as YYYYMMDD and a four-digit count of the day, from the
// counter "ClinReg" in the registering transaction.
QString TakeClinID(QSqlDatabase& db, const QDate& date);

void Register(ProcedureCall& call);           // Pro_Clin_Reg
void EditRegistration(ProcedureCall& call);   // Pro_Clin_Reg_Edit
void ReturnRegistration(ProcedureCall& call); // Pro_Clin_Reg_Return
void HookClinID(ProcedureCall& call);         // Pro_Clin_Hook_ClinID
void HookClinIDByCard(ProcedureCall& call);   // Pro_Clin_Hook_ClinID_ByCard

// Clin_Reg_Help: one row of the form's defaults.
void RegistrationForm(HandlerTableCall& call);

// The number a typed text stands for, before any look-up: a short count (up to four digits)
// is today's number with that count, a ten-digit YYMMDDNNNN gets its century, anything else
// is taken as typed (trimmed).
QString CompleteClinID(const QString& typed, const QDate& today);

void RegisterRegistrations(DataServices& services);

} // namespace ozyserver::clinic
