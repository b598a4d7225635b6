#include "framework/IMPORT_App_Function/IMPORT_App_Function.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

void Register_App_Function(pascal::Registry& reg)
{
    if (reg.HasNamespace(QStringLiteral("App_Function")))
        return;
    scripting::RegisterPlatformClasses(reg);
    reg.BeginNamespace(QStringLiteral("App_Function"));
}

void InitializeIMPORT_App_Function()
{
    Register_App_Function(pascal::Registry::Global());
}
