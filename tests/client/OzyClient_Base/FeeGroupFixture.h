#pragma once
// Recipe types and charge groups against the reference server in process: a connection logged
// in as a demo operator, OzyBaseService on it, and OzyUser with the operator's office and
// administrator flag as the server has them.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_Base/OzyClient_Base.h"
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/Database.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAWhereText.h"
#include "platform/dataaccess/remote/DARemoteDataAdapter.h"

#include <QSqlQuery>

#include <memory>

namespace testsupport {

// The where clauses a data object sends for its rows, as text.
class WhereRecordingAdapter : public da::TDARemoteDataAdapter
{
public:
    explicit WhereRecordingAdapter(da::TDARemoteDataAdapter* from)
        : TDARemoteDataAdapter(from->RemoteService())
    {
        Assign(*from);
    }
    void Fill(da::TDADataTable& table) override
    {
        Sent << da::WhereClauseText(table.Where());
        TDARemoteDataAdapter::Fill(table);
    }
    QStringList Sent;
};

class FeeGroupFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // New business keys come from the system service's GetFieldMaxValue.
        InitializeOzyLibrary_Intf();
        m_savedConnection = OzyConnection;
        m_savedUser = OzyUser;
        m_savedService = OzyBaseService;
        m_initialized = true;
    }
    void TearDown() override
    {
        if (m_initialized) {
            LogOut();
            FinalizeOzyLibrary_Intf();
        }
        ServerFixture::TearDown();
    }

    // Logs in as the demo operator; false (with a failure) when refused.
    bool LogIn(const QString& opID)
    {
        LogOut();
        connection = LoggedInConnection(*m_server, opID);
        if (!connection)
            return false;
        OzyConnection = connection.get();
        OzyBaseService = static_cast<TOzyBaseService*>(connection->RegisterDataService(
            QStringLiteral("OzyService_Base"), TCustomDataService::ClassOf<TOzyBaseService>()));
        user = std::make_unique<TOzyUser>(connection.get());
        user->SetID(opID);
        user->SetOfficeID(Text(QStringLiteral("SELECT OfficeID FROM Sys_Op WHERE OpID = '%1'").arg(opID)));
        user->SetIsAdmin(
            Text(QStringLiteral("SELECT IsAdmin FROM Sys_Op WHERE OpID = '%1'").arg(opID)).toInt() != 0);
        // The codes of the operator's work groups, as the login reply lists them.
        for (const QString& code : Column(
                 QStringLiteral("SELECT DISTINCT p.PowerID FROM Sys_WorkGroupPower p JOIN Sys_WorkGroupOp o "
                                "ON o.WorkGroupID = p.WorkGroupID WHERE o.OpID = '%1'")
                     .arg(opID)))
            user->AccessCodes().Add(code);
        OzyUser = user.get();
        return true;
    }
    void LogOut()
    {
        OzyUser = m_savedUser;
        user.reset();
        OzyBaseService = m_savedService;
        OzyConnection = m_savedConnection;
        connection.reset();
    }

    // Records the where clauses `data` sends from now on.
    WhereRecordingAdapter* Record(TCustomData* data)
    {
        auto* adapter =
            new WhereRecordingAdapter(static_cast<da::TDARemoteDataAdapter*>(data->Table()->DataAdapter()));
        m_adapters.emplace_back(adapter);
        data->Table()->SetDataAdapter(adapter);
        return adapter;
    }

    // The first column of the first row; empty when there is none.
    QString Text(const QString& sql)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        return q.next() ? q.value(0).toString() : QString();
    }
    QStringList Column(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void Exec(const QString& sql) { m_server->GetDatabase().Exec(sql); }

    // The values of `field` in every row of the open data, in its order.
    static QStringList Values(TCustomData* data, const QString& field)
    {
        QStringList out;
        for (data->First(); !data->Eof(); data->Next())
            out << data->AsString(field);
        return out;
    }

    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TOzyUser> user;

private:
    std::vector<std::unique_ptr<WhereRecordingAdapter>> m_adapters;
    TDataConnection* m_savedConnection = nullptr;
    TOzyUser* m_savedUser = nullptr;
    TOzyBaseService* m_savedService = nullptr;
    bool m_initialized = false;
};

} // namespace testsupport
