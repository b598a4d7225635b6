#pragma once
// The inpatient pharmacy: what a ward's lines wait for ("Pro_Hosp_Med_ToExecute") and the
// dispensing and return bills ("Pro_Hosp_Med_Execute").
//
// A line waits for dispensing when it is an order's drug line (AdviceID > 0, FeeSign 1) with
// Quan > 0, CancelSign 0, MedApplyID '' and ExecOfficeID the pharmacy. A dispensing bill writes
// its number into MedApplyID, takes the drugs out of the pharmacy's stock (oldest lots first,
// one TakeOut per item in item order) and records per line the lots it took (Hosp_MedLot).
//
// A return starts on the ward: the fee-line reversal books a negative line that carries the
// dispensing bill's number copied from the line it reverses. Such a line waits for a return
// bill, which writes its own number over it and puts back into the dispensing bill's lots
// what the patient no longer holds: per (dispensing bill, stay, order, item), what left the
// pharmacy less the open positive lines still carrying the bill (a partial reversal's rest).
//
// Both bills are one transaction, all or nothing; a line that is not waiting for this
// pharmacy and ward (on a bill already, another ward's, the wrong kind) is refused with its
// number, and so is a bill the stock cannot cover, naming the item.

#include "core/DataService.h"

#include <QString>

#include <vector>

namespace ozyserver::hosp::pharmacy {

// BusinessType values.
enum Business : int { BusinessDispense = 0, BusinessReturn = 1, BusinessWardPending = 5 };

// The stock journal's source kinds of the two bills.
inline constexpr const char* DispenseKind = "HospMedOut";
inline constexpr const char* ReturnKind = "HospMedIn";

// The ids of "<root>", "<id>n</id>"... "</root>" with every line ended by CR LF (the last
// line's CR LF may be missing); refuses any other text, a non-integer or repeated id and an
// empty list.
std::vector<qint64> ParseDetailIDList(const QString& text);

void RegisterDispensing(DataServices& services);

} // namespace ozyserver::hosp::pharmacy
