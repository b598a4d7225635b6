#include "framework/IMPORT_App_FastReport/IMPORT_App_FastReport.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

void Register_App_FastReport(pascal::Registry& reg)
{
    if (reg.HasNamespace(QStringLiteral("App_FastReport")))
        return;
    scripting::RegisterPlatformClasses(reg);
    reg.BeginNamespace(QStringLiteral("App_FastReport"));
}

void InitializeIMPORT_App_FastReport()
{
    Register_App_FastReport(pascal::Registry::Global());
}
