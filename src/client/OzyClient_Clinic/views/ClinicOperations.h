#pragma once
// The outpatient module's operations: view operations under the menu "门诊" (the hand-in rows
// also under "财务"), each visible after a login to the users holding its access code.

// Adds the module's operations to the application's operation registry, in their order.
void RegisterClinicOperations();
