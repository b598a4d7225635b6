#include "framework/IMPORT_App_Class/IMPORT_App_Class.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

void Register_App_Class(pascal::Registry& reg)
{
    if (reg.HasNamespace(QStringLiteral("App_Class")))
        return;
    scripting::RegisterPlatformClasses(reg);
    reg.BeginNamespace(QStringLiteral("App_Class"));
}

void InitializeIMPORT_App_Class()
{
    Register_App_Class(pascal::Registry::Global());
}
