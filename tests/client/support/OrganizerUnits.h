#pragma once
// The client's units up to and including the organizer, in the program's start-up order, for
// tests that start the organizer without the whole program (no script namespaces). Keep in step
// with src/app/UnitStartup.cpp.

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_LoginForm/views/LoginFormModule.h"
#include "framework/App_Report/views/ReportModule.h"

#include <functional>

namespace testsupport {

// Starts the units; `beforeOrganizer` runs once the connection and the user exist, before the
// organizer starts (to point the connection at a server or install a fake adapter).
inline void StartUnitsUpToOrganizer(const std::function<void()>& beforeOrganizer = {})
{
    InitializeApp_DAModel();
    InitializeApp_DevExpress();
    InitializeApp_Class();
    InitializeApp_DAView();
    InitializeApp_LoginForm();
    InitializeOzyLibrary_Intf();
    InitializeOzyClient_Classes();
    InitializeOzyClient_Classes_Views();
    if (beforeOrganizer)
        beforeOrganizer();
    InitializeOzyClient_Organizer();
}

// Shuts the units of StartUnitsUpToOrganizer down, in reverse order.
inline void StopUnitsUpToOrganizer()
{
    FinalizeOzyClient_Organizer();
    FinalizeOzyClient_Classes_Views();
    FinalizeOzyClient_Classes();
    FinalizeOzyLibrary_Intf();
    FreeFastReport();
    FreeReporterDialog();
    FinalizeApp_LoginForm();
    FinalizeApp_DAView();
    FinalizeApp_Class();
    FinalizeApp_DevExpress();
    FinalizeApp_DAModel();
}

} // namespace testsupport
