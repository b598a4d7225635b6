#pragma once
// The widget half of the client's foundation: the status bar at the bottom of the main window
// and the alerts that slide in, both owned by the application object and fed by the log, and
// the data views' print handler (ServerReportPrint.h).

class TDevStatusBar;
class TDevAlertWindow;

extern TDevStatusBar* DevStatusBar;
extern TDevAlertWindow* DevAlertWindow;

// Unit start-up and shut-down of the widget half: installs PrintCustomData as
// CustomDataPrintProc, makes DevStatusBar, then DevAlertWindow, then the edit wrappers
// (RecipeGroupWrapper); frees the first two in reverse, removes the handler when it is still this
// unit's, and leaves the wrappers to the core half's shut-down (AddOzyClientWrapperFree).
void InitializeOzyClient_Classes_Views();
void FinalizeOzyClient_Classes_Views();
