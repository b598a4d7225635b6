#pragma once
// The login throttle's counters in the server's database, so that failed logins count the
// same whichever server process they reach. Each change of a counter locks its row
// (PostgreSQL), so that simultaneous failures in several processes all count.

#include "core/Database.h"
#include "core/LoginThrottle.h"

namespace ozyserver {

class DbThrottleStore : public ThrottleStore
{
public:
    explicit DbThrottleStore(Database& db) : m_db(db) {}
    std::optional<ThrottleRecord> Get(const QString& key) override;
    void Put(const QString& key, const ThrottleRecord& record) override;
    void Update(const QString& key,
                const std::function<ThrottleRecord(std::optional<ThrottleRecord>)>& change) override;
    void Purge(qint64 now, qint64 windowStart) override;

private:
    Database& m_db;
};

} // namespace ozyserver
