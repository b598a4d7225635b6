/*
 * Keeps the insurance-share checks in a hash keyed by lower-cased charge type, behind a read-write
 * lock: Register and Unregister lock it for writing, HasCheck and CheckTake for reading. CheckTake
 * tests the amounts itself before it looks up any check.
 */
#include "core/procedures/TakeChecks.h"

#include "core/DataService.h"

namespace ozyserver {

void TakeCheckRegistry::Register(const QString& chargeType, TakeCheck check)
{
    QWriteLocker lock(&m_lock);
    m_checks.insert(chargeType.toLower(), std::move(check));
}

void TakeCheckRegistry::Unregister(const QString& chargeType)
{
    QWriteLocker lock(&m_lock);
    m_checks.remove(chargeType.toLower());
}

bool TakeCheckRegistry::HasCheck(const QString& chargeType) const
{
    QReadLocker lock(&m_lock);
    return m_checks.contains(chargeType.toLower());
}

void TakeCheckRegistry::CheckTake(const TakeRequest& take) const
{
    if (take.InsuranceShare < rtl::Currency())
        throw EDataServiceError(QStringLiteral("医保支付金额不能为负数"));
    if (take.InsuranceShare > take.Total)
        throw EDataServiceError(QStringLiteral("医保支付金额 %1 超过应收金额 %2")
                                    .arg(take.InsuranceShare.ToString(), take.Total.ToString()));
    // A take with no share returns here, before the lookup, so charge types without a check can
    // still take.
    if (take.InsuranceShare == rtl::Currency())
        return;
    TakeCheck check;
    {
        QReadLocker lock(&m_lock);
        // The check is copied out and run after the lock is released, so a check that reads the
        // database does not hold up Register or Unregister.
        check = m_checks.value(take.ChargeType.toLower());
    }
    if (!check)
        throw EDataServiceError(
            QStringLiteral("收费类别 %1 没有医保结算校验，不能按医保收费").arg(take.ChargeType));
    const QString refusal = check(take);
    if (!refusal.isEmpty())
        throw EDataServiceError(refusal);
}

TakeCheckRegistry& TakeChecks()
{
    static TakeCheckRegistry registry;
    return registry;
}

} // namespace ozyserver
