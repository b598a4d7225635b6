// Server-rendered printing, end to end: the reference server on a loopback port (SQLite, demo
// data and templates), the client's units up to the organizer connected over supertcp and logged
// in, the demo order slip printed through PrintServerReport:
// - preview: from the call until the preview window is shown and painted (target < 300 ms);
// - PDF: the whole call printing on the PDF output printer (target < 500 ms);
// - beside both, the server's own render time (its log line) and the PrintReport round trip;
// - 100 selected orders of a table view printed directly on the PDF printer through the report
//   dialog (answered once): time per record (target < 100 ms).
// Each figure is the median (and the 90th percentile) of the runs. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_printing [runs]
#include "bench/support/TimedRuns.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Classes/views/ServerReportPrint.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"
#include "tests/client/support/OrganizerUnits.h"

#include "core/OzyServer.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_LoginForm/views/LoginFormModule.h"
#include "framework/App_Report/views/ReportModule.h"

#include "platform/report/views/ReportPreview.h"
#include "platform/report/views/ReportPrinters.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeapTuning.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// The demo account that the server settings create and that the client logs in with. Both the
// server's DemoUser/DemoPassword and DoLogin use these two constants, so they have to stay in
// step.
const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");

// Stores a password as "plain$" followed by the text, and Verify accepts exactly that string. The
// demo account therefore verifies against kPassword without any real hashing.
class PlainHasher : public ozyserver::PasswordHasher
{
public:
    QString Hash(const QString& password) override { return QStringLiteral("plain$") + password; }
    bool Verify(const QString& stored, const QString& password) override
    {
        return stored == QStringLiteral("plain$") + password;
    }
};

// The server's "report ... in N ms" lines, read from its log category.
std::atomic<int> g_lastRenderMs{-1};
// The handler that was in place before CatchRenderTimes. It still gets every message outside the
// report category and is put back at the end of main.
QtMessageHandler g_previousHandler = nullptr;

// Messages in the "ozy.server.report" category are consumed here and never forwarded. When one
// contains " in N ms", N is stored; for example "... in 42 ms" sets g_lastRenderMs to 42. A report
// line without that pattern leaves the earlier value, so a run with no such line records the
// previous run's figure, or -1 before any.
void CatchRenderTimes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArray(context.category) == "ozy.server.report") {
        static const QRegularExpression ms(QStringLiteral(" in (\\d+) ms"));
        const QRegularExpressionMatch m = ms.match(message);
        if (m.hasMatch())
            g_lastRenderMs = m.captured(1).toInt();
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

using benchsupport::Ms;
using benchsupport::Stats;

// Parameter names for PrintServerReport, matched by position with the four values from SlipValues.
const rtl::VariantArray kNames{QStringLiteral("OrderID"), QStringLiteral("UserName"),
                               QStringLiteral("OfficeName"), QStringLiteral("BeginDate")};

// Order 3, the logged-in user's name and office, and a fixed begin date. It reads OzyUser, so it
// is only valid after DoLogin has succeeded.
rtl::VariantArray SlipValues()
{
    return {3, OzyUser->Name(), OzyUser->OfficeName(), QStringLiteral("2026-12-01")};
}

} // namespace

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The optional argument is clamped to at least 3 runs; a non-numeric argument gives 0 and so
    // 3. Without an argument there are 20 runs.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    // Set before any printing, so the modal windows below go to the callbacks pushed on ModalSeam
    // and are recorded in the History that is checked at the end.
    rtl::ModalSeam::SetUnattended(true);

    QTemporaryDir dir;
    // The demo .fr3 templates are copied out of the resources into a temporary folder, which
    // becomes the server's ReportFolder.
    const QString reports = dir.filePath(QStringLiteral("report"));
    QDir().mkpath(reports);
    const QDir templates(QStringLiteral(":/ozy-server/services/Demo/templates"));
    for (const QString& file : templates.entryList({QStringLiteral("*.fr3")}))
        QFile::copy(templates.filePath(file), reports + QLatin1Char('/') + file);

    ozyserver::ServerSettings s;
    s.Database.File = dir.filePath(QStringLiteral("bench.db"));
    s.DemoUser = kUser;
    s.DemoPassword = kPassword;
    // Port 0 lets the system choose a free port; server.Port() reads it back for the client's URL.
    s.Port = 0;
    s.ServerName = QStringLiteral("bench");
    s.ReportFolder = reports;
    ozyserver::OzyServer server(s, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    // 100 more orders, so that a hundred can be selected.
    for (int id = 101; id <= 200; ++id)
        server.GetDatabase().Exec(
            QStringLiteral(
                "INSERT INTO Demo_Order (OrderID, SelectFlag, PatientName, DeptName, ItemName, Quantity, "
                "Amount, State, OrderTime) VALUES (?, 0, '病人', '内科门诊', '血常规', 1, 25.00, 0, "
                "'2026-12-10 09:00:00')"),
            {id});
    // Installed after the server has been set up, so only the report lines logged during the
    // measured calls are caught.
    g_previousHandler = qInstallMessageHandler(CatchRenderTimes);

    // The client, as scripts/run lays it out, with the PDF output printer.
    const QString root = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
    // The "pdf" folder is the one named by PdfPrinterFolder in the config written below, and the
    // PDF count at the end reads from it.
    for (const char* sub : {"bin", "log", "image", "data", "user", "temp", "pdf"})
        QDir().mkpath(root + QLatin1String(sub));
    {
        // Written before TAppCore is made from the "bin/ozy" base path beside it. The file closes
        // at the end of this block, so its contents are on disk by then.
        QFile config(root + QStringLiteral("bin/ozy.config.ini"));
        config.open(QIODevice::WriteOnly);
        config.write("[Report]\r\nPdfPrinterFolder=pdf\r\n");
    }
    // The core is reset only after StopUnitsUpToOrganizer, so it outlives the units started here.
    auto core = std::make_unique<TAppCore>(root + QStringLiteral("bin/ozy"));
    // The callback gives the connection the server's actual loopback port over supertcp.
    testsupport::StartUnitsUpToOrganizer([&server] {
        OzyConnection->SetTargetUrl(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port()));
    });
    // The return code becomes 1 if an exception is caught or if any message window was recorded
    // during the runs.
    int rc = 0;
    try {
        // A refused login is turned into an exception, which the catch below reports with rc = 1.
        if (!OzyUser->DoLogin(kUser, kPassword))
            throw rtl::Exception(QStringLiteral("login refused"));
        // The PDF printer name is passed as the printer for direct prints. The preview calls pass
        // an empty name instead.
        const QString pdf = report::PdfOutputPrinterName();
        std::printf("bench_printing: %d runs, %d cores; the demo order slip (1 page)\n", runs,
                    QThread::idealThreadCount());

        // Warm up: the first print loads fonts and makes the report module.
        PrintServerReport(QStringLiteral("order_slip"), kNames, SlipValues(), nullptr, false, pdf);

        // roundTrip times the report service call by itself. renderAlone takes the server's own
        // render time that was logged during that same call.
        Stats roundTrip, renderAlone;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            // The service is called directly, with the values as strings.
            GetOzyService_Report(OzyConnection)
                ->PrintReport(QStringLiteral("order_slip"),
                              {QStringLiteral("OrderID"), QStringLiteral("BeginDate")},
                              {QStringLiteral("3"), QStringLiteral("2026-12-01")}, 0);
            roundTrip.Add(Ms(t));
            // If no matching log line came in during this call, the value added is the previous
            // one, or -1.
            renderAlone.Add(g_lastRenderMs);
        }

        // preview holds the time until the preview was painted, measured inside the handler.
        // previewRender holds the server's figure for the same run.
        Stats preview, previewRender;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            // Stays -1 if the handler never ran, so such a run adds -1 to the figures.
            double shown = -1;
            // Answers the preview window. It shows the window and processes events so the window
            // lays out, then grabs the preview widget to force the first page to paint. It takes
            // the time at that point, then hides the window and accepts it so that
            // PrintServerReport returns.
            rtl::ModalSeam::Push([&](rtl::ModalRequest& request) {
                request.window->show();
                auto* view = request.window->findChild<report::TReportPreview*>();
                QApplication::processEvents();
                if (view)
                    view->grab(); // the first page painted
                shown = Ms(t);
                request.window->hide();
                return rtl::ModalAnswer{QDialog::Accepted, {}};
            });
            // The timer starts after Push, so setting up the handler is not counted. The figure
            // ends at the paint inside the handler, not when the call returns.
            t.start();
            PrintServerReport(QStringLiteral("order_slip"), kNames, SlipValues(), nullptr, true, {});
            preview.Add(shown);
            previewRender.Add(g_lastRenderMs);
        }

        Stats pdfPrint, pdfRender;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            // A direct print (no preview) on the PDF printer, timed for the whole call.
            PrintServerReport(QStringLiteral("order_slip"), kNames, SlipValues(), nullptr, false, pdf);
            pdfPrint.Add(Ms(t));
            pdfRender.Add(g_lastRenderMs);
        }

        std::printf("  %-44s %8.1f ms median %8.1f ms p90\n", "PrintReport round trip (loopback supertcp)",
                    roundTrip.Quantile(0.5), roundTrip.Quantile(0.9));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90\n", "  of which the server's render",
                    renderAlone.Quantile(0.5), renderAlone.Quantile(0.9));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 300; server render %.0f ms median)\n",
                    "preview shown and painted", preview.Quantile(0.5), preview.Quantile(0.9),
                    previewRender.Quantile(0.5));
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 500; server render %.0f ms median)\n",
                    "printed to the PDF printer", pdfPrint.Quantile(0.5), pdfPrint.Quantile(0.9),
                    pdfRender.Quantile(0.5));

        // 100 selected orders printed directly, through the data view's print action.
        TCustomData orders(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                           QStringLiteral("Demo_Order"));
        orders.Open();
        std::unique_ptr<TTableGridDataView> view(CreateView<TTableGridDataView>(nullptr));
        view->SetViewData(&orders);
        // One hundred-order run for every ten runs, and at least one; for example 20 runs give 2
        // and 3 runs give 1.
        const int hundredRuns = std::max(1, runs / 10);
        Stats perRecord;
        for (int r = 0; r < hundredRuns; ++r) {
            // Cleared first, so each run selects exactly rows 20 to 119, which is 100 records.
            // This needs at least 120 rows in the view.
            view->DataController()->ClearSelection();
            for (int row = 20; row < 120; ++row)
                view->DataController()->SelectRecord(row);
            // The report select dialog is answered with the first report, the PDF printer and no
            // preview. Any other modal window is rejected.
            rtl::ModalSeam::Push([&](rtl::ModalRequest& request) {
                if (auto* dialog = qobject_cast<TReporterSelectDialog*>(request.window)) {
                    dialog->SetSelectIndex(0);
                    dialog->SetPrinterName(pdf);
                    dialog->SetPrintPreview(false);
                    return rtl::ModalAnswer{QDialog::Accepted, {}};
                }
                return rtl::ModalAnswer{QDialog::Rejected, {}};
            });
            QElapsedTimer t;
            t.start();
            view->DataPrint();
            // The time for the whole DataPrint, divided by the 100 selected records.
            perRecord.Add(Ms(t) / 100.0);
        }
        // Counts every PDF in the folder. This includes the warm-up and the direct PDF runs as
        // well as the hundred-order prints.
        const int printed =
            int(QDir(root + QStringLiteral("pdf")).entryList({QStringLiteral("*.pdf")}).size());
        std::printf("  %-44s %8.1f ms median %8.1f ms p90   (target < 100; %d runs of 100)\n",
                    "100 selected orders printed, per record", perRecord.Quantile(0.5),
                    perRecord.Quantile(0.9), hundredRuns);
        std::printf("  PDF files written: %d\n", printed);
        // Any message window shown during the runs is printed as a warning and makes the run fail.
        for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
            if (r.kind == rtl::ModalKind::Message) {
                std::printf("  warning: %s\n", qPrintable(r.text));
                rc = 1;
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_printing: %s\n", qPrintable(rtl::ExceptionMessage(e)));
        rc = 1;
    }
    // Teardown order: the units stop first, then the core is destroyed, and only then is the
    // original message handler restored.
    testsupport::StopUnitsUpToOrganizer();
    core.reset();
    qInstallMessageHandler(g_previousHandler);
    return rc;
}
