/*
 * Records bank card, Alipay and WeChat payments of clinic registrations, and their refunds.
 * DrawPayID comes first: it takes a dated payment number and records the draw against the calling
 * operator with UsedSign 0. AddPayment then moves that draw's UsedSign from 0 to 1 for the same
 * PayID and OpID, so a number serves one payment and only by its drawer. A positive amount becomes
 * a new payment; a negative amount becomes a refund that must exactly mirror an unrefunded
 * positive payment of the same ClinID, which then carries the refund's number in RefundPayID.
 * PaymentForm builds the empty one-row form the client fills in.
 */
#include "services/Clinic/Registration/Payments.h"

#include "services/Clinic/Registration/ClinicClock.h"
#include "services/Clinic/Registration/ClinicXml.h"

#include "core/WriteLock.h"

#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace ozyserver::clinic {

namespace {

using da::TDADataType;

// The PayTypeID codes a positive payment may use and for which PaymentForm returns a row; they are
// compared as whole strings.
const QStringList& OtherPayTypes()
{
    static const QStringList types{QStringLiteral("4"), QStringLiteral("10"), QStringLiteral("11")};
    return types;
}

// The fields ReadXmlRecord accepts from the Xml input, each with its type and, for strings, a
// length.
const std::vector<XmlField>& PaymentFields()
{
    static const std::vector<XmlField> fields{
        {QStringLiteral("PayID"), TDADataType::datString, 20},
        {QStringLiteral("ClinID"), TDADataType::datString, 12},
        {QStringLiteral("ClinFeeID"), TDADataType::datString, 20},
        {QStringLiteral("PayTypeID"), TDADataType::datString, 4},
        {QStringLiteral("PayMoney"), TDADataType::datCurrency, 0},
        {QStringLiteral("RegSign"), TDADataType::datInteger, 0},
        {QStringLiteral("CancelSign"), TDADataType::datInteger, 0},
        {QStringLiteral("PowerTranID"), TDADataType::datString, 40},
        {QStringLiteral("RefundOrderID"), TDADataType::datString, 40},
        {QStringLiteral("IsTranCancel"), TDADataType::datInteger, 0},
        {QStringLiteral("Memo"), TDADataType::datString, 100},
    };
    return fields;
}

// The terminal's transaction number as a number; 0 when it is none.
qint64 TransactionNumber(const QString& tranID)
{
    // Only 1 to 18 digits pass, which always fits in a qint64, so toLongLong cannot overflow;
    // "000123" gives 123, while "", "12A" or 19 digits give 0.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(tranID).hasMatch() ? tranID.toLongLong() : 0;
}

// The columns of a stored payment that a refund is checked against and copied from.
struct StoredPayment
{
    QString ClinID, ClinFeeID, PayTypeID, RefundPayID, OrigPayID;
    rtl::Currency PayMoney;
    int RegSign = 0;
};

// The query has ForUpdate(db) appended, so the row is read for update inside the procedure's
// transaction; no row gives nullopt.
std::optional<StoredPayment> LoadPayment(QSqlDatabase& db, const QString& payID)
{
    QSqlQuery q =
        RunSql(db,
               QStringLiteral("SELECT ClinID, ClinFeeID, PayTypeID, RefundPayID, OrigPayID, PayMoney, "
                              "RegSign FROM Clin_Payment WHERE PayID = ?") +
                   ForUpdate(db),
               {payID}, QStringLiteral("读取支付失败"));
    if (!q.next())
        return std::nullopt;
    return StoredPayment{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString(), q.value(4).toString(), CurrencyFromSql(q.value(5)),
                         q.value(6).toInt()};
}

// The caller must pass all 16 values in the column order of the statement; both paths of
// AddPayment build exactly that order.
void InsertPayment(QSqlDatabase& db, const QVariantList& values)
{
    RunSql(
        db,
        QStringLiteral("INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, "
                       "CancelSign, PowerTranID, TrID, RefundOrderID, IsTranCancel, OrigPayID, OpID, "
                       "OpOfficeID, PayTime, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        values, QStringLiteral("保存支付失败"));
}

} // namespace

// A single timestamp cut to whole seconds dates both the number (yyyyMMdd, 6-digit count from the
// "ClinPayID" counter) and the draw row, so the two always agree on the day.
void DrawPayID(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    const QDateTime now = WholeSecondsNow();
    const QString payID = TakeNumber(db, QStringLiteral("ClinPayID"),
                                     NumberFormat{QString(), QStringLiteral("yyyyMMdd"), 6}, now.date());
    RunSql(db,
           QStringLiteral("INSERT INTO Clin_PayIDDraw (PayID, OpID, DrawTime, UsedSign) VALUES (?, ?, ?, 0)"),
           {payID, call.Caller.OpID, now}, QStringLiteral("保存支付号失败"));
    call.SetOutput(QStringLiteral("PayID"), payID);
}

void AddPayment(ProcedureCall& call)
{
    QSqlDatabase& db = call.Connection;
    // A blank number is refused before anything is read or locked.
    const QString payID = call.Input(QStringLiteral("PayID")).toString().trimmed();
    if (payID.isEmpty())
        throw EDataServiceError(QStringLiteral("没有支付号，请先取号"));
    const XmlRecord pay = ReadXmlRecord(call.Input(QStringLiteral("Xml")).toString(), PaymentFields(),
                                        QStringLiteral("支付信息"));
    // The number is the drawer's and good for one payment.
    ChangeState(db, StateTransition{QStringLiteral("Clin_PayIDDraw"),
                                    QStringLiteral("UsedSign"),
                                    {QStringLiteral("PayID"), QStringLiteral("OpID")},
                                    {payID, call.Caller.OpID},
                                    0,
                                    1,
                                    {},
                                    QStringLiteral("支付号 %1 未领取或已使用").arg(payID)});
    // A null PayMoney is read as 0 and then refused below, the same as an explicit zero.
    const rtl::Currency money = rtl::VarToCurr(
        pay.IsNull(QStringLiteral("PayMoney")) ? rtl::Variant(0) : pay.Value(QStringLiteral("PayMoney")));
    if (money == rtl::Currency())
        throw EDataServiceError(QStringLiteral("支付金额不能为零"));
    const QString clinID = pay.Text(QStringLiteral("ClinID"));
    // The registration row is read with ForUpdate(db), and finish() releases the result before the
    // next statements run on the same connection.
    QSqlQuery reg =
        RunSql(db, QStringLiteral("SELECT RegSign, SumPrice FROM Clin_Reg WHERE ClinID = ?") + ForUpdate(db),
               {clinID}, QStringLiteral("读取挂号失败"));
    if (!reg.next())
        throw EDataServiceError(QStringLiteral("门诊号 %1 不存在").arg(clinID));
    const int regState = reg.value(0).toInt();
    const rtl::Currency regMoney = CurrencyFromSql(reg.value(1));
    reg.finish();
    const QString tranID = pay.Text(QStringLiteral("PowerTranID"));
    const QDateTime now = WholeSecondsNow();

    // A positive amount is a new payment.
    if (money > rtl::Currency()) {
        const QString type = pay.Text(QStringLiteral("PayTypeID"));
        if (!OtherPayTypes().contains(type))
            throw EDataServiceError(QStringLiteral("支付方式 %1 不是银行卡、支付宝或微信").arg(type));
        // A nonzero RegSign means the registration was withdrawn, so no money is taken for it.
        if (regState != 0)
            throw EDataServiceError(QStringLiteral("门诊号 %1 已退号，不能收款").arg(clinID));
        // Only an exact 1 marks a registration payment; any other value, null included, becomes 0.
        const int regSign = pay.Value(QStringLiteral("RegSign")).toInt() == 1 ? 1 : 0;
        if (regSign == 1) {
            // A registration is paid once and in full.
            if (money != regMoney)
                throw EDataServiceError(QStringLiteral("挂号支付金额 %1 与挂号费 %2 不符")
                                            .arg(money.ToString(), regMoney.ToString()));
            // This counts live registration payments: not cancelled, positive and not refunded. A
            // refunded registration payment therefore does not block paying again.
            QSqlQuery paid = RunSql(db,
                                    QStringLiteral("SELECT COUNT(*) FROM Clin_Payment WHERE ClinID = ? AND "
                                                   "RegSign = 1 AND CancelSign = 0 AND PayMoney > 0 AND "
                                                   "RefundPayID = ''"),
                                    {clinID}, QStringLiteral("读取支付失败"));
            if (paid.next() && paid.value(0).toInt() > 0)
                throw EDataServiceError(QStringLiteral("门诊号 %1 的挂号费已支付").arg(clinID));
        }
        // A new payment has no refund order ("0"), no terminal cancel and no original payment.
        InsertPayment(db, {payID, clinID, pay.Text(QStringLiteral("ClinFeeID")), type, CurrencyToSql(money),
                           regSign, 0, tranID, TransactionNumber(tranID), QStringLiteral("0"), 0,
                           QStringLiteral(""), call.Caller.OpID, call.Caller.OfficeID, now,
                           pay.Text(QStringLiteral("Memo"))});
        call.RowsAffected = 1;
        return;
    }

    // A refund: the record is a copy of the refunded payment, whose number it still carries.
    const QString origID = pay.Text(QStringLiteral("PayID"));
    if (origID.isEmpty() || origID == payID)
        throw EDataServiceError(QStringLiteral("退款应指明原支付号"));
    const std::optional<StoredPayment> orig = LoadPayment(db, origID);
    if (!orig)
        throw EDataServiceError(QStringLiteral("原支付 %1 不存在").arg(origID));
    if (orig->ClinID != clinID)
        throw EDataServiceError(QStringLiteral("原支付 %1 不属于门诊号 %2").arg(origID, clinID));
    // A stored amount of zero or less is itself a refund and cannot be refunded.
    if (orig->PayMoney <= rtl::Currency())
        throw EDataServiceError(QStringLiteral("支付 %1 是退款，不能再退").arg(origID));
    // The whole amount is refunded: an original of 50.00 needs exactly -50.00, so -20.00 is
    // refused.
    if (money != -orig->PayMoney)
        throw EDataServiceError(QStringLiteral("退款金额 %1 与原支付金额 %2 不符")
                                    .arg(money.ToString(), orig->PayMoney.ToString()));
    const int cancelled = pay.Value(QStringLiteral("CancelSign")).toInt() == 1 ? 1 : 0;
    std::vector<QPair<QString, QVariant>> alsoSet;
    // Cancelled on the terminal: the payment and its refund leave the uncancelled sum together.
    if (cancelled)
        alsoSet.push_back({QStringLiteral("CancelSign"), 1});
    // Moves the original's RefundPayID from empty to the refund's number. If the original already
    // names a refund, this fails with the "already refunded" message, so each payment is refunded
    // at most once. A cancelled refund also sets CancelSign 1 on the original.
    ChangeState(db, StateTransition{QStringLiteral("Clin_Payment"),
                                    QStringLiteral("RefundPayID"),
                                    {QStringLiteral("PayID")},
                                    {origID},
                                    QStringLiteral(""),
                                    payID,
                                    alsoSet,
                                    QStringLiteral("支付 %1 已退款").arg(origID)});
    const QString refundOrder = pay.Text(QStringLiteral("RefundOrderID"));
    // Fee, pay type and RegSign are copied from the original rather than from the Xml, and
    // OrigPayID links the refund back to it; an empty RefundOrderID is stored as "0".
    InsertPayment(db, {payID, clinID, orig->ClinFeeID, orig->PayTypeID, CurrencyToSql(money), orig->RegSign,
                       cancelled, tranID, TransactionNumber(tranID),
                       refundOrder.isEmpty() ? QStringLiteral("0") : refundOrder,
                       pay.Value(QStringLiteral("IsTranCancel")).toInt(), origID, call.Caller.OpID,
                       call.Caller.OfficeID, now, pay.Text(QStringLiteral("Memo"))});
    call.RowsAffected = 1;
}

// Returns one row or none. An empty ClinID always gives a row with a blank patient. With a ClinID,
// the type must be one of OtherPayTypes and the registration must have RegSign 0.
void PaymentForm(HandlerTableCall& call)
{
    const QString clinID = call.Param(QStringLiteral("ClinID")).toString().trimmed();
    const QString type = call.Param(QStringLiteral("PayTypeID")).toString().trimmed();
    QString patient = QStringLiteral("");
    if (!clinID.isEmpty()) {
        // Only a valid registration is paid; for anything else the form has no row.
        if (!OtherPayTypes().contains(type))
            return;
        QSqlQuery q(call.Db.Connection());
        q.prepare(QStringLiteral("SELECT PatientName FROM Clin_Reg WHERE ClinID = ? AND RegSign = 0"));
        q.addBindValue(clinID);
        if (!q.exec())
            throw EDataServiceError(QStringLiteral("读取挂号失败"));
        if (!q.next())
            return;
        patient = q.value(0).toString();
    }
    // Keys are lowercase because the form's field names are lowercased before lookup; a field not
    // listed here gets Null.
    const QHash<QString, QVariant> values{
        {QStringLiteral("payid"), QStringLiteral("")},
        {QStringLiteral("clinid"), clinID.isEmpty() ? QStringLiteral("") : clinID},
        {QStringLiteral("clinfeeid"), QStringLiteral("")},
        {QStringLiteral("patientname"), patient},
        {QStringLiteral("paytypeid"), type.isEmpty() ? QStringLiteral("") : type},
        {QStringLiteral("paymoney"), 0},
        {QStringLiteral("regsign"), 0},
        {QStringLiteral("cancelsign"), 0},
        {QStringLiteral("powertranid"), QStringLiteral("")},
        {QStringLiteral("trid"), 0},
        {QStringLiteral("refundorderid"), QStringLiteral("0")},
        {QStringLiteral("istrancancel"), 0},
        {QStringLiteral("opid"), call.Caller.OpID},
        {QStringLiteral("memo"), QStringLiteral("")},
    };
    for (const FieldDefinition& f : call.Table.Fields)
        call.Rows.AddValue(values.value(f.Schema.Name.toLower(), rtl::Null()));
    call.Rows.EndRow();
}

// Payment numbers and payments are registered as write procedures and the form as a table handler.
void RegisterPayments(DataServices& services)
{
    services.RegisterTableHandler(QStringLiteral("ClinPaymentHelp"), PaymentForm);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Payment_GetID"), DrawPayID);
    RegisterWriteProcedure(services, QStringLiteral("Pro_Clin_Payment_Add"), AddPayment);
}

} // namespace ozyserver::clinic
