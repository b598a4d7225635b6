// The proxies, the hospital user and TOzyData against the reference server in process, on
// SQLite and PostgreSQL: keys reserved by GetFieldMaxValue, the office of a session, pinyin
// codes written to the server, and ResetDictPinyin over the demo dictionary.

#include "tests/client/support/HospitalGlobals.h"
#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "platform/remoting/Errors.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

const QString System = QStringLiteral("OzyService_System");
const QString Usage = QStringLiteral("Demo_Usage");

class HospitalEndToEnd : public ServerFixture, protected HospitalGlobals
{
protected:
    // SetUp installs the globals only after the server fixture is up. If the fixture skipped this
    // backend or already failed fatally, it returns before installing them.
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallGlobals();
    }
    // TearDown restores the globals before the server fixture shuts down.
    void TearDown() override
    {
        RestoreGlobals();
        ServerFixture::TearDown();
    }

    // The operator logged in through TOzyUser, which becomes OzyUser.
    void LoginAs(const QString& AOpID, const QString& APassword = DemoPassword)
    {
        // The old user is dropped before the connection it was built on is replaced.
        user.reset();
        connection = std::make_unique<TDataConnection>(nullptr, QString());
        connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        connection->SetSystemServiceName(System);
        connection->ConnectLocalServer(&m_server->LocalServer());
        MakeUser();
        // ASSERT_TRUE inside a void helper returns only from this helper. The calling test keeps
        // running after a failed login.
        ASSERT_TRUE(user->DoLogin(AOpID, APassword));
    }

    QVariant SessionValue(const QString& AName)
    {
        // This finds the server-side session by the id the connection's message carries. When the
        // server holds no such session, it returns an invalid QVariant, whose toString() is empty.
        const remoting::SessionPtr session = m_server->Sessions().Find(connection->ROMessage()->SessionId());
        return session ? session->Value(AName) : QVariant();
    }

    // The dictionary's rows on the server, by key: name, IME_PY, IME_PY2.
    QMap<int, QStringList> ServerRows()
    {
        QMap<int, QStringList> rows;
        // Rows are ordered by UsageID and keyed by it. The three selected columns after the key
        // land at list indexes 0 to 2, so rows[k][1] is IME_PY and rows[k][2] is IME_PY2.
        QSqlQuery q = m_server->GetDatabase().Exec(QStringLiteral(
            "SELECT UsageID, UsageName, IME_PY, IME_PY2 FROM Demo_UsageDict ORDER BY UsageID"));
        while (q.next())
            rows.insert(q.value(0).toInt(),
                        {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        return rows;
    }
};

} // namespace

TEST_P(HospitalEndToEnd, TheLoginReplyGivesOfficeUseAndRecSign)
{
    struct Case
    {
        const char* OpID;
        const char* OfficeUse;
        int RecSign;
    };
    // Each case logs in afresh through LoginAs. mz02 has RecSign 1, so HasRecipeSign is true. mz01
    // and yf01 have RecSign 0, so it is false.
    for (const Case& c : {Case{"mz02", "100", 1}, Case{"mz01", "100", 0}, Case{"yf01", "401", 0}}) {
        SCOPED_TRACE(c.OpID);
        LoginAs(QString::fromLatin1(c.OpID));
        EXPECT_EQ(user->OfficeUse(), QString::fromLatin1(c.OfficeUse));
        EXPECT_EQ(user->RecSign(), c.RecSign);
        EXPECT_EQ(user->HasRecipeSign(), c.RecSign > 0);
    }
}

TEST_P(HospitalEndToEnd, GetFieldMaxValueReservesAKeyPerCall)
{
    LoginAs(DemoUser);
    const auto system = GetOzyService_System(connection.get());
    // The remote service's own name does not matter to the proxy.
    connection->ROService()->ServiceName = QStringLiteral("OzyService_Clinic");
    const qint64 first = rtl::VarToInt64(system->GetFieldMaxValue(Usage, QStringLiteral("UsageID")));
    EXPECT_GE(first, 5) << "the demo dictionary holds keys 1 to 5";
    // The second call names the table Demo_UsageDict instead of the logical name Demo_Usage. It
    // must still return exactly first + 1, so both names draw on one key sequence and each call
    // reserves a key.
    EXPECT_EQ(rtl::VarToInt64(
                  system->GetFieldMaxValue(QStringLiteral("Demo_UsageDict"), QStringLiteral("UsageID"))),
              first + 1);
    // For an unknown table, the server's exception message must contain the table's name.
    try {
        system->GetFieldMaxValue(QStringLiteral("No_Such_Table"), QStringLiteral("ID"));
        FAIL() << "an unknown table was accepted";
    } catch (const remoting::EROServerException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("No_Such_Table"))) << e.Message().toStdString();
    }
    // WriteLog with these arguments is expected to come back as a server exception.
    EXPECT_THROW(system->WriteLog(0, 0, QStringLiteral("t"), QStringLiteral("c")),
                 remoting::EROServerException);
}

TEST_P(HospitalEndToEnd, TOzyDataPostsPinyinCodesAndDistinctServerKeysInOneBatch)
{
    LoginAs(DemoUser);
    TOzyData data(nullptr, connection.get(), System, Usage);
    data.Open();
    // In batch mode the two posts stay local until ApplyUpdates sends them together. The keys are
    // still asked of the server on each post, which is why they differ.
    data.EnableBatchUpdate();
    for (const QString& name : {QStringLiteral("雾化吸入"), QStringLiteral("滴眼")}) {
        data.Table()->Append();
        data.SetAsString(QStringLiteral("UsageName"), name);
        data.SetAsString(QStringLiteral("PrintName"), name);
        data.Table()->Post();
    }
    data.ApplyUpdates();

    const QMap<int, QStringList> rows = ServerRows();
    QList<int> newKeys;
    // The demo rows hold keys 1 to 5, so any key above 5 is new. QMap iterates in ascending key
    // order, so newKeys[0] is the smaller key, expected to belong to the first appended name.
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (it.key() > 5)
            newKeys << it.key();
    ASSERT_EQ(newKeys.size(), 2);
    EXPECT_NE(newKeys[0], newKeys[1]);
    EXPECT_EQ(rows[newKeys[0]][0], QStringLiteral("雾化吸入"));
    // The codes are compared lowercased, so only their letters are checked, not their case.
    EXPECT_EQ(rows[newKeys[0]][1].toLower(), QStringLiteral("whxr"));
    EXPECT_EQ(rows[newKeys[0]][2].toLower(), QStringLiteral("whxr"));
    EXPECT_EQ(rows[newKeys[1]][1].toLower(), QStringLiteral("dy"));
}

TEST_P(HospitalEndToEnd, ResetDictPinyinFillsTheDemoDictionaryOnTheServer)
{
    LoginAs(DemoUser);
    // RegisterData makes the dictionary findable under Usage as a TOzyData, which is how
    // ResetDictPinyin looks it up.
    DataContainer->RegisterData(connection.get(), System, Usage, TCustomData::ClassOf<TOzyData>(), 0,
                                QString());
    ResetDictPinyin(Usage);
    const QMap<int, QStringList> rows = ServerRows();
    // Exactly five rows means the run only rewrote the demo rows and added none.
    ASSERT_EQ(rows.size(), 5);
    // Empty first codes are filled, the others kept; every second code is recomputed.
    EXPECT_EQ(rows[1][1], QStringLiteral("KF"));
    EXPECT_EQ(rows[2][1], QStringLiteral("JMDZ"));
    EXPECT_EQ(rows[3][1].toLower(), QStringLiteral("jnzs"));
    EXPECT_EQ(rows[4][1].toLower(), QStringLiteral("pxzs"));
    EXPECT_EQ(rows[3][2].toLower(), QStringLiteral("jz"));
    EXPECT_EQ(rows[4][2].toLower(), QStringLiteral("px"));
    EXPECT_EQ(rows[2][2].toLower(), QStringLiteral("jd"));
}

TEST_P(HospitalEndToEnd, ResetDictPinyinNeedsTheRightToWrite)
{
    LoginAs(QStringLiteral("cy01")); // the village doctor keeps no dictionaries
    DataContainer->RegisterData(connection.get(), System, Usage, TCustomData::ClassOf<TOzyData>(), 0,
                                QString());
    // The dictionary is fetched before the call so its state can be inspected after the exception.
    TCustomData* data = DataContainer->Items(Usage);
    EXPECT_THROW(ResetDictPinyin(Usage), rtl::Exception);
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse);
    EXPECT_FALSE(data->Table()->ControlsDisabled());
    // Row 3's first code is empty on the server, and it stays empty after the refused run.
    EXPECT_EQ(ServerRows()[3][1], QString()) << "nothing was written";
}

TEST_P(HospitalEndToEnd, TheChosenOfficeIsSentAgainAfterTheServerForgotTheSession)
{
    LoginAs(QStringLiteral("mz01")); // home office 1001, may also work in 1002
    ASSERT_EQ(user->OfficeID(), QStringLiteral("1001"));
    const auto system = GetOzyService_System(connection.get());
    // The server-side choice and the user's own OfficeID and OfficeName are set separately. After
    // a re-login, the office sent again is the one the user holds.
    system->SelectOffice(QStringLiteral("1002"), QStringLiteral("外科门诊"), QStringLiteral("100"));
    user->SetOfficeID(QStringLiteral("1002"));
    user->SetOfficeName(QStringLiteral("外科门诊"));
    EXPECT_EQ(SessionValue(QStringLiteral("OfficeID")).toString(), QStringLiteral("1002"));

    // Removing the session makes the server forget the login, as a restarted server would.
    m_server->Sessions().Remove(connection->ROMessage()->SessionId());
    system->GetFieldMaxValue(Usage, QStringLiteral("UsageID")); // logs in again on the way
    EXPECT_EQ(SessionValue(QStringLiteral("OfficeID")).toString(), QStringLiteral("1002"));
    EXPECT_EQ(user->OfficeID(), QStringLiteral("1002"));

    // Another operator's office is refused and the session keeps its office.
    EXPECT_THROW(system->SelectOffice(QStringLiteral("2001"), QString(), QString()),
                 remoting::EROServerException);
    EXPECT_EQ(SessionValue(QStringLiteral("OfficeID")).toString(), QStringLiteral("1002"));
}

// Every test runs once on SQLite and once on PostgreSQL, and BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Db, HospitalEndToEnd,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
