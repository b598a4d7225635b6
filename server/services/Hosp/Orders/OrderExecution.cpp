/*
 * Executes a chosen set of doctor orders for one stay on an accounting date and books their
 * charges. ExecuteList locks the stay's row and the orders, then sorts every order into foreign,
 * not due or already executed. If any list is non-empty, it declines with all the reasons and
 * writes nothing. Otherwise it records one execution row per order, raises each order's execution
 * count, reads the charge items in one query and books one fee line per charged order. Decline
 * returns Return_Value 1 and lets the call finish normally, while Refuse ends the call.
 */
#include "services/Hosp/Fees/FeeLines.h"
#include "services/Hosp/Orders/HospOrders.h"
#include "services/Hosp/Patients/HospCommon.h"

#include "core/DataValues.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Variant.h"

#include <QSqlQuery>

#include <map>
#include <set>
#include <vector>

namespace ozyserver::hosp::orders {

namespace {

// "3,5, 8" as ids; refused when any part is not a positive whole number. Duplicates count once.
std::set<qint64> ParseIDList(const QString& text)
{
    // A std::set both removes duplicates and keeps the ids ascending, which fixes the order of
    // every later statement. For example, "5,3, 8,3" gives {3,5,8}.
    std::set<qint64> ids;
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        // A part made only of blanks, such as the middle of "3, ,5", is skipped rather than
        // refused.
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const qint64 id = trimmed.toLongLong(&ok);
        // "0", "-2" and "x" are all refused, and the refusal names the offending part.
        if (!ok || id <= 0)
            Refuse(QStringLiteral("医嘱号列表无效：%1").arg(trimmed));
        ids.insert(id);
    }
    return ids;
}

// One row of Hosp_Advice, filled column by column from the SELECT in ExecuteList.
struct ExecOrder
{
    qint64 AdviceID = 0;
    QString HospID;
    int AdviceTypeID = 0;
    QString OfficeID;
    QString ExecOfficeID;
    int SeqID = 0;
    qint64 FeeID = 0;
    QString FeeName;
    rtl::Currency Quan;
    // BeginDay and StopDay are the first ten characters of the stored dates. They are compared as
    // strings against the accounting day, which works because both use the yyyy-MM-dd form.
    QString BeginDay; // yyyy-MM-dd
    int StopSign = 0;
    QString StopDay;
    int ExecDays = 0;
    int SelfExecSign = 0;
};

QString Name(const ExecOrder& o)
{
    return QStringLiteral("%1(%2)").arg(o.AdviceID).arg(o.FeeName);
}

// Return_Value 1 and the reason; nothing is booked.
void Decline(ProcedureCall& call, const QString& why)
{
    call.SetOutput(QStringLiteral("Return_Value"), 1);
    call.SetOutput(QStringLiteral("ReturnText"), why);
}

void ExecuteList(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const int typeID = call.Input(QStringLiteral("AdviceTypeID")).toInt();
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    const QDate date = AccountingDate(call.Input(QStringLiteral("FeeDate")));
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    const std::set<qint64> ids = ParseIDList(Text(call.Input(QStringLiteral("AdviceIDList"))));
    // ReturnText is cleared up front, so a successful call reports empty text.
    call.SetOutput(QStringLiteral("ReturnText"), QStringLiteral(""));
    // An empty selection is declined, not refused.
    if (ids.empty())
        return Decline(call, QStringLiteral("没有选择要执行的医嘱"));
    if (hospID.isEmpty())
        Refuse(QStringLiteral("请指定住院号"));

    // The stay's row first: two nurses executing for one patient queue here.
    QSqlQuery stay = RunSql(
        db, QStringLiteral("SELECT HospSign, OfficeID FROM Hosp_Patient WHERE HospID = ?") + ForUpdate(db),
        {hospID}, QStringLiteral("读取住院病人失败"));
    if (!stay.next())
        return Decline(call, QStringLiteral("住院号 %1 不存在").arg(hospID));
    const int sign = stay.value(0).toInt();
    const QString ward = stay.value(1).toString();
    // The stay must be in one of the two signs and on the caller's own ward. The office comparison
    // ignores case.
    if ((sign != SignOnWard && sign != SignTransfer) ||
        ward.compare(call.Caller.OfficeID, Qt::CaseInsensitive) != 0)
        return Decline(call,
                       QStringLiteral("病人 %1 不在本病区（%2），医嘱未执行").arg(hospID, SignName(sign)));

    // There is one placeholder per id. The same values are reused for the execution-day read and
    // the count update.
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    // ForUpdate locks the chosen orders as well, so the checks below cannot be overtaken before
    // the writes.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT AdviceID, HospID, AdviceTypeID, OfficeID, ExecOfficeID, SeqID, FeeID, "
                              "FeeName, Quan, substr(CAST(BeginDate AS TEXT), 1, 10), StopSign, "
                              "substr(CAST(StopDate AS TEXT), 1, 10), ExecDays, SelfExecSign FROM "
                              "Hosp_Advice WHERE AdviceID IN (%1) ORDER BY AdviceID")
                       .arg(marks.join(u',')) +
                   ForUpdate(db),
               values, QStringLiteral("读取医嘱失败"));
    // An id with no row here did not match any order and is reported as foreign.
    std::map<qint64, ExecOrder> found;
    while (q.next()) {
        ExecOrder o;
        o.AdviceID = q.value(0).toLongLong();
        o.HospID = q.value(1).toString();
        o.AdviceTypeID = q.value(2).toInt();
        o.OfficeID = q.value(3).toString();
        o.ExecOfficeID = q.value(4).toString();
        o.SeqID = q.value(5).toInt();
        o.FeeID = q.value(6).toLongLong();
        o.FeeName = q.value(7).toString();
        o.Quan = CurrencyFromSql(q.value(8));
        o.BeginDay = q.value(9).toString();
        o.StopSign = q.value(10).toInt();
        o.StopDay = q.value(11).toString();
        o.ExecDays = q.value(12).toInt();
        o.SelfExecSign = q.value(13).toInt();
        found.emplace(o.AdviceID, o);
    }

    // The long-term orders executed on the date already, in one read.
    std::set<qint64> executed;
    {
        // The day is prepended because its placeholder comes before the IN list.
        QVariantList keys = values;
        keys.prepend(day);
        QSqlQuery e = RunSql(
            db,
            QStringLiteral("SELECT AdviceID FROM Hosp_AdviceExecDay WHERE ExecDate = ? AND AdviceID IN "
                           "(%1)")
                .arg(marks.join(u',')),
            keys, QStringLiteral("读取执行记录失败"));
        while (e.next())
            executed.insert(e.value(0).toLongLong());
    }

    // Each id lands in at most one list, and all three are gathered so that a single decline names
    // every problem. An order stopped on the day itself is still due, because only a StopDay
    // earlier than the day counts as stopped.
    QStringList foreign, notDue, booked;
    for (qint64 id : ids) {
        const auto it = found.find(id);
        if (it == found.end()) {
            foreign << QString::number(id);
            continue;
        }
        const ExecOrder& o = it->second;
        if (o.HospID != hospID || o.AdviceTypeID != typeID ||
            o.OfficeID.compare(call.Caller.OfficeID, Qt::CaseInsensitive) != 0) {
            foreign << Name(o);
            continue;
        }
        if (o.BeginDay > day || (o.StopSign != 0 && o.StopDay < day)) {
            notDue << Name(o);
            continue;
        }
        // Type 2 (temporary) counts as booked once executed on any day. Type 1 (long-term) counts
        // as booked only if it already has a row for this day.
        if ((o.AdviceTypeID == 2 && o.ExecDays > 0) ||
            (o.AdviceTypeID == 1 && executed.count(o.AdviceID) > 0))
            booked << Name(o);
    }
    QStringList reasons;
    if (!foreign.isEmpty())
        reasons << QStringLiteral("医嘱 %1 不是该病人本科室的%2")
                       .arg(foreign.join(QStringLiteral("、")),
                            typeID == 1 ? QStringLiteral("长期医嘱") : QStringLiteral("临时医嘱"));
    if (!notDue.isEmpty())
        reasons << QStringLiteral("医嘱 %1 在 %2 未开始或已停止").arg(notDue.join(QStringLiteral("、")), day);
    if (!booked.isEmpty())
        reasons << QStringLiteral("医嘱 %1 在 %2 已执行").arg(booked.join(QStringLiteral("、")), day);
    if (!reasons.isEmpty())
        return Decline(call, reasons.join(QStringLiteral("；")) + QStringLiteral("，本次未执行任何医嘱"));

    // One statement each for the keys, the counts and the items: a ward's day is 40 of these
    // calls, and every statement is a round trip.
    const QDateTime feeDate(date, QTime(0, 0));
    const QString now = SqlTime(Now());
    // A single multi-row INSERT is used, with five values per id bound in the same order as the
    // column list.
    QStringList rows;
    QVariantList keys;
    for (qint64 id : ids) {
        rows << QStringLiteral("(?, ?, ?, ?, ?)");
        keys << id << day << hospID << call.Caller.OpID << now;
    }
    // The key is the last guard: an execution that slipped past the check fails here.
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Hosp_AdviceExecDay (AdviceID, ExecDate, HospID, OpID, ExecTime) VALUES %1")
               .arg(rows.join(u',')),
           keys, QStringLiteral("医嘱已执行"));
    // LastDate is prepended because its placeholder precedes the IN list.
    QVariantList counted = values;
    counted.prepend(SqlTime(feeDate));
    QSqlQuery u = RunSql(
        db,
        QStringLiteral("UPDATE Hosp_Advice SET ExecDays = ExecDays + 1, LastDate = ? WHERE AdviceID IN "
                       "(%1) AND (AdviceTypeID = 1 OR ExecDays = 0)")
            .arg(marks.join(u',')),
        counted, QStringLiteral("保存医嘱执行失败"));
    // The WHERE clause skips a temporary order whose ExecDays is no longer 0. If another call
    // executed it after the check, fewer rows change. For example, 3 ids with one such order give
    // 2 rows against 3, and the call is refused.
    if (u.numRowsAffected() != int(ids.size()))
        Refuse(QStringLiteral("医嘱已执行"));

    struct Item
    {
        QString Name, Specs, Unit, StatTypeID;
        rtl::Currency Price;
    };
    // Each distinct FeeID is read once, however many orders share it.
    std::map<qint64, Item> items;
    {
        std::set<qint64> fees;
        for (const auto& [id, o] : found)
            fees.insert(o.FeeID);
        QStringList feeMarks;
        QVariantList feeIDs;
        for (qint64 fee : fees) {
            feeMarks << QStringLiteral("?");
            feeIDs << fee;
        }
        QSqlQuery q =
            RunSql(db,
                   QStringLiteral("SELECT FeeID, FeeName, Spec, Unit, StatTypeID, HPrice FROM Base_ItemInfo "
                                  "WHERE FeeID IN (%1)")
                       .arg(feeMarks.join(u',')),
                   feeIDs, QStringLiteral("读取收费项目失败"));
        while (q.next())
            items[q.value(0).toLongLong()] =
                Item{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), CurrencyFromSql(q.value(5))};
    }
    std::vector<FeeLine> lines;
    for (qint64 id : ids) {
        const ExecOrder& o = found.at(id);
        // A self-executed order still has its execution row and count written above. Only its fee
        // line is left out.
        if (o.SelfExecSign != 0)
            continue; // the patient's own drug: executed, not charged
        const auto item = items.find(o.FeeID);
        if (item == items.end())
            Refuse(QStringLiteral("医嘱 %1 的收费项目 %2 不存在").arg(Name(o)).arg(o.FeeID));
        FeeLine line;
        line.HospID = hospID;
        // The line's office is the stay's ward from Hosp_Patient, not the order's own OfficeID.
        line.OfficeID = ward;
        // An order with no executing office is charged as executed by the ward.
        line.ExecOfficeID = o.ExecOfficeID.isEmpty() ? ward : o.ExecOfficeID;
        line.AdviceID = o.AdviceID;
        line.SeqID = o.SeqID;
        line.FeeID = o.FeeID;
        line.FeeName = item->second.Name;
        line.Specs = item->second.Specs;
        line.Unit = item->second.Unit;
        line.StatTypeID = item->second.StatTypeID;
        line.Price = item->second.Price;
        line.Quan = o.Quan;
        // The fee date is midnight of the accounting date.
        line.FeeDate = feeDate;
        line.OpID = call.Caller.OpID;
        lines.push_back(line);
    }
    BookFeeLines(db, lines);
    call.SetOutput(QStringLiteral("Return_Value"), 0);
    // The count covers every executed order, including self-executed ones that booked no charge.
    call.RowsAffected = int(ids.size());
}

} // namespace

void RegisterOrderExecution(DataServices& services)
{
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Advice_ExecuteList"), ExecuteList);
}

} // namespace ozyserver::hosp::orders
