/*
 * Shared row helpers of the money procedures, all run on the caller's connection and transaction.
 * They parse the client's ID lists, lock and read the stay, and sum the stay's unsettled fee and
 * payment lines. ListedPrepayments checks prepayments strictly, UnusedPrepayments only reads them,
 * and UsePrepayments claims them by writing a settlement number into them. SplitRefund is pure
 * arithmetic on the channel totals those return.
 */
#include "services/Hosp/Money/MoneyRows.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/WriteProcedure.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace ozyserver::hosp::money {

// Duplicates are dropped because UsePrepayments compares the number of updated rows with the
// list's size; " a, b,,a " gives [a, b].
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
    // An empty HospID is refused before any query runs.
    if (hospID.isEmpty())
        Refuse(QStringLiteral("请选择住院病人"));
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT HospID, PatientName, HospSign FROM Hosp_Patient WHERE HospID = ?") +
                   ForUpdate(db),
               {hospID}, QStringLiteral("读取住院病人失败"));
    if (!q.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    // HospSign is returned so the settlement can test the discharge state on the row it has just
    // locked.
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

// Any PayTypeID other than the Pos, WX and ZFB codes counts as cash, including "1", empty or
// unknown codes.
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

namespace {

// Builds the placeholders of an IN clause, so 3 gives "?, ?, ?"; every caller returns early on an
// empty list, so 0 never reaches here.
QString Marks(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

QVariantList Values(const QStringList& ids)
{
    return QVariantList(ids.cbegin(), ids.cend());
}

} // namespace

// Reads every listed row in one locked query, then checks them in the client's order, so the
// refusal names the first bad ID. Totals come back only when all the IDs pass.
ChannelTotals ListedPrepayments(QSqlDatabase& db, const QString& hospID, const QStringList& payIDs)
{
    ChannelTotals totals;
    if (payIDs.isEmpty())
        return totals;
    struct Prepayment
    {
        QString HospID, HospFeeID, PayTypeID;
        rtl::Currency PayMoney;
    };
    // One statement for the list, locked in key order as the settlements of other stays lock theirs.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT PayID, HospID, HospFeeID, PayTypeID, PayMoney FROM Hosp_Payment "
                              "WHERE PayID IN (%1) ORDER BY PayID")
                       .arg(Marks(payIDs.size())) +
                   ForUpdate(db),
               Values(payIDs), QStringLiteral("读取预收失败"));
    // Rows are keyed by PayID, so a missing ID shows up as a failed lookup rather than as a short
    // row count.
    QHash<QString, Prepayment> rows;
    while (q.next())
        rows.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(),
                                            q.value(3).toString(), CurrencyFromSql(q.value(4))});
    for (const QString& id : payIDs) {
        const auto it = rows.constFind(id);
        if (it == rows.cend())
            Refuse(QStringLiteral("预收单 %1 不存在").arg(id));
        if (it->HospID != hospID)
            Refuse(QStringLiteral("预收单 %1 不是住院号 %2 的预收").arg(id, hospID));
        if (!it->HospFeeID.isEmpty())
            Refuse(QStringLiteral("预收单 %1 已被结算 %2 使用").arg(id, it->HospFeeID));
        ChannelOf(totals, it->PayTypeID) += it->PayMoney;
    }
    return totals;
}

ChannelTotals UnusedPrepayments(QSqlDatabase& db, const QString& hospID, const QStringList& payIDs)
{
    ChannelTotals totals;
    if (payIDs.isEmpty())
        return totals;
    // Takes no lock and refuses nothing: an unknown ID, another stay's or a used one simply adds
    // nothing, which suits the read-only refund split.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT PayTypeID, PayMoney FROM Hosp_Payment WHERE PayID IN (%1) AND "
                              "HospID = ? AND HospFeeID = ''")
                   .arg(Marks(payIDs.size())),
               Values(payIDs) << hospID, QStringLiteral("读取预收失败"));
    while (q.next())
        ChannelOf(totals, q.value(0).toString()) += CurrencyFromSql(q.value(1));
    return totals;
}

void UsePrepayments(QSqlDatabase& db, const QString& hospID, const QStringList& payIDs,
                    const QString& hospFeeID, const QString& what)
{
    if (payIDs.isEmpty())
        return;
    QSqlQuery u =
        RunSql(db,
               QStringLiteral("UPDATE Hosp_Payment SET HospFeeID = ? WHERE PayID IN (%1) AND HospID = ? "
                              "AND HospFeeID = ''")
                   .arg(Marks(payIDs.size())),
               QVariantList{hospFeeID} + Values(payIDs) << hospID, what);
    // When the count matches, every listed row was this stay's and unused; callers pass SplitIDs
    // output, so each ID can match only one row.
    if (u.numRowsAffected() == payIDs.size())
        return;
    // Named as the client listed them: the first that is not this settlement's now.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT PayID FROM Hosp_Payment WHERE PayID IN (%1) AND HospFeeID = ?")
                   .arg(Marks(payIDs.size())),
               Values(payIDs) << hospFeeID, what);
    QSet<QString> marked;
    while (q.next())
        marked.insert(q.value(0).toString());
    // A row already holding hospFeeID counts as marked. Any other ID is refused in list order.
    for (const QString& id : payIDs)
        if (!marked.contains(id))
            Refuse(QStringLiteral("预收单 %1 已被使用").arg(id));
}

// Example: amount 100, with available Cash 30, Pos 50, WX 0 and ZFB 40. Cash first gives Cash 30,
// Pos 50, WX 0, ZFB 20. Otherwise it gives Pos 50, WX 0, ZFB 40 and Cash 10.
ChannelTotals SplitRefund(const rtl::Currency& amount, const ChannelTotals& available, bool cashFirst)
{
    ChannelTotals parts;
    if (amount <= rtl::Currency())
        return parts;
    rtl::Currency rest = amount;
    const auto take = [&rest](rtl::Currency& part, const rtl::Currency& limit) {
        // A negative channel total counts as 0, so that channel takes nothing.
        const rtl::Currency t = std::min(rest, std::max(limit, rtl::Currency()));
        part += t;
        rest -= t;
    };
    if (cashFirst)
        take(parts.Cash, available.Cash);
    take(parts.Pos, available.Pos);
    take(parts.WX, available.WX);
    take(parts.ZFB, available.ZFB);
    // Whatever the channels could not absorb goes to cash, even beyond its available total, so the
    // four parts always add up to the amount.
    parts.Cash += rest;
    return parts;
}

} // namespace ozyserver::hosp::money
