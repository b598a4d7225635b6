/*
 * Guards clinic prescriptions: Clin_RecMaster headers, their Clin_RecDetail lines and the
 * outpatient diagnosis, together with invoice print counters and the fee detail query. Most paths
 * read the header through ReadRecipe, which locks it, and then pass it to CheckRecipeWritable:
 * only the maker or an admin may change it, and only while it is not voided, not charged and not
 * locked. ChargeableItem checks that a fee item exists, is not stopped and matches the
 * prescription kind. The detail rule uses it to copy the item's name, specification, unit and
 * current price into each line. New headers and lines take their IDs from counters, and new
 * headers start with every state sign at 0.
 */
#include "services/Clinic/Registration/RecipeRules.h"

#include "services/Clinic/Registration/ClinicClock.h"
#include "services/Clinic/Registration/ClinicValues.h"

#include "core/DataValues.h"
#include "core/TableRules.h"
#include "core/WriteLock.h"
#include "core/procedures/HandlerRows.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>

namespace ozyserver::clinic {

namespace {

using da::TDADataType;

} // namespace

// Refuses a missing item, or one stopped by FeeSign 1 with StopSign "7" or FeeSign 2 with StopSign
// "3"; otherwise returns the item's descriptive fields and current price.
ChargeableItemInfo ChargeableItem(QSqlDatabase& db, qint64 feeID, const QString& recTypeID)
{
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT FeeSign, StopSign, FeeName, Spec, Unit, StatTypeID, CPrice "
                                        "FROM Base_ItemInfo WHERE FeeID = ?"),
                         {feeID}, QStringLiteral("读取收费项目失败"));
    if (!q.next())
        Refuse(QStringLiteral("项目 %1 不存在或已停用").arg(feeID));
    const int sign = q.value(0).toInt();
    const QString stop = q.value(1).toString();
    if ((sign == 1 && stop == QLatin1String("7")) || (sign == 2 && stop == QLatin1String("3")))
        Refuse(QStringLiteral("项目 %1 不存在或已停用").arg(feeID));
    // RecTypeID is compared as text, so "15" counts as a prescription and "21" does not.
    const bool recipe = recTypeID < QLatin1String("20");
    // Drug items (FeeSign 1) belong only in prescriptions, and all other items only in requests.
    if (recipe != (sign == 1))
        Refuse(recipe ? QStringLiteral("项目 %1 不是药品，不能开在处方中").arg(feeID)
                      : QStringLiteral("项目 %1 是药品，不能开在申请单中").arg(feeID));
    return {q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
            CurrencyFromSql(q.value(6))};
}

namespace {

// An insert needs an admin or an operator with the recipe right, plus a registration read with
// ForUpdate and RegSign 0. An update or delete needs a writable stored header.
void ClinRecMasterRule(TableRuleChange& c)
{
    if (c.IsInsert()) {
        if (!c.Caller().IsAdmin && !HasRecipeRight(c.Connection(), c.Caller().OpID))
            c.Refuse(QStringLiteral("没有处方权，不能开处方"));
        const QString clinID = Text(c.Value(QStringLiteral("ClinID")));
        QSqlQuery reg = RunSql(
            c.Connection(), QStringLiteral("SELECT RegSign FROM Clin_Reg WHERE ClinID = ?") + c.ForUpdate(),
            {clinID}, QStringLiteral("读取挂号记录失败"));
        if (!reg.next() || reg.value(0).toInt() != 0)
            c.Refuse(QStringLiteral("挂号记录 %1 不存在或已退号").arg(clinID));
        // A new header starts open, whatever a copied record carried along.
        c.Set(QStringLiteral("RecipeID"), TakeCount(c.Connection(), QStringLiteral("Clin_RecMaster")));
        c.Set(QStringLiteral("OfficeID"), c.Caller().OfficeID);
        c.Set(QStringLiteral("CountOpID"), c.Caller().OpID);
        c.Set(QStringLiteral("RecTime"), FromSql(SqlNow(), TDADataType::datDateTime));
        // Check, void, charge, lock and execute state are reset, so a copied header never carries
        // a finished state.
        for (const char* zero : {"CheckSign", "RecSign", "ChargeSign", "LockSign", "ExecSign"})
            c.Set(QLatin1String(zero), 0);
        return;
    }
    // Uses the stored RecipeID, so a change to the key field cannot point the check at another
    // header.
    const RecipeState recipe = ReadRecipe(c.Connection(), Integer(c.Stored(QStringLiteral("RecipeID"))));
    CheckRecipeWritable(recipe, c.Caller());
    if (c.IsDelete()) {
        // The header's lines are removed in the same change, so no line outlives its header.
        RunSql(c.Connection(), QStringLiteral("DELETE FROM Clin_RecDetail WHERE RecipeID = ?"),
               {recipe.RecipeID}, QStringLiteral("删除处方明细失败"));
        return;
    }
    if (c.Changes(QStringLiteral("ClinID")))
        c.Refuse(QStringLiteral("不能修改处方的门诊号"));
    // The client writes its user into CountOpID before every post: the maker stays.
    for (const char* kept : {"CountOpID", "OfficeID"})
        if (c.Changes(QLatin1String(kept)))
            c.Set(QLatin1String(kept), c.Stored(QLatin1String(kept)));
}

// Guards prescription lines: each insert, update or delete needs a writable header, and each saved
// line gets a positive quantity, a matching fee item and the item's current price.
void ClinRecDetailRule(TableRuleChange& c)
{
    // Because a line cannot move to another header, checking its one header covers every change.
    if (c.IsUpdate() && c.Changes(QStringLiteral("RecipeID")))
        c.Refuse(QStringLiteral("处方明细不能移到其他处方"));
    const qint64 recipeID =
        Integer(c.IsInsert() ? c.Value(QStringLiteral("RecipeID")) : c.Stored(QStringLiteral("RecipeID")));
    const RecipeState recipe = ReadRecipe(c.Connection(), recipeID);
    CheckRecipeWritable(recipe, c.Caller());
    if (c.IsDelete())
        return;
    const double quan = c.Value(QStringLiteral("Quan")).toDouble();
    // The negated test also refuses a NaN quantity, not only zero or negative ones.
    if (!(quan > 0))
        c.Refuse(QStringLiteral("请输入数量"));
    const ChargeableItemInfo item =
        ChargeableItem(c.Connection(), Integer(c.Value(QStringLiteral("FeeID"))), recipe.RecTypeID);
    if (c.IsInsert()) {
        c.Set(QStringLiteral("RecDetailID"), TakeCount(c.Connection(), QStringLiteral("Clin_RecDetail")));
        if (Integer(c.Value(QStringLiteral("SeqID"))) <= 0) {
            QSqlQuery q = RunSql(c.Connection(),
                                 QStringLiteral("SELECT COALESCE(MAX(SeqID), 0) + 1 FROM Clin_RecDetail "
                                                "WHERE RecipeID = ?"),
                                 {recipeID}, QStringLiteral("读取处方明细失败"));
            q.next();
            c.Set(QStringLiteral("SeqID"), q.value(0).toLongLong());
        }
    }
    // Name, specs, unit and statistics type are refreshed only when the item is new or changed;
    // the price below is refreshed on every save.
    if (c.IsInsert() || c.Changes(QStringLiteral("FeeID"))) {
        c.Set(QStringLiteral("FeeName"), item.FeeName);
        c.Set(QStringLiteral("Specs"), item.Spec);
        c.Set(QStringLiteral("CUnit"), item.Unit);
        c.Set(QStringLiteral("StatTypeID"), item.StatTypeID);
    }
    // The price now, whatever the line said: the cashier charges these amounts.
    c.Set(QStringLiteral("CPrice"), rtl::VarFromCurrency(item.CPrice));
    // The sum is the price times the quantity: a price of 2.50 with a quantity of 3 gives 7.50.
    c.Set(QStringLiteral("SumPrice"), rtl::VarFromCurrency(item.CPrice * rtl::Currency::FromDouble(quan)));
}

// Diagnosis edits of an outpatient: updates only, by holders of access "4021", admins or operators
// with the recipe right, on a registration that is not withdrawn. Only ICD10, SickName and
// HospOfficeID may change, and ICD10 may not be blank.
void ClinCenterRule(TableRuleChange& c)
{
    CheckDiagnosisWriter(c, QStringLiteral("门诊患者"), {QStringLiteral("4021")});
    const CallerInfo& caller = c.Caller();
    c.LimitTo({QStringLiteral("ICD10"), QStringLiteral("SickName"), QStringLiteral("HospOfficeID")},
              QStringLiteral("门诊患者只能修改诊断和入院科室，不能修改 %1"));
    if (Text(c.Value(QStringLiteral("ICD10"))).trimmed().isEmpty())
        c.Refuse(QStringLiteral("主要诊断不能为空."));
    if (c.Changes(QStringLiteral("SickName")))
        c.Set(QStringLiteral("ClinDoctorID"), caller.OpID);
    // An empty office clears the admission office, while a named one must exist; either way the
    // caller is stamped as HospDoctorID.
    if (c.Changes(QStringLiteral("HospOfficeID"))) {
        const QString office = Text(c.Value(QStringLiteral("HospOfficeID")));
        if (!office.isEmpty()) {
            QSqlQuery q =
                RunSql(c.Connection(), QStringLiteral("SELECT 1 FROM Sys_Office WHERE OfficeID = ?"),
                       {office}, QStringLiteral("读取科室失败"));
            if (!q.next())
                c.Refuse(QStringLiteral("入院科室 %1 不存在").arg(office));
        }
        c.Set(QStringLiteral("HospDoctorID"), caller.OpID);
    }
}

// Procedures.

void RecDetailCheck(ProcedureCall& call)
{
    const RecipeState recipe = ReadRecipe(call.Connection, Integer(call.Input(QStringLiteral("RecipeID"))));
    CheckRecipeWritable(recipe, call.Caller);
    if (Text(call.Input(QStringLiteral("FeeName"))).trimmed().isEmpty())
        Refuse(QStringLiteral("请输入项目名称"));
    if (!(call.Input(QStringLiteral("Quan")).toDouble() > 0))
        Refuse(QStringLiteral("请输入数量"));
    if (Integer(call.Input(QStringLiteral("DayCount"))) < 0)
        Refuse(QStringLiteral("天数不能小于 0"));
    ChargeableItem(call.Connection, Integer(call.Input(QStringLiteral("FeeID"))), recipe.RecTypeID);
}

void RecDetailDeleteCheck(ProcedureCall& call)
{
    // The line is found by its stored ID, and the writability check then uses its header.
    const qint64 id = Integer(call.Input(QStringLiteral("OLD_RecDetailID")));
    QSqlQuery q =
        RunSql(call.Connection, QStringLiteral("SELECT RecipeID FROM Clin_RecDetail WHERE RecDetailID = ?"),
               {id}, QStringLiteral("读取处方明细失败"));
    if (!q.next())
        Refuse(QStringLiteral("处方明细 %1 不存在").arg(id));
    CheckRecipeWritable(ReadRecipe(call.Connection, q.value(0).toLongLong()), call.Caller);
}

void RecMasterDeleteCheck(ProcedureCall& call)
{
    CheckRecipeWritable(ReadRecipe(call.Connection, Integer(call.Input(QStringLiteral("RecipeID")))),
                        call.Caller);
}

// Records the check result on any header that is not voided and not charged. Unlike
// CheckRecipeWritable, it does not check the maker or LockSign.
void RecMasterDrugCheck(ProcedureCall& call)
{
    const RecipeState recipe = ReadRecipe(call.Connection, Integer(call.Input(QStringLiteral("RecipeID"))));
    if (recipe.RecSign != 0)
        Refuse(QStringLiteral("处方 %1 已作废").arg(recipe.RecipeID));
    if (recipe.ChargeSign != 0)
        Refuse(QStringLiteral("处方 %1 已收费，不能修改审方结果").arg(recipe.RecipeID));
    RunSql(call.Connection,
           QStringLiteral(
               "UPDATE Clin_RecMaster SET CheckSign = ?, CheckOpID = ?, CheckTime = ? WHERE RecipeID = ?"),
           {Integer(call.Input(QStringLiteral("CheckSign"))), call.Caller.OpID, SqlNow(), recipe.RecipeID},
           QStringLiteral("保存审方结果失败"));
    call.RowsAffected = 1;
}

void FeePrintAfter(ProcedureCall& call)
{
    const QString id = Text(call.Input(QStringLiteral("ClinFeeID")));
    QSqlQuery q =
        RunSql(call.Connection,
               QStringLiteral("UPDATE Clin_FeeMaster SET PrintTimes = PrintTimes + 1, LastPrintTime = ? "
                              "WHERE ClinFeeID = ?"),
               {SqlNow(), id}, QStringLiteral("保存打印次数失败"));
    // Raises PrintTimes in one UPDATE; an affected-row count other than 1 means there is no such
    // invoice.
    if (q.numRowsAffected() != 1)
        Refuse(QStringLiteral("发票 %1 不存在").arg(id));
    call.RowsAffected = 1;
}

// A read-only lookup, registered with RegisterProcedure rather than as a write procedure.
void FeeCalcPrintTimes(ProcedureCall& call)
{
    const QString id = Text(call.Input(QStringLiteral("ClinFeeID")));
    QSqlQuery q =
        RunSql(call.Connection, QStringLiteral("SELECT PrintTimes FROM Clin_FeeMaster WHERE ClinFeeID = ?"),
               {id}, QStringLiteral("读取打印次数失败"));
    if (!q.next())
        Refuse(QStringLiteral("发票 %1 不存在").arg(id));
    call.SetOutput(QStringLiteral("PrintTimes"), q.value(0).toInt());
}

// "Pro_Clin_FeeDetail_Query": office and operator come from the session, never from the
// parameters, so a desk sees no other desk's lines by naming its office.
void FeeDetailQuery(HandlerTableCall& call)
{
    const int queryID = call.Param(QStringLiteral("QueryID")).toInt();
    QString sql = QStringLiteral(
        "SELECT d.FeeDetailID, d.ClinFeeID, f.ReturnSign, f.ClinID, r.PatientName, d.RecipeID, d.FeeID, "
        "d.FeeName, d.Specs, d.CUnit, d.Quan, d.CPrice, d.SumPrice, d.ReturnedQuan, d.StatTypeID, "
        "d.ExecOfficeID, f.OpID, f.FeeTime, xo.OfficeName, op.OpName FROM Clin_FeeDetail d JOIN "
        "Clin_FeeMaster "
        "f ON f.ClinFeeID = d.ClinFeeID LEFT JOIN Clin_Reg r ON r.ClinID = f.ClinID LEFT JOIN Clin_RecMaster "
        "m "
        "ON m.RecipeID = d.RecipeID LEFT JOIN Sys_Office xo ON xo.OfficeID = d.ExecOfficeID LEFT JOIN Sys_Op "
        "op "
        "ON op.OpID = f.OpID WHERE ");
    QVariantList values;
    // Query 1 fetches one invoice by its number, with no date range or access check. Every other
    // query needs both dates and selects the half-open range [BeginDate, EndDate).
    if (queryID == 1) {
        sql += QStringLiteral("d.ClinFeeID = ?");
        values << Text(call.Param(QStringLiteral("Value")));
    } else {
        switch (queryID) {
        case 2:
            if (!call.Caller.HaveAccess(QStringLiteral("4050")))
                Refuse(QStringLiteral("没有查询全部收费明细的权限（需要权限 4050）"));
            sql += QStringLiteral("1 = 1");
            break;
        case 3:
            // This filters on the prescription's office through the LEFT JOIN, so lines without a
            // prescription never match.
            sql += QStringLiteral("m.OfficeID = ?");
            values << call.Caller.OfficeID;
            break;
        case 5:
            sql += QStringLiteral("f.OpID = ?");
            values << call.Caller.OpID;
            break;
        case 6:
            sql += QStringLiteral("d.ExecOfficeID = ?");
            values << call.Caller.OfficeID;
            break;
        default:
            Refuse(QStringLiteral("查询方式 %1 无效").arg(queryID));
        }
        const rtl::Variant begin = call.Param(QStringLiteral("BeginDate"));
        const rtl::Variant end = call.Param(QStringLiteral("EndDate"));
        if (rtl::VarIsNull(begin) || rtl::VarIsNull(end))
            Refuse(QStringLiteral("请输入查询日期"));
        sql += QStringLiteral(" AND f.FeeTime >= ? AND f.FeeTime < ?");
        values << ToSql(begin, TDADataType::datDateTime) << ToSql(end, TDADataType::datDateTime);
    }
    sql += QStringLiteral(" ORDER BY d.ClinFeeID, d.FeeDetailID");
    // A negative MaxRecords means no LIMIT.
    if (call.MaxRecords >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(call.MaxRecords);
    QSqlDatabase db = call.Db.Connection();
    QSqlQuery q = RunSql(db, sql, values, QStringLiteral("查询收费明细失败"));
    AddQueryRows(call, q);
}

} // namespace

// The header is read with ForUpdate(db), so the state it returns stays locked until the caller's
// transaction ends; a missing header is refused.
RecipeState ReadRecipe(QSqlDatabase& db, qint64 recipeID)
{
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT ClinID, RecTypeID, CountOpID, RecSign, ChargeSign, LockSign "
                                        "FROM Clin_RecMaster WHERE RecipeID = ?") +
                             ForUpdate(db),
                         {recipeID}, QStringLiteral("读取处方失败"));
    if (!q.next())
        Refuse(QStringLiteral("处方 %1 不存在").arg(recipeID));
    return {recipeID,           q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toInt(), q.value(4).toInt(),    q.value(5).toInt()};
}

void CheckRecipeWritable(const RecipeState& recipe, const CallerInfo& caller)
{
    // The maker is compared case-insensitively, so "abc" and "ABC" count as the same operator.
    if (!caller.IsAdmin && recipe.CountOpID.compare(caller.OpID, Qt::CaseInsensitive) != 0)
        Refuse(QStringLiteral("此处方不允许当前用户修改"));
    if (recipe.RecSign != 0)
        Refuse(QStringLiteral("处方 %1 已作废，不能修改").arg(recipe.RecipeID));
    if (recipe.ChargeSign != 0)
        Refuse(QStringLiteral("处方 %1 已收费，不能修改").arg(recipe.RecipeID));
    if (recipe.LockSign != 0)
        Refuse(QStringLiteral("处方 %1 正在收费，不能修改").arg(recipe.RecipeID));
}

// A shared gate for diagnosis rules. It allows updates only, by an admin, by a holder of any of
// the given access codes or by an operator with the recipe right, and only while the stored
// ClinID's registration has RegSign 0.
void CheckDiagnosisWriter(TableRuleChange& c, const QString& listName, const QStringList& codes)
{
    if (!c.IsUpdate())
        c.Refuse(QStringLiteral("%1只能修改诊断").arg(listName));
    const CallerInfo& caller = c.Caller();
    const bool holdsCode =
        std::any_of(codes.begin(), codes.end(), [&](const QString& code) { return caller.HaveAccess(code); });
    if (!caller.IsAdmin && !holdsCode && !HasRecipeRight(c.Connection(), caller.OpID))
        c.Refuse(QStringLiteral("没有处方权，不能修改诊断"));
    const QString clinID = Text(c.Stored(QStringLiteral("ClinID")));
    QSqlQuery reg = RunSql(c.Connection(), QStringLiteral("SELECT RegSign FROM Clin_Reg WHERE ClinID = ?"),
                           {clinID}, QStringLiteral("读取挂号记录失败"));
    if (!reg.next() || reg.value(0).toInt() != 0)
        c.Refuse(QStringLiteral("挂号记录 %1 已退号，不能修改诊断").arg(clinID));
}

// An operator has the recipe right when their RecSign is above 0; an unknown operator has none.
bool HasRecipeRight(QSqlDatabase& db, const QString& opID)
{
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT RecSign FROM Sys_Op WHERE OpID = ?"), {opID},
                         QStringLiteral("读取操作员失败"));
    return q.next() && q.value(0).toInt() > 0;
}

// The rules and the query handler are registered under the names the table definitions refer to.
void RegisterRecipes(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("ClinRecMasterRule"), ClinRecMasterRule);
    services.RegisterTableRule(QStringLiteral("ClinRecDetailRule"), ClinRecDetailRule);
    services.RegisterTableRule(QStringLiteral("ClinCenterRule"), ClinCenterRule);
    services.RegisterTableHandler(QStringLiteral("ClinFeeDetailQuery"), FeeDetailQuery);
    // The checks read what they decide on locked, so a charge cannot slip in between.
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_RecDetail_Check"), RecDetailCheck);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_RecDetail_Delete_Check"), RecDetailDeleteCheck);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_RecMaster_Delete_Check"), RecMasterDeleteCheck);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_RecMaster_DrugCheck"), RecMasterDrugCheck);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Fee_Print_After"), FeePrintAfter);
    services.RegisterProcedure(QStringLiteral("Pro_Clin_Fee_CalcPrintTimes"), FeeCalcPrintTimes);
}

} // namespace ozyserver::clinic
