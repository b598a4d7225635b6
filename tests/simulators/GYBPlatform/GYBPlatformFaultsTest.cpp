/*
 * Drives the platform's fault plans through the control, one transaction at a time, and checks
 * what a caller sees for each. Each test arms a plan with Platform->AddFault for one transaction
 * number, then makes raw control calls through the fixture and inspects the reply text before any
 * parsing. A plan is used up by the calls it covers, so each test arms it right before the call
 * meant to hit it. The stored messages and settlements, read through Platform->State(), show
 * whether the platform ran the transaction whatever the reply said.
 */
#include "tests/simulators/GYBPlatform/GYBPlatformFixture.h"

using rtl::TJson;

namespace gybfaults {

const char* const kZhangWei = "42010000000000000011";

class GYBPlatformFaultsTest : public GYBPlatformFixture
{
protected:
    // The base SetUp must run first: it creates the platform and the control that SignIn calls
    // through.
    void SetUp() override
    {
        GYBPlatformFixture::SetUp();
        SignIn();
    }

    // A person reading (1101) by name with a fresh message ID on every call, so repeated readings
    // are never taken as replays of one stored message.
    QString Reading()
    {
        return Envelope(QStringLiteral("1101"), Node(QStringLiteral("data"), Obj({{"psn_name", "王芳"}})),
                        NewMsgID());
    }

    // Counts the entries in the platform's stored messages. A count that does not grow across a
    // call means the platform did not process that call.
    int StoredMessages() const
    {
        return static_cast<int>(Platform->State()[QStringLiteral("messages")].Count());
    }
};

TEST_F(GYBPlatformFaultsTest, FaultsThatLeaveTheTransactionUndone)
{
    // One fault and the reply it should produce. InfCode and ErrMsg are compared with the parsed
    // reply's infcode and err_msg.
    struct Case
    {
        TGYBFault Fault;
        QString InfCode; // empty: no reply at all
        QString ErrMsg;
    };
    // Each plan here covers a single call, so the follow-up call in the loop must succeed. Decline
    // carries its own code as the last member, here 3, which comes back as infcode "3", while
    // Refuse answers "-1".
    const Case cases[] = {
        {{TGYBFaultKind::EmptyReply}, QString(), QString()},
        {{TGYBFaultKind::Refuse, 1, QStringLiteral("医保中心：该人员已冻结")},
         QStringLiteral("-1"),
         QStringLiteral("医保中心：该人员已冻结")},
        {{TGYBFaultKind::Decline, 1, QStringLiteral("请先办理备案"), 3},
         QStringLiteral("3"),
         QStringLiteral("请先办理备案")},
    };
    for (const Case& c : cases) {
        // Taken before the faulty call and compared right after it, before the follow-up call
        // runs.
        const int stored = StoredMessages();
        Platform->AddFault(QStringLiteral("1101"), c.Fault);
        const QString reply = RawCall(QStringLiteral("1101"), Reading());
        // An empty expected code means the control returned no text at all, so there is nothing to
        // parse.
        if (c.InfCode.isEmpty())
            EXPECT_TRUE(reply.isEmpty()) << reply.toStdString();
        else {
            const TJson r = TJson::Parse(reply);
            EXPECT_EQ(r[QStringLiteral("infcode")].Text(), c.InfCode);
            EXPECT_EQ(r[QStringLiteral("err_msg")].Text(), c.ErrMsg);
            // A refused reply carries only the envelope members; output is absent.
            EXPECT_FALSE(r.Has(QStringLiteral("output")));
        }
        EXPECT_EQ(StoredMessages(), stored); // not processed
        // The plan is spent: the next call is answered.
        EXPECT_EQ(TJson::Parse(RawCall(QStringLiteral("1101"), Reading()))[QStringLiteral("infcode")].Text(),
                  QStringLiteral("0"));
    }
    // A raising call, twice: the control's exception reaches the caller each time.
    Platform->AddFault(QStringLiteral("1101"), {TGYBFaultKind::Raise, 2});
    EXPECT_THROW(RawCall(QStringLiteral("1101"), Reading()), os::EOleError);
    EXPECT_THROW(RawCall(QStringLiteral("1101"), Reading()), os::EOleError);
    // The plan covered two calls, so the third reaches the platform and returns normally.
    EXPECT_NO_THROW(RawCall(QStringLiteral("1101"), Reading()));
    // Faults of one transaction leave the others alone.
    Platform->AddFault(QStringLiteral("2207"), {TGYBFaultKind::EmptyReply});
    // The 2207 plan is still armed, yet a reading gets its reply.
    EXPECT_FALSE(RawCall(QStringLiteral("1101"), Reading()).isEmpty());
}

TEST_F(GYBPlatformFaultsTest, ReplyShapesTheEngineMustClean)
{
    // Text around a flat object: the reply without "output", inside other text.
    Platform->AddFault(QStringLiteral("1101"), {TGYBFaultKind::TextAround});
    // TextAround returns the flat reply with other text before and after it, so neither end of the
    // text is a brace.
    const QString around = RawCall(QStringLiteral("1101"), Reading());
    ASSERT_FALSE(around.startsWith(QLatin1Char('{'))) << around.toStdString();
    ASSERT_FALSE(around.endsWith(QLatin1Char('}')));
    // The first } closes the object only because a flat reply has no nested object. A reply with
    // output would be cut short by this search.
    const qsizetype open = around.indexOf(QLatin1Char('{'));
    const qsizetype close = around.indexOf(QLatin1Char('}'));
    const TJson flat = TJson::Parse(around.mid(open, close - open + 1));
    EXPECT_EQ(flat[QStringLiteral("infcode")].Text(), QStringLiteral("0"));
    EXPECT_FALSE(flat.Has(QStringLiteral("output")));

    // The framed reply: not JSON until the stretch from the marker to the first }" goes.
    Platform->AddFault(QStringLiteral("1101"), {TGYBFaultKind::OzyFrame});
    // The framed text starts and ends with braces yet does not parse, as the checks below assert.
    const QString framed = RawCall(QStringLiteral("1101"), Reading());
    const QString marker = QStringLiteral("OZY入参：{");
    ASSERT_TRUE(framed.startsWith(QLatin1Char('{')) && framed.endsWith(QLatin1Char('}')));
    ASSERT_TRUE(framed.contains(marker)) << framed.toStdString();
    EXPECT_THROW(TJson::Parse(framed), rtl::EJsonError);
    const qsizetype from = framed.indexOf(marker);
    const qsizetype to = framed.indexOf(QStringLiteral("}\""), from);
    // left(from) keeps everything before the marker, and mid(to + 1) resumes at the quote that
    // follows the first }" after it. The marker through that brace is dropped and the quote stays.
    const TJson cleaned = TJson::Parse(QString(framed.left(from) + framed.mid(to + 1)));
    // The cleaned text still holds the full output: its baseinfo names the person that Reading
    // asked for.
    EXPECT_EQ(Out(cleaned, "baseinfo", "psn_name"), QStringLiteral("王芳"));

    // A paged answer without one paging member.
    const QString page =
        Envelope(QStringLiteral("1312a"),
                 Node(QStringLiteral("data"), Obj({{"page_num", "1"}, {"page_size", "5"}})), NewMsgID());
    // 1312a pages by page_num and page_size. The order of the output members is part of the
    // expected answer, not only their presence.
    const TJson whole = TJson::Parse(RawCall(QStringLiteral("1312a"), page));
    QStringList members;
    for (const TJson::TMember& m : whole[QStringLiteral("output")].Members())
        members << m.first;
    EXPECT_EQ(members,
              (QStringList{QStringLiteral("pageNum"), QStringLiteral("pageSize"), QStringLiteral("size"),
                           QStringLiteral("startRow"), QStringLiteral("endRow"), QStringLiteral("pages"),
                           QStringLiteral("recordCounts"), QStringLiteral("data")}));
    // 7 items at 5 per page gives 7 / 5 = 1.4, rounded up to 2 pages.
    EXPECT_EQ(whole[QStringLiteral("output")][QStringLiteral("pages")].Text(),
              QStringLiteral("2")); // 7 items by 5
    EXPECT_EQ(whole[QStringLiteral("output")][QStringLiteral("data")].Count(), 5);
    // The plan drops the named paging member from one reply; the other paging members remain.
    Platform->AddFault(QStringLiteral("1312a"),
                       {TGYBFaultKind::MissingPaging, 1, QStringLiteral("recordCounts")});
    const TJson missing = TJson::Parse(RawCall(
        QStringLiteral("1312a"),
        Envelope(QStringLiteral("1312a"),
                 Node(QStringLiteral("data"), Obj({{"page_num", "2"}, {"page_size", "5"}})), NewMsgID())));
    EXPECT_FALSE(missing[QStringLiteral("output")].Has(QStringLiteral("recordCounts")));
    EXPECT_TRUE(missing[QStringLiteral("output")].Has(QStringLiteral("pages")));
    // Page 2 of seven items at five per page holds the last 7 − 5 = 2.
    EXPECT_EQ(missing[QStringLiteral("output")][QStringLiteral("data")].Count(), 2);

    // XML with and without rows.
    for (const bool rows : {true, false}) {
        // A plan is armed on each pass: rows first, then flat.
        Platform->AddFault(QStringLiteral("1608"), {rows ? TGYBFaultKind::XmlRows : TGYBFaultKind::XmlFlat});
        // The envelope is built by hand with only infno, msgid and input. Its input is the XML as
        // text, and each pass sends its own APPLY_ID.
        TJson e;
        e.Set(QStringLiteral("infno"), QStringLiteral("1608"));
        e.Set(QStringLiteral("msgid"), NewMsgID());
        e.Set(QStringLiteral("input"),
              QStringLiteral("<DATA><INPUTS><INPUT><APPLY_ID>%1</APPLY_ID><FIXMEDINS_NO>H1</FIXMEDINS_NO></"
                             "INPUT></INPUTS></DATA>")
                  .arg(rows ? 1 : 2));
        const QString output =
            TJson::Parse(RawCall(QStringLiteral("1608"), e.ToString()))[QStringLiteral("output")].Text();
        // With rows the platform's XML holds two <row> elements; the flat form holds none. Both
        // carry CLR_APPY_EVT_ID.
        EXPECT_EQ(output.count(QStringLiteral("<row>")), rows ? 2 : 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("<CLR_APPY_EVT_ID>")));
    }
}

TEST_F(GYBPlatformFaultsTest, DoneButTheReplyLostThenReplayed)
{
    // An outpatient visit with one 100.00 line, ready for settlement.
    const QString mdtrt = ClinVisitWithFees(kZhangWei, {"100.00"});
    // The plan loses the reply of the next two 2207 calls, but the platform still carries out the
    // transaction.
    Platform->AddFault(QStringLiteral("2207"), {TGYBFaultKind::ReplyLost, 2});
    const QString msgid = NewMsgID();
    // The request text is kept, so every resend carries the same msgid. That msgid is what lets
    // the platform replay its stored reply.
    const QString request = Envelope(QStringLiteral("2207"), SettleInput(kZhangWei, mdtrt), msgid);
    // The engine resends the same envelope: the settlement happened at the first call.
    EXPECT_TRUE(RawCall(QStringLiteral("2207"), request).isEmpty());
    // The first call ran: one settlement exists even though the caller saw no reply.
    EXPECT_EQ(Count("settlements"), 1);
    EXPECT_TRUE(RawCall(QStringLiteral("2207"), request).isEmpty());
    const QString third = RawCall(QStringLiteral("2207"), request);
    // On the third call the plan is spent. The platform answers with the reply it stored under the
    // msgid at the first call.
    EXPECT_EQ(third, Platform->StoredReply(msgid));
    EXPECT_EQ(TJson::Parse(third)[QStringLiteral("infcode")].Text(), QStringLiteral("0"));
    EXPECT_EQ(Count("settlements"), 1);
    // Fund 60.00 and account 40.00, charged once: 1200.00 − 40.00 = 1160.00.
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1160.00"));
    // Lost for good: the caller reverses the message, and nothing stands.
    TJson data = Obj({{"psn_no", kZhangWei}, {"oinfno", "2207"}});
    data.Set(QStringLiteral("omsgid"), msgid);
    EXPECT_EQ(
        Call(QStringLiteral("2601"), Node(QStringLiteral("data"), data))[QStringLiteral("infcode")].Text(),
        QStringLiteral("0"));
    // 2601 reverses by the original msgid and oinfno, and the 40.00 goes back to the account.
    EXPECT_EQ(Balance(QString::fromUtf8(kZhangWei), QStringLiteral("310")), QStringLiteral("1200.00"));
    // Every call was seen, with what it answered.
    QStringList seen;
    // Platform->Calls() logs every call, including the visit set-up. Only the 2207 entries are
    // kept here, and an empty Output marks a lost reply.
    for (const TGYBCall& call : Platform->Calls())
        if (call.InfNo == QLatin1String("2207"))
            seen << (call.Output.isEmpty() ? QStringLiteral("lost") : QStringLiteral("reply"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("lost"), QStringLiteral("lost"), QStringLiteral("reply")}));
}

TEST_F(GYBPlatformFaultsTest, InputThatIsNotJsonIsRefused)
{
    // The request is cut off after the marker, so it is not a JSON envelope. The platform still
    // answers with a JSON refusal.
    const TJson reply = TJson::Parse(RawCall(QStringLiteral("1101"), QStringLiteral("OZY入参：{\"infno\"")));
    EXPECT_EQ(reply[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
    EXPECT_TRUE(reply[QStringLiteral("err_msg")].Text().contains(QStringLiteral("JSON")));
    // The transaction number of the call and of the envelope must agree.
    const TJson mismatch = TJson::Parse(RawCall(QStringLiteral("2207"), Reading()));
    EXPECT_EQ(mismatch[QStringLiteral("infcode")].Text(), QStringLiteral("-1"));
}

} // namespace gybfaults
