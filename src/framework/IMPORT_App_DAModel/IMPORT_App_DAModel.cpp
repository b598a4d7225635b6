/*
 * Registers the App_DAModel script namespace: on a registry's first registration it adds the
 * shared framework script types, then opens the namespace.
 */
#include "framework/IMPORT_App_DAModel/IMPORT_App_DAModel.h"

#include "framework/ScriptTypes/ScriptTypes.h"
#include "platform/pascal/Registry.h"

void Register_App_DAModel(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_DAModel")))
        return;
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_DAModel"));
}

void InitializeIMPORT_App_DAModel()
{
    Register_App_DAModel(pascal::Registry::Global());
}
