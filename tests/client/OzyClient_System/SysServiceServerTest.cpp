// The system service against the reference server in process, on both databases: the
// hospital's settings, the server's clock and the operators' sign pictures.

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_System/OzyClient_System.h"

#include "core/Database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class SysServiceServer : public ServerFixture
{
protected:
    // Every test logs in as mz01 and registers the system service on that connection; a skipped or
    // failed base setup returns early, leaving service null.
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        connection = LoggedInConnection(*m_server, QStringLiteral("mz01"));
        ASSERT_NE(connection, nullptr);
        // The static_cast assumes RegisterDataService returns an instance of the class passed
        // through ClassOf.
        service = static_cast<TOzySysService*>(connection->RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
    }
    // Reads the picture straight from the table, bypassing the service; both a missing row and a
    // NULL Photo give an empty array.
    QByteArray StoredPhoto(const QString& opID)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(
            QStringLiteral("SELECT Photo FROM Sys_OpSign WHERE OpID = ?"), {opID});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }

    std::unique_ptr<TDataConnection> connection;
    TOzySysService* service = nullptr;
};

} // namespace

TEST_P(SysServiceServer, ReadsTheHospitalsSettingsWithTheirDefaults)
{
    // Stored values win over defaults, so Clin.PrintBill reads false against a default of true,
    // while a missing name returns the default with its own type, Bool.
    EXPECT_EQ(service->GetSysParam(QStringLiteral("Clin.PrintReg"), false), QVariant(QStringLiteral("True")));
    EXPECT_TRUE(service->GetSysParamAsBoolean(QStringLiteral("Clin.PrintReg"), false));
    EXPECT_FALSE(service->GetSysParamAsBoolean(QStringLiteral("Clin.PrintBill"), true));
    EXPECT_EQ(service->GetSysParamAsInteger(QStringLiteral("GYB.Retries"), 0), 3);
    const rtl::Variant missing = service->GetSysParam(QStringLiteral("No.Such.Param"), true);
    EXPECT_EQ(missing.typeId(), QMetaType::Bool);
    EXPECT_TRUE(missing.toBool());
    // A changed value is read at once: nothing is cached.
    m_server->GetDatabase().Exec(
        QStringLiteral("UPDATE Sys_Param SET ParamValue = '0' WHERE ParamName = 'Clin.PrintReg'"));
    EXPECT_FALSE(service->GetSysParamAsBoolean(QStringLiteral("Clin.PrintReg"), true));
}

TEST_P(SysServiceServer, TheServersClockIsKept)
{
    // A five-second margin each side allows for the call's latency; ServerTime then returns the
    // same value GetServerTime fetched.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    const QDateTime server = service->GetServerTime();
    EXPECT_TRUE(server.isValid());
    EXPECT_GE(server, before);
    EXPECT_LE(server, QDateTime::currentDateTime().addSecs(5));
    EXPECT_EQ(service->ServerTime(), server);
}

TEST_P(SysServiceServer, SavesASignPictureAndLeavesAnOlderFileWhenThereIsNone)
{
    // mz03 gets a row with a NULL picture, while mz02 has a real one.
    m_server->GetDatabase().Exec(
        QStringLiteral("INSERT INTO Sys_OpSign (OpID, Photo) VALUES ('mz03', NULL)"));
    const QByteArray picture = StoredPhoto(QStringLiteral("mz02"));
    ASSERT_FALSE(picture.isEmpty()) << "the demo hospital has one sign picture";
    const QByteArray older("older");
    struct Case
    {
        const char* OpID;
        bool OlderFile;
        QByteArray Expected; // empty: no file
    };
    // A stored picture is written, replacing any older file; with no picture an older file is left
    // as it was and no new file is made.
    const Case cases[] = {
        {"mz02", false, picture}, {"mz02", true, picture}, {"mz03", true, older},
        {"mz03", false, {}},      {"mz01", true, older},   {"mz01", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.OpID) + (c.OlderFile ? " over an older file" : ""));
        // Each case gets its own folder, so an older file from one case cannot affect another.
        const QString folder = m_dir.filePath(QString::fromLatin1(c.OpID) + (c.OlderFile ? "-old" : "-new"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/photo.jpg");
        if (c.OlderFile) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
        service->LoadOpSign(QString::fromLatin1(c.OpID), file);
        QFile f(file);
        EXPECT_EQ(f.exists(), !c.Expected.isEmpty());
        // When no file exists the open fails and the content check is skipped.
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(f.readAll(), c.Expected);
        }
    }
}

// Every test runs once per backend, with BackendName naming each instance.
INSTANTIATE_TEST_SUITE_P(Databases, SysServiceServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
