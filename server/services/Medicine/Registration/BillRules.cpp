/*
 * Decides, for each changed row of the module's bill, stock and stocktaking tables, what a client
 * may write. Each rule is handed a TableRuleChange and first settles who may touch the row, using
 * the caller's session operator and office and the stored state, and calls Refuse when the caller
 * may not. It then overwrites the server-owned fields with Set and narrows the client's writable
 * fields with LimitTo. Line rules read their header with the change's ForUpdate() clause before
 * judging the line. Numbers, names, prices and book quantities come from the allocators, the
 * dictionary and the stock layer, never from the client.
 */
#include "services/Medicine/Registration/BillRules.h"

#include "core/TableRules.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::medicine {

namespace {

// A null Variant, or one whose text is null, becomes an empty non-null string, so case-insensitive
// comparisons and bound parameters see "" rather than NULL.
QString Text(const rtl::Variant& v)
{
    const QString s = rtl::VarIsNull(v) ? QString() : rtl::VarToStr(v);
    return s.isNull() ? QStringLiteral("") : s; // QtSql binds a null QString as NULL
}

// Operator, office and schema identifiers are compared ignoring case everywhere in these rules, so
// "ab" and "AB" name the same office.
bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A null field counts as the default Currency; any other value is read through its text by
// CurrencyFromSql.
rtl::Currency Amount(const rtl::Variant& v)
{
    return rtl::VarIsNull(v) ? rtl::Currency() : CurrencyFromSql(QVariant(rtl::VarToStr(v)));
}

// An unknown office yields "", so the name is stored empty instead of the change being refused.
QString OfficeName(QSqlDatabase& db, const QString& officeID)
{
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = ?"),
                         {officeID}, QStringLiteral("读取科室失败"));
    return q.next() ? q.value(0).toString() : QStringLiteral("");
}

// Like OfficeName: an unknown operator gives an empty name, not a refusal.
QString OpName(QSqlDatabase& db, const QString& opID)
{
    QSqlQuery q = RunSql(db, QStringLiteral("SELECT OpName FROM Sys_Op WHERE OpID = ?"), {opID},
                         QStringLiteral("读取操作员失败"));
    return q.next() ? q.value(0).toString() : QStringLiteral("");
}

// "Med_InOut_" + SchemaTable + "Master" or "Detail": the SchemaTable.
QString SchemaTableOf(const ModuleTables& m, const QString& logical)
{
    const QString prefix = m.Prefix + QStringLiteral("_InOut_");
    // Strips the prefix part and the six letters of "Master" or "Detail". For example,
    // "Med_InOut_DrugMaster" (20 characters) with prefix size 10 gives mid(10, 4) = "Drug".
    return logical.mid(prefix.size(), logical.size() - prefix.size() - 6);
}

// The header fields a line rule needs; Found stays false when no header row matches, and the other
// fields keep their defaults.
struct BillHeader
{
    bool Found = false;
    int State = 0;
    int Sign = 0;
    QString ApplyOpID, ApplyOfficeID, AcceptOfficeID, SchemaTable;
};

BillHeader LockHeader(TableRuleChange& c, const ModuleTables& m, const QString& id)
{
    // The change's ForUpdate() text is appended, so the header is read with the row lock that
    // change asks for and the line is judged against that read.
    QSqlQuery q =
        RunSql(c.Connection(),
               QStringLiteral("SELECT InOutState, InOutSign, ApplyOpID, ApplyOfficeID, AcceptOfficeID, "
                              "SchemaTable FROM %1 WHERE InOutID = ?%2")
                   .arg(m.Table(QStringLiteral("InOutMaster")), c.ForUpdate()),
               {id}, QStringLiteral("读取单据失败"));
    BillHeader h;
    if (q.next())
        h = {true,
             q.value(0).toInt(),
             q.value(1).toInt(),
             q.value(2).toString(),
             q.value(3).toString(),
             q.value(4).toString(),
             q.value(5).toString()};
    return h;
}

// On insert, the type must be allowed for the caller's office, belong to this table's schema and
// not name the caller's office as its accept office. On update or delete, the stored applicant
// must be the caller and the stored state must be 0.
void InOutMasterRule(TableRuleChange& c, const ModuleTables& m)
{
    QSqlDatabase& db = c.Connection();
    const CallerInfo& caller = c.Caller();
    const QString schema = SchemaTableOf(m, c.Table().Name);
    if (c.IsInsert()) {
        const QString type = Text(c.Value(QStringLiteral("InOutTypeID")));
        // The join restricts the type to those listed for the caller's office in this module; no
        // row means the office may not use the type.
        QSqlQuery q = RunSql(
            db,
            QStringLiteral("SELECT t.InOutName, t.InOutSign, t.AcceptOfficeID, t.SchemaTable FROM "
                           "Base_StockInOutType t JOIN Base_StockInOutTypeOffice o ON o.InOutTypeID = "
                           "t.InOutTypeID WHERE t.InOutTypeID = ? AND t.Module = ? AND o.OfficeID = ?"),
            {type, m.Prefix, caller.OfficeID}, QStringLiteral("读取业务类型失败"));
        if (!q.next())
            c.Refuse(QStringLiteral("本科室不能使用业务类型 %1").arg(type));
        const QString accept = q.value(2).toString();
        // A type's bills live in one schema table, so a type whose SchemaTable differs from this
        // table's is refused.
        if (!Same(q.value(3).toString(), schema))
            c.Refuse(QStringLiteral("业务类型 %1 的单据不在 %2 中").arg(type, c.Table().Name));
        // An empty accept office marks a direct bill; otherwise the office that receives the
        // request cannot also raise it.
        if (!accept.isEmpty() && Same(accept, caller.OfficeID))
            c.Refuse(QStringLiteral("接收科室不能新建业务类型 %1 的申请单").arg(type));
        const QDateTime now = stock::StockNow();
        // Every server-owned column is set here whatever the client posted; state 0 marks a new,
        // editable bill.
        c.Set(QStringLiteral("InOutID"), TakeInOutID(db, m));
        c.Set(QStringLiteral("SchemaTable"), schema);
        c.Set(QStringLiteral("InOutState"), 0);
        c.Set(QStringLiteral("InOutName"), q.value(0).toString());
        c.Set(QStringLiteral("InOutSign"), q.value(1).toInt());
        c.Set(QStringLiteral("AcceptOfficeID"), accept);
        c.Set(QStringLiteral("AcceptOfficeName"),
              accept.isEmpty() ? QStringLiteral("") : OfficeName(db, accept));
        c.Set(QStringLiteral("ApplyOpName"), OpName(db, caller.OpID));
        c.Set(QStringLiteral("ApplyOfficeName"), OfficeName(db, caller.OfficeID));
        // Stamped once: the period lists filter on it, so editing must not move it.
        c.Set(QStringLiteral("AcceptTime"), rtl::Variant(now));
        // Only some modules' tables have ApplyTime, so it is stamped only where the field exists.
        if (c.Table().FindField(QStringLiteral("ApplyTime")))
            c.Set(QStringLiteral("ApplyTime"), rtl::Variant(now));
        // Of the client's own values, only the type and the memo are let through.
        c.LimitTo({QStringLiteral("InOutTypeID"), QStringLiteral("Memo")});
        return;
    }
    const QString id = Text(c.Stored(QStringLiteral("InOutID")));
    // Ownership and state are read from the stored row, not the posted one, so posting one's own
    // ApplyOpID does not claim a bill.
    if (!Same(Text(c.Stored(QStringLiteral("ApplyOpID"))), caller.OpID))
        c.Refuse(QStringLiteral("单据 %1 不是本人的单据，不能修改").arg(id));
    if (rtl::VarToInt(c.Stored(QStringLiteral("InOutState"))) != 0)
        c.Refuse(QStringLiteral("单据 %1 已提交，不能修改").arg(id));
    if (c.IsDelete()) {
        // Deleting a header first deletes all its lines by bill number.
        RunSql(db,
               QStringLiteral("DELETE FROM %1 WHERE InOutID = ?").arg(m.Table(QStringLiteral("InOutDetail"))),
               {id}, QStringLiteral("删除单据明细失败"));
        return;
    }
    // The materials client stamps both dates on every post of a header: the stored ones stay.
    for (const QString& time : {QStringLiteral("AcceptTime"), QStringLiteral("ApplyTime")})
        if (c.Table().FindField(time) && c.Changes(time))
            c.Set(time, c.Stored(time));
    // After the times are reset, Memo is the only field an update may change.
    c.LimitTo({QStringLiteral("Memo")});
}

// The item's dictionary row when it is an active stocked item: name, spec, unit, price.
void SetItem(TableRuleChange& c, const ModuleTables& m, qint64 item)
{
    // m.Stock describes the module's item dictionary: its table, key, name and price columns, a
    // stopped condition, and a trailing ItemIsGoods condition appended to the WHERE.
    const stock::StockModule& s = *m.Stock;
    QSqlQuery q =
        RunSql(c.Connection(),
               QStringLiteral("SELECT %1, Spec, Unit, %2 FROM %3 WHERE %4 = ? AND NOT (%5)%6")
                   .arg(s.ItemName, s.ItemPrice, s.ItemTable, s.ItemKey, s.ItemStopped, s.ItemIsGoods),
               {item}, QStringLiteral("读取项目失败"));
    // No row means the item is missing, stopped or excluded by the trailing condition.
    if (!q.next())
        c.Refuse(QStringLiteral("项目 %1 不存在或已停用").arg(item));
    c.Set(m.ItemNameField, q.value(0).toString());
    c.Set(QStringLiteral("Spec"), q.value(1).toString());
    c.Set(QStringLiteral("Unit"), q.value(2).toString());
    // The price is always taken from the dictionary, replacing whatever price the client posted.
    c.Set(QStringLiteral("Price"), QVariant::fromValue(CurrencyFromSql(q.value(3))));
}

// The applicant may insert, change and delete lines while the header is in state 0. In state 1,
// the accept office may change only Quan. Every other caller is refused.
void InOutDetailRule(TableRuleChange& c, const ModuleTables& m)
{
    QSqlDatabase& db = c.Connection();
    const CallerInfo& caller = c.Caller();
    // An insert names its bill in the posted values; updates and deletes use the stored bill, so a
    // line is judged against the bill it already belongs to.
    const QString id =
        Text(c.IsInsert() ? c.Value(QStringLiteral("InOutID")) : c.Stored(QStringLiteral("InOutID")));
    const BillHeader h = LockHeader(c, m, id);
    if (!h.Found)
        c.Refuse(QStringLiteral("单据 %1 不存在").arg(id));
    if (!Same(h.SchemaTable, SchemaTableOf(m, c.Table().Name)))
        c.Refuse(QStringLiteral("单据 %1 不在 %2 中").arg(id, c.Table().Name));
    // applicant and acceptor can never both be true, since they require states 0 and 1; an update
    // by neither is refused below.
    const bool applicant = h.State == 0 && Same(h.ApplyOpID, caller.OpID);
    const bool acceptor =
        h.State == 1 && !h.AcceptOfficeID.isEmpty() && Same(h.AcceptOfficeID, caller.OfficeID);
    if (c.IsDelete() || c.IsInsert()) {
        if (!applicant)
            c.Refuse(QStringLiteral("单据 %1 不是本人新建的单据，不能%2明细")
                         .arg(id, c.IsInsert() ? QStringLiteral("添加") : QStringLiteral("删除")));
        if (c.IsDelete())
            return;
        // The server numbers the line from the module's InOutDetail counter.
        c.Set(QStringLiteral("DetailID"),
              TakeCount(db, m.Prefix + QStringLiteral("InOutDetail"), QStringLiteral("")));
    } else if (acceptor) {
        // The accept office gives what it has: the actual quantity only.
        c.LimitTo({QStringLiteral("Quan")}, QStringLiteral("接收科室只能修改数量，不能修改 %1"));
    } else if (!applicant) {
        c.Refuse(QStringLiteral("单据 %1 的明细不能修改").arg(id));
    }
    // Inserts reach this point only as applicant, so this limit covers them as well.
    if (applicant)
        c.LimitTo({m.Item(), QStringLiteral("InOutID"), QStringLiteral("PlanQuan"), QStringLiteral("Quan"),
                   QStringLiteral("InPrice"), QStringLiteral("Memo")});
    // Together with the header check above, this keeps a line under the bill its caller was
    // authorised for.
    if (c.IsUpdate() && c.Changes(QStringLiteral("InOutID")))
        c.Refuse(QStringLiteral("明细不能移到另一张单据"));
    const qint64 item = rtl::VarToInt64(c.Value(m.Item()));
    // Name, spec, unit and price are refreshed only for a new or changed item, so an acceptor's
    // Quan edit keeps the stored price.
    if (c.IsInsert() || c.Changes(m.Item()))
        SetItem(c, m, item);
    stock::Quantity quan = Amount(c.Value(QStringLiteral("Quan")));
    // A new line without Quan takes its planned quantity: PlanQuan 5 with no Quan stores Quan 5.
    if (c.IsInsert() && rtl::VarIsNull(c.Value(QStringLiteral("Quan")))) {
        quan = Amount(c.Value(QStringLiteral("PlanQuan")));
        c.Set(QStringLiteral("Quan"), quan.ToDouble());
    }
    if (quan < stock::Quantity())
        c.Refuse(QStringLiteral("数量不能为负数"));
    // Money is the server's: the sale price from the dictionary; the purchase price only on a
    // direct in-bill, otherwise from the lots when the bill is executed.
    const rtl::Currency price = Amount(c.Value(QStringLiteral("Price")));
    // SumPrice is recomputed on every insert and update, so it follows the current Quan: price
    // 2.50 × quantity 3 gives 7.50.
    c.Set(QStringLiteral("SumPrice"), QVariant::fromValue((price * quan).RoundTo(2)));
    // A direct in-bill has no accept office and a positive sign. Every other bill stores InPrice 0
    // here, whatever the client posted.
    const bool purchase = h.AcceptOfficeID.isEmpty() && h.Sign > 0;
    const rtl::Currency inPrice = purchase ? Amount(c.Value(QStringLiteral("InPrice"))) : rtl::Currency();
    if (inPrice < rtl::Currency())
        c.Refuse(QStringLiteral("进价不能为负数"));
    c.Set(QStringLiteral("InPrice"), QVariant::fromValue(inPrice));
    // Only some modules' line tables have InMoney.
    if (c.Table().FindField(QStringLiteral("InMoney")))
        c.Set(QStringLiteral("InMoney"), QVariant::fromValue((inPrice * quan).RoundTo(2)));
}

void StockRule(TableRuleChange& c, const ModuleTables& m)
{
    const CallerInfo& caller = c.Caller();
    // On insert the posted office is checked, otherwise the stored one, so a row of another office
    // can neither be created nor altered.
    const QString office =
        Text(c.IsInsert() ? c.Value(QStringLiteral("OfficeID")) : c.Stored(QStringLiteral("OfficeID")));
    if (!Same(office, caller.OfficeID))
        c.Refuse(QStringLiteral("只能修改本科室的库存"));
    if (c.IsInsert()) {
        c.Set(QStringLiteral("OfficeID"), caller.OfficeID);
        // Quan and the money columns are not in the allowed list, so a client cannot set a stock
        // row's quantity or value.
        c.LimitTo({QStringLiteral("OfficeID"), m.Item(), QStringLiteral("LowQuan"),
                   QStringLiteral("HighQuan"), QStringLiteral("Place"), QStringLiteral("Memo")});
        return;
    }
    if (c.IsDelete()) {
        const qint64 item = rtl::VarToInt64(c.Stored(m.Item()));
        QSqlQuery q =
            RunSql(c.Connection(),
                   // The total row is locked: every lot change locks it first.
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OfficeID = ? AND %2 = ? AND Quan <> 0")
                       .arg(m.Table(QStringLiteral("StockLot")), m.Item()),
                   {office, item}, QStringLiteral("读取库存批次失败"));
        // The delete is refused if any lot of this office and item still holds a nonzero quantity,
        // or if the stored total Quan is nonzero; either one alone blocks it.
        if ((q.next() && q.value(0).toInt() > 0) ||
            Amount(c.Stored(QStringLiteral("Quan"))) != stock::Quantity())
            c.Refuse(QStringLiteral("%1 还有库存，不能删除")
                         .arg(stock::ItemLabel(c.Connection(), *m.Stock, item)));
        return;
    }
    // After the ownership check, an update may touch only the thresholds, the place and the memo.
    c.LimitTo({QStringLiteral("LowQuan"), QStringLiteral("HighQuan"), QStringLiteral("Place"),
               QStringLiteral("Memo")},
              QStringLiteral("库存的 %1 不能修改"));
}

void InvenMasterRule(TableRuleChange& c, const ModuleTables& m)
{
    QSqlDatabase& db = c.Connection();
    const CallerInfo& caller = c.Caller();
    if (c.IsInsert()) {
        // The server numbers the stocktaking bill from the module's Inven counter, starts it in
        // state 0 and stamps its start date.
        c.Set(QStringLiteral("InventoryID"),
              TakeCount(db, m.Prefix + QStringLiteral("Inven"), QStringLiteral("")));
        c.Set(QStringLiteral("InventoryState"), 0);
        c.Set(QStringLiteral("OpName"), OpName(db, caller.OpID));
        c.Set(QStringLiteral("OfficeName"), OfficeName(db, caller.OfficeID));
        c.Set(QStringLiteral("BeginDate"), rtl::Variant(stock::StockNow()));
        c.LimitTo({QStringLiteral("Memo")});
        return;
    }
    const QString id = Text(c.Stored(QStringLiteral("InventoryID")));
    // Only the stored operator may edit or delete a bill, and only while it is in state 0.
    if (!Same(Text(c.Stored(QStringLiteral("OpID"))), caller.OpID))
        c.Refuse(QStringLiteral("盘点单 %1 不是本人的盘点单").arg(id));
    if (rtl::VarToInt(c.Stored(QStringLiteral("InventoryState"))) != 0)
        c.Refuse(QStringLiteral("盘点单 %1 已确认，不能修改").arg(id));
    if (c.IsDelete()) {
        // Deleting a stocktaking header first deletes all its lines by bill number.
        RunSql(db,
               QStringLiteral("DELETE FROM %1 WHERE InventoryID = ?")
                   .arg(m.Table(QStringLiteral("InvenDetail"))),
               {id}, QStringLiteral("删除盘点明细失败"));
        return;
    }
    c.LimitTo({QStringLiteral("Memo")});
}

void InvenDetailRule(TableRuleChange& c, const ModuleTables& m)
{
    QSqlDatabase& db = c.Connection();
    const CallerInfo& caller = c.Caller();
    const QString id =
        Text(c.IsInsert() ? c.Value(QStringLiteral("InventoryID")) : c.Stored(QStringLiteral("InventoryID")));
    // Every line operation, delete included, needs the header to exist, the caller to be its
    // operator and its state to be 0.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT InventoryState, OpID, OfficeID FROM %1 WHERE InventoryID = ?%2")
                   .arg(m.Table(QStringLiteral("InvenMaster")), c.ForUpdate()),
               {id}, QStringLiteral("读取盘点单失败"));
    if (!q.next())
        c.Refuse(QStringLiteral("盘点单 %1 不存在").arg(id));
    if (!Same(q.value(1).toString(), caller.OpID))
        c.Refuse(QStringLiteral("盘点单 %1 不是本人的盘点单").arg(id));
    if (q.value(0).toInt() != 0)
        c.Refuse(QStringLiteral("盘点单 %1 已确认，不能修改").arg(id));
    // The stock counted is that of the header's office, not the caller's.
    const QString office = q.value(2).toString();
    if (c.IsDelete())
        return;
    if (c.IsUpdate() && c.Changes(QStringLiteral("InventoryID")))
        c.Refuse(QStringLiteral("明细不能移到另一张盘点单"));
    c.LimitTo({QStringLiteral("InventoryID"), m.Item(), QStringLiteral("CheckQuan"),
               QStringLiteral("StockQuan"), m.ItemNameField, QStringLiteral("Memo")});
    if (c.IsInsert())
        c.Set(QStringLiteral("DetailID"),
              TakeCount(db, m.Prefix + QStringLiteral("InvenDetail"), QStringLiteral("")));
    if (c.IsInsert() || c.Changes(m.Item())) {
        // The book quantity is the server's, noted now; the count starts at it.
        const qint64 item = rtl::VarToInt64(c.Value(m.Item()));
        // StockQuan records the office's on-hand quantity at the moment the item is set, so later
        // movements do not alter it.
        const stock::Quantity book = stock::OnHand(db, *m.Stock, office, item);
        c.Set(QStringLiteral("StockQuan"), book.ToDouble());
        // The count starts at the book quantity when none is posted or the item changed, giving a
        // zero difference until a count is typed.
        if (rtl::VarIsNull(c.Value(QStringLiteral("CheckQuan"))) || c.Changes(m.Item()))
            c.Set(QStringLiteral("CheckQuan"), book.ToDouble());
        const QString label = stock::ItemLabel(db, *m.Stock, item);
        // A label beginning with '#' is taken to mean the item is not in the dictionary.
        if (label.startsWith(QLatin1Char('#')))
            c.Refuse(QStringLiteral("项目 %1 不存在").arg(item));
        // The stored item name is the server's label, replacing any name the client posted.
        c.Set(m.ItemNameField, label);
    } else if (c.Changes(QStringLiteral("StockQuan"))) {
        // LimitTo lets StockQuan through for the item-setting path; with the item unchanged, any
        // new book quantity is refused.
        c.Refuse(QStringLiteral("账面数量由服务器填写，不能修改"));
    }
    // DiffQuan below is the count minus the book quantity: a count of 8 against a book of 10
    // stores -2.
    const stock::Quantity counted = Amount(c.Value(QStringLiteral("CheckQuan")));
    if (counted < stock::Quantity())
        c.Refuse(QStringLiteral("实盘数量不能为负数"));
    // The difference follows the count as it is typed, so the bill shows gains and losses before
    // its confirmation books them.
    c.Set(QStringLiteral("DiffQuan"), (counted - Amount(c.Value(QStringLiteral("StockQuan")))).ToDouble());
}

} // namespace

// The lambdas capture the module tables by reference, so m must outlive the registered rules.
void RegisterBillRules(DataServices& services, const ModuleTables& m)
{
    services.RegisterTableRule(m.Prefix + QStringLiteral("InOutMaster"),
                               [&m](TableRuleChange& c) { InOutMasterRule(c, m); });
    services.RegisterTableRule(m.Prefix + QStringLiteral("InOutDetail"),
                               [&m](TableRuleChange& c) { InOutDetailRule(c, m); });
    services.RegisterTableRule(m.Prefix + QStringLiteral("Stock"),
                               [&m](TableRuleChange& c) { StockRule(c, m); });
    services.RegisterTableRule(m.Prefix + QStringLiteral("InvenMaster"),
                               [&m](TableRuleChange& c) { InvenMasterRule(c, m); });
    services.RegisterTableRule(m.Prefix + QStringLiteral("InvenDetail"),
                               [&m](TableRuleChange& c) { InvenDetailRule(c, m); });
}

} // namespace ozyserver::medicine
