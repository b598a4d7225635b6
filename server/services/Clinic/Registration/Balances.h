#pragma once
// Cash hand-ins of the outpatient counters ("Fee_Balance"): the registration and charging
// hand-ins, the finance check and the cancel, the totals of a hand-in's records, and the
// registration query.

#include "core/DataService.h"

#include "platform/rtl/Currency.h"

#include <QDateTime>

namespace ozyserver::clinic {

enum BalanceType { RegistrationBalance = 0, ChargeBalance = 1 };

// A hand-in's counts and sums as "Fee_Balance" stores them. Registrations: BillCount and
// SumMoney the registrations, ReturnCount and ReturnMoney the returns; charging: the invoices
// and the refund invoices (ReturnMoney positive). The kinds are net of returns and refunds.
struct BalanceTotals
{
    int BillCount = 0;
    int ReturnCount = 0;
    rtl::Currency SumMoney, ReturnMoney, CashMoney, PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney,
        ETCMoney;

    bool IsEmpty() const { return BillCount == 0 && ReturnCount == 0; }
    bool operator==(const BalanceTotals&) const = default;
};

// The totals of the records that carry the hand-in's number, in the caller's transaction.
BalanceTotals RegistrationTotals(QSqlDatabase& db, int balanceID);
BalanceTotals ChargeTotals(QSqlDatabase& db, int balanceID);

// The first moment a hand-in no longer takes: the date of what the client sent (its end day
// + 1), at 00:00. A registration, return or payment counts when its time is before it, an
// invoice when its number's date is (a registration at exactly 00:00 belongs to the new day,
// as its number does).
QDateTime BalanceBound(const QDateTime& endDate);

void RegBalance(ProcedureCall& call);    // Pro_Clin_Reg_Balance
void FeeBalance(ProcedureCall& call);    // Pro_Clin_Fee_Balance
void CheckBalance(ProcedureCall& call);  // Pro_Fee_Balance_Check
void CancelBalance(ProcedureCall& call); // Pro_Fee_Balance_Cancel

// Type 1: the invoices and refund invoices the hand-in counted, and their other payments.
void ReleaseCharges(QSqlDatabase& db, int balanceID);

// Pro_Clin_Reg_Query (handler ClinRegQuery).
void RegistrationQuery(HandlerTableCall& call);

// Registers the procedures, the query, the read-only rule of "Fee_Balance" and the release
// routines of types 0 and 1.
void RegisterBalances(DataServices& services);

} // namespace ozyserver::clinic
