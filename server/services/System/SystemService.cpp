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

// The procedures steer by an office's code and use (a ward's drug orders go to the office of
// use 402): a keeper of the dictionaries may rename an office, but its code, use and unit are
// the administrators', as are new offices and deletes (the table's rights).
void SysOfficeRule(TableRuleChange& c)
{
    if (!c.Caller().IsAdmin)
        c.LimitTo({QStringLiteral("OfficeName")},
                  QStringLiteral("科室的编码、用途和单位只有管理员可以修改（%1）"));
}

} // namespace

ServiceModule SystemServiceModule()
{
    return {QStringLiteral("System"), [](ServiceContext& c) {
                RegisterSystemMethods(c.Data, c.Dispatcher);
                c.Data.RegisterProcedure(QStringLiteral("Pro_SYS_GetServerTime"), GetServerTime);
                c.Data.RegisterTableRule(QStringLiteral("SysOpRule"), SysOpRule);
                c.Data.RegisterTableRule(QStringLiteral("SysOfficeRule"), SysOfficeRule);
            }};
}

} // namespace ozyserver
