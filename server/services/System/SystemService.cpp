#include "services/System/SystemService.h"

#include "services/System/SystemMethods.h"

#include "core/TableRules.h"

namespace ozyserver {

namespace {

// A new operator gets an empty password hash, which matches no password: nobody logs in as
// the operator until an administrator sets one with --set-password. The hash is never read.
void SysOpRule(TableRuleChange& c)
{
    if (c.IsInsert())
        c.Set(QStringLiteral("NoPassword"), QStringLiteral(""));
}

} // namespace

ServiceModule SystemServiceModule()
{
    return {QStringLiteral("System"), [](ServiceContext& c) {
                RegisterSystemMethods(c.Data, c.Dispatcher);
                c.Data.RegisterProcedure(QStringLiteral("Pro_SYS_GetServerTime"), GetServerTime);
                c.Data.RegisterTableRule(QStringLiteral("SysOpRule"), SysOpRule);
            }};
}

} // namespace ozyserver
