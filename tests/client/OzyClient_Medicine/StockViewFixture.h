#pragma once
// The stock views in the running client: the reference server in process with its demo data,
// the client's units up to the organizer (which registers the modules' operations), a main
// window that remembers what it showed, the log entries written, and questions answered
// through the modal seam.

#include "tests/client/support/OrganizerUnits.h"
#include "tests/framework/ScriptBindings/App_Common/TestMainView.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/DataService.h"

#include "core/Database.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QSqlQuery>

#include <memory>

namespace testsupport {

struct LoggedLine
{
    TLogType Type;
    int Code;
    QString Text;
};

class StockViewFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_core = std::make_unique<TAppCore>(MakeAppTree(m_app) + QStringLiteral("bin/ozy"));
        StartUnitsUpToOrganizer([this] { OzyConnection->ConnectLocalServer(&m_server->LocalServer()); });
        m_started = true;
        m_main = std::make_unique<TTestMainView>();
        AppCore->SetMainView(m_main.get());
        m_spy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                logged.push_back({info->LogType, info->Code, info->Text});
        };
        AppCore->Logger()->LogSubject()->Attach(&m_spy);
        // The log tells its subscribers only while the program runs.
        AppCore->SetState(asRunning);
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0);
        rtl::ModalSeam::ClearPending();
        if (m_started) {
            AppCore->Logger()->LogSubject()->Detach(&m_spy);
            AppCore->SetMainView(nullptr);
            StopUnitsUpToOrganizer();
            m_core.reset();
        }
        m_main.reset();
        ServerFixture::TearDown();
    }

    bool LogIn(const QString& opID) { return OzyUser->DoLogin(opID, DemoPassword); }

    // The operation of that ID and category (two modules may share an ID).
    static TViewOperation* Operation(const QString& id, const QString& category)
    {
        TOperations* operations = AppCore->Operations();
        for (int i = 0; i < operations->Count(); ++i) {
            TBaseOperation* op = operations->Items(i);
            if (op->GUID() == id && op->Category() == category)
                return qobject_cast<TViewOperation*>(op);
        }
        return nullptr;
    }
    template <class T> static T* ViewOf(const QString& id, const QString& category)
    {
        TViewOperation* op = Operation(id, category);
        return op ? qobject_cast<T*>(op->GetView()) : nullptr;
    }

    // Lines logged with this text.
    int Logged(const QString& text) const
    {
        int n = 0;
        for (const LoggedLine& line : logged)
            n += line.Text == text ? 1 : 0;
        return n;
    }

    QString Text(const QString& sql)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        return q.next() ? q.value(0).toString() : QString();
    }
    int Int(const QString& sql) { return Text(sql).toInt(); }
    void Exec(const QString& sql) { m_server->GetDatabase().Exec(sql); }

    std::vector<LoggedLine> logged;
    std::unique_ptr<TTestMainView> m_main;

private:
    QTemporaryDir m_app;
    std::unique_ptr<TAppCore> m_core;
    TObserver m_spy;
    bool m_started = false;
};

} // namespace testsupport
