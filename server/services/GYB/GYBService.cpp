#include "services/GYB/GYBService.h"

#include "services/GYB/Registration/MappingRule.h"

namespace ozyserver {

ServiceModule GYBServiceModule()
{
    return {QStringLiteral("GYB"), [](ServiceContext& c) { gyb::RegisterMappingRule(c.Data); }};
}

} // namespace ozyserver
