#pragma once
// Cancelling a cash hand-in ("Fee_Balance") gives its records back to the operator: each kind
// of hand-in (BalanceTypeID 0 registrations, 1 outpatient charges, 2 inpatient prepayments, 3
// inpatient settlements) registers the routine that releases its records, and the cancel runs
// the one of the hand-in's type inside its own transaction.

#include <QReadWriteLock>
#include <QSqlDatabase>

#include <array>
#include <functional>

namespace ozyserver::clinic {

// Releases the records the hand-in counted (sets their hand-in number back to 0); raises to
// stop the cancel.
using BalanceRelease = std::function<void(QSqlDatabase& db, int balanceID)>;

class BalanceReleaseRegistry
{
public:
    static constexpr int TypeCount = 4;

    // A routine registered again for its type replaces the former one; a type outside 0..3
    // raises EDataServiceError.
    void Register(int balanceTypeID, BalanceRelease release);
    bool Has(int balanceTypeID) const;
    // Runs the routine of the type; raises EDataServiceError when the type has none.
    void Release(QSqlDatabase& db, int balanceTypeID, int balanceID) const;

private:
    mutable QReadWriteLock m_lock;
    std::array<BalanceRelease, TypeCount> m_releases;
};

// The server's registry; the outpatient service registers type 0 (registrations) at start.
BalanceReleaseRegistry& BalanceReleases();

// Type 0: the registrations and returns the hand-in counted, and the registration payments.
void ReleaseRegistrations(QSqlDatabase& db, int balanceID);

} // namespace ozyserver::clinic
