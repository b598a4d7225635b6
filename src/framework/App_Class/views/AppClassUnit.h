#pragma once
// Start-up and shut-down of the App_Class unit's globals.

// Creates, in this order, the cursor list, TableViewPopupMenuWrapper, TableViewColorWrapper,
// the business printers and PopupEditorWrapper (each wrapper installs itself ahead of the
// view builder's handler set before it).
void InitializeApp_Class();
// Frees them in the same order, then the shared dialogs.
void FinalizeApp_Class();
