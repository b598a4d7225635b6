#pragma once
// The insurance module's operations: under "帮助" the control's installer, the platform sign-in,
// sign-out and password change (procedure operations, kept out of the operation tree); under
// "医保查询" the transaction log.

// Adds the module's operations to the application's operation registry, in their order.
void RegisterGYBOperations();
