#pragma once
// The outpatient module's operations, each a view operation of the category "门诊".

// Adds the module's operations to the application's operation registry, in their order.
void RegisterClinicOperations();
