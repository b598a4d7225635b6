#pragma once
// The main window the program makes after a successful login. A factory makes it, makes it
// the application's main form and shows it; what it returns keeps the window alive until the
// message loop has ended, and freeing it frees the window (before any unit shuts down).

#include <QObject>

#include <functional>
#include <memory>

namespace rtl {
class TApplication;
}

using TMainWindowFactory = std::function<std::unique_ptr<QObject>(rtl::TApplication& app)>;

// The client's main window, TDevMain.
TMainWindowFactory DefaultMainWindowFactory();
