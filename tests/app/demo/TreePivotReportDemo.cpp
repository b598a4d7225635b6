// Shows the tree, pivot and report configuration data views over the reference server's
// demo tables, the server running in process on a fresh SQLite database. For looking at the
// views; not part of the client.
//
//   tree_pivot_report_demo [LogicalName | report]
//
// A logical name opens the data view its "DefaultViewType" chooses (Dict_Dept: the tree,
// Stat_DrugSales: the pivot); "report" opens the report configuration view, whose 打印 has the
// server render the current template and previews it (its print button writes a PDF when
// OZY_PDF_PRINTER_FOLDER names a folder). An unknown name prints the demo tables.

#include "core/OzyServer.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/ReportConfigView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Report/views/ReportModule.h"
#include "platform/remoting/RemoteService.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "tests/app/demo/DemoTables.h"
#include "tests/server/support/ServerClient.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("demo-Pass-1");

// A table view in a data view, for the report lists while no grid data view is registered.
class TDemoGridDataView : public TCustomDataView
{
    Q_OBJECT
public:
    explicit TDemoGridDataView(QObject* AOwner = nullptr) : TCustomDataView(AOwner) {}
    void SetViewData(TCustomData* AData) override
    {
        TCustomDataView::SetViewData(AData);
        if (AData)
            DevExpress->BuildTableView(m_grid, AData->Source());
    }

protected:
    void BuildControls() override
    {
        TCustomDataView::BuildControls();
        if (m_grid)
            return;
        m_grid = new TcxGridDBTableView(this);
        TdxLayoutItem* item = ContentGroup()->CreateItem(m_grid);
        item->SetAlignHorz(ahClient);
        item->SetAlignVert(avClient);
    }

private:
    QPointer<TcxGridDBTableView> m_grid;
};

// The report configuration view as the client prints from it: the server renders the current
// template with the parameter rows, the preview shows it (print, PDF and other exports).
class TDemoReportConfigView : public TReportConfigView
{
    Q_OBJECT
public:
    explicit TDemoReportConfigView(QObject* AOwner = nullptr) : TReportConfigView(AOwner) {}
    TDataConnection* Connection = nullptr;

    void DoPrintReport(QObject*) override
    {
        // A refusal is said, not lost: the demo has no application object to show it.
        try {
            Print();
        } catch (const std::exception& e) {
            QMessageBox::warning(this, QStringLiteral("打印"), rtl::ExceptionMessage(e));
        }
    }

private:
    void Print()
    {
        using namespace remoting;
        auto texts = [](const rtl::VariantArray& values) {
            QStringList out;
            for (const rtl::Variant& v : values)
                out << rtl::VarToStr(v);
            return out;
        };
        TRORemoteService service;
        service.ServiceName = QStringLiteral("OzyService_Report");
        service.Message = Connection->ROMessage();
        service.Channel = Connection->Channel();
        const Reply reply =
            service.Call(QStringLiteral("PrintReport"),
                         {Param{QStringLiteral("ReportName"), rtString, fIn, ReportName(), {}},
                          Param{QStringLiteral("ParamNames"), rtArray, fIn, texts(GetParamNameArray()),
                                QStringLiteral("StringArray")},
                          Param{QStringLiteral("ParamValues"), rtArray, fIn, texts(GetParamValueArray()),
                                QStringLiteral("StringArray")},
                          Param{QStringLiteral("Flag"), rtInteger, fIn, 0, {}},
                          Param{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}});
        QByteArray bytes;
        for (const Param& p : reply.Params)
            if (p.Name == QLatin1String("Result"))
                bytes = p.Value.toByteArray();
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        TReportModule module;
        module.PrintStream(stream, ReportName(), true);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString what = app.arguments().value(1, QStringLiteral("Dict_Dept"));

    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    new TAppCore(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();
    if (!FindDataViewClass(TDataViewType::dvGrid))
        RegisterDataViewClass(TDataViewType::dvGrid, DataViewClassOf<TDemoGridDataView>());

    ozyserver::ServerSettings settings;
    settings.ServerName = QStringLiteral("演示服务器");
    settings.DemoUser = kUser;
    settings.DemoPassword = kPassword;
    settings.Port = 0;
    settings.Database.Kind = ozyserver::DatabaseKind::SQLite;
    settings.Database.File = tmp.filePath(QStringLiteral("demo.db"));
    settings.ReportFolder = QStringLiteral(OZY_DEMO_REPORT_FOLDER);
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
    const QString service = QStringLiteral("OzyService_System");

    TBaseView* page = nullptr;
    if (what == QLatin1String("report")) {
        container.RegisterData(&connection, service, QStringLiteral("Misc_Report"), 0, QString());
        container.RegisterData(&connection, service, QStringLiteral("Misc_ReportParam"), 0, QString());
        auto* reports = CreateView<TDemoReportConfigView>(nullptr);
        reports->Connection = &connection;
        page = reports;
        page->SetCaption(QStringLiteral("报表配置"));
    } else {
        if (!demo::CheckTable(connection, service, what, "tree_pivot_report_demo [LogicalName|report]"))
            return 2;
        container.RegisterData(&connection, service, what, 0, QString());
        TCustomData* data = container.Items(what);
        TCustomDataView* view = GetDataViewClass(DataViewTypeOf(data)).Create(nullptr);
        view->SetDataEditing(true);
        view->SetViewData(data);
        view->SetCaption(data->Description());
        page = view;
    }
    page->resize(900, 560);
    page->show();
    const int code = app.exec();
    delete page;
    DataContainer = nullptr;
    return code;
}

#include "TreePivotReportDemo.moc"
