#include "services/Hosp/Money/MoneyRows.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

#include <algorithm>

namespace ozyserver::hosp::money {

QStringList SplitIDs(const QString& list)
{
    QStringList ids;
    for (const QString& part : list.split(u',')) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

Stay LockStay(QSqlDatabase& db, const QString& hospID)
{
    if (hospID.isEmpty())
        Refuse(QStringLiteral("请选择住院病人"));
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT HospID, PatientName, HospSign FROM Hosp_Patient WHERE HospID = ?") +
                   ForUpdate(db),
               {hospID}, QStringLiteral("读取住院病人失败"));
    if (!q.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()};
}

QString ValidSettlement(QSqlDatabase& db, const QString& hospID)
{
    QSqlQuery q =
        RunSql(db, QStringLiteral("SELECT HospFeeID FROM Hosp_FeeMaster WHERE HospID = ? AND FeeSign <> 2"),
               {hospID}, QStringLiteral("读取住院结算失败"));
    return q.next() ? q.value(0).toString() : QString();
}

rtl::Currency UnsettledLines(QSqlDatabase& db, const QString& hospID)
{
    return SumCurrency(
        db, QStringLiteral("SELECT Amount FROM Hosp_FeeDetail WHERE HospID = ? AND HospFeeID = ''"),
        {hospID});
}

rtl::Currency UnsettledPayLines(QSqlDatabase& db, const QString& hospID)
{
    return SumCurrency(
        db, QStringLiteral("SELECT PayMoney FROM Hosp_PayDetail WHERE HospID = ? AND HospFeeID = ''"),
        {hospID});
}

namespace {

rtl::Currency& ChannelOf(ChannelTotals& t, const QString& payTypeID)
{
    if (payTypeID == PayPos)
        return t.Pos;
    if (payTypeID == PayWX)
        return t.WX;
    if (payTypeID == PayZFB)
        return t.ZFB;
    return t.Cash;
}

} // namespace

ChannelTotals ListedPrepayments(QSqlDatabase& db, const QString& hospID, const QStringList& payIDs)
{
    ChannelTotals totals;
    for (const QString& id : payIDs) {
        QSqlQuery q =
            RunSql(db,
                   QStringLiteral("SELECT HospID, HospFeeID, PayTypeID, PayMoney FROM Hosp_Payment WHERE "
                                  "PayID = ?") +
                       ForUpdate(db),
                   {id}, QStringLiteral("读取预收失败"));
        if (!q.next())
            Refuse(QStringLiteral("预收单 %1 不存在").arg(id));
        if (q.value(0).toString() != hospID)
            Refuse(QStringLiteral("预收单 %1 不是住院号 %2 的预收").arg(id, hospID));
        if (!q.value(1).toString().isEmpty())
            Refuse(QStringLiteral("预收单 %1 已被结算 %2 使用").arg(id, q.value(1).toString()));
        ChannelOf(totals, q.value(2).toString()) += CurrencyFromSql(q.value(3));
    }
    return totals;
}

ChannelTotals SplitRefund(const rtl::Currency& amount, const ChannelTotals& available, bool cashFirst)
{
    ChannelTotals parts;
    if (amount <= rtl::Currency())
        return parts;
    rtl::Currency rest = amount;
    const auto take = [&rest](rtl::Currency& part, const rtl::Currency& limit) {
        const rtl::Currency t = std::min(rest, std::max(limit, rtl::Currency()));
        part += t;
        rest -= t;
    };
    if (cashFirst)
        take(parts.Cash, available.Cash);
    take(parts.Pos, available.Pos);
    take(parts.WX, available.WX);
    take(parts.ZFB, available.ZFB);
    parts.Cash += rest;
    return parts;
}

} // namespace ozyserver::hosp::money
