#pragma once
// The checks a take with an insurance share must pass, by charge type. The outpatient and
// inpatient take procedures ask the registry before they take; the insurance module registers
// the checks. A take whose insurance share is above 0 is accepted only when the check of its
// charge type accepts it, and refused while none is registered: without the insurer's say the
// server cannot know the share is owed.

#include "platform/rtl/Currency.h"

#include <QHash>
#include <QReadWriteLock>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace ozyserver {

// What a check sees of the take; the amounts the procedure recomputed from the server's rows.
struct TakeRequest
{
    QString ChargeType;
    QString ChargeID; // the charge (or settlement) being taken
    QString PatientID;
    rtl::Currency Total;
    rtl::Currency InsuranceShare;
    QString OpID;
    QString OfficeID;
    QSqlDatabase* Db = nullptr; // the take's transaction, for checks that read
};

// Empty to accept; otherwise the refusal the client is shown.
using TakeCheck = std::function<QString(const TakeRequest&)>;

class TakeCheckRegistry
{
public:
    // A check registered again for its charge type replaces the former one.
    void Register(const QString& chargeType, TakeCheck check);
    void Unregister(const QString& chargeType);
    bool HasCheck(const QString& chargeType) const;

    // Raises EDataServiceError when the take must not go on: a negative share, a share above
    // the total, or a share above 0 without a check that accepts it. A take with no share
    // needs no check.
    void CheckTake(const TakeRequest& take) const;

private:
    mutable QReadWriteLock m_lock;
    QHash<QString, TakeCheck> m_checks; // by lower-case charge type
};

// The server's registry, which the take procedures ask and the insurance services fill.
TakeCheckRegistry& TakeChecks();

} // namespace ozyserver
