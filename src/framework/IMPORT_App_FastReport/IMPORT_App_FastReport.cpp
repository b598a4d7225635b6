/*
 * Registers the App_FastReport script namespace once per registry, after the framework's script
 * types it depends on; repeat calls stop at the first-registration check.
 */
#include "framework/IMPORT_App_FastReport/IMPORT_App_FastReport.h"

#include "framework/ScriptTypes/ScriptTypes.h"
#include "platform/pascal/Registry.h"

// Later calls with the same registry return at once, so the shared framework types are registered
// only once through this unit.
void Register_App_FastReport(pascal::Registry& reg)
{
    if (!reg.FirstRegistration(QStringLiteral("IMPORT_App_FastReport")))
        return;
    RegisterFrameworkScriptTypes(reg);
    reg.BeginNamespace(QStringLiteral("App_FastReport"));
}

void InitializeIMPORT_App_FastReport()
{
    // Binds into the process-wide registry, so it can run during startup before any script is
    // compiled.
    Register_App_FastReport(pascal::Registry::Global());
}
