// SelectOffice over the wire: an office the operator may pick becomes the session's office
// (with the use the server's tables give), as a procedure that takes the session's office sees
// it; any other office is refused and changes nothing; with sessions in the database the choice
// outlives a server restart, and with sessions in memory a new login starts at the home office.

#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/LoginServices.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/RemoteService.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

const char* OfficeProcedure = R"(service OzyService_System
command Pro_Test_SessionOffice
  access = ""
  param OfficeID type=datString size=8 in session=office
  param Office   type=datString size=8 out
)";

// The outcome of one call: the refusal's message, empty when it went through.
QString Refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rtl::Exception& e) {
        return e.Message().isEmpty() ? e.ClassName() : e.Message();
    }
    return {};
}

} // namespace

class SelectOfficeTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Prepare();
    }

    // The test's procedure on the server now running (again after a restart).
    void Prepare()
    {
        LoadFixture({{}, QString::fromUtf8(OfficeProcedure)});
        Services().RegisterProcedure(
            QStringLiteral("Pro_Test_SessionOffice"), [](ozyserver::ProcedureCall& call) {
                call.SetOutput(QStringLiteral("Office"), call.Input(QStringLiteral("OfficeID")));
            });
    }

    void Restart(bool sessionsInDatabase)
    {
        m_settings.SessionStore =
            sessionsInDatabase ? ozyserver::SessionStoreKind::Database : ozyserver::SessionStoreKind::Memory;
        StartServer(m_settings);
        Prepare();
    }

    void LogIn(const QString& user)
    {
        const QStringList lines = m_client->Login(user, DemoPassword);
        ASSERT_TRUE(HasOkLine(lines)) << lines.join(u' ').toStdString();
    }

    void SelectOffice(const QString& officeId, const QString& officeName = QStringLiteral("任意"),
                      const QString& officeUse = QStringLiteral("999"))
    {
        using namespace remoting;
        m_client->Call(QStringLiteral("OzyService_System"), QStringLiteral("SelectOffice"),
                       {Param{QStringLiteral("OfficeID"), rtString, fIn, officeId, {}},
                        Param{QStringLiteral("OfficeName"), rtString, fIn, officeName, {}},
                        Param{QStringLiteral("OfficeUse"), rtString, fIn, officeUse, {}}});
    }

    // The office a procedure that takes the session's office is given.
    QString SessionOffice()
    {
        remoting::TRORemoteService service;
        service.ServiceName = Service;
        service.Message = &m_client->Message();
        service.Channel = m_channel.get();
        da::TDARemoteDataAdapter adapter(&service);
        da::TDADataParameterArray outputs;
        adapter.ExecuteCommand(QStringLiteral("Pro_Test_SessionOffice"), {}, outputs);
        for (const auto& p : outputs)
            if (p.Name.compare(QLatin1String("Office"), Qt::CaseInsensitive) == 0)
                return p.Value.toString();
        return QStringLiteral("<none>");
    }

    // The office use the server keeps in the client's session.
    QString SessionUse()
    {
        const remoting::SessionPtr s = m_server->Sessions().Find(m_client->Message().SessionId());
        return s ? s->Value(ozyserver::SessionKey::OfficeUse).toString() : QStringLiteral("<no session>");
    }
};

TEST_P(SelectOfficeTest, AnOfficeOfTheOperatorBecomesTheSessionsOffice)
{
    LogIn(QStringLiteral("mz01"));
    EXPECT_EQ(SessionOffice().toStdString(), "1001");
    // The client's name and use are not taken: the use is the server's.
    EXPECT_EQ(Refusal([&] { SelectOffice(QStringLiteral("1002")); }).toStdString(), "");
    EXPECT_EQ(SessionOffice().toStdString(), "1002");
    EXPECT_EQ(SessionUse().toStdString(), "100");
    // And back to the home office.
    EXPECT_EQ(Refusal([&] { SelectOffice(QStringLiteral("1001")); }).toStdString(), "");
    EXPECT_EQ(SessionOffice().toStdString(), "1001");
}

TEST_P(SelectOfficeTest, AnyOtherOfficeIsRefusedAndTheSessionStays)
{
    struct Case
    {
        const char* Name;
        const char* User;
        const char* Office;
        const char* Kept; // the session's office before and after
        const char* KeptUse;
    };
    const Case cases[] = {
        {"another operator's office", "mz01", "4001", "1001", "100"},
        {"the other office of a colleague", "mz02", "1001", "1002", "100"},
        {"an unknown office", "mz03", "9999", "1003", "888"},
        {"no office", "yf01", "", "4001", "401"},
        {"SQL as the office", "mz01", "1002' OR '1'='1", "1001", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LogIn(QString::fromUtf8(c.User));
        const QString refusal = Refusal([&] { SelectOffice(QString::fromUtf8(c.Office)); });
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.Office))) << refusal.toStdString();
        EXPECT_EQ(SessionOffice().toStdString(), c.Kept);
        EXPECT_EQ(SessionUse().toStdString(), c.KeptUse);
    }
}

TEST_P(SelectOfficeTest, TheChoiceOutlivesARestartWithSessionsInTheDatabase)
{
    Restart(true);
    LogIn(QStringLiteral("mz01"));
    SelectOffice(QStringLiteral("1002"));
    Restart(true);
    EXPECT_EQ(SessionOffice().toStdString(), "1002");
    EXPECT_EQ(SessionUse().toStdString(), "100");
}

TEST_P(SelectOfficeTest, ANewLoginAfterARestartStartsAtTheHomeOffice)
{
    LogIn(QStringLiteral("mz01"));
    SelectOffice(QStringLiteral("1002"));
    Restart(false);
    // Sessions in memory end with the process: the call needs a new login.
    EXPECT_FALSE(Refusal([&] { SessionOffice(); }).isEmpty());
    LogIn(QStringLiteral("mz01"));
    EXPECT_EQ(SessionOffice().toStdString(), "1001");
    // The client sends its choice again.
    SelectOffice(QStringLiteral("1002"));
    EXPECT_EQ(SessionOffice().toStdString(), "1002");
}

INSTANTIATE_TEST_SUITE_P(Db, SelectOfficeTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
