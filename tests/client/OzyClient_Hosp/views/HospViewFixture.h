#pragma once
// Admission and the inpatient lists in the running client: the reference server in process with
// its demo data (on SQLite and PostgreSQL), the client's units that the views need with the
// system, outpatient and inpatient services made as the organizer makes them, the inpatient
// tables and operations registered, a main view, a report printer that records what it is asked,
// the log lines written, and message boxes and dialogs answered through the modal seam.

#include "tests/framework/ScriptBindings/App_Common/TestMainView.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/OzyClientViews.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/views/HospOperations.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "core/Database.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QSqlQuery>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

// The admission clerk (office 0401) and the nurses of the two wards in the demo data.
inline const QString AdmissionClerk = QStringLiteral("ry01");
inline const QString WardNurse = QStringLiteral("hs01");
inline const QString OtherWardNurse = QStringLiteral("hs02");

struct HospLogLine
{
    TLogType Type;
    int Code;
    QString Text;
};

// One server-rendered print: the template and its parameters as "name=value".
struct HospPrint
{
    QString Report;
    QStringList Params;
};

class HospViewFixture : public ServerFixture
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
        InitializeOzyClient_Hosp();
        m_started = true;
        OzyConnection->ConnectLocalServer(&m_server->LocalServer());
        OzySysService = static_cast<TOzySysService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        // The outpatient service only through its tables: the inpatient module links no outpatient code.
        OzyConnection->RegisterDataService(QStringLiteral("OzyService_Clinic"),
                                           TCustomDataService::ClassOf<TCustomDataService>());
        OzyHospService = static_cast<TOzyHospService*>(OzyConnection->RegisterDataService(
            QStringLiteral("OzyService_Hosp"), TCustomDataService::ClassOf<TOzyHospService>()));
        RegisterHospData(DataContainer);
        RegisterHospOperations();
        AppCore->Operations()->SortByOrder(); // as at start-up: a search by code finds the earliest order
        m_main = std::make_unique<TTestMainView>();
        AppCore->SetMainView(m_main.get());
        m_spy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                logged.push_back({info->LogType, info->Code, info->Text});
        };
        AppCore->Logger()->LogSubject()->Attach(&m_spy);
        // The log tells its subscribers only while the program runs.
        AppCore->SetState(asRunning);
        SetHospReportPrinter([this](const QString& report, const rtl::VariantArray& names,
                                    const rtl::VariantArray& values, bool, const QString&) {
            HospPrint print{report, {}};
            for (int i = 0; i < names.size() && i < values.size(); ++i)
                print.Params << rtl::VarToStr(names[i]) + QLatin1Char('=') + rtl::VarToStr(values[i]);
            prints.push_back(print);
        });
        ASSERT_NE(OzyHospService, nullptr);
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        rtl::ModalSeam::ClearPending();
        if (m_started) {
            SetHospReportPrinter({});
            AppCore->Logger()->LogSubject()->Detach(&m_spy);
            AppCore->SetMainView(nullptr);
            // The operations free their views before the units go.
            for (TBaseOperation* operation : HospOperations())
                delete operation;
            FinalizeOzyClient_Hosp();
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

    bool LogIn(const QString& opID)
    {
        const bool in = OzyUser->DoLogin(opID, DemoPassword);
        logged.clear(); // what the login wrote
        return in;
    }

    // The module's operations in the registry, in registry order.
    static QList<TBaseOperation*> HospOperations()
    {
        QList<TBaseOperation*> found;
        TOperations* operations = AppCore->Operations();
        for (int i = 0; i < operations->Count(); ++i)
            if (operations->Items(i)->Category().startsWith(QStringLiteral("住院")))
                found << operations->Items(i);
        return found;
    }
    static TViewOperation* ViewOperation(const QString& id)
    {
        return qobject_cast<TViewOperation*>(AppCore->Operations()->SearchOperation(id));
    }
    // The view of the operation, made (and shown) as the menu would.
    template <class T> static T* OpenView(const QString& id)
    {
        TViewOperation* operation = ViewOperation(id);
        if (!operation)
            return nullptr;
        operation->Execute(iOperationCommand_Default);
        return qobject_cast<T*>(operation->ExistingView());
    }

    // The next dialog shown modally is shown for real; once it shows, act runs in its modal loop
    // as the user would (a refusal act raises is written into errors). A dialog act left open
    // is cancelled. The wrong kind of dialog is rejected without showing.
    template <class T> void WhenShown(std::function<void(T*)> act)
    {
        rtl::ModalSeam::Push([this, act](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<T*>(request.window);
            if (!dialog)
                return {QDialog::Rejected, {}};
            QTimer::singleShot(0, dialog, [this, dialog, act] {
                try {
                    act(dialog);
                } catch (const std::exception& e) {
                    errors << rtl::ExceptionMessage(e);
                }
                if (dialog->isVisible() && dialog->ModalResult() == mrNone)
                    dialog->DialogCancelClick();
            });
            return {request.run(), {}};
        });
    }
    // The next question is answered Yes (or No).
    static void AnswerQuestion(bool yes)
    {
        rtl::ModalSeam::PushResult(yes ? QMessageBox::Yes : QMessageBox::No);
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

    // Information lines of code 1 logged with this text.
    int Logged(const QString& text) const
    {
        int n = 0;
        for (const HospLogLine& line : logged)
            n += line.Text == text && line.Type == mtInfo && line.Code == 1 ? 1 : 0;
        return n;
    }
    int LoggedAdmissions() const
    {
        int n = 0;
        for (const HospLogLine& line : logged)
            n += line.Text.startsWith(QStringLiteral("入院登记成功")) ? 1 : 0;
        return n;
    }
    QStringList PrintedReports() const
    {
        QStringList reports;
        for (const HospPrint& print : prints)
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
    void SetPrintReg(bool on)
    {
        Exec(QStringLiteral("UPDATE Sys_Param SET ParamValue = '%1' WHERE ParamName = 'Hosp.PrintReg'")
                 .arg(on ? QStringLiteral("True") : QStringLiteral("False")));
    }

    std::vector<HospLogLine> logged;
    QStringList errors;
    std::vector<HospPrint> prints;
    std::unique_ptr<TTestMainView> m_main;

private:
    QTemporaryDir m_app;
    std::unique_ptr<TAppCore> m_core;
    TObserver m_spy;
    bool m_started = false;
};

} // namespace testsupport
