#include "framework/IMPORT_App_DAView/IMPORT_App_DAView.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

void Register_App_DAView(pascal::Registry& reg)
{
    if (reg.HasNamespace(QStringLiteral("App_DAView")))
        return;
    scripting::RegisterPlatformClasses(reg);
    reg.BeginNamespace(QStringLiteral("App_DAView"));
}

void InitializeIMPORT_App_DAView()
{
    Register_App_DAView(pascal::Registry::Global());
}
