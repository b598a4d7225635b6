#pragma once
// The stock data of both modules against the reference server in process: a connection
// logged in as a demo user, the pharmacy's and the materials' service objects on
// "OzyService_Medicine", and OzyUser with the login's operator and office.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Material/OzyClient_Material.h"
#include "client/OzyClient_Medicine/OzyClient_Medicine.h"

#include "core/Database.h"

#include <QSqlQuery>

#include <memory>

namespace testsupport {

class StockFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        m_savedConnection = OzyConnection;
        m_savedUser = OzyUser;
        m_savedMed = OzyMedService;
        m_savedMat = OzyMatService;
    }
    void TearDown() override
    {
        LogOut();
        OzyConnection = m_savedConnection;
        OzyUser = m_savedUser;
        OzyMedService = m_savedMed;
        OzyMatService = m_savedMat;
        ServerFixture::TearDown();
    }

    // Logs in as the demo operator of `office`; false (with a failure) when refused.
    bool LogIn(const QString& opID, const QString& office)
    {
        LogOut();
        connection = LoggedInConnection(*m_server, opID);
        if (!connection)
            return false;
        OzyConnection = connection.get();
        OzyMedService = static_cast<TOzyMedService*>(connection->RegisterDataService(
            QStringLiteral("OzyService_Medicine"), TCustomDataService::ClassOf<TOzyMedService>()));
        OzyMatService = static_cast<TOzyMatService*>(connection->RegisterDataService(
            QStringLiteral("OzyService_Medicine"), TCustomDataService::ClassOf<TOzyMatService>()));
        user = std::make_unique<TOzyUser>(connection.get());
        user->SetID(opID);
        user->SetName(Text(QStringLiteral("SELECT OpName FROM Sys_Op WHERE OpID = '%1'").arg(opID)));
        user->SetOfficeID(office);
        user->SetOfficeName(
            Text(QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = '%1'").arg(office)));
        OzyUser = user.get();
        return true;
    }
    void LogOut()
    {
        OzyUser = m_savedUser;
        user.reset();
        OzyMedService = m_savedMed;
        OzyMatService = m_savedMat;
        OzyConnection = m_savedConnection;
        connection.reset();
    }

    // The first column of the first row; empty when there is none.
    QString Text(const QString& sql)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        return q.next() ? q.value(0).toString() : QString();
    }
    int Int(const QString& sql) { return Text(sql).toInt(); }
    double Number(const QString& sql) { return Text(sql).toDouble(); }
    void Exec(const QString& sql) { m_server->GetDatabase().Exec(sql); }

    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TOzyUser> user;

private:
    TDataConnection* m_savedConnection = nullptr;
    TOzyUser* m_savedUser = nullptr;
    TOzyMedService* m_savedMed = nullptr;
    TOzyMatService* m_savedMat = nullptr;
};

} // namespace testsupport
