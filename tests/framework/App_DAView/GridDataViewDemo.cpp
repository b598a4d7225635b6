// Shows one logical table of the reference server's demo data in a grid data view, the way
// the client opens it: the server runs in process on a fresh SQLite database with the demo
// set, the client logs in through the in-process channel and binds the table by its logical
// name. For looking at the views; not part of the client.
//
//   grid_data_view_demo [LogicalName] [grid|card|chart] [filter text]

#include "core/OzyServer.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "tests/server/support/ServerClient.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString logicalName = args.value(0, QStringLiteral("Demo_Order"));
    const QString kind = args.value(1, QStringLiteral("grid"));

    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    auto core = std::make_unique<TAppCore>(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();

    ozyserver::ServerSettings settings;
    settings.ServerName = QStringLiteral("演示服务器");
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = QStringLiteral("demo-Pass-1");
    settings.Port = 0;
    settings.Database.Kind = ozyserver::DatabaseKind::SQLite;
    settings.Database.File = tmp.filePath(QStringLiteral("demo.db"));
    ozyserver::OzyServer server(settings);
    server.Open();

    TDataConnection connection(nullptr, QString());
    connection.SetLoginServiceName(QStringLiteral("OzyService_Login"));
    connection.ConnectLocalServer(&server.LocalServer());
    const QString reply = connection.Login(testsupport::LoginText(settings.DemoUser, settings.DemoPassword));
    if (!testsupport::HasOkLine(reply.split(QStringLiteral("\r\n")))) {
        std::fprintf(stderr, "login refused: %s\n", qPrintable(reply));
        return 1;
    }
    TDataContainer container;
    DataContainer = &container;
    container.RegisterData(&connection, QStringLiteral("OzyService_System"), logicalName, 0, QString());
    TCustomData* data = container.Items(logicalName);

    const TDataViewType type = kind == QLatin1String("band")    ? TDataViewType::dvBand
                               : kind == QLatin1String("card")  ? TDataViewType::dvCard
                               : kind == QLatin1String("chart") ? TDataViewType::dvChart
                                                                : TDataViewType::dvGrid;
    std::unique_ptr<TCustomDataView> view(GetDataViewClass(type).Create(nullptr));
    view->SetCaption(data->Description());
    view->SetDataEditing(true);
    view->SetViewData(data);
    if (args.size() > 2)
        view->SetFilterText(args.at(2));
    view->resize(1000, 600);
    view->show();
    const int code = app.exec();
    view.reset();
    DataContainer = nullptr;
    FinalizeApp_DevExpress();
    return code;
}
