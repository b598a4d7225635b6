#pragma once
// Unit start-up of App_LoginForm: registers numbered function 1 (start the updater) and gives
// TUser its message box and server dialogs.

void InitializeApp_LoginForm();
void FinalizeApp_LoginForm();
