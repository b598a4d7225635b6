// The demo service's C++ parts: a query table over the demo visit records and the fee
// calculation procedure.

#include "services/Demo/DemoService.h"

#include "core/Database.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace ozyserver {

namespace {

// QueryFlag 0: by card number, 1: by name prefix, 2: by visit date, 3: the caller's office;
// FilterText then narrows to names or card numbers that contain it.
void QueryRecords(HandlerTableCall& call)
{
    const int flag = call.Param(QStringLiteral("QueryFlag")).toInt();
    const QString value = call.Param(QStringLiteral("QueryValue")).toString();
    const QString filter = call.Param(QStringLiteral("FilterText")).toString().trimmed();
    QString sql =
        QStringLiteral("SELECT RecID, CardNo, PatientName, VisitDate, OfficeID FROM Demo_RecMaster WHERE ");
    QVariantList values;
    switch (flag) {
    case 0:
        sql += QStringLiteral("CardNo = ?");
        values << value;
        break;
    case 1:
        sql += QStringLiteral("PatientName LIKE ?");
        values << QString(value + QLatin1Char('%'));
        break;
    case 2:
        sql += QStringLiteral("VisitDate = ?");
        values << value;
        break;
    case 3:
        sql += QStringLiteral("OfficeID = ?");
        values << call.Caller.OfficeID;
        break;
    default:
        throw EDataServiceError(QStringLiteral("查询方式 %1 无效").arg(flag));
    }
    if (!filter.isEmpty()) {
        sql += QStringLiteral(" AND (PatientName LIKE ? OR CardNo LIKE ?)");
        const QString pattern = QLatin1Char('%') + filter + QLatin1Char('%');
        values << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY RecID");
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    QSqlQuery q(call.Db.Connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDataServiceError(DatabaseFailure(QStringLiteral("查询就诊记录失败"), q.lastError()));
    while (q.next()) {
        for (int i = 0; i < 5; ++i)
            call.Rows.AddValue(q.value(i));
        call.Rows.EndRow();
    }
}

// The fee of an item: price times quantity times the discount factor (1 for none), rounded
// to the cent, with a line that says who calculated it for which office.
void CalcFee(ProcedureCall& call)
{
    const rtl::Currency price = rtl::VarToCurr(call.Input(QStringLiteral("Price")));
    const int quantity = call.Input(QStringLiteral("Quantity")).toInt();
    const rtl::Variant discountIn = call.Input(QStringLiteral("Discount"));
    const double discount = rtl::VarIsNull(discountIn) ? 1.0 : rtl::VarToFloat(discountIn);
    if (price.Raw() < 0)
        throw EDataServiceError(QStringLiteral("单价不能为负数"));
    if (quantity <= 0)
        throw EDataServiceError(QStringLiteral("数量必须大于零"));
    if (discount <= 0 || discount > 1)
        throw EDataServiceError(QStringLiteral("折扣必须大于 0 且不超过 1"));
    const double amount = std::round(price.ToDouble() * quantity * discount * 100.0) / 100.0;
    call.SetOutput(QStringLiteral("Amount"), QVariant::fromValue(rtl::VarToCurr(amount)));
    call.SetOutput(QStringLiteral("Message"), QStringLiteral("%1 为科室 %2 计算 %3 件")
                                                  .arg(call.Input(QStringLiteral("OpID")).toString(),
                                                       call.Input(QStringLiteral("OfficeID")).toString())
                                                  .arg(quantity));
    call.SetOutput(QStringLiteral("CalcTime"), QDateTime::currentDateTime());
    call.RowsAffected = 1;
}

} // namespace

void RegisterDemoDataHandlers(DataServices& services)
{
    services.RegisterTableHandler(QStringLiteral("DemoRecMasterQuery"), QueryRecords);
    services.RegisterProcedure(QStringLiteral("Pro_Demo_Calc"), CalcFee);
}

} // namespace ozyserver
