/*
 * Builds the Demo module, whose setup registers the demo data handlers.
 */
#include "services/Demo/DemoService.h"

namespace ozyserver {

ServiceModule DemoServiceModule()
{
    return {QStringLiteral("Demo"), [](ServiceContext& c) { RegisterDemoDataHandlers(c.Data); }};
}

} // namespace ozyserver
