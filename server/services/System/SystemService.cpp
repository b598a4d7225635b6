#include "services/System/SystemService.h"

namespace ozyserver {

ServiceModule SystemServiceModule()
{
    return {QStringLiteral("System"), [](ServiceContext&) {}};
}

} // namespace ozyserver
