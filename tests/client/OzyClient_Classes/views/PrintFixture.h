/*
 * Builds the client's foundation and logs in against a recording in-process server. SetUp runs the
 * unit start-ups, logs in, makes PrintReport answer a one-page slip, installs a report module with
 * two folder printers, and adds the Misc_PrintParam table; TearDown reverses this. Each data
 * service gets a fake adapter holding a copy of the schema and rows at the time it is created, and
 * SetRows also updates adapters made earlier. The helpers read the recorded PrintReport calls, the
 * warning boxes from the modal seam's history, the log, and the PDFs in each printer folder.
 */
#pragma once
// The client's foundation with its widget half, logged in on a recording in-process server
// (FakeOzyServer) whose PrintReport answers a prepared slip, data services answering from a
// schema and rows the tests fill, a report module printing into two PDF-folder printers
// ("Counter A", the default, and "Counter B"), the log's entries, and the modal seam answered
// by the tests.

#include "tests/client/OzyLibrary_Intf/FakeOzyServer.h"
#include "tests/framework/App_DAModel/FakeDataAdapter.h"
#include "tests/framework/App_Report/views/ModuleFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Classes/views/ServerReportPrint.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/report/PreparedReport.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <ostream>

namespace printfix {

// A prepared slip of the given pages, each with the line "第 n 页", named AName.
inline QByteArray SlipStream(int APages, const QString& AName = QStringLiteral("slip"))
{
    report::TPreparedReport pages;
    // With zero or fewer pages the prepared report stays empty, but it is still named and
    // serialized.
    if (APages > 0) {
        auto rows = reportfix::MakeItems(APages);
        pages = reportfix::Render(QStringLiteral(R"X(<report><page paper="A5"/>
  <data name="Rows" dataset="Items" height="120"><row>
    <text x="0" y="0" width="100" height="8">第 [Items."ID"] 页</text></row></data></report>)X"),
                                  {{QStringLiteral("Items"), rows.get()}});
    }
    pages.Name = AName;
    return pages.SaveToBytes();
}

// The text parameters of a recorded PrintReport call.
inline QStringList TextList(const FakeOzyServer::Recorded& ARequest, const QString& AName)
{
    // The first parameter with that name is used. If none exists, a non-fatal failure is recorded
    // and an empty list is returned, so the test goes on.
    for (const remoting::Param& p : ARequest.Params)
        if (p.Name == AName) {
            QStringList out;
            for (const QVariant& v : p.Value.toList())
                out << v.toString();
            return out;
        }
    ADD_FAILURE() << "no parameter " << AName.toStdString();
    return {};
}

inline QVariant ParamOf(const FakeOzyServer::Recorded& ARequest, const QString& AName)
{
    for (const remoting::Param& p : ARequest.Params)
        if (p.Name == AName)
            return p.Value;
    ADD_FAILURE() << "no parameter " << AName.toStdString();
    return {};
}

// "Misc_PrintParam" as the system service describes it.
inline da::TDASchemaTable PrintParamTable()
{
    using da::TDADataType;
    return fake::Table(QStringLiteral("Misc_PrintParam"),
                       {fake::Field(QStringLiteral("ReportName"), TDADataType::datString, 60, true),
                        fake::Field(QStringLiteral("ParamName"), TDADataType::datString, 40, true),
                        fake::Field(QStringLiteral("ParamValue"), TDADataType::datWideString, 200),
                        fake::Field(QStringLiteral("ParamEditor"), TDADataType::datString, 200),
                        fake::Field(QStringLiteral("DefaultValue"), TDADataType::datString, 200)},
                       {QStringLiteral("KeyFieldNames=ReportName;ParamName")});
}

class PrintFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The app tree and both printer folders live under this temporary directory.
        ASSERT_TRUE(m_dir.isValid());
        m_core = std::make_unique<TAppCore>(testsupport::MakeAppTree(m_dir) + QStringLiteral("bin/ozy"));
        InitializeApp_DAModel();
        InitializeApp_DevExpress();
        InitializeApp_Class();
        InitializeApp_DAView();
        InitializeOzyLibrary_Intf();
        InitializeOzyClient_Classes();
        InitializeOzyClient_Classes_Views();
        // Set only after every start-up has run. An ASSERT failing earlier leaves it false, so
        // TearDown skips the finalizers.
        m_started = true;
        OzyConnection->ConnectLocalServer(&server.local);
        // Called once for each service. The adapter takes the schema and rows as they are at that
        // moment, and a raw pointer is kept while the caller gets ownership.
        OzyConnection->AdapterFactory = [this](TCustomDataService& service) {
            auto adapter = std::make_unique<fake::TFakeDataAdapter>();
            adapter->schema = schema;
            adapter->rows = rows;
            adapters[service.ServiceName()] = adapter.get();
            return adapter;
        };
        // These lines become the user's fields, which PrintReport sends as the six parameters
        // after the key.
        server.LoginReply = QStringLiteral("OK\r\nUserID=0101\r\nUserName=张三\r\nOfficeID=0301\r\n"
                                           "OfficeName=挂号室\r\nUnitID=0001\r\nUnitName=演示医院");
        ASSERT_TRUE(OzyUser->DoLogin(QStringLiteral("0101"), QStringLiteral("1")));
        server.Results[QStringLiteral("PrintReport")] = SlipStream(1);
        // The login's own requests are cleared, so tests see only the calls they cause.
        server.ClearRequests();
        m_module =
            std::make_unique<TReportModule>(nullptr, std::make_shared<modfix::TTwoPrinters>(m_dir.path()));
        SetFastReport(m_module.get());
        // Added after login, so every adapter created from here on describes the print-parameter
        // table.
        schema.Tables.push_back(PrintParamTable());
        m_core->Logger()->LogList().Clear();
        rtl::ModalSeam::ClearPending();
        // The log and the seam start empty, so counts in the tests begin at zero.
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        // An answer still queued means a window the test expected was never shown.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an expected window never came";
        rtl::ModalSeam::ClearPending();
        // The print-parameter source, the shared report dialog and the report module are detached
        // before the units they depend on are shut down.
        SetPrintParamsSource({});
        FreeReporterDialog();
        SetFastReport(nullptr);
        m_module.reset();
        if (m_started) {
            FinalizeOzyClient_Classes_Views();
            FinalizeOzyClient_Classes();
            FinalizeOzyLibrary_Intf();
            FinalizeApp_DAView();
            FinalizeApp_Class();
            FinalizeApp_DevExpress();
            FinalizeApp_DAModel();
        }
        m_core.reset();
    }

    // Data of the system service over the schema and rows given so far.
    std::unique_ptr<TCustomData> Data(const QString& ALogicalName)
    {
        auto data = std::make_unique<TCustomData>(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                                                  ALogicalName);
        data->Open();
        return data;
    }
    // The rows a table gives from now on, also where a service has read its schema already.
    void SetRows(const QString& ATable, std::vector<QVector<rtl::Variant>> ARows)
    {
        rows[ATable] = ARows;
        // Adapters already created hold their own copy of the rows, so each one is updated too.
        for (auto& [service, adapter] : adapters)
            adapter->rows[ATable] = ARows;
    }
    // Print parameters "report/name/value/editor" with change logging off, as the organizer makes them.
    std::unique_ptr<TCustomData> PrintParams(std::initializer_list<const char*> ARows)
    {
        std::vector<QVector<rtl::Variant>> list;
        for (const char* row : ARows) {
            const QStringList parts = QString::fromUtf8(row).split(QLatin1Char('/'));
            // Missing parts become empty text through value(). The fifth column, DefaultValue, is
            // always empty.
            list.push_back({parts.value(0), parts.value(1), parts.value(2), parts.value(3), QString()});
        }
        SetRows(QStringLiteral("Misc_PrintParam"), std::move(list));
        auto data = std::make_unique<TCustomData>(nullptr, OzyConnection, QStringLiteral("OzyService_System"),
                                                  QStringLiteral("Misc_PrintParam"));
        data->SetLogChanges(false);
        data->Open();
        return data;
    }
    QList<FakeOzyServer::Recorded> PrintRequests()
    {
        return server.RequestsOf(QStringLiteral("PrintReport"));
    }
    // The warning boxes shown since the last ClearHistory.
    static QStringList Warnings()
    {
        QStringList out;
        for (const rtl::ModalRequest& r : rtl::ModalSeam::History())
            if (r.kind == rtl::ModalKind::Message && r.caption == QStringLiteral("警告"))
                out << r.text;
        return out;
    }
    // The log's entries since SetUp as "<type name> <code> <text>".
    QStringList LogLines() const
    {
        QStringList out;
        for (const QString& line : m_core->Logger()->LogList().ToStringList())
            out << line.mid(20);
        return out;
    }
    QStringList Printed(const char* APrinterFolder) const
    {
        // PDF names in the folder "A" or "B" under the temporary directory, sorted by name.
        return QDir(m_dir.path() + QLatin1Char('/') + QLatin1String(APrinterFolder))
            .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<TReportModule> m_module;
    bool m_started = false;

    FakeOzyServer server;
    da::TDASchema schema;
    std::map<QString, std::vector<QVector<rtl::Variant>>> rows;
    std::map<QString, fake::TFakeDataAdapter*> adapters;
};

} // namespace printfix
