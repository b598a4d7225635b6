#pragma once
// What the charging and refund procedures share: the caller's lock key, the list parameters,
// money inputs, the server's settings and the context the service was given.

#include "services/Clinic/Charging/Charging.h"
#include "services/Clinic/Registration/ClinicValues.h"

#include "core/procedures/Money.h"
#include "core/procedures/NumberAllocator.h"

#include "platform/rtl/Currency.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace ozyserver::clinic::charging {

// The context RegisterCharging keeps for the server's lifetime.
const ChargingContext& Context();
void SetContext(ChargingContext context);

// Whose a lock or a prepared refund is: the session's key, or for a call without a session
// (in process) the operator's, which never ends.
QString OwnerKey(const CallerInfo& caller);
// Whether the owner's session is still logged in.
bool OwnerAlive(const QString& ownerKey);

// A comma-joined list of prescription numbers; refuses an empty list and a number that is none.
QList<int> RecipeIDs(const QString& list);
// A comma-joined list of payment numbers (may be empty).
QStringList PayIDs(const QString& list);
// "?, ?, ?" for n values.
QString Marks(qsizetype n);
template <class T> QVariantList Values(const QList<T>& list)
{
    QVariantList v;
    v.reserve(list.size());
    for (const T& x : list)
        v << x;
    return v;
}

// A text input; Null reads as '' (the columns keep '' for nothing).
QString TextInput(const ProcedureCall& call, const char* name);
// A money input; Null reads as 0.
rtl::Currency Money(const ProcedureCall& call, const char* name);
QString Money2(const rtl::Currency& c); // as messages show money: two decimals

// A flag of Sys_Param ('True', '1', '-1' are true); a missing row gives the default.
bool SysFlag(QSqlDatabase& db, const QString& name, bool fallback);

// "YYYYMMDD" and a four-digit count of the day, for charges and refunds alike.
QString TakeInvoiceNumber(QSqlDatabase& db);
// The counter, its format and the day that TakeInvoiceNumber uses, for a statement that takes
// the number itself.
QString InvoiceCounter();
const NumberFormat& InvoiceNumberFormat();
QDate InvoiceDay();

} // namespace ozyserver::clinic::charging
