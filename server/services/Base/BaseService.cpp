#include "services/Base/BaseService.h"

namespace ozyserver {

ServiceModule BaseServiceModule()
{
    // Tables and look-ups only: everything is in data/Base.def.
    return {QStringLiteral("Base"), [](ServiceContext&) {}};
}

} // namespace ozyserver
