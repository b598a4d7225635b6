#pragma once
// The client half of a loopback benchmark: an installation under ARoot with its folders, the
// application core, the framework and class units, and the connection aimed at the reference
// server's port with the system service registered. The caller then initialises its module and
// registers the module's services and data, as the organizer would.

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include <QDir>
#include <QString>

#include <memory>

// ARoot ends with a slash; the core is freed by the caller after the run.
inline std::unique_ptr<TAppCore> StartClientBenchApp(const QString& ARoot, int APort)
{
    for (const char* sub : {"bin", "log", "image", "data", "user", "temp"})
        QDir().mkpath(ARoot + QLatin1String(sub));
    auto core = std::make_unique<TAppCore>(ARoot + QStringLiteral("bin/ozy"));
    InitializeApp_DAModel();
    InitializeApp_DevExpress();
    InitializeApp_Class();
    InitializeApp_DAView();
    InitializeOzyLibrary_Intf();
    InitializeOzyClient_Classes();
    InitializeOzyClient_Classes_Views();
    OzyConnection->SetTargetUrl(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(APort));
    OzySysService = static_cast<TOzySysService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
    return core;
}
