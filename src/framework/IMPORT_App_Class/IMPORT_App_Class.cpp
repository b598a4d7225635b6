/*
 * Registers the App_Class script namespace: on a registry's first registration it adds the shared
 * framework script types, then opens the namespace.
 */
#include "framework/IMPORT_App_Class/IMPORT_App_Class.h"

#include "framework/ScriptTypes/ScriptTypes.h"
#include "platform/pascal/Registry.h"

void Register_App_Class(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_Class")))
        return;
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_Class"));
}

void InitializeIMPORT_App_Class()
{
    Register_App_Class(pascal::Registry::Global());
}
