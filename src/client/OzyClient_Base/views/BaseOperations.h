#pragma once
// The base-data module's operations: the drug, treatment and material catalogues and the drug
// price changes, each a view operation of the category "基础数据".

// Adds the module's operations to the application's operation registry, in their order.
void RegisterBaseOperations();
