#include "services/GYB/GYBService.h"

#include "services/GYB/Registration/MappingRule.h"
#include "services/GYB/Transactions/Persons.h"
#include "services/GYB/Transactions/TransactionLog.h"

namespace ozyserver {

ServiceModule GYBServiceModule()
{
    return {QStringLiteral("GYB"), [](ServiceContext& c) {
                gyb::RegisterMappingRule(c.Data);
                gyb::RegisterTransactionLog(c.Data); // msgids, envelopes, sign-ins
                gyb::RegisterPersons(c.Data);        // the persons a card reading stores
            }};
}

} // namespace ozyserver
