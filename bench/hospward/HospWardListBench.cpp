// The ward list end to end: the reference server on a loopback port (SQLite, demo data with 40
// beds in each ward), the client's units that the list needs connected over supertcp with the
// system, outpatient and inpatient services made as the organizer makes them, the ward nurse of
// ward 2001 logged in:
// - "hosp_patient" opened: from making the list (OpenByOffice into the service's shared Patient)
//   until it is shown and painted (target < 300 ms).
// Each run starts with Patient closed, so each one fetches the ward's patients. The figure is the
// median (and the 90th percentile) of the runs; the first opening (the schemas came with the login) is
// shown apart. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_hosp_ward_list [runs]
#include "bench/support/ClientBenchApp.h"
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/OzyServer.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/HeapTuning.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
const QString kNurse = QStringLiteral("hs01");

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

// Made with the shared patient data closed (so it queries), shown and painted once.
std::unique_ptr<TcvHospPatient> OpenWardList()
{
    OzyHospService->GetHospPatient()->Close();
    std::unique_ptr<TcvHospPatient> view(CreateView<TcvHospPatient>(nullptr));
    view->show();
    QApplication::processEvents();
    view->grab();
    return view;
}

} // namespace

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
    rtl::ModalSeam::SetUnattended(true);

    QTemporaryDir dir;
    ozyserver::ServerSettings s;
    s.Database.File = dir.filePath(QStringLiteral("bench.db"));
    s.DemoUser = kAdmin;
    s.DemoPassword = kPassword;
    s.Port = 0;
    s.ServerName = QStringLiteral("bench");
    ozyserver::OzyServer server(s, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();

    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    auto core = StartClientBenchApp(root, server.Port());
    InitializeOzyClient_Hosp();
    OzyConnection->RegisterDataService(QStringLiteral("OzyService_Clinic"),
                                       TCustomDataService::ClassOf<TCustomDataService>());
    OzyHospService = static_cast<TOzyHospService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_Hosp"), TCustomDataService::ClassOf<TOzyHospService>()));
    RegisterHospData(DataContainer);
    int rc = 0;
    std::unique_ptr<TcvHospPatient> view;
    try {
        if (!OzyUser->DoLogin(kNurse, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        std::printf("bench_hosp_ward_list: %d runs, %d cores, SQLite over loopback supertcp\n", runs,
                    QThread::idealThreadCount());

        QElapsedTimer first;
        first.start();
        view = OpenWardList();
        const double firstOpen = Ms(first);
        const int patients = OzyHospService->GetHospPatient()->RecordCount();
        view.reset();

        Stats open;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            view = OpenWardList();
            open.Add(Ms(t));
            if (OzyHospService->GetHospPatient()->RecordCount() != patients)
                throw rtl::Exception(QStringLiteral("the ward list changed between runs"));
            view.reset();
            QApplication::processEvents();
        }

        std::printf("  ward %s (40 beds): %d patients in the list\n", qPrintable(OzyUser->OfficeID()),
                    patients);
        std::printf("  %-44s %8.1f ms\n", "first opening (the login took the schemas)", firstOpen);
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 300)\n",
                    "hosp_patient opened to first paint", open.Quantile(0.5), open.Quantile(0.9));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_hosp_ward_list: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    view.reset();
    FinalizeOzyClient_Hosp();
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
