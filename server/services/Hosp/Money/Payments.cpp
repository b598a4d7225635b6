/*
 * Records inpatient prepayments and payment lines, each tied to a number that IssuePayID stored in
 * Hosp_PayIssue with UsedSign 0. AddPrepayment and AddPayLine read the client's XML record and
 * check the amount, the channel and that the stay has no valid settlement. They then move the
 * number's UsedSign from 0 to 1, so one number serves one row. A negative payment line takes
 * another path: it marks the earlier positive line as refunded and inserts an opposite row
 * pointing back to it, with no issued number. PayDetailHelp only builds the dialog's blank record.
 */
#include "services/Hosp/Money/Payments.h"

#include "services/Hosp/Money/MoneyRows.h"
#include "services/Hosp/Patients/HospCommon.h"

#include "services/Clinic/Registration/ClinicXml.h"

#include "core/DataValues.h"
#include "core/WriteLock.h"
#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QSqlQuery>

namespace ozyserver::hosp::money {

namespace {

using clinic::XmlField;
using clinic::XmlRecord;
using da::TDADataType;

// Fields, types and lengths read from the prepayment XML. HospFeeID and BalanceID are absent; the
// insert writes '' and 0 for them itself.
const std::vector<XmlField>& PrepaymentFields()
{
    static const std::vector<XmlField> fields{
        {QStringLiteral("PayID"), TDADataType::datString, 20},
        {QStringLiteral("HospID"), TDADataType::datString, 10},
        {QStringLiteral("PayTypeID"), TDADataType::datString, 4},
        {QStringLiteral("PayMoney"), TDADataType::datCurrency, 0},
        {QStringLiteral("TrID"), TDADataType::datString, 40},
        {QStringLiteral("PowerTranID"), TDADataType::datString, 40},
        {QStringLiteral("Memo"), TDADataType::datString, 200},
    };
    return fields;
}

const std::vector<XmlField>& PayLineFields()
{
    static const std::vector<XmlField> fields{
        {QStringLiteral("PayID"), TDADataType::datString, 20},
        {QStringLiteral("HospID"), TDADataType::datString, 10},
        {QStringLiteral("PayTypeID"), TDADataType::datString, 4},
        {QStringLiteral("PayMoney"), TDADataType::datCurrency, 0},
        {QStringLiteral("PowerTranID"), TDADataType::datString, 40},
        {QStringLiteral("RefundOrderID"), TDADataType::datString, 40},
        {QStringLiteral("IsTranCancel"), TDADataType::datInteger, 0},
    };
    return fields;
}

// The four accepted channel codes. AddPrepayment turns an empty code into cash first, while
// AddPayLine refuses an empty code.
const QStringList& Channels()
{
    static const QStringList channels{PayCash, PayPos, PayZFB, PayWX};
    return channels;
}

// The number issued by Pro_Hosp_Payment_GetID becomes used, once.
void UseIssuedPayID(QSqlDatabase& db, const QString& payID)
{
    // An empty number is refused before ChangeState is reached.
    if (payID.isEmpty())
        Refuse(QStringLiteral("请先取得预收单号"));
    // Moves UsedSign from 0 to 1 on the issued row; a number never issued or already used is
    // refused with the given message.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_PayIssue"),
                                    QStringLiteral("UsedSign"),
                                    {QStringLiteral("PayID")},
                                    {payID},
                                    0,
                                    1,
                                    {},
                                    QStringLiteral("单号 %1 未发放或已使用").arg(payID)});
}

// The record's own PayID, when it gives one, is the procedure's.
void RequireSamePayID(const XmlRecord& r, const QString& payID)
{
    // A record without its own PayID is accepted and takes the procedure's number.
    const QString own = Text(r.Value(QStringLiteral("PayID")));
    if (!own.isEmpty() && own != payID)
        Refuse(QStringLiteral("单号 %1 与记录的单号 %2 不一致").arg(payID, own));
}

void RefundPayLine(ProcedureCall& call, const XmlRecord& r, const rtl::Currency& money)
{
    QSqlDatabase& db = call.Connection;
    // For a refund, the record's PayID names the line being refunded, not a new number.
    const QString refunded = Text(r.Value(QStringLiteral("PayID")));
    if (refunded.isEmpty())
        Refuse(QStringLiteral("请选择要退费的支付记录"));
    // Only the first line of that PayID by PayDetailID is considered, and it is locked so that two
    // refunds of it queue up.
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT PayDetailID, HospID, HospFeeID, PayTypeID, PayMoney, CancelSign FROM "
                              "Hosp_PayDetail WHERE PayID = ? ORDER BY PayDetailID") +
                   ForUpdate(db),
               {refunded}, QStringLiteral("读取支付记录失败"));
    if (!q.next())
        Refuse(QStringLiteral("支付记录 %1 不存在").arg(refunded));
    const qint64 lineID = q.value(0).toLongLong();
    const QString hospID = q.value(1).toString();
    const QString settlement = q.value(2).toString();
    const QString payType = q.value(3).toString();
    const rtl::Currency paid = CurrencyFromSql(q.value(4));
    // The result is released before the connection runs further statements.
    q.finish();
    // A line of zero or less is itself a refund and cannot be refunded again.
    if (paid <= rtl::Currency())
        Refuse(QStringLiteral("支付记录 %1 是退费记录，不能再退费").arg(refunded));
    if (hospID != Text(r.Value(QStringLiteral("HospID"))))
        Refuse(QStringLiteral("支付记录 %1 不是住院号 %2 的支付")
                   .arg(refunded, Text(r.Value(QStringLiteral("HospID")))));
    if (!settlement.isEmpty())
        Refuse(QStringLiteral("支付记录 %1 已结算（%2），不能退费").arg(refunded, settlement));
    // Only full refunds pass: a 50.00 line accepts exactly -50.00.
    if (money != -paid)
        Refuse(QStringLiteral("退费金额 %1 应为原支付金额 %2 的负数").arg(money.ToString(), paid.ToString()));
    // Two double-clicks at once: the line leaves CancelSign 0 once; the unique RefundOf is the
    // last guard.
    ChangeState(db, StateTransition{QStringLiteral("Hosp_PayDetail"),
                                    QStringLiteral("CancelSign"),
                                    {QStringLiteral("PayDetailID")},
                                    {lineID},
                                    0,
                                    1,
                                    {},
                                    QStringLiteral("支付记录 %1 已退费").arg(refunded)});
    // The refund row reuses the refunded PayID and carries CancelSign 1 and RefundOf set to the
    // original's PayDetailID. It stays unsettled (HospFeeID ''), so in UnsettledPayLines it nets
    // the original to 0.
    const qint64 id = TakeCount(db, QStringLiteral("Hosp_PayDetail"));
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Hosp_PayDetail (PayDetailID, PayID, HospID, HospFeeID, PayTypeID, PayMoney, "
               "PowerTranID, CancelSign, RefundOrderID, IsTranCancel, RefundOf, OpID, PayTime) VALUES "
               "(?, ?, ?, '', ?, ?, ?, 1, ?, ?, ?, ?, ?)"),
           {id, refunded, hospID, payType, CurrencyToSql(money), Text(r.Value(QStringLiteral("PowerTranID"))),
            Text(r.Value(QStringLiteral("RefundOrderID"))),
            r.IsNull(QStringLiteral("IsTranCancel")) ? 0 : r.Value(QStringLiteral("IsTranCancel")).toInt(),
            lineID, call.Caller.OpID, SqlTime(Now())},
           QStringLiteral("保存退费记录失败"));
}

} // namespace

// Takes the next HospPayID number for today's date and stores it unused (UsedSign 0), which is the
// state UseIssuedPayID requires later.
void IssuePayID(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QDateTime now = Now();
    const QString payID = TakeNumber(db, QStringLiteral("HospPayID"),
                                     NumberFormat{QString(), QStringLiteral("yyyyMMdd"), 4}, now.date());
    RunSql(db,
           QStringLiteral("INSERT INTO Hosp_PayIssue (PayID, OpID, IssueTime, UsedSign) VALUES (?, ?, ?, 0)"),
           {payID, call.Caller.OpID, SqlTime(now)}, QStringLiteral("保存单号失败"));
    call.SetOutput(QStringLiteral("PayID"), payID);
    call.RowsAffected = 1;
}

// Every refusal of the record, the channel and the stay comes before UseIssuedPayID, so the number
// is marked used only once the prepayment has passed all checks.
void AddPrepayment(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QString payID = Text(call.Input(QStringLiteral("PayID")));
    const XmlRecord r = clinic::ReadXmlRecord(call.Input(QStringLiteral("Xml")).toString(),
                                              PrepaymentFields(), QStringLiteral("预收信息"));
    RequireSamePayID(r, payID);
    const rtl::Currency money = Money(r, QStringLiteral("PayMoney"));
    // Prepayments must be positive; this procedure has no refund path.
    if (money <= rtl::Currency())
        Refuse(QStringLiteral("预收金额应大于 0（%1）").arg(money.ToString()));
    QString payType = Text(r.Value(QStringLiteral("PayTypeID")));
    if (payType.isEmpty())
        payType = PayCash;
    if (!Channels().contains(payType))
        Refuse(QStringLiteral("支付方式 %1 无效").arg(payType));
    // Verify locks the same stay row before a take, so the settled check below cannot interleave
    // with a take of this stay.
    const Stay stay = LockStay(db, Text(r.Value(QStringLiteral("HospID"))));
    const QString settled = ValidSettlement(db, stay.HospID);
    if (!settled.isEmpty())
        Refuse(QStringLiteral("住院号 %1 已结算（%2），不能再预收").arg(stay.HospID, settled));
    UseIssuedPayID(db, payID);
    // HospFeeID '' and BalanceID 0 mark the prepayment as unused and not handed in;
    // ListedPrepayments and UsePrepayments look for HospFeeID ''.
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Hosp_Payment (PayID, HospID, PayTypeID, PayMoney, PayTime, OpID, OfficeID, "
               "HospFeeID, BalanceID, TrID, PowerTranID, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, '', 0, ?, ?, "
               "?)"),
           {payID, stay.HospID, payType, CurrencyToSql(money), SqlTime(Now()), call.Caller.OpID,
            call.Caller.OfficeID, Text(r.Value(QStringLiteral("TrID"))),
            Text(r.Value(QStringLiteral("PowerTranID"))), Text(r.Value(QStringLiteral("Memo")))},
           QStringLiteral("保存预收失败"));
    call.RowsAffected = 1;
}

// The sign of PayMoney chooses the path: a negative amount refunds an earlier line, a positive one
// records a new payment under the procedure's issued number.
void AddPayLine(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const XmlRecord r = clinic::ReadXmlRecord(call.Input(QStringLiteral("Xml")).toString(), PayLineFields(),
                                              QStringLiteral("支付信息"));
    const rtl::Currency money = Money(r, QStringLiteral("PayMoney"));
    // Zero has no meaning on either path, so it is refused.
    if (money == rtl::Currency())
        Refuse(QStringLiteral("支付金额不能为 0"));
    // The stay is locked before the branch, so refunds are also serialised with a settlement take
    // of the stay.
    const Stay stay = LockStay(db, Text(r.Value(QStringLiteral("HospID"))));
    // A refund needs neither the procedure's PayID nor an issued number.
    if (money < rtl::Currency()) {
        RefundPayLine(call, r, money);
        call.RowsAffected = 1;
        return;
    }
    const QString payID = Text(call.Input(QStringLiteral("PayID")));
    const QString own = Text(r.Value(QStringLiteral("PayID")));
    if (!own.isEmpty() && own != payID) {
        // A copied line turned positive: the refund of a refund.
        QSqlQuery refunded =
            RunSql(db, QStringLiteral("SELECT 1 FROM Hosp_PayDetail WHERE PayID = ? AND PayMoney < 0"), {own},
                   QStringLiteral("读取支付记录失败"));
        // Any negative line under the record's own PayID marks it as a refund. RequireSamePayID
        // below would refuse the mismatch anyway, but this gives the specific message first.
        if (refunded.next())
            Refuse(QStringLiteral("支付记录 %1 是退费记录，不能再退费").arg(own));
    }
    RequireSamePayID(r, payID);
    // Unlike prepayments, an empty PayTypeID is not defaulted and is refused.
    const QString payType = Text(r.Value(QStringLiteral("PayTypeID")));
    if (!Channels().contains(payType))
        Refuse(QStringLiteral("支付方式 %1 无效").arg(payType));
    const QString settled = ValidSettlement(db, stay.HospID);
    if (!settled.isEmpty())
        Refuse(QStringLiteral("住院号 %1 已结算（%2），不能再收款").arg(stay.HospID, settled));
    UseIssuedPayID(db, payID);
    const qint64 id = TakeCount(db, QStringLiteral("Hosp_PayDetail"));
    // CancelSign 0 and RefundOf 0 mark an original payment, the state RefundPayLine requires
    // before it refunds the line.
    RunSql(db,
           QStringLiteral(
               "INSERT INTO Hosp_PayDetail (PayDetailID, PayID, HospID, HospFeeID, PayTypeID, PayMoney, "
               "PowerTranID, CancelSign, RefundOrderID, IsTranCancel, RefundOf, OpID, PayTime) VALUES "
               "(?, ?, ?, '', ?, ?, ?, 0, '', 0, 0, ?, ?)"),
           {id, payID, stay.HospID, payType, CurrencyToSql(money),
            Text(r.Value(QStringLiteral("PowerTranID"))), call.Caller.OpID, SqlTime(Now())},
           QStringLiteral("保存支付记录失败"));
    call.RowsAffected = 1;
}

// Adds values in the table's own field order, exactly one per field, followed by EndRow.
void PayDetailHelp(HandlerTableCall& call)
{
    // One empty line for the stay and channel asked; the number comes when it is taken.
    for (const auto& f : call.Table.Fields) {
        const QString& n = f.Schema.Name;
        if (n == u"HospID")
            call.Rows.AddText(Text(call.Param(QStringLiteral("HospID"))));
        else if (n == u"PayTypeID")
            call.Rows.AddText(Text(call.Param(QStringLiteral("PayTypeID"))));
        else if (n == u"OpID")
            call.Rows.AddText(call.Caller.OpID);
        else if (f.Schema.DataType == TDADataType::datCurrency)
            call.Rows.AddValue(rtl::VarFromCurrency(rtl::Currency()));
        else if (f.Schema.DataType == TDADataType::datInteger)
            call.Rows.AddValue(0);
        else if (f.Schema.DataType == TDADataType::datDateTime)
            call.Rows.AddValue(rtl::Null());
        else
            call.Rows.AddText(QString());
    }
    call.Rows.EndRow();
}

} // namespace ozyserver::hosp::money
