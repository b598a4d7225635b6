// The engine's sign-in, sign-out, control and insured place against the reference server in
// process on both databases (the operators' sign-in rows, the persons), with a recording stand-in
// of the security control; and against the simulated platform, replies lost on the way back.

#include "tests/client/OzyClient_GYB/GYBCoreFixture.h"

using namespace gybfix;

namespace {

// The sign-in and the person's place: the same fixture, instantiated apart.
class GYBSignInTest : public GYBCoreTest
{
};

} // namespace

// A sign-in row one hour old still counts as current, yet the first transaction signs in anyway:
// the configured OLD-1 goes with 9001, and the SN-1 it returns goes with 2201 and is written to
// GYB_Sys_Login.
TEST_P(GYBSignInTest, TheFirstTransactionSignsInEvenWithAFreshNumber)
{
    SetSignIn(QStringLiteral("1"), QDateTime::currentDateTime().addSecs(-3600), QStringLiteral("OLD-1"));
    TGYBParam input;
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    ASSERT_EQ(fake.InfNos(), (QStringList{QStringLiteral("9001"), QStringLiteral("2201")}));
    const rtl::TJson signIn = fake.Request(0);
    EXPECT_EQ(signIn[QStringLiteral("sign_no")].Text(), QStringLiteral("OLD-1"))
        << "the configured number goes with it";
    // The sign-in input carries the machine's address from GetNetBIOSAddress.
    EXPECT_EQ(signIn[QStringLiteral("input")][QStringLiteral("signIn")][QStringLiteral("mac")].Text(),
              GetNetBIOSAddress());
    EXPECT_EQ(fake.Request(1)[QStringLiteral("sign_no")].Text(), QStringLiteral("SN-1"));
    EXPECT_TRUE(engine->SignedIn());
    EXPECT_FALSE(engine->SigningIn());
    QSqlQuery row = Sql(QStringLiteral(
        "SELECT login_sign, sign_no, sign_in_time FROM GYB_Sys_Login WHERE opter_no = 'yb01'"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("1"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("SN-1"));
    // Signed in: the next transaction goes alone.
    ASSERT_TRUE(engine->Execute(QStringLiteral("2202"), &input, gmPlain, nullptr));
    EXPECT_EQ(fake.InfNos().last(), QStringLiteral("2202"));
    // Three calls in all: 9001, 2201 and then 2202 alone.
    EXPECT_EQ(fake.Calls.size(), 3);
}

TEST_P(GYBSignInTest, AFailingSignInKeepsWhatConfigurationFound)
{
    // Fresh sets login_sign "1" a minute ago, so OLD-2 stays as the number, SignedIn stays true
    // and the next transaction goes alone. Otherwise login_sign "2" leaves no number, and the next
    // transaction signs in again and sends that new sign-in's SN- number. Infcode -1 raises; 3
    // does not.
    const struct
    {
        const char* Name;
        bool Fresh; // a number younger than a day exists
        QString Answer;
        bool Raises;
        QStringList Next; // the calls of the following transaction
    } cases[] = {
        {"refused, with a number",
         true,
         Reply(QString(), QStringLiteral("-1"), QStringLiteral("签到失败")),
         true,
         {"2201"}},
        {"declined, with a number",
         true,
         Reply(QString(), QStringLiteral("3"), QStringLiteral("稍后")),
         false,
         {"2201"}},
        {"refused, without a number",
         false,
         Reply(QString(), QStringLiteral("-1"), QStringLiteral("签到失败")),
         true,
         {"9001", "2201"}},
        {"declined, without a number",
         false,
         Reply(QString(), QStringLiteral("3"), QStringLiteral("稍后")),
         false,
         {"9001", "2201"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetSignIn(c.Fresh ? QStringLiteral("1") : QStringLiteral("2"),
                  QDateTime::currentDateTime().addSecs(-60), QStringLiteral("OLD-2"));
        // A new engine per case keeps one case's sign-in state from reaching the next.
        engine = std::make_unique<TGYBCore>();
        fake.Calls.clear();
        // Only the first 9001 is planned; later calls get the fake's default answers.
        fake.Plan[QStringLiteral("9001")] << FakeControl::TStep{FakeControl::TAct::Answer, c.Answer};
        TGYBParam input;
        const QString error =
            Outcome([&] { engine->Execute(QStringLiteral("2202"), &input, gmPlain, nullptr); });
        EXPECT_EQ(!error.isEmpty(), c.Raises) << error.toStdString();
        EXPECT_FALSE(engine->SigningIn());
        EXPECT_EQ(engine->SignedIn(), c.Fresh);
        EXPECT_EQ(engine->SignNo(), c.Fresh ? QStringLiteral("OLD-2") : QString());
        fake.Calls.clear();
        ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
        EXPECT_EQ(fake.InfNos(), c.Next);
        // The configured number, or the new sign-in's.
        const QString sent = fake.LastRequest()[QStringLiteral("sign_no")].Text();
        EXPECT_EQ(sent, engine->SignNo());
        EXPECT_TRUE(c.Fresh ? sent == QLatin1String("OLD-2") : sent.startsWith(QLatin1String("SN-")))
            << sent.toStdString();
        fake.Plan.clear();
    }
}

TEST_P(GYBSignInTest, ASignNumberIsCurrentForLessThanADayByTheServersClock)
{
    // The cases are built from the server's time, so a skewed local clock cannot move them across
    // the one-day edge.
    const QDateTime now = OzySysService->GetServerTime();
    const struct
    {
        const char* Name;
        QString LoginSign;
        QDateTime At;
        QString Current;
    } cases[] = {
        {"an hour ago", "1", now.addSecs(-3600), "N-1"},
        {"a minute short of a day", "1", now.addSecs(-24 * 3600 + 60), "N-1"},
        {"a day and a minute ago", "1", now.addSecs(-24 * 3600 - 60), ""},
        {"signed out", "2", now.addSecs(-60), ""},
        {"never signed in", "", QDateTime(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetSignIn(c.LoginSign, c.At, QStringLiteral("N-1"));
        EXPECT_EQ(engine->CurrentSignNo(QStringLiteral("yb01")), c.Current);
    }
}

TEST_P(GYBSignInTest, SignOutSignsOutAndTheNextCallSignsInAgain)
{
    // The sign-out sends 9002 with the current number SN-1 and a signOut object, sets login_sign
    // to "2" and clears the number; the next Execute signs in again and gets SN-2.
    engine->SignIn();
    ASSERT_TRUE(engine->SignedIn());
    engine->SignOut();
    EXPECT_FALSE(engine->SignedIn());
    EXPECT_TRUE(engine->SignNo().isEmpty());
    const rtl::TJson signOut = fake.LastRequest();
    EXPECT_EQ(signOut[QStringLiteral("infno")].Text(), QStringLiteral("9002"));
    EXPECT_EQ(signOut[QStringLiteral("sign_no")].Text(), QStringLiteral("SN-1"));
    EXPECT_TRUE(signOut[QStringLiteral("input")][QStringLiteral("signOut")].IsObject());
    EXPECT_EQ(
        SqlValue(QStringLiteral("SELECT login_sign FROM GYB_Sys_Login WHERE opter_no = 'yb01'")).toString(),
        QStringLiteral("2"));
    EXPECT_EQ(engine->CurrentSignNo(QStringLiteral("yb01")), QString());
    TGYBParam input;
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    EXPECT_EQ(fake.InfNos(), (QStringList{"9001", "9002", "9001", "2201"}));
    EXPECT_EQ(fake.LastRequest()[QStringLiteral("sign_no")].Text(), QStringLiteral("SN-2"));
}

TEST_P(GYBSignInTest, AControlThatCannotBeMadeIsTriedAgainOnTheNextCall)
{
    // With the control's class unregistered, Execute raises an error naming it and leaves the
    // engine unconfigured with no control. After the fake is reinstalled, the next call configures
    // the engine, signs in and runs.
    registry.Unregister(QStringLiteral("yinhai.yh_hb_sctr"));
    TGYBParam input;
    const QString error = Outcome([&] { engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr); });
    EXPECT_TRUE(error.contains(QStringLiteral("yinhai.yh_hb_sctr"))) << error.toStdString();
    EXPECT_FALSE(engine->Configured());
    EXPECT_FALSE(engine->SigningIn());
    EXPECT_EQ(engine->Control(), nullptr);
    fake.Install(registry);
    ASSERT_TRUE(engine->Execute(QStringLiteral("2201"), &input, gmPlain, nullptr));
    EXPECT_TRUE(engine->Configured());
    EXPECT_EQ(fake.InfNos(), (QStringList{"9001", "2201"}));
}

TEST_P(GYBSignInTest, TheInsuredPlaceIsThePersonsOrTheOnePicked)
{
    // The demo's persons: 张伟 is insured twice (420100, 420102), 王芳 once.
    const struct
    {
        const char* Name;
        QString PsnNo;
        // Worked case: with Pick 2, SetRecNo moves to the second of the two rows, the one for
        // 420102. The picker is asked only when there are two rows. When it is cancelled, when
        // there is no picker, or when the person is unknown, the place sent is empty; with no
        // person it is the area.
        int Pick; // -1: no picker; 0: cancelled; n: the n-th row
        QString Place;
        int Asked;
    } cases[] = {
        {"no person: the area", QString(), 2, QStringLiteral("420100"), 0},
        {"one row", QStringLiteral("42010000000000000022"), 2, QStringLiteral("420100"), 0},
        {"two rows, the second picked", QStringLiteral("42010000000000000011"), 2, QStringLiteral("420102"),
         1},
        {"two rows, cancelled", QStringLiteral("42010000000000000011"), 0, QString(), 1},
        {"two rows, no picker", QStringLiteral("42010000000000000011"), -1, QString(), 0},
        {"an unknown person", QStringLiteral("42019999999999999999"), 2, QString(), 0},
    };
    engine->SignIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int asked = 0;
        // Reset on every case so a previous case's picker is not called again.
        engine->OnPickRow = nullptr;
        if (c.Pick >= 0)
            engine->OnPickRow = [&](TCustomData* AData, const QString& ACaption) {
                ++asked;
                EXPECT_EQ(ACaption, QStringLiteral("参保信息"));
                EXPECT_EQ(AData->RecordCount(), 2);
                if (c.Pick == 0)
                    return false;
                AData->Table()->SetRecNo(c.Pick);
                return true;
            };
        // After each 2001 exactly one more request is logged, so finding the place adds no logged
        // request.
        const int logged = SqlValue(QStringLiteral("SELECT COUNT(*) FROM GYB_InParam")).toInt();
        TGYBParam input;
        input.PsnNo = c.PsnNo;
        ASSERT_TRUE(engine->Execute(QStringLiteral("2001"), &input, gmPlain, nullptr));
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("insuplc_admdvs")].Text(), c.Place);
        EXPECT_EQ(fake.LastRequest()[QStringLiteral("mdtrtarea_admvs")].Text(), QStringLiteral("420100"));
        EXPECT_EQ(SqlValue(QStringLiteral("SELECT COUNT(*) FROM GYB_InParam")).toInt(), logged + 1);
    }
}

// Against the simulated platform: a reply lost on the way back is asked for again with the same
// message, which the platform answers from its store without running the transaction twice; a
// reply lost every time leaves the message to reverse.
TEST_P(GYBSignInTest, ALostReplyIsOneTransactionOnThePlatform)
{
    // The simulated platform replaces the fixture's registry for this test and is swapped back at
    // the end.
    auto platform = std::make_shared<TGYBPlatform>();
    os::TAutomationRegistry simulated;
    RegisterGYBControl(simulated, platform);
    os::SetAutomationRegistry(&simulated);
    // Counts the platform's visits for one person in one state.
    auto visitsOf = [&](const QString& APsnNo, const QString& AState) {
        int n = 0;
        for (const rtl::TJson& v : platform->State()[QStringLiteral("visits")].Elements())
            n += v[QStringLiteral("psn_no")].Text() == APsnNo && v[QStringLiteral("state")].Text() == AState;
        return n;
    };
    const QString person = QStringLiteral("42010000000000000022");
    // Builds a fresh registration table each time it is called, so the two attempts below do not
    // share rows.
    auto registration = [&] {
        auto data = Local(QStringLiteral("data"), true,
                          {{QStringLiteral("psn_no")},
                           {QStringLiteral("insutype")},
                           {QStringLiteral("med_type")},
                           {QStringLiteral("ipt_otp_no")}});
        AddRow(data.get(), {{QStringLiteral("psn_no"), person},
                            {QStringLiteral("insutype"), QStringLiteral("310")},
                            {QStringLiteral("med_type"), QStringLiteral("11")},
                            {QStringLiteral("ipt_otp_no"), QStringLiteral("202611300002")}});
        data->SetPsnNo(person);
        return data;
    };

    // Lost once: the second attempt gets the stored reply.
    platform->AddFault(QStringLiteral("2201"), TGYBFault(TGYBFaultKind::ReplyLost, 1));
    auto input = registration();
    auto output =
        Local(QStringLiteral("data"), true, {{QStringLiteral("mdtrt_id")}, {QStringLiteral("psn_no")}});
    ASSERT_TRUE(engine->ExecuteData(QStringLiteral("2201"), input.get(), gmPlain, output.get()));
    EXPECT_FALSE(output->AsString(QStringLiteral("mdtrt_id")).isEmpty());
    EXPECT_EQ(visitsOf(person, QStringLiteral("1")), 1);
    int calls2201 = 0;
    for (const TGYBCall& call : platform->Calls())
        calls2201 += call.InfNo == QLatin1String("2201");
    EXPECT_EQ(calls2201, 2);
    EXPECT_EQ(Matching(AppLog(), QStringLiteral("医保平台调用超时|交易编号=2201")).size(), 1);

    // Lost every time: the error names the message, which a reversal undoes.
    platform->AddFault(QStringLiteral("2201"), TGYBFault(TGYBFaultKind::ReplyLost, 3));
    QString lostMsgid, lostInfNo;
    try {
        auto again = registration();
        engine->ExecuteData(QStringLiteral("2201"), again.get(), gmPlain, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EGYBNoReply& e) {
        lostMsgid = e.Msgid();
        lostInfNo = e.InfNo();
    }
    ASSERT_FALSE(lostMsgid.isEmpty());
    EXPECT_FALSE(platform->StoredReply(lostMsgid).isEmpty()) << "the platform did the transaction";
    EXPECT_EQ(visitsOf(person, QStringLiteral("1")), 2);
    auto reversal =
        Local(QStringLiteral("data"), true,
              {{QStringLiteral("psn_no")}, {QStringLiteral("omsgid")}, {QStringLiteral("oinfno")}});
    AddRow(reversal.get(), {{QStringLiteral("psn_no"), person},
                            {QStringLiteral("omsgid"), lostMsgid},
                            {QStringLiteral("oinfno"), lostInfNo}});
    reversal->SetPsnNo(person);
    // The 2601 reversal carries the lost msgid and infno as omsgid and oinfno. Afterwards the
    // visit count falls back to one, and the logged request records omsgid.
    ASSERT_TRUE(engine->ExecuteData(QStringLiteral("2601"), reversal.get(), gmPlain, nullptr));
    EXPECT_TRUE(platform->IsReversed(lostMsgid));
    EXPECT_EQ(visitsOf(person, QStringLiteral("1")), 1) << "nothing of the lost message stands";
    EXPECT_EQ(
        SqlValue(QStringLiteral("SELECT omsgid FROM GYB_InParam WHERE msgid = ?"), {engine->LastMsgid()})
            .toString(),
        lostMsgid);
    os::SetAutomationRegistry(&registry);
}

// The sign-in tests also run against both databases.
INSTANTIATE_TEST_SUITE_P(Db, GYBSignInTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);
