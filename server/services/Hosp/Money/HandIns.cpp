/*
 * Hands in an operator's inpatient takings. The takings are either prepayments (Hosp_Payment) or
 * settlements (Hosp_FeeMaster with FeeSign 1 or 2) up to a bound time. Those rows are stamped with
 * a newly drawn Fee_Balance number, totalled by payment channel, and recorded as one Fee_Balance
 * row. The two Totals functions add up whatever rows carry a given number. The two Release
 * functions put those rows back to BalanceID 0 so that a later hand-in can take them again.
 */
#include "services/Hosp/Money/HandIns.h"

#include "services/Hosp/Money/MoneyRows.h"
#include "services/Hosp/Patients/HospCommon.h"

#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Variant.h"

#include <QSqlQuery>

namespace ozyserver::hosp::money {

namespace {

using clinic::BalanceTotals;
using rtl::Currency;

// Rows up to the date the client sends (its end day + 1) at 00:00, as the hand-in lists show
// them; that day may be tomorrow, never later.
QDateTime HandInBound(const ProcedureCall& call)
{
    const rtl::Variant end = call.Input(QStringLiteral("EndDate"));
    if (rtl::VarIsEmptyOrNull(end))
        Refuse(QStringLiteral("请输入缴款截止日期"));
    const QDate day = rtl::VarToDateTime(end).date();
    if (!day.isValid())
        Refuse(QStringLiteral("缴款截止日期无效"));
    // The bound is the client's end day plus one, so messages print the bound minus one day to
    // show the day the client chose.
    if (day > QDate::currentDate().addDays(1))
        Refuse(QStringLiteral("缴款截止日期 %1 晚于今天，不能缴款")
                   .arg(day.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))));
    return QDateTime(day, QTime(0, 0));
}

// Takes the operator's rows not handed in yet with one conditional UPDATE (BalanceID still 0):
// a hand-in running at the same time waits for this one's locks and then finds them taken,
// and a row stored meanwhile waits for the next hand-in. Totals come from the marked rows.
void HandIn(ProcedureCall& call, HospBalanceType type)
{
    QSqlDatabase& db = call.Connection;
    const QDateTime bound = HandInBound(call);
    // The number is drawn before marking so the UPDATE can stamp it directly. Rows timed exactly
    // at the bound's midnight are included, because the test is <=.
    const int balanceID = int(TakeCount(db, QStringLiteral("Fee_Balance")));
    const QString what = QStringLiteral("缴款失败");
    BalanceTotals t;
    if (type == PrepaymentBalance) {
        RunSql(db,
               QStringLiteral(
                   "UPDATE Hosp_Payment SET BalanceID = ? WHERE OpID = ? AND BalanceID = 0 AND PayTime <= ?"),
               {balanceID, call.Caller.OpID, SqlTime(bound)}, what);
        // Totals are read back by BalanceID, so only the rows this UPDATE marked are counted.
        t = PrepaymentTotals(db, balanceID);
    } else {
        RunSql(db,
               QStringLiteral(
                   "UPDATE Hosp_FeeMaster SET BalanceID = ? WHERE OpID = ? AND BalanceID = 0 AND FeeSign IN "
                   "(1, 2) AND FeeTime <= ?"),
               {balanceID, call.Caller.OpID, SqlTime(bound)}, what);
        t = SettlementTotals(db, balanceID);
    }
    // If no rows were marked there is nothing to hand in and the call is refused. The message
    // names the client's end day and the kind of takings.
    if (t.IsEmpty())
        Refuse(QStringLiteral("截止 %1 没有需要缴款的%2")
                   .arg(bound.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")),
                        type == PrepaymentBalance ? QStringLiteral("住院预收") : QStringLiteral("住院结算")));
    const QString memo = Text(call.Input(QStringLiteral("Memo")));
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceOfficeID, "
               "BalanceTime, EndDate, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, PosMoney, "
               "ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {balanceID, int(type), call.Caller.OpID, call.Caller.OfficeID, SqlTime(Now()), SqlTime(bound),
            t.BillCount, t.ReturnCount, CurrencyToSql(t.SumMoney), CurrencyToSql(t.ReturnMoney),
            CurrencyToSql(t.CashMoney), CurrencyToSql(t.PosMoney), CurrencyToSql(t.ZFBMoney),
            CurrencyToSql(t.WXMoney), CurrencyToSql(t.YBMoney), CurrencyToSql(t.DiscountMoney),
            CurrencyToSql(t.ETCMoney), memo},
           QStringLiteral("保存缴款失败"));
    // The new balance number is returned to the client.
    call.SetOutput(QStringLiteral("BalanceID"), balanceID);
    call.RowsAffected = 1;
}

} // namespace

// Every payment counts as one bill and adds to SumMoney. PayPos, PayWX and PayZFB each go to their
// own total, and any other PayTypeID goes to cash. ReturnCount stays 0 for prepayments.
BalanceTotals PrepaymentTotals(QSqlDatabase& db, int balanceID)
{
    QSqlQuery q =
        RunSql(db, QStringLiteral("SELECT PayTypeID, PayMoney FROM Hosp_Payment WHERE BalanceID = ?"),
               {balanceID}, QStringLiteral("读取住院预收失败"));
    BalanceTotals t;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const Currency money = CurrencyFromSql(q.value(1));
        ++t.BillCount;
        t.SumMoney += money;
        if (type == PayPos)
            t.PosMoney += money;
        else if (type == PayWX)
            t.WXMoney += money;
        else if (type == PayZFB)
            t.ZFBMoney += money;
        else
            t.CashMoney += money;
    }
    return t;
}

// Rows whose FeeSign is not FeeSettled only add to ReturnCount and contribute no money.
BalanceTotals SettlementTotals(QSqlDatabase& db, int balanceID)
{
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT FeeSign, SumPrice, DiscountMoney, YBMoney, XNHMoney, PrepayMoney, "
                              "PayMoney, PosMoney, ZFBMoney, WXMoney, GetMoney, RtnCashMoney, RtnPosMoney, "
                              "RtnWXMoney, RtnZFBMoney, BillPrepayMoney, BillCashMoney, OnAccount FROM "
                              "Hosp_FeeMaster "
                              "WHERE BalanceID = ?"),
               {balanceID}, QStringLiteral("读取住院结算失败"));
    BalanceTotals t;
    while (q.next()) {
        if (q.value(0).toInt() != FeeSettled) {
            ++t.ReturnCount;
            continue;
        }
        const auto m = [&q](int i) { return CurrencyFromSql(q.value(i)); };
        ++t.BillCount;
        t.SumMoney += m(1);
        t.DiscountMoney += m(2);
        t.YBMoney += m(3);
        // An on-account invoice's PayMoney is what was owed: signing paid it with prepayments
        // and cash.
        const bool onAccount = q.value(17).toInt() == 1;
        // ETCMoney collects XNHMoney and PrepayMoney. It then adds PayMoney for a normal invoice,
        // or BillPrepayMoney in its place for an on-account invoice.
        t.ETCMoney += m(4) + m(5) + (onAccount ? m(15) : m(6));
        // Each channel is net of what was returned through it. For example, PosMoney 100 with
        // RtnPosMoney 30 adds 70.
        t.PosMoney += m(7) - m(12);
        t.ZFBMoney += m(8) - m(14);
        t.WXMoney += m(9) - m(13);
        // Cash is GetMoney less RtnCashMoney. An on-account invoice also adds BillCashMoney, while
        // a normal invoice adds a zero Currency.
        t.CashMoney += m(10) - m(11) + (onAccount ? m(16) : Currency());
    }
    return t;
}

// Entry point for the prepayment hand-in. The stored BalanceTypeID is int(PrepaymentBalance).
void HandInPrepayments(ProcedureCall& call)
{
    HandIn(call, PrepaymentBalance);
}

// Entry point for the settlement hand-in. The stored BalanceTypeID is int(SettlementBalance).
void HandInSettlements(ProcedureCall& call)
{
    HandIn(call, SettlementBalance);
}

// Undoes the marking of a prepayment hand-in. Every payment with this balance number goes back to
// BalanceID 0, where the next hand-in can take it. The Fee_Balance row itself is not touched here.
void ReleasePrepayments(QSqlDatabase& db, int balanceID)
{
    RunSql(db, QStringLiteral("UPDATE Hosp_Payment SET BalanceID = 0 WHERE BalanceID = ?"), {balanceID},
           QStringLiteral("取消住院预收缴款失败"));
}

// Same as ReleasePrepayments, but for settlement invoices in Hosp_FeeMaster. Any invoice carrying
// this balance number, settled or returned, goes back to 0.
void ReleaseSettlements(QSqlDatabase& db, int balanceID)
{
    RunSql(db, QStringLiteral("UPDATE Hosp_FeeMaster SET BalanceID = 0 WHERE BalanceID = ?"), {balanceID},
           QStringLiteral("取消住院收费缴款失败"));
}

} // namespace ozyserver::hosp::money
