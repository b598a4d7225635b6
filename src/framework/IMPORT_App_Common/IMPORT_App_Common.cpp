/*
 * Registers the App_Common script namespace: on a registry's first registration it adds the shared
 * framework script types, then opens the namespace.
 */
#include "framework/IMPORT_App_Common/IMPORT_App_Common.h"

#include "framework/ScriptTypes/ScriptTypes.h"
#include "platform/pascal/Registry.h"

void Register_App_Common(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_Common")))
        return;
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_Common"));
}

void InitializeIMPORT_App_Common()
{
    Register_App_Common(pascal::Registry::Global());
}
