#pragma once
// The registration counter in the running client: the reference server in process with its
// demo data (on SQLite and PostgreSQL), the client's units that the counter needs with the
// outpatient and system services and the outpatient shared tables made as the organizer makes
// them, the registration clerk logged in, the payment terminal's simulator in its slot, a voice terminal and
// a report printer that record what they are asked, the log lines written, and the message boxes and number
// dialogs answered through the modal seam.

#include "tests/framework/ScriptBindings/App_Common/TestMainView.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "simulators/MisPos/MisPosSimulator.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "core/Database.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QSqlQuery>

#include <memory>

namespace testsupport {

// The registration clerk of the demo data (access code "4010").
inline const QString ClerkID = QStringLiteral("gh01");

struct ClinLogLine
{
    TLogType Type;
    int Code;
    QString Text;
};

// A voice terminal that writes down each call in order.
class RecordingVoice : public IVoiceClinReg
{
public:
    void ShowOperator() override { calls << QStringLiteral("ShowOperator"); }
    void BeginService() override { calls << QStringLiteral("BeginService"); }
    void PatientNameChanged(TCustomData* ARegData) override
    {
        calls << QStringLiteral("PatientNameChanged:") + ARegData->AsString(QStringLiteral("PatientName"));
    }
    void RegTypeChanged(TCustomData* ARegData) override
    {
        calls << QStringLiteral("RegTypeChanged:") + ARegData->AsString(QStringLiteral("RegType"));
    }
    void RegFinished(TCustomData* ARegData) override
    {
        calls << QStringLiteral("RegFinished:") + ARegData->AsString(QStringLiteral("PatientName"));
    }
    QStringList calls;
};

// One server-rendered print: the template and its parameters as "name=value".
struct ClinPrint
{
    QString Report;
    QStringList Params;
    QString Printer;
};

class ClinRegFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_app) + QStringLiteral("bin/ozy"));
        InitializeApp_DAModel();
        InitializeApp_DevExpress();
        InitializeApp_Class();
        InitializeApp_DAView();
        InitializeOzyLibrary_Intf();
        InitializeOzyClient_Classes();
        InitializeOzyClient_Classes_Views();
        m_started = true;
        OzyConnection->ConnectLocalServer(&m_server->LocalServer());
        OzySysService = static_cast<TOzySysService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        OzyClinService = static_cast<TOzyClinService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
        RegisterClinicData(DataContainer);
        m_main = std::make_unique<TTestMainView>();
        AppCore->SetMainView(m_main.get());
        m_spy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                logged.push_back({info->LogType, info->Code, info->Text});
        };
        AppCore->Logger()->LogSubject()->Attach(&m_spy);
        // The log tells its subscribers only while the program runs.
        AppCore->SetState(asRunning);
        SetClinReportPrinter([this](const QString& report, const rtl::VariantArray& names,
                                    const rtl::VariantArray& values, bool, const QString& printer) {
            ClinPrint print{report, {}, printer};
            for (int i = 0; i < names.size() && i < values.size(); ++i)
                print.Params << rtl::VarToStr(names[i]) + QLatin1Char('=') + rtl::VarToStr(values[i]);
            prints.push_back(print);
        });
        ASSERT_NE(OzyClinService, nullptr);
        OzyClinService->MisPosClinFee = &pos;
        OzyClinService->VoiceClinReg = &voice;
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        rtl::ModalSeam::ClearPending();
        if (m_started) {
            if (OzyClinService) {
                OzyClinService->MisPosClinFee = nullptr;
                OzyClinService->VoiceClinReg = nullptr;
            }
            SetClinReportPrinter({});
            AppCore->Logger()->LogSubject()->Detach(&m_spy);
            AppCore->SetMainView(nullptr);
            FreeClinicNoDialog();
            FinalizeOzyClient_Classes_Views();
            FinalizeOzyClient_Classes();
            FinalizeOzyLibrary_Intf();
            FinalizeApp_DAView();
            FinalizeApp_Class();
            FinalizeApp_DevExpress();
            FinalizeApp_DAModel();
            m_core.reset();
        }
        m_main.reset();
        ServerFixture::TearDown();
    }

    bool LogIn(const QString& opID = ClerkID)
    {
        const bool in = OzyUser->DoLogin(opID, DemoPassword);
        logged.clear(); // what the login wrote
        return in;
    }

    // The message boxes shown since the last ClearHistory, as "caption:text".
    static QStringList Messages()
    {
        QStringList shown;
        for (const rtl::ModalRequest& request : rtl::ModalSeam::History())
            if (request.kind == rtl::ModalKind::Message)
                shown << request.caption + QLatin1Char(':') + request.text;
        return shown;
    }
    // The next number dialog is answered with ANumber and OK.
    static void AnswerNumber(const QString& ANumber)
    {
        rtl::ModalSeam::Push([ANumber](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TTextDialog*>(request.window);
            if (!dialog)
                return {QDialog::Rejected, {}};
            dialog->SetText(ANumber);
            return {QDialog::Accepted, {}};
        });
    }

    // Lines logged with this text.
    int Logged(const QString& text) const
    {
        int n = 0;
        for (const ClinLogLine& line : logged)
            n += line.Text == text && line.Type == mtInfo && line.Code == 1 ? 1 : 0;
        return n;
    }
    QStringList PrintedReports() const
    {
        QStringList reports;
        for (const ClinPrint& print : prints)
            reports << print.Report + QLatin1Char('|') + print.Params.join(QLatin1Char(','));
        return reports;
    }

    QString Text(const QString& sql)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        return q.next() ? q.value(0).toString() : QString();
    }
    int Int(const QString& sql) { return Text(sql).toInt(); }
    void Exec(const QString& sql) { m_server->GetDatabase().Exec(sql); }
    bool IsPostgres() const { return GetParam() == ozyserver::DatabaseKind::PostgreSQL; }

    // Every insert into the table fails on the server with AMessage.
    void FailInserts(const QString& ATable, const QString& AMessage)
    {
        if (IsPostgres()) {
            Exec(QStringLiteral(
                     "CREATE FUNCTION test_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%1'; "
                     "END $$ LANGUAGE plpgsql")
                     .arg(AMessage));
            Exec(
                QStringLiteral("CREATE TRIGGER test_refuse BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION "
                               "test_refuse()")
                    .arg(ATable));
        } else {
            Exec(QStringLiteral(
                     "CREATE TRIGGER test_refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                     .arg(ATable, AMessage));
        }
    }

    std::vector<ClinLogLine> logged;
    std::vector<ClinPrint> prints;
    TMisPosSimulator pos;
    RecordingVoice voice;
    std::unique_ptr<TTestMainView> m_main;

private:
    QTemporaryDir m_app;
    std::unique_ptr<TAppCore> m_core;
    TObserver m_spy;
    bool m_started = false;
};

} // namespace testsupport
