// The client program: units start in their fixed order, the application gets its title,
// the program's window runs the message loop, and the units shut down in reverse.

#include "app/LogWindowShell.h"
#include "app/UnitStartup.h"

#include "framework/App_Common/views/BaseView.h"
#include "platform/gui/FontSubstitutions.h"
#include "platform/rtl/PostCall.h"
#include "platform/rtl/ui/Application.h"

#include <QtGlobal>

#include <cstdio>

int main(int argc, char** argv)
{
    rtl::TApplication app(argc, argv);
    // The fonts the screens and templates name ("宋体", "Tahoma" ...) map to installed ones.
    gui::InstallFontSubstitutions();
    int rc = 0;
    try {
        InitializeUnits();
        app.SetTitle(QStringLiteral("晨曦诊务(OZY)"));
        {
            TLogWindowShell shell(app);
            shell.Show();
            // Lets an unattended run (tests, smoke checks) start and end the program cleanly.
            if (qEnvironmentVariableIntValue("OZY_QUIT_AFTER_START") == 1)
                rtl::PostCall(shell.Window(), [&shell] { shell.Window()->close(); });
            rc = app.Run();
        } // the window goes before any unit shuts down
        FinalizeUnits();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FinalizeUnits();
        return 1;
    }
    return rc;
}
