#pragma once
// Command numbers (first argument of TBaseOperation::Execute) and flag bits of operations.

// Commands
constexpr int iOperationCommand_Default = 0; // the user chose the operation
constexpr int iOperationCommand_Start = 1;   // sent at asBeginning to start-flagged operations
constexpr int iOperationCommand_Clear = 2;
constexpr int iOperationCommand_Notify = 3;        // from an operation action bound to a view (param 0)
constexpr int iOperationCommand_PluginControl = 4; // asks a plug-in for the control to embed
constexpr int iOperationCommand_PluginClose = 5;   // the host view of a control plug-in goes away
constexpr int iOperationCommand_Custom = 255;

// Flags; the bits from 0x100 up are the plug-in mask matched against a view's plug-in flag.
constexpr int iOperationFlag_NoMenu = 1;
constexpr int iOperationFlag_NoTree = 2;
constexpr int iOperationFlag_Start = 4;
