#pragma once
// The client started up to its organizer against the reference server in process (demo hospital,
// both databases), one user logged in and at asBeginning, so the in/out operations of the user's
// office exist. Other users act through connections of their own (BillsOf), so a test can build
// bills in any state through the server's own rules and procedures.

#include "tests/client/support/OrganizerUnits.h"
#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/TestSupport.h"

#include "client/OzyClient_Medicine/views/InOutViews.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DAModel/CustomData.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/ui/ModalSeam.h"

#include "core/Database.h"

#include <QSqlQuery>

#include <memory>

namespace testsupport {

// A bill table as a client fills it: the server's read-only fields keep no default.
class InOutBillTable : public TCustomData
{
public:
    using TCustomData::TCustomData;
    void SetFieldDefault(da::TDAField* AField) override
    {
        if (!AField->ReadOnly())
            TCustomData::SetFieldDefault(AField);
    }
};

// Bills made by one user through a connection of its own, with the server's rules.
class InOutBills
{
public:
    InOutBills(ozyserver::OzyServer& server, const QString& user, const QString& prefix)
        : m_connection(LoggedInConnection(server, user, DemoPassword)), m_prefix(prefix)
    {
        if (m_connection)
            m_service = m_connection->GetDataService(QStringLiteral("OzyService_Medicine"));
    }
    bool Ok() const { return m_connection != nullptr; }

    // A new bill of the type with one line per (item, quantity); its InOutID.
    QString NewBill(const QString& schemaTable, const QString& typeID, const QList<QPair<int, double>>& lines)
    {
        InOutBillTable header(nullptr, m_connection.get(), QStringLiteral("OzyService_Medicine"),
                              QStringLiteral("%1_InOut_%2Master").arg(m_prefix, schemaTable));
        header.OpenByWhereText(QStringLiteral("1=0"));
        header.Insert();
        header.SetAsString(QStringLiteral("InOutTypeID"), typeID);
        header.Save();
        const QString id = header.AsString(QStringLiteral("InOutID"));
        InOutBillTable detail(nullptr, m_connection.get(), QStringLiteral("OzyService_Medicine"),
                              QStringLiteral("%1_InOut_%2Detail").arg(m_prefix, schemaTable));
        if (detail.Table()->Params().Count() > 0)
            detail.OpenByParam({QStringLiteral("InOutID")}, {id});
        else
            detail.OpenByWhereText(QStringLiteral("InOutID='%1'").arg(id));
        const QString item =
            m_prefix == QStringLiteral("Mat") ? QStringLiteral("MatID") : QStringLiteral("FeeID");
        for (const auto& [itemID, quan] : lines) {
            detail.Insert();
            detail.SetAsString(QStringLiteral("InOutID"), id);
            detail.SetAsInteger(item, itemID);
            detail.SetAsFloat(QStringLiteral("PlanQuan"), quan);
            detail.SetAsFloat(QStringLiteral("Quan"), quan);
            if (schemaTable == QStringLiteral("Bill"))
                detail.SetAsFloat(QStringLiteral("InPrice"), 1.5);
            detail.Save();
        }
        return id;
    }
    // Runs one of the bill procedures ("Submit", "Accept", "Receive") as this user.
    void Run(const QString& step, const QString& id)
    {
        m_service->BeginCommand(QStringLiteral("Pro_%1_InOut_%2").arg(m_prefix, step));
        m_service->SetCommandParam(QStringLiteral("InOutID"), id);
        if (step != QStringLiteral("Accept"))
            m_service->SetCommandParam(QStringLiteral("NewState"), 0);
        m_service->EndCommand();
    }

private:
    std::unique_ptr<TDataConnection> m_connection;
    TCustomDataService* m_service = nullptr;
    QString m_prefix;
};

class InOutServer : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A second pharmacist of the outpatient pharmacy: the applicant's colleague.
        Exec(QStringLiteral("INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, PassHash) "
                            "SELECT 'yf03', '门诊药剂师乙', OfficeID, IsAdmin, RecSign, PassHash FROM Sys_Op "
                            "WHERE OpID = 'yf01'"));
        Exec(QStringLiteral("INSERT INTO Sys_WorkGroupOp (WorkGroupID, OpID) VALUES ('15', 'yf03')"));
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        rtl::ModalSeam::SetUnattended(true);
        m_exe = MakeAppTree(m_app) + QStringLiteral("bin/ozy");
        m_core = std::make_unique<TAppCore>(m_exe);
        StartUnitsUpToOrganizer([this] { OzyConnection->ConnectLocalServer(&m_server->LocalServer()); });
        m_started = true;
    }
    void TearDown() override
    {
        if (m_started) {
            EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
            rtl::ModalSeam::ClearPending();
            if (AppCore->State() == asBeginning)
                AppCore->SetState(asEnding);
            StopUnitsUpToOrganizer();
            m_core.reset();
        }
        ServerFixture::TearDown();
    }

    // Logs the user in and starts the application (asBeginning: the in/out operations load).
    void Start(const QString& user)
    {
        ASSERT_TRUE(OzyUser->DoLogin(user, DemoPassword));
        AppCore->SetState(asBeginning);
    }

    QSqlQuery Exec(const QString& sql, const QVariantList& values = {})
    {
        return m_server->GetDatabase().Exec(sql, values);
    }
    QString Scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = Exec(sql, values);
        return q.next() ? q.value(0).toString() : QStringLiteral("(none)");
    }
    int ServerState(const QString& prefix, const QString& id)
    {
        return Scalar(QStringLiteral("SELECT InOutState FROM %1_InOutMaster WHERE InOutID = ?").arg(prefix),
                      {id})
            .toInt();
    }

    // The in/out operations in the registry, in its order.
    QList<TInOutOperation*> LoadedOperations()
    {
        QList<TInOutOperation*> list;
        TOperations* ops = AppCore->Operations();
        for (int i = 0; i < ops->Count(); ++i)
            if (auto* op = qobject_cast<TInOutOperation*>(ops->Items(i)))
                list << op;
        return list;
    }
    TInOutOperation* Operation(const QString& id)
    {
        return qobject_cast<TInOutOperation*>(AppCore->Operations()->SearchOperation(id));
    }
    // The operation's view, its list positioned on the bill.
    TcvInOutView* OpenBill(const QString& operationID, const QString& id)
    {
        TInOutOperation* op = Operation(operationID);
        if (!op) {
            ADD_FAILURE() << "no operation " << operationID.toStdString();
            return nullptr;
        }
        auto* view = qobject_cast<TcvInOutView*>(op->View());
        if (!view) {
            ADD_FAILURE() << "the operation's view is no bill view";
            return nullptr;
        }
        TcvInOutMaster* list = view->MasterView();
        list->SetBeginDate(QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
        list->SetEndDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
        list->DataQuery();
        EXPECT_TRUE(list->HeaderData()->Locate(QStringLiteral("InOutID"), id)) << id.toStdString();
        return view;
    }

    // Log lines written since `from` (the logger's list, "time type code text").
    QStringList LogSince(int from)
    {
        TLogger* logger = AppCore->Logger();
        QMutexLocker lock(&logger->LogCriticalSection());
        QStringList lines;
        for (int i = from; i < logger->LogList().Count(); ++i)
            lines << logger->LogList().Strings(i);
        return lines;
    }
    int LogCount()
    {
        TLogger* logger = AppCore->Logger();
        QMutexLocker lock(&logger->LogCriticalSection());
        return logger->LogList().Count();
    }

    QTemporaryDir m_app;
    QString m_exe;
    std::unique_ptr<TAppCore> m_core;
    bool m_started = false;
};

} // namespace testsupport
