#include "app/UnitStartup.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/views/ClinicUnitViews.h"
#include "client/OzyClient_GYB/GYBCore.h"
#include "client/OzyClient_GYB/views/GYBUnitViews.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/views/HospUnitViews.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"
#include "client/OzyClient_Plugin_Drug/PluginDrug.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"
#include "client/WebSvr_Ozy/WebSvr_Ozy.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/AppCoreViews.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Dev_OperationTree/views/DevOperationTree.h"
#include "framework/App_LoggerImpl/LoggerImpl.h"
#include "framework/App_LoginForm/views/LoginFormModule.h"
#include "framework/App_Report/ReportRules.h"
#include "framework/App_Report/views/ReportModule.h"
#include "framework/ScriptBindings/App_Class/IMPORT_App_Class.h"
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"
#include "framework/ScriptBindings/App_DAModel/IMPORT_App_DAModel.h"
#include "framework/ScriptBindings/App_DAView/IMPORT_App_DAView.h"
#include "framework/ScriptBindings/App_DevExpress/IMPORT_App_DevExpress.h"
#include "framework/ScriptBindings/App_FastReport/IMPORT_App_FastReport.h"
#include "framework/ScriptBindings/App_Function/IMPORT_App_Function.h"

namespace {

// Units marked "not built yet" keep their place so the order stays the system's own;
// each gets its functions when its library exists.
const TUnitStartup kUnits[] = {
    {"App_Common", InitializeApp_Common, FinalizeApp_Common},
    {"App_Common_Views", InitializeApp_Common_Views, FinalizeApp_Common_Views}, // the core's widget hooks
    {"App_DAModel", InitializeApp_DAModel, FinalizeApp_DAModel},
    {"App_DevExpress", InitializeApp_DevExpress, FinalizeApp_DevExpress},
    {"App_Class", InitializeApp_Class,
     FinalizeApp_Class}, // cursors, wrappers, printers, pop-up editors, dialogs
    {"App_Report", InitializeApp_Report, FreeFastReport},     // RMB for report expressions; FastReport
    {"App_DAView", InitializeApp_DAView, FinalizeApp_DAView}, // the dictionary pop-up ("DictIME")
    {"App_BaseMain", nullptr, nullptr},                       // nothing to start
    {"App_Dev_Toolbar", nullptr, nullptr}, // nothing to start: the client makes the status bar
    {"App_Dev_OperationTree", InitializeApp_Dev_OperationTree, FinalizeApp_Dev_OperationTree},
    {"App_Dev_Main", nullptr, nullptr},   // nothing to start
    {"App_DevOptions", nullptr, nullptr}, // nothing to start
    {"App_LoggerImpl", InitializeApp_LoggerImpl, FinalizeApp_LoggerImpl},
    {"App_LoginForm", InitializeApp_LoginForm, FinalizeApp_LoginForm},       // numbered function 1
    {"OzyLibrary_Intf", InitializeOzyLibrary_Intf, FinalizeOzyLibrary_Intf}, // the twelve service proxies
    {"OzyClient_Classes", InitializeOzyClient_Classes, FinalizeOzyClient_Classes}, // connection, user
    // The unit's widget half: DevStatusBar and DevAlertWindow. After the core half, so that at the
    // end they go, as the application's components do, before the user and the connection.
    {"OzyClient_Classes_Views", InitializeOzyClient_Classes_Views, FinalizeOzyClient_Classes_Views},
    {"IMPORT_App_Function", InitializeIMPORT_App_Function, nullptr},            // script namespace
    {"IMPORT_App_Common", InitializeIMPORT_App_Common, nullptr},                // script namespace
    {"IMPORT_App_DAModel", InitializeIMPORT_App_DAModel, nullptr},              // script namespace
    {"IMPORT_App_DAView", InitializeIMPORT_App_DAView, nullptr},                // script namespace
    {"IMPORT_App_DevExpress", InitializeIMPORT_App_DevExpress, nullptr},        // script namespace
    {"IMPORT_App_Class", InitializeIMPORT_App_Class, nullptr},                  // script namespace
    {"IMPORT_App_FastReport", InitializeIMPORT_App_FastReport, nullptr},        // script namespace
    {"OzyClient_Clinic", InitializeOzyClient_Clinic, FinalizeOzyClient_Clinic}, // ClinFeePlugins
    // The unit's widget half: server-rendered printing for the outpatient print routines.
    {"OzyClient_Clinic_Views", InitializeOzyClient_Clinic_Views, FinalizeOzyClient_Clinic_Views},
    {"OzyClient_Hosp", InitializeOzyClient_Hosp, FinalizeOzyClient_Hosp}, // HospUnit: HospFeeHandlers, hooks
    // The unit's widget half: server-rendered printing for the inpatient print routines.
    {"OzyClient_Hosp_Views", InitializeOzyClient_Hosp_Views, FinalizeOzyClient_Hosp_Views},
    {"OzyClient_GYB", InitializeOzyClient_GYB, FinalizeOzyClient_GYB}, // GYBCore, the insurance engine
    // The unit's widget half: the engine's row picker ("参保信息") in the shared dictionary dialog.
    {"OzyClient_GYB_Views", InitializeOzyClient_GYB_Views, FinalizeOzyClient_GYB_Views},
    {"OzyClient_Organizer", InitializeOzyClient_Organizer, FinalizeOzyClient_Organizer}, // ClientOrganizer
    {"OzyClient_Plugin_Drug", InitializeOzyClient_Plugin_Drug, FinalizeOzyClient_Plugin_Drug}, // PluginDrug
    {"OzyClient_Plugin_Voice", nullptr, nullptr},             // not built yet: voice terminal
    {"WebSvr_Ozy", InitializeWebSvr_Ozy, FinalizeWebSvr_Ozy}, // outside SOAP declarations, never called
};

int g_started = 0; // how many table entries have run their Initialize

} // namespace

std::span<const TUnitStartup> UnitStartupTable()
{
    return kUnits;
}

void InitializeUnits()
{
    const auto units = UnitStartupTable();
    try {
        for (; g_started < int(units.size()); ++g_started) {
            if (units[g_started].Initialize)
                units[g_started].Initialize();
        }
    } catch (...) {
        FinalizeUnits();
        throw;
    }
}

void FinalizeUnits()
{
    const auto units = UnitStartupTable();
    while (g_started > 0) {
        --g_started;
        if (units[g_started].Finalize)
            units[g_started].Finalize();
    }
}
