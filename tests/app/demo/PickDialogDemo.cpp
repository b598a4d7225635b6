// Shows one of the doctor stations' pick dialogs against the reference server's demo data: the
// server runs in process on a fresh SQLite database with the demo set, the client logs in
// through the in-process channel as a clinic doctor (mode 1, mz01) or a ward doctor (mode 2,
// ys01) and executes the dialog; each choice (double click) is printed. For looking at the
// dialogs; not part of the client.
//
//   pick_dialog_demo fee|recipe 1|2

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"
#include "client/OzyClient_Base/views/BaseRecipeGroupDialog.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"
#include "core/OzyServer.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("ozy-demo");

int Usage()
{
    std::fprintf(stderr, "usage: pick_dialog_demo fee|recipe 1|2\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString kind = args.value(0);
    const int mode = args.value(1).toInt();
    if ((kind != QLatin1String("fee") && kind != QLatin1String("recipe")) || (mode != 1 && mode != 2))
        return Usage();

    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    auto core = std::make_unique<TAppCore>(tmp.path() + QStringLiteral("/bin/demo"));
    InitializeApp_DevExpress();
    InitializeOzyLibrary_Intf();

    ozyserver::ServerSettings settings;
    settings.ServerName = QStringLiteral("演示服务器");
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = kPassword;
    settings.Port = 0;
    settings.Database.Kind = ozyserver::DatabaseKind::SQLite;
    settings.Database.File = tmp.filePath(QStringLiteral("demo.db"));
    ozyserver::OzyServer server(settings);
    server.Open();

    TDataConnection connection(nullptr, QString());
    connection.SetLoginServiceName(QStringLiteral("OzyService_Login"));
    connection.SetSystemServiceName(QStringLiteral("OzyService_System"));
    connection.ConnectLocalServer(&server.LocalServer());
    connection.RegisterDataService(QStringLiteral("OzyService_Base"),
                                   TCustomDataService::ClassOf<TOzyBaseService>());
    OzyConnection = &connection;
    auto user = std::make_unique<TOzyUser>(&connection);
    OzyUser = user.get();
    user->DoLogin(mode == 1 ? QStringLiteral("mz01") : QStringLiteral("ys01"), kPassword);

    int code = 0;
    // Start on the first second-level type, so that the lists show something.
    auto firstSecondLevel = [](TcdBaseRecipeType* types) {
        for (types->First(); !types->Eof() && types->RecTypeID().size() < 4;)
            types->Next();
    };
    if (kind == QLatin1String("fee")) {
        std::unique_ptr<TBaseFeeGroupDialog> dialog(TBaseFeeGroupDialog::Create(nullptr, mode));
        dialog->OnSelected = [&](QObject*) {
            std::printf("选择: 组合 %d (类别 %s)\n", dialog->GroupMaster()->GroupID(),
                        qPrintable(dialog->RecipeType()->RecTypeID()));
            std::fflush(stdout);
        };
        firstSecondLevel(dialog->RecipeType());
        const bool ok = dialog->Execute();
        std::printf("%s, 备注=%s, 标志=%d\n", ok ? "OK" : "关闭", qPrintable(dialog->ApplyMemo()),
                    dialog->ExtendSign());
    } else {
        std::unique_ptr<TBaseRecipeGroupDialog> dialog(TBaseRecipeGroupDialog::Create(nullptr, mode));
        dialog->OnSelected = [&](QObject*) {
            std::printf("选择: 处方 %s (类别 %s)\n", qPrintable(dialog->GroupID()),
                        qPrintable(dialog->RecipeType()->RecTypeID()));
            std::fflush(stdout);
        };
        firstSecondLevel(dialog->RecipeType());
        const bool ok = dialog->Execute();
        std::printf("%s, 空白处方=%d, 处方=%s, 标志=%d, 参保类型=%d\n", ok ? "OK" : "关闭",
                    int(dialog->BlankRecipe()), qPrintable(dialog->GroupID()), dialog->ExtendSign(),
                    dialog->YBExtendSign());
    }
    OzyUser = nullptr;
    user.reset();
    OzyConnection = nullptr;
    FinalizeOzyLibrary_Intf();
    FinalizeApp_DevExpress();
    return code;
}
