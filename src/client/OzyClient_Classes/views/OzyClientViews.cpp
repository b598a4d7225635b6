#include "client/OzyClient_Classes/views/OzyClientViews.h"

#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"

#include <QCoreApplication>

TDevStatusBar* DevStatusBar = nullptr;
TDevAlertWindow* DevAlertWindow = nullptr;

void InitializeOzyClient_Classes_Views()
{
    // Owned by the application object, as its components are; freed at shut-down below, before
    // the connection and the user go.
    DevStatusBar = new TDevStatusBar(QCoreApplication::instance());
    DevAlertWindow = new TDevAlertWindow(QCoreApplication::instance());
}

void FinalizeOzyClient_Classes_Views()
{
    delete DevAlertWindow;
    DevAlertWindow = nullptr;
    delete DevStatusBar;
    DevStatusBar = nullptr;
}
