#include "client/OzyClient_Classes/views/OzyClientViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"
#include "client/OzyClient_Classes/views/ServerReportPrint.h"

#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"

#include <QCoreApplication>

TDevStatusBar* DevStatusBar = nullptr;
TDevAlertWindow* DevAlertWindow = nullptr;

namespace {

using TPrintProcFunction = void (*)(TCustomData*, bool);

} // namespace

void InitializeOzyClient_Classes_Views()
{
    // Step 2 of the unit's start-up: the data views print through the server's templates.
    CustomDataPrintProc = PrintCustomData;
    // The numbered functions of the number dialog (the core half's step 1).
    RegisterClinicNoFunctions();

    // Owned by the application object, as its components are; freed at shut-down below, before
    // the connection and the user go.
    DevStatusBar = new TDevStatusBar(QCoreApplication::instance());
    DevAlertWindow = new TDevAlertWindow(QCoreApplication::instance());

    // Step 6 of the foundation: the edit wrappers, with no owner; the core half frees them
    // after the user and the connection.
    SerialIDWrapper = new TSerialIDWrapper(nullptr);
    SerialIDWrapper->setObjectName(QStringLiteral("SerialID"));
    AddOzyClientWrapperFree([] {
        delete SerialIDWrapper;
        SerialIDWrapper = nullptr;
    });
    RecipeGroupWrapper = new TRecipeGroupWrapper(nullptr);
    RecipeGroupWrapper->setObjectName(QStringLiteral("RecipeGroup"));
    AddOzyClientWrapperFree([] {
        delete RecipeGroupWrapper;
        RecipeGroupWrapper = nullptr;
    });
}

void FinalizeOzyClient_Classes_Views()
{
    // A handler a script installed meanwhile stays the script's to remove.
    if (const auto* proc = CustomDataPrintProc.target<TPrintProcFunction>(); proc && *proc == PrintCustomData)
        CustomDataPrintProc = nullptr;
    // Its edit stays wrapped until the dialog goes; the wrapper drops the wrap then.
    FreeClinicNoDialog();
    delete DevAlertWindow;
    DevAlertWindow = nullptr;
    delete DevStatusBar;
    DevStatusBar = nullptr;
}
