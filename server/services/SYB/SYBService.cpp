/*
 * Builds the SYB module, whose start registers only the SybHospApplyItems table handler.
 */
#include "services/SYB/SYBService.h"

#include "services/SYB/Audit/HospApplyItems.h"

namespace ozyserver {

ServiceModule SYBServiceModule()
{
    return {QStringLiteral("SYB"), [](ServiceContext& c) { syb::RegisterHospApplyItems(c.Data); }};
}

} // namespace ozyserver
