#pragma once
// What the inpatient procedures share: the server's clock as the tables keep it, the typed
// text of an input, the refusal, and the names of the stay states.

#include "core/DataService.h"

#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QString>

namespace ozyserver::hosp {

[[noreturn]] inline void Refuse(const QString& message)
{
    throw EDataServiceError(message);
}

// Now to the second.
QDateTime Now();
// A time as both databases store and compare it ("yyyy-MM-dd HH:mm:ss", the engine's form).
QString SqlTime(const QDateTime& time);
// An input's trimmed text; empty (never null) for Null.
QString Text(const rtl::Variant& v);

// HospSign values. 4 and 5 are the settlement dialog's marks, never stored in HospSign.
enum HospSignValue : int {
    SignAdmitted = 0,
    SignOnWard = 1,
    SignTransfer = 2,
    SignDischargeApplied = 3,
    SignFeeOpened = 4,
    SignFeeClosed = 5,
    SignRecalled = 9,
    SignDischargeAudited = 10,
};
// "在院", "审核出院", ...; the number itself for a value without a name.
QString SignName(int sign);
// The signs under which the stay holds its bed and may be changed on the ward's side.
inline bool HoldsBed(int sign)
{
    return sign == SignAdmitted || sign == SignOnWard || sign == SignTransfer ||
           sign == SignDischargeApplied || sign == SignRecalled;
}
// Why a stay of this sign cannot be settled: one still on the ward waits for the ward to apply
// for the settlement ("申请结算"), which the cashier cannot do.
QString NotSettleableText(const QString& hospID, int sign);

} // namespace ozyserver::hosp
