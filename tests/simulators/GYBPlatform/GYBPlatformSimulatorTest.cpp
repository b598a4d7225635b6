/*
 * Exercises the platform through the fixture's control as the engine would. The tests cover
 * sign-in and sign-out, person readings, outpatient and inpatient settlements with their
 * cancellations, replay of repeated messages, reversal and clearing in JSON and XML. They also
 * cover the state file, the install switched by configuration and a table of catalogue, query and
 * upload transactions. Most tests sign in first and check effects both in replies and directly in
 * Platform->State(), such as settlement counts and account balances. Amounts are traced from the
 * policy shares to the exact two-decimal strings the platform returns. The install test alone runs
 * without the fixture and points the process-wide automation registry at a local one for its
 * duration.
 */
#include "tests/simulators/GYBPlatform/GYBPlatformFixture.h"

#include "platform/rtl/IniFile.h"

#include <QFile>

using rtl::TJson;

namespace gybplatform {

const char* const kZhangWei = "42010000000000000011"; // two insurance rows, 1200.00 on the 310 account
const char* const kTaoTao = "42010000000000000018";   // the insured inpatient

// The fixture unchanged. Tests call SignIn themselves, so the refusal before sign-in can be
// tested.
class GYBPlatformTest : public GYBPlatformFixture
{
};

TEST_F(GYBPlatformTest, SignInFirstThenPersonsAsTheDemoPatients)
{
    // Without a sign number the platform takes nothing but a sign-in.
    const TJson refused =
        Call(QStringLiteral("1101"), Node(QStringLiteral("data"), Obj({{"psn_name", "张伟"}})));
    EXPECT_EQ(refused[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
    EXPECT_TRUE(refused[QStringLiteral("err_msg")].Text().contains(QStringLiteral("签到")))
        << refused.ToString().toStdString();
    SignIn();

    // One person: the expected number of insurance rows, identity rows and the rows that 5301
    // lists in feedetail.
    struct Case
    {
        const char* Name;
        const char* CertNo;
        int InsuRows;
        int Identities;
        int Chronic;
    };
    const Case cases[] = {
        {"张伟", "110101198101010011", 2, 0, 1}, {"王芳", "110101199402020022", 1, 0, 0},
        {"李娜", "110101199803030023", 1, 0, 1}, {"吴霞", "110101196010100020", 1, 1, 2},
        {"陶涛", "110101128007128008", 1, 1, 2},
    };
    for (const Case& c : cases) {
        // Tags each failure with the person's name.
        SCOPED_TRACE(c.Name);
        // By name, and by the identity card as a document number.
        const TJson byName =
            Call(QStringLiteral("1101"), Node(QStringLiteral("data"), Obj({{"psn_name", c.Name}})));
        // mdtrt_cert_type 02 looks the person up by certificate number. Both lookups must give the
        // same output.
        const TJson byCard =
            Call(QStringLiteral("1101"),
                 Node(QStringLiteral("data"), Obj({{"mdtrt_cert_type", "02"}, {"mdtrt_cert_no", c.CertNo}})));
        ASSERT_EQ(byName[QStringLiteral("infcode")].Text(), QStringLiteral("0"))
            << byName.ToString().toStdString();
        EXPECT_EQ(byName[QStringLiteral("output")].ToString(), byCard[QStringLiteral("output")].ToString());
        const TJson& out = byName[QStringLiteral("output")];
        QStringList nodes;
        for (const TJson::TMember& m : out.Members())
            nodes << m.first;
        // The order of output's nodes is part of the expected answer.
        EXPECT_EQ(nodes, (QStringList{QStringLiteral("baseinfo"), QStringLiteral("insuinfo"),
                                      QStringLiteral("idetinfo")}));
        EXPECT_EQ(out[QStringLiteral("baseinfo")][QStringLiteral("certno")].Text(),
                  QString::fromUtf8(c.CertNo));
        EXPECT_EQ(out[QStringLiteral("insuinfo")].Count(), c.InsuRows);
        // idetinfo is an array even for persons with no identity rows.
        EXPECT_TRUE(out[QStringLiteral("idetinfo")].IsArray());
        EXPECT_EQ(out[QStringLiteral("idetinfo")].Count(), c.Identities);
        const QString psn = out[QStringLiteral("baseinfo")][QStringLiteral("psn_no")].Text();
        // psn_no comes from the reading, so 5301 is asked with the platform's own number for the
        // person.
        const TJson opsp = Call(QStringLiteral("5301"),
                                Node(QStringLiteral("data"), Obj({{"psn_no", psn.toUtf8().constData()}})));
        EXPECT_EQ(opsp[QStringLiteral("output")][QStringLiteral("feedetail")].Count(), c.Chronic);
    }
    // Every insurance row names its insured place; the envelope's reply starts with infcode.
    const TJson zhang =
        Call(QStringLiteral("1101"), Node(QStringLiteral("data"), Obj({{"psn_name", "张伟"}})));
    for (const TJson& row : zhang[QStringLiteral("output")][QStringLiteral("insuinfo")].Elements())
        EXPECT_FALSE(row[QStringLiteral("insuplc_admdvs")].Text().isEmpty());
    // The reply's first member is infcode. It is a JSON number, although Text() reads it as "0".
    EXPECT_EQ(zhang.Members().first().first, QStringLiteral("infcode"));
    EXPECT_TRUE(zhang[QStringLiteral("infcode")].IsNumber());
    // A reading that names nobody reads the card in the reader.
    const TJson card = Call(QStringLiteral("1101"), Node(QStringLiteral("data"), Obj({{"psn_name", ""}})));
    // The person on the card is kTaoTao.
    EXPECT_EQ(Out(card, "baseinfo", "psn_no"), QString::fromUtf8(kTaoTao));
    const TJson nobody =
        Call(QStringLiteral("1101"), Node(QStringLiteral("data"), Obj({{"psn_name", "查无此人"}})));
    // An unknown name is refused with a message, not answered with an empty output.
    EXPECT_EQ(nobody[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
    EXPECT_FALSE(nobody[QStringLiteral("err_msg")].Text().isEmpty());
}

TEST_F(GYBPlatformTest, SignOutRevokesTheSignNumber)
{
    SignIn();
    // Kept to check that a new sign-in issues a different number.
    const QString signNo = SignNo;
    const TJson out =
        Call(QStringLiteral("9002"), Node(QStringLiteral("signOut"), Obj({{"opter_no", "yb01"}})));
    ASSERT_EQ(out[QStringLiteral("infcode")].Text(), QStringLiteral("0")) << out.ToString().toStdString();
    EXPECT_FALSE(Out(out, "signoutoutb", "sign_time").isEmpty());
    const TJson after =
        Call(QStringLiteral("1101"), Node(QStringLiteral("data"), Obj({{"psn_name", "张伟"}})));
    // The revoked number is still in SignNo and stamped on the envelope, and now it is refused.
    EXPECT_EQ(after[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
    // A second sign-out fails too, because the number is already revoked.
    EXPECT_EQ(
        Call(QStringLiteral("9002"), Node(QStringLiteral("signOut"), Obj({})))[QStringLiteral("infcode")]
            .Text(),
        QStringLiteral("-1"));
    // The control's own transactions need no sign-in.
    EXPECT_EQ(Call(QStringLiteral("YH04"), TJson())[QStringLiteral("infcode")].Text(), QStringLiteral("0"));
    SignIn();
    // Each sign-in issues a new number.
    EXPECT_NE(SignNo, signNo);
}

TEST_F(GYBPlatformTest, OutpatientSettlementFollowsThePolicyAndCancelRestoresTheAccount)
{
    SignIn();
    const QString mdtrt = ClinVisitWithFees(kZhangWei, {"54.12", "70.52"});
    // 124.64 in scope; employees' outpatient fund share 60 %: 74.784 -> 74.78; the account pays
    // the rest (49.86) from 1200.00.
    const TJson pre = Call(QStringLiteral("2206"), SettleInput(kZhangWei, mdtrt));
    ASSERT_EQ(pre[QStringLiteral("infcode")].Text(), QStringLiteral("0")) << pre.ToString().toStdString();
    EXPECT_EQ(Out(pre, "setlinfo", "medfee_sumamt"), QStringLiteral("124.64"));
    EXPECT_EQ(Out(pre, "setlinfo", "fund_pay_sumamt"), QStringLiteral("74.78"));
    EXPECT_EQ(Out(pre, "setlinfo", "acct_pay"), QStringLiteral("49.86"));
    // The account covers the whole remainder, so nothing is left for cash.
    EXPECT_EQ(Out(pre, "setlinfo", "psn_cash_pay"), QStringLiteral("0.00"));
    EXPECT_EQ(pre[QStringLiteral("output")][QStringLiteral("setldetail")]
                  .At(0)[QStringLiteral("fund_payamt")]
                  .Text(),
              QStringLiteral("74.78"));
    EXPECT_EQ(Count("settlements"), 0); // a pre-settlement keeps nothing
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1200.00"));

    // Without the account the person pays the rest in cash.
    const TJson cash = Call(QStringLiteral("2206"), SettleInput(kZhangWei, mdtrt, "0"));
    EXPECT_EQ(Out(cash, "setlinfo", "acct_pay"), QStringLiteral("0.00"));
    // The same 49.86 remainder, now paid entirely in cash.
    EXPECT_EQ(Out(cash, "setlinfo", "psn_cash_pay"), QStringLiteral("49.86"));

    const TJson setl = Call(QStringLiteral("2207"), SettleInput(kZhangWei, mdtrt));
    const QString setlID = Out(setl, "setlinfo", "setl_id");
    ASSERT_FALSE(setlID.isEmpty()) << setl.ToString().toStdString();
    // 1200.00 − 49.86 = 1150.14, both returned in the reply and stored in the person's 310 row.
    EXPECT_EQ(Out(setl, "setlinfo", "balc"), QStringLiteral("1150.14"));
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1150.14"));
    // Settled lines are neither settled again nor cancelled, nor is the visit.
    EXPECT_EQ(Call(QStringLiteral("2207"), SettleInput(kZhangWei, mdtrt))[QStringLiteral("infcode")].Text(),
              QStringLiteral("-1"));
    // The lines and the visit are addressed by the chrg_bchno B1 and the mdtrt_id.
    TJson cancelLines = Obj({{"chrg_bchno", "B1"}});
    cancelLines.Set(QStringLiteral("mdtrt_id"), mdtrt);
    EXPECT_EQ(
        Call(QStringLiteral("2205"), Node(QStringLiteral("data"), cancelLines))[QStringLiteral("infcode")]
            .Text(),
        QStringLiteral("-1"));
    EXPECT_EQ(
        Call(QStringLiteral("2202"), Node(QStringLiteral("data"), cancelLines))[QStringLiteral("infcode")]
            .Text(),
        QStringLiteral("-1"));

    // 2208 needs the setl_id of the settlement it cancels as well as the person and the visit.
    TJson cancel = Obj({{"psn_no", kZhangWei}});
    cancel.Set(QStringLiteral("setl_id"), setlID);
    cancel.Set(QStringLiteral("mdtrt_id"), mdtrt);
    const TJson cancelled = Call(QStringLiteral("2208"), Node(QStringLiteral("data"), cancel));
    ASSERT_EQ(cancelled[QStringLiteral("infcode")].Text(), QStringLiteral("0"))
        << cancelled.ToString().toStdString();
    // The cancellation reports the settled amounts negated.
    EXPECT_EQ(Out(cancelled, "setlinfo", "fund_pay_sumamt"), QStringLiteral("-74.78"));
    EXPECT_EQ(Out(cancelled, "setlinfo", "acct_pay"), QStringLiteral("-49.86"));
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1200.00"));
    // A cancelled settlement cannot be cancelled a second time.
    EXPECT_EQ(
        Call(QStringLiteral("2208"), Node(QStringLiteral("data"), cancel))[QStringLiteral("infcode")].Text(),
        QStringLiteral("-1"));
    // The lines are free again: cancelled, then the visit too.
    EXPECT_EQ(
        Call(QStringLiteral("2205"), Node(QStringLiteral("data"), cancelLines))[QStringLiteral("infcode")]
            .Text(),
        QStringLiteral("0"));
    // The cancelled lines leave the uploads entirely.
    EXPECT_EQ(Count("uploads"), 0);
    EXPECT_EQ(
        Call(QStringLiteral("2202"), Node(QStringLiteral("data"), cancelLines))[QStringLiteral("infcode")]
            .Text(),
        QStringLiteral("0"));
}

TEST_F(GYBPlatformTest, ARefusalLeavesNothingBehind)
{
    SignIn();
    const QString mdtrt = ClinVisitWithFees(kZhangWei, {"10.00"});
    TJson lines = TJson::Array();
    for (const char* sn : {"7", "1"}) { // line 1 exists: the whole upload is refused
        TJson line = Obj({{"det_item_fee_sumamt", "5.00"}});
        line.Set(QStringLiteral("feedetl_sn"), QString::fromUtf8(sn));
        line.Set(QStringLiteral("mdtrt_id"), mdtrt);
        lines.Append(line);
    }
    const TJson reply = Call(QStringLiteral("2204"), Node(QStringLiteral("feedetail"), lines));
    EXPECT_EQ(reply[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
    EXPECT_EQ(Count("uploads"), 1);
    // A declared total that is not the uploaded one.
    TJson data = SettleInput(kZhangWei, mdtrt);
    TJson body = data[QStringLiteral("data")];
    // The uploaded lines total 10.00, so a declared 99.00 does not match.
    body.Set(QStringLiteral("medfee_sumamt"), QStringLiteral("99.00"));
    EXPECT_EQ(
        Call(QStringLiteral("2207"), Node(QStringLiteral("data"), body))[QStringLiteral("infcode")].Text(),
        QStringLiteral("-1"));
    // Neither a settlement nor an account change was kept.
    EXPECT_EQ(Count("settlements"), 0);
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1200.00"));
}

TEST_F(GYBPlatformTest, ARepeatedMessageGetsItsStoredReplyAndRunsOnce)
{
    SignIn();
    const QString mdtrt = ClinVisitWithFees(kZhangWei, {"100.00"});
    const QString msgid = NewMsgID();
    const QString request = Envelope(QStringLiteral("2207"), SettleInput(kZhangWei, mdtrt), msgid);
    const QString first = RawCall(QStringLiteral("2207"), request);
    const QString again = RawCall(QStringLiteral("2207"), request);
    // The second call returns the text of the first, character for character.
    EXPECT_EQ(again, first);
    EXPECT_EQ(Platform->StoredReply(msgid), first);
    EXPECT_EQ(Count("settlements"), 1);
    // 60.00 fund, 40.00 account, once.
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1160.00"));
}

TEST_F(GYBPlatformTest, ReversalUndoesTheMessageOrNothingSuccessfully)
{
    SignIn();
    const QString mdtrt = ClinVisitWithFees(kZhangWei, {"100.00"});
    // The last Call inside ClinVisitWithFees is the 2204 upload, so this is the upload's msgid.
    const QString uploadMsg = LastMsgID;
    Call(QStringLiteral("2207"), SettleInput(kZhangWei, mdtrt));
    const QString settleMsg = LastMsgID;
    ASSERT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1160.00"));

    // Builds a 2601 reversal that names the original msgid and its transaction number.
    auto reverse = [this](const QString& AMsgID, const char* AInfNo) {
        TJson data = Obj({{"psn_no", kZhangWei}, {"oinfno", AInfNo}});
        data.Set(QStringLiteral("omsgid"), AMsgID);
        return Call(QStringLiteral("2601"), Node(QStringLiteral("data"), data));
    };
    // Never processed: nothing to undo, and that is success.
    const QString before = Platform->State()[QStringLiteral("settlements")].ToString();
    EXPECT_EQ(reverse(QStringLiteral("H9999"), "2207")[QStringLiteral("infcode")].Text(),
              QStringLiteral("0"));
    EXPECT_EQ(Platform->State()[QStringLiteral("settlements")].ToString(), before);

    const TJson undone = reverse(settleMsg, "2207");
    ASSERT_EQ(undone[QStringLiteral("infcode")].Text(), QStringLiteral("0"))
        << undone.ToString().toStdString();
    // The settlement stays in the state, marked with state 0, rather than being removed.
    EXPECT_TRUE(Platform->IsReversed(settleMsg));
    EXPECT_EQ(Platform->State()[QStringLiteral("settlements")].At(0)[QStringLiteral("state")].Text(),
              QStringLiteral("0"));
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1200.00"));
    // Once only: a second reversal changes nothing; the lines can be settled again.
    EXPECT_EQ(reverse(settleMsg, "2207")[QStringLiteral("infcode")].Text(), QStringLiteral("0"));
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1200.00"));
    // The wrong transaction number for the message is refused.
    EXPECT_EQ(reverse(uploadMsg, "2207")[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
    // With 2204, the message's own number, the reversal succeeds and removes the uploaded line.
    EXPECT_EQ(reverse(uploadMsg, "2204")[QStringLiteral("infcode")].Text(), QStringLiteral("0"));
    EXPECT_EQ(Count("uploads"), 0);
}

TEST_F(GYBPlatformTest, InpatientStayFromAdmissionToSettlement)
{
    SignIn();
    // The admission's visit info. Its ipt_no comes back as ipt_otp_no.
    TJson info =
        Obj({{"psn_no", kTaoTao}, {"insutype", "310"}, {"ipt_no", "2026000018"}, {"med_type", "21"}});
    TJson dise = TJson::Array();
    dise.Append(Obj({{"diag_code", "E11.9"}, {"diag_name", "2型糖尿病"}, {"inout_diag_type", "1"}}));
    TJson input = Node(QStringLiteral("mdtrtinfo"), info);
    input.Set(QStringLiteral("diseinfo"), dise);
    const TJson reg = Call(QStringLiteral("2401"), input);
    // The inpatient registration answers under result, while the outpatient one (2201) answers
    // under data.
    const QString mdtrt = Out(reg, "result", "mdtrt_id");
    ASSERT_FALSE(mdtrt.isEmpty()) << reg.ToString().toStdString();
    EXPECT_EQ(Out(reg, "result", "ipt_otp_no"), QStringLiteral("2026000018"));
    // One stay at a time.
    EXPECT_EQ(Call(QStringLiteral("2401"), input)[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));

    TJson lines = TJson::Array();
    TJson line = Obj({{"feedetl_sn", "1"}, {"det_item_fee_sumamt", "1000.00"}});
    line.Set(QStringLiteral("mdtrt_id"), mdtrt);
    lines.Append(line);
    // 2301 uploads the inpatient lines, here a single 1000.00 line.
    EXPECT_EQ(
        Call(QStringLiteral("2301"), Node(QStringLiteral("feedetail"), lines))[QStringLiteral("infcode")]
            .Text(),
        QStringLiteral("0"));
    TJson byStay = Obj({{"psn_no", kTaoTao}});
    byStay.Set(QStringLiteral("mdtrt_id"), mdtrt);
    // Lines uploaded: the admission cannot be cancelled.
    EXPECT_EQ(
        Call(QStringLiteral("2404"), Node(QStringLiteral("data"), byStay))[QStringLiteral("infcode")].Text(),
        QStringLiteral("-1"));
    // 5303 lists one entry for the stay before discharge (2402) and none after it.
    EXPECT_EQ(Call(QStringLiteral("5303"),
                   Node(QStringLiteral("data"), byStay))[QStringLiteral("output")][QStringLiteral("data")]
                  .Count(),
              1);
    EXPECT_EQ(
        Call(QStringLiteral("2402"), Node(QStringLiteral("dscginfo"), byStay))[QStringLiteral("infcode")]
            .Text(),
        QStringLiteral("0"));
    EXPECT_EQ(Call(QStringLiteral("5303"),
                   Node(QStringLiteral("data"), byStay))[QStringLiteral("output")][QStringLiteral("data")]
                  .Count(),
              0);

    // medfee_sumamt equals the uploaded 1000.00.
    TJson settle = Obj({{"psn_no", kTaoTao}, {"acct_used_flag", "1"}, {"medfee_sumamt", "1000.00"}});
    settle.Set(QStringLiteral("mdtrt_id"), mdtrt);
    const TJson setl = Call(QStringLiteral("2304"), Node(QStringLiteral("data"), settle));
    // Employees' inpatient share 80 %: 800.00 fund, 200.00 from the account of 3600.00.
    EXPECT_EQ(Out(setl, "setlinfo", "fund_pay_sumamt"), QStringLiteral("800.00"))
        << setl.ToString().toStdString();
    EXPECT_EQ(Out(setl, "setlinfo", "acct_pay"), QStringLiteral("200.00"));
    // clr_type reads 21, the same code as the stay's med_type.
    EXPECT_EQ(Out(setl, "setlinfo", "clr_type"), QStringLiteral("21"));
    // 3600.00 − 200.00.
    EXPECT_EQ(Balance(QString::fromUtf8(kTaoTao), QStringLiteral("310")), QStringLiteral("3400.00"));
    // Settled: the discharge stays.
    EXPECT_EQ(
        Call(QStringLiteral("2405"), Node(QStringLiteral("data"), byStay))[QStringLiteral("infcode")].Text(),
        QStringLiteral("-1"));
    // The settlement appears in the settlement download of the day, paged.
    TJson query = Obj({{"page_num", "1"}, {"page_size", "50"}});
    // This test made one settlement, so record_counts is 1 and the first row is that settlement.
    const TJson list = Call(QStringLiteral("5262"), Node(QStringLiteral("data"), query));
    EXPECT_EQ(Out(list, "page_info", "record_counts"), QStringLiteral("1"));
    EXPECT_EQ(
        list[QStringLiteral("output")][QStringLiteral("result")].At(0)[QStringLiteral("setl_id")].Text(),
        Out(setl, "setlinfo", "setl_id"));
}

TEST_F(GYBPlatformTest, ClearingByTheControlInJsonAndXml)
{
    // Control-local: no sign-in.
    TJson rows = TJson::Array();
    rows.Append(Obj({{"apply_id", "12"}, {"clr_type", "11"}}));
    // 3202a applies clearing for apply_id 12. The same rows sent again are refused as a duplicate.
    EXPECT_EQ(Call(QStringLiteral("3202a"), Node(QStringLiteral("clrdata"), rows))[QStringLiteral("infcode")]
                  .Text(),
              QStringLiteral("0"));
    EXPECT_EQ(Call(QStringLiteral("3202a"), Node(QStringLiteral("clrdata"), rows))[QStringLiteral("infcode")]
                  .Text(),
              QStringLiteral("-1"));
    // 3204a on the applied rows moves their clearing entry to state 2.
    EXPECT_EQ(Call(QStringLiteral("3204a"), Node(QStringLiteral("clrdata"), rows))[QStringLiteral("infcode")]
                  .Text(),
              QStringLiteral("0"));
    EXPECT_EQ(Platform->State()[QStringLiteral("clearing")].At(0)[QStringLiteral("state")].Text(),
              QStringLiteral("2"));

    // The XML form: "input" is the XML text, "output" an XML text.
    const QString xml =
        QStringLiteral("<DATA>\r\n<INPUTS>\r\n<INPUT>\r\n  <APPLY_ID>13</APPLY_ID>\r\n  "
                       "<FIXMEDINS_NO>H42010000001</FIXMEDINS_NO>\r\n"
                       "  <OPTER_NAME>医保办&amp;结算</OPTER_NAME>\r\n</INPUT>\r\n</INPUTS>\r\n</DATA>\r\n");
    // The XML keeps its CRLF breaks, its indentation and an &amp; entity. It is sent as the text
    // of input with no sign-in.
    TJson e;
    e.Set(QStringLiteral("infno"), QStringLiteral("1608"));
    e.Set(QStringLiteral("msgid"), NewMsgID());
    e.Set(QStringLiteral("input"), xml);
    const TJson reply = TJson::Parse(RawCall(QStringLiteral("1608"), e.ToString()));
    ASSERT_EQ(reply[QStringLiteral("infcode")].Text(), QStringLiteral("0")) << reply.ToString().toStdString();
    const QString output = reply[QStringLiteral("output")].Text();
    EXPECT_TRUE(output.startsWith(QStringLiteral("<OUTPUTS><OUTPUT>"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("<APPLY_ID>13</APPLY_ID>")));
    // A single INPUT gives the output without <row> elements.
    EXPECT_FALSE(output.contains(QStringLiteral("<row>")));
    const TJson* applied = nullptr;
    for (const TJson& c : Platform->State()[QStringLiteral("clearing")].Elements())
        if (c[QStringLiteral("apply_id")].Text() == QLatin1String("13"))
            applied = &c;
    ASSERT_NE(applied, nullptr);
    // The entity is decoded before the value is stored.
    EXPECT_EQ((*applied)[QStringLiteral("opter_name")].Text(), QStringLiteral("医保办&结算"));
}

TEST_F(GYBPlatformTest, TheStateFileCarriesThePlatformToTheNextRun)
{
    SignIn();
    const QString mdtrt = ClinVisitWithFees(kZhangWei, {"100.00"});
    const QString msgid = NewMsgID();
    const QString request = Envelope(QStringLiteral("2207"), SettleInput(kZhangWei, mdtrt), msgid);
    const QString reply = RawCall(QStringLiteral("2207"), request);
    // The settlement call has already written the state file.
    ASSERT_TRUE(QFile::exists(StateFile()));

    // A second platform that reads the same file holds the same state.
    TGYBPlatform next(StateFile());
    EXPECT_EQ(next.State().ToString(), Platform->State().ToString());
    EXPECT_EQ(next.Call(QStringLiteral("2207"), request), reply); // replayed, not run again
    EXPECT_EQ(next.State()[QStringLiteral("settlements")].Count(), 1);
    // The sign number lives on too.
    const QString again = Envelope(QStringLiteral("1101"),
                                   Node(QStringLiteral("data"), Obj({{"psn_name", "王芳"}})), NewMsgID());
    // next never signed in, yet the sign number issued to the first platform is accepted.
    EXPECT_EQ(TJson::Parse(next.Call(QStringLiteral("1101"), again))[QStringLiteral("infcode")].Text(),
              QStringLiteral("0"));

    // A damaged file is an error, not a fresh platform that forgets every settlement.
    QFile f(StateFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Truncated JSON: an array that is opened and never closed.
    f.write("{\"persons\":[");
    f.close();
    EXPECT_THROW(TGYBPlatform{StateFile()}, rtl::EJsonError);
}

TEST(GYBSimulatorInstallTest, TheConfigurationSwitchRegistersTheControl)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    os::TAutomationRegistry registry;
    // Installs go through the process-wide registry, which here points at a local one. It is reset
    // to null at the end.
    os::SetAutomationRegistry(&registry);
    struct Case
    {
        const char* Section;
        bool Installed;
    };
    // Only Simulator=1 under [GYB] installs. Simulator=0, or the key under another section, does
    // not.
    for (const Case& c : {Case{"[GYB]\nSimulator=1\nSimulatorState=gyb.json\n", true},
                          Case{"[GYB]\nSimulator=0\n", false}, Case{"[MisPos]\nSimulator=1\n", false}}) {
        // The same file is rewritten, truncated, for each case.
        const QString file = dir.filePath(QStringLiteral("ozy.config.ini"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Section);
        f.close();
        rtl::TIniFile config(file);
        const std::shared_ptr<TGYBPlatform> platform = InstallGYBSimulator(&config);
        EXPECT_EQ(platform != nullptr, c.Installed) << c.Section;
        EXPECT_EQ(registry.IsRegistered(GYBControlProgID), c.Installed);
        if (platform) {
            // The state file is named relative to the configuration's folder.
            EXPECT_EQ(platform->StateFile(), dir.filePath(QStringLiteral("gyb.json")));
            // Created by its ProgID through the process-wide registry, as the engine would do.
            std::shared_ptr<os::TAutomationObject> control =
                os::CreateAutomationObject(QStringLiteral("YINHAI.yh_hb_sctr"));
            // A hand-built YH04 envelope, which is answered without a sign-in.
            QStringList args{QStringLiteral("YH04"),
                             QStringLiteral("{\"infno\":\"YH04\",\"msgid\":\"M1\",\"input\":{}}"), QString()};
            control->Invoke(QStringLiteral("yh_hb_call"), args);
            EXPECT_EQ(TJson::Parse(args[2])[QStringLiteral("infcode")].Text(), QStringLiteral("0"));
        }
        // Called for every case, including those where nothing was installed. Afterwards the
        // ProgID is not registered.
        RemoveGYBSimulator(platform);
        EXPECT_FALSE(registry.IsRegistered(GYBControlProgID));
    }
    // Without a configuration nothing is installed.
    EXPECT_EQ(InstallGYBSimulator(nullptr), nullptr);
    os::SetAutomationRegistry(nullptr);
}

} // namespace gybplatform

namespace gybplatform {

TEST_F(GYBPlatformTest, CatalogueQueryAndUploadTransactionsAnswerWithTheirNodes)
{
    SignIn();
    struct Case
    {
        const char* InfNo;
        const char* Input; // the "input" object
        const char* Node;  // the output node read
        int Rows;          // its rows (-1: an object)
        const char* InfCode;
    };
    const Case cases[] = {
        {"2001", R"({"data":{"psn_no":"42010000000000000022","insutype":"310","med_type":"11"}})", "trtinfo",
         1, "0"},
        {"5201", R"({"data":{"psn_no":"42010000000000000022","med_type":"11","mdtrt_id":""}})", "mdtrtinfo",
         0, "0"},
        {"1201", R"({"medinsinfo":{"fixmedins_type":"1","fixmedins_code":"","fixmedins_name":"中心"}})",
         "medinsinfo", 1, "0"},
        {"1901", R"({"data":{"type":"insutype"}})", "list", 2, "0"},
        {"1309", R"({"data":{"filename":"MMT"}})", "data", -1, "0"},
        {"1317", R"({"data":{"page_num":"1","page_size":"100"}})", "data", 0, "0"},
        {"3301",
         R"({"data":[{"fixmedins_hilist_id":"207","fixmedins_hilist_name":"卡托普利软膏","list_type":"101","med_list_codg":"XC09AAK045A001010101445"}]})",
         "", 0, "0"},
        {"3301",
         R"({"data":[{"fixmedins_hilist_id":"207","list_type":"101","med_list_codg":"XC09AAK045A001010101445"}]})",
         "", 0, "-1"},
        {"1317", R"({"data":{"page_num":"1","page_size":"100"}})", "data", 1, "0"},
        {"3302", R"({"data":{"fixmedins_hilist_id":"207","med_list_codg":"XC09AAK045A001010101445"}})", "", 0,
         "0"},
        {"3302", R"({"data":{"fixmedins_hilist_id":"207","med_list_codg":"XC09AAK045A001010101445"}})", "", 0,
         "-1"},
        {"3401", R"({"deptinfo":[{"hosp_dept_codg":"1001","hosp_dept_name":"内科"}]})", "", 0, "0"},
        {"3401", R"({"deptinfo":[{"hosp_dept_codg":"1001","hosp_dept_name":"内科"}]})", "", 0, "-1"},
        {"4101", R"({"setlinfo":{"setl_id":"T0"}})", "", 0, "-1"},
        {"9999", R"({})", "", 0, "-1"},
    };
    for (const Case& c : cases) {
        const TJson reply = Call(QString::fromUtf8(c.InfNo), TJson::Parse(QString::fromUtf8(c.Input)));
        SCOPED_TRACE(std::string(c.InfNo) + " " + reply.ToString().toStdString());
        ASSERT_EQ(reply[QStringLiteral("infcode")].Text(), QString::fromUtf8(c.InfCode));
        // An empty Node means only infcode is checked.
        if (*c.Node == 0)
            continue;
        const TJson& node = reply[QStringLiteral("output")][QString::fromUtf8(c.Node)];
        if (c.Rows < 0)
            EXPECT_TRUE(node.IsObject());
        else {
            ASSERT_TRUE(node.IsArray());
            EXPECT_EQ(node.Count(), c.Rows);
        }
    }
    // Only one department is stored, although 3401 was sent twice.
    EXPECT_EQ(Count("departments"), 1);
    // After 3302 the match is still in the state, now with vali_flag 0.
    EXPECT_EQ(Platform->State()[QStringLiteral("matches")].At(0)[QStringLiteral("vali_flag")].Text(),
              QStringLiteral("0"));
}

TEST_F(GYBPlatformTest, ASettlementListIsUploadedOncePerSettlement)
{
    SignIn();
    const QString mdtrt = ClinVisitWithFees(kZhangWei, {"20.00"});
    // A settled 20.00 visit, whose setl_id the settlement list refers to.
    const QString setlID =
        Out(Call(QStringLiteral("2207"), SettleInput(kZhangWei, mdtrt)), "setlinfo", "setl_id");
    TJson info = TJson::Object();
    info.Set(QStringLiteral("setl_id"), setlID);
    TJson input = Node(QStringLiteral("setlinfo"), info);
    // payinfo is sent as an empty array.
    input.Set(QStringLiteral("payinfo"), TJson::Array());
    const TJson first = Call(QStringLiteral("4101"), input);
    EXPECT_FALSE(Out(first, "data", "setl_list_id").isEmpty()) << first.ToString().toStdString();
    // A second list for the same setl_id is refused.
    EXPECT_EQ(Call(QStringLiteral("4101"), input)[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
    EXPECT_EQ(Count("setllists"), 1);
    // The visit query lists the visit.
    const TJson visits =
        Call(QStringLiteral("5201"), Node(QStringLiteral("data"), Obj({{"psn_no", kZhangWei}})));
    // 5201 by person alone lists the one visit made in this test.
    ASSERT_EQ(visits[QStringLiteral("output")][QStringLiteral("mdtrtinfo")].Count(), 1);
    EXPECT_EQ(visits[QStringLiteral("output")][QStringLiteral("mdtrtinfo")]
                  .At(0)[QStringLiteral("mdtrt_id")]
                  .Text(),
              mdtrt);
}

} // namespace gybplatform
