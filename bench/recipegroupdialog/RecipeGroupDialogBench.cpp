// End-to-end timings of the agreed-prescription pick dialog (outpatient mode, the clinic doctor
// mz01) against the reference server in process on SQLite, with 50 recipe types, 2,000
// prescriptions and 20,000 lines:
// - first Execute: the dialog made and built (recipe types, prescriptions and lines read) and
//   shown;
// - later Execute: the same dialog shown again;
// - tree move: the recipe types moved to the next second-level type until the new prescription
//   list (and the first one's lines) is shown.
// Each is run --runs times (default 9); the medians are printed with the first cold run.
//
//   bench_recipe_group_dialog [--runs N]

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/views/BaseRecipeGroupDialog.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"
#include "core/OzyServer.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/dataaccess/DADataTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-Pass-1");
constexpr int kTypes = 50, kGroups = 2000, kLinesPerGroup = 10;

void Fill(ozyserver::Database& db)
{
    db.Exec(QStringLiteral("DELETE FROM Base_RecipeGroupDetail"));
    db.Exec(QStringLiteral("DELETE FROM Base_RecipeGroupMaster"));
    db.Exec(QStringLiteral("DELETE FROM Base_FeeGroupDetail"));
    db.Exec(QStringLiteral("DELETE FROM Base_FeeGroupMaster"));
    db.Exec(QStringLiteral("DELETE FROM Base_RecipeType"));
    // Two roots and 48 second-level types, western and herbal.
    QStringList types, children;
    types << QStringLiteral("('10', '西药', '10', 0, '4001')")
          << QStringLiteral("('11', '中草药', '11', 0, '4001')");
    for (int i = 0; i < kTypes - 2; ++i) {
        const QString root = i % 2 ? QStringLiteral("11") : QStringLiteral("10");
        const QString id = root + QStringLiteral("%1").arg(i / 2 + 1, 2, 10, QLatin1Char('0'));
        children << id;
        types << QStringLiteral("('%1', '类别%1', '%2', 0, '4001')").arg(id, root);
    }
    db.Exec(QStringLiteral(
                "INSERT INTO Base_RecipeType (RecTypeID, RecType, RootRecTypeID, UseArea, ExecOfficeID) "
                "VALUES ") +
            types.join(u','));
    // Shared, the internal clinic's and the surgical clinic's, in turn within each type.
    const QString offices[] = {QString(), QStringLiteral("1001"), QStringLiteral("1002")};
    for (int first = 1; first <= kGroups; first += 200) {
        QStringList masters, lines;
        for (int g = first; g < first + 200; ++g) {
            const QString type = children[g % children.size()];
            masters << QStringLiteral("(%1, '%2', '协定处方%1', 'XDCF%1', '%3', '', 7, '', '', 'admin')")
                           .arg(g)
                           .arg(type, offices[(g / children.size()) % 3]);
            for (int l = 1; l <= kLinesPerGroup; ++l)
                lines << QStringLiteral("(%1, %2, %3, %4, 2, 10)")
                             .arg((g - 1) * kLinesPerGroup + l)
                             .arg(g)
                             .arg(l)
                             .arg((g * 7 + l) % 400 + 1);
        }
        db.Exec(QStringLiteral("INSERT INTO Base_RecipeGroupMaster (GroupID, RecTypeID, GroupName, IME_PY, "
                               "OfficeID, OfficeName, Quan, ExtendSign, Memo, OpID) VALUES ") +
                masters.join(u','));
        db.Exec(QStringLiteral(
                    "INSERT INTO Base_RecipeGroupDetail (DetailID, GroupID, SeqID, FeeID, Quan, ZYQuan) "
                    "VALUES ") +
                lines.join(u','));
    }
}

// Runs the dialog modally until it has been shown and its events handled; the time from the
// call to that moment, in ms.
double ExecuteToShown(TBaseRecipeGroupDialog* dialog, QElapsedTimer& clock)
{
    double shown = -1;
    QTimer::singleShot(0, dialog, [&] {
        QApplication::processEvents();
        shown = double(clock.nsecsElapsed()) / 1e6;
        dialog->DialogCancelClick();
    });
    dialog->Execute();
    return shown;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runIndex = int(args.indexOf(QStringLiteral("--runs")));
    const int runs = runIndex >= 0 ? std::max(1, args.value(runIndex + 1).toInt()) : 9;

    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + QStringLiteral("/bin"));
    auto core = std::make_unique<TAppCore>(tmp.path() + QStringLiteral("/bin/bench"));
    InitializeApp_DevExpress();
    InitializeOzyLibrary_Intf();

    ozyserver::ServerSettings settings;
    settings.ServerName = QStringLiteral("基准服务器");
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = kPassword;
    settings.Port = 0;
    settings.Database.Kind = ozyserver::DatabaseKind::SQLite;
    settings.Database.File = tmp.filePath(QStringLiteral("bench.db"));
    ozyserver::OzyServer server(settings);
    server.Open();
    Fill(server.GetDatabase());

    TDataConnection connection(nullptr, QString());
    connection.SetLoginServiceName(QStringLiteral("OzyService_Login"));
    connection.SetSystemServiceName(QStringLiteral("OzyService_System"));
    connection.ConnectLocalServer(&server.LocalServer());
    connection.RegisterDataService(QStringLiteral("OzyService_Base"),
                                   TCustomDataService::ClassOf<TOzyBaseService>());
    OzyConnection = &connection;
    auto* user = new TOzyUser(&connection);
    OzyUser = user;
    user->DoLogin(QStringLiteral("mz01"), kPassword);

    std::vector<double> first, later, move;
    double cold = 0;
    int listed = 0, lines = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TBaseRecipeGroupDialog> dialog(TBaseRecipeGroupDialog::Create(nullptr, 1));
        const double f = ExecuteToShown(dialog.get(), clock);
        if (run == 0)
            cold = f;
        else
            first.push_back(f);
        clock.restart();
        later.push_back(ExecuteToShown(dialog.get(), clock));

        // A move to the next second-level type, shown.
        dialog->show();
        QApplication::processEvents();
        TcdBaseRecipeType* types = dialog->RecipeType();
        types->First();
        types->Next(); // the first second-level type
        QApplication::processEvents();
        clock.restart();
        types->Next();
        if (types->RecTypeID().size() < 4)
            types->Next();
        QApplication::processEvents();
        move.push_back(double(clock.nsecsElapsed()) / 1e6);
        listed = dialog->GroupMaster()->RecordCount();
        lines = dialog->GroupDetail()->RecordCount();
        dialog->hide();
    }
    if (first.empty())
        first.push_back(cold);
    std::printf("agreed-prescription dialog, SQLite, %d recipe types, %d prescriptions, %d lines, %d runs, "
                "%d cores\n",
                kTypes, kGroups, kGroups * kLinesPerGroup, runs, QThread::idealThreadCount());
    std::printf("  first Execute to shown (cold, run 1): %8.1f ms\n", cold);
    std::printf("  first Execute to shown, median:       %8.1f ms  (target < 500)\n", Median(first));
    std::printf("  later Execute to shown, median:       %8.1f ms  (target < 100)\n", Median(later));
    std::printf("  tree move to the list shown, median:  %8.1f ms  (target < 150)\n", Median(move));
    std::printf("  after the move: %d prescriptions listed (the office's and the shared), %d lines\n", listed,
                lines);
    OzyUser = nullptr;
    delete user;
    OzyConnection = nullptr;
    FinalizeOzyLibrary_Intf();
    FinalizeApp_DevExpress();
    return 0;
}
