#pragma once
// The classes, enumerations, class references, interfaces and procedural types of the script
// namespaces App_Function, App_Common, App_DAModel, App_DAView, App_DevExpress, App_Class and
// App_FastReport, each counted under its own namespace. A class may derive from one of a
// namespace registered later (the data views from the layout view), so all of them are
// declared here, ancestors first, before any namespace adds its members.

namespace pascal {
class Registry;
}

// Idempotent. Registers the platform classes first.
void RegisterFrameworkScriptTypes(pascal::Registry& reg);
