// The registration counter end to end: the reference server on a loopback port (SQLite, demo
// data), the client's units that the counter needs connected over supertcp with the outpatient
// and system services made as the organizer makes them, the registration clerk logged in:
// - "clin_reg2" opened: from making the counter until it is shown and painted (target < 300 ms);
// - a cash registration with printing off: from OK until the form is reset (target < 150 ms).
// Each figure is the median (and the 90th percentile) of the runs; the first opening, which
// fetches the schema, is shown apart. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_clin_reg [runs]
#include "bench/support/ClientBenchApp.h"
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/views/ClinRegView2.h"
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
#include <vector>

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
const QString kClerk = QStringLiteral("gh01");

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

// Made, shown and painted once.
std::unique_ptr<TClinRegView2> OpenCounter()
{
    std::unique_ptr<TClinRegView2> view(CreateView<TClinRegView2>(nullptr));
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
    // Printing off: the figure is the counter's and the server's, not the printer's.
    server.GetDatabase().Exec(
        QStringLiteral("UPDATE Sys_Param SET ParamValue = 'False' WHERE ParamName = 'Clin.PrintReg'"));

    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    auto core = StartClientBenchApp(root, server.Port());
    OzyClinService = static_cast<TOzyClinService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
    RegisterClinicData(DataContainer);
    int rc = 0;
    std::unique_ptr<TClinRegView2> view;
    try {
        if (!OzyUser->DoLogin(kClerk, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        std::printf("bench_clin_reg: %d runs, %d cores, SQLite over loopback supertcp\n", runs,
                    QThread::idealThreadCount());

        QElapsedTimer first;
        first.start();
        view = OpenCounter();
        const double firstOpen = Ms(first);
        view.reset();

        Stats open;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            view = OpenCounter();
            open.Add(Ms(t));
            view.reset();
            QApplication::processEvents();
        }

        view = OpenCounter();
        Stats registration;
        QString lastClinID;
        for (int i = 0; i < runs; ++i) {
            TCustomData* data = view->RegData();
            data->SetAsString(QStringLiteral("PatientName"), QStringLiteral("测速患者%1").arg(i));
            data->SetAsString(QStringLiteral("RegType"), QStringLiteral("01"));
            data->SetAsString(QStringLiteral("PayTypeID"), QStringLiteral("1"));
            QElapsedTimer t;
            t.start();
            view->DialogOKClick();
            registration.Add(Ms(t));
            if (view->ClinID().isEmpty() || view->ClinID() == lastClinID ||
                !data->AsString(QStringLiteral("PatientName")).isEmpty())
                throw rtl::Exception(QStringLiteral("the registration did not go through"));
            lastClinID = view->ClinID();
        }

        std::printf("  %-44s %8.1f ms\n", "first opening (schema fetched)", firstOpen);
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 300)\n",
                    "clin_reg2 opened to first paint", open.Quantile(0.5), open.Quantile(0.9));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 150)\n",
                    "cash registration, OK to reset form", registration.Quantile(0.5),
                    registration.Quantile(0.9));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_clin_reg: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    view.reset();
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
