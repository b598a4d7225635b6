#include "framework/IMPORT_App_DevExpress/IMPORT_App_DevExpress.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

void Register_App_DevExpress(pascal::Registry& reg)
{
    if (reg.HasNamespace(QStringLiteral("App_DevExpress")))
        return;
    scripting::RegisterPlatformClasses(reg);
    reg.BeginNamespace(QStringLiteral("App_DevExpress"));
}

void InitializeIMPORT_App_DevExpress()
{
    Register_App_DevExpress(pascal::Registry::Global());
}
