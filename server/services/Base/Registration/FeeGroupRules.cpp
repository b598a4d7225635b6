/*
 * Table rules that check charge-group edits against the database before a row is written.
 * RecipeTypeRule keeps the tree of two-character ID levels whole and fills RootRecTypeID. The
 * group and line rules find the recipe type behind a row, read under the delta's lock, and ask
 * CheckExecOffice whether the caller may write it. The line rule also numbers new lines through
 * TakeKey and copies the item's current price.
 */
#include "services/Base/Registration/FeeGroupRules.h"

#include "services/Base/Registration/RuleValues.h"

#include "core/TableRules.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::base {

namespace {

// Whether the query returns any row; only the first row is fetched.
bool Exists(TableRuleChange& c, const QString& sql, const QVariantList& values, const QString& what)
{
    QSqlQuery q = RunSql(c.Connection(), sql, values, what);
    return q.next();
}

void RecipeTypeRule(TableRuleChange& c)
{
    const QString stored = Text(c.Stored(QStringLiteral("RecTypeID")));
    const QString childSql =
        QStringLiteral("SELECT 1 FROM Base_RecipeType WHERE RecTypeID <> ? AND substr(RecTypeID, 1, ?) = ?");
    const QString readTypes = QStringLiteral("读取处方类别失败");
    // A parent keeps its ID while it has children, and a type keeps it while groups use it.
    if (c.IsDelete() || (c.IsUpdate() && c.Changes(QStringLiteral("RecTypeID")))) {
        // Children are the longer IDs that start with the stored one: for "01", substr(RecTypeID,
        // 1, 2) = '01' matches "0102" and "010203" but not "01" itself.
        if (Exists(c, childSql, {stored, int(stored.size()), stored}, readTypes))
            c.Refuse(QStringLiteral("处方类别 %1 下还有下级类别，不能%2")
                         .arg(stored, c.IsDelete() ? QStringLiteral("删除") : QStringLiteral("修改类别ID")));
        if (Exists(c, QStringLiteral("SELECT 1 FROM Base_FeeGroupMaster WHERE RecTypeID = ?"), {stored},
                   QStringLiteral("读取收费组合失败")))
            c.Refuse(QStringLiteral("处方类别 %1 下还有收费组合，不能%2")
                         .arg(stored, c.IsDelete() ? QStringLiteral("删除") : QStringLiteral("修改类别ID")));
    }
    if (c.IsDelete())
        return;
    const QString id = Text(c.Value(QStringLiteral("RecTypeID")));
    // IDs come in two-character levels: "01" and "0102" pass, "010" fails.
    if (id.isEmpty() || id.size() % 2 != 0)
        c.Refuse(QStringLiteral("处方类别ID必须按2位一级进行编码"));
    // Only when Changes reports the ID must the parent exist, that is the ID minus its last two
    // characters: "0102" needs "01".
    if (id.size() > 2 && c.Changes(QStringLiteral("RecTypeID"))) {
        const QString parent = id.left(id.size() - 2);
        if (!Exists(c, QStringLiteral("SELECT 1 FROM Base_RecipeType WHERE RecTypeID = ?") + c.ForUpdate(),
                    {parent}, readTypes))
            c.Refuse(QStringLiteral("上级处方类别 %1 不存在").arg(parent));
    }
    // The first level, e.g. "01" for "010203".
    c.Set(QStringLiteral("RootRecTypeID"), id.left(2));
}

// Administrators write every group; anyone else only the groups of a recipe type their
// office carries out.
void CheckExecOffice(TableRuleChange& c, const QString& recTypeID)
{
    if (c.Caller().IsAdmin)
        return;
    QSqlQuery q =
        RunSql(c.Connection(),
               QStringLiteral("SELECT ExecOfficeID FROM Base_RecipeType WHERE RecTypeID = ?") + c.ForUpdate(),
               {recTypeID}, QStringLiteral("读取处方类别失败"));
    if (!q.next())
        c.Refuse(QStringLiteral("处方类别 %1 不存在").arg(recTypeID));
    const QString office = q.value(0).toString();
    // A recipe type with no executing office can be written only by administrators.
    if (office.isEmpty() || office != c.Caller().OfficeID)
        c.Refuse(QStringLiteral("只有执行科室才能修改处方类别 %1 的收费组合").arg(recTypeID));
}

void FeeGroupMasterRule(TableRuleChange& c)
{
    // Updates and deletes need rights on the group's current type; inserts and type changes also
    // need them on the new type, so moving a group needs both.
    if (!c.IsInsert())
        CheckExecOffice(c, Text(c.Stored(QStringLiteral("RecTypeID"))));
    if (!c.IsDelete() && (c.IsInsert() || c.Changes(QStringLiteral("RecTypeID"))))
        CheckExecOffice(c, Text(c.Value(QStringLiteral("RecTypeID"))));
    // A group can be deleted only once it has no lines.
    if (c.IsDelete() && Exists(c, QStringLiteral("SELECT 1 FROM Base_FeeGroupDetail WHERE GroupID = ?"),
                               {c.Stored(QStringLiteral("GroupID"))}, QStringLiteral("读取收费组合明细失败")))
        c.Refuse(QStringLiteral("收费组合下还有明细项目，不能删除"));
}

// The recipe type of a group, locked with it; refused when the group is gone.
QString GroupRecTypeID(TableRuleChange& c, const rtl::Variant& groupID)
{
    QSqlQuery q =
        RunSql(c.Connection(),
               QStringLiteral("SELECT RecTypeID FROM Base_FeeGroupMaster WHERE GroupID = ?") + c.ForUpdate(),
               {groupID}, QStringLiteral("读取收费组合失败"));
    if (!q.next())
        c.Refuse(QStringLiteral("收费组合 %1 不存在").arg(Text(groupID)));
    return q.value(0).toString();
}

// The next line number, from the counter GetFieldMaxValue keeps for the column: concurrent
// inserts queue on it.
qint64 NextDetailID(TableRuleChange& c)
{
    // Takes one key per insert (TakeKey's default count), held until the transaction ends.
    return TakeKey(c.Connection(), QStringLiteral("Base_FeeGroupDetail"), QStringLiteral("DetailID"));
}

void FeeGroupDetailRule(TableRuleChange& c)
{
    // A line's rights come from its group's recipe type; for updates and deletes, the group the
    // line belongs to now is locked and checked.
    if (!c.IsInsert())
        CheckExecOffice(c, GroupRecTypeID(c, c.Stored(QStringLiteral("GroupID"))));
    if (c.IsDelete())
        return;
    // A new line, or one moved to another group, also needs rights on the target group.
    if (c.IsInsert() || c.Changes(QStringLiteral("GroupID")))
        CheckExecOffice(c, GroupRecTypeID(c, c.Value(QStringLiteral("GroupID"))));
    if (c.IsInsert())
        c.Set(QStringLiteral("DetailID"), NextDetailID(c));
    if (c.IsInsert() || c.Changes(QStringLiteral("FeeID"))) {
        const rtl::Variant feeID = c.Value(QStringLiteral("FeeID"));
        QSqlQuery q =
            RunSql(c.Connection(), QStringLiteral("SELECT Price FROM Base_ItemInfo WHERE FeeID = ?"), {feeID},
                   QStringLiteral("读取收费项目失败"));
        if (!q.next())
            c.Refuse(QStringLiteral("收费项目 %1 不存在").arg(Text(feeID)));
        // The line takes the item's price when it is added or its item changes; an update that
        // keeps FeeID leaves Price untouched here.
        c.Set(QStringLiteral("Price"), rtl::VarFromCurrency(CurrencyFromSql(q.value(0))));
    }
}

} // namespace

void RegisterFeeGroupRules(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("RecipeTypeRule"), RecipeTypeRule);
    services.RegisterTableRule(QStringLiteral("FeeGroupMasterRule"), FeeGroupMasterRule);
    services.RegisterTableRule(QStringLiteral("FeeGroupDetailRule"), FeeGroupDetailRule);
}

} // namespace ozyserver::base
