#pragma once
// The cash hand-ins of the inpatient cashier: prepayments (Pro_Hosp_Payment_Balance, type 2)
// and settlements (Pro_Hosp_FeeMaster_Balance, type 3) into "Fee_Balance", and the release
// routines the hand-in cancel runs for these types.

#include "services/Clinic/Registration/Balances.h"

#include "core/DataService.h"

#include <QSqlDatabase>

namespace ozyserver::hosp::money {

enum HospBalanceType { PrepaymentBalance = 2, SettlementBalance = 3 };

// Totals of the rows that carry the hand-in's number. Prepayments: BillCount and SumMoney, by
// channel. Settlements: BillCount and SumMoney the settled ones (SumPrice), ReturnCount the
// cancelled ones (no money); cash is what was received less cash handed back (plus the cash
// of a signed on-account invoice), each other channel net of its refunds; ETCMoney what
// prepayments, payment lines and the rural scheme covered.
clinic::BalanceTotals PrepaymentTotals(QSqlDatabase& db, int balanceID);
clinic::BalanceTotals SettlementTotals(QSqlDatabase& db, int balanceID);

void HandInPrepayments(ProcedureCall& call);
void HandInSettlements(ProcedureCall& call);
void ReleasePrepayments(QSqlDatabase& db, int balanceID);
void ReleaseSettlements(QSqlDatabase& db, int balanceID);

} // namespace ozyserver::hosp::money
