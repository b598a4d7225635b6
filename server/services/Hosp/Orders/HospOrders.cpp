#include "services/Hosp/Orders/HospOrders.h"

#include "services/Hosp/Patients/HospCommon.h"

#include "core/DataValues.h"
#include "core/TableRules.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QSqlQuery>

namespace ozyserver::hosp::orders {

namespace {

bool SameOffice(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QDateTime DateTimeOf(const rtl::Variant& v)
{
    if (rtl::VarIsEmptyOrNull(v))
        return {};
    try {
        return rtl::VarToDateTime(v);
    } catch (const std::exception&) {
        return {}; // a value that is no date is refused by the caller as a missing one
    }
}

// The stay must be on the caller's ward: on the ward or waiting for a transfer.
void CheckStayOnWard(QSqlDatabase& db, const CallerInfo& caller, const QString& hospID)
{
    if (hospID.isEmpty())
        Refuse(QStringLiteral("请指定住院号"));
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT HospSign, OfficeID FROM Hosp_Patient WHERE HospID = ?"),
                         {hospID}, QStringLiteral("读取住院病人失败"));
    if (!q.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    const int sign = q.value(0).toInt();
    if (sign != SignOnWard && sign != SignTransfer)
        Refuse(QStringLiteral("病人 %1 %2，不能开医嘱").arg(hospID, SignName(sign)));
    if (!SameOffice(q.value(1).toString(), caller.OfficeID))
        Refuse(QStringLiteral("病人 %1 不在本病区").arg(hospID));
}

// The item; a stopped one only when requireActive is false (an order kept or stopped after
// its item was retired).
OrderItem ReadItem(QSqlDatabase& db, qint64 feeID, bool requireActive)
{
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT FeeSign, FeeName, Spec, Unit, StatTypeID, HPrice, DrugClass, StopSign "
                              "FROM Base_ItemInfo WHERE FeeID = ?"),
               {feeID}, QStringLiteral("读取收费项目失败"));
    if (!q.next())
        Refuse(QStringLiteral("收费项目 %1 不存在").arg(feeID));
    OrderItem item;
    item.FeeID = feeID;
    item.FeeSign = q.value(0).toInt();
    item.FeeName = q.value(1).toString();
    item.Specs = q.value(2).toString();
    item.Unit = q.value(3).toString();
    item.StatTypeID = q.value(4).toString();
    item.HPrice = CurrencyFromSql(q.value(5));
    item.DrugClass = q.value(6).toInt();
    const QString stop = q.value(7).toString();
    // A drug is stopped with '7', a treatment with '3'.
    if (requireActive && ((item.FeeSign == 1 && stop == u"7") || (item.FeeSign == 2 && stop == u"3")))
        Refuse(QStringLiteral("收费项目 %1 %2 已停用").arg(feeID).arg(item.FeeName));
    return item;
}

QString LookupName(QSqlDatabase& db, const QString& sql, const QString& id)
{
    QSqlQuery q = RunSql(db, sql, {id}, QStringLiteral("读取名称失败"));
    return q.next() ? q.value(0).toString() : QString();
}

OrderDraft DraftOfRule(const TableRuleChange& c)
{
    OrderDraft d;
    d.AdviceID = c.Stored(QStringLiteral("AdviceID")).toLongLong();
    d.HospID = Text(c.Value(QStringLiteral("HospID")));
    d.AdviceTypeID = c.Value(QStringLiteral("AdviceTypeID")).toInt();
    d.FeeID = c.Value(QStringLiteral("FeeID")).toLongLong();
    d.Quan = rtl::VarIsNull(c.Value(QStringLiteral("Quan")))
                 ? 0
                 : rtl::VarToFloat(c.Value(QStringLiteral("Quan")));
    d.BeginDate = DateTimeOf(c.Value(QStringLiteral("BeginDate")));
    d.StopDate = DateTimeOf(c.Value(QStringLiteral("StopDate")));
    d.StopSign = c.Value(QStringLiteral("StopSign")).toInt();
    return d;
}

void AdviceRule(TableRuleChange& c)
{
    QSqlDatabase& db = c.Connection();
    const CallerInfo& caller = c.Caller();
    const OrderChange change = c.IsInsert()   ? OrderChange::Insert
                               : c.IsUpdate() ? OrderChange::Update
                                              : OrderChange::Delete;
    std::optional<StoredOrder> stored;
    if (!c.IsInsert()) {
        stored = StoredOrder{};
        stored->AdviceID = c.Stored(QStringLiteral("AdviceID")).toLongLong();
        stored->HospID = Text(c.Stored(QStringLiteral("HospID")));
        stored->AdviceTypeID = c.Stored(QStringLiteral("AdviceTypeID")).toInt();
        stored->OfficeID = Text(c.Stored(QStringLiteral("OfficeID")));
        stored->StopSign = c.Stored(QStringLiteral("StopSign")).toInt();
        stored->ExecDays = c.Stored(QStringLiteral("ExecDays")).toInt();
        stored->FeeID = c.Stored(QStringLiteral("FeeID")).toLongLong();
    }
    const OrderDraft draft = DraftOfRule(c);
    const OrderItem item = CheckOrder(db, caller, change, draft, stored ? &*stored : nullptr);
    if (c.IsDelete())
        return;

    if (c.IsInsert()) {
        c.Set(QStringLiteral("AdviceID"), TakeCount(db, QStringLiteral("Hosp_Advice")));
        c.Set(QStringLiteral("ExecDays"), 0);
        c.Set(QStringLiteral("LastDate"), rtl::Null());
    } else {
        // Executions move these, never a client.
        c.Set(QStringLiteral("ExecDays"), c.Stored(QStringLiteral("ExecDays")));
        c.Set(QStringLiteral("LastDate"), c.Stored(QStringLiteral("LastDate")));
    }
    c.Set(QStringLiteral("DoctorID"), caller.OpID);
    c.Set(QStringLiteral("DoctorName"),
          LookupName(db, QStringLiteral("SELECT OpName FROM Sys_Op WHERE OpID = ?"), caller.OpID));
    c.Set(QStringLiteral("OfficeID"), caller.OfficeID);
    c.Set(QStringLiteral("OfficeName"),
          LookupName(db, QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = ?"),
                     caller.OfficeID));
    c.Set(QStringLiteral("FeeName"), item.FeeName);
    c.Set(QStringLiteral("HPrice"), rtl::VarFromCurrency(item.HPrice));
    c.Set(QStringLiteral("GroupID"), c.Value(QStringLiteral("GroupNum")).toInt() / 10000);
    if (draft.StopSign != 0 && !draft.StopDate.isValid())
        c.Set(QStringLiteral("StopDate"), Now());
    if (Text(c.Value(QStringLiteral("ExecOfficeID"))).isEmpty())
        c.Set(QStringLiteral("ExecOfficeID"), item.FeeSign == 1 ? InpatientPharmacy(db) : caller.OfficeID);
}

void CheckAdvice(ProcedureCall& call)
{
    OrderDraft d;
    d.AdviceID = call.Input(QStringLiteral("Old_AdviceID")).toLongLong();
    d.HospID = Text(call.Input(QStringLiteral("HospID")));
    d.AdviceTypeID = call.Input(QStringLiteral("AdviceTypeID")).toInt();
    d.FeeID = call.Input(QStringLiteral("FeeID")).toLongLong();
    const rtl::Variant quan = call.Input(QStringLiteral("Quan"));
    d.Quan = rtl::VarIsNull(quan) ? 0 : rtl::VarToFloat(quan);
    d.BeginDate = DateTimeOf(call.Input(QStringLiteral("BeginDate")));
    d.StopDate = DateTimeOf(call.Input(QStringLiteral("StopDate")));
    d.StopSign = call.Input(QStringLiteral("StopSign")).toInt();
    if (d.AdviceID > 0) {
        const StoredOrder stored = ReadStoredOrder(call.Connection, d.AdviceID, false);
        CheckOrder(call.Connection, call.Caller, OrderChange::Update, d, &stored);
    } else {
        CheckOrder(call.Connection, call.Caller, OrderChange::Insert, d, nullptr);
    }
}

void AdviceHint(ProcedureCall& call)
{
    const qint64 adviceID = call.Input(QStringLiteral("AdviceID")).toLongLong();
    QSqlQuery q = RunSql(call.Connection,
                         QStringLiteral("SELECT b.FeeName, b.FeeSign, b.DrugClass FROM Hosp_Advice a JOIN "
                                        "Base_ItemInfo b ON b.FeeID = a.FeeID WHERE a.AdviceID = ?"),
                         {adviceID}, QStringLiteral("读取医嘱失败"));
    int value = 0;
    QString hint = QStringLiteral("");
    if (q.next() && q.value(1).toInt() == 1) {
        static const char16_t* const classes[] = {u"", u"麻醉", u"精神", u"毒性"};
        const int drugClass = q.value(2).toInt();
        if (drugClass >= 1 && drugClass <= 3) {
            value = 1;
            hint = QStringLiteral("%1 属于%2药品，请打印住院药品处方单")
                       .arg(q.value(0).toString(), QString::fromUtf16(classes[drugClass]));
        }
    }
    call.SetOutput(QStringLiteral("Value"), value);
    call.SetOutput(QStringLiteral("Hint"), hint);
    call.SetOutput(QStringLiteral("NeedPrint"), value);
}

void AdviceSeqGetID(ProcedureCall& call)
{
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    if (hospID.isEmpty())
        Refuse(QStringLiteral("请指定住院号"));
    QSqlQuery q = RunSql(call.Connection, QStringLiteral("SELECT 1 FROM Hosp_Patient WHERE HospID = ?"),
                         {hospID}, QStringLiteral("读取住院病人失败"));
    if (!q.next())
        Refuse(QStringLiteral("住院号 %1 不存在").arg(hospID));
    // One count per stay, under the counter row's lock: two doctors never get one number.
    call.SetOutput(QStringLiteral("SeqID"),
                   TakeCount(call.Connection, QStringLiteral("HospAdviceSeq"), hospID));
}

} // namespace

OrderItem CheckOrder(QSqlDatabase& db, const CallerInfo& caller, OrderChange change, const OrderDraft& draft,
                     const StoredOrder* stored)
{
    if (change != OrderChange::Insert) {
        if (!stored)
            Refuse(QStringLiteral("医嘱不存在"));
        if (!SameOffice(stored->OfficeID, caller.OfficeID))
            Refuse(QStringLiteral("医嘱 %1 不是本科室的医嘱，不能修改").arg(stored->AdviceID));
        if (stored->StopSign != 0) {
            if (change == OrderChange::Update && draft.StopSign == 0)
                Refuse(QStringLiteral("医嘱 %1 已停止，不能再次启用").arg(stored->AdviceID));
            Refuse(QStringLiteral("医嘱 %1 已停止，不能修改").arg(stored->AdviceID));
        }
        CheckStayOnWard(db, caller, stored->HospID);
        if (change == OrderChange::Delete) {
            if (stored->ExecDays > 0)
                Refuse(QStringLiteral("医嘱 %1 已执行 %2 次，不能删除")
                           .arg(stored->AdviceID)
                           .arg(stored->ExecDays));
            return {};
        }
        if (draft.HospID != stored->HospID)
            Refuse(QStringLiteral("医嘱 %1 不能改到别的病人").arg(stored->AdviceID));
        if (draft.AdviceTypeID != stored->AdviceTypeID)
            Refuse(QStringLiteral("医嘱 %1 的类型不能修改").arg(stored->AdviceID));
    } else {
        CheckStayOnWard(db, caller, draft.HospID);
    }
    if (draft.FeeID == 0)
        Refuse(QStringLiteral("请输入项目名称"));
    if (draft.AdviceTypeID != 1 && draft.AdviceTypeID != 2)
        Refuse(QStringLiteral("医嘱类型只能是长期或临时"));
    if (!(draft.Quan > 0))
        Refuse(QStringLiteral("数量必须大于 0"));
    if (!draft.BeginDate.isValid())
        Refuse(QStringLiteral("请输入开始时间"));
    if (draft.StopDate.isValid() && draft.StopDate < draft.BeginDate)
        Refuse(QStringLiteral("停止时间不能早于开始时间"));
    if (draft.StopSign != 0 && draft.StopSign != 1)
        Refuse(QStringLiteral("停止标志只能是 0 或 1"));
    return ReadItem(db, draft.FeeID, change == OrderChange::Insert || draft.FeeID != stored->FeeID);
}

StoredOrder ReadStoredOrder(QSqlDatabase& db, qint64 adviceID, bool lock)
{
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT HospID, AdviceTypeID, OfficeID, StopSign, ExecDays, FeeID FROM Hosp_Advice "
                       "WHERE AdviceID = ?") +
            (lock ? ForUpdate(db) : QString()),
        {adviceID}, QStringLiteral("读取医嘱失败"));
    if (!q.next())
        Refuse(QStringLiteral("医嘱 %1 不存在").arg(adviceID));
    StoredOrder s;
    s.AdviceID = adviceID;
    s.HospID = q.value(0).toString();
    s.AdviceTypeID = q.value(1).toInt();
    s.OfficeID = q.value(2).toString();
    s.StopSign = q.value(3).toInt();
    s.ExecDays = q.value(4).toInt();
    s.FeeID = q.value(5).toLongLong();
    return s;
}

QDate AccountingDate(const rtl::Variant& value)
{
    const QDateTime dt = DateTimeOf(value);
    // Serial 0 (30 December 1899) is what an unset date-time sends.
    if (!dt.isValid() || dt.date().year() < 1900)
        Refuse(QStringLiteral("请指定记账日期"));
    return dt.date();
}

QString InpatientPharmacy(QSqlDatabase& db)
{
    QSqlQuery q = RunSql(
        db, QStringLiteral("SELECT OfficeID FROM Sys_Office WHERE OfficeUse = '402' ORDER BY OfficeID"), {},
        QStringLiteral("读取住院药房失败"));
    return q.next() ? q.value(0).toString() : QStringLiteral("");
}

void RegisterOrderRules(DataServices& services)
{
    services.RegisterTableRule(QStringLiteral("HospAdviceRule"), AdviceRule);
    services.RegisterProcedure(QStringLiteral("Pro_Hosp_Advice_Check"), CheckAdvice);
    services.RegisterProcedure(QStringLiteral("Pro_Hosp_Advice_Hint"), AdviceHint);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Hosp_Advice_Seq_GetID"), AdviceSeqGetID);
}

} // namespace ozyserver::hosp::orders

namespace ozyserver::hosp {

void RegisterHospOrders(DataServices& services)
{
    orders::RegisterOrderRules(services);
    orders::RegisterOrderExecution(services);
}

} // namespace ozyserver::hosp
