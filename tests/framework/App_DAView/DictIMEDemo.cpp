// The dictionary pop-up over the reference server, for screenshots: the server runs in
// process on a fresh SQLite database with the demo set and listens on a loopback port; the
// client logs in over TCP, opens the orders ("Demo_Order") with the item name looked up in
// the drug dictionary ("Dict_Drug"), and puts the focus on the item name of a form or of the
// grid's first row, so that typed letters open the dictionary. Not part of the client.
//
//   dict_ime_demo [form|grid] [letters]
//
// With letters, the demo types them itself once the window shows: the first into the field
// (it opens the dictionary), the others into the dictionary's filter edit.

#include "core/OzyServer.h"
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/dbeditors/DBCustomEdit.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "tests/server/support/ServerClient.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString kind = app.arguments().value(1, QStringLiteral("form"));
    const QString letters = app.arguments().value(2);

    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    auto core = std::make_unique<TAppCore>(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();
    PopupEditorWrapper = new TPopupEditorWrapper;
    InitializeApp_DAView();

    ozyserver::ServerSettings settings;
    settings.ServerName = QStringLiteral("演示服务器");
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = QStringLiteral("demo-Pass-1");
    settings.Port = 0;
    settings.Database.Kind = ozyserver::DatabaseKind::SQLite;
    settings.Database.File = tmp.filePath(QStringLiteral("demo.db"));
    ozyserver::OzyServer server(settings);
    server.Open();
    server.Listen();

    TDataConnection connection(nullptr, QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port()));
    connection.SetLoginServiceName(QStringLiteral("OzyService_Login"));
    const QString reply = connection.Login(testsupport::LoginText(settings.DemoUser, settings.DemoPassword));
    if (!testsupport::HasOkLine(reply.split(QStringLiteral("\r\n")))) {
        std::fprintf(stderr, "login refused: %s\n", qPrintable(reply));
        return 1;
    }
    TDataContainer container;
    DataContainer = &container;
    for (const char* name : {"Demo_Order", "Dict_Drug"})
        container.RegisterData(&connection, QStringLiteral("OzyService_System"), QString::fromLatin1(name), 0,
                               QString());
    TCustomData* orders = container.Items(QStringLiteral("Demo_Order"));
    // The item is a drug looked up by its name or pinyin code.
    da::TDAAttributes& item = orders->FieldCustomAttributes(QStringLiteral("ItemName"));
    item.Add(QStringLiteral("IME.DictName=Dict_Drug"));
    item.Add(QStringLiteral("IME.GetValueField=DrugName"));
    orders->Open();
    orders->Source()->SetAutoEdit(true);

    std::unique_ptr<QWidget> window;
    QPointer<QWidget> focusTarget;
    if (kind == QLatin1String("grid")) {
        auto* view = CreateView<TTableGridDataView>(nullptr);
        view->SetViewData(orders);
        view->SetAutoEdit(true);
        window.reset(view);
        TcxGridDBTableView* grid = view->TableView();
        QTableView* site = grid->Site();
        // The orders' view groups by office: open the groups and take the first order (the row
        // under the first group row), so typing reaches a cell.
        QTimer::singleShot(150, site, [grid, site] {
            grid->DataController()->FullExpand();
            for (int c = 0; c < grid->ColumnCount(); ++c)
                if (grid->Columns(c)->FieldName() == QLatin1String("ItemName"))
                    site->setCurrentIndex(site->model()->index(1, grid->Columns(c)->ModelColumn()));
        });
        focusTarget = site;
    } else {
        window = std::make_unique<QWidget>();
        window->setFont(DevExpress->EditFont());
        auto* pageLayout = new QVBoxLayout(window.get());
        auto* layout = new TdxLayoutControl(window.get());
        layout->SetLookAndFeel(DevExpress->dxLayoutPage());
        pageLayout->addWidget(layout);
        TdxLayoutGroup* form = layout->CreateGroup(QStringLiteral("医嘱"));
        DevExpress->BuildFormView2(form, orders->Source(),
                                   {QStringLiteral("OrderID"), QStringLiteral("PatientName"),
                                    QStringLiteral("DeptName"), QStringLiteral("ItemName"),
                                    QStringLiteral("Quantity"), QStringLiteral("Amount")},
                                   0, false);
        for (auto* edit : window->findChildren<TcxCustomEdit*>())
            if (edit->DataBinding()->DataField() == QLatin1String("ItemName"))
                focusTarget = edit->InnerControl();
        pageLayout->addStretch();
    }
    window->setWindowTitle(QStringLiteral("医嘱 - 药品字典输入"));
    window->resize(900, 560);
    window->move(40, 30);
    window->show();
    QTimer::singleShot(300, window.get(), [focusTarget] {
        if (focusTarget) {
            focusTarget->activateWindow();
            focusTarget->setFocus();
        }
    });
    const auto type = [](QWidget* target, QChar letter) {
        if (!target)
            return;
        const int key =
            letter.isLetter() ? Qt::Key_A + (letter.toLower().unicode() - u'a') : letter.unicode();
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(letter)));
        QCoreApplication::postEvent(target,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(letter)));
    };
    if (!letters.isEmpty()) {
        QTimer::singleShot(1000, window.get(), [=] { type(focusTarget, letters.at(0)); });
        // Runs inside the dictionary's modal loop.
        QTimer::singleShot(1800, window.get(), [=] {
            for (int i = 1; i < letters.size(); ++i)
                type(QApplication::focusWidget(), letters.at(i));
        });
    }
    const int code = app.exec();
    window.reset();
    FinalizeApp_DAView();
    delete PopupEditorWrapper;
    DataContainer = nullptr;
    FinalizeApp_DevExpress();
    return code;
}
