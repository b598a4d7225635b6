#pragma once
// Application forms (Hosp_ApplyMaster): a charge group ordered for a stay, its fee lines
// booked through the fee-line routines, executed or cancelled by the offices concerned.
//
// "Pro_Hosp_ApplyMaster_Check" and "_Add" share one check: the stay is on the caller's ward
// (HospSign 1 or 2), the group exists and has an executing office, every listed DetailID is
// one of the group's lines, the items are active and the check time is given. A form of the
// same group, stay and check time that is not cancelled is a duplicate: Check answers -2,
// Add refuses. Add books one fee line per listed group line (the item's price, the group
// line's quantity, ApplyID the form's) and links each to its group line (Hosp_ApplyLine), so
// that "Pro_Hosp_FeeDetail_Set_Seq" can give each its group line's sequence number.
// Execute moves ExecSign 0 -> 1 for the executing office only; Cancel 0 -> 2 for the applying
// or executing office and reverses the form's unsettled lines. Every procedure is one
// transaction; a refusal leaves nothing behind.

#include "core/DataService.h"

namespace ozyserver::hosp::forms {

// ExecSign values.
enum ApplyState : int { ApplyOpen = 0, ApplyExecuted = 1, ApplyCancelled = 2 };

// ORDER BY text over Base_FeeGroupDetail aliased "g": a group's lines in form order, the
// order of "Pro_Syb_ZNSH_Hosp_Apply" and of the numbers "Pro_Hosp_FeeDetail_Set_Seq" takes.
inline QString GroupLineOrder()
{
    return QStringLiteral("g.DetailID");
}

void RegisterApplyForms(DataServices& services);

} // namespace ozyserver::hosp::forms
