// The ward list with its business panels, and the fee chart, end to end: the reference server on
// a loopback port (SQLite, demo data with 40 beds in each ward, plus one stay of 3,000 fee lines
// seeded here), the client's units connected over supertcp as the organizer makes them, the
// module's operations registered, the ward nurse of ward 2001 logged in:
// - "hosp_patient" made through its operation (so "日常事务" is placed inline and "其他事务" in
//   its pop-up) until it is shown and painted (target < 400 ms);
// - "费用统计" of the 3,000-line stay opened modally (query, chart, show) until it is painted and
//   closed (target < 300 ms).
// Each ward-list run starts with Patient closed, so each one fetches the ward's patients. The
// figures are medians (and 90th percentiles); the first opening (the schemas came with the login) is
// shown apart. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_hosp_ward_panels [runs]
#include "bench/support/ClientBenchApp.h"
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/views/HospOperations.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospWardViews.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/Database.h"
#include "core/OzyServer.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/ViewOperation.h"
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
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
const QString kNurse = QStringLiteral("hs01");
const QString kLongStay = QStringLiteral("2026000020");
constexpr int kLongStayLines = 3000;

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

// 3,000 fee lines on one stay of ward 2001, spread over five statistic types. Returns the stay's
// lines, those of the demo included.
int SeedLongStay(ozyserver::Database& db)
{
    db.Exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, ApplyID, "
            "SeqID, FeeID, FeeName, Specs, Unit, StatTypeID, Price, Quan, Amount, FeeDate, OpID, CancelSign, "
            "OrigFeeDetailID, CancelReason, HospFeeID, MedApplyID, BookTime) "
            "SELECT (SELECT MAX(FeeDetailID) FROM Hosp_FeeDetail) + i, '%2', '2001', '2001', 0, 0, 0, "
            "10001, '静脉输液', '', '次', CASE i % 5 WHEN 0 THEN '0101' WHEN 1 THEN '0201' WHEN 2 THEN "
            "'0202' WHEN 3 THEN '0301' ELSE '0401' END, 18.79, 1, 18.79, '2026-12-01 10:00:00', 'hs01', 0, "
            "0, '', '', '', '2026-12-01 10:00:00' FROM n")
            .arg(kLongStayLines)
            .arg(kLongStay));
    QSqlQuery count =
        db.Exec(QStringLiteral("SELECT COUNT(*) FROM Hosp_FeeDetail WHERE HospID = ?"), {kLongStay});
    return count.next() ? count.value(0).toInt() : 0;
}

// Made through its operation with the shared patient data closed (so it queries and its plug-ins
// are placed), shown and painted once.
TBaseView* OpenWardList(TViewOperation* AOperation)
{
    OzyHospService->GetHospPatient()->Close();
    TBaseView* view = AOperation->View();
    if (auto* list = qobject_cast<TcvHospPatient*>(view))
        list->DataQuery();
    view->show();
    QApplication::processEvents();
    view->grab();
    return view;
}

// The chart opened modally for the stay; once shown it is painted and closed.
double OpenFeeChart(TcvHospFeeStat* AView)
{
    rtl::ModalSeam::Push([AView](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        QTimer::singleShot(0, AView, [AView] {
            AView->grab();
            AView->SetModalResult(dvmrCancel);
        });
        return {request.run(), {}};
    });
    QElapsedTimer t;
    t.start();
    AView->DoExecute(hospcmd::ExecOpenByHospID, {kLongStay});
    return Ms(t);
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
    const int stayLines = SeedLongStay(server.GetDatabase());
    server.Listen();

    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    auto core = StartClientBenchApp(root, server.Port());
    InitializeOzyClient_Hosp();
    OzyConnection->RegisterDataService(QStringLiteral("OzyService_Clinic"),
                                       TCustomDataService::ClassOf<TCustomDataService>());
    OzyHospService = static_cast<TOzyHospService*>(OzyConnection->RegisterDataService(
        QStringLiteral("OzyService_Hosp"), TCustomDataService::ClassOf<TOzyHospService>()));
    RegisterHospData(DataContainer);
    RegisterHospOperations();
    int rc = 0;
    try {
        if (!OzyUser->DoLogin(kNurse, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        std::printf("bench_hosp_ward_panels: %d runs, %d cores, SQLite over loopback supertcp\n", runs,
                    QThread::idealThreadCount());
        auto* operation = qobject_cast<TViewOperation*>(
            AppCore->Operations()->SearchOperation(QStringLiteral("hosp_patient")));
        auto* day = qobject_cast<TViewOperation*>(
            AppCore->Operations()->SearchOperation(QStringLiteral("hosp_patient_business")));
        if (!operation || !day)
            throw rtl::Exception(QStringLiteral("the ward operations are not registered"));

        QElapsedTimer first;
        first.start();
        delete OpenWardList(operation);
        const double firstOpen = Ms(first);
        const int patients = OzyHospService->GetHospPatient()->RecordCount();

        Stats open;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            TBaseView* view = OpenWardList(operation);
            open.Add(Ms(t));
            if (OzyHospService->GetHospPatient()->RecordCount() != patients)
                throw rtl::Exception(QStringLiteral("the ward list changed between runs"));
            auto* panel = qobject_cast<TcvHospDayBusiness*>(day->ExistingView());
            if (!panel || panel->Host() != view || !view->isAncestorOf(panel->ViewLayout()))
                throw rtl::Exception(QStringLiteral("the daily panel was not placed in the list"));
            delete view;
            QApplication::processEvents();
        }

        std::unique_ptr<TcvHospFeeStat> chart(CreateView<TcvHospFeeStat>(nullptr));
        const double firstChart = OpenFeeChart(chart.get());
        int lines = 0;
        for (chart->ViewData()->First(); !chart->ViewData()->Eof(); chart->ViewData()->Next())
            lines += chart->ViewData()->AsInteger(QStringLiteral("LineCount"));
        if (lines != stayLines)
            throw rtl::Exception(QStringLiteral("the chart sums %1 lines, not %2").arg(lines).arg(stayLines));
        Stats chartOpen;
        for (int i = 0; i < runs; ++i)
            chartOpen.Add(OpenFeeChart(chart.get()));

        std::printf("  ward %s (40 beds): %d patients in the list\n", qPrintable(OzyUser->OfficeID()),
                    patients);
        std::printf("  %-48s %8.1f ms\n", "first opening (the login took the schemas)", firstOpen);
        std::printf("  %-48s %8.1f ms median %8.1f ms p90   (target < 400)\n",
                    "hosp_patient with both panels to first paint", open.Quantile(0.5), open.Quantile(0.9));
        std::printf("  stay %s: %d fee lines in %d statistic types\n", qPrintable(kLongStay), lines,
                    chart->ViewData()->RecordCount());
        std::printf("  %-48s %8.1f ms\n", "first fee chart", firstChart);
        std::printf("  %-48s %8.1f ms median %8.1f ms p90   (target < 300)\n",
                    "fee chart opened modally, painted", chartOpen.Quantile(0.5), chartOpen.Quantile(0.9));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_hosp_ward_panels: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    // The operations free the list and the panels before the units go.
    std::vector<TBaseOperation*> all;
    AppCore->Operations()->ForEach([&all](TBaseOperation* op) { all.push_back(op); });
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        delete *it;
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
