#pragma once
// The widget half of the client's foundation: the status bar at the bottom of the main window
// and the alerts that slide in, both owned by the application object and fed by the log.

class TDevStatusBar;
class TDevAlertWindow;

extern TDevStatusBar* DevStatusBar;
extern TDevAlertWindow* DevAlertWindow;

// Unit start-up and shut-down of the widget half: makes DevStatusBar, then DevAlertWindow,
// then the edit wrappers (RecipeGroupWrapper); frees the first two in reverse, and leaves the
// wrappers to the core half's shut-down (AddOzyClientWrapperFree).
void InitializeOzyClient_Classes_Views();
void FinalizeOzyClient_Classes_Views();
