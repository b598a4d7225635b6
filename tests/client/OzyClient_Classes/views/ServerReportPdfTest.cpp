// End to end, on each database kind: the reference server in process with its demo data and
// templates, the client's units up to the organizer, the demo order list printing two selected
// orders through the report dialog onto the PDF output printer; pdftotext reads the slips back.

#include "tests/client/support/OrganizerUnits.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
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
#include <QStandardPaths>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class ServerReportPdf : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The demo installation's report folder: every service's templates.
        const QString folder = m_dir.filePath(QStringLiteral("report"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QDir services(SourceDir() + QStringLiteral("/server/services"));
        for (const QString& service : services.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir templates(services.filePath(service + QStringLiteral("/templates")));
            for (const QString& file : templates.entryList({QStringLiteral("*.fr3")}, QDir::Files))
                ASSERT_TRUE(QFile::copy(templates.filePath(file), folder + QLatin1Char('/') + file));
        }
        m_settings.ReportFolder = folder;
        StartServer(m_settings);

        const QString exe = MakeAppTree(m_app) + QStringLiteral("bin/ozy");
        QFile config(exe + QStringLiteral(".config.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Report]\r\nPdfPrinterFolder=pdf\r\n");
        config.close();
        m_pdfFolder = m_app.path() + QStringLiteral("/pdf");
        m_core = std::make_unique<TAppCore>(exe);
        testsupport::StartUnitsUpToOrganizer(
            [this] { OzyConnection->ConnectLocalServer(&m_server->LocalServer()); });
        m_started = true;
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        ASSERT_TRUE(OzyUser->DoLogin(DemoUser, DemoPassword));
    }
    void TearDown() override
    {
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        rtl::ModalSeam::ClearPending();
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
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty()) {
            ADD_FAILURE() << "pdftotext is missing: scripts/setup installs poppler-utils";
            return {};
        }
        QProcess p;
        p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed on " << file.toStdString() << ": "
                          << p.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir m_app;
    QString m_pdfFolder;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
    std::unique_ptr<TCustomData> m_orders;
    std::unique_ptr<TTableGridDataView> m_view;
};

} // namespace

TEST_P(ServerReportPdf, TheOrderListPrintsTheSelectedSlipsOnThePdfPrinter)
{
    m_orders = std::make_unique<TCustomData>(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                                             QStringLiteral("Demo_Order"));
    m_orders->Open();
    m_view.reset(CreateView<TTableGridDataView>(nullptr));
    m_view->SetViewData(m_orders.get());
    // Orders 9 and 3, in that order (rows are ordered by OrderID).
    m_view->DataController()->ClearSelection();
    m_view->DataController()->SelectRecord(8);
    m_view->DataController()->SelectRecord(2);

    int dialogs = 0;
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
    for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
        EXPECT_NE(r.caption, QStringLiteral("警告")) << r.text.toStdString();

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
    const Slip slips[] = {{QStringLiteral("order_slip.pdf"), "9", "李娜", "磁共振", "1,950.00"},
                          {QStringLiteral("order_slip-2.pdf"), "3", "周杰", "心电图", "60.00"}};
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
        for (const QString& piece : expected)
            EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << " not in:\n" << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ServerReportPdf,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
