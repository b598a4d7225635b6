/*
 * Computes and records the discharge settlement of a stay from the server's own rows. Verify, run
 * by both CheckSettlement and TakeSettlement, locks the stay and recomputes every amount from the
 * unsettled fee and payment lines and the listed prepayments. It refuses any sent field that
 * differs. TakeSettlement then runs the take checks, takes a number, writes it into the rows
 * through MarkRows and inserts the Hosp_FeeMaster row. CancelSettlement marks the settlement
 * cancelled and clears its number from those rows, while SignBill turns an on-account invoice into
 * a settled one.
 */
#include "services/Hosp/Money/Settlement.h"

#include "services/Hosp/Money/MoneyRows.h"
#include "services/Hosp/Patients/HospCommon.h"

#include "services/Clinic/Registration/ClinicXml.h"

#include "core/DataValues.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/TakeChecks.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::hosp::money {

namespace {

using clinic::XmlField;
using clinic::XmlRecord;
using da::TDADataType;
using rtl::Currency;

// Currency fields of the settlement record; SettlementFields appends each as datCurrency after the
// identifying fields.
const QStringList& MoneyFields()
{
    static const QStringList fields{
        QStringLiteral("SumPrice"),     QStringLiteral("DiscountMoney"), QStringLiteral("YBMoney"),
        QStringLiteral("XNHMoney"),     QStringLiteral("PrepayMoney"),   QStringLiteral("PayMoney"),
        QStringLiteral("PosMoney"),     QStringLiteral("ZFBMoney"),      QStringLiteral("WXMoney"),
        QStringLiteral("CashMoney"),    QStringLiteral("GetMoney"),      QStringLiteral("ChargeMoney"),
        QStringLiteral("RtnCashMoney"), QStringLiteral("RtnPosMoney"),   QStringLiteral("RtnWXMoney"),
        QStringLiteral("RtnZFBMoney")};
    return fields;
}

// Built once: the string and integer fields, followed by every MoneyFields entry.
const std::vector<XmlField>& SettlementFields()
{
    static const std::vector<XmlField> fields = [] {
        std::vector<XmlField> f{
            {QStringLiteral("HospID"), TDADataType::datString, 10},
            {QStringLiteral("PatientName"), TDADataType::datString, 40},
            {QStringLiteral("PrepayIDList"), TDADataType::datString, 2000},
            {QStringLiteral("HospFeeIDList"), TDADataType::datString, 2000},
            {QStringLiteral("YBID"), TDADataType::datInteger, 0},
            {QStringLiteral("XNHID"), TDADataType::datInteger, 0},
            {QStringLiteral("FeeTypeID"), TDADataType::datInteger, 0},
            {QStringLiteral("OpID"), TDADataType::datString, 20},
        };
        for (const QString& name : MoneyFields())
            f.push_back({name, TDADataType::datCurrency, 0});
        return f;
    }();
    return fields;
}

const std::vector<XmlField>& SignBillFields()
{
    static const std::vector<XmlField> fields{
        {QStringLiteral("BillMoney"), TDADataType::datCurrency, 0},
        {QStringLiteral("PrepayMoney"), TDADataType::datCurrency, 0},
        {QStringLiteral("PayMoney"), TDADataType::datCurrency, 0},
    };
    return fields;
}

// A Null number reads as 0, so a missing YBID or XNHID becomes 0 and fails the take's check for a
// positive ID.
int Number(const XmlRecord& r, const QString& field)
{
    return r.IsNull(field) ? 0 : r.Value(field).toInt();
}

// A client's amount that differs from the server's refuses, naming both.
void Agree(const QString& field, const Currency& sent, const Currency& server)
{
    // Amounts must match exactly, with no tolerance for rounding.
    if (sent != server)
        Refuse(QStringLiteral("%1 不一致：提交 %2，应为 %3").arg(field, sent.ToString(), server.ToString()));
}

void NotNegative(const QString& field, const Currency& value)
{
    if (value < Currency())
        Refuse(QStringLiteral("%1 不能为负数（%2）").arg(field, value.ToString()));
}

// The settlement as the server computes it from its own rows and the amounts only the
// cashier can know (discount, insurance, channels, cash received).
struct Settlement
{
    QString HospID;
    int FeeTypeID = FeeTypeOrdinary;
    int YBID = 0;
    int XNHID = 0;
    QStringList PrepayIDs;
    QString HospFeeIDList;
    Currency SumPrice, DiscountMoney, YBMoney, XNHMoney, PrepayMoney, PayMoney, PosMoney, ZFBMoney, WXMoney,
        CashMoney, GetMoney, ChargeMoney;
    // Whichever split of ChargeMoney the client sent, chosen between the cash-first and the
    // others-first order.
    ChannelTotals Refund;
};

// Everything the check and the take verify, in the caller's transaction with the stay's row
// locked: a stay whose discharge is applied or audited, without a valid settlement, and every
// amount of the record equal to the server's.
Settlement Verify(QSqlDatabase& db, const XmlRecord& r)
{
    // Order matters: the stay is locked first, then its state and the absence of a valid
    // settlement are checked, and only then are the rows summed.
    Settlement s;
    const Stay stay = LockStay(db, Text(r.Value(QStringLiteral("HospID"))));
    s.HospID = stay.HospID;
    // Only stays whose discharge is applied or audited can be settled; NotSettleableText words the
    // refusal.
    if (stay.HospSign != SignDischargeApplied && stay.HospSign != SignDischargeAudited)
        Refuse(NotSettleableText(s.HospID, stay.HospSign));
    const QString settled = ValidSettlement(db, s.HospID);
    if (!settled.isEmpty())
        Refuse(QStringLiteral("住院号 %1 已结算（%2）").arg(s.HospID, settled));
    // A Null FeeTypeID means ordinary; any value other than ordinary or insurance is refused.
    s.FeeTypeID =
        r.IsNull(QStringLiteral("FeeTypeID")) ? FeeTypeOrdinary : Number(r, QStringLiteral("FeeTypeID"));
    if (s.FeeTypeID != FeeTypeOrdinary && s.FeeTypeID != FeeTypeInsurance)
        Refuse(QStringLiteral("结算类型 %1 无效").arg(s.FeeTypeID));
    s.YBID = Number(r, QStringLiteral("YBID"));
    s.XNHID = Number(r, QStringLiteral("XNHID"));
    s.HospFeeIDList = Text(r.Value(QStringLiteral("HospFeeIDList")));

    // SumPrice is every unsettled fee line of the stay, reversal lines included.
    s.SumPrice = UnsettledLines(db, s.HospID);
    Agree(QStringLiteral("SumPrice"), Money(r, QStringLiteral("SumPrice")), s.SumPrice);
    s.PrepayIDs = SplitIDs(Text(r.Value(QStringLiteral("PrepayIDList"))));
    // The listed prepayments' channel totals also act as the refund split's limits further down.
    const ChannelTotals prepaid = ListedPrepayments(db, s.HospID, s.PrepayIDs);
    s.PrepayMoney = prepaid.Sum();
    Agree(QStringLiteral("PrepayMoney"), Money(r, QStringLiteral("PrepayMoney")), s.PrepayMoney);
    s.PayMoney = UnsettledPayLines(db, s.HospID);
    Agree(QStringLiteral("PayMoney"), Money(r, QStringLiteral("PayMoney")), s.PayMoney);

    s.DiscountMoney = Money(r, QStringLiteral("DiscountMoney"));
    // The discount must lie in [0, SumPrice]; with a SumPrice of 800, a discount of 900 is
    // refused.
    if (s.DiscountMoney < Currency() || s.DiscountMoney > s.SumPrice)
        Refuse(QStringLiteral("DiscountMoney %1 应在 0 与费用总额 %2 之间")
                   .arg(s.DiscountMoney.ToString(), s.SumPrice.ToString()));
    s.YBMoney = Money(r, QStringLiteral("YBMoney"));
    s.XNHMoney = Money(r, QStringLiteral("XNHMoney"));
    s.PosMoney = Money(r, QStringLiteral("PosMoney"));
    s.ZFBMoney = Money(r, QStringLiteral("ZFBMoney"));
    s.WXMoney = Money(r, QStringLiteral("WXMoney"));
    s.GetMoney = Money(r, QStringLiteral("GetMoney"));
    // These six may not be negative. DiscountMoney was checked above, and CashMoney and
    // ChargeMoney are derived and may be negative.
    for (const auto& [field, value] :
         {std::pair{QStringLiteral("YBMoney"), s.YBMoney}, std::pair{QStringLiteral("XNHMoney"), s.XNHMoney},
          std::pair{QStringLiteral("PosMoney"), s.PosMoney},
          std::pair{QStringLiteral("ZFBMoney"), s.ZFBMoney}, std::pair{QStringLiteral("WXMoney"), s.WXMoney},
          std::pair{QStringLiteral("GetMoney"), s.GetMoney}})
        NotNegative(field, value);
    // A YBMoney amount is only allowed on an insurance settlement.
    if (s.YBMoney != Currency() && s.FeeTypeID != FeeTypeInsurance)
        Refuse(QStringLiteral("YBMoney %1 只能用于医保平台结算（结算类型 %2）")
                   .arg(s.YBMoney.ToString())
                   .arg(s.FeeTypeID));

    // Cash due is what the other sources leave. Example: SumPrice 1000 with Prepay 1200 and
    // everything else 0 gives CashMoney -200.
    s.CashMoney = s.SumPrice - s.DiscountMoney - s.YBMoney - s.XNHMoney - s.PrepayMoney - s.PayMoney -
                  s.PosMoney - s.ZFBMoney - s.WXMoney;
    Agree(QStringLiteral("CashMoney"), Money(r, QStringLiteral("CashMoney")), s.CashMoney);
    // Only a positive cash due must be covered by GetMoney. A CashMoney of -200 accepts a GetMoney
    // of 0.
    if (s.CashMoney > Currency() && s.GetMoney < s.CashMoney)
        Refuse(
            QStringLiteral("GetMoney %1 少于现金应收 %2").arg(s.GetMoney.ToString(), s.CashMoney.ToString()));
    // A positive ChargeMoney goes back to the patient: change on cash received, or the prepayment
    // surplus. CashMoney -200 with GetMoney 0 gives ChargeMoney 200; CashMoney 300 with GetMoney
    // 500 gives 200.
    s.ChargeMoney = s.GetMoney - s.CashMoney;
    Agree(QStringLiteral("ChargeMoney"), Money(r, QStringLiteral("ChargeMoney")), s.ChargeMoney);

    // The dialog asks cash first or not; either split of the server's is accepted.
    const ChannelTotals sent{Money(r, QStringLiteral("RtnCashMoney")),
                             Money(r, QStringLiteral("RtnPosMoney")), Money(r, QStringLiteral("RtnWXMoney")),
                             Money(r, QStringLiteral("RtnZFBMoney"))};
    // Both orders are computed so that either choice the dialog makes can be matched.
    const ChannelTotals cashFirst = SplitRefund(s.ChargeMoney, prepaid, true);
    const ChannelTotals othersFirst = SplitRefund(s.ChargeMoney, prepaid, false);
    const auto same = [](const ChannelTotals& a, const ChannelTotals& b) {
        return a.Cash == b.Cash && a.Pos == b.Pos && a.WX == b.WX && a.ZFB == b.ZFB;
    };
    if (same(sent, cashFirst)) {
        s.Refund = cashFirst;
    } else if (same(sent, othersFirst)) {
        s.Refund = othersFirst;
    } else {
        // Here the sent split differs from cashFirst in at least one field, so one of these Agree
        // calls always refuses; Verify therefore never returns with Refund unset.
        Agree(QStringLiteral("RtnCashMoney"), sent.Cash, cashFirst.Cash);
        Agree(QStringLiteral("RtnPosMoney"), sent.Pos, cashFirst.Pos);
        Agree(QStringLiteral("RtnWXMoney"), sent.WX, cashFirst.WX);
        Agree(QStringLiteral("RtnZFBMoney"), sent.ZFB, cashFirst.ZFB);
    }
    return s;
}

// Parses the Xml input against SettlementFields for both the check and the take.
XmlRecord ReadSettlement(const ProcedureCall& call)
{
    return clinic::ReadXmlRecord(call.Input(QStringLiteral("Xml")).toString(), SettlementFields(),
                                 QStringLiteral("结算信息"));
}

// Writes the settlement's number into the rows it takes and checks they are the ones counted.
void MarkRows(QSqlDatabase& db, const Settlement& s, const QString& number)
{
    const QString what = QStringLiteral("保存住院结算失败");
    // Marks every unsettled fee line of the stay, including any booked after Verify summed them.
    RunSql(db, QStringLiteral("UPDATE Hosp_FeeDetail SET HospFeeID = ? WHERE HospID = ? AND HospFeeID = ''"),
           {number, s.HospID}, what);
    // Lines booked since the check (another connection, no lock on the stay) change the sum.
    // The lines are found by their stay: no index holds HospFeeID, so writing it touches none.
    const Currency marked = SumCurrency(
        db, QStringLiteral("SELECT Amount FROM Hosp_FeeDetail WHERE HospID = ? AND HospFeeID = ?"),
        {s.HospID, number});
    // A differing sum means lines changed between Verify and marking, so the take is refused.
    if (marked != s.SumPrice)
        Refuse(QStringLiteral("SumPrice 不一致：提交 %1，应为 %2（费用已变化，请重新结算）")
                   .arg(s.SumPrice.ToString(), marked.ToString()));
    // Prepayments are claimed after the fee lines; any listed one taken by another settlement
    // since Verify is refused.
    UsePrepayments(db, s.HospID, s.PrepayIDs, number, what);
    // Payment lines are marked the same way and re-summed against the verified PayMoney.
    RunSql(db, QStringLiteral("UPDATE Hosp_PayDetail SET HospFeeID = ? WHERE HospID = ? AND HospFeeID = ''"),
           {number, s.HospID}, what);
    const Currency paid = SumCurrency(
        db, QStringLiteral("SELECT PayMoney FROM Hosp_PayDetail WHERE HospID = ? AND HospFeeID = ?"),
        {s.HospID, number});
    if (paid != s.PayMoney)
        Refuse(
            QStringLiteral("PayMoney 不一致：提交 %1，应为 %2").arg(s.PayMoney.ToString(), paid.ToString()));
}

// special returns true when it has added its own value for the field; it must then add exactly
// one, or the following columns shift.
void AddZeroRow(HandlerTableCall& call, const std::function<bool(const QString&, TDADataType)>& special)
{
    for (const auto& f : call.Table.Fields) {
        const QString& n = f.Schema.Name;
        const TDADataType type = f.Schema.DataType;
        if (special && special(n, type))
            continue;
        if (type == TDADataType::datCurrency)
            call.Rows.AddValue(rtl::VarFromCurrency(Currency()));
        else if (type == TDADataType::datInteger)
            call.Rows.AddValue(0);
        else
            call.Rows.AddText(QString());
    }
    call.Rows.EndRow();
}

} // namespace

// Read only, on a separate connection with no lock. It prefills the settlement dialog from the
// unsettled lines and leaves out prepayments.
void FeeMasterHelp(HandlerTableCall& call)
{
    const QString hospID = Text(call.Param(QStringLiteral("HospID")));
    QString name;
    Currency sum;
    Currency paid;
    if (!hospID.isEmpty()) {
        // This uses the table call's own connection, not a write procedure's transaction.
        QSqlDatabase db = call.Db.Connection();
        QSqlQuery q = RunSql(db, QStringLiteral("SELECT PatientName FROM Hosp_Patient WHERE HospID = ?"),
                             {hospID}, QStringLiteral("读取住院病人失败"));
        if (q.next())
            name = q.value(0).toString();
        sum = UnsettledLines(db, hospID);
        paid = UnsettledPayLines(db, hospID);
    }
    AddZeroRow(call, [&](const QString& n, TDADataType) {
        if (n == u"HospID")
            call.Rows.AddText(hospID);
        else if (n == u"PatientName")
            call.Rows.AddText(name);
        else if (n == u"SumPrice")
            call.Rows.AddValue(rtl::VarFromCurrency(sum));
        else if (n == u"CashMoney")
            call.Rows.AddValue(rtl::VarFromCurrency(sum - paid));
        else if (n == u"ChargeMoney")
            call.Rows.AddValue(rtl::VarFromCurrency(paid - sum));
        else if (n == u"PayMoney")
            call.Rows.AddValue(rtl::VarFromCurrency(paid));
        else if (n == u"FeeTypeID")
            call.Rows.AddValue(FeeTypeOrdinary);
        else if (n == u"OpID")
            call.Rows.AddText(call.Caller.OpID);
        else
            return false;
        return true;
    });
}

// Every field gets its zero or empty value; no table row is read.
void SignBillHelp(HandlerTableCall& call)
{
    AddZeroRow(call, {});
}

// Read only: it splits RtnAmount over the unused listed prepayments' channels for the dialog.
void RefundSplit(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString hospID = Text(call.Input(QStringLiteral("HospID")));
    const rtl::Variant amount = call.Input(QStringLiteral("RtnAmount"));
    // A Null amount counts as 0, so the prepayments are not read and all four outputs are 0.
    const Currency rtn = rtl::VarIsNull(amount) ? Currency() : rtl::VarToCurr(amount);
    // Only the stay's unused prepayments among those listed count; the dialog may list one a
    // moment old, and the check refuses it later.
    const ChannelTotals available =
        rtn > Currency()
            ? UnusedPrepayments(db, hospID, SplitIDs(Text(call.Input(QStringLiteral("PrepayIDList")))))
            : ChannelTotals{};
    // Only the value 1 selects cash first; any other value tries the other channels first.
    const bool cashFirst = rtl::VarToInt(call.Input(QStringLiteral("CashFirstSign"))) == 1;
    const ChannelTotals parts = SplitRefund(rtn, available, cashFirst);
    call.SetOutput(QStringLiteral("RtnCashAmount"), rtl::VarFromCurrency(parts.Cash));
    call.SetOutput(QStringLiteral("RtnPosAmount"), rtl::VarFromCurrency(parts.Pos));
    call.SetOutput(QStringLiteral("RtnWXAmount"), rtl::VarFromCurrency(parts.WX));
    call.SetOutput(QStringLiteral("RtnZFBAmount"), rtl::VarFromCurrency(parts.ZFB));
}

// Runs Verify and writes nothing. It leaves out the YBID and XNHID checks that only the take
// makes.
void CheckSettlement(ProcedureCall& call)
{
    Verify(call.Connection, ReadSettlement(call));
}

void TakeSettlement(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const Settlement s = Verify(db, ReadSettlement(call));
    // The settlement numbers are required only at the take: YBID for an insurance settlement, and
    // XNHID when XNHMoney is positive.
    if (s.FeeTypeID == FeeTypeInsurance && s.YBID <= 0)
        Refuse(QStringLiteral("医保平台结算缺少医保结算号 YBID"));
    if (s.XNHMoney > Currency() && s.XNHID <= 0)
        Refuse(QStringLiteral("XNHMoney %1 缺少农合结算号 XNHID").arg(s.XNHMoney.ToString()));
    const QDateTime now = Now();
    const QString number = TakeNumber(db, QStringLiteral("HospFee"),
                                      NumberFormat{QString(), QStringLiteral("yyyyMMdd"), 4}, now.date());
    // Total is SumPrice less the discount, and InsuranceShare is YBMoney. TakeChecks runs before
    // any row is marked with the number.
    TakeRequest take;
    take.ChargeType = QString::number(s.FeeTypeID);
    take.ChargeID = number;
    take.PatientID = s.HospID;
    take.Total = s.SumPrice - s.DiscountMoney;
    take.InsuranceShare = s.YBMoney;
    take.OpID = call.Caller.OpID;
    take.OfficeID = call.Caller.OfficeID;
    take.Db = &db;
    TakeChecks().CheckTake(take);
    MarkRows(db, s, number);
    // FeeSign 1 and BalanceID 0 mark a settled settlement not yet handed in; CancelSettlement
    // refuses once BalanceID is non-zero.
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Hosp_FeeMaster (HospFeeID, HospID, FeeSign, FeeTypeID, YBID, XNHID, SumPrice, "
               "DiscountMoney, YBMoney, XNHMoney, PrepayMoney, PayMoney, PosMoney, ZFBMoney, WXMoney, "
               "CashMoney, GetMoney, ChargeMoney, RtnCashMoney, RtnPosMoney, RtnWXMoney, RtnZFBMoney, "
               "PrepayIDList, HospFeeIDList, FeeTime, OpID, OfficeID, BalanceID) VALUES (?, ?, 1, ?, ?, ?, "
               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
           {number,
            s.HospID,
            s.FeeTypeID,
            s.YBID,
            s.XNHID,
            CurrencyToSql(s.SumPrice),
            CurrencyToSql(s.DiscountMoney),
            CurrencyToSql(s.YBMoney),
            CurrencyToSql(s.XNHMoney),
            CurrencyToSql(s.PrepayMoney),
            CurrencyToSql(s.PayMoney),
            CurrencyToSql(s.PosMoney),
            CurrencyToSql(s.ZFBMoney),
            CurrencyToSql(s.WXMoney),
            CurrencyToSql(s.CashMoney),
            CurrencyToSql(s.GetMoney),
            CurrencyToSql(s.ChargeMoney),
            CurrencyToSql(s.Refund.Cash),
            CurrencyToSql(s.Refund.Pos),
            CurrencyToSql(s.Refund.WX),
            CurrencyToSql(s.Refund.ZFB),
            s.PrepayIDs.isEmpty() ? QStringLiteral("") : s.PrepayIDs.join(u','),
            s.HospFeeIDList,
            SqlTime(now),
            call.Caller.OpID,
            call.Caller.OfficeID},
           QStringLiteral("保存住院结算失败"));
    call.SetOutput(QStringLiteral("HospFeeID"), number);
    call.RowsAffected = 1;
}

void CancelSettlement(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString id = Text(call.Input(QStringLiteral("HospFeeID")));
    if (id.isEmpty())
        Refuse(QStringLiteral("请选择要取消的住院结算"));
    QSqlQuery q = RunSql(
        db,
        QStringLiteral("SELECT HospID, FeeSign, OpID, BalanceID FROM Hosp_FeeMaster WHERE HospFeeID = ?") +
            ForUpdate(db),
        {id}, QStringLiteral("读取住院结算失败"));
    if (!q.next())
        Refuse(QStringLiteral("住院结算 %1 不存在").arg(id));
    const QString hospID = q.value(0).toString();
    const int sign = q.value(1).toInt();
    const QString op = q.value(2).toString();
    const int balance = q.value(3).toInt();
    q.finish();
    // Only an already cancelled settlement is refused here, so both settled and on-account
    // settlements can be cancelled.
    if (sign == FeeCancelled)
        Refuse(QStringLiteral("住院结算 %1 已取消").arg(id));
    // Once a settlement belongs to a hand-in, it cannot be cancelled.
    if (balance != 0)
        Refuse(QStringLiteral("住院结算 %1 已缴款（缴款号 %2），不能取消").arg(id).arg(balance));
    // OpIDs are compared case-insensitively; cancelling another operator's settlement needs access
    // 5050.
    if (op.compare(call.Caller.OpID, Qt::CaseInsensitive) != 0 &&
        !call.Caller.HaveAccess(QStringLiteral("5050")))
        Refuse(QStringLiteral("住院结算 %1 是 %2 的结算，取消需要权限 5050").arg(id, op));
    // The transition starts from the sign just read and records who cancelled it and when; the
    // message given is used when the row is no longer in that sign.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_FeeMaster"),
                                    QStringLiteral("FeeSign"),
                                    {QStringLiteral("HospFeeID")},
                                    {id},
                                    sign,
                                    int(FeeCancelled),
                                    {{QStringLiteral("CancelOpID"), call.Caller.OpID},
                                     {QStringLiteral("CancelTime"), SqlTime(Now())}},
                                    QStringLiteral("住院结算 %1 已取消").arg(id)});
    const QString what = QStringLiteral("取消住院结算失败");
    // Clears the number from the stay's fee lines, prepayments and payment lines, so they count as
    // unsettled again and a new settlement can take them.
    for (const char* table : {"Hosp_FeeDetail", "Hosp_Payment", "Hosp_PayDetail"})
        RunSql(db,
               QStringLiteral("UPDATE %1 SET HospFeeID = '' WHERE HospID = ? AND HospFeeID = ?")
                   .arg(QLatin1String(table)),
               {hospID, id}, what);
    call.RowsAffected = 1;
}

// Turns an on-account settlement (FeeSign 3) into a settled one, covering its amount with listed
// prepayments and the rest in cash.
void SignBill(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString id = Text(call.Input(QStringLiteral("HospFeeID")));
    if (id.isEmpty())
        Refuse(QStringLiteral("请选择挂账发票"));
    const XmlRecord r = clinic::ReadXmlRecord(call.Input(QStringLiteral("Xml")).toString(), SignBillFields(),
                                              QStringLiteral("挂账信息"));
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT HospID, FeeSign, PayMoney FROM Hosp_FeeMaster WHERE HospFeeID = ?") +
                   ForUpdate(db),
               {id}, QStringLiteral("读取挂账发票失败"));
    if (!q.next())
        Refuse(QStringLiteral("发票 %1 不存在").arg(id));
    const QString hospID = q.value(0).toString();
    const int sign = q.value(1).toInt();
    // The invoice amount is read from the settlement's PayMoney column.
    const Currency bill = CurrencyFromSql(q.value(2));
    q.finish();
    if (sign != FeeOnAccount)
        Refuse(QStringLiteral("发票 %1 不是挂账发票").arg(id));
    // The stay is locked before its prepayments are read and claimed.
    LockStay(db, hospID);
    const QStringList ids = SplitIDs(Text(call.Input(QStringLiteral("PrepayIDList"))));
    const Currency prepaid = ListedPrepayments(db, hospID, ids).Sum();
    Agree(QStringLiteral("BillMoney"), Money(r, QStringLiteral("BillMoney")), bill);
    Agree(QStringLiteral("PrepayMoney"), Money(r, QStringLiteral("PrepayMoney")), prepaid);
    // With a bill of 500, prepayments of 300 leave 200 in cash; prepayments of 600 are refused.
    const Currency cash = bill - prepaid;
    if (cash < Currency())
        Refuse(QStringLiteral("预收冲抵 %1 超过挂账金额 %2").arg(prepaid.ToString(), bill.ToString()));
    Agree(QStringLiteral("PayMoney"), Money(r, QStringLiteral("PayMoney")), cash);
    // Moves FeeSign from 3 to 1 and stores the prepayment and cash parts.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_FeeMaster"),
                                    QStringLiteral("FeeSign"),
                                    {QStringLiteral("HospFeeID")},
                                    {id},
                                    int(FeeOnAccount),
                                    int(FeeSettled),
                                    {{QStringLiteral("BillPrepayMoney"), CurrencyToSql(prepaid)},
                                     {QStringLiteral("BillCashMoney"), CurrencyToSql(cash)}},
                                    QStringLiteral("发票 %1 不是挂账发票").arg(id)});
    // The prepayments are claimed with the invoice's own HospFeeID, so cancelling it releases them
    // again.
    UsePrepayments(db, hospID, ids, id, QStringLiteral("保存挂账处理失败"));
    call.RowsAffected = 1;
}

} // namespace ozyserver::hosp::money
