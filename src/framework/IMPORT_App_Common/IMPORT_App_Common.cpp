#include "framework/IMPORT_App_Common/IMPORT_App_Common.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

void Register_App_Common(pascal::Registry& reg)
{
    if (reg.HasNamespace(QStringLiteral("App_Common")))
        return;
    scripting::RegisterPlatformClasses(reg);
    reg.BeginNamespace(QStringLiteral("App_Common"));
}

void InitializeIMPORT_App_Common()
{
    Register_App_Common(pascal::Registry::Global());
}
