/*
 * Implements the ward's write procedures on a stay and the table rule for baby rows. Each
 * procedure first locks the stay's Hosp_Patient row through LockStay, checks that the caller's
 * office is the ward allowed to act, and only then reads further and writes. Transfers pair a
 * conditional ChangeSign update of the Hosp_OfficeChange row with MoveStay, which moves HospSign
 * and writes its history. FindPending relies on the stay's row being locked first, because
 * concurrent calls on one stay then queue on that lock before they look for a pending transfer.
 * New record ids come from TakeCount, one counter per table.
 */
#include "services/Hosp/Ward/WardBusiness.h"

#include "services/Hosp/Patients/HospCommon.h"
#include "services/Hosp/Patients/PatientSigns.h"

#include "core/TableRules.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Variant.h"

#include <QSqlQuery>

namespace ozyserver::hosp::ward {

namespace {

// Case-insensitive, so "w01" and "W01" count as one office. Every ward check here uses it,
// including the check that the target ward differs from the current one.
bool SameOffice(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The stay's row, locked for the rest of the transaction.
struct LockedStay
{
    QString HospID;
    int Sign = 0;
    QString Ward;
    QString Bed;
    rtl::Currency Credit;
};

// An empty id is refused before any query. ForUpdate(db) adds the backend's row-lock clause, so
// another writer on the same stay waits until this transaction ends. Sign is HospSign, Ward is
// OfficeID and Bed is BedID. A missing row is refused with the id.
LockedStay LockStay(QSqlDatabase& db, const QString& hospID)
{
    if (hospID.isEmpty())
        Refuse(QStringLiteral("请指定住院号"));
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT HospSign, OfficeID, BedID, CreditMoney FROM Hosp_Patient WHERE HospID = ?") +
            ForUpdate(db),
        {hospID}, QStringLiteral("读取住院病人失败"));
    if (!q.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    LockedStay stay;
    stay.HospID = hospID;
    stay.Sign = q.value(0).toInt();
    stay.Ward = q.value(1).toString();
    stay.Bed = q.value(2).toString();
    stay.Credit = CurrencyFromSql(q.value(3));
    return stay;
}

struct PendingTransfer
{
    // 0 stands for no pending transfer. Real ids come from TakeCount.
    qint64 ChangeID = 0;
    QString OutOfficeID;
    QString InOfficeID;
};

// The stay's pending transfer; ChangeID 0 when there is none. The stay's row is locked first,
// so that the answer holds until the transaction ends.
PendingTransfer FindPending(QSqlDatabase& db, const QString& hospID)
{
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT ChangeID, OutOfficeID, InOfficeID FROM Hosp_OfficeChange "
                                        "WHERE HospID = ? AND ChangeSign = 0"),
                         {hospID}, QStringLiteral("读取转科记录失败"));
    PendingTransfer p;
    // Only the first open row is read. OfficeChangeApply refuses a second pending transfer, so at
    // most one is expected.
    if (q.next()) {
        p.ChangeID = q.value(0).toLongLong();
        p.OutOfficeID = q.value(1).toString();
        p.InOfficeID = q.value(2).toString();
    }
    return p;
}

// Checks run in this order: a nonzero amount, then the stay is locked, then the caller must be its
// ward, then the stay must hold a bed, then the reason must be active. The new credit is the
// stored credit plus the signed amount. For example, a credit of 500 with -200 becomes 300, while
// -600 would give -100 and is refused.
void CreditAdjustAdd(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    const QString type = Text(call.Input(QStringLiteral("AdjustType")));
    const QString memo = Text(call.Input(QStringLiteral("AdjustMemo")));
    const rtl::Variant moneyIn = call.Input(QStringLiteral("AdjustMoney"));
    // A null amount becomes zero currency and is refused on the next line, so only a nonzero value
    // goes on.
    const rtl::Currency money = rtl::VarIsNull(moneyIn) ? rtl::Currency() : rtl::VarToCurr(moneyIn);
    if (money == rtl::Currency())
        Refuse(QStringLiteral("调整金额不能为 0"));

    const LockedStay stay = LockStay(db, hospID);
    // No administrator exception: the credit is the ward's decision.
    if (!SameOffice(call.Caller.OfficeID, stay.Ward))
        Refuse(QStringLiteral("住院号 %1 不是本病区的病人，不能调整额度").arg(hospID));
    // HoldsBed decides which HospSign values may have their credit changed. Any other sign is
    // refused, and the message uses its name.
    if (!HoldsBed(stay.Sign))
        Refuse(QStringLiteral("住院号 %1 的状态是“%2”，不能调整额度").arg(hospID, SignName(stay.Sign)));
    // The reason must exist with StopSign 0. An empty type finds no row and gets the "choose a
    // reason" message instead of the "stopped" one.
    QSqlQuery t = RunSql(db,
                         QStringLiteral("SELECT AdjustType FROM Hosp_CreditAdjustType WHERE AdjustType = ? "
                                        "AND StopSign = 0"),
                         {type}, QStringLiteral("读取额度调整原因失败"));
    if (!t.next())
        Refuse(type.isEmpty() ? QStringLiteral("请选择调整原因")
                              : QStringLiteral("额度调整原因 %1 不存在或已停用").arg(type));
    // Ends the reason query before the update and insert statements run on the same connection.
    t.finish();

    // The sum first passes through CheckAmount, tagged with the command name and the AfterAdjust
    // field. Only then is it compared with zero.
    const rtl::Currency after =
        CheckAmount(stay.Credit + money, call.Command.Name, QStringLiteral("AfterAdjust"));
    if (after < rtl::Currency())
        Refuse(QStringLiteral("调整后额度为 %1，不能小于 0（住院号 %2 当前额度 %3）")
                   .arg(after.ToString(), hospID, stay.Credit.ToString()));

    const QDateTime now = Now();
    // The new credit is saved before its history row. Both statements run on call.Connection.
    RunSql(db, QStringLiteral("UPDATE Hosp_Patient SET CreditMoney = ?, OpID = ? WHERE HospID = ?"),
           {CurrencyToSql(after), call.Caller.OpID, hospID}, QStringLiteral("保存担保额度失败"));
    // The history row keeps BeforeMoney + AdjustMoney = AfterMoney. OfficeID is the caller's
    // office, which the ward check has already matched to the stay's ward.
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Hosp_CreditAdjust (AdjustID, HospID, AdjustType, AdjustMoney, BeforeMoney, "
               "AfterMoney, Memo, OfficeID, OpID, AdjustTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {TakeCount(db, QStringLiteral("Hosp_CreditAdjust")), hospID, type, CurrencyToSql(money),
            CurrencyToSql(stay.Credit), CurrencyToSql(after), memo, call.Caller.OfficeID, call.Caller.OpID,
            SqlTime(now)},
           QStringLiteral("保存额度调整记录失败"));
    // The caller gets back the credit just saved, not the amount that was added.
    call.SetOutput(QStringLiteral("AfterAdjust"), rtl::VarFromCurrency(after));
    call.RowsAffected = 1;
}

// The stay's HospSign from one value to another as one conditional update, with its history.
void MoveStay(QSqlDatabase& db, const QString& hospID, int from, int to,
              std::vector<QPair<QString, QVariant>> also, const CallerInfo& caller, const QDateTime& now,
              const QString& refusal)
{
    // `also` is taken by value, so OpID is added without touching the caller's list.
    also.emplace_back(QStringLiteral("OpID"), caller.OpID);
    // The update is keyed on HospID and conditioned on HospSign still being `from`. The refusal
    // text is handed to ChangeState for the case where the row no longer matches. The sign history
    // is written only after this call.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_Patient"),
                                    QStringLiteral("HospSign"),
                                    {QStringLiteral("HospID")},
                                    {hospID},
                                    from,
                                    to,
                                    std::move(also),
                                    refusal});
    WriteSignHistory(db, hospID, from, to, caller, now);
}

// The checks come in this order: lock, caller's ward, non-empty target different from the current
// ward, target is a ward in Sys_Office, no pending transfer, HospSign is SignOnWard. After that
// the stay moves to SignTransfer and the transfer row is inserted.
void OfficeChangeApply(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    const QString target = Text(call.Input(QStringLiteral("InOfficeID")));
    const LockedStay stay = LockStay(db, hospID);
    if (!SameOffice(call.Caller.OfficeID, stay.Ward))
        Refuse(QStringLiteral("住院号 %1 不是本病区的病人，不能申请转科").arg(hospID));
    if (target.isEmpty())
        Refuse(QStringLiteral("请选择转入病区"));
    if (SameOffice(target, stay.Ward))
        Refuse(QStringLiteral("住院号 %1 已在该病区，不能转入本病区").arg(hospID));
    QSqlQuery o = RunSql(db, QStringLiteral("SELECT OfficeID, OfficeUse FROM Sys_Office WHERE OfficeID = ?"),
                         {target}, QStringLiteral("读取科室失败"));
    // A missing office and an office whose OfficeUse is not exactly "200" get the same refusal.
    if (!o.next() || o.value(1).toString() != u"200")
        Refuse(QStringLiteral("%1 不是住院病区，不能转入").arg(target));
    // The stored target is the id as Sys_Office returns it, not the caller's text.
    const QString inOffice = o.value(0).toString();
    o.finish();
    // Because the stay is already locked, two concurrent applications cannot both find no pending
    // transfer.
    if (FindPending(db, hospID).ChangeID != 0)
        Refuse(QStringLiteral("住院号 %1 已有一个待接收的转科申请").arg(hospID));
    if (stay.Sign != SignOnWard)
        Refuse(QStringLiteral("住院号 %1 的状态是“%2”，不能申请转科").arg(hospID, SignName(stay.Sign)));

    const QDateTime now = Now();
    MoveStay(db, hospID, SignOnWard, SignTransfer, {}, call.Caller, now,
             QStringLiteral("住院号 %1 的状态已改变，不能申请转科").arg(hospID));
    // OutOfficeID and OutBedID keep the ward and bed the patient leaves. ChangeSign 0 marks the
    // row as pending.
    RunSql(
        db,
        QStringLiteral("INSERT INTO Hosp_OfficeChange (ChangeID, HospID, OutOfficeID, OutBedID, InOfficeID, "
                       "ChangeSign, ApplyOpID, ApplyTime) VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
        {TakeCount(db, QStringLiteral("Hosp_OfficeChange")), hospID, stay.Ward, stay.Bed, inOffice,
         call.Caller.OpID, SqlTime(now)},
        QStringLiteral("保存转科申请失败"));
    call.RowsAffected = 1;
}

// Only the ward named as InOfficeID may accept. The transfer row goes from ChangeSign 0 to 1,
// stamped with who accepted it and when. Then the stay goes from SignTransfer back to SignOnWard,
// now under the new ward with an empty BedID.
void OfficeChangeAccept(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    const LockedStay stay = LockStay(db, hospID);
    const PendingTransfer pending = FindPending(db, hospID);
    if (pending.ChangeID == 0)
        Refuse(QStringLiteral("住院号 %1 没有待接收的转科申请").arg(hospID));
    if (!SameOffice(call.Caller.OfficeID, pending.InOfficeID))
        Refuse(QStringLiteral("住院号 %1 申请转入病区 %2，只能由该病区接收").arg(hospID, pending.InOfficeID));

    const QDateTime now = Now();
    ChangeState(db, StateTransition{QStringLiteral("Hosp_OfficeChange"),
                                    QStringLiteral("ChangeSign"),
                                    {QStringLiteral("ChangeID")},
                                    {pending.ChangeID},
                                    0,
                                    1,
                                    {{QStringLiteral("AcceptOpID"), call.Caller.OpID},
                                     {QStringLiteral("AcceptTime"), SqlTime(now)}},
                                    QStringLiteral("住院号 %1 的转科申请已被接收或取消").arg(hospID)});
    // The new ward gives its own bed; the old ward's orders stay with the old ward.
    MoveStay(
        db, hospID, SignTransfer, SignOnWard,
        {{QStringLiteral("OfficeID"), pending.InOfficeID}, {QStringLiteral("BedID"), QStringLiteral("")}},
        call.Caller, now,
        QStringLiteral("住院号 %1 的状态是“%2”，不能接收转科").arg(hospID, SignName(stay.Sign)));
    call.RowsAffected = 1;
}

// Only the applying ward may cancel. The transfer row goes from ChangeSign 0 to 2, stamped with
// who cancelled it and when. The stay returns to SignOnWard and keeps its OfficeID and BedID.
void OfficeChangeCancel(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    const LockedStay stay = LockStay(db, hospID);
    const PendingTransfer pending = FindPending(db, hospID);
    if (pending.ChangeID == 0)
        Refuse(QStringLiteral("住院号 %1 没有待接收的转科申请").arg(hospID));
    if (!SameOffice(call.Caller.OfficeID, pending.OutOfficeID))
        Refuse(QStringLiteral("只有申请转科的病区可以取消转科（住院号 %1）").arg(hospID));

    const QDateTime now = Now();
    ChangeState(db, StateTransition{QStringLiteral("Hosp_OfficeChange"),
                                    QStringLiteral("ChangeSign"),
                                    {QStringLiteral("ChangeID")},
                                    {pending.ChangeID},
                                    0,
                                    2,
                                    {{QStringLiteral("CancelOpID"), call.Caller.OpID},
                                     {QStringLiteral("CancelTime"), SqlTime(now)}},
                                    QStringLiteral("住院号 %1 的转科申请已被接收或取消").arg(hospID)});
    MoveStay(db, hospID, SignTransfer, SignOnWard, {}, call.Caller, now,
             QStringLiteral("住院号 %1 的状态是“%2”，不能取消转科").arg(hospID, SignName(stay.Sign)));
    call.RowsAffected = 1;
}

// What the ward may change on a baby's row once it is written.
const QStringList& BabyFields()
{
    // Built once on first use and shared by every update that passes through HospBabyRule.
    static const QStringList fields{QStringLiteral("BedID"),  QStringLiteral("BabyName"),
                                    QStringLiteral("Sex"),    QStringLiteral("BirthTime"),
                                    QStringLiteral("Weight"), QStringLiteral("Memo")};
    return fields;
}

// On an insert the mother's id is the new value. On an update or delete it is the stored one, and
// an update that changes HospID is refused first, so both values agree. The mother's row is
// locked. Non-administrators must belong to her ward, and her stay must hold a bed. Deletes need
// only those checks.
void HospBabyRule(TableRuleChange& c)
{
    if (c.IsUpdate() && c.Changes(QStringLiteral("HospID")))
        c.Refuse(QStringLiteral("婴儿登记不能改到其他母亲"));
    const QString mother =
        Text(c.IsInsert() ? c.Value(QStringLiteral("HospID")) : c.Stored(QStringLiteral("HospID")));
    QSqlQuery q(c.Connection());
    q.prepare(QStringLiteral("SELECT HospSign, OfficeID FROM Hosp_Patient WHERE HospID = ?") + c.ForUpdate());
    q.addBindValue(mother);
    // A failed query is refused with the read-failure message and does not fall through to the row
    // checks.
    if (!q.exec())
        c.Refuse(QStringLiteral("读取住院病人失败"));
    if (!q.next())
        c.Refuse(QStringLiteral("母亲住院号 %1 不存在").arg(mother));
    const int sign = q.value(0).toInt();
    const QString ward = q.value(1).toString();
    q.finish();
    const CallerInfo& caller = c.Caller();
    if (!caller.IsAdmin) {
        if (!SameOffice(caller.OfficeID, ward))
            c.Refuse(QStringLiteral("只有母亲所在病区或管理员可以登记婴儿（住院号 %1）").arg(mother));
        if (!HoldsBed(sign))
            c.Refuse(QStringLiteral("住院号 %1 的状态是“%2”，不能登记婴儿").arg(mother, SignName(sign)));
    }
    if (c.IsDelete())
        return;
    if (Text(c.Value(QStringLiteral("BabyName"))).isEmpty())
        c.Refuse(QStringLiteral("请输入婴儿姓名"));
    const rtl::Variant weight = c.Value(QStringLiteral("Weight"));
    // A null weight passes. A weight of -0.5 is refused.
    if (!rtl::VarIsNull(weight) && weight.toDouble() < 0)
        c.Refuse(QStringLiteral("体重不能为负数"));
    if (c.IsInsert()) {
        // On an insert, BabyID is always set from the Hosp_Baby counter, whatever value the client
        // sent.
        c.Set(QStringLiteral("BabyID"), TakeCount(c.Connection(), QStringLiteral("Hosp_Baby")));
        return;
    }
    // Reached only by updates. A change to any field outside BabyFields is refused, and the
    // message names the field.
    c.LimitTo(BabyFields(), QStringLiteral("婴儿登记的 %1 不能修改"));
}

} // namespace

} // namespace ozyserver::hosp::ward

namespace ozyserver::hosp {

// Registers four write procedures under their command names and the table rule under the name
// "HospBabyRule".
void RegisterWardBusiness(DataServices& services)
{
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_CreditAdjust_Add"), ward::CreditAdjustAdd);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_OfficeChange_Apply"), ward::OfficeChangeApply);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_OfficeChange_Accept"),
                           ward::OfficeChangeAccept);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_OfficeChange_Cancel"),
                           ward::OfficeChangeCancel);
    services.RegisterTableRule(QStringLiteral("HospBabyRule"), ward::HospBabyRule);
}

} // namespace ozyserver::hosp
