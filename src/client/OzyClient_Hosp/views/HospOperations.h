#pragma once
// The inpatient module's operations: view operations and commands under the menu "住院" (the
// hand-in rows also under "财务"). Rows flagged 0x...0003 show neither in the menu nor in the
// tree: they are plug-in commands of the views whose plug-in bit they share (HospPlugins.h).

// Adds the module's operations to the application's operation registry, in their order.
void RegisterHospOperations();
