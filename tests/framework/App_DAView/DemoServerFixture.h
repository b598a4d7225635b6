#pragma once
// The reference server in process with its demo tables, a client connection logged in
// through the in-process channel, an application core with the view builder's module and a
// data container of its own for the tables a test registers.

#include "tests/framework/App_DAView/DataViewFixture.h"
#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "core/DataService.h"

#include <QSqlQuery>
#include <QTemporaryDir>

class DemoServerFixture : public testsupport::ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        connection = testsupport::LoggedInConnection(*m_server);
        ASSERT_TRUE(connection);

        ASSERT_TRUE(m_coreDir.isValid());
        m_core = std::make_unique<TAppCore>(testsupport::MakeAppTree(m_coreDir) + QStringLiteral("bin/x"));
        InitializeApp_DevExpress();
        TActionUpdater::Instance().SetIdleUpdates(false);
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
    }
    void TearDown() override
    {
        if (m_core) {
            EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
            rtl::ModalSeam::ClearPending();
            m_container.reset();
            DataContainer = m_savedContainer;
            TActionUpdater::Instance().SetIdleUpdates(true);
            FinalizeApp_DevExpress();
            m_core.reset();
        }
        connection.reset();
        ServerFixture::TearDown();
    }

    // The demo table of the system service, registered in the container, opened.
    TCustomData* Register(const QString& logicalName)
    {
        DataContainer->RegisterData(connection.get(), QStringLiteral("OzyService_System"), logicalName, 0,
                                    QString());
        return DataContainer->Items(logicalName);
    }
    QSqlQuery Sql(const QString& text) { return m_server->GetDatabase().Exec(text); }
    int SqlCount(const QString& text)
    {
        QSqlQuery q = Sql(text);
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<TDataConnection> connection;

private:
    QTemporaryDir m_coreDir;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<TDataContainer> m_container;
    TDataContainer* m_savedContainer = nullptr;
};
