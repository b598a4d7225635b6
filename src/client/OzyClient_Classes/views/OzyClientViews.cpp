#include "client/OzyClient_Classes/views/OzyClientViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"

#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"

#include <QCoreApplication>

TDevStatusBar* DevStatusBar = nullptr;
TDevAlertWindow* DevAlertWindow = nullptr;

namespace {

void FreeEditWrappers()
{
    delete SerialIDWrapper;
    SerialIDWrapper = nullptr;
}

} // namespace

void InitializeOzyClient_Classes_Views()
{
    // The numbered functions of the number dialog (the core half's step 1).
    RegisterClinicNoFunctions();

    // Owned by the application object, as its components are; freed at shut-down below, before
    // the connection and the user go.
    DevStatusBar = new TDevStatusBar(QCoreApplication::instance());
    DevAlertWindow = new TDevAlertWindow(QCoreApplication::instance());

    // The edit wrappers (the core half's step 6), owned by nobody: the core half frees them
    // after the user and the connection.
    SerialIDWrapper = new TSerialIDWrapper(nullptr);
    SerialIDWrapper->setObjectName(QStringLiteral("SerialID"));
    FreeOzyEditWrappers = FreeEditWrappers;
}

void FinalizeOzyClient_Classes_Views()
{
    // Its edit stays wrapped until the dialog goes; the wrapper drops the wrap then.
    FreeClinicNoDialog();
    delete DevAlertWindow;
    DevAlertWindow = nullptr;
    delete DevStatusBar;
    DevStatusBar = nullptr;
}
