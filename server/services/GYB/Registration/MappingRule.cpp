/*
 * Checks every change to the fee mappings through one table rule. An insert gets a MapID taken
 * from the server's counter and MapSign 0. A row whose stored MapSign is nonzero cannot be
 * deleted, and may only have StopSign go from unset to 1 with nothing else changed. For any other
 * insert or update, a new or changed FeeID or YBFeeID must name an existing row of Base_ItemInfo
 * or GYB_Base_Fee.
 */
#include "services/GYB/Registration/MappingRule.h"

#include "core/TableRules.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::gyb {

namespace {

// A null sign counts as 0, and so does a text that toInt cannot read as a number.
int Sign(const rtl::Variant& v)
{
    return rtl::VarIsNull(v) ? 0 : rtl::VarToStr(v).toInt();
}

void FeeMappingRule(TableRuleChange& c)
{
    if (c.IsInsert()) {
        // A new mapping is local whatever MapSign the client sent; the counter has one period.
        c.Set(QStringLiteral("MapID"),
              TakeCount(c.Connection(), QStringLiteral("GYB_Base_FeeMapping"), QStringLiteral("")));
        c.Set(QStringLiteral("MapSign"), 0);
    }
    // An insert never enters this branch, so the MapSign 0 just set cannot trigger it.
    if (!c.IsInsert() && Sign(c.Stored(QStringLiteral("MapSign"))) != 0) {
        if (c.IsDelete())
            c.Refuse(QStringLiteral("已上传的医保对应只能停用"));
        // Stopping is the one change: StopSign from unset to 1, nothing else.
        if (Sign(c.Stored(QStringLiteral("StopSign"))) != 0 || Sign(c.Value(QStringLiteral("StopSign"))) != 1)
            c.Refuse(QStringLiteral("已上传的医保对应只能停用"));
        c.LimitTo({QStringLiteral("StopSign")}, QStringLiteral("已上传的医保对应只能停用"));
        return;
    }
    // Deleting a local mapping passes with no further checks.
    if (c.IsDelete())
        return;
    // An update that leaves FeeID as it is skips the lookup, so an existing row is not checked
    // again.
    if (c.IsInsert() || c.Changes(QStringLiteral("FeeID"))) {
        QSqlQuery q = RunSql(c.Connection(), QStringLiteral("SELECT 1 FROM Base_ItemInfo WHERE FeeID = ?"),
                             {rtl::VarToStr(c.Value(QStringLiteral("FeeID"))).toLongLong()},
                             QStringLiteral("读取收费项目失败"));
        if (!q.next())
            c.Refuse(
                QStringLiteral("收费项目 %1 不存在").arg(rtl::VarToStr(c.Value(QStringLiteral("FeeID")))));
    }
    if (c.IsInsert() || c.Changes(QStringLiteral("YBFeeID"))) {
        QSqlQuery q =
            RunSql(c.Connection(), QStringLiteral("SELECT 1 FROM GYB_Base_Fee WHERE YBFeeID = ?"),
                   {rtl::VarToStr(c.Value(QStringLiteral("YBFeeID")))}, QStringLiteral("读取医保目录失败"));
        if (!q.next())
            c.Refuse(
                QStringLiteral("医保项目 %1 不存在").arg(rtl::VarToStr(c.Value(QStringLiteral("YBFeeID")))));
    }
}

} // namespace

void RegisterMappingRule(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("FeeMappingRule"), FeeMappingRule);
}

} // namespace ozyserver::gyb
