// The hospital user: office use and prescription-signing flag from the login reply, the office
// predicates, and the office sent again after a transparent re-login.

#include "tests/client/OzyLibrary_Intf/FakeOzyServer.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/DataService.h"

#include "platform/remoting/Errors.h"

#include <gtest/gtest.h>

namespace {

class OzyUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeOzyLibrary_Intf();
        connection = std::make_unique<TDataConnection>(nullptr, QString());
        connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        connection->SetSystemServiceName(QStringLiteral("OzyService_System"));
        connection->ConnectLocalServer(&server.local);
        user = std::make_unique<TOzyUser>(connection.get());
    }
    void TearDown() override
    {
        user.reset();
        connection.reset();
        FinalizeOzyLibrary_Intf();
    }

    void LoginWith(const QString& AExtraLines)
    {
        // The reply opens with OK and CRLF-separated lines. Since the base ends in CRLF, the extra
        // lines start on a fresh line.
        server.LoginReply = QStringLiteral("OK\r\nUserID=0101\r\nUserName=张三\r\nOfficeID=0301\r\n"
                                           "OfficeName=挂号室\r\n") +
                            AExtraLines;
        // ASSERT_TRUE stops only this helper. A failed login does not end the calling test.
        ASSERT_TRUE(user->DoLogin(QStringLiteral("0101"), QStringLiteral("1")));
    }

    QStringList MethodsSeen()
    {
        QStringList methods;
        // Methods are listed in the order the fake server received them.
        for (const auto& r : server.Requests())
            methods << r.Method;
        return methods;
    }

    FakeOzyServer server;
    std::unique_ptr<TDataConnection> connection;
    std::unique_ptr<TOzyUser> user;
};

} // namespace

TEST_F(OzyUserTest, ReplyLinesGiveOfficeUseRecSignAndThePredicates)
{
    struct Case
    {
        const char* Lines; // besides OfficeID=0301
        const char* OfficeID;
        int RecSign;
        bool Special, Clinic, Hosp, Drug, Office03, Sign;
    };
    // With OfficeID 0301, OfficeUse 4, 401 and 499 make a drug office, but 040 does not. RecSign
    // "abc" reads as 0, and -1 is kept but gives no recipe sign. IsOffice03 follows the OfficeID:
    // 030, 03 and 0301 pass, while 3, 0888, 1001 and 2001 do not.
    const Case cases[] = {
        {"OfficeUse=4\r\nRecSign=1", nullptr, 1, false, false, false, true, true, true},
        {"OfficeUse=401", nullptr, 0, false, false, false, true, true, false},
        {"OfficeUse=499\r\nRecSign=2", nullptr, 2, false, false, false, true, true, true},
        {"OfficeUse=040", nullptr, 0, false, false, false, false, true, false},
        {"OfficeUse=888", "0888", 0, true, false, false, false, false, false},
        {"OfficeUse=100\r\nRecSign=abc", "1001", 0, false, true, false, false, false, false},
        {"OfficeUse=200\r\nRecSign=-1", "2001", -1, false, false, true, false, false, false},
        {"OfficeUse=2001", "030", 0, false, false, false, false, true, false},
        {"OfficeUse=", "3", 0, false, false, false, false, false, false},
        {"RecSign=", "03", 0, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        LoginWith(QString::fromUtf8(c.Lines));
        if (c.OfficeID)
            user->SetOfficeID(QString::fromLatin1(c.OfficeID));
        EXPECT_EQ(user->RecSign(), c.RecSign);
        EXPECT_EQ(user->IsSpecialOffice(), c.Special);
        EXPECT_EQ(user->IsClinicOffice(), c.Clinic);
        EXPECT_EQ(user->IsHospOffice(), c.Hosp);
        EXPECT_EQ(user->IsDrugOffice(), c.Drug);
        EXPECT_EQ(user->IsOffice03(), c.Office03);
        EXPECT_EQ(user->HasRecipeSign(), c.Sign);
    }
    LoginWith(QStringLiteral("OfficeUse=401\r\nRecSign=1"));
    EXPECT_EQ(user->OfficeUse(), QStringLiteral("401"));
    // A later login without the lines clears what the earlier one gave.
    LoginWith(QString());
    EXPECT_EQ(user->RecSign(), 0);
    EXPECT_EQ(user->OfficeUse(), QString());
    EXPECT_FALSE(user->HasRecipeSign());
}

TEST_F(OzyUserTest, AReloginKeepsTheUsersValues)
{
    LoginWith(QStringLiteral("OfficeUse=100\r\nRecSign=1"));
    // The re-login reply carries different values, but the user keeps those of the first login.
    server.LoginReply = QStringLiteral("OK\r\nUserID=0101\r\nOfficeID=0301\r\nOfficeUse=888\r\nRecSign=0");
    // Dropping the sessions makes the next call log in again transparently.
    server.DropSessions();
    GetOzyService_System(connection.get())->GetFieldMaxValue(QStringLiteral("T"), QStringLiteral("ID"));
    EXPECT_EQ(user->OfficeUse(), QStringLiteral("100"));
    EXPECT_EQ(user->RecSign(), 1);
}

TEST_F(OzyUserTest, AfterAReloginAnotherOfficeIsSentAgainBeforeTheCallIsRepeated)
{
    LoginWith(QStringLiteral("OfficeUse=300"));
    user->SetOfficeID(QStringLiteral("0302"));
    user->SetOfficeName(QStringLiteral("收费处"));
    user->SetOfficeUse(QStringLiteral("301"));
    server.ClearRequests();
    server.DropSessions(); // a restarted server

    server.MaxValues.insert(QStringLiteral("T.ID"), 5);
    EXPECT_EQ(GetOzyService_System(connection.get())
                  ->GetFieldMaxValue(QStringLiteral("T"), QStringLiteral("ID"))
                  .toInt(),
              5);
    // The chosen office is sent after Login and before the interrupted call is repeated.
    EXPECT_EQ(MethodsSeen(), (QStringList{QStringLiteral("Login"), QStringLiteral("SelectOffice"),
                                          QStringLiteral("GetFieldMaxValue")}));
    const auto sent = server.RequestsOf(QStringLiteral("SelectOffice"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Service, QStringLiteral("OzyService_System"));
    // SelectOffice's parameters are the office id, name and use that the user holds.
    EXPECT_EQ(sent[0].Params[0].Value.toString(), QStringLiteral("0302"));
    EXPECT_EQ(sent[0].Params[1].Value.toString(), QStringLiteral("收费处"));
    EXPECT_EQ(sent[0].Params[2].Value.toString(), QStringLiteral("301"));
    EXPECT_EQ(user->OfficeID(), QStringLiteral("0302"));
}

TEST_F(OzyUserTest, AfterAReloginTheHomeOfficeIsNotSent)
{
    LoginWith(QStringLiteral("OfficeUse=300"));
    server.ClearRequests();
    server.DropSessions();
    // The user still holds the home office 0301 from the reply, so the re-login adds no
    // SelectOffice. Only the one called here is sent.
    GetOzyService_System(connection.get())->SelectOffice(QStringLiteral("0301"), QString(), QString());
    EXPECT_EQ(MethodsSeen(), (QStringList{QStringLiteral("Login"), QStringLiteral("SelectOffice")}));
}

TEST_F(OzyUserTest, AnOfficeRefusedAfterAReloginFailsTheCallInsteadOfRunningInTheHomeOffice)
{
    LoginWith(QStringLiteral("OfficeUse=300"));
    user->SetOfficeID(QStringLiteral("0399"));
    server.Failures.insert(QStringLiteral("SelectOffice"), QStringLiteral("科室 0399 不属于该操作员"));
    server.ClearRequests();
    server.DropSessions();
    try {
        GetOzyService_System(connection.get())->GetFieldMaxValue(QStringLiteral("T"), QStringLiteral("ID"));
        FAIL() << "the call ran in the home office";
    } catch (const remoting::EROServerException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("科室 0399 不属于该操作员"));
    }
    // Because the re-sent office was refused, the repeated GetFieldMaxValue never reaches the
    // server.
    EXPECT_TRUE(server.RequestsOf(QStringLiteral("GetFieldMaxValue")).isEmpty());
}
