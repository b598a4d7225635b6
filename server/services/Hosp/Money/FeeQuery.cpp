/*
 * Builds and runs the fee-line list. Each Hosp_FeeDetail row is joined to its patient name, ward
 * office name, executing office name and operator name, filtered by the QueryID mode and returned
 * in FeeDetailID order, optionally capped at MaxRecords.
 */
#include "services/Hosp/Money/FeeQuery.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/DataValues.h"
#include "core/procedures/HandlerRows.h"
#include "core/procedures/Money.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::hosp::money {

void FeeDetailQuery(HandlerTableCall& call)
{
    const int queryID = rtl::VarToInt(call.Param(QStringLiteral("QueryID")));
    const QString value = Text(call.Param(QStringLiteral("Value")));
    QString sql = QStringLiteral(
        "SELECT d.FeeDetailID, d.HospID, p.PatientName, d.AdviceID, d.SeqID, d.FeeName, "
        "d.Specs, d.Unit, d.Price, "
        "d.Quan, d.Amount, d.FeeDate, d.OfficeID, d.ExecOfficeID, d.CancelSign, "
        "d.OrigFeeDetailID, d.HospFeeID, "
        "d.OpID, w.OfficeName, xo.OfficeName, op.OpName FROM Hosp_FeeDetail d LEFT JOIN "
        "Hosp_Patient p ON p.HospID = d.HospID LEFT JOIN Sys_Office w ON w.OfficeID = d.OfficeID "
        "LEFT JOIN Sys_Office xo ON xo.OfficeID = d.ExecOfficeID LEFT JOIN Sys_Op op ON op.OpID = "
        "d.OpID WHERE ");
    QVariantList values;
    // QueryID 3 ignores BeginDate entirely. Any QueryID other than 2 or 3 falls through to the
    // office filter.
    if (queryID == 3) {
        if (value.isEmpty())
            Refuse(QStringLiteral("请输入结算发票号"));
        sql += QStringLiteral("d.HospFeeID = ?");
        values << value;
    } else {
        const rtl::Variant date = call.Param(QStringLiteral("BeginDate"));
        if (rtl::VarIsEmptyOrNull(date))
            Refuse(QStringLiteral("请输入查询日期"));
        // Only the date part of BeginDate counts. A BeginDate in mid-afternoon selects every line
        // from that day's 00:00 up to, but not including, the next day's 00:00.
        const QDate day = rtl::VarToDateTime(date).date();
        if (queryID == 2) {
            if (value.isEmpty())
                Refuse(QStringLiteral("请输入住院号"));
            sql += QStringLiteral("d.HospID = ?");
            values << value;
        } else {
            sql += QStringLiteral("(d.OfficeID = ? OR d.ExecOfficeID = ?)");
            // The session's office is bound twice, once for each side of the OR, so a line matches
            // whether the office booked it or executes it.
            values << call.Caller.OfficeID << call.Caller.OfficeID;
        }
        sql += QStringLiteral(" AND d.FeeDate >= ? AND d.FeeDate < ?");
        values << SqlTime(QDateTime(day, QTime(0, 0))) << SqlTime(QDateTime(day.addDays(1), QTime(0, 0)));
    }
    sql += QStringLiteral(" ORDER BY d.FeeDetailID");
    // A negative MaxRecords means no limit. A value of 0 adds LIMIT 0, which returns no rows.
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, sql, values, QStringLiteral("查询费用明细失败"));
    AddQueryRows(call, q);
}

} // namespace ozyserver::hosp::money
