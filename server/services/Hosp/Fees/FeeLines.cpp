/*
 * Books and reverses inpatient fee lines in Hosp_FeeDetail inside the caller's transaction.
 * BookFeeLines checks every line first, then takes a block of consecutive FeeDetailIDs with one
 * counter call. It inserts the lines in statements of at most 40 rows each, so a refusal from the
 * checks comes before any number is taken. ReverseFeeLine locks a line and checks that it may be
 * reversed. It then moves the line's CancelSign from 0 to 1, books a negative copy linked back
 * through OrigFeeDetailID, and for a partial reversal books a new line carrying the remainder.
 * Pro_Hosp_FeeDetail_Cancel feeds ReverseFeeLine from its inputs.
 */
#include "services/Hosp/Fees/FeeLines.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/DataValues.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

#include <algorithm>

namespace ozyserver::hosp {

namespace {

// Only a null CancelQuan is refused here. A zero or negative quantity gets through and is refused
// by ReverseFeeLine's range check.
void CancelFeeDetail(ProcedureCall& call)
{
    FeeReversal r;
    r.FeeDetailID = call.Input(QStringLiteral("FeeDetailID")).toLongLong();
    const rtl::Variant quan = call.Input(QStringLiteral("CancelQuan"));
    if (rtl::VarIsNull(quan))
        Refuse(QStringLiteral("请输入冲减数量"));
    r.Quan = rtl::VarToCurr(quan);
    r.Reason = Text(call.Input(QStringLiteral("CancelReason")));
    r.OpID = call.Caller.OpID;
    // An admin leaves OfficeID empty, which ReverseFeeLine takes to mean any office.
    if (!call.Caller.IsAdmin)
        r.OfficeID = call.Caller.OfficeID;
    ReverseFeeLine(call.Connection, r);
    call.RowsAffected = 1;
}

} // namespace

rtl::Currency LineAmount(const rtl::Currency& price, const rtl::Currency& quan)
{
    // Example: Price 12.50 and Quan -2 give an Amount of -25.00 for a reversal line.
    return price * quan;
}

qint64 BookFeeLine(QSqlDatabase& db, const FeeLine& line)
{
    // A one-line vector either gets exactly one id back or is refused, so front() always has an
    // element.
    return BookFeeLines(db, {line}).front();
}

std::vector<qint64> BookFeeLines(QSqlDatabase& db, const std::vector<FeeLine>& lines)
{
    std::vector<qint64> ids;
    // An empty input takes no counter numbers and runs no SQL.
    if (lines.empty())
        return ids;
    for (const FeeLine& line : lines) {
        if (line.HospID.isEmpty())
            Refuse(QStringLiteral("费用明细缺少住院号"));
        if (line.FeeID == 0)
            Refuse(QStringLiteral("费用明细缺少项目"));
    }
    // The lines are numbered from the first value of the block. Example: three lines with first
    // 1001 get the ids 1001, 1002 and 1003.
    const qint64 first = TakeCounts(db, QStringLiteral("Hosp_FeeDetail"), int(lines.size()));
    // A text the caller left unset is stored as '' (the columns take no NULL).
    const auto text = [](const QString& v) { return v.isNull() ? QStringLiteral("") : v; };
    // All lines of one call share this BookTime. FeeDate falls back to the current time only for a
    // line whose own FeeDate is invalid.
    const QString booked = SqlTime(Now());
    // 20 values a line: 40 lines stay under SQLite's oldest limit of 999 bound values.
    constexpr std::size_t PerInsert = 40;
    // Example: 95 lines are inserted in three statements of 40, 40 and 15 rows.
    for (std::size_t from = 0; from < lines.size(); from += PerInsert) {
        const std::size_t to = std::min(lines.size(), from + PerInsert);
        QStringList rows;
        QVariantList values;
        values.reserve(qsizetype(to - from) * 20);
        for (std::size_t i = from; i < to; ++i) {
            const FeeLine& line = lines[i];
            const qint64 id = first + qint64(i);
            ids.push_back(id);
            rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // These values follow the column order of the INSERT. CancelSign is 1 exactly when
            // Quan is negative, so every reversal line is booked as cancelled.
            values << id << line.HospID << text(line.OfficeID) << text(line.ExecOfficeID) << line.AdviceID
                   << line.ApplyID << line.SeqID << line.FeeID << text(line.FeeName) << text(line.Specs)
                   << text(line.Unit) << text(line.StatTypeID) << CurrencyToSql(line.Price)
                   << CurrencyToSql(line.Quan) << CurrencyToSql(LineAmount(line.Price, line.Quan))
                   << SqlTime(line.FeeDate.isValid() ? line.FeeDate : Now()) << text(line.OpID)
                   << (line.Quan.Raw() < 0 ? 1 : 0) << text(line.MedApplyID) << booked;
        }
        RunSql(
            db,
            QStringLiteral("INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, "
                           "AdviceID, ApplyID, SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, "
                           "Amount, FeeDate, OpID, CancelSign, MedApplyID, BookTime) VALUES %1")
                .arg(rows.join(QStringLiteral(", "))),
            values, QStringLiteral("保存费用明细失败"));
    }
    return ids;
}

FeeReversalResult ReverseFeeLine(QSqlDatabase& db, const FeeReversal& r)
{
    // The row stays locked until the commit, so a second reversal of the same line waits here and
    // then meets CancelSign 1.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, SeqID, FeeID, "
                              "FeeName, Specs, Unit, StatTypeID, Price, Quan, FeeDate, CancelSign, "
                              "OrigFeeDetailID, HospFeeID, MedApplyID FROM Hosp_FeeDetail WHERE "
                              "FeeDetailID = ?") +
                   ForUpdate(db),
               {r.FeeDetailID}, QStringLiteral("读取费用明细失败"));
    if (!q.next())
        Refuse(QStringLiteral("费用明细 %1 不存在").arg(r.FeeDetailID));
    FeeLine line;
    line.HospID = q.value(0).toString();
    line.OfficeID = q.value(1).toString();
    line.ExecOfficeID = q.value(2).toString();
    line.AdviceID = q.value(3).toLongLong();
    line.ApplyID = q.value(4).toLongLong();
    line.SeqID = q.value(5).toInt();
    line.FeeID = q.value(6).toLongLong();
    line.FeeName = q.value(7).toString();
    line.Specs = q.value(8).toString();
    line.Unit = q.value(9).toString();
    line.StatTypeID = q.value(10).toString();
    line.Price = CurrencyFromSql(q.value(11));
    const rtl::Currency stored = CurrencyFromSql(q.value(12));
    line.FeeDate = FromSql(q.value(13), da::TDADataType::datDateTime).toDateTime();
    const int cancelSign = q.value(14).toInt();
    const qint64 original = q.value(15).toLongLong();
    const QString settlement = q.value(16).toString();
    line.MedApplyID = q.value(17).toString();
    // Finishes the query before the statements that follow run on the same connection.
    q.finish();
    if (original != 0)
        Refuse(QStringLiteral("费用明细 %1 是冲减记录，不能再冲减").arg(r.FeeDetailID));
    if (cancelSign != 0)
        Refuse(QStringLiteral("费用明细 %1 已冲减").arg(r.FeeDetailID));
    if (!settlement.isEmpty())
        Refuse(QStringLiteral("费用明细 %1 已结算（%2），不能冲减").arg(r.FeeDetailID).arg(settlement));
    // Office names are compared without regard to case. Example: a caller office of "ward3"
    // matches a line whose ward is "WARD3".
    if (!r.OfficeID.isEmpty() && r.OfficeID.compare(line.OfficeID, Qt::CaseInsensitive) != 0 &&
        r.OfficeID.compare(line.ExecOfficeID, Qt::CaseInsensitive) != 0)
        Refuse(QStringLiteral("费用明细 %1 不是本科室的费用（病区 %2，执行科室 %3），不能冲减")
                   .arg(QString::number(r.FeeDetailID), line.OfficeID, line.ExecOfficeID));
    // Example: for a stored Quan of 5, a reversal of 2 or 5 is accepted, while 0, -1 or 6 is
    // refused.
    if (r.Quan.Raw() <= 0 || r.Quan > stored)
        Refuse(QStringLiteral("冲减数量应大于 0 且不超过 %1").arg(stored.ToString()));

    // The line's CancelSign moves from 0 to 1 and its CancelReason is written. The message given
    // here is used if the row is no longer at 0.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_FeeDetail"),
                                    QStringLiteral("CancelSign"),
                                    {QStringLiteral("FeeDetailID")},
                                    {r.FeeDetailID},
                                    0,
                                    1,
                                    {{QStringLiteral("CancelReason"), r.Reason}},
                                    QStringLiteral("费用明细 %1 已冲减").arg(r.FeeDetailID)});
    line.OpID = r.OpID;
    FeeReversalResult result;
    // The negative line always takes back the whole stored quantity, not just r.Quan. It keeps the
    // line's price, date and ward, and only the operator changes.
    line.Quan = -stored;
    result.NegativeID = BookFeeLine(db, line);
    // The link back to the original line and the reason are set by a second statement, because
    // BookFeeLines writes neither column.
    RunSql(db,
           QStringLiteral(
               "UPDATE Hosp_FeeDetail SET OrigFeeDetailID = ?, CancelReason = ? WHERE FeeDetailID = ?"),
           {r.FeeDetailID, r.Reason, result.NegativeID}, QStringLiteral("保存冲减明细失败"));
    // Example: stored 5 and r.Quan 2 cancel the line, book -5, and book a new open line of 3. A
    // whole reversal books no rest line, so RestID stays 0.
    if (r.Quan < stored) {
        line.Quan = stored - r.Quan;
        result.RestID = BookFeeLine(db, line);
    }
    return result;
}

void RegisterFeeLines(DataServices& services)
{
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_FeeDetail_Cancel"), CancelFeeDetail);
}

} // namespace ozyserver::hosp
