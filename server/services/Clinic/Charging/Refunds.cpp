/*
 * Refunds charge invoices in steps. ReturnApply prepares one Clin_FeeDetail_Return row per charge
 * line for the caller's owner key, and FeeDetailReturnRule lets that owner change only ReturnQuan
 * on those rows. The Calc and Check procedures read the prepared rows to compute and validate
 * amounts. Return writes a refund invoice with negative amounts, its lines and its payment
 * refunds, then deletes the prepared rows. Ownership is PrepSession compared with OwnerKey of the
 * caller: a live other owner blocks a new preparation, while an ended one is swept away. The
 * amounts sent on the form are not taken as given; CheckReturn recomputes each one and refuses any
 * mismatch.
 */
#include "services/Clinic/Charging/Refunds.h"

#include "services/Clinic/Charging/ChargingCommon.h"

#include "core/TableRules.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Variant.h"

#include <QSqlQuery>

#include <optional>

namespace ozyserver::clinic::charging {

namespace {

using rtl::Currency;

struct Charge
{
    QString ClinFeeID;
    QString ClinID;
    int FeeTypeID = 0;
    int YBID = 0;
    Currency SumPrice, DiscountMoney, YBMoney;
};

// A charge invoice that may still be refunded; locked for the transaction when forUpdate.
Charge LoadCharge(QSqlDatabase& db, const QString& clinFeeID, bool forUpdate)
{
    const QString id = clinFeeID.trimmed();
    if (id.isEmpty())
        Refuse(QStringLiteral("请输入发票号"));
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT ClinID, ReturnSign, ReturnState, FeeTypeID, YBID, SumPrice, "
                                        "DiscountMoney, YBMoney FROM Clin_FeeMaster WHERE ClinFeeID = ?") +
                             (forUpdate ? ForUpdate(db) : QString()),
                         {id}, QStringLiteral("读取发票失败"));
    if (!q.next())
        Refuse(QStringLiteral("发票 %1 不存在").arg(id));
    // A non-zero ReturnSign marks a refund invoice (Return writes 1), so a refund cannot itself be
    // refunded. ReturnState 2 is the value Return sets once every line is back.
    if (q.value(1).toInt() != 0)
        Refuse(QStringLiteral("发票 %1 是退费发票，不能退费").arg(id));
    if (q.value(2).toInt() == 2)
        Refuse(QStringLiteral("发票 %1 已全部退费").arg(id));
    return {id,
            q.value(0).toString(),
            q.value(3).toInt(),
            q.value(4).toInt(),
            CurrencyFromSql(q.value(5)),
            CurrencyFromSql(q.value(6)),
            CurrencyFromSql(q.value(7))};
}

// A charge line with the quantity marked on its prepared row.
struct ReturnLine
{
    qint64 FeeDetailID = 0;
    int RecipeID = 0;
    QString FeeName;
    // Quan is the charged quantity, ReturnedQuan what earlier refunds took back, and ReturnQuan
    // what the prepared row marks now. A non-zero ReturnSign means the line may not come back.
    Currency Quan, ReturnedQuan, CPrice, ReturnQuan;
    int ReturnSign = 0;

    // Example: Quan 10 and ReturnedQuan 4 give Remain 6; ReturnQuan 2 at CPrice 3.50 gives Amount
    // 7.00.
    Currency Remain() const { return Quan - ReturnedQuan; }
    Currency Amount() const { return ReturnQuan * CPrice; }
};

// The invoice's lines as the caller's session prepared them, with what the charge lines hold
// now; refused when nothing is prepared or another session prepared it.
QList<ReturnLine> LoadPrepared(QSqlDatabase& db, const Charge& charge, const CallerInfo& caller,
                               bool forUpdate)
{
    // The inner join skips a prepared row whose charge line no longer exists. With forUpdate the
    // prepared rows and charge lines stay locked until the transaction ends, so Return writes
    // quantities that cannot change underneath it.
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT d.FeeDetailID, d.RecipeID, d.FeeName, d.Quan, d.ReturnedQuan, d.CPrice, "
                       "r.ReturnQuan, r.ReturnSign, r.PrepSession FROM Clin_FeeDetail_Return r JOIN "
                       "Clin_FeeDetail d ON d.FeeDetailID = r.FeeDetailID WHERE r.ClinFeeID = ? "
                       "ORDER BY d.FeeDetailID") +
            (forUpdate ? ForUpdate(db) : QString()),
        {charge.ClinFeeID}, QStringLiteral("读取退费明细失败"));
    const QString mine = OwnerKey(caller);
    QList<ReturnLine> lines;
    while (q.next()) {
        // A single row that another owner prepared refuses the whole call, so a session never
        // refunds lines it did not prepare itself.
        if (q.value(8).toString() != mine)
            Refuse(
                QStringLiteral("发票 %1 的退费明细不是本次准备的，请重新输入发票号").arg(charge.ClinFeeID));
        ReturnLine l;
        l.FeeDetailID = q.value(0).toLongLong();
        l.RecipeID = q.value(1).toInt();
        l.FeeName = q.value(2).toString();
        l.Quan = CurrencyFromSql(q.value(3));
        l.ReturnedQuan = CurrencyFromSql(q.value(4));
        l.CPrice = CurrencyFromSql(q.value(5));
        l.ReturnQuan = CurrencyFromSql(q.value(6));
        l.ReturnSign = q.value(7).toInt();
        lines << l;
    }
    if (lines.isEmpty())
        Refuse(QStringLiteral("发票 %1 没有准备退费的明细，请重新输入发票号").arg(charge.ClinFeeID));
    return lines;
}

// The marked quantities against what may come back now.
void CheckMarks(const QList<ReturnLine>& lines)
{
    for (const ReturnLine& l : lines) {
        if (l.ReturnQuan < Currency())
            Refuse(QStringLiteral("项目 %1 的退费数量不能为负数").arg(l.FeeName));
        // A line flagged as not returnable (nothing left, or already executed) may carry only 0.
        if (l.ReturnSign != 0 && l.ReturnQuan != Currency())
            Refuse(QStringLiteral("项目 %1 不能退费").arg(l.FeeName));
        // Example: Quan 10, ReturnedQuan 4 and ReturnQuan 7 are refused, because only 6 remain.
        if (l.ReturnQuan > l.Remain())
            Refuse(QStringLiteral("项目 %1 的退费数量 %2 超过可退数量 %3")
                       .arg(l.FeeName, l.ReturnQuan.ToString(), l.Remain().ToString()));
    }
}

Currency ReturnPrice(const QList<ReturnLine>& lines)
{
    Currency sum;
    for (const ReturnLine& l : lines)
        sum += l.Amount();
    return sum;
}

// Whether the marked quantities take back everything still charged on the invoice.
bool TakesAllBack(const QList<ReturnLine>& lines)
{
    // A line with something left but marked 0, including one flagged as executed, makes this
    // false. An invoice with such a line therefore never counts as taken back whole.
    for (const ReturnLine& l : lines)
        if (l.ReturnQuan != l.Remain())
            return false;
    return true;
}

// What the charge's earlier refunds gave back of a column (positive).
Currency Refunded(QSqlDatabase& db, const Charge& charge, const QString& column)
{
    // Refund invoices store their amounts as negatives, so the sum is negated. Example: earlier
    // refunds of -5.00 and -3.00 give 8.00.
    return -SumCurrency(
        db, QStringLiteral("SELECT %1 FROM Clin_FeeMaster WHERE OldFeeID = ? AND ReturnSign = 1").arg(column),
        {charge.ClinFeeID});
}

// The discount's share of the marked lines: the rest of it when they take everything back, else
// the discount in the proportion of their amount to the invoice's, never above the rest.
Currency ReturnDiscount(QSqlDatabase& db, const Charge& charge, const QList<ReturnLine>& lines)
{
    // Example: a discount of 10.00, with 4.00 already refunded, leaves a rest of 6.00.
    const Currency rest = charge.DiscountMoney - Refunded(db, charge, QStringLiteral("DiscountMoney"));
    if (TakesAllBack(lines))
        return rest;
    // Guards the division below; a zero-priced invoice gives no share.
    if (charge.SumPrice == Currency())
        return {};
    // Multiplied before dividing. Example: discount 10.00, marked amount 50.00 and invoice 200.00
    // give 2.50, which is under the rest of 6.00 and so is returned as it is.
    const Currency share = charge.DiscountMoney * ReturnPrice(lines) / charge.SumPrice;
    return share > rest ? rest : share;
}

struct PaymentSums
{
    Currency Cash, Pos, ZFB, WX;
};

void AddPayment(PaymentSums& s, const QString& type, const Currency& money)
{
    (type == u"4" ? s.Pos : type == u"10" ? s.ZFB : type == u"11" ? s.WX : s.Cash) += money;
}

struct ListedPayment
{
    QString PayID, ClinID, PayTypeID;
    Currency PayMoney;
};

// The listed payments of the charge, each not yet refunded; locked for the refund.
QList<ListedPayment> LoadListedPayments(QSqlDatabase& db, const Charge& charge, const QStringList& ids)
{
    QList<ListedPayment> list;
    for (const QString& id : ids) {
        QSqlQuery q =
            RunSql(db,
                   QStringLiteral("SELECT ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, RefundPayID FROM "
                                  "Clin_Payment WHERE PayID = ?") +
                       ForUpdate(db),
                   {id}, QStringLiteral("读取支付记录失败"));
        // One message covers several cases: a payment that does not exist, one of another invoice,
        // one with a non-zero RegSign, and one with a zero or negative amount (the rows Return
        // writes for refunds are negative).
        if (!q.next() || q.value(1).toString() != charge.ClinFeeID || q.value(4).toInt() != 0 ||
            CurrencyFromSql(q.value(3)) <= Currency())
            Refuse(QStringLiteral("支付 %1 不是发票 %2 的支付").arg(id, charge.ClinFeeID));
        // RefundPayID is filled by an earlier Return, so each payment can be refunded only once.
        if (!q.value(5).toString().isEmpty())
            Refuse(QStringLiteral("支付 %1 已退款").arg(id));
        list.append({id, q.value(0).toString(), q.value(2).toString(), CurrencyFromSql(q.value(3))});
    }
    return list;
}

// The refund form's amounts as sent (positive: money handed back).
struct ReturnAmounts
{
    Currency SumPrice, DiscountMoney, CashMoney, YBMoney, PosMoney, ETCMoney1, ETCMoney2, ETCMoney3, GetMoney,
        ChargeMoney;
    QString ETCType1, ETCCode1, ETCType2, ETCCode2;
};

ReturnAmounts ReadReturnAmounts(const ProcedureCall& call)
{
    ReturnAmounts a;
    // Money reads both Null and empty as zero, so an omitted amount is checked as 0.
    a.SumPrice = Money(call, "SumPrice");
    a.DiscountMoney = Money(call, "DiscountMoney");
    a.CashMoney = Money(call, "CashMoney");
    a.YBMoney = Money(call, "YBMoney");
    a.PosMoney = Money(call, "PosMoney");
    a.ETCMoney1 = Money(call, "ETCMoney1");
    a.ETCMoney2 = Money(call, "ETCMoney2");
    a.ETCMoney3 = Money(call, "ETCMoney3");
    a.GetMoney = Money(call, "GetMoney");
    a.ChargeMoney = Money(call, "ChargeMoney");
    a.ETCType1 = TextInput(call, "ETCType1");
    a.ETCCode1 = TextInput(call, "ETCCode1");
    a.ETCType2 = TextInput(call, "ETCType2");
    a.ETCCode2 = TextInput(call, "ETCCode2");
    return a;
}

// The checks of the refund form; `listed` are the payments the refund gives back (the refund
// itself), absent for the check before it, which bounds the kinds by the unrefunded payments.
void CheckReturn(QSqlDatabase& db, const Charge& charge, const QList<ReturnLine>& lines,
                 const ReturnAmounts& a, const std::optional<QList<ListedPayment>>& listed)
{
    CheckMarks(lines);
    const Currency price = ReturnPrice(lines);
    // A preparation with every quantity at 0 stops here.
    if (price == Currency())
        Refuse(QStringLiteral("请输入退费数量"));
    if (a.SumPrice != price)
        Refuse(QStringLiteral("退费金额 %1 与退费明细的金额 %2 不符").arg(Money2(a.SumPrice), Money2(price)));
    const Currency discount = ReturnDiscount(db, charge, lines);
    if (a.DiscountMoney != discount)
        Refuse(
            QStringLiteral("退优惠金额 %1 与应退的 %2 不符").arg(Money2(a.DiscountMoney), Money2(discount)));
    // The insurance share goes back whole, with the whole invoice: never as cash.
    const Currency ybRest = charge.YBMoney - Refunded(db, charge, QStringLiteral("YBMoney"));
    // Example: 80.00 of insurance charged and none refunded gives ybRest 80.00. A partial refund
    // is then refused, and YBMoney must be exactly 80.00.
    if (ybRest > Currency()) {
        if (!TakesAllBack(lines))
            Refuse(QStringLiteral("发票 %1 有医保支付，只能全部退费").arg(charge.ClinFeeID));
        if (a.YBMoney != ybRest)
            Refuse(
                QStringLiteral("退医保 %1 应等于发票的医保支付 %2").arg(Money2(a.YBMoney), Money2(ybRest)));
    } else if (a.YBMoney != Currency()) {
        Refuse(QStringLiteral("发票 %1 没有医保支付，退医保应为 0").arg(charge.ClinFeeID));
    }
    // The first other kind has no sum in PaymentSums, so any non-zero amount for it is refused.
    if (a.ETCMoney1 != Currency())
        Refuse(QStringLiteral("退其他1 %1 没有对应的支付记录").arg(Money2(a.ETCMoney1)));
    PaymentSums sums;
    // The refund sums only the ticked payments. The check before it sums every unrefunded,
    // non-registration, positive payment of the invoice.
    if (listed) {
        for (const ListedPayment& p : *listed)
            AddPayment(sums, p.PayTypeID, p.PayMoney);
    } else {
        QSqlQuery q =
            RunSql(db,
                   QStringLiteral("SELECT PayTypeID, PayMoney FROM Clin_Payment WHERE ClinFeeID = ? AND "
                                  "RegSign = 0 AND PayMoney > 0 AND RefundPayID = ''"),
                   {charge.ClinFeeID}, QStringLiteral("读取支付记录失败"));
        while (q.next())
            AddPayment(sums, q.value(0).toString(), CurrencyFromSql(q.value(1)));
    }
    auto kind = [&](const Currency& sent, const Currency& held, const QString& name) {
        // For the refund each kind must equal the ticked sum exactly; before it, any value from 0
        // up to the unrefunded sum passes. Example: ticked POS payments of 30.00 and 20.00 require
        // PosMoney 50.00.
        if (listed ? sent != held : (sent < Currency() || sent > held))
            Refuse(QStringLiteral("%1 %2 与所选支付的 %3 不符").arg(name, Money2(sent), Money2(held)));
    };
    kind(a.PosMoney, sums.Pos, QStringLiteral("退POS"));
    kind(a.ETCMoney2, sums.WX, QStringLiteral("退微信"));
    kind(a.ETCMoney3, sums.ZFB, QStringLiteral("退支付宝"));
    // Cash is whatever the other kinds leave. Example: price 100.00, discount 2.50, POS 50.00 and
    // all other kinds 0 give 47.50.
    const Currency cash =
        price - a.DiscountMoney - a.YBMoney - a.PosMoney - a.ETCMoney1 - a.ETCMoney2 - a.ETCMoney3;
    if (a.CashMoney != cash)
        Refuse(QStringLiteral("退现金 %1 与计算的 %2 不符").arg(Money2(a.CashMoney), Money2(cash)));
    if (listed) {
        if (a.GetMoney < Currency())
            Refuse(QStringLiteral("收回金额不能为负数"));
        // Example: CashMoney 47.50 and GetMoney 2.50 require ChargeMoney 50.00. These two checks
        // apply only to the refund itself.
        if (a.ChargeMoney != a.CashMoney + a.GetMoney)
            Refuse(QStringLiteral("应退现金 %1 与计算的 %2 不符")
                       .arg(Money2(a.ChargeMoney), Money2(a.CashMoney + a.GetMoney)));
    }
}

QString FeeIDOf(const ProcedureCall& call, const char* name)
{
    return Text(call.Input(QLatin1String(name))).trimmed();
}

QVariant QuanToSql(const Currency& c)
{
    return CurrencyToSql(c);
}

} // namespace

// Rebuilds the invoice's preparation from the current charge lines. With WholeReturn each
// returnable line is marked with all of its remaining quantity; otherwise every line starts at 0
// for the caller to edit through the table rule.
void ReturnApply(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // Locking the invoice row makes two preparations of the same invoice wait for each other.
    const Charge charge = LoadCharge(db, FeeIDOf(call, "ClinFeeID"), true);
    const bool whole = Integer(call.Input(QStringLiteral("WholeReturn"))) != 0;
    const QString mine = OwnerKey(call.Caller);
    QSqlQuery owners =
        RunSql(db,
               QStringLiteral(
                   "SELECT DISTINCT PrepSession, PrepOpID FROM Clin_FeeDetail_Return WHERE ClinFeeID = ?"),
               {charge.ClinFeeID}, QStringLiteral("读取退费明细失败"));
    // The caller's own rows and those of an ended owner do not block; both are deleted next. The
    // message names the blocking operator through PrepOpID.
    while (owners.next())
        if (owners.value(0).toString() != mine && OwnerAlive(owners.value(0).toString()))
            Refuse(QStringLiteral("发票 %1 正由 %2 退费").arg(charge.ClinFeeID, owners.value(1).toString()));
    const QString what = QStringLiteral("准备退费明细失败");
    // Also deletes the rows this owner prepared for any other invoice, so one owner holds at most
    // one preparation at a time.
    RunSql(db, QStringLiteral("DELETE FROM Clin_FeeDetail_Return WHERE ClinFeeID = ? OR PrepSession = ?"),
           {charge.ClinFeeID, mine}, what);
    // A line cannot come back when nothing is left of it, or when its prescription was executed
    // (dispensed drugs the pharmacy has not taken back, an examination done).
    QSqlQuery lines =
        RunSql(db,
               QStringLiteral("SELECT d.FeeDetailID, d.RecipeID, d.FeeID, d.FeeName, d.Specs, d.CUnit, "
                              "d.CPrice, d.Quan, d.ReturnedQuan, d.ExecOfficeID, CASE WHEN m.ExecSign = 1 "
                              "AND m.ReturnSign = 0 THEN 1 ELSE 0 END FROM Clin_FeeDetail d LEFT JOIN "
                              "Clin_RecMaster m ON m.RecipeID = d.RecipeID WHERE d.ClinFeeID = ? ORDER BY "
                              "d.FeeDetailID"),
               {charge.ClinFeeID}, what);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Clin_FeeDetail_Return (FeeDetailID, ClinFeeID, RecipeID, "
                                  "FeeID, FeeName, Specs, CUnit, CPrice, "
                                  "RemainQuan, ReturnQuan, SumPrice, ReturnSign, ExecOfficeID, ExecOpID, "
                                  "PrepSession, PrepOpID) VALUES (?, ?, "
                                  "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int count = 0;
    while (lines.next()) {
        const Currency price = CurrencyFromSql(lines.value(6));
        const Currency remain = CurrencyFromSql(lines.value(7)) - CurrencyFromSql(lines.value(8));
        // A line is blocked when nothing remains or when its prescription is executed and not
        // returned. A line without a matching prescription master gets 0 from the left join and
        // stays returnable.
        const int sign = (remain <= Currency() || lines.value(10).toInt() != 0) ? 1 : 0;
        const Currency quan = whole && sign == 0 ? remain : Currency();
        const QVariantList values{lines.value(0),
                                  charge.ClinFeeID,
                                  lines.value(1),
                                  lines.value(2),
                                  lines.value(3),
                                  lines.value(4),
                                  lines.value(5),
                                  CurrencyToSql(price),
                                  QuanToSql(remain > Currency() ? remain : Currency()),
                                  QuanToSql(quan),
                                  CurrencyToSql(quan * price),
                                  sign,
                                  lines.value(9),
                                  call.Caller.OpID,
                                  mine,
                                  call.Caller.OpID};
        for (const QVariant& v : values)
            insert.addBindValue(v);
        if (!insert.exec())
            Refuse(what);
        ++count;
    }
    // Counts every prepared row, blocked ones included.
    call.RowsAffected = count;
}

void DetailReturnCheck(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Charge charge = LoadCharge(db, FeeIDOf(call, "ClinFeeID"), false);
    // An unlocked read that only validates the marks; nothing is written.
    CheckMarks(LoadPrepared(db, charge, call.Caller, false));
}

void CalcReturnPrice(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Charge charge = LoadCharge(db, FeeIDOf(call, "ClinFeeID"), false);
    call.SetOutput(QStringLiteral("SumPrice"),
                   rtl::VarFromCurrency(ReturnPrice(LoadPrepared(db, charge, call.Caller, false))));
}

void CalcReturnDiscount(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Charge charge = LoadCharge(db, FeeIDOf(call, "ClinFeeID"), false);
    const QList<ReturnLine> lines = LoadPrepared(db, charge, call.Caller, false);
    call.SetOutput(QStringLiteral("DiscountMoney"),
                   rtl::VarFromCurrency(
                       ReturnPrice(lines) == Currency() ? Currency() : ReturnDiscount(db, charge, lines)));
}

void CalcReturnMoney(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // An empty list gives all four sums as 0 without a query.
    const QStringList ids = PayIDs(Text(call.Input(QStringLiteral("PayIDList"))));
    PaymentSums sums;
    if (!ids.isEmpty()) {
        // Sums by kind whatever the listed ids name, subject only to RegSign 0 and a positive
        // amount. Marks supplies one placeholder per id.
        QSqlQuery q =
            RunSql(db,
                   QStringLiteral("SELECT PayTypeID, PayMoney FROM Clin_Payment WHERE PayID IN (%1) AND "
                                  "RegSign = 0 AND PayMoney > 0")
                       .arg(Marks(ids.size())),
                   Values(ids), QStringLiteral("读取支付记录失败"));
        while (q.next())
            AddPayment(sums, q.value(0).toString(), CurrencyFromSql(q.value(1)));
    }
    call.SetOutput(QStringLiteral("CashMoney"), rtl::VarFromCurrency(sums.Cash));
    call.SetOutput(QStringLiteral("PosMoney"), rtl::VarFromCurrency(sums.Pos));
    call.SetOutput(QStringLiteral("ZFBMoney"), rtl::VarFromCurrency(sums.ZFB));
    call.SetOutput(QStringLiteral("WXMoney"), rtl::VarFromCurrency(sums.WX));
}

void ReturnCheck(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Charge charge = LoadCharge(db, FeeIDOf(call, "OldFeeID"), false);
    // Unlocked, and with no ticked payments, so each payment kind is only bounded by the invoice's
    // unrefunded payments.
    CheckReturn(db, charge, LoadPrepared(db, charge, call.Caller, false), ReadReturnAmounts(call),
                std::nullopt);
}

void Return(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // Locks in a fixed order: the invoice, then the prepared rows and charge lines, then the
    // ticked payments. The checks therefore see the same rows that the writes below change.
    const Charge charge = LoadCharge(db, FeeIDOf(call, "OldFeeID"), true);
    const QList<ReturnLine> lines = LoadPrepared(db, charge, call.Caller, true);
    const QList<ListedPayment> listed =
        LoadListedPayments(db, charge, PayIDs(Text(call.Input(QStringLiteral("PayIDList")))));
    const ReturnAmounts a = ReadReturnAmounts(call);
    CheckReturn(db, charge, lines, a, listed);

    // The invoice number is taken inside this transaction, from the same daily counter that
    // charges use.
    const QString newID = TakeInvoiceNumber(db);
    const QVariant now = SqlNow();
    const QString what = QStringLiteral("保存退费发票失败");
    QStringList recipes;
    // Only prescriptions with a quantity actually marked go into RecipeIDList, each listed once.
    for (const ReturnLine& l : lines)
        if (l.ReturnQuan > Currency() && !recipes.contains(QString::number(l.RecipeID)))
            recipes << QString::number(l.RecipeID);
    // Every amount with the sign of the money's direction: handed back is negative.
    RunSql(
        db,
        QStringLiteral(
            "INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, FeeTypeID, "
            "YBID, RecipeIDList, SumPrice, DiscountMoney, YBMoney, PosMoney, ETCMoney1, ETCMoney2, "
            "ETCMoney3, ETCType1, ETCType2, ETCType3, ETCCode1, ETCCode2, ETCCode3, CashMoney, GetMoney, "
            "ChargeMoney, OpID, OfficeID, FeeTime, Memo) VALUES (?, ?, 1, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, '')"),
        {newID,
         charge.ClinID,
         charge.ClinFeeID,
         charge.FeeTypeID,
         charge.YBID,
         recipes.join(QLatin1Char(',')),
         CurrencyToSql(-a.SumPrice),
         CurrencyToSql(-a.DiscountMoney),
         CurrencyToSql(-a.YBMoney),
         CurrencyToSql(-a.PosMoney),
         CurrencyToSql(-a.ETCMoney1),
         CurrencyToSql(-a.ETCMoney2),
         CurrencyToSql(-a.ETCMoney3),
         a.ETCType1,
         a.ETCMoney2 != Currency() ? QStringLiteral("11") : a.ETCType2,
         a.ETCMoney3 != Currency() ? QStringLiteral("10") : QString(QStringLiteral("")),
         a.ETCCode1,
         a.ETCCode2,
         CurrencyToSql(-a.CashMoney),
         CurrencyToSql(-a.GetMoney),
         CurrencyToSql(-a.ChargeMoney),
         call.Caller.OpID,
         call.Caller.OfficeID,
         now},
        what);

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, "
                                  "RecDetailID, SeqID, FeeID, FeeName, Specs, "
                                  "StatTypeID, CUnit, Quan, CPrice, SumPrice, OldFeeDetailID, ExecOfficeID) "
                                  "SELECT ?, ?, RecipeID, RecDetailID, "
                                  "SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, ?, CPrice, ?, "
                                  "FeeDetailID, ExecOfficeID FROM Clin_FeeDetail "
                                  "WHERE FeeDetailID = ?"));
    bool allBack = true;
    QHash<int, bool> recipeBack;
    for (const ReturnLine& l : lines) {
        const Currency after = l.ReturnedQuan + l.ReturnQuan;
        // Unmarked lines still count here, so a line refunded earlier keeps the invoice able to
        // reach all back. Example: Quan 10, ReturnedQuan 4 and ReturnQuan 6 give after 10, so the
        // line is back.
        const bool lineBack = after >= l.Quan;
        allBack = allBack && lineBack;
        // A prescription starts as back and becomes false as soon as any of its lines is not back.
        recipeBack[l.RecipeID] = recipeBack.value(l.RecipeID, true) && lineBack;
        if (l.ReturnQuan == Currency())
            continue;
        // The charge line was read under its lock: its returned quantity is current.
        RunSql(db, QStringLiteral("UPDATE Clin_FeeDetail SET ReturnedQuan = ? WHERE FeeDetailID = ?"),
               {QuanToSql(after), l.FeeDetailID}, what);
        // The new line copies the original through INSERT ... SELECT, with the quantity and amount
        // negated and OldFeeDetailID pointing back to it.
        for (const QVariant& v :
             QVariantList{TakeCount(db, QStringLiteral("Clin_FeeDetail")), newID, QuanToSql(-l.ReturnQuan),
                          CurrencyToSql(-l.Amount()), l.FeeDetailID})
            insert.addBindValue(v);
        if (!insert.exec())
            Refuse(what);
    }
    // Becomes 2 when every line is back, otherwise 1. A later refund can still move the state from
    // 1 to 2.
    RunSql(db, QStringLiteral("UPDATE Clin_FeeMaster SET ReturnState = ? WHERE ClinFeeID = ?"),
           {allBack ? 2 : 1, charge.ClinFeeID}, what);
    // Moves ChargeSign from 1 to 2 only for prescriptions whose lines are all back; rows with any
    // other ChargeSign are left unchanged.
    for (auto it = recipeBack.cbegin(); it != recipeBack.cend(); ++it)
        if (it.value())
            RunSql(db,
                   QStringLiteral(
                       "UPDATE Clin_RecMaster SET ChargeSign = 2 WHERE RecipeID = ? AND ChargeSign = 1"),
                   {it.key()}, what);

    // The ticked payments are refunded under the refund invoice, each once.
    for (const ListedPayment& p : listed) {
        // Payment refunds use their own counter, with a six-digit daily count.
        const QString refundID =
            TakeNumber(db, QStringLiteral("ClinPayID"),
                       NumberFormat{QString(), QStringLiteral("yyyyMMdd"), 6}, WholeSecondsNow().date());
        // The refund payment has the negated amount, is filed under the new invoice, and keeps the
        // ticked payment in OrigPayID.
        RunSql(
            db,
            QStringLiteral(
                "INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, "
                "CancelSign, OrigPayID, OpID, OpOfficeID, PayTime) VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?)"),
            {refundID, p.ClinID, newID, p.PayTypeID, CurrencyToSql(-p.PayMoney), p.PayID, call.Caller.OpID,
             call.Caller.OfficeID, now},
            what);
        // Moves RefundPayID from '' to the new refund's PayID, so LoadListedPayments refuses this
        // payment from then on.
        ChangeState(db, StateTransition{QStringLiteral("Clin_Payment"),
                                        QStringLiteral("RefundPayID"),
                                        {QStringLiteral("PayID")},
                                        {p.PayID},
                                        QStringLiteral(""),
                                        refundID,
                                        {},
                                        QStringLiteral("支付 %1 已退款").arg(p.PayID)});
    }
    // The prepared lines are used up: a second OK finds nothing to refund.
    RunSql(db, QStringLiteral("DELETE FROM Clin_FeeDetail_Return WHERE ClinFeeID = ?"), {charge.ClinFeeID},
           what);
    // The client receives the new refund invoice number.
    call.SetOutput(QStringLiteral("NewFeeID"), newID);
    call.RowsAffected = 1;
}

void FeeDetailReturnRule(TableRuleChange& c)
{
    // Rows are only inserted and deleted by ReturnApply and Return; this rule accepts updates
    // alone.
    if (!c.IsUpdate())
        c.Refuse(QStringLiteral("退费明细由服务器准备，只能修改退费数量"));
    QSqlQuery q(c.Connection());
    q.prepare(QStringLiteral(
                  "SELECT PrepSession, RemainQuan, ReturnSign, CPrice, FeeName FROM Clin_FeeDetail_Return "
                  "WHERE FeeDetailID = ?") +
              c.ForUpdate());
    // The row is found by its stored key and locked for the rest of the change.
    q.addBindValue(c.Stored(QStringLiteral("FeeDetailID")).toLongLong());
    if (!q.exec() || !q.next())
        c.Refuse(QStringLiteral("退费明细不存在，请重新输入发票号"));
    if (q.value(0).toString() != OwnerKey(c.Caller()))
        c.Refuse(QStringLiteral("该退费明细不是本次准备的，请重新输入发票号"));
    c.LimitTo({QStringLiteral("ReturnQuan")}, QStringLiteral("退费明细只能修改退费数量，不能修改 %1"));
    const Currency remain = CurrencyFromSql(q.value(1));
    const Currency price = CurrencyFromSql(q.value(3));
    const rtl::Variant sent = c.Value(QStringLiteral("ReturnQuan"));
    Currency quan = rtl::VarIsEmptyOrNull(sent) ? Currency() : Currency::FromDouble(rtl::VarToFloat(sent));
    // A blocked row may only be set to 0.
    if (q.value(2).toInt() != 0 && quan != Currency())
        c.Refuse(QStringLiteral("项目 %1 不能退费（已执行或已发药）").arg(q.value(4).toString()));
    // Out-of-range values are clamped rather than refused. Example: remain 6 with 8 sent stores 6,
    // and -1 stores 0.
    if (quan < Currency())
        quan = Currency();
    if (quan > remain)
        quan = remain;
    c.Set(QStringLiteral("ReturnQuan"), quan.ToDouble());
    // SumPrice is always recomputed from the clamped quantity, whatever the client sent for it.
    c.Set(QStringLiteral("SumPrice"), rtl::VarFromCurrency(quan * price));
    // Records which operator last changed the mark.
    c.Set(QStringLiteral("ExecOpID"), c.Caller().OpID);
}

} // namespace ozyserver::clinic::charging
