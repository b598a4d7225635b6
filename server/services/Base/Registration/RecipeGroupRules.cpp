/*
 * Table rules for recipe groups and their lines that tie clinic and ward offices to their own
 * groups. SessionOffice reads the caller's office once per change. When that office keeps its own
 * groups, new groups are stamped with it, and any other office's group, or a line in one, is
 * refused; other offices are not restricted by office. A group cannot be deleted while it has
 * lines, and a new line without a SeqID gets the group's largest plus one.
 */
#include "services/Base/Registration/RecipeGroupRules.h"

#include "services/Base/Registration/RuleValues.h"

#include "core/TableRules.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::base {

namespace {

struct TSessionOffice
{
    QString OfficeID;
    QString OfficeName;
    bool KeepsOwn = false; // a clinic or ward office
};

TSessionOffice SessionOffice(TableRuleChange& c)
{
    TSessionOffice office;
    office.OfficeID = c.Caller().OfficeID;
    QSqlQuery q = RunSql(c.Connection(),
                         QStringLiteral("SELECT OfficeName, OfficeUse FROM Sys_Office WHERE OfficeID = ?"),
                         {office.OfficeID}, QStringLiteral("读取科室失败"));
    // An office missing from Sys_Office leaves the name empty and KeepsOwn false, so its caller is
    // not restricted by office.
    if (q.next()) {
        office.OfficeName = q.value(0).toString();
        const QString use = q.value(1).toString().trimmed();
        // OfficeUse is trimmed first, so a padded value such as "100 " still matches.
        office.KeepsOwn = use == QLatin1String("100") || use == QLatin1String("200");
    }
    return office;
}

void RecipeGroupMasterRule(TableRuleChange& c)
{
    const TSessionOffice office = SessionOffice(c);
    if (office.KeepsOwn) {
        // On insert, the office is set rather than checked: whatever the client sent is replaced,
        // and the delete check below does not apply.
        if (c.IsInsert()) {
            c.Set(QStringLiteral("OfficeID"), office.OfficeID);
            c.Set(QStringLiteral("OfficeName"), office.OfficeName);
            return;
        }
        // The group must belong to the office now, and an update may not hand it to another
        // office.
        if (Text(c.Stored(QStringLiteral("OfficeID"))) != office.OfficeID ||
            (c.IsUpdate() && Text(c.Value(QStringLiteral("OfficeID"))) != office.OfficeID))
            c.Refuse(QStringLiteral("科室不允许修改"));
    }
    if (c.IsDelete()) {
        QSqlQuery q = RunSql(
            c.Connection(), QStringLiteral("SELECT COUNT(*) FROM Base_RecipeGroupDetail WHERE GroupID = ?"),
            {c.Stored(QStringLiteral("GroupID")).toLongLong()}, QStringLiteral("读取协定处方明细失败"));
        if (q.next() && q.value(0).toInt() > 0)
            c.Refuse(QStringLiteral("协定处方还有明细，请先删除明细"));
    }
}

// The office of a group, read under the delta's lock; refused when the group is gone.
QString GroupOffice(TableRuleChange& c, const rtl::Variant& groupID)
{
    QSqlQuery q = RunSql(c.Connection(),
                         QStringLiteral("SELECT OfficeID FROM Base_RecipeGroupMaster WHERE GroupID = ?") +
                             c.ForUpdate(),
                         {groupID.toLongLong()}, QStringLiteral("读取协定处方失败"));
    if (!q.next())
        c.Refuse(QStringLiteral("协定处方 %1 不存在").arg(Text(groupID)));
    return q.value(0).toString();
}

void RecipeGroupDetailRule(TableRuleChange& c)
{
    const TSessionOffice office = SessionOffice(c);
    const rtl::Variant group =
        c.IsDelete() ? c.Stored(QStringLiteral("GroupID")) : c.Value(QStringLiteral("GroupID"));
    const QString groupOffice = GroupOffice(c, group);
    if (office.KeepsOwn) {
        bool foreign = groupOffice != office.OfficeID;
        // Moving a line needs both groups to belong to the office: moving from an own group into a
        // foreign one, or out of a foreign one, is refused.
        if (c.IsUpdate() && c.Changes(QStringLiteral("GroupID")))
            foreign = foreign || GroupOffice(c, c.Stored(QStringLiteral("GroupID"))) != office.OfficeID;
        if (foreign)
            c.Refuse(QStringLiteral("科室不允许修改"));
    }
    if (c.IsDelete())
        return;
    if (c.IsInsert() || c.Changes(QStringLiteral("FeeID"))) {
        QSqlQuery q = RunSql(c.Connection(), QStringLiteral("SELECT 1 FROM Base_ItemInfo WHERE FeeID = ?"),
                             {c.Value(QStringLiteral("FeeID")).toLongLong()}, QStringLiteral("读取药品失败"));
        if (!q.next())
            c.Refuse(QStringLiteral("药品 %1 不存在").arg(Text(c.Value(QStringLiteral("FeeID")))));
    }
    const rtl::Variant seq = c.Value(QStringLiteral("SeqID"));
    if (c.IsInsert() && (rtl::VarIsNull(seq) || seq.toLongLong() <= 0)) {
        // The largest + 1, not the count + 1: numbers have gaps after a deletion.
        QSqlQuery q =
            RunSql(c.Connection(),
                   QStringLiteral(
                       "SELECT COALESCE(MAX(SeqID), 0) + 1 FROM Base_RecipeGroupDetail WHERE GroupID = ?"),
                   {group.toLongLong()}, QStringLiteral("读取协定处方明细失败"));
        q.next();
        c.Set(QStringLiteral("SeqID"), q.value(0).toLongLong());
    }
}

} // namespace

void RegisterRecipeGroupRules(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("RecipeGroupMasterRule"), RecipeGroupMasterRule);
    services.RegisterTableRule(QStringLiteral("RecipeGroupDetailRule"), RecipeGroupDetailRule);
}

} // namespace ozyserver::base
