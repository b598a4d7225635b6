/*
 * Carries out HospSign transitions. ChangeSign looks up the SignRules row for the requested target
 * and reads the patient row with ForUpdate(db). It then checks the caller's right against the
 * stored ward, the source sign and, where the rule asks, that no settlement exists. For stored
 * rules it updates HospSign through ChangeState, together with OpID and possibly OutDate or BedID.
 * For the settlement marks 4 and 5 only the history is written. Both kinds of call add one
 * Hosp_PatientSign row through WriteSignHistory.
 */
#include "services/Hosp/Patients/PatientSigns.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/WriteLock.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::hosp {

namespace {

bool MayAct(const SignRule& rule, const CallerInfo& caller, const QString& ward)
{
    switch (rule.Actor) {
    case SignActor::WardOrAdmin:
        // The ward match ignores case; IsAdmin is looked at only for WardOrAdmin rules, the other
        // actors are decided by access codes alone.
        return caller.IsAdmin || caller.OfficeID.compare(ward, Qt::CaseInsensitive) == 0;
    case SignActor::Admission:
        return caller.HaveAccess(QStringLiteral("5010"));
    case SignActor::Cashier:
        // A holder of 5010 may also open and close the settlement dialog.
        return caller.HaveAccess(QStringLiteral("5030")) || caller.HaveAccess(QStringLiteral("5010"));
    }
    return false;
}

QString ActorText(SignActor actor)
{
    switch (actor) {
    case SignActor::WardOrAdmin:
        return QStringLiteral("只有病人所在病区或管理员可以");
    case SignActor::Admission:
        return QStringLiteral("需要入出院管理权限（5010）才能");
    case SignActor::Cashier:
        return QStringLiteral("需要住院收费权限（5030）才能");
    }
    return {};
}

// A settlement holds lines of the stay: the settlement procedures clear HospFeeID when they
// cancel one, so a line still carrying it belongs to a valid settlement. A settlement record
// (Hosp_FeeMaster, where the money module is installed) that is settled (FeeSign 1) or on
// account (3), not cancelled (2), counts as well, lines or not.
bool HasSettlement(QSqlDatabase& db, const QString& hospID)
{
    // One fee line with a non-empty HospFeeID is enough; LIMIT 1 stops at the first.
    QSqlQuery q = RunSql(
        db, QStringLiteral("SELECT 1 FROM Hosp_FeeDetail WHERE HospID = ? AND HospFeeID <> '' LIMIT 1"),
        {hospID}, QStringLiteral("读取费用明细失败"));
    if (q.next())
        return true;
    // The finished result is released before the next statement runs on the same connection.
    q.finish();
    // Whether the money module's table is there: a failing statement would end a PostgreSQL
    // transaction, so the catalogue is asked first.
    QSqlQuery t =
        RunSql(db,
               IsSqlite(db) ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                             "name = 'Hosp_FeeMaster' COLLATE NOCASE")
                            : QStringLiteral("SELECT 1 WHERE to_regclass('hosp_feemaster') IS NOT NULL"),
               {}, QStringLiteral("读取结算记录失败"));
    // With no Hosp_FeeMaster table, only the fee lines decide.
    if (!t.next())
        return false;
    t.finish();
    QSqlQuery m = RunSql(
        db, QStringLiteral("SELECT 1 FROM Hosp_FeeMaster WHERE HospID = ? AND FeeSign IN (1, 3) LIMIT 1"),
        {hospID}, QStringLiteral("读取结算记录失败"));
    return m.next();
}

// Another stay on the ward holding the bed (a recalled patient's bed may have been given away).
bool BedTaken(QSqlDatabase& db, const QString& hospID, const QString& ward, const QString& bed)
{
    // A stay without a bed never conflicts.
    if (bed.isEmpty())
        return false;
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT 1 FROM Hosp_Patient WHERE OfficeID = ? AND BedID = ? AND HospID <> ? "
                              "AND HospSign IN (0, 1, 2, 3, 9)"),
               {ward, bed, hospID}, QStringLiteral("读取床位失败"));
    return q.next();
}

void ChangeSign(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    // A target of 0 has no row in the table, so a stay can never be sent back to SignAdmitted
    // through this procedure.
    const int to = call.Input(QStringLiteral("NewSign")).toInt();
    const auto& rules = SignRules();
    const auto rule =
        std::find_if(rules.begin(), rules.end(), [to](const SignRule& r) { return r.To == to; });
    // Transfer is tested before the lookup because it has no row in the table and would otherwise
    // get the generic "invalid sign" refusal.
    if (to == SignTransfer)
        Refuse(QStringLiteral("转科请使用申请转科"));
    if (rule == rules.end())
        Refuse(QStringLiteral("病人状态 %1 无效").arg(to));

    // The sign, ward and bed come from the stored row, read with ForUpdate(db), and not from the
    // client's input.
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT HospSign, OfficeID, BedID FROM Hosp_Patient WHERE HospID = ?") + ForUpdate(db),
        {hospID}, QStringLiteral("读取住院病人失败"));
    if (!q.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    const int from = q.value(0).toInt();
    const QString ward = q.value(1).toString();
    const QString bed = q.value(2).toString();
    q.finish();
    if (!MayAct(*rule, call.Caller, ward))
        Refuse(QStringLiteral("%1%2（住院号 %3）").arg(ActorText(rule->Actor), rule->Action, hospID));
    // The settlement dialog opens and closes only on a stay whose discharge the ward applied for.
    if (!rule->From.contains(from) && (to == SignFeeOpened || to == SignFeeClosed))
        Refuse(NotSettleableText(hospID, from));
    if (!rule->From.contains(from))
        Refuse(QStringLiteral("住院号 %1 的状态是“%2”，不能%3").arg(hospID, SignName(from), rule->Action));
    // Only the recall row sets NeedsNoSettlement, so a stay with a settled or on-account
    // settlement cannot be recalled.
    if (rule->NeedsNoSettlement && HasSettlement(db, hospID))
        Refuse(QStringLiteral("住院号 %1 已结算，不能%2").arg(hospID, rule->Action));

    // The same timestamp goes into OutDate and the history row, so the two agree to the second.
    const QDateTime now = Now();
    if (rule->Stored) {
        std::vector<QPair<QString, QVariant>> also{{QStringLiteral("OpID"), call.Caller.OpID}};
        if (rule->SetsOutDate)
            also.emplace_back(QStringLiteral("OutDate"), SqlTime(now));
        // A null QVariant clears OutDate; only recall does this.
        if (rule->ClearsOutDate)
            also.emplace_back(QStringLiteral("OutDate"), QVariant());
        // A recall comes from 3 or 10, and meanwhile the bed may have been given to another stay;
        // then the recalled stay returns with no bed rather than sharing it.
        if (to == SignRecalled && BedTaken(db, hospID, ward, bed))
            also.emplace_back(QStringLiteral("BedID"), QStringLiteral(""));
        // ChangeState is given `from` as the expected old value, so if another call moved the stay
        // in between, the update fails with the last message.
        ChangeState(
            db, StateTransition{QStringLiteral("Hosp_Patient"),
                                QStringLiteral("HospSign"),
                                {QStringLiteral("HospID")},
                                {hospID},
                                from,
                                to,
                                also,
                                QStringLiteral("住院号 %1 的状态已改变，不能%2").arg(hospID, rule->Action)});
    }
    WriteSignHistory(db, hospID, from, to, call.Caller, now);
    // One row is reported even for the settlement marks that change nothing in Hosp_Patient.
    call.RowsAffected = 1;
}

} // namespace

const QList<SignRule>& SignRules()
{
    // Fields follow SignRule's order: To, From, Actor, Stored, SetsOutDate, ClearsOutDate,
    // NeedsNoSettlement, Action. ChangeSign takes the first row whose To matches. Example:
    // applying for discharge (3) is allowed only from on ward (1), by the ward or an
    // administrator, and sets OutDate to now.
    static const QList<SignRule> rules{
        {SignOnWard,
         {SignAdmitted, SignRecalled},
         SignActor::WardOrAdmin,
         true,
         false,
         false,
         false,
         QStringLiteral("接收入院")},
        {SignDischargeApplied,
         {SignOnWard},
         SignActor::WardOrAdmin,
         true,
         true,
         false,
         false,
         QStringLiteral("申请出院")},
        {SignDischargeAudited,
         {SignDischargeApplied},
         SignActor::Admission,
         true,
         false,
         false,
         false,
         QStringLiteral("审核出院")},
        {SignRecalled,
         {SignDischargeApplied, SignDischargeAudited},
         SignActor::Admission,
         true,
         false,
         true,
         true,
         QStringLiteral("出院召回")},
        {SignFeeOpened,
         {SignDischargeApplied, SignDischargeAudited},
         SignActor::Cashier,
         false,
         false,
         false,
         false,
         QStringLiteral("开始结算")},
        {SignFeeClosed,
         {SignDischargeApplied, SignDischargeAudited},
         SignActor::Cashier,
         false,
         false,
         false,
         false,
         QStringLiteral("结束结算")},
    };
    return rules;
}

void WriteSignHistory(QSqlDatabase& db, const QString& hospID, int from, int to, const CallerInfo& caller,
                      const QDateTime& when)
{
    // TakeCount draws the SignID from the counter named Hosp_PatientSign on the same connection.
    const qint64 id = TakeCount(db, QStringLiteral("Hosp_PatientSign"));
    RunSql(db,
           QStringLiteral("INSERT INTO Hosp_PatientSign (SignID, HospID, FromSign, NewSign, OfficeID, OpID, "
                          "SignTime) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {id, hospID, from, to, caller.OfficeID, caller.OpID, SqlTime(when)},
           QStringLiteral("保存状态记录失败"));
}

void RegisterPatientSigns(DataServices& services)
{
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Patient_ChangeSign"), ChangeSign);
}

} // namespace ozyserver::hosp
