/*
 * Holds the table rule of Hosp_Patient and two row handlers. HospPatientRule runs on each change
 * to a patient row. It refuses inserts and deletes, then reads the stored row with ForUpdate to
 * get its sign and ward. A non-administrator may change only their own ward's patients below sign
 * 2. The change is limited to WardFields, a new bed is checked with CheckBed, and OpID is set to
 * the session's. OfficeHelp and OfficeBedMy answer from the session's office alone.
 */
#include "services/Hosp/Patients/PatientTables.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/DataValues.h"
#include "core/TableRules.h"
#include "core/procedures/HandlerRows.h"
#include "core/procedures/Money.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::hosp {

namespace {

using da::TDADataType;

// What the ward may change on its patient's record; OpID is written by the rule.
const QStringList& WardFields()
{
    static const QStringList fields{
        QStringLiteral("PatientName"), QStringLiteral("Sex"),          QStringLiteral("Age"),
        QStringLiteral("Birthday"),    QStringLiteral("IDCode"),       QStringLiteral("CardCode"),
        QStringLiteral("Phone"),       QStringLiteral("Address"),      QStringLiteral("UnitName"),
        QStringLiteral("Contact"),     QStringLiteral("ContactPhone"), QStringLiteral("BedID"),
        QStringLiteral("DoctorID"),    QStringLiteral("NurseLevel"),   QStringLiteral("ICD10"),
        QStringLiteral("SickName"),    QStringLiteral("Memo"),         QStringLiteral("OpID")};
    return fields;
}

void CheckBed(TableRuleChange& c, const QString& hospID, const QString& ward)
{
    // Clearing the bed needs no check.
    const QString bed = Text(c.Value(QStringLiteral("BedID")));
    if (bed.isEmpty())
        return;
    // The bed's row is the lock two nurses assigning it at once queue on.
    QSqlQuery b(c.Connection());
    // The bed row is read with ForUpdate, so two nurses assigning the same bed queue on it.
    b.prepare(QStringLiteral("SELECT StopSign FROM Hosp_Bed WHERE OfficeID = ? AND BedID = ?") +
              c.ForUpdate());
    b.addBindValue(ward);
    b.addBindValue(bed);
    if (!b.exec())
        c.Refuse(QStringLiteral("读取床位失败"));
    // A missing bed and a stopped one (StopSign not 0) get the same refusal.
    if (!b.next() || b.value(0).toInt() != 0)
        c.Refuse(QStringLiteral("床位 %1 不存在或已停用").arg(bed));
    b.finish();
    QSqlQuery p(c.Connection());
    // The stay itself is excluded, so saving its current bed again passes; only stays in signs 0,
    // 1, 2, 3 or 9 hold a bed.
    p.prepare(
        QStringLiteral("SELECT HospID, PatientName FROM Hosp_Patient WHERE OfficeID = ? AND BedID = ? AND "
                       "HospID <> ? AND HospSign IN (0, 1, 2, 3, 9)"));
    p.addBindValue(ward);
    p.addBindValue(bed);
    p.addBindValue(hospID);
    if (!p.exec())
        c.Refuse(QStringLiteral("读取床位失败"));
    if (p.next())
        c.Refuse(QStringLiteral("床位 %1 已有病人 %2（%3）")
                     .arg(bed, p.value(1).toString(), p.value(0).toString()));
}

void HospPatientRule(TableRuleChange& c)
{
    if (c.IsInsert())
        c.Refuse(QStringLiteral("住院病人只能通过入院登记产生"));
    if (c.IsDelete())
        c.Refuse(QStringLiteral("住院病人不能删除"));
    // The key comes from the stored row, not from the new values.
    const QString hospID = Text(c.Stored(QStringLiteral("HospID")));
    QSqlQuery q(c.Connection());
    // The read takes ForUpdate, the same form ChangeSign uses for this row, so an edit and a sign
    // change on one patient do not interleave.
    q.prepare(QStringLiteral("SELECT HospSign, OfficeID FROM Hosp_Patient WHERE HospID = ?") + c.ForUpdate());
    q.addBindValue(hospID);
    if (!q.exec() || !q.next())
        c.Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    const int sign = q.value(0).toInt();
    const QString ward = q.value(1).toString();
    q.finish();
    const CallerInfo& caller = c.Caller();
    // Administrators skip both checks. Others may edit only their ward's stays in sign 0 or 1;
    // e.g. a recalled stay (9) can be edited only by an administrator.
    if (!caller.IsAdmin) {
        if (caller.OfficeID.compare(ward, Qt::CaseInsensitive) != 0)
            c.Refuse(QStringLiteral("住院号 %1 不是本病区的病人，不能修改").arg(hospID));
        if (sign >= SignTransfer)
            c.Refuse(QStringLiteral("住院号 %1 的状态是“%2”，不能修改").arg(hospID, SignName(sign)));
    }
    c.LimitTo(WardFields(), QStringLiteral("住院病人的 %1 只能通过相应的业务修改"));
    // CheckBed runs only when BedID is among the changed values.
    if (c.Changes(QStringLiteral("BedID")))
        CheckBed(c, hospID, ward);
    // OpID always becomes the session's operator, whatever the client sent.
    c.Set(QStringLiteral("OpID"), caller.OpID);
}

// One row: the caller's office when it is a ward, else empty (every ward).
void OfficeHelp(HandlerTableCall& call)
{
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT OfficeUse FROM Sys_Office WHERE OfficeID = ?"),
                         {call.Caller.OfficeID}, QStringLiteral("读取科室失败"));
    const bool ward = q.next() && q.value(0).toString() == u"200";
    // Exactly one row is returned whatever the lookup finds; an empty value stands for every ward.
    call.Rows.AddText(ward ? call.Caller.OfficeID : QString());
    call.Rows.EndRow();
}

// The beds of the session's office, whatever the parameter names.
void OfficeBedMy(HandlerTableCall& call)
{
    QSqlDatabase db = call.Db.Connection();
    // The LEFT JOIN keeps free beds with null patient columns; stopped beds are left out, and only
    // stays in 0, 1, 2, 3 or 9 fill a bed.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT b.BedID, b.BedName, b.RoomName, b.BedPrice, p.HospID, p.PatientName, "
                              "p.Sex, p.HospSign FROM Hosp_Bed b LEFT JOIN Hosp_Patient p ON p.OfficeID = "
                              "b.OfficeID AND p.BedID = b.BedID AND p.HospSign IN (0, 1, 2, 3, 9) WHERE "
                              "b.OfficeID = ? AND b.StopSign = 0 ORDER BY b.BedID"),
               {call.Caller.OfficeID}, QStringLiteral("读取床位失败"));
    AddQueryRows(call, q);
}

} // namespace

void RegisterPatientTables(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("HospPatientRule"), HospPatientRule);
    services.RegisterTableHandler(QStringLiteral("HospOfficeHelp"), OfficeHelp);
    services.RegisterTableHandler(QStringLiteral("HospOfficeBedMy"), OfficeBedMy);
}

} // namespace ozyserver::hosp
