#pragma once
// The main routine's steps after the application object exists: units start, the title is
// set, the user logs in, and only then the main window is made and the message loop runs;
// the window goes and the units shut down in reverse, also after a cancelled login.

#include "app/MainWindowStep.h"

namespace rtl {
class TApplication;
}

int RunProgram(rtl::TApplication& app, const TMainWindowFactory& mainWindow);
