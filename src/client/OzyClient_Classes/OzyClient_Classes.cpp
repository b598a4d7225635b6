#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include <algorithm>

TDataConnection* OzyConnection = nullptr;
TUser* OzyUser = nullptr;

void InitializeOzyClient_Classes()
{
    // 1. Numbered functions 0x101 and 0x102 (InputClinicNo): registered here once the
    //    outpatient-number dialog exists.
    // 2. CustomDataPrintProc := PrintCustomData: set here once server-rendered printing exists.
    // 3. DevStatusBar, then DevAlertWindow (owner: the application object): made by the
    //    widget half of this unit (views/OzyClientViews.h), which starts right after this one.

    // 4. The connection on the default target, with the service names of this server.
    OzyConnection = new TDataConnection(nullptr, OzyDefaultTargetUrl);
    OzyConnection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
    OzyConnection->SetSystemServiceName(QStringLiteral("OzyService_System"));
    DataConnection = OzyConnection;

    // 5. The user on that connection.
    OzyUser = new TUser(OzyConnection);

    // 6. SerialIDWrapper ("SerialID") and RecipeGroupWrapper ("RecipeGroup"): created here
    //    once the two edit wrappers exist.
}

void FinalizeOzyClient_Classes()
{
    if (OzyConnection) {
        // The user logs out as it goes; a server that is gone must not hold up the exit.
        remoting::ChannelOptions options = OzyConnection->ChannelOptions();
        options.ConnectTimeoutMs = std::min(options.ConnectTimeoutMs, OzyExitLogoutTimeoutMs);
        options.CallTimeoutMs = std::min(options.CallTimeoutMs, OzyExitLogoutTimeoutMs);
        OzyConnection->SetChannelOptions(options);
    }
    delete OzyUser;
    OzyUser = nullptr;
    if (DataConnection == OzyConnection)
        DataConnection = nullptr;
    delete OzyConnection;
    OzyConnection = nullptr;
    // The edit wrappers go here once they exist.
}
