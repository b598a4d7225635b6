/*
 * Holds the helpers the inpatient procedures share. The server clock is cut to whole seconds and
 * turned into the text the tables store. A variant input becomes trimmed text. HospSign values get
 * their display names, and there is the refusal text for a stay the cashier cannot settle.
 */
#include "services/Hosp/Patients/HospCommon.h"

namespace ozyserver::hosp {

QDateTime Now()
{
    // Dropping the milliseconds keeps stored and compared times equal to the second, e.g.
    // 10:00:05.730 becomes 10:00:05.000.
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

QString SqlTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Text(const rtl::Variant& v)
{
    // Null and invalid inputs both give an empty but non-null string, so callers test isEmpty
    // alone.
    if (rtl::VarIsNull(v) || !v.isValid())
        return QStringLiteral("");
    const QString text = v.toString().trimmed();
    return text.isNull() ? QStringLiteral("") : text;
}

QString SignName(int sign)
{
    switch (sign) {
    case SignAdmitted:
        return QStringLiteral("入院登记");
    case SignOnWard:
        return QStringLiteral("在院");
    case SignTransfer:
        return QStringLiteral("转科中");
    case SignDischargeApplied:
        return QStringLiteral("申请出院");
    case SignFeeOpened:
        return QStringLiteral("结算中");
    case SignFeeClosed:
        return QStringLiteral("结算结束");
    case SignRecalled:
        return QStringLiteral("出院召回");
    case SignDischargeAudited:
        return QStringLiteral("审核出院");
    default:
        // A value without a name, e.g. 7, comes back as its digits.
        return QString::number(sign);
    }
}

QString NotSettleableText(const QString& hospID, int sign)
{
    // Signs 0, 1, 2 and 9 still belong to the ward, so the message tells the cashier to wait for
    // the ward's application; any other sign gets the plain refusal.
    if (sign == SignAdmitted || sign == SignOnWard || sign == SignTransfer || sign == SignRecalled)
        return QStringLiteral("住院号 %1 的状态是“%2”：请病区先申请结算，再出院结算")
            .arg(hospID, SignName(sign));
    return QStringLiteral("住院号 %1 的状态是“%2”，不能结算").arg(hospID, SignName(sign));
}

} // namespace ozyserver::hosp
