/*
 * Holds the table rule for Hosp_Operation rows and the procedure that submits them. On insert the
 * rule checks the stay in Hosp_Patient, copies its bed and patient name, draws the next
 * OperationID and starts OperationSign at 0. On update or delete it requires OperationSign 0 and
 * the stored applicant, and an update may only touch a fixed list of clinical columns. Submit
 * locks the row, repeats the applicant and state checks, then moves OperationSign from 0 to 1 and
 * stamps the submitter and time.
 */
#include "services/Hosp/Forms/Operations.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/TableRules.h"
#include "core/WriteLock.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::hosp::forms {

namespace {

bool SameOperator(const QString& a, const QString& b)
{
    // Operator IDs compare without regard to case, so "ab" and "AB" count as the same applicant in
    // both the rule and Submit.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void OperationRule(TableRuleChange& c)
{
    // On insert, the HospID sent by the client picks the stay. Every later check in this function
    // reads the row as stored.
    if (c.IsInsert()) {
        const QString hospID = Text(c.Value(QStringLiteral("HospID")));
        if (hospID.isEmpty())
            c.Refuse(QStringLiteral("请指定住院号"));
        QSqlQuery q =
            RunSql(c.Connection(),
                   QStringLiteral("SELECT HospSign, BedID, PatientName FROM Hosp_Patient WHERE HospID = ?"),
                   {hospID}, QStringLiteral("读取住院病人失败"));
        if (!q.next())
            c.Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
        // Only a stay whose HospSign passes HoldsBed may get a surgery application. The refusal
        // names the stay's sign through SignName.
        if (!HoldsBed(q.value(0).toInt()))
            c.Refuse(QStringLiteral("病人 %1 %2，不能申请手术").arg(hospID, SignName(q.value(0).toInt())));
        // BedID and PatientName are always taken from the stay, whatever the client sent.
        c.Set(QStringLiteral("BedID"), q.value(1).toString());
        c.Set(QStringLiteral("PatientName"), q.value(2).toString());
        // OperationID is drawn from the Hosp_Operation counter and never comes from the client.
        c.Set(QStringLiteral("OperationID"), TakeCount(c.Connection(), QStringLiteral("Hosp_Operation")));
        c.Set(QStringLiteral("OperationSign"), 0);
        return;
    }
    // Update and delete are both judged on the stored OperationSign and ApplyOpID, so sending
    // other values in the change cannot get past these checks.
    const qint64 id = rtl::VarToInt64(c.Stored(QStringLiteral("OperationID")));
    if (rtl::VarToInt(c.Stored(QStringLiteral("OperationSign"))) != 0)
        c.Refuse(QStringLiteral("手术申请 %1 已提交，不能修改或删除").arg(id));
    if (!SameOperator(Text(c.Stored(QStringLiteral("ApplyOpID"))), c.Caller().OpID))
        c.Refuse(QStringLiteral("手术申请 %1 只能由申请人修改或删除").arg(id));
    // A delete stops after the two checks above. An update that changes any column outside this
    // list is refused, and the message names that column.
    if (c.IsUpdate())
        c.LimitTo({QStringLiteral("Diagnosis"), QStringLiteral("OperationName"),
                   QStringLiteral("OperationLevel"), QStringLiteral("Anesthesia"),
                   QStringLiteral("OperationDate"), QStringLiteral("Surgeon"), QStringLiteral("Assistant"),
                   QStringLiteral("Memo"), QStringLiteral("DoctorID"), QStringLiteral("DoctorName")},
                  QStringLiteral("手术申请的 %1 不能修改"));
}

// An empty or null OperationID becomes 0, which finds no row and is refused. The row is read with
// the lock text from ForUpdate, so two submits of the same form cannot interleave between the
// check and the change.
void OperationSubmit(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const rtl::Variant input = call.Input(QStringLiteral("OperationID"));
    const qint64 id = rtl::VarIsEmptyOrNull(input) ? 0 : rtl::VarToInt64(input);
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT ApplyOpID, OperationSign FROM Hosp_Operation WHERE OperationID = ?") +
                   ForUpdate(db),
               {id}, QStringLiteral("读取手术申请失败"));
    if (!q.next())
        Refuse(QStringLiteral("手术申请 %1 不存在").arg(id));
    const QString applicant = q.value(0).toString();
    const int sign = q.value(1).toInt();
    // The result set is closed before ChangeState runs its own statement on the same connection.
    q.finish();
    if (!SameOperator(applicant, call.Caller.OpID))
        Refuse(QStringLiteral("手术申请 %1 只能由申请人提交").arg(id));
    if (sign != 0)
        Refuse(QStringLiteral("手术申请 %1 已提交").arg(id));
    // The transition from 0 to 1 also stamps SubmitOpID and SubmitTime. Its message is the same
    // "already submitted" text used in the check above.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_Operation"),
                                    QStringLiteral("OperationSign"),
                                    {QStringLiteral("OperationID")},
                                    {id},
                                    0,
                                    1,
                                    {{QStringLiteral("SubmitOpID"), call.Caller.OpID},
                                     {QStringLiteral("SubmitTime"), SqlTime(Now())}},
                                    QStringLiteral("手术申请 %1 已提交").arg(id)});
    // Each call submits exactly one form.
    call.RowsAffected = 1;
}

} // namespace

void RegisterOperations(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("HospOperationRule"), OperationRule);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Operation_Submit"), OperationSubmit);
}

} // namespace ozyserver::hosp::forms
