#include "framework/IMPORT_App_DevExpress/IMPORT_App_DevExpress.h"

#include "framework/ScriptTypes/ScriptTypes.h"
#include "platform/pascal/Registry.h"

void Register_App_DevExpress(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_DevExpress")))
        return;
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_DevExpress"));
}

void InitializeIMPORT_App_DevExpress()
{
    Register_App_DevExpress(pascal::Registry::Global());
}
