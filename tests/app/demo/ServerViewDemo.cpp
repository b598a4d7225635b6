// Shows one logical table of the reference server's demo data on screen, the way the client
// builds it: the server runs in process on a fresh SQLite database with the demo set, the
// client logs in through the in-process channel and opens the table by its logical name.
// For looking at views and forms; not part of the client.
//
//   server_view_demo [LogicalName] [form|grid|band|card|tree|chart|pivot]
//
// Without a kind, the table's "DefaultViewType" chooses (a table view when it has none).

#include "core/OzyServer.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/chartview/ChartView.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/pivotgrid/PivotGrid.h"
#include "platform/widgets/tableview/BandedTableView.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"
#include "tests/app/demo/DemoTables.h"
#include "tests/server/support/ServerClient.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("demo-Pass-1");

// An edit form of every field, laid out by the view builder from the field attributes.
QWidget* FormOf(TCustomData* data)
{
    auto* page = new QWidget;
    page->setFont(DevExpress->EditFont());
    auto* pageLayout = new QVBoxLayout(page);
    auto* layout = new TdxLayoutControl(page);
    layout->SetLookAndFeel(DevExpress->dxLayoutPage());
    pageLayout->addWidget(layout);
    TdxLayoutGroup* form = layout->CreateGroup(data->LogicalName());
    QStringList names;
    for (int i = 0; i < data->Table()->FieldCount(); ++i)
        names.append(data->Table()->Fields(i)->Name());
    DevExpress->BuildFormView2(form, data->Source(), names, 0, false);
    return page;
}

// The view of that kind, built by the view builder over the data's source.
QWidget* ViewOf(TCustomData* data, const QString& kind)
{
    da::TDADataSource* source = data->Source();
    if (kind == QLatin1String("band")) {
        auto* view = new TcxGridDBBandedTableView;
        DevExpress->BuildBandView(view, source);
        return view;
    }
    if (kind == QLatin1String("card")) {
        auto* view = new TcxGridDBCardView;
        DevExpress->BuildCardView(view, source);
        return view;
    }
    if (kind == QLatin1String("tree")) {
        auto* view = new TcxDBTreeList;
        DevExpress->BuildTreeView(view, source);
        return view;
    }
    if (kind == QLatin1String("chart")) {
        auto* view = new TcxGridDBChartView;
        DevExpress->BuildChartView(view, source);
        return view;
    }
    if (kind == QLatin1String("pivot")) {
        auto* view = new TcxDBPivotGrid;
        DevExpress->BuildPivotGrid(view, source);
        return view;
    }
    if (kind == QLatin1String("form"))
        return FormOf(data);
    auto* view = new TcxGridDBTableView;
    DevExpress->BuildTableView(view, source);
    return view;
}

QString KindOf(TCustomData* data)
{
    const QString type =
        data->Table()->CustomAttributes().Values(QStringLiteral("DefaultViewType")).trimmed();
    if (type == QLatin1String("dvBand"))
        return QStringLiteral("band");
    if (type == QLatin1String("dvCard"))
        return QStringLiteral("card");
    if (type == QLatin1String("dvTree"))
        return QStringLiteral("tree");
    if (type == QLatin1String("dvChart"))
        return QStringLiteral("chart");
    if (type == QLatin1String("dvPivot"))
        return QStringLiteral("pivot");
    if (type == QLatin1String("dvForm"))
        return QStringLiteral("form");
    return QStringLiteral("grid");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString logicalName = args.value(0, QStringLiteral("Demo_Patient"));

    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    new TAppCore(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();

    ozyserver::ServerSettings settings;
    settings.ServerName = QStringLiteral("演示服务器");
    settings.DemoUser = kUser;
    settings.DemoPassword = kPassword;
    settings.Port = 0;
    settings.Database.Kind = ozyserver::DatabaseKind::SQLite;
    settings.Database.File = tmp.filePath(QStringLiteral("demo.db"));
    ozyserver::OzyServer server(settings);
    server.Open();

    TDataConnection connection(nullptr, QString());
    connection.SetLoginServiceName(QStringLiteral("OzyService_Login"));
    connection.ConnectLocalServer(&server.LocalServer());
    const QString reply = connection.Login(testsupport::LoginText(kUser, kPassword));
    if (!testsupport::HasOkLine(reply.split(QStringLiteral("\r\n")))) {
        std::fprintf(stderr, "login refused: %s\n", qPrintable(reply));
        return 1;
    }
    TDataContainer container;
    DataContainer = &container;
    if (!demo::CheckTable(connection, QStringLiteral("OzyService_System"), logicalName,
                          "server_view_demo [LogicalName] [form|grid|band|card|tree|chart|pivot]"))
        return 2;
    container.RegisterData(&connection, QStringLiteral("OzyService_System"), logicalName, 0, QString());
    TCustomData* data = container.Items(logicalName);
    data->Open();

    QWidget* page = ViewOf(data, args.size() > 1 ? args.at(1) : KindOf(data));
    page->setWindowTitle(logicalName);
    page->resize(900, 560);
    page->show();
    const int code = app.exec();
    delete page;
    DataContainer = nullptr;
    return code;
}
