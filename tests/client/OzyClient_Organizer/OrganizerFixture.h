/*
 * Starts the client's units up to the organizer for each test, with every data service answered by
 * an in-memory fake adapter built from the fixture's schema and rows instead of a server. SetUp
 * makes a temporary application tree and clears queued modal answers and the dialog history. A
 * test writes settings files beside the program with Write and fills schema and rows, directly or
 * through MyOffices, before calling Start, because the adapter factory hands each adapter the
 * schema and rows as they stand when it runs. LogIn plays a server's login answer. Stop does
 * nothing when nothing is started and also runs from TearDown, so a test may stop early to read
 * what the ending wrote.
 */
#pragma once
// The client's units up to the organizer, started in their order over a fake data service:
// the schema and rows the tests fill, a fake login, and the settings files beside the program.

#include "tests/client/support/OrganizerUnits.h"
#include "tests/framework/App_DAModel/FakeDataAdapter.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"
#include "client/OzyClient_HDC/OzyClient_HDC.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Material/OzyClient_Material.h"
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"
#include "client/OzyClient_Organizer/views/OzyClient_Organizer.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DAView/views/DictManageView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevOptions/views/OptionSetForm.h"
#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"
#include "framework/App_LoginForm/views/LoginFormModule.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"
#include "framework/App_Report/ReportComponent.h"
#include "framework/App_Report/views/ReportModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

class OrganizerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The program path inside the temporary tree; Write and Ini name settings files as this
        // path plus a suffix, such as "bin/ozy.ini".
        m_exe = testsupport::MakeAppTree(m_dir) + QStringLiteral("bin/ozy");
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override { Stop(); }

    void Write(const QString& suffix, const QByteArray& text)
    {
        // Truncate makes each call replace the whole file, which lets a looping test rewrite both
        // settings files for every case.
        QFile f(m_exe + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The units up to the organizer, in their start-up order.
    void Start()
    {
        // A new core on each Start, since Stop resets it; some tests start and stop several times
        // in one body.
        m_core = std::make_unique<TAppCore>(m_exe);
        testsupport::StartUnitsUpToOrganizer([this] {
            // The services answer from memory: the tables of `schema` with `rows`.
            da::TDASchemaCommand timeCommand;
            timeCommand.Name = QStringLiteral("Pro_SYS_GetServerTime");
            schema.Commands.push_back(timeCommand);
            // The office has no stock in/out types: no bill operations load.
            for (const char* name : {"Base_StockInOutOffice", "Base_MatStockInOutOffice"}) {
                std::vector<da::TDASchemaField> fields;
                for (const char* field : {"InOutTypeID", "InOutName", "AcceptOfficeID", "AcceptOfficeName",
                                          "SchemaTable", "Access", "OrderNum", "ImageName"})
                    fields.push_back(fake::Field(QString::fromLatin1(field), da::TDADataType::datString, 40,
                                                 QByteArray(field) == "InOutTypeID"));
                fields.push_back(fake::Field(QStringLiteral("InOutSign"), da::TDADataType::datInteger));
                da::TDASchemaTable types = fake::Table(QString::fromLatin1(name), fields);
                da::TDASchemaParam office;
                office.Name = QStringLiteral("OfficeID");
                office.DataType = da::TDADataType::datString;
                types.Params.push_back(office);
                schema.Tables.push_back(types);
            }
            // Each call makes an adapter for one service; ownership passes to the caller through
            // the returned unique_ptr, and adapters keeps a non-owning pointer by service name so
            // SysAdapter can inspect the requests afterwards.
            OzyConnection->AdapterFactory = [this](TCustomDataService& service) {
                auto adapter = std::make_unique<fake::TFakeDataAdapter>();
                adapter->schema = schema;
                adapter->rows = rows;
                adapter->answer = {{QStringLiteral("ServerTime"), serverTime}};
                adapters[service.ServiceName()] = adapter.get();
                return adapter;
            };
        });
        m_started = true;
    }
    void Stop()
    {
        // Returns early after an explicit Stop, so the call from TearDown does not stop the units
        // a second time.
        if (!m_started)
            return;
        m_started = false;
        // The units stop while the core still exists; the core is released last.
        testsupport::StopUnitsUpToOrganizer();
        m_core.reset();
    }
    // The user settings file, where the stopped client writes TargetIndex.
    QString Ini() const { return m_exe + QStringLiteral(".ini"); }

    QTemporaryDir m_dir;
    QString m_exe;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
    // A login as the fake server answers it: the user's name, ID, office and access codes.
    void LogIn(const QStringList& accessCodes = {})
    {
        // The fields are filled first and the user is marked logged in and notified only at the
        // end, so observers of the login subject, such as the status bar and the server-time
        // request, see the whole identity.
        OzyUser->SetName(QStringLiteral("张三"));
        OzyUser->SetID(QStringLiteral("0101"));
        OzyUser->SetOfficeName(QStringLiteral("门诊一"));
        OzyUser->SetOfficeID(QStringLiteral("0301"));
        OzyUser->SetOfficeUse(QStringLiteral("100"));
        // An empty list gives a user who holds no access codes.
        OzyUser->AccessCodes().SetStringList(accessCodes);
        OzyUser->SetIsLogined(true);
        OzyUser->LoginSubject()->Notify(OzyUser);
    }
    // "Sys_MyOffice" with the given "OfficeID/OfficeName/OfficeUse" rows.
    void MyOffices(std::initializer_list<const char*> offices)
    {
        using da::TDADataType;
        // OfficeID is the key; the OpID parameter is how the office query is tied to the operator,
        // and the office-choice test checks it carries the user's ID.
        da::TDASchemaTable table =
            fake::Table(QStringLiteral("Sys_MyOffice"),
                        {fake::Field(QStringLiteral("OfficeID"), TDADataType::datString, 10, true),
                         fake::Field(QStringLiteral("OfficeName"), TDADataType::datWideString, 40),
                         fake::Field(QStringLiteral("OfficeUse"), TDADataType::datString, 10)});
        da::TDASchemaParam opID;
        opID.Name = QStringLiteral("OpID");
        opID.DataType = TDADataType::datString;
        table.Params.push_back(opID);
        schema.Tables.push_back(table);
        // No stored scripts, so that nothing but the office choice can go wrong.
        std::vector<da::TDASchemaField> scriptFields;
        for (const char* name : {"ScriptID", "Category", "Caption", "Access", "ImageName", "ShortKey",
                                 "OrderNum", "CustomAttributes", "Script"})
            scriptFields.push_back(fake::Field(QString::fromLatin1(name), TDADataType::datString, 100,
                                               QByteArray(name) == "ScriptID"));
        scriptFields.push_back(fake::Field(QStringLiteral("Flag"), TDADataType::datInteger));
        scriptFields.push_back(fake::Field(QStringLiteral("Disabled"), TDADataType::datInteger));
        schema.Tables.push_back(fake::Table(QStringLiteral("Sys_Script"), scriptFields));
        // operator[] creates the list even when no office is given, so the "no office row" case
        // still has a readable, empty table; repeated calls append rows.
        auto& list = rows[QStringLiteral("Sys_MyOffice")];
        for (const char* office : offices) {
            // "0302/门诊二/100" splits into ID "0302", the name and use "100"; value() yields an
            // empty string for a missing part.
            const QStringList parts = QString::fromUtf8(office).split(QLatin1Char('/'));
            list.push_back({parts.value(0), parts.value(1), parts.value(2)});
        }
    }
    // Same "ID/name/use" layout as the rows of MyOffices, so a test compares against strings like
    // "0301/门诊一/100".
    QString OfficeText() const
    {
        return OzyUser->OfficeID() + QLatin1Char('/') + OzyUser->OfficeName() + QLatin1Char('/') +
               OzyUser->OfficeUse();
    }
    // operator[] inserts a null entry when no adapter was made for the system service.
    fake::TFakeDataAdapter* SysAdapter() { return adapters[QStringLiteral("OzyService_System")]; }

    da::TDASchema schema;
    // Keyed by table name; each row holds its values in the order of that table's fields.
    std::map<QString, std::vector<QVector<rtl::Variant>>> rows;
    std::map<QString, fake::TFakeDataAdapter*> adapters;
    // A fixed server time, which the login tests expect the user and the system service to report.
    QDateTime serverTime{QDate(2026, 5, 6), QTime(7, 8, 9)};
};
