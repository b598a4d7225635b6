#pragma once
// The widget half of the client's foundation: the status bar at the bottom of the main window
// and the alerts that slide in, both owned by the application object and fed by the log; the
// data views' print handler (ServerReportPrint.h); the edit wrappers (SerialIDWrapper.h,
// RecipeGroupWrapper.h) and the number dialog (ClinicNoInput.h).

class TDevStatusBar;
class TDevAlertWindow;

extern TDevStatusBar* DevStatusBar;
extern TDevAlertWindow* DevAlertWindow;

// Unit start-up and shut-down of the widget half: installs PrintCustomData as
// CustomDataPrintProc, registers the number dialog's functions 0x101 and 0x102, makes
// DevStatusBar, then DevAlertWindow, then the edit wrappers (SerialIDWrapper, RecipeGroupWrapper);
// frees the number dialog and the two bars in reverse, removes the print handler when it is still
// this unit's, and leaves the wrappers to the core half's shut-down (AddOzyClientWrapperFree),
// which runs after this one.
void InitializeOzyClient_Classes_Views();
void FinalizeOzyClient_Classes_Views();
