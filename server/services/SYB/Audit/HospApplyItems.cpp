/*
 * Answers the SybHospApplyItems table request. It reads the detail lines of the charge group named
 * by FeeGroupID, joined to their item data and sorted by GroupLineOrder. It writes one row per
 * line carrying the price, the quantity and their product.
 */
#include "services/SYB/Audit/HospApplyItems.h"

#include "services/Hosp/Forms/ApplyForms.h"

#include "core/DataValues.h"
#include "core/procedures/Money.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::syb {

namespace {

void HospApplyItems(HandlerTableCall& call)
{
    // FeeGroupID is converted to a 64-bit integer and bound as the query's only parameter.
    const qint64 groupID = rtl::VarToInt64(call.Param(QStringLiteral("FeeGroupID")));
    QString sql = QStringLiteral("SELECT g.DetailID, g.GroupID, g.FeeID, i.FeeName, i.Spec, i.Unit, "
                                 "i.StatTypeID, i.HPrice, g.Quan, g.SelectFlag FROM Base_FeeGroupDetail g "
                                 "JOIN Base_ItemInfo i ON i.FeeID = g.FeeID WHERE g.GroupID = ? ORDER BY ") +
                  hosp::forms::GroupLineOrder();
    // A negative MaxRecords means no LIMIT is added.
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, sql, {groupID}, QStringLiteral("读取组套明细失败"));
    while (q.next()) {
        // Price and quantity are read as currency, so the amount below is their currency product.
        const rtl::Currency price = CurrencyFromSql(q.value(7));
        const rtl::Currency quan = CurrencyFromSql(q.value(8));
        call.Rows.AddValue(q.value(0).toLongLong());
        call.Rows.AddValue(q.value(1).toLongLong());
        call.Rows.AddValue(q.value(2).toLongLong());
        call.Rows.AddValue(q.value(3).toString());
        call.Rows.AddValue(q.value(4).toString());
        call.Rows.AddValue(q.value(5).toString());
        call.Rows.AddValue(q.value(6).toString());
        call.Rows.AddValue(rtl::VarFromCurrency(price));
        call.Rows.AddValue(rtl::VarFromCurrency(quan));
        call.Rows.AddValue(rtl::VarFromCurrency(price * quan));
        call.Rows.AddValue(q.value(9).toInt());
        // Each row ends with a constant 0 column before EndRow closes it.
        call.Rows.AddValue(0);
        call.Rows.EndRow();
    }
}

} // namespace

void RegisterHospApplyItems(DataServices& services)
{
    services.RegisterTableHandler(QStringLiteral("SybHospApplyItems"), HospApplyItems);
}

} // namespace ozyserver::syb
