/*
 * Registers the App_DAView script namespace: on a registry's first registration it adds the shared
 * framework script types, then opens the namespace.
 */
#include "framework/IMPORT_App_DAView/IMPORT_App_DAView.h"

#include "framework/ScriptTypes/ScriptTypes.h"
#include "platform/pascal/Registry.h"

void Register_App_DAView(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_DAView")))
        return;
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_DAView"));
}

void InitializeIMPORT_App_DAView()
{
    Register_App_DAView(pascal::Registry::Global());
}
