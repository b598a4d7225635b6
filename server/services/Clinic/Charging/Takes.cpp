/*
 * Serves the outpatient charging procedures: the price and discount a charging form starts from,
 * the prescriptions' session locks, a dry-run check and the take that writes a charge invoice.
 * Each procedure starts the same way: LoadRegistration, then LoadRecipes and usually CheckLocks.
 * The checks then compare the form's TakeAmounts against RecipeTotal, RuleDiscount and
 * LoadOpenPayments. Take repeats those steps with rows locked (registration first), runs the take
 * checks and reads the prescription lines, then writes through WriteInvoiceStepwise on SQLite or
 * WriteInvoiceAtOnce otherwise. The lock columns of Clin_RecMaster and the ClinFeeID of
 * Clin_Payment are the state that concurrent sessions and takes contend for.
 */
#include "services/Clinic/Charging/Takes.h"

#include "services/Clinic/Charging/ChargingCommon.h"

#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/TakeChecks.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/rtl/Variant.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace ozyserver::clinic::charging {

namespace {

// The registration as the charging code needs it; RegTypeID is what selects the discount rule.
struct Registration
{
    QString ClinID;
    QString RegTypeID;
};

// The registration, locked for the caller's transaction when forUpdate: takes of one patient
// queue on it, so its payments are counted and linked by one take at a time.
Registration LoadRegistration(QSqlDatabase& db, const QString& clinID, bool forUpdate)
{
    // A blank or whitespace-only number is refused before any query runs.
    if (clinID.trimmed().isEmpty())
        Refuse(QStringLiteral("请输入门诊号"));
    QSqlQuery q = RunSql(db,
                         QStringLiteral("SELECT RegSign, RegTypeID FROM Clin_Reg WHERE ClinID = ?") +
                             (forUpdate ? ForUpdate(db) : QString()),
                         {clinID.trimmed()}, QStringLiteral("读取挂号失败"));
    if (!q.next())
        Refuse(QStringLiteral("门诊号 %1 不存在").arg(clinID));
    // Any nonzero RegSign refuses the registration, whatever its value.
    if (q.value(0).toInt() != 0)
        Refuse(QStringLiteral("门诊号 %1 已退号").arg(clinID));
    // The trimmed number is returned, so LoadRecipes and LoadOpenPayments compare and filter by
    // the trimmed form.
    return {clinID.trimmed(), q.value(1).toString()};
}

// One Clin_RecMaster row, its fields in the order of LoadRecipes' SELECT.
struct Recipe
{
    int RecipeID = 0;
    QString ClinID;
    int RecSign = 0;
    int ChargeSign = 0;
    int LockSign = 0;
    QString LockSession;
    QString LockOpID;
};

// The listed prescriptions, each of the registration, valid and not charged; refused when one
// is not. forUpdate locks them for the caller's transaction.
QList<Recipe> LoadRecipes(QSqlDatabase& db, const Registration& reg, const QList<int>& ids, bool forUpdate)
{
    // Marks(n) gives the n placeholders for the IN list, bound in order by Values(ids).
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT RecipeID, ClinID, RecSign, ChargeSign, LockSign, LockSession, "
                              "LockOpID FROM Clin_RecMaster WHERE RecipeID IN (%1) ORDER BY RecipeID")
                       .arg(Marks(ids.size())) +
                   (forUpdate ? ForUpdate(db) : QString()),
               Values(ids), QStringLiteral("读取处方失败"));
    QList<Recipe> recipes;
    while (q.next())
        recipes.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                        q.value(4).toInt(), q.value(5).toString(), q.value(6).toString()});
    // Every requested id must be among the rows read. A duplicated id matches one row and is
    // checked twice, so the returned list has one entry per distinct prescription.
    for (int id : ids) {
        const auto it = std::find_if(recipes.cbegin(), recipes.cend(),
                                     [id](const Recipe& r) { return r.RecipeID == id; });
        if (it == recipes.cend())
            Refuse(QStringLiteral("处方 %1 不存在").arg(id));
        if (it->ClinID != reg.ClinID)
            Refuse(QStringLiteral("处方 %1 不是门诊号 %2 的处方").arg(id).arg(reg.ClinID));
        if (it->RecSign != 0)
            Refuse(QStringLiteral("处方 %1 已作废").arg(id));
        if (it->ChargeSign != 0)
            Refuse(QStringLiteral("处方 %1 已收费").arg(id));
    }
    return recipes;
}

// Refuses when another live session holds one of the prescriptions.
void CheckLocks(const QList<Recipe>& recipes, const CallerInfo& caller)
{
    // A lock counts against the caller only when it is set, belongs to another owner key and that
    // owner is still alive. A lock left by a dead session is passed over.
    const QString mine = OwnerKey(caller);
    for (const Recipe& r : recipes)
        if (r.LockSign != 0 && r.LockSession != mine && OwnerAlive(r.LockSession))
            Refuse(QStringLiteral("处方 %1 正由 %2 收费，请稍后再试").arg(r.RecipeID).arg(r.LockOpID));
}

// The total of the prescriptions' lines, as the server priced them.
rtl::Currency RecipeTotal(QSqlDatabase& db, const QList<int>& ids)
{
    // The total comes from Clin_RecDetail's stored SumPrice, never from amounts the client sends.
    return SumCurrency(
        db,
        QStringLiteral("SELECT SumPrice FROM Clin_RecDetail WHERE RecipeID IN (%1)").arg(Marks(ids.size())),
        Values(ids));
}

// The demo's rule: a rate of the total by registration type and charge type, to the fen.
rtl::Currency RuleDiscount(QSqlDatabase& db, const Registration& reg, int feeTypeID,
                           const rtl::Currency& total)
{
    // Only a rule with StopSign = 0 applies; if several match, the first row returned is used.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT Rate FROM Clin_DiscountRule WHERE RegTypeID = ? AND FeeTypeID = ? "
                              "AND StopSign = 0"),
               {reg.RegTypeID, feeTypeID}, QStringLiteral("读取优惠规则失败"));
    // Without a rule the discount is the default Currency, which CheckAmounts then expects the
    // form to send as its zero.
    if (!q.next())
        return {};
    const rtl::Currency rate = CurrencyFromSql(q.value(0));
    // For example, a total of 200.00 at a rate of 0.05 gives 10.00, rounded to two decimals.
    return (total * rate).RoundTo(2, true);
}

// The registration's other payments not yet on an invoice, by type, locked for the take.
struct OpenPayments
{
    // Sums of the open payments per channel, with every contributing PayID kept so the take can
    // link each one to its invoice.
    rtl::Currency Pos, WX, ZFB;
    QStringList PayIDs;
};

OpenPayments LoadOpenPayments(QSqlDatabase& db, const QString& clinID, bool forUpdate)
{
    // Only positive payments qualify that are not registration payments, not cancelled, not yet on
    // an invoice and not refunds. Locking them in the take keeps a concurrent take from counting
    // the same ones.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT PayID, PayTypeID, PayMoney FROM Clin_Payment WHERE ClinID = ? AND "
                              "RegSign = 0 AND CancelSign = 0 AND ClinFeeID = '' AND RefundPayID = '' AND "
                              "PayMoney > 0 AND PayTypeID IN ('4', '10', '11') ORDER BY PayID") +
                   (forUpdate ? ForUpdate(db) : QString()),
               {clinID}, QStringLiteral("读取其他支付失败"));
    OpenPayments p;
    while (q.next()) {
        const QString type = q.value(1).toString();
        const rtl::Currency money = CurrencyFromSql(q.value(2));
        (type == u"4" ? p.Pos : type == u"11" ? p.WX : p.ZFB) += money;
        p.PayIDs << q.value(0).toString();
    }
    return p;
}

// The charging form's amounts as sent.
struct TakeAmounts
{
    // Read as sent. CheckAmounts checks every field against the server's figures except the
    // ETCType and ETCCode texts, which MasterValues copies into the invoice.
    int FeeTypeID = 0;
    int YBID = 0;
    rtl::Currency SumPrice, CashMoney, DiscountMoney, YBMoney, PosMoney, ETCMoney1, ETCMoney2, ETCMoney3,
        GetMoney, ChargeMoney;
    QString ETCType1, ETCCode1, ETCType2, ETCCode2, ETCType3, ETCCode3;
};

TakeAmounts ReadAmounts(const ProcedureCall& call)
{
    TakeAmounts a;
    a.FeeTypeID = int(Integer(call.Input(QStringLiteral("FeeTypeID"))));
    a.YBID = int(Integer(call.Input(QStringLiteral("YBID"))));
    a.SumPrice = Money(call, "SumPrice");
    a.CashMoney = Money(call, "CashMoney");
    a.DiscountMoney = Money(call, "DiscountMoney");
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
    a.ETCType3 = TextInput(call, "ETCType3");
    a.ETCCode3 = TextInput(call, "ETCCode3");
    return a;
}

// Everything but the insurance share's say, against the server's own figures.
void CheckAmounts(QSqlDatabase& db, const Registration& reg, const TakeAmounts& a, const rtl::Currency& total,
                  const OpenPayments& paid)
{
    // Only a negative FeeTypeID is refused here; the rule lookup and the take checks handle the
    // rest.
    if (a.FeeTypeID < 0)
        Refuse(QStringLiteral("收费类型 %1 无效").arg(a.FeeTypeID));
    // An exact match is required, so a form priced before a prescription line changed is refused
    // and must be recalculated.
    if (a.SumPrice != total)
        Refuse(QStringLiteral("应收金额 %1 与处方金额 %2 不符，请重新收费")
                   .arg(Money2(a.SumPrice), Money2(total)));
    // With the system flag on, the cashier may enter any discount from zero to the total;
    // otherwise the discount must equal RuleDiscount exactly.
    if (SysFlag(db, QStringLiteral("Clin.Fee.IsEditDiscountMoney"), false)) {
        if (a.DiscountMoney < rtl::Currency() || a.DiscountMoney > total)
            Refuse(QStringLiteral("优惠金额 %1 应在 0 与应收金额 %2 之间")
                       .arg(Money2(a.DiscountMoney), Money2(total)));
    } else {
        const rtl::Currency discount = RuleDiscount(db, reg, a.FeeTypeID, total);
        if (a.DiscountMoney != discount)
            Refuse(QStringLiteral("优惠金额 %1 与规定的优惠 %2 不符")
                       .arg(Money2(a.DiscountMoney), Money2(discount)));
    }
    // The insurance share is only bounded here; the take checks in Take are what rule on its exact
    // amount.
    if (a.YBMoney < rtl::Currency() || a.YBMoney > total)
        Refuse(QStringLiteral("医保支付金额 %1 应在 0 与应收金额 %2 之间")
                   .arg(Money2(a.YBMoney), Money2(total)));
    // POS, WeChat (ETCMoney2) and Alipay (ETCMoney3) must equal what the registration has already
    // paid on those channels. ETCMoney1 has no payment records, so it must be zero.
    if (a.PosMoney != paid.Pos)
        Refuse(
            QStringLiteral("POS支付 %1 与已收银行卡支付 %2 不符").arg(Money2(a.PosMoney), Money2(paid.Pos)));
    if (a.ETCMoney2 != paid.WX)
        Refuse(
            QStringLiteral("微信支付 %1 与已收微信支付 %2 不符").arg(Money2(a.ETCMoney2), Money2(paid.WX)));
    if (a.ETCMoney3 != paid.ZFB)
        Refuse(QStringLiteral("支付宝支付 %1 与已收支付宝支付 %2 不符")
                   .arg(Money2(a.ETCMoney3), Money2(paid.ZFB)));
    if (a.ETCMoney1 != rtl::Currency())
        Refuse(QStringLiteral("其他支付1 %1 没有对应的支付记录").arg(Money2(a.ETCMoney1)));
    // Cash is what remains after all other shares. For example, total 100.00, discount 10.00,
    // insurance 30.00 and POS 20.00 leave 40.00 cash; GetMoney 50.00 then requires ChargeMoney
    // 10.00.
    const rtl::Currency cash =
        total - a.DiscountMoney - a.YBMoney - a.PosMoney - a.ETCMoney1 - a.ETCMoney2 - a.ETCMoney3;
    if (a.CashMoney != cash)
        Refuse(QStringLiteral("现金应收 %1 与计算的 %2 不符").arg(Money2(a.CashMoney), Money2(cash)));
    // When no cash is due, the cashier may not have taken any, and the change check below then
    // still uses GetMoney minus cash.
    if (cash > rtl::Currency()) {
        if (a.GetMoney < cash)
            Refuse(QStringLiteral("实收现金 %1 少于现金应收 %2").arg(Money2(a.GetMoney), Money2(cash)));
    } else if (a.GetMoney != rtl::Currency()) {
        Refuse(QStringLiteral("现金应收为 %1，实收现金应为 0").arg(Money2(cash)));
    }
    if (a.ChargeMoney != a.GetMoney - cash)
        Refuse(
            QStringLiteral("找零 %1 与计算的 %2 不符").arg(Money2(a.ChargeMoney), Money2(a.GetMoney - cash)));
}

// Trimmed the same way as in LoadRegistration.
QString ClinIDOf(const ProcedureCall& call)
{
    return Text(call.Input(QStringLiteral("ClinID"))).trimmed();
}

QList<int> RecipesOf(const ProcedureCall& call)
{
    return RecipeIDs(Text(call.Input(QStringLiteral("RecipeIDList"))));
}

// Invoice lines in one statement; their numbers are the invoice's followed by a four-digit count,
// unique with the invoice's and taken without a counter that every take would queue on.
void InsertInvoiceLines(QSqlDatabase& db, const QString& feeID, const QList<QVariantList>& rows,
                        qsizetype first = 0)
{
    // Line numbers are the invoice number times 10000 plus the line's 1-based position. For
    // invoice "123", line index 0 gets 1230001 and index 2000 gets 1232001. Take's limit of 9999
    // lines keeps them below the next invoice's base.
    const qint64 base = feeID.toLongLong() * 10000;
    // In pieces of 50 rows: SQLite takes a bounded number of values per statement.
    for (qsizetype from = first; from < rows.size(); from += 50) {
        QStringList marks;
        QVariantList values;
        for (qsizetype i = from; i < std::min(rows.size(), from + 50); ++i) {
            const QVariantList& r = rows[i];
            marks << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Each row arrives as RecDetailID, RecipeID, SeqID … ExecOfficeID. RecipeID and
            // RecDetailID are swapped here to follow the column order, and r[2] to r[11] fill
            // SeqID through ExecOfficeID, 14 values per row.
            values << base + i + 1 << feeID << r[1] << r[0];
            for (int c = 2; c < 12; ++c)
                values << r[c];
        }
        RunSql(
            db,
            QStringLiteral(
                "INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecipeID, RecDetailID, SeqID, "
                "FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, ExecOfficeID) VALUES ") +
                marks.join(QStringLiteral(", ")),
            values, QStringLiteral("保存发票明细失败"));
    }
}

// The invoice as the take writes it, from its number on.
struct Invoice
{
    // Every member is a reference to Take's locals, so an Invoice must not outlive the Take call
    // that builds it.
    const Registration& Reg;
    const TakeAmounts& Amounts;
    const rtl::Currency& Total;
    const OpenPayments& Paid;
    const QString& RecipeList;
    const QList<int>& RecipeIDs;
    const QList<QVariantList>& Lines;
    const CallerInfo& Caller;

    // Clin_FeeMaster's values after ClinFeeID, in the order of MasterColumns.
    QVariantList MasterValues() const
    {
        // 23 values for MasterMarks' placeholders in order. When WeChat or Alipay money was
        // linked, its type is forced to "11" or "10" whatever the form sent, matching the types
        // LoadOpenPayments summed.
        return {Reg.ClinID,
                Amounts.FeeTypeID,
                Amounts.YBID,
                RecipeList,
                CurrencyToSql(Total),
                CurrencyToSql(Amounts.DiscountMoney),
                CurrencyToSql(Amounts.YBMoney),
                CurrencyToSql(Amounts.PosMoney),
                CurrencyToSql(Amounts.ETCMoney1),
                CurrencyToSql(Amounts.ETCMoney2),
                CurrencyToSql(Amounts.ETCMoney3),
                Amounts.ETCType1,
                Paid.WX != rtl::Currency() ? QStringLiteral("11") : Amounts.ETCType2,
                Paid.ZFB != rtl::Currency() ? QStringLiteral("10") : Amounts.ETCType3,
                Amounts.ETCCode1,
                Amounts.ETCCode2,
                Amounts.ETCCode3,
                CurrencyToSql(Amounts.CashMoney),
                CurrencyToSql(Amounts.GetMoney),
                CurrencyToSql(Amounts.ChargeMoney),
                Caller.OpID,
                Caller.OfficeID,
                SqlNow()};
    }
};

// Both write paths use these, so a column added here needs its mark in MasterMarks and its value
// in MasterValues at the same position.
const QString MasterColumns = QStringLiteral(
    "ClinFeeID, ClinID, ReturnSign, OldFeeID, ReturnState, FeeTypeID, YBID, RecipeIDList, SumPrice, "
    "DiscountMoney, YBMoney, PosMoney, ETCMoney1, ETCMoney2, ETCMoney3, ETCType1, ETCType2, ETCType3, "
    "ETCCode1, ETCCode2, ETCCode3, CashMoney, GetMoney, ChargeMoney, OpID, OfficeID, FeeTime");
// Covers the columns after ClinFeeID: ClinID's placeholder, then literals 0, '' and 0 for
// ReturnSign, OldFeeID and ReturnState, so a take always writes a plain charge invoice. The 22
// remaining placeholders take MasterValues after ClinID.
const QString MasterMarks =
    QStringLiteral("?, 0, '', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");

// Used after conditional updates and counts: any shortfall means another take claimed a row
// between the checks and the writes.
void RefuseUnlessAll(qint64 done, qsizetype wanted, const QString& why)
{
    if (done != wanted)
        Refuse(why);
}

// A statement at a time: SQLite's write lock serialises the whole take anyway.
QString WriteInvoiceStepwise(QSqlDatabase& db, const Invoice& inv)
{
    // The invoice number is taken first because every row written below carries it.
    const QString feeID = TakeInvoiceNumber(db);
    RunSql(db,
           QStringLiteral("INSERT INTO Clin_FeeMaster (%1) VALUES (?, %2)").arg(MasterColumns, MasterMarks),
           QVariantList{feeID} + inv.MasterValues(), QStringLiteral("保存发票失败"));
    InsertInvoiceLines(db, feeID, inv.Lines);
    // Charged once: a prescription charged meanwhile leaves its row out and the take is refused.
    QSqlQuery charged =
        RunSql(db,
               QStringLiteral("UPDATE Clin_RecMaster SET ChargeSign = 1, ClinFeeID = ?, LockSign = 0, "
                              "LockOpID = '', LockTime = NULL, LockSession = '' WHERE RecipeID IN (%1) "
                              "AND ChargeSign = 0")
                   .arg(Marks(inv.RecipeIDs.size())),
               QVariantList{feeID} + Values(inv.RecipeIDs), QStringLiteral("保存处方收费标记失败"));
    // The refusal comes after the invoice rows were inserted in the same transaction; those writes
    // must not survive it.
    RefuseUnlessAll(charged.numRowsAffected(), inv.RecipeIDs.size(), QStringLiteral("所选处方已收费"));
    // Without open payments there is nothing to link, and no IN list with zero placeholders is
    // built.
    if (!inv.Paid.PayIDs.isEmpty()) {
        QSqlQuery linked =
            RunSql(db,
                   QStringLiteral("UPDATE Clin_Payment SET ClinFeeID = ? WHERE PayID IN (%1) AND "
                                  "ClinFeeID = ''")
                       .arg(Marks(inv.Paid.PayIDs.size())),
                   QVariantList{feeID} + Values(inv.Paid.PayIDs), QStringLiteral("保存支付记录失败"));
        RefuseUnlessAll(linked.numRowsAffected(), inv.Paid.PayIDs.size(),
                        QStringLiteral("所选支付已用于其他发票"));
    }
    return feeID;
}

// PostgreSQL: the day's number and the writes that carry it in one statement. Every take of
// the day waits for the number's row until this take commits, so the row stays locked for
// this one round trip and the commit instead of one round trip per write.
QString WriteInvoiceAtOnce(QSqlDatabase& db, const Invoice& inv)
{
    const NumberFormat& format = InvoiceNumberFormat();
    const QDate day = InvoiceDay();
    // The period keys the counter row and is also the invoice number's prefix, so both come from
    // one InvoiceDay value.
    const QString period = format.Period(day);
    // Lines past the first pieces follow in statements of their own (a statement takes at most
    // 65,535 values).
    constexpr qsizetype LinesAtOnce = 2000;
    // 2000 rows of 13 values each stay well under the statement's value limit together with the
    // master, recipe and payment values.
    const qsizetype together = std::min(inv.Lines.size(), LinesAtOnce);
    QStringList lineRows;
    QVariantList lineValues;
    for (qsizetype i = 0; i < together; ++i) {
        lineRows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // k is the same 1-based position InsertInvoiceLines uses, so lines written in one
        // statement and lines written later are numbered alike.
        lineValues << i + 1;
        // RecDetailID, RecipeID, SeqID, FeeID, FeeName, Specs, StatTypeID, CUnit, Quan, CPrice,
        // SumPrice, ExecOfficeID
        lineValues << inv.Lines[i];
    }
    // Bound in placeholder order: counter name and period for n, the period again as f's prefix,
    // then the master, line, recipe and payment values.
    QVariantList values{InvoiceCounter(), period, period};
    values << inv.MasterValues() << lineValues << Values(inv.RecipeIDs) << Values(inv.Paid.PayIDs);
    // With no payments, p yields no rows, so its count is 0, which equals the empty PayIDs list.
    const QString payments =
        inv.Paid.PayIDs.isEmpty()
            ? QStringLiteral("p AS (SELECT 1 WHERE FALSE)")
            : QStringLiteral(
                  "p AS (UPDATE Clin_Payment SET ClinFeeID = f.ClinFeeID FROM f WHERE PayID IN (%1) "
                  "AND Clin_Payment.ClinFeeID = '' RETURNING 1)")
                  .arg(Marks(inv.Paid.PayIDs.size()));
    // n creates or increments the day's counter, and f builds the number as period plus the
    // zero-padded count. m, l, c and p all read f, so when f is empty nothing is written.
    QSqlQuery q = RunSql(
        db,
        QStringLiteral(
            "WITH n AS (INSERT INTO Sys_Counter (CounterName, Period, LastValue) VALUES (?, ?, 1) "
            "ON CONFLICT (CounterName, Period) DO UPDATE SET LastValue = Sys_Counter.LastValue + 1 "
            "RETURNING LastValue), "
            // No number past the format's digits: nothing is written and the count is refused below.
            "f AS (SELECT CAST(? AS VARCHAR(20)) || lpad(CAST(LastValue AS VARCHAR(20)), %1, '0') AS "
            "ClinFeeID FROM n WHERE LastValue < %2), "
            "m AS (INSERT INTO Clin_FeeMaster (%3) SELECT f.ClinFeeID, %4 FROM f), "
            "l AS (INSERT INTO Clin_FeeDetail (FeeDetailID, ClinFeeID, RecDetailID, RecipeID, SeqID, FeeID, "
            "FeeName, Specs, StatTypeID, CUnit, Quan, CPrice, SumPrice, ExecOfficeID) SELECT "
            "CAST(f.ClinFeeID AS BIGINT) * 10000 + CAST(v.k AS BIGINT), f.ClinFeeID, CAST(v.d AS INTEGER), "
            "CAST(v.r AS INTEGER), CAST(v.s AS INTEGER), CAST(v.fee AS INTEGER), v.name, v.specs, v.stat, "
            "v.unit, CAST(v.q AS NUMERIC), CAST(v.p AS NUMERIC), CAST(v.sp AS NUMERIC), v.ex FROM f, "
            "(VALUES %5) AS v (k, d, r, s, fee, name, specs, stat, unit, q, p, sp, ex)), "
            "c AS (UPDATE Clin_RecMaster SET ChargeSign = 1, ClinFeeID = f.ClinFeeID, LockSign = 0, "
            "LockOpID = '', LockTime = NULL, LockSession = '' FROM f WHERE RecipeID IN (%6) AND "
            "ChargeSign = 0 RETURNING 1), %7 "
            "SELECT n.LastValue, (SELECT COUNT(*) FROM c), (SELECT COUNT(*) FROM p) FROM n")
            .arg(format.Digits)
            .arg(QStringLiteral("1").leftJustified(format.Digits + 1, QLatin1Char('0')))
            .arg(MasterColumns, MasterMarks, lineRows.join(QStringLiteral(", ")), Marks(inv.RecipeIDs.size()),
                 payments),
        values, QStringLiteral("保存发票失败"));
    if (!q.next())
        Refuse(QStringLiteral("保存发票失败"));
    // Rebuilds the same number f built, from the day and the returned count. With 4 digits the
    // bound is "10000", so a count of 10000 left f empty and is refused here.
    const QString feeID = format.Format(day, q.value(0).toLongLong()); // refuses a count past the digits
    // A prescription or payment another take marked meanwhile is left out: the take is refused.
    RefuseUnlessAll(q.value(1).toLongLong(), inv.RecipeIDs.size(), QStringLiteral("所选处方已收费"));
    RefuseUnlessAll(q.value(2).toLongLong(), inv.Paid.PayIDs.size(),
                    QStringLiteral("所选支付已用于其他发票"));
    // Only the lines past the first 2000 are written here, once both counts have passed.
    InsertInvoiceLines(db, feeID, inv.Lines, together);
    return feeID;
}

} // namespace

// Checks the registration and prescriptions without locking them, then reports the server's total
// the form must send back unchanged as SumPrice.
void CalcRecipePrice(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Registration reg = LoadRegistration(db, ClinIDOf(call), false);
    const QList<int> ids = RecipesOf(call);
    LoadRecipes(db, reg, ids, false);
    call.SetOutput(QStringLiteral("SumPrice"), rtl::VarFromCurrency(RecipeTotal(db, ids)));
}

// Uses the same RuleDiscount that CheckAmounts applies when discounts are not editable, so a form
// showing this value passes that check.
void CalcDiscount(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Registration reg = LoadRegistration(db, ClinIDOf(call), false);
    const QList<int> ids = RecipesOf(call);
    LoadRecipes(db, reg, ids, false);
    const int feeType = int(Integer(call.Input(QStringLiteral("FeeTypeID"))));
    call.SetOutput(QStringLiteral("Discount"),
                   rtl::VarFromCurrency(RuleDiscount(db, reg, feeType, RecipeTotal(db, ids))));
}

// An early check without row locks; another session can still lock the prescriptions before
// LockRecipes runs.
void TakeCheckBefore(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Registration reg = LoadRegistration(db, ClinIDOf(call), false);
    CheckLocks(LoadRecipes(db, reg, RecipesOf(call), false), call.Caller);
}

// The prescriptions are read locked and checked against live locks before the caller's owner key
// is stamped on them. A lock held by a dead session is simply overwritten.
void LockRecipes(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Registration reg = LoadRegistration(db, ClinIDOf(call), false);
    const QList<int> ids = RecipesOf(call);
    CheckLocks(LoadRecipes(db, reg, ids, true), call.Caller);
    RunSql(
        db,
        QStringLiteral("UPDATE Clin_RecMaster SET LockSign = 1, LockOpID = ?, LockTime = ?, LockSession = ? "
                       "WHERE RecipeID IN (%1) AND ChargeSign = 0")
            .arg(Marks(ids.size())),
        QVariantList{call.Caller.OpID, SqlNow(), OwnerKey(call.Caller)} + Values(ids),
        QStringLiteral("锁定处方失败"));
    // Reports the number of ids asked for, not the number of rows the update changed.
    call.RowsAffected = int(ids.size());
}

// No registration or prescription check is made: the update's own conditions limit it to this
// session's locks on uncharged prescriptions of the given registration.
void UnlockRecipes(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString clinID = ClinIDOf(call);
    const QList<int> ids = RecipesOf(call);
    // Only the session's own locks, and never a charged prescription (its lock is gone already).
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("UPDATE Clin_RecMaster SET LockSign = 0, LockOpID = '', LockTime = NULL, "
                              "LockSession = '' WHERE RecipeID IN (%1) AND ClinID = ? AND LockSign = 1 AND "
                              "LockSession = ? AND ChargeSign = 0")
                   .arg(Marks(ids.size())),
               Values(ids) + QVariantList{clinID, OwnerKey(call.Caller)}, QStringLiteral("解锁处方失败"));
    // May be fewer than asked when some locks were not the caller's or the prescriptions were
    // charged.
    call.RowsAffected = q.numRowsAffected();
}

// Runs Take's checks without locks or writes, so the form can be rejected before the take itself.
void TakeCheck(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Registration reg = LoadRegistration(db, ClinIDOf(call), false);
    const QList<int> ids = RecipesOf(call);
    CheckLocks(LoadRecipes(db, reg, ids, false), call.Caller);
    // Before the platform settles the insurance share is only bounded by the total.
    CheckAmounts(db, reg, ReadAmounts(call), RecipeTotal(db, ids), LoadOpenPayments(db, reg.ClinID, false));
}

// Everything is locked, loaded and checked before any write: registration, prescriptions, open
// payments, amounts, then the take checks.
void Take(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // The registration row is locked first, so concurrent takes of one patient queue here before
    // they read its open payments.
    const Registration reg = LoadRegistration(db, ClinIDOf(call), true);
    const QList<int> ids = RecipesOf(call);
    CheckLocks(LoadRecipes(db, reg, ids, true), call.Caller);
    const TakeAmounts a = ReadAmounts(call);
    const rtl::Currency total = RecipeTotal(db, ids);
    const OpenPayments paid = LoadOpenPayments(db, reg.ClinID, true);
    CheckAmounts(db, reg, a, total, paid);
    QStringList recipeList;
    for (int id : ids)
        recipeList << QString::number(id);
    TakeRequest take;
    take.ChargeType = QString::number(a.FeeTypeID);
    const QString list = recipeList.join(QLatin1Char(','));
    take.ChargeID = list; // the invoice has no number before it passes
    take.PatientID = reg.ClinID;
    take.Total = total;
    take.InsuranceShare = a.YBMoney;
    take.OpID = call.Caller.OpID;
    take.OfficeID = call.Caller.OfficeID;
    take.Db = &db;
    (Context().TakeChecks ? *Context().TakeChecks : ozyserver::TakeChecks()).CheckTake(take);

    // The invoice's lines are the prescriptions' lines as they stand, one each.
    QSqlQuery lines =
        RunSql(db,
               QStringLiteral("SELECT RecDetailID, RecipeID, SeqID, FeeID, FeeName, Specs, StatTypeID, "
                              "CUnit, Quan, CPrice, SumPrice, ExecOfficeID FROM Clin_RecDetail WHERE "
                              "RecipeID IN (%1) ORDER BY RecipeID, SeqID, RecDetailID")
                   .arg(Marks(ids.size())),
               Values(ids), QStringLiteral("读取处方明细失败"));
    QList<QVariantList> rows;
    while (lines.next()) {
        QVariantList row;
        for (int i = 0; i < 12; ++i)
            row << (i >= 8 && i <= 10 ? CurrencyToSql(CurrencyFromSql(lines.value(i))) : lines.value(i));
        rows << row;
    }
    if (rows.isEmpty())
        Refuse(QStringLiteral("所选处方没有收费项目"));
    // The 9999 cap keeps every line number within the invoice's own block of 10000.
    if (rows.size() > 9999)
        Refuse(QStringLiteral("发票明细超过 9999 行"));

    // Everything is read and checked: from the day's number on, every take of the day waits for
    // this one's commit, so only the writes follow.
    const Invoice invoice{reg, a, total, paid, list, ids, rows, call.Caller};
    // SQLite serialises writes anyway, so it writes step by step; other databases use the single
    // statement to keep the day's counter row locked for as short a time as possible.
    const QString feeID = IsSqlite(db) ? WriteInvoiceStepwise(db, invoice) : WriteInvoiceAtOnce(db, invoice);
    call.SetOutput(QStringLiteral("ClinFeeID"), feeID);
    call.RowsAffected = 1;
}

} // namespace ozyserver::clinic::charging
