// End to end, on each database kind: the reference server in process with its demo data and
// templates, the client's units up to the organizer, the demo order list printing two selected
// orders through the report dialog onto the PDF output printer, a ward doctor printing the order
// sheet from one order and the pharmacy's dispensing list; pdftotext reads them back.

#include "tests/client/support/OrganizerUnits.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Classes/views/ServerReportPrint.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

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

#include "platform/report/views/ReportPrinters.h"
#include "platform/rtl/MoneyWords.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// A fixture that gives each test a running server and a logged-in client. SetUp copies the
// templates, starts the server, builds the client's app tree with a config that sends the PDF
// printer to "pdf", starts the client's units against the in-process server and logs in as the
// demo user. TearDown first checks that no pushed modal answer is left, then releases the view,
// the data, the units and the core in that order, and clears the PDF output folder setting.
class ServerReportPdf : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // A skipped or already failed base setup leaves nothing to build on, so the rest of SetUp
        // is skipped.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The demo installation's report folder: every service's templates.
        const QString folder = m_dir.filePath(QStringLiteral("report"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir services(SourceDir() + QStringLiteral("/server/services"));
        // Every service's templates go into one flat folder. QFile::copy will not overwrite an
        // existing file, so two services shipping a template with the same name fail the assertion
        // instead of one template silently replacing the other.
        for (const QString& service : services.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir templates(services.filePath(service + QStringLiteral("/templates")));
            for (const QString& file : templates.entryList({QStringLiteral("*.fr3")}, QDir::Files))
                ASSERT_TRUE(QFile::copy(templates.filePath(file), folder + QLatin1Char('/') + file));
        }
        // The folder must be set before StartServer, because the server is started with these
        // settings.
        m_settings.ReportFolder = folder;
        StartServer(m_settings);

        // The config is written next to the executable, as its name plus ".config.ini", before
        // TAppCore is built from that path. m_pdfFolder is where the test later looks for the
        // PDFs.
        const QString exe = MakeAppTree(m_app) + QStringLiteral("bin/ozy");
        QFile config(exe + QStringLiteral(".config.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Report]\r\nPdfPrinterFolder=pdf\r\n");
        config.close();
        m_pdfFolder = m_app.path() + QStringLiteral("/pdf");
        m_core = std::make_unique<TAppCore>(exe);
        // The units connect to the in-process server's local endpoint rather than to a network
        // address.
        testsupport::StartUnitsUpToOrganizer(
            [this] { OzyConnection->ConnectLocalServer(&m_server->LocalServer()); });
        // This is set only after the units have started. An assertion that returns earlier
        // therefore leaves TearDown from stopping units that never started.
        m_started = true;
        // Modal answers and history are cleared so that dialogs from startup do not count in the
        // tests' checks.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        ASSERT_TRUE(OzyUser->DoLogin(DemoUser, DemoPassword));
    }
    void TearDown() override
    {
        // Each answer a test pushes must be used up by a dialog; one left over means an expected
        // dialog never opened.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        rtl::ModalSeam::ClearPending();
        // The view goes first because it was given the data through SetViewData. Both go before
        // the units stop.
        m_view.reset();
        m_orders.reset();
        if (m_started) {
            testsupport::StopUnitsUpToOrganizer();
            m_core.reset();
        }
        report::SetPdfOutputFolder({});
        ServerFixture::TearDown();
    }

    // The text pdftotext reads from the file.
    static QString PdfText(const QString& file)
    {
        // The tool is looked up on PATH. If it is missing, the test fails and gets empty text
        // back, so every following contains check fails as well.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty()) {
            ADD_FAILURE() << "pdftotext is missing: scripts/setup installs poppler-utils";
            return {};
        }
        QProcess p;
        // The "-" argument sends the text to standard output, and UTF-8 keeps the Chinese pieces
        // comparable.
        p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        // A timeout after 30 seconds and a non-zero exit code both count as failure.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed on " << file.toStdString() << ": "
                          << p.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Holds the client's app tree, and with it the PDF output folder, for the life of one test.
    QTemporaryDir m_app;
    QString m_pdfFolder;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
    // The data and the view are fixture members, so TearDown releases them in the right order even
    // when a test stops at a failed assertion.
    std::unique_ptr<TCustomData> m_orders;
    std::unique_ptr<TTableGridDataView> m_view;
};

} // namespace

TEST_P(ServerReportPdf, TheOrderListPrintsTheSelectedSlipsOnThePdfPrinter)
{
    // The demo order list, opened through OzyService_System.
    m_orders = std::make_unique<TCustomData>(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                                             QStringLiteral("Demo_Order"));
    m_orders->Open();
    m_view.reset(CreateView<TTableGridDataView>(nullptr));
    m_view->SetViewData(m_orders.get());
    // Orders 9 and 3, in that order (rows are ordered by OrderID).
    m_view->DataController()->ClearSelection();
    // Record indices start at 0, so index 8 is the ninth row.
    m_view->DataController()->SelectRecord(8);
    m_view->DataController()->SelectRecord(2);

    // Counts how often the handler runs; one dialog must cover both selected orders.
    int dialogs = 0;
    // Answers the report selection dialog. It checks which reports are offered and which one is
    // chosen, points the output at the PDF printer without a preview, and accepts.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& request) {
        ++dialogs;
        auto* dialog = qobject_cast<TReporterSelectDialog*>(request.window);
        EXPECT_NE(dialog, nullptr) << request.caption.toStdString();
        if (!dialog)
            return rtl::ModalAnswer{QDialog::Rejected, {}};
        EXPECT_EQ(dialog->Selections(), QStringList({"order_slip", "drug_prices"}));
        EXPECT_EQ(dialog->ReporterName(), QStringLiteral("order_slip"));
        EXPECT_EQ(dialog->ParamData()->RecordCount(), 1) << "the slip's start date only";
        dialog->SetPrinterName(report::PdfOutputPrinterName());
        dialog->SetPrintPreview(false);
        return rtl::ModalAnswer{QDialog::Accepted, {}};
    });
    m_view->DataPrint();
    EXPECT_EQ(dialogs, 1);
    // Any box captioned "警告" during the print fails the test and shows its text.
    for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
        EXPECT_NE(r.caption, QStringLiteral("警告")) << r.text.toStdString();

    // One PDF per selected order. Both come from the same report, so the second file gets the "-2"
    // suffix. The list is sorted oldest first.
    const QStringList files =
        QDir(m_pdfFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_EQ(files.size(), 2);
    struct Slip
    {
        QString File;
        const char* OrderID;
        const char* Patient;
        const char* Item;
        const char* Amount; // in figures, as the slip shows it
    };
    // Each amount is expected twice: in figures, and in the words rtl::RMB gives once the comma is
    // removed, for example "1,950.00" is parsed as "1950.00".
    const Slip slips[] = {{QStringLiteral("order_slip.pdf"), "9", "李娜", "磁共振", "1,950.00"},
                          {QStringLiteral("order_slip-2.pdf"), "3", "周杰", "心电图", "60.00"}};
    // The slip's heading names the date one month before the day the test runs, so it is computed
    // here instead of being fixed.
    const QString monthAgo = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
    for (const Slip& s : slips) {
        SCOPED_TRACE(s.File.toStdString());
        ASSERT_TRUE(files.contains(s.File)) << files.join(u' ').toStdString();
        const QString text = PdfText(m_pdfFolder + QLatin1Char('/') + s.File);
        const QStringList expected{
            QStringLiteral("医嘱单"),
            QStringLiteral("医嘱号：") + QLatin1String(s.OrderID),
            QString::fromUtf8(s.Patient),
            QString::fromUtf8(s.Item),
            QString::fromUtf8(s.Amount),
            rtl::RMB(rtl::Currency::Parse(QString::fromUtf8(s.Amount).remove(QLatin1Char(',')))),
            QStringLiteral("该病人自 ") + monthAgo + QStringLiteral(" 起的医嘱"),
            QStringLiteral("打印人：") + OzyUser->Name(),
            QStringLiteral("科室：") + OzyUser->OfficeName(),
        };
        // Each piece only has to appear somewhere in the extracted text; the order is not checked.
        for (const QString& piece : expected)
            EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << " not in:\n" << text.toStdString();
    }
}

TEST_P(ServerReportPdf, TheWardsOrderSheetAndDispensingListReadBackFromThePdf)
{
    // Queries go straight to the server's database to find demo rows that fit the test.
    ozyserver::Database& db = m_server->GetDatabase();
    // Returns the first column of the first row, or an empty string when nothing matches.
    const auto text = [&db](const QString& sql) {
        QSqlQuery q = db.Exec(sql);
        return q.next() ? q.value(0).toString() : QString();
    };
    // 金杰 (2026000004): the temporary orders print, the long-term ones do not.
    const QString stay = QStringLiteral("2026000004");
    const QString temporary =
        text(QStringLiteral(
                 "SELECT FeeName FROM Hosp_Advice WHERE HospID = '%1' AND AdviceTypeID = 2 ORDER BY AdviceID")
                 .arg(stay));
    // A long-term fee name that none of the stay's temporary orders share, so its absence from the
    // sheet shows that long-term orders were left out.
    const QString longTerm = text(
        QStringLiteral(
            "SELECT FeeName FROM Hosp_Advice WHERE HospID = '%1' AND AdviceTypeID = 1 AND FeeName NOT IN "
            "(SELECT FeeName FROM Hosp_Advice WHERE HospID = '%1' AND AdviceTypeID = 2) ORDER BY AdviceID")
            .arg(stay));
    ASSERT_FALSE(temporary.isEmpty());
    ASSERT_FALSE(longTerm.isEmpty());

    // One pending drug line of ward 2001 booked for a temporary drug order of its stay, beside a
    // line of a long-term one.
    const QString lineOf = QStringLiteral(
        "SELECT MIN(d.FeeDetailID) FROM Hosp_FeeDetail d JOIN Base_ItemInfo i ON i.FeeID = d.FeeID WHERE "
        "i.FeeSign = 1 AND d.AdviceID > 0 AND d.MedApplyID = '' AND d.OfficeID = '2001' AND d.HospID %1 "
        "(SELECT a.HospID FROM Hosp_Advice a JOIN Base_ItemInfo b ON b.FeeID = a.FeeID WHERE "
        "a.AdviceTypeID = 2 AND b.FeeSign = 1)");
    // lineOf picks the smallest FeeDetailID of a drug line in ward 2001 that has an order but no
    // MedApplyID, and whose stay is IN or NOT IN the set of stays that have a temporary drug
    // order. %1 takes the operator.
    const QString toTemporary = text(lineOf.arg(QStringLiteral("IN")));
    const QString stillLongTerm = text(lineOf.arg(QStringLiteral("NOT IN")));
    ASSERT_FALSE(toTemporary.isEmpty());
    ASSERT_FALSE(stillLongTerm.isEmpty());
    // Ties the chosen line to its stay's first temporary drug order, so the dispensing list gets
    // one line of each type.
    db.Exec(
        QStringLiteral("UPDATE Hosp_FeeDetail SET AdviceID = (SELECT MIN(a.AdviceID) FROM Hosp_Advice a JOIN "
                       "Base_ItemInfo b ON b.FeeID = a.FeeID WHERE a.HospID = Hosp_FeeDetail.HospID AND "
                       "a.AdviceTypeID = 2 AND b.FeeSign = 1) WHERE FeeDetailID = %1")
            .arg(toTemporary));

    // The order editor's print: its data is the stay's orders of one type, and printing names an
    // order only.
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("ys01"), DemoPassword));
    m_orders = std::make_unique<TCustomData>(nullptr, OzyConnection, QStringLiteral("OzyService_Hosp"),
                                             QStringLiteral("Hosp_Advice"));
    // Only the stay's temporary orders are loaded.
    m_orders->OpenByWhereText(QStringLiteral("HospID = '%1' and AdviceTypeID = 2").arg(stay));
    // At least two rows are needed, because rows 0 and 1 are selected below.
    ASSERT_GT(m_orders->RecordCount(), 1);
    m_view.reset(CreateView<TTableGridDataView>(nullptr));
    m_view->SetViewData(m_orders.get());
    // Two orders selected: one sheet for the stay.
    m_view->DataController()->ClearSelection();
    m_view->DataController()->SelectRecord(0);
    m_view->DataController()->SelectRecord(1);
    rtl::ModalSeam::Push([&](rtl::ModalRequest& request) {
        auto* dialog = qobject_cast<TReporterSelectDialog*>(request.window);
        EXPECT_NE(dialog, nullptr) << request.caption.toStdString();
        if (!dialog)
            return rtl::ModalAnswer{QDialog::Rejected, {}};
        // Only the ward order sheet is offered here. Unlike the order list, its selection is given
        // with the .fr3 extension.
        EXPECT_EQ(dialog->Selections(), QStringList{QStringLiteral("住院医嘱单.fr3")});
        dialog->SetPrinterName(report::PdfOutputPrinterName());
        dialog->SetPrintPreview(false);
        return rtl::ModalAnswer{QDialog::Accepted, {}};
    });
    m_view->DataPrint();

    // The pharmacy's dispensing list of the two lines, of both kinds.
    ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("yf02"), DemoPassword));
    // Names and values are matched by position. DetailIDList carries the two chosen lines joined
    // by a comma.
    const rtl::VariantArray names{QStringLiteral("ApplyID"), QStringLiteral("DetailIDList"),
                                  QStringLiteral("AdviceTypeID"), QStringLiteral("BeginDate"),
                                  QStringLiteral("EndDate")};
    const rtl::VariantArray values{0, QString(stillLongTerm + QLatin1Char(',') + toTemporary), 0,
                                   QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31")};
    // A direct print with no parameter data and no preview goes to the PDF printer without any
    // dialog.
    PrintServerReport(QStringLiteral("住院摆药单.fr3"), names, values, nullptr, false,
                      report::PdfOutputPrinterName());
    // History was not cleared between the two prints, so this check covers both of them.
    for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
        EXPECT_NE(r.caption, QStringLiteral("警告")) << r.text.toStdString();

    // Two files are expected in total: one sheet for both selected orders, and the dispensing
    // list.
    const QStringList files =
        QDir(m_pdfFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    // The sheet must show the temporary order but neither the long-term one nor another patient's
    // name. The dispensing list must show both type labels.
    const struct
    {
        QString Name;
        QStringList Pieces;
        QStringList Absent;
    } prints[] = {
        {QStringLiteral("住院医嘱单"),
         {QStringLiteral("住院医嘱单"), QStringLiteral("住院号：") + stay, QStringLiteral("姓名：金杰"),
          QStringLiteral("病区：内科病区"), temporary},
         {longTerm, QStringLiteral("李明")}},
        {QStringLiteral("住院摆药单"),
         {QStringLiteral("住院摆药单"), QStringLiteral("类型"), QStringLiteral("长期"),
          QStringLiteral("临时")},
         {}},
    };
    for (const auto& print : prints) {
        SCOPED_TRACE(print.Name.toStdString());
        QString file;
        // A file is found by the report's name as its prefix; if several match, the last one in
        // the list is used.
        for (const QString& f : files)
            if (f.startsWith(print.Name))
                file = f;
        ASSERT_FALSE(file.isEmpty()) << files.join(u' ').toStdString();
        const QString pdf = PdfText(m_pdfFolder + QLatin1Char('/') + file);
        for (const QString& piece : print.Pieces)
            EXPECT_TRUE(pdf.contains(piece)) << piece.toStdString() << " not in:\n" << pdf.toStdString();
        for (const QString& absent : print.Absent)
            EXPECT_FALSE(pdf.contains(absent)) << absent.toStdString() << " in:\n" << pdf.toStdString();
    }
}

// Each test runs once for SQLite and once for PostgreSQL, and BackendName names each run.
INSTANTIATE_TEST_SUITE_P(Db, ServerReportPdf,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
