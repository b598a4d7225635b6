/*
 * Test fixture that gives each test a new platform, with its state file in a temporary folder, and
 * registers the control for it. It offers helpers for envelopes, raw and parsed calls, sign-in,
 * visits with fees and settlement input. SetUp must run before any helper, because every call goes
 * through Control and Platform. Envelope stamps SignNo and Call records each message ID in
 * LastMsgID, so a test that signs in and then calls gets envelopes the platform accepts. Balance
 * and Count read the platform's state directly, not through transactions.
 */
#pragma once
// Talks to the platform stand-in as the client's engine does: through the control's ProgID,
// request envelopes in code page 936, one message ID per transaction.

#include "simulators/GYBPlatform/GYBPlatformSimulator.h"

#include "platform/os/Automation.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/Json.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

class GYBPlatformFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state file is kept in this test's own temporary folder, so no state carries over
        // between tests.
        ASSERT_TRUE(m_dir.isValid());
        Platform = std::make_shared<TGYBPlatform>(StateFile());
        // The control is registered in this fixture's own registry and created from it. The
        // platform must exist first, because the registration ties the control to it.
        RegisterGYBControl(m_registry, Platform);
        Control = m_registry.Create(GYBControlProgID);
    }

    QString StateFile() const { return m_dir.filePath(QStringLiteral("gyb-state.json")); }

    // Pre-increments the serial and pads it with zeros to six digits: the first ID ends in 000001,
    // the second in 000002.
    QString NewMsgID() { return QStringLiteral("H4201000001%1").arg(++m_serial, 6, 10, QLatin1Char('0')); }

    // The request envelope as the engine builds it: envelope members, then "input".
    QString Envelope(const QString& AInfNo, const rtl::TJson& AInput, const QString& AMsgID) const
    {
        rtl::TJson e;
        e.Set(QStringLiteral("infno"), AInfNo);
        e.Set(QStringLiteral("msgid"), AMsgID);
        e.Set(QStringLiteral("mdtrtarea_admvs"), QStringLiteral("420100"));
        e.Set(QStringLiteral("insuplc_admdvs"), QStringLiteral("420100"));
        e.Set(QStringLiteral("recer_sys_code"), QStringLiteral("OZY"));
        e.Set(QStringLiteral("opter"), QStringLiteral("yb01"));
        e.Set(QStringLiteral("opter_name"), QStringLiteral("医保办"));
        e.Set(QStringLiteral("fixmedins_code"), QStringLiteral("H42010000001"));
        // SignNo stays empty until SignIn succeeds. The platform refuses such envelopes for every
        // transaction except a sign-in.
        e.Set(QStringLiteral("sign_no"), SignNo);
        // A null input becomes an empty object, so the envelope always has an input member.
        e.Set(QStringLiteral("input"), AInput.IsNull() ? rtl::TJson::Object() : AInput);
        return e.ToString();
    }

    // One control call with the request in code page 936; the raw reply.
    QString RawCall(const QString& AInfNo, const QString& ARequest)
    {
        // ToGBK gives the code-page 936 bytes, and fromLatin1 maps each byte to one character, so
        // the control receives the bytes unchanged. The third argument is the slot for the reply.
        QStringList args{AInfNo, QString::fromLatin1(rtl::ToGBK(ARequest)), QString()};
        Control->Invoke(QStringLiteral("yh_hb_call"), args);
        // Invoke fills the third argument with the reply. It stays empty when the control answers
        // nothing.
        return args[2];
    }

    rtl::TJson Call(const QString& AInfNo, const rtl::TJson& AInput, QString AMsgID = {})
    {
        // A fresh ID is used unless the caller passes one. LastMsgID records it so a test can
        // later reverse that message.
        if (AMsgID.isEmpty())
            AMsgID = NewMsgID();
        LastMsgID = AMsgID;
        const QString reply = RawCall(AInfNo, Envelope(AInfNo, AInput, AMsgID));
        return rtl::TJson::Parse(reply);
    }

    // Signs in as the engine does first; keeps the sign number for later envelopes.
    void SignIn()
    {
        const rtl::TJson reply =
            Call(QStringLiteral("9001"),
                 Node(QStringLiteral("signIn"), Obj({{"opter_no", "yb01"}, {"mac", "00-11-22-33-44-55"}})));
        ASSERT_EQ(reply[QStringLiteral("infcode")].Text(), QStringLiteral("0"))
            << reply.ToString().toStdString();
        // The sign number sits under output.signinoutb, and every later envelope carries it.
        SignNo =
            reply[QStringLiteral("output")][QStringLiteral("signinoutb")][QStringLiteral("sign_no")].Text();
        ASSERT_FALSE(SignNo.isEmpty());
    }

    // Builds an object whose members are all strings, kept in the given order.
    static rtl::TJson Obj(std::initializer_list<std::pair<const char*, const char*>> AMembers)
    {
        rtl::TJson o = rtl::TJson::Object();
        for (const auto& m : AMembers)
            o.Set(QString::fromUtf8(m.first), QString::fromUtf8(m.second));
        return o;
    }

    static rtl::TJson Node(const QString& AName, const rtl::TJson& AValue)
    {
        rtl::TJson o = rtl::TJson::Object();
        o.Set(AName, AValue);
        return o;
    }

    static QString Out(const rtl::TJson& AReply, const char* ANode, const char* AField)
    {
        return AReply[QStringLiteral("output")][QString::fromUtf8(ANode)][QString::fromUtf8(AField)].Text();
    }

    // The account balance of a person's insurance row.
    QString Balance(const QString& APsnNo, const QString& AInsutype) const
    {
        // Walks the persons, then that person's insurance rows. It returns an empty string when
        // either the person or the row is missing.
        for (const rtl::TJson& p : Platform->State()[QStringLiteral("persons")].Elements())
            if (p[QStringLiteral("baseinfo")][QStringLiteral("psn_no")].Text() == APsnNo)
                for (const rtl::TJson& r : p[QStringLiteral("insuinfo")].Elements())
                    if (r[QStringLiteral("insutype")].Text() == AInsutype)
                        return r[QStringLiteral("balc")].Text();
        return {};
    }

    // The number of entries in one top-level part of the platform's state, such as settlements or
    // uploads.
    qsizetype Count(const char* APart) const { return Platform->State()[QString::fromUtf8(APart)].Count(); }

    // An outpatient visit of a person with fee lines uploaded: its mdtrt_id.
    QString ClinVisitWithFees(const char* APsnNo, std::initializer_list<const char*> AAmounts)
    {
        // Registers the visit (2201) under insutype 310, then uploads the fee lines (2204) in
        // batch B1, one line per amount, numbered from 1.
        const rtl::TJson reg =
            Call(QStringLiteral("2201"),
                 Node(QStringLiteral("data"),
                      Obj({{"psn_no", APsnNo}, {"insutype", "310"}, {"ipt_otp_no", "202612160001"}})));
        const QString mdtrt = Out(reg, "data", "mdtrt_id");
        // An EXPECT rather than an ASSERT: a failed registration is reported, and the helper
        // carries on with an empty ID.
        EXPECT_FALSE(mdtrt.isEmpty()) << reg.ToString().toStdString();
        rtl::TJson lines = rtl::TJson::Array();
        int sn = 0;
        for (const char* amount : AAmounts) {
            rtl::TJson line = Obj({{"psn_no", APsnNo}, {"chrg_bchno", "B1"}});
            line.Set(QStringLiteral("feedetl_sn"), QString::number(++sn));
            line.Set(QStringLiteral("mdtrt_id"), mdtrt);
            line.Set(QStringLiteral("det_item_fee_sumamt"), QString::fromUtf8(amount));
            lines.Append(line);
        }
        const rtl::TJson up = Call(QStringLiteral("2204"), Node(QStringLiteral("feedetail"), lines));
        EXPECT_EQ(up[QStringLiteral("infcode")].Text(), QStringLiteral("0")) << up.ToString().toStdString();
        return mdtrt;
    }

    rtl::TJson SettleInput(const char* APsnNo, const QString& AMdtrtID, const char* AAcctUsed = "1")
    {
        // acct_used_flag "1" lets the account pay what the fund does not. "0" leaves that share to
        // cash, as the outpatient test shows.
        rtl::TJson data = Obj(
            {{"psn_no", APsnNo}, {"insutype", "310"}, {"chrg_bchno", "B1"}, {"acct_used_flag", AAcctUsed}});
        data.Set(QStringLiteral("mdtrt_id"), AMdtrtID);
        return Node(QStringLiteral("data"), data);
    }

    // Shared with the registered control, so tests read the same state that the control's calls
    // change.
    std::shared_ptr<TGYBPlatform> Platform;
    std::shared_ptr<os::TAutomationObject> Control;
    // Filled by SignIn and stamped into every later envelope.
    QString SignNo;
    // The message ID of the last Call, including calls made inside helpers such as
    // ClinVisitWithFees.
    QString LastMsgID;

private:
    // Holds the state file for the fixture's lifetime.
    QTemporaryDir m_dir;
    // A registry local to the fixture. The install test uses the process-wide one instead.
    os::TAutomationRegistry m_registry;
    // The serial behind NewMsgID, so IDs are unique within one test.
    int m_serial = 0;
};
