#include "app/ProgramStart.h"

#include "app/Automation.h"
#include "app/QuitSignals.h"
#include "app/UnitStartup.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_LoginForm/views/LoginForm.h"
#include "simulators/GYBPlatform/GYBPlatformSimulator.h"
#include "simulators/MisPos/MisPosSimulator.h"

#include "platform/rtl/PostCall.h"
#include "platform/rtl/ui/Application.h"

#include <QWidget>
#include <QtGlobal>

int RunProgram(rtl::TApplication& app, const TMainWindowFactory& mainWindow)
{
    InitializeUnits();
    // The payment terminal's stand-in, when the configuration asks for it (the demo's does).
    std::unique_ptr<TMisPosSimulator> misPos = InstallMisPosSimulator(AppCore ? AppCore->Config() : nullptr);
    std::shared_ptr<TGYBPlatform> gyb;
    int rc = 0;
    try {
        // The insurance platform's stand-in behind the security control, likewise (a damaged
        // state file raises here, with the units shut down below).
        gyb = InstallGYBSimulator(AppCore ? AppCore->Config() : nullptr);
        app.SetTitle(QStringLiteral("晨曦诊务(OZY)"));
        InstallQuitSignals(&app);
        InstallAutomation();
        std::unique_ptr<QObject> window;
        if (LoginDialog(OzyUser)) {
            window = mainWindow(app);
            if (app.MainForm())
                rtl::PostCall(app.MainForm(), [] { RunAutomationOperations(); });
            // Lets an unattended run (tests, smoke checks) start and end the program cleanly.
            if (qEnvironmentVariableIntValue("OZY_QUIT_AFTER_START") == 1)
                rtl::PostCall(app.MainForm(), [&app] {
                    if (QWidget* form = app.MainForm())
                        form->close();
                });
            rc = app.Run();
        }
        window.reset(); // the main window goes before any unit shuts down
    } catch (...) {
        RemoveMisPosSimulator(misPos.get());
        RemoveGYBSimulator(gyb);
        FinalizeUnits();
        throw;
    }
    RemoveMisPosSimulator(misPos.get());
    RemoveGYBSimulator(gyb);
    FinalizeUnits();
    return rc;
}
