// Shows the demo prescription lines ("Demo_RecipeLine") of the reference server in a table grid
// data view wrapped for grouping: the "组" column draws each group's number and bracket, the
// header's "自动分组" button (F12) groups every line taken out of its group, and Ctrl+0 to Ctrl+9
// (or the button's menu) put the selected lines into a group. The server runs in process on a
// fresh SQLite database with the demo set. For looking at the wrappers; not part of the client.
//
//   recipe_group_demo [select]
//
// An outpatient-number edit in the header row shows the serial-number wrapper: "12", Enter
// prints today's number.
// "select" selects the last three lines, so a screenshot can show them before a key.

#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"
#include "core/OzyServer.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"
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
    const QString logicalName = QStringLiteral("Demo_RecipeLine");
    container.RegisterData(&connection, QStringLiteral("OzyService_System"), logicalName, 0, QString());
    TCustomData* data = container.Items(logicalName);

    std::unique_ptr<TTableGridDataView> view(CreateView<TTableGridDataView>(nullptr));
    view->SetCaption(data->Description());
    view->SetDataEditing(true);
    view->SetViewData(data);
    view->EnableMultiSelect();

    // The client's wrapper is the foundation's global; the demo makes its own of that name.
    TRecipeGroupWrapper wrapper;
    wrapper.setObjectName(QStringLiteral("RecipeGroup"));
    wrapper.WrapView(view.get());

    // The outpatient-number edit in the header row: a few digits and Enter complete today's
    // number (date kind 3, sequence of 4), which the demo prints.
    TSerialIDWrapper serialWrapper(nullptr);
    serialWrapper.setObjectName(QStringLiteral("SerialID"));
    auto* clinicNo = new TcxMaskEdit(view.get());
    serialWrapper.WrapEdit(clinicNo, 3, 4)->OnEntered = [clinicNo](QObject*) {
        std::printf("门诊号 %s\n", qPrintable(clinicNo->Text()));
        std::fflush(stdout);
    };
    view->ToolBarGroup()->CreateItem(clinicNo, QStringLiteral("门诊号:"));

    if (args.contains(QStringLiteral("select"))) {
        TcxGridDBDataController* controller = view->DataController();
        controller->ClearSelection();
        for (int record = data->Table()->ViewCount() - 3; record < data->Table()->ViewCount(); ++record) {
            controller->SetFocusedRecordIndex(record);
            controller->SelectRecord(record);
        }
    }
    view->resize(1000, 480);
    view->show();
    const int code = app.exec();
    view.reset();
    DataContainer = nullptr;
    FinalizeApp_DevExpress();
    return code;
}
