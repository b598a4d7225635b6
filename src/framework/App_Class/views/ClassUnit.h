#pragma once
// Start-up and shut-down of the unit: its globals are made in this order and freed in the
// same order (each installer calls the handler installed before it): CursorList, the
// grid wrappers, BusinessPrinters, the pop-up editor wrapper. The shared windows (dialogs,
// progress form) go at shut-down too.

void InitializeApp_Class();
void FinalizeApp_Class();
