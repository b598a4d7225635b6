/*
 * Implements the counters' cash hand-ins. A hand-in procedure checks the end day, takes a new
 * hand-in number, marks the caller's unmarked records before the bound with it, totals only those
 * marked records and stores one Fee_Balance row. The check flips the row's CheckSign from 0 to 1.
 * The cancel deletes an unchecked row and gives its records back through the release registry,
 * which holds type 1 from here. Direct writes to Fee_Balance go through a rule that refuses them,
 * and a separate table handler queries registrations by hand-in number, by date, or by date and
 * patient name.
 */
#include "services/Clinic/Registration/Balances.h"

#include "services/Clinic/Registration/BalanceReleases.h"
#include "services/Clinic/Registration/ClinicClock.h"
#include "services/Clinic/Registration/ClinicValues.h"

#include "core/DataValues.h"
#include "core/TableRules.h"
#include "core/WriteLock.h"
#include "core/procedures/HandlerRows.h"

#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Variant.h"

#include <QSqlQuery>

namespace ozyserver::clinic {

namespace {

using da::TDADataType;

// Date-times are bound as the schema files write them, so that SQLite compares them as text
// the same way PostgreSQL compares timestamps.
QString SqlTime(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The amount of a registration under its payment type.
rtl::Currency& KindOf(BalanceTotals& t, const QString& payTypeID)
{
    // Pay type "1" goes to CashMoney, "4" to PosMoney, "10" to ZFBMoney and "11" to WXMoney. Any
    // other value, empty included, goes to ETCMoney. The reference lets callers add or subtract in
    // place.
    if (payTypeID == u"1")
        return t.CashMoney;
    if (payTypeID == u"4")
        return t.PosMoney;
    if (payTypeID == u"10")
        return t.ZFBMoney;
    if (payTypeID == u"11")
        return t.WXMoney;
    return t.ETCMoney;
}

// Missing, invalid and too-late end dates are refused in turn. The messages show bound minus one
// day, the end day the user picked. With today as day T, a sent day of T+1 passes and T+2 is
// refused, naming T+1.
QDateTime RequireBound(const ProcedureCall& call)
{
    const rtl::Variant end = call.Input(QStringLiteral("EndDate"));
    if (rtl::VarIsEmptyOrNull(end))
        Refuse(QStringLiteral("请输入缴款截止日期"));
    const QDateTime bound = BalanceBound(rtl::VarToDateTime(end));
    if (!bound.isValid())
        Refuse(QStringLiteral("缴款截止日期无效"));
    // The client sends the day after the end day; that day may be tomorrow, never later.
    if (bound.date() > QDate::currentDate().addDays(1))
        Refuse(QStringLiteral("缴款截止日期 %1 晚于今天，不能缴款")
                   .arg(bound.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))));
    // The bound is the sent day at 00:00; records strictly before it are taken.
    return bound;
}

// Writes the hand-in row with the caller's operator and office. BalanceTime is now in whole
// seconds, EndDate is the bound (the day after the end day), and the totals follow. The values are
// bound in the same order as the column list.
void InsertBalance(QSqlDatabase& db, int balanceID, BalanceType type, const ProcedureCall& call,
                   const QDateTime& bound, const BalanceTotals& t)
{
    // An empty memo may arrive as null; the column keeps ''.
    QString memo = rtl::VarToStr(call.Input(QStringLiteral("Memo")));
    if (memo.isNull())
        memo = QStringLiteral("");
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceOfficeID, "
               "BalanceTime, EndDate, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, "
               "PosMoney, ZFBMoney, WXMoney, YBMoney, DiscountMoney, ETCMoney, Memo) VALUES (?, ?, ?, "
               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {balanceID, int(type), call.Caller.OpID, call.Caller.OfficeID, SqlTime(WholeSecondsNow()),
            SqlTime(bound), t.BillCount, t.ReturnCount, CurrencyToSql(t.SumMoney),
            CurrencyToSql(t.ReturnMoney), CurrencyToSql(t.CashMoney), CurrencyToSql(t.PosMoney),
            CurrencyToSql(t.ZFBMoney), CurrencyToSql(t.WXMoney), CurrencyToSql(t.YBMoney),
            CurrencyToSql(t.DiscountMoney), CurrencyToSql(t.ETCMoney), memo},
           QStringLiteral("保存缴款失败"));
}

// Marks the records and stores the hand-in in the procedure's transaction. Each record is
// taken by a conditional UPDATE (still BalanceID 0): a second hand-in running at once waits
// for the first one's row locks (PostgreSQL) or its write lock (SQLite) and then finds
// those records taken, so no record is counted twice; records added meanwhile stay for the
// next hand-in. Totals come from the marked records alone.
void HandIn(ProcedureCall& call, BalanceType type)
{
    QSqlDatabase& db = call.Connection;
    const QDateTime bound = RequireBound(call);
    // The number is taken before any record is marked, because the UPDATEs below write it into the
    // records.
    const int balanceID = int(TakeCount(db, QStringLiteral("Fee_Balance")));
    const QString op = call.Caller.OpID;
    const QString what = QStringLiteral("缴款失败");
    BalanceTotals totals;
    // Registrations are marked by OpID and RegDate. Returns are marked by ReturnOpID and
    // ReturnTime, only where RegSign = 1. Registration payments (RegSign = 1) are marked by
    // PayTime. All three marks use the same bound.
    if (type == RegistrationBalance) {
        const QString until = SqlTime(bound);
        RunSql(db,
               QStringLiteral(
                   "UPDATE Clin_Reg SET BalanceID = ? WHERE OpID = ? AND BalanceID = 0 AND RegDate < ?"),
               {balanceID, op, until}, what);
        RunSql(
            db,
            QStringLiteral("UPDATE Clin_Reg SET ReturnBalanceID = ? WHERE ReturnOpID = ? AND RegSign = 1 AND "
                           "ReturnBalanceID = 0 AND ReturnTime < ?"),
            {balanceID, op, until}, what);
        RunSql(db,
               QStringLiteral("UPDATE Clin_Payment SET BalanceID = ? WHERE OpID = ? AND RegSign = 1 AND "
                              "BalanceID = 0 AND PayTime < ?"),
               {balanceID, op, until}, what);
        // The totals are read back from what the three updates marked. When nothing was marked,
        // the refusal raises before the Fee_Balance row is inserted.
        totals = RegistrationTotals(db, balanceID);
        if (totals.IsEmpty())
            Refuse(QStringLiteral("截止 %1 没有需要缴款的挂号记录")
                       .arg(bound.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))));
    } else {
        // Invoice numbers begin with their day: every number of the end day is below the
        // next day's "YYYYMMDD", every longer number of the next day above it.
        RunSql(db,
               QStringLiteral("UPDATE Clin_FeeMaster SET BalanceID = ? WHERE OpID = ? AND BalanceID = 0 AND "
                              "ClinFeeID < ?"),
               {balanceID, op, bound.date().toString(QStringLiteral("yyyyMMdd"))}, what);
        // The charging payments are taken through the invoices this hand-in has just marked, not
        // by operator. Payments with an empty ClinFeeID are never taken.
        RunSql(db,
               QStringLiteral("UPDATE Clin_Payment SET BalanceID = ? WHERE RegSign = 0 AND BalanceID = 0 AND "
                              "ClinFeeID <> '' AND ClinFeeID IN (SELECT ClinFeeID FROM Clin_FeeMaster WHERE "
                              "BalanceID = ?)"),
               {balanceID, balanceID}, what);
        totals = ChargeTotals(db, balanceID);
        if (totals.IsEmpty())
            Refuse(QStringLiteral("截止 %1 没有需要缴款的发票")
                       .arg(bound.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))));
    }
    InsertBalance(db, balanceID, type, call, bound, totals);
    call.SetOutput(QStringLiteral("BalanceID"), balanceID);
    // One hand-in row counts as the procedure's result; the new number goes back to the client as
    // BalanceID.
    call.RowsAffected = 1;
}

// The columns of a stored hand-in that the check and the cancel decide on.
struct StoredBalance
{
    int TypeID = 0;
    QString OpID;
    int CheckSign = 0;
};

StoredBalance LoadBalance(QSqlDatabase& db, int balanceID)
{
    // ForUpdate adds this connection's locking clause, so a concurrent check or cancel of the same
    // row waits.
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT BalanceTypeID, BalanceOpID, CheckSign FROM Fee_Balance WHERE "
                                        "BalanceID = ?") +
                             ForUpdate(db),
                         {balanceID}, QStringLiteral("读取缴款失败"));
    // A cancelled hand-in has no row any more, so it reads the same as one that never existed.
    if (!q.next())
        Refuse(QStringLiteral("缴款 %1 不存在或已取消").arg(balanceID));
    return {q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()};
}

int RequireBalanceID(const ProcedureCall& call)
{
    const rtl::Variant v = call.Input(QStringLiteral("BalanceID"));
    // Missing, null, zero and negative numbers are all refused before any read.
    if (rtl::VarIsEmptyOrNull(v) || rtl::VarToInt(v) <= 0)
        Refuse(QStringLiteral("请选择缴款记录"));
    return rtl::VarToInt(v);
}

void FeeBalanceReadOnly(TableRuleChange& c)
{
    // Every insert, update or delete through the table layer is refused; the rows change only
    // through the procedures' own SQL.
    c.Refuse(QStringLiteral("缴款记录不能直接修改：请用缴款、审核或取消结算"));
}

} // namespace

QDateTime BalanceBound(const QDateTime& endDate)
{
    // An invalid input stays invalid, which RequireBound then refuses.
    if (!endDate.isValid())
        return {};
    // Only the date is kept: 15:30 on day D gives D at 00:00.
    return QDateTime(endDate.date(), QTime(0, 0));
}

// A row can carry this number in both columns and then counts twice. For example, a 10.00 cash
// registration registered and returned in the same hand-in gives BillCount 1, SumMoney 10,
// ReturnCount 1, ReturnMoney 10 and CashMoney 0.
BalanceTotals RegistrationTotals(QSqlDatabase& db, int balanceID)
{
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT SumPrice, PayTypeID, BalanceID, ReturnBalanceID FROM Clin_Reg "
                              "WHERE BalanceID = ? OR ReturnBalanceID = ?"),
               {balanceID, balanceID}, QStringLiteral("读取挂号失败"));
    BalanceTotals t;
    while (q.next()) {
        const rtl::Currency price = CurrencyFromSql(q.value(0));
        const QString payType = q.value(1).toString();
        if (q.value(2).toInt() == balanceID) {
            ++t.BillCount;
            t.SumMoney += price;
            KindOf(t, payType) += price;
        }
        if (q.value(3).toInt() == balanceID) {
            ++t.ReturnCount;
            t.ReturnMoney += price;
            KindOf(t, payType) -= price;
        }
    }
    return t;
}

// ReturnSign 0 rows count as invoices, any other value as refund invoices. The kind columns are
// summed over both, so they are net. The mapping is ETCMoney3 to ZFBMoney, ETCMoney2 to WXMoney
// and ETCMoney1 to ETCMoney.
BalanceTotals ChargeTotals(QSqlDatabase& db, int balanceID)
{
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT ReturnSign, SumPrice, CashMoney, PosMoney, ETCMoney3, ETCMoney2, "
                              "YBMoney, DiscountMoney, ETCMoney1 FROM Clin_FeeMaster WHERE BalanceID = ?"),
               {balanceID}, QStringLiteral("读取发票失败"));
    BalanceTotals t;
    while (q.next()) {
        const rtl::Currency sum = CurrencyFromSql(q.value(1));
        if (q.value(0).toInt() == 0) {
            ++t.BillCount;
            t.SumMoney += sum;
        } else {
            // Refund invoices hold negated amounts.
            ++t.ReturnCount;
            // A refund stored as -20.00 adds 20.00 to ReturnMoney, while its CashMoney of -20.00
            // lowers the cash total.
            t.ReturnMoney -= sum;
        }
        t.CashMoney += CurrencyFromSql(q.value(2));
        t.PosMoney += CurrencyFromSql(q.value(3));
        t.ZFBMoney += CurrencyFromSql(q.value(4));
        t.WXMoney += CurrencyFromSql(q.value(5));
        t.YBMoney += CurrencyFromSql(q.value(6));
        t.DiscountMoney += CurrencyFromSql(q.value(7));
        t.ETCMoney += CurrencyFromSql(q.value(8));
    }
    return t;
}

void RegBalance(ProcedureCall& call)
{
    HandIn(call, RegistrationBalance);
}

void FeeBalance(ProcedureCall& call)
{
    HandIn(call, ChargeBalance);
}

void CheckBalance(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const int balanceID = RequireBalanceID(call);
    const StoredBalance stored = LoadBalance(db, balanceID);
    // This early test only gives a clearer message. The 0-to-1 transition below, which also stamps
    // the checker and time, is what stops two checks.
    if (stored.CheckSign != 0)
        Refuse(QStringLiteral("缴款 %1 已审核").arg(balanceID));
    ChangeState(db, StateTransition{QStringLiteral("Fee_Balance"),
                                    QStringLiteral("CheckSign"),
                                    {QStringLiteral("BalanceID")},
                                    {balanceID},
                                    0,
                                    1,
                                    {{QStringLiteral("CheckOpID"), call.Caller.OpID},
                                     {QStringLiteral("CheckTime"), SqlTime(WholeSecondsNow())}},
                                    QStringLiteral("缴款 %1 已审核").arg(balanceID)});
    call.RowsAffected = 1;
}

void CancelBalance(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const int balanceID = RequireBalanceID(call);
    const StoredBalance stored = LoadBalance(db, balanceID);
    // The owner test ignores case, matching how operator IDs are compared elsewhere.
    if (stored.OpID.compare(call.Caller.OpID, Qt::CaseInsensitive) != 0)
        Refuse(QStringLiteral("缴款 %1 是 %2 的缴款，只能由本人取消").arg(balanceID).arg(stored.OpID));
    if (stored.CheckSign != 0)
        Refuse(QStringLiteral("缴款 %1 已审核，不能取消").arg(balanceID));
    // Tested before the delete, so a type without a routine is refused while its row still exists.
    if (!BalanceReleases().Has(stored.TypeID))
        Refuse(QStringLiteral("缴款类别 %1 不能取消").arg(stored.TypeID));
    // The row goes first, on its unchecked state: a check that got in between leaves nothing
    // to delete and the cancel is refused before any record is released.
    QSqlQuery del =
        RunSql(db, QStringLiteral("DELETE FROM Fee_Balance WHERE BalanceID = ? AND CheckSign = 0"),
               {balanceID}, QStringLiteral("取消缴款失败"));
    if (del.numRowsAffected() != 1)
        Refuse(QStringLiteral("缴款 %1 已审核，不能取消").arg(balanceID));
    // Runs after the delete, in the same call; a routine that raises stops the cancel.
    BalanceReleases().Release(db, stored.TypeID, balanceID);
    call.RowsAffected = 1;
}

// Undoes FeeBalance's marks: the invoices and the non-registration payments (RegSign = 0) that
// carry the number.
void ReleaseCharges(QSqlDatabase& db, int balanceID)
{
    const QString what = QStringLiteral("取消收费缴款失败");
    RunSql(db, QStringLiteral("UPDATE Clin_FeeMaster SET BalanceID = 0 WHERE BalanceID = ?"), {balanceID},
           what);
    RunSql(db, QStringLiteral("UPDATE Clin_Payment SET BalanceID = 0 WHERE BalanceID = ? AND RegSign = 0"),
           {balanceID}, what);
}

void RegistrationQuery(HandlerTableCall& call)
{
    // QueryFlag chooses the filter. 5 means by hand-in number, 3 by date range and patient name, 4
    // by date range alone; any other value is refused.
    const int flag = rtl::VarToInt(call.Param(QStringLiteral("QueryFlag")));
    const QString value = rtl::VarToStr(call.Param(QStringLiteral("QueryValue"))).trimmed();
    QString sql = QStringLiteral(
        "SELECT r.ClinID, r.RegDate, r.PatientName, r.Sex, r.Age, r.IDCode, r.CardCode, r.Phone, r.Address, "
        "r.YBSign, r.RegTypeID, r.RegTypeName, r.OfficeID, f.OfficeName, r.DoctorID, d.OpName, r.RegPrice, "
        "r.DiagPrice, "
        "r.SumPrice, r.PayTypeID, CASE r.PayTypeID WHEN '1' THEN '现金' WHEN '4' THEN '银行卡' WHEN '10' "
        "THEN "
        "'支付宝' WHEN '11' THEN '微信' ELSE r.PayTypeID END, r.StudentID, r.OpID, o.OpName, r.RegSign, "
        "r.ReturnOpID, ro.OpName, r.ReturnTime, r.BalanceID, r.ReturnBalanceID, r.Memo FROM Clin_Reg r LEFT "
        "JOIN Sys_Op o ON o.OpID = r.OpID LEFT JOIN Sys_Op ro ON ro.OpID = r.ReturnOpID LEFT JOIN Sys_Office "
        "f "
        "ON f.OfficeID = r.OfficeID LEFT JOIN Sys_Op d ON d.OpID = r.DoctorID WHERE ");
    QVariantList values;
    // The value must parse as a positive integer. It matches registrations and returns counted
    // under that hand-in.
    if (flag == 5) {
        bool ok = false;
        const int balanceID = value.toInt(&ok);
        if (!ok || balanceID <= 0)
            Refuse(QStringLiteral("缴款号 %1 无效").arg(value));
        sql += QStringLiteral("(r.BalanceID = ? OR r.ReturnBalanceID = ?)");
        values << balanceID << balanceID;
    } else if (flag == 3 || flag == 4) {
        const rtl::Variant begin = call.Param(QStringLiteral("BeginDate"));
        const rtl::Variant end = call.Param(QStringLiteral("EndDate"));
        if (rtl::VarIsEmptyOrNull(begin) || rtl::VarIsEmptyOrNull(end))
            Refuse(QStringLiteral("请输入查询日期"));
        // Whole days: from the begin day's start to the start of the day after the end day.
        sql += QStringLiteral("r.RegDate >= ? AND r.RegDate < ?");
        // Begin and end are cut to whole days: a begin of day B and an end of day E select B 00:00
        // up to E+1 00:00.
        values << SqlTime(QDateTime(rtl::VarToDateTime(begin).date(), QTime(0, 0)))
               << SqlTime(QDateTime(rtl::VarToDateTime(end).date().addDays(1), QTime(0, 0)));
        if (flag == 3) {
            // The trimmed name needs at least two characters and is matched anywhere in
            // PatientName.
            if (value.size() < 2)
                Refuse(QStringLiteral("请输入至少两个字的患者姓名"));
            sql += QStringLiteral(" AND r.PatientName LIKE ?");
            values << QString(QStringLiteral("%") + value + QStringLiteral("%"));
        }
    } else {
        Refuse(QStringLiteral("挂号查询方式 %1 无效").arg(flag));
    }
    sql += QStringLiteral(" ORDER BY r.ClinID");
    // A negative MaxRecords adds no LIMIT; 0 adds LIMIT 0.
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    // The query runs on a connection from call.Db rather than a procedure's transaction
    // connection.
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, sql, values, QStringLiteral("查询挂号失败"));
    AddQueryRows(call, q);
}

void RegisterBalances(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("FeeBalanceReadOnly"), FeeBalanceReadOnly);
    services.RegisterTableHandler(QStringLiteral("ClinRegQuery"), RegistrationQuery);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Reg_Balance"), RegBalance);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Fee_Balance"), FeeBalance);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Fee_Balance_Check"), CheckBalance);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Fee_Balance_Cancel"), CancelBalance);
    // ChargeBalance is type 1; type 0 is registered by the service module.
    BalanceReleases().Register(ChargeBalance, ReleaseCharges);
}

} // namespace ozyserver::clinic
