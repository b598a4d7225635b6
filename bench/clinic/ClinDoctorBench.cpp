// The doctor station end to end: the reference server on a loopback port (SQLite, demo data),
// the client's units the station needs connected over supertcp with the outpatient, system and
// base-data services and the shared tables made as the organizer makes them, the prescribing
// demo doctor logged in:
// - command 511 on a visit of 10 prescriptions: from the command until the prescriptions are
//   listed with the first one's lines and the station is painted (target < 300 ms);
// - an agreed prescription of 20 lines added: from the addition until the new prescription is
//   current with its 20 lines saved on the server (target < 500 ms).
// Each figure is the median (and the 90th percentile) of the runs. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_clin_doctor [runs]
#include "bench/support/ClientBenchApp.h"
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Base/core/BaseRecipeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/views/ClinDoctorStation.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/OzyServer.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HeapTuning.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
// The prescribing demo doctor who logs in; the inserted prescriptions name the same code as their
// doctor.
const QString kDoctor = QStringLiteral("mz02");

// Stores prefix plus password, so login checks cost only a string comparison.
class PlainHasher : public ozyserver::PasswordHasher
{
public:
    QString Hash(const QString& password) override { return QStringLiteral("plain$") + password; }
    bool Verify(const QString& stored, const QString& password) override
    {
        return stored == QStringLiteral("plain$") + password;
    }
};

using benchsupport::Ms;
using benchsupport::Stats;

// Reads the first column of the first row. It gives 0 when there is no row, and also for a NULL,
// as MAX on an empty table returns.
int Int(ozyserver::OzyServer& server, const QString& sql)
{
    QSqlQuery q = server.GetDatabase().Exec(sql);
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The run count defaults to 30 and is never below 3; a non-numeric argument makes atoi return
    // 0, which becomes 3.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
    rtl::ModalSeam::SetUnattended(true);

    QTemporaryDir dir;
    ozyserver::ServerSettings s;
    s.Database.File = dir.filePath(QStringLiteral("bench.db"));
    s.DemoUser = kAdmin;
    s.DemoPassword = kPassword;
    // Port 0 lets the listener choose a free port; StartClientBenchApp is handed the real one.
    s.Port = 0;
    s.ServerName = QStringLiteral("bench");
    ozyserver::OzyServer server(s, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();

    // A visit of mz02 with 10 prescriptions of 3 lines each, and a shared group of 20 lines.
    QSqlQuery visit = server.GetDatabase().Exec(
        QStringLiteral("SELECT MAX(ClinID) FROM Clin_Reg WHERE ClinID LIKE '%0003'"));
    // Empty when no visit matches, because the row's value is NULL.
    const QString clinID = visit.next() ? visit.value(0).toString() : QString();
    // Opened again after finish, the query would not hold the old snapshot.
    visit.finish(); // an open read would keep this connection on an old snapshot
    // The ids start 1000 above the current maxima, so they cannot collide with the demo rows.
    const int firstRecipe = Int(server, QStringLiteral("SELECT MAX(RecipeID) FROM Clin_RecMaster")) + 1000;
    int line = Int(server, QStringLiteral("SELECT MAX(RecDetailID) FROM Clin_RecDetail")) + 1000;
    // The visit's existing prescriptions are removed, so the later check can require exactly 10.
    server.GetDatabase().Exec(QStringLiteral("DELETE FROM Clin_RecMaster WHERE ClinID = '%1'").arg(clinID));
    // With l from 1 to 3 the lines take items 207, 208 and 209. In the 20-line group, every 4th
    // line takes item 1.
    const int items[] = {1, 207, 208, 209};
    for (int r = 0; r < 10; ++r) {
        server.GetDatabase().Exec(
            QStringLiteral(
                "INSERT INTO Clin_RecMaster (RecipeID, ClinID, RecTypeID, RecType, OfficeID, DoctorID, "
                "ExecOfficeID, CountOpID, RecTime, CheckSign, ChargeSign, ClinFeeID, RecMemo) VALUES (%1, "
                "'%2', '1001', '西药处方', '1002', 'mz02', '4001', 'mz02', CURRENT_TIMESTAMP, 0, 0, '', '')")
                .arg(firstRecipe + r)
                .arg(clinID));
        // Three lines each, which is what the open check expects of the first prescription.
        for (int l = 1; l <= 3; ++l)
            server.GetDatabase().Exec(
                QStringLiteral(
                    "INSERT INTO Clin_RecDetail (RecDetailID, RecipeID, SeqID, StatTypeID, FeeID, FeeName, "
                    "Specs, Quan, DayCount, SumPrice, CUnit, CPrice, ExecOfficeID) VALUES (%1, %2, %3, "
                    "'0101', %4, '药品', '', 1, 1, 0, '盒', 0, '4001')")
                    .arg(++line)
                    .arg(firstRecipe + r)
                    .arg(l)
                    .arg(items[l % 4]));
    }
    // The group id is one past the current maximum; the group is filed under prescription type
    // 1001, where the dialog looks for it below.
    const int group = Int(server, QStringLiteral("SELECT MAX(GroupID) FROM Base_RecipeGroupMaster")) + 1;
    server.GetDatabase().Exec(
        QStringLiteral("INSERT INTO Base_RecipeGroupMaster (GroupID, RecTypeID, GroupName, IME_PY, "
                       "OfficeID, OfficeName, Quan, ExtendSign, Memo, OpID) VALUES (%1, '1001', "
                       "'二十味', 'ESW', '', '', 1, '', '', 'admin')")
            .arg(group));
    // The detail ids continue from the current maximum, detail + 1 to detail + 20.
    const int detail = Int(server, QStringLiteral("SELECT MAX(DetailID) FROM Base_RecipeGroupDetail"));
    for (int i = 1; i <= 20; ++i)
        server.GetDatabase().Exec(
            QStringLiteral(
                "INSERT INTO Base_RecipeGroupDetail (DetailID, GroupID, SeqID, FeeID, Quan, ZYQuan, Usage, "
                "Frequency, Memo) VALUES (%1, %2, %3, %4, 1, 0, '口服', '每日三次', '')")
                .arg(detail + i)
                .arg(group)
                .arg(i)
                .arg(items[i % 4]));

    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    // The client core is kept until the end of main and reset last, after the finalize calls.
    auto core = StartClientBenchApp(root, server.Port());
    TActionUpdater::Instance().SetIdleUpdates(false);
    // Both services are registered on the global connection and kept in their globals before the
    // data units register.
    OzyClinService = static_cast<TOzyClinService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
    OzyBaseService = static_cast<TOzyBaseService*>(OzyConnection->RegisterDataService(
        OzyBaseServiceName, TCustomDataService::ClassOf<TOzyBaseService>()));
    RegisterClinicData(DataContainer);
    RegisterSystemData(DataContainer);
    RegisterBaseData(DataContainer);
    int rc = 0;
    std::unique_ptr<TClinDoctorStation> station;
    try {
        // A refusal throws, which the catch below turns into exit code 1 with the message.
        if (!OzyUser->DoLogin(kDoctor, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        std::printf("bench_clin_doctor: %d runs, %d cores, SQLite over loopback supertcp\n", runs,
                    QThread::idealThreadCount());
        station.reset(CreateView<TClinDoctorStation>(nullptr));
        station->resize(1200, 800);
        station->show();
        QApplication::processEvents();

        // Command 511, to the 10 prescriptions and the first one's lines painted.
        QElapsedTimer first;
        // The first open is timed on its own and left out of the statistics, because it also
        // fetches the schemas.
        first.start();
        station->DoExecute(ExecOpenByClinID, {clinID});
        // grab renders the station, so the painting is part of the measured time.
        station->grab();
        const double firstOpen = Ms(first);
        Stats open;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            station->DoExecute(ExecOpenByClinID, {clinID});
            QApplication::processEvents();
            station->grab();
            open.Add(Ms(t));
            // Checked after the time is taken: 10 prescriptions listed, and 3 lines for the
            // current one.
            if (station->RecMaster()->RecordCount() != 10 || station->RecDetail()->RecordCount() != 3)
                throw rtl::Exception(QStringLiteral("the visit was not shown"));
        }

        // An agreed prescription of 20 lines, each run taken away again untimed.
        TClinRecMasterView* list = station->RecMasterView();
        // Must succeed before the group dialog is used.
        if (!list->CheckDoctor())
            throw rtl::Exception(QStringLiteral("no doctor record"));
        TBaseRecipeGroupDialog* dialog = list->RecipeGroupDialog();
        // Locate moves each list's current record onto the type and the group that AddRecipeGroup
        // will use.
        if (!dialog->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("1001")) ||
            !dialog->GroupMaster()->Locate(QStringLiteral("GroupID"), group))
            throw rtl::Exception(QStringLiteral("the group is not listed"));
        // Left unchecked for every run.
        dialog->MergeBox()->setChecked(false);
        Stats add;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            list->AddRecipeGroup();
            QApplication::processEvents();
            add.Add(Ms(t));
            // The current prescription after the addition is the new one; its id drives the check
            // and the cleanup.
            const int recipe = station->RecMaster()->AsInteger(QStringLiteral("RecipeID"));
            // The line count is read from the server, so the 20 lines must have been saved there
            // and not only shown.
            if (Int(server,
                    QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = %1").arg(recipe)) !=
                20)
                throw rtl::Exception(
                    QStringLiteral("prescription %1 has not its 20 lines (%2 in the group, %3 shown)")
                        .arg(recipe)
                        .arg(Int(server,
                                 QStringLiteral("SELECT COUNT(*) FROM Clin_RecDetail WHERE RecipeID = %1")
                                     .arg(recipe)))
                        .arg(station->RecDetail()->RecordCount()));
            // Untimed cleanup: the lines first, then the prescription. OpenPatient then refreshes
            // the station, so each run starts from the same 10 prescriptions.
            server.GetDatabase().Exec(
                QStringLiteral("DELETE FROM Clin_RecDetail WHERE RecipeID = %1").arg(recipe));
            server.GetDatabase().Exec(
                QStringLiteral("DELETE FROM Clin_RecMaster WHERE RecipeID = %1").arg(recipe));
            station->OpenPatient(clinID);
        }

        // Printed apart from the medians, since it includes the schema fetch.
        std::printf("  %-50s %8.1f ms\n", "first 511 (schemas fetched)", firstOpen);
        std::printf("  %-50s %8.1f ms median %8.1f ms p90   (target < 300)\n",
                    "511 to 10 prescriptions with lines, painted", open.Quantile(0.5), open.Quantile(0.9));
        std::printf("  %-50s %8.1f ms median %8.1f ms p90   (target < 500)\n",
                    "agreed prescription of 20 lines added", add.Quantile(0.5), add.Quantile(0.9));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_clin_doctor: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    // The station is destroyed before the modules it uses are finalized.
    station.reset();
    FreeClinicNoDialog();
    FinalizeOzyClient_Classes_Views();
    FinalizeOzyClient_Classes();
    FinalizeOzyLibrary_Intf();
    FinalizeApp_DAView();
    FinalizeApp_Class();
    FinalizeApp_DevExpress();
    FinalizeApp_DAModel();
    core.reset();
    return rc;
}
