/*
 * Table rules for statistic types, items and drug price changes, plus the range test that
 * ChangePrices also uses. StatTypeRule keeps the tree of two-character ID levels, at most three
 * levels deep. ItemPriceRule fixes FeeSign from the table written, fills a missing FeeID and
 * recomputes the selling prices from the four entered values, overwriting the prices the client
 * sent. ChangePriceRule numbers new changes from a counter, stamps the operator, records the
 * item's old price and mark-up, and freezes a change once it is no longer "0".
 */
#include "services/Base/Registration/ItemRules.h"

#include "services/Base/Registration/RuleValues.h"

#include "core/TableRules.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::base {

namespace {

// A null value reads as zero; any other value goes through its text into CurrencyFromSql.
rtl::Currency Amount(const rtl::Variant& v)
{
    return rtl::VarIsNull(v) ? rtl::Currency() : CurrencyFromSql(QVariant(rtl::VarToStr(v)));
}

bool HasChildren(TableRuleChange& c, const QString& id)
{
    QSqlQuery q = RunSql(c.Connection(),
                         QStringLiteral("SELECT COUNT(*) FROM Base_StatType WHERE StatTypeID <> ? AND "
                                        "substr(StatTypeID, 1, ?) = ?"),
                         {id, int(id.size()), id}, QStringLiteral("读取统计科目失败"));
    // Counts every longer ID that starts with id: for "01", both "0101" and "010203" count, while
    // "01" itself does not.
    return q.next() && q.value(0).toInt() > 0;
}

void StatTypeRule(TableRuleChange& c)
{
    // A parent keeps its ID while it has children: they would be left without one.
    if (c.IsDelete()) {
        const QString id = Text(c.Stored(QStringLiteral("StatTypeID")));
        if (HasChildren(c, id))
            c.Refuse(QStringLiteral("科目 %1 下还有下级科目，不能删除").arg(id));
        return;
    }
    if (c.IsUpdate() && c.Changes(QStringLiteral("StatTypeID"))) {
        const QString old = Text(c.Stored(QStringLiteral("StatTypeID")));
        if (HasChildren(c, old))
            c.Refuse(QStringLiteral("科目 %1 下还有下级科目，不能修改科目ID").arg(old));
    }
    const QString id = Text(c.Value(QStringLiteral("StatTypeID")));
    // IDs must have an even length from 2 to 6: "01", "0102" and "010203" pass, while "0" and
    // "01020304" fail.
    if (id.isEmpty() || id.size() % 2 != 0 || id.size() > 6)
        c.Refuse(QStringLiteral("科目ID必须按2位一级进行编码"));
    if (id.size() > 2 && c.Changes(QStringLiteral("StatTypeID"))) {
        const QString parent = id.left(id.size() - 2);
        QSqlQuery q =
            RunSql(c.Connection(),
                   QStringLiteral("SELECT 1 FROM Base_StatType WHERE StatTypeID = ?") + c.ForUpdate(),
                   {parent}, QStringLiteral("读取统计科目失败"));
        if (!q.next())
            c.Refuse(QStringLiteral("上级科目 %1 不存在").arg(parent));
    }
}

// The item tables' sign: Base_ItemMedicine drugs, Base_ItemTreatment treatments.
int SignOf(const TableDefinition& table)
{
    // Only Base_ItemTreatment, in any letter case, gives 2; every other table gives 1.
    return table.Name.compare(QLatin1String("Base_ItemTreatment"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

void ItemPriceRule(TableRuleChange& c)
{
    if (c.IsDelete())
        return;
    const int sign = SignOf(c.Table());
    // The sign comes from the table and is set on every insert and update; a client that tries to
    // change it is refused rather than silently overwritten.
    if (c.IsUpdate() && c.Changes(QStringLiteral("FeeSign")))
        c.Refuse(QStringLiteral("项目类别不能修改"));
    c.Set(QStringLiteral("FeeSign"), sign);
    if (c.IsInsert() && rtl::VarIsNull(c.Value(QStringLiteral("FeeID")))) {
        // A new item without an ID takes the next one; the delta holds the write lock on
        // SQLite, and on PostgreSQL a clash with a concurrent insert fails on the key.
        QSqlQuery q =
            RunSql(c.Connection(), QStringLiteral("SELECT COALESCE(MAX(FeeID), 0) + 1 FROM Base_ItemInfo"),
                   {}, QStringLiteral("读取项目ID失败"));
        q.next();
        c.Set(QStringLiteral("FeeID"), q.value(0).toLongLong());
    }
    rtl::ItemPrices p;
    p.InPrice = Amount(c.Value(QStringLiteral("InPrice")));
    p.AddRatio = Amount(c.Value(QStringLiteral("AddRatio")));
    p.CRatio = Amount(c.Value(QStringLiteral("CRatio")));
    p.HRatio = Amount(c.Value(QStringLiteral("HRatio")));
    bool inRange = true;
    try {
        rtl::UpdateItemPrices(p);
    } catch (const rtl::Exception&) {
        inRange = false; // refused below, with the same message as a price too large to store
    }
    if (!inRange || !PricesFitColumns(p))
        c.Refuse(QStringLiteral("价格超出范围"));
    // InPrice and AddRatio stay as the client sent them; the other five values come from
    // UpdateItemPrices.
    c.Set(QStringLiteral("Price"), rtl::VarFromCurrency(p.Price));
    c.Set(QStringLiteral("CRatio"), rtl::VarFromCurrency(p.CRatio));
    c.Set(QStringLiteral("CPrice"), rtl::VarFromCurrency(p.CPrice));
    c.Set(QStringLiteral("HRatio"), rtl::VarFromCurrency(p.HRatio));
    c.Set(QStringLiteral("HPrice"), rtl::VarFromCurrency(p.HPrice));
}

void ChangePriceRule(TableRuleChange& c)
{
    // Only a pending change ("0") may be edited or deleted; once ChangePrices has moved it to "1"
    // or "2", it is kept as it is.
    if (!c.IsInsert() && Text(c.Stored(QStringLiteral("ChangeResult"))) != QLatin1String("0"))
        c.Refuse(c.IsDelete() ? QStringLiteral("该调价记录已执行，不能删除")
                              : QStringLiteral("该调价记录已执行，不能修改"));
    if (c.IsDelete())
        return;
    if (c.IsInsert()) {
        // ChangeID comes from the Base_Med_ChangePrice counter, in the insert's transaction, and
        // every new change starts out pending.
        c.Set(QStringLiteral("ChangeID"),
              TakeCount(c.Connection(), QStringLiteral("Base_Med_ChangePrice"), QStringLiteral("")));
        c.Set(QStringLiteral("ChangeResult"), QStringLiteral("0"));
    }
    // The operator is whoever wrote the row last, on insert and update alike.
    c.Set(QStringLiteral("OpID"), c.Caller().OpID);
    if (c.IsInsert() || c.Changes(QStringLiteral("FeeID"))) {
        const QString feeID = Text(c.Value(QStringLiteral("FeeID")));
        QSqlQuery q = RunSql(c.Connection(),
                             QStringLiteral("SELECT InPrice, AddRatio FROM Base_ItemInfo WHERE FeeID = ?"),
                             {feeID.toLongLong()}, QStringLiteral("读取药品失败"));
        if (!q.next())
            c.Refuse(QStringLiteral("药品 %1 不存在").arg(feeID));
        // The prices before the change are captured when the change is entered or pointed at
        // another drug, not when it is carried out.
        c.Set(QStringLiteral("OldInPrice"), rtl::VarFromCurrency(CurrencyFromSql(q.value(0))));
        c.Set(QStringLiteral("OldAddRatio"), rtl::VarFromCurrency(CurrencyFromSql(q.value(1))));
    }
}

} // namespace

bool PricesFitColumns(const rtl::ItemPrices& prices)
{
    // The largest raw amount below 10^10; an amount of 10^10 or -10^10 fails.
    const rtl::Currency limit = rtl::Currency::FromRaw(std::int64_t(10000000000) * rtl::Currency::Scale - 1);
    for (const rtl::Currency v : {prices.InPrice, prices.AddRatio, prices.Price, prices.CRatio, prices.CPrice,
                                  prices.HRatio, prices.HPrice})
        if (v > limit || v < -limit)
            return false;
    return true;
}

void RegisterItemRules(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("StatTypeRule"), StatTypeRule);
    services.RegisterTableRule(QStringLiteral("ItemPriceRule"), ItemPriceRule);
    services.RegisterTableRule(QStringLiteral("ChangePriceRule"), ChangePriceRule);
}

} // namespace ozyserver::base
