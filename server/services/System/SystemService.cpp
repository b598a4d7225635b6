#include "services/System/SystemService.h"

#include "services/System/SystemMethods.h"

namespace ozyserver {

ServiceModule SystemServiceModule()
{
    return {QStringLiteral("System"), [](ServiceContext& c) {
                RegisterSystemMethods(c.Data, c.Dispatcher);
                c.Data.RegisterProcedure(QStringLiteral("Pro_SYS_GetServerTime"), GetServerTime);
            }};
}

} // namespace ozyserver
