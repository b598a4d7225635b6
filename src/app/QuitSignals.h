#pragma once
// Ctrl+C and SIGTERM close the program as the user would: the open modal window (the login
// form) is closed, else the main form, so settings and the log are saved as on a normal close.

class QObject;

void InstallQuitSignals(QObject* owner);
