#include "framework/IMPORT_App_DAModel/IMPORT_App_DAModel.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

void Register_App_DAModel(pascal::Registry& reg)
{
    if (reg.HasNamespace(QStringLiteral("App_DAModel")))
        return;
    scripting::RegisterPlatformClasses(reg);
    reg.BeginNamespace(QStringLiteral("App_DAModel"));
}

void InitializeIMPORT_App_DAModel()
{
    Register_App_DAModel(pascal::Registry::Global());
}
