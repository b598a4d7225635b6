/*
 * Runs the life of an inpatient apply form built from a fee group: checking and adding it, setting
 * its order sequence numbers, executing or cancelling it, and reading forms for printing.
 * ReadRequest checks and locks the stay, then loads the group and its listed lines. Check and Add
 * both call it, so they refuse the same inputs. Add books one fee line per listed group line
 * through BookFeeLine, links each one in Hosp_ApplyLine, and writes the master row with the summed
 * amount. The later procedures lock the master row through LockForm and act only while its
 * ExecSign is ApplyOpen.
 */
#include "services/Hosp/Forms/ApplyForms.h"

#include "services/Hosp/Fees/FeeLines.h"
#include "services/Hosp/Patients/HospCommon.h"

#include "core/DataValues.h"
#include "core/WriteLock.h"
#include "core/procedures/HandlerRows.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

#include <map>
#include <set>

namespace ozyserver::hosp::forms {

namespace {

bool SameOffice(const QString& a, const QString& b)
{
    // An empty office equals only another empty one.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A whole number the client sent as text: digits only, no sign, no blanks inside.
bool ParseID(const QString& text, qint64& id)
{
    // Eighteen digits is at most 999999999999999999, which fits in qint64, so toLongLong cannot
    // overflow. Leading zeros are allowed: "007" gives 7. A failure leaves id unchanged.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    id = text.toLongLong();
    return true;
}

// The comma list of group lines; refuses anything but distinct whole numbers.
std::vector<qint64> DetailIDs(const QString& list)
{
    std::vector<qint64> ids;
    std::set<qint64> seen;
    // An empty list splits into a single empty entry and is refused, so at least one id is
    // required. Example: "3, 5" passes, "3,,5" refuses the empty entry and "3,5,3" refuses the
    // second 3.
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString entry = part.trimmed();
        qint64 id = 0;
        if (!ParseID(entry, id))
            Refuse(QStringLiteral("申请单明细列表格式不正确：%1").arg(list));
        if (!seen.insert(id).second)
            Refuse(QStringLiteral("申请单明细 %1 重复").arg(id));
        ids.push_back(id);
    }
    return ids;
}

struct GroupLine
{
    // One listed group line, with the item's name, unit, price and stop state as they are read
    // now, joined with the quantity the group gives.
    qint64 DetailID = 0;
    qint64 FeeID = 0;
    QString FeeName, Specs, Unit, StatTypeID;
    rtl::Currency Price, Quan;
    bool Stopped = false;
};

struct Request
{
    QString HospID;
    QString Ward; // the stay's ward, the caller's office
    qint64 GroupID = 0;
    QString GroupName;
    QString RecTypeID;
    QString ExecOfficeID;
    QDateTime CheckDate;
    QString ApplyMemo;
    int ApplySign = 0;
    std::vector<GroupLine> Lines; // the listed lines, in group order
};

// Everything Check and Add refuse, read and locked in the caller's transaction: the stay's
// row is locked so that two forms of one stay are checked one after the other.
Request ReadRequest(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    Request r;
    r.HospID = Text(call.Input(QStringLiteral("HospID")));
    if (r.HospID.isEmpty())
        Refuse(QStringLiteral("请指定住院号"));
    // The stay's row stays locked until the commit, which keeps a second form for the same stay
    // from being checked alongside this one.
    QSqlQuery stay = RunSql(
        db, QStringLiteral("SELECT HospSign, OfficeID FROM Hosp_Patient WHERE HospID = ?") + ForUpdate(db),
        {r.HospID}, QStringLiteral("读取住院病人失败"));
    if (!stay.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(r.HospID));
    const int sign = stay.value(0).toInt();
    r.Ward = stay.value(1).toString();
    stay.finish();
    // Only a stay on the ward or being transferred may get a form.
    if (sign != SignOnWard && sign != SignTransfer)
        Refuse(QStringLiteral("病人 %1 %2，不能开申请单").arg(r.HospID, SignName(sign)));
    // An admin may open a form for any ward; anyone else only for their own office.
    if (!call.Caller.IsAdmin && !SameOffice(r.Ward, call.Caller.OfficeID))
        Refuse(QStringLiteral("病人 %1 不在本病区，不能开申请单").arg(r.HospID));

    const rtl::Variant group = call.Input(QStringLiteral("GroupID"));
    // A missing GroupID becomes 0 and goes through the same lookup, so it is refused unless a
    // group 0 exists.
    r.GroupID = rtl::VarIsEmptyOrNull(group) ? 0 : rtl::VarToInt64(group);
    QSqlQuery g = RunSql(db,
                         QStringLiteral("SELECT m.GroupName, m.RecTypeID, COALESCE(t.ExecOfficeID, '') FROM "
                                        "Base_FeeGroupMaster m LEFT JOIN Base_RecipeType t ON t.RecTypeID = "
                                        "m.RecTypeID WHERE m.GroupID = ?"),
                         {r.GroupID}, QStringLiteral("读取组套失败"));
    if (!g.next())
        Refuse(QStringLiteral("组套 %1 不存在").arg(r.GroupID));
    r.GroupName = g.value(0).toString();
    r.RecTypeID = g.value(1).toString();
    r.ExecOfficeID = g.value(2).toString();
    g.finish();
    // A group whose recipe type is missing, or has no executing office, comes back as '' through
    // the LEFT JOIN and COALESCE, and is refused.
    if (r.ExecOfficeID.isEmpty())
        Refuse(QStringLiteral("组套 %1 的类别没有执行科室").arg(r.GroupName));

    const rtl::Variant check = call.Input(QStringLiteral("CheckDate"));
    if (rtl::VarIsEmptyOrNull(check))
        Refuse(QStringLiteral("请输入检查时间"));
    r.CheckDate = rtl::VarToDateTime(check);
    if (!r.CheckDate.isValid())
        Refuse(QStringLiteral("检查时间不正确"));
    // Milliseconds are dropped, so the time that IsDuplicate matches and Add stores has whole
    // seconds. Example: 10:30:15.420 becomes 10:30:15.
    r.CheckDate = r.CheckDate.addMSecs(-r.CheckDate.time().msec());
    r.ApplyMemo = Text(call.Input(QStringLiteral("ApplyMemo")));
    const rtl::Variant flags = call.Input(QStringLiteral("ApplySign"));
    r.ApplySign = rtl::VarIsEmptyOrNull(flags) ? 0 : rtl::VarToInt(flags);

    const std::vector<qint64> listed = DetailIDs(Text(call.Input(QStringLiteral("DetailIDList"))));
    const std::set<qint64> wanted(listed.begin(), listed.end());
    QSqlQuery lines =
        RunSql(db,
               QStringLiteral(
                   "SELECT g.DetailID, g.FeeID, i.FeeName, i.Spec, i.Unit, i.StatTypeID, i.HPrice, g.Quan, "
                   "i.StopSign FROM Base_FeeGroupDetail g JOIN Base_ItemInfo i ON i.FeeID = g.FeeID "
                   "WHERE g.GroupID = ? ORDER BY ") +
                   GroupLineOrder(),
               {r.GroupID}, QStringLiteral("读取组套明细失败"));
    std::set<qint64> found;
    while (lines.next()) {
        GroupLine l;
        l.DetailID = lines.value(0).toLongLong();
        // Group lines that are not in the list are skipped. The kept lines follow the group's
        // order, not the order of the list.
        if (!wanted.count(l.DetailID))
            continue;
        l.FeeID = lines.value(1).toLongLong();
        l.FeeName = lines.value(2).toString();
        l.Specs = lines.value(3).toString();
        l.Unit = lines.value(4).toString();
        l.StatTypeID = lines.value(5).toString();
        l.Price = CurrencyFromSql(lines.value(6));
        l.Quan = CurrencyFromSql(lines.value(7));
        l.Stopped = lines.value(8).toString() == QLatin1String("7");
        found.insert(l.DetailID);
        r.Lines.push_back(l);
    }
    // An id that belongs to another group, or to no group, refuses the whole request.
    for (const qint64 id : listed)
        if (!found.count(id))
            Refuse(QStringLiteral("明细 %1 不是组套 %2 的项目").arg(id).arg(r.GroupName));
    // Example: a listed line whose item has StopSign "7", or whose group quantity is 0, refuses
    // the request.
    for (const GroupLine& l : r.Lines) {
        if (l.Stopped)
            Refuse(QStringLiteral("项目 %1 已停用").arg(l.FeeName));
        if (l.Quan.Raw() <= 0)
            Refuse(QStringLiteral("项目 %1 的数量应大于 0").arg(l.FeeName));
    }
    return r;
}

bool IsDuplicate(QSqlDatabase& db, const Request& r)
{
    // Only forms that are not cancelled count, so a cancelled form never blocks a new one with the
    // same stay, group and check time.
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT COUNT(*) FROM Hosp_ApplyMaster WHERE HospID = ? AND GroupID = ? "
                       "AND CheckDate = ? AND ExecSign <> ?"),
        {r.HospID, r.GroupID, SqlTime(r.CheckDate), int(ApplyCancelled)}, QStringLiteral("读取申请单失败"));
    // COUNT(*) always gives one row, so the result of next() is not needed.
    q.next();
    return q.value(0).toLongLong() > 0;
}

void ApplyMasterCheck(ProcedureCall& call)
{
    const Request r = ReadRequest(call);
    // Writes nothing. It returns -2 for a duplicate and 0 otherwise, and the stay's lock is held
    // only until this call's transaction ends.
    call.SetOutput(QStringLiteral("ApplyID"), IsDuplicate(call.Connection, r) ? -2 : 0);
}

void ApplyMasterAdd(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Request r = ReadRequest(call);
    // The duplicate check is repeated inside this transaction. An earlier Check call has already
    // released the stay's lock, and only the lock held now keeps another Add from getting in.
    if (IsDuplicate(db, r))
        Refuse(QStringLiteral("病人 %1 在 %2 已有申请单“%3”")
                   .arg(r.HospID, r.CheckDate.toString(QStringLiteral("yyyy-MM-dd HH:mm")), r.GroupName));
    // The ApplyID is taken before any fee line is booked, so each line can carry it.
    const qint64 applyID = TakeCount(db, QStringLiteral("Hosp_ApplyMaster"));
    const QDateTime now = Now();
    rtl::Currency amount;
    for (const GroupLine& l : r.Lines) {
        FeeLine line;
        line.HospID = r.HospID;
        line.OfficeID = r.Ward;
        line.ExecOfficeID = r.ExecOfficeID;
        line.ApplyID = applyID;
        line.FeeID = l.FeeID;
        line.FeeName = l.FeeName;
        line.Specs = l.Specs;
        line.Unit = l.Unit;
        line.StatTypeID = l.StatTypeID;
        line.Price = l.Price;
        line.Quan = l.Quan;
        // Every line gets the same booking time as its FeeDate. SeqID stays 0 until
        // Pro_Hosp_FeeDetail_Set_Seq sets it.
        line.FeeDate = now;
        line.OpID = call.Caller.OpID;
        const qint64 id = BookFeeLine(db, line);
        RunSql(db,
               QStringLiteral("INSERT INTO Hosp_ApplyLine (FeeDetailID, ApplyID, DetailID) VALUES (?, ?, ?)"),
               {id, applyID, l.DetailID}, QStringLiteral("保存申请单明细失败"));
        // Sums the same LineAmount each line stores. Example: 30.00 x 1 and 12.50 x 2 give 55.00.
        amount += LineAmount(l.Price, l.Quan);
    }
    // The master row is written after its lines. ApplyOfficeID is the caller's office, which for
    // an admin can differ from the stay's ward.
    RunSql(db,
           QStringLiteral("INSERT INTO Hosp_ApplyMaster (ApplyID, HospID, GroupID, GroupName, RecTypeID, "
                          "ApplyOfficeID, ExecOfficeID, ApplySign, ApplyMemo, CheckDate, Amount, ApplyOpID, "
                          "ApplyTime, ExecSign) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {applyID, r.HospID, r.GroupID, r.GroupName, r.RecTypeID, call.Caller.OfficeID, r.ExecOfficeID,
            r.ApplySign, r.ApplyMemo, SqlTime(r.CheckDate), CurrencyToSql(amount), call.Caller.OpID,
            SqlTime(now), int(ApplyOpen)},
           QStringLiteral("保存申请单失败"));
    call.SetOutput(QStringLiteral("ApplyID"), applyID);
    call.RowsAffected = 1;
}

struct Form
{
    qint64 ApplyID = 0;
    qint64 GroupID = 0;
    QString ApplyOfficeID;
    QString ExecOfficeID;
    int ExecSign = 0;
};

Form LockForm(QSqlDatabase& db, const rtl::Variant& input)
{
    Form f;
    // A missing ApplyID becomes 0. The master row stays locked until the commit, so procedures on
    // the same form run one after another.
    f.ApplyID = rtl::VarIsEmptyOrNull(input) ? 0 : rtl::VarToInt64(input);
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT GroupID, ApplyOfficeID, ExecOfficeID, ExecSign FROM "
                                        "Hosp_ApplyMaster WHERE ApplyID = ?") +
                             ForUpdate(db),
                         {f.ApplyID}, QStringLiteral("读取申请单失败"));
    if (!q.next())
        Refuse(QStringLiteral("申请单 %1 不存在").arg(f.ApplyID));
    f.GroupID = q.value(0).toLongLong();
    f.ApplyOfficeID = q.value(1).toString();
    f.ExecOfficeID = q.value(2).toString();
    f.ExecSign = q.value(3).toInt();
    return f;
}

QString StateRefusal(const Form& f)
{
    // Any ExecSign other than executed reads as cancelled. The callers use this only when the form
    // is not open.
    return f.ExecSign == ApplyExecuted ? QStringLiteral("申请单 %1 已执行").arg(f.ApplyID)
                                       : QStringLiteral("申请单 %1 已取消").arg(f.ApplyID);
}

void FeeDetailSetSeq(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Form f = LockForm(db, call.Input(QStringLiteral("ApplyID")));
    if (f.ExecSign != ApplyOpen)
        Refuse(StateRefusal(f));
    if (!call.Caller.IsAdmin && !SameOffice(f.ApplyOfficeID, call.Caller.OfficeID))
        Refuse(QStringLiteral("申请单 %1 不是本科室开的").arg(f.ApplyID));

    // Each number is followed by a comma; a last one without it is taken too.
    QString text = Text(call.Input(QStringLiteral("SeqString")));
    // Only one trailing comma is dropped. Example: "1,2,," leaves "1,2,", whose empty last part is
    // refused.
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    std::vector<qint64> numbers;
    if (!text.isEmpty())
        for (const QString& part : text.split(QLatin1Char(','))) {
            qint64 n = 0;
            // Zero and values above 2147483647 are refused. Example: "0" or "-3" refuses the call.
            if (!ParseID(part, n) || n == 0 || n > 0x7fffffff)
                Refuse(QStringLiteral("医嘱序号不正确：%1").arg(part));
            numbers.push_back(n);
        }

    std::map<qint64, qint64> seqOfDetail;
    QSqlQuery g =
        RunSql(db,
               QStringLiteral("SELECT g.DetailID FROM Base_FeeGroupDetail g WHERE g.GroupID = ? ORDER BY ") +
                   GroupLineOrder(),
               {f.GroupID}, QStringLiteral("读取组套明细失败"));
    // Numbers are given out by position in group order. Example: group lines D10, D20 and D30 with
    // "5,6,7," map D10 to 5, D20 to 6 and D30 to 7.
    std::size_t n = 0;
    while (g.next()) {
        if (n < numbers.size())
            seqOfDetail[g.value(0).toLongLong()] = numbers[n];
        ++n;
    }
    g.finish();
    // The count must equal the number of group lines, not the form's lines. A form using 2 of a
    // group's 3 lines still needs 3 numbers.
    if (n != numbers.size())
        Refuse(QStringLiteral("医嘱序号应有 %1 个，收到 %2 个").arg(n).arg(numbers.size()));

    QSqlQuery lines =
        RunSql(db, QStringLiteral("SELECT FeeDetailID, DetailID FROM Hosp_ApplyLine WHERE ApplyID = ?"),
               {f.ApplyID}, QStringLiteral("读取申请单明细失败"));
    std::vector<std::pair<qint64, qint64>> updates;
    // All of the form's lines are read and the query is finished before any UPDATE runs on the
    // same connection.
    while (lines.next()) {
        const auto it = seqOfDetail.find(lines.value(1).toLongLong());
        // A form line whose group line is no longer in the group refuses the call before any SeqID
        // is written.
        if (it == seqOfDetail.end())
            Refuse(QStringLiteral("申请单 %1 的明细不在组套中").arg(f.ApplyID));
        updates.emplace_back(lines.value(0).toLongLong(), it->second);
    }
    lines.finish();
    for (const auto& [feeDetailID, seq] : updates)
        RunSql(db, QStringLiteral("UPDATE Hosp_FeeDetail SET SeqID = ? WHERE FeeDetailID = ?"),
               {seq, feeDetailID}, QStringLiteral("保存医嘱序号失败"));
    call.RowsAffected = int(updates.size());
}

void ApplyMasterExecute(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Form f = LockForm(db, call.Input(QStringLiteral("ApplyID")));
    // Only the executing office may execute a form; there is no admin exception here.
    if (!SameOffice(f.ExecOfficeID, call.Caller.OfficeID))
        Refuse(QStringLiteral("申请单 %1 只能由执行科室执行").arg(f.ApplyID));
    if (f.ExecSign != ApplyOpen)
        Refuse(StateRefusal(f));
    // If the row has already left ApplyOpen, the refusal reads as executed. It is built from a
    // Form whose ExecSign is set to ApplyExecuted.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_ApplyMaster"),
                                    QStringLiteral("ExecSign"),
                                    {QStringLiteral("ApplyID")},
                                    {f.ApplyID},
                                    int(ApplyOpen),
                                    int(ApplyExecuted),
                                    {{QStringLiteral("ExecOpID"), call.Caller.OpID},
                                     {QStringLiteral("ExecTime"), SqlTime(Now())}},
                                    StateRefusal(Form{f.ApplyID, 0, {}, {}, ApplyExecuted})});
    call.RowsAffected = 1;
}

void ApplyMasterCancel(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Form f = LockForm(db, call.Input(QStringLiteral("ApplyID")));
    // Either the office that applied or the office that executes may cancel.
    if (!SameOffice(f.ExecOfficeID, call.Caller.OfficeID) &&
        !SameOffice(f.ApplyOfficeID, call.Caller.OfficeID))
        Refuse(QStringLiteral("申请单 %1 只能由申请科室或执行科室取消").arg(f.ApplyID));
    if (f.ExecSign != ApplyOpen)
        Refuse(StateRefusal(f));
    // The form's state changes first, and only then are its fee lines reversed, all in the same
    // transaction.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_ApplyMaster"),
                                    QStringLiteral("ExecSign"),
                                    {QStringLiteral("ApplyID")},
                                    {f.ApplyID},
                                    int(ApplyOpen),
                                    int(ApplyCancelled),
                                    {{QStringLiteral("CancelOpID"), call.Caller.OpID},
                                     {QStringLiteral("CancelTime"), SqlTime(Now())}},
                                    StateRefusal(f)});
    // The form's lines that are still open: neither reversed nor settled.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT FeeDetailID, Quan FROM Hosp_FeeDetail WHERE ApplyID = ? AND "
                              "CancelSign = 0 AND OrigFeeDetailID = 0 AND Quan > 0 AND HospFeeID = '' "
                              "ORDER BY FeeDetailID"),
               {f.ApplyID}, QStringLiteral("读取申请单明细失败"));
    // Lines are collected and the query is finished before reversing, because ReverseFeeLine runs
    // its own statements. Each line is reversed for its whole Quan with no office check. Settled
    // lines keep their fees. A rest line left by an earlier partial reversal has OrigFeeDetailID 0
    // and is reversed too.
    std::vector<std::pair<qint64, rtl::Currency>> open;
    while (q.next())
        open.emplace_back(q.value(0).toLongLong(), CurrencyFromSql(q.value(1)));
    q.finish();
    for (const auto& [id, quan] : open)
        ReverseFeeLine(
            db, FeeReversal{id, quan, QStringLiteral("取消申请单 %1").arg(f.ApplyID), call.Caller.OpID, {}});
    call.RowsAffected = 1;
}

void ApplyPrint(HandlerTableCall& call)
{
    QVariantList values;
    // ApplyID counts only when it is above 0. ApplyList adds its ids, and empty parts are skipped.
    // Example: ApplyID 7 and ApplyList "8, 9" give three placeholders.
    const qint64 one = rtl::VarToInt64(call.Param(QStringLiteral("ApplyID")));
    if (one > 0)
        values << one;
    for (const QString& part :
         Text(call.Param(QStringLiteral("ApplyList"))).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qint64 id = 0;
        if (!ParseID(part.trimmed(), id))
            Refuse(QStringLiteral("申请单列表格式不正确"));
        values << id;
    }
    // Nothing to print leaves the result without rows and runs no SQL.
    if (values.isEmpty())
        return;
    // More than 400 ids are refused before any SQL runs.
    if (values.size() > 400)
        Refuse(QStringLiteral("一次最多打印 400 张申请单"));
    QString marks = QStringLiteral("?");
    for (int i = 1; i < values.size(); ++i)
        marks += QStringLiteral(", ?");
    QString sql =
        QStringLiteral(
            "SELECT a.ApplyID, a.HospID, p.PatientName, p.BedID, ao.OfficeName, eo.OfficeName, a.GroupName, "
            "a.CheckDate, "
            "a.ApplyMemo, o.OpName, a.ApplyTime, d.FeeDetailID, d.SeqID, d.FeeName, d.Quan, d.Unit, d.Price, "
            "d.Amount "
            "FROM Hosp_ApplyMaster a JOIN Hosp_ApplyLine l ON l.ApplyID = a.ApplyID JOIN Hosp_FeeDetail d ON "
            "d.FeeDetailID = l.FeeDetailID LEFT JOIN Hosp_Patient p ON p.HospID = a.HospID LEFT JOIN "
            "Sys_Office ao ON "
            "ao.OfficeID = a.ApplyOfficeID LEFT JOIN Sys_Office eo ON eo.OfficeID = a.ExecOfficeID LEFT JOIN "
            "Sys_Op o ON "
            "o.OpID = a.ApplyOpID WHERE a.ApplyID IN (%1) ORDER BY a.ApplyID, d.FeeDetailID")
            .arg(marks);
    // A negative MaxRecords adds no LIMIT.
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, sql, values, QStringLiteral("查询申请单失败"));
    // The rows come ordered by form and then fee line, with one row for each linked fee line.
    AddQueryRows(call, q);
}

} // namespace

void RegisterApplyForms(DataServices& services)
{
    // Check and Add share ReadRequest; the other three procedures work on an existing form through
    // LockForm.
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_ApplyMaster_Check"), ApplyMasterCheck);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_ApplyMaster_Add"), ApplyMasterAdd);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_FeeDetail_Set_Seq"), FeeDetailSetSeq);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_ApplyMaster_Execute"), ApplyMasterExecute);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_ApplyMaster_Cancel"), ApplyMasterCancel);
    services.RegisterTableHandler(QStringLiteral("HospApplyPrint"), ApplyPrint);
}

} // namespace ozyserver::hosp::forms
