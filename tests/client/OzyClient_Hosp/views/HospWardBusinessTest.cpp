// The ward's everyday steps over the recording data service: who may run each action of the two
// panels and of the ward operations, what each sends and writes into the list, what a refusal of
// the server or of the smart audit leaves, and the jumps to other modules' screens by code.

#include "tests/client/OzyClient_Hosp/views/HospWardFixture.h"

#include "client/OzyClient_Hosp/core/HospWardData.h"

#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/remoting/Errors.h"
#include "platform/rtl/Currency.h"

#include <functional>

using namespace hospfix;

namespace {

// The patient in every list row these tests build; the jump expectations below end with this same
// number.
const QString kHospID = QStringLiteral("2026000001");
// A second patient: the pending transfer offered to ward 2001 and the fee-chart case where the
// list's patient differs from the one passed by code.
const QString kOtherHospID = QStringLiteral("2026000009");

// Adds to the ward fixture readers for the list's current row, shortcuts to the day and misc
// panels and three ward operations by registry code, and canned answers for the credit form, the
// credit procedure and a server refusal.
class HospWardBusinessTest : public HospWardFixture
{
public:
    // The patient's HospSign and CreditMoney as the list shows them.
    static int Sign(TCustomDataView* AList)
    {
        // Reads the current record of the list's data, so it reports whichever row the list is
        // positioned on; the tests keep one row per list or select kHospID, so that row is the
        // patient under test.
        return AList->ViewData()->AsInteger(QStringLiteral("HospSign"));
    }
    static QString Credit(TCustomDataView* AList)
    {
        // The credit test compares this text with values such as "1500.1234", so all four decimals
        // of the currency are expected to come through ToString.
        return AList->ViewData()->AsCurrency(QStringLiteral("CreditMoney")).ToString();
    }
    // Whether the list's record carries a logged change.
    static bool ChangeLogged(TCustomDataView* AList) { return AList->ViewData()->Table()->HasChanges(); }
    // Looked up by code on every call rather than kept, so a case that rebuilds the lists still
    // reaches the current panel.
    TcvHospDayBusiness* Day() { return View<TcvHospDayBusiness>(QStringLiteral("hosp_patient_business")); }
    TcvHospMiscBusiness* Misc() { return View<TcvHospMiscBusiness>(QStringLiteral("hosp_patient_misc")); }
    // The operation behind the ward's transfer steps: apply, accept, cancel and the records
    // chooser.
    TOperationHospOfficeChange* Transfer()
    {
        return Operation<TOperationHospOfficeChange>(QStringLiteral("hosp_office_change"));
    }
    // The operation on the admission list that audits a discharge (its Execute) and recalls a
    // patient.
    TOperationHospOutCheck* OutCheck()
    {
        return Operation<TOperationHospOutCheck>(QStringLiteral("hosp_patient_outcheck"));
    }
    // The operation whose Execute and two actions jump to the fee and payment screens by code.
    TOperationHospInOutQuery* InOutQuery()
    {
        return Operation<TOperationHospInOutQuery>(QStringLiteral("hosp_feemaster_query"));
    }
    // The next credit form is closed with OK after these values were typed (or cancelled).
    void AnswerCreditForm(bool AOK, const QString& AType = QStringLiteral("01"), const char* AMoney = "500",
                          const QString& AMemo = QStringLiteral("担保"))
    {
        // Pushes one modal answer; whatever window asks next gets it. It types straight into the
        // day panel's adjust data instead of driving widgets, so it must be pushed before
        // AdjustCredit runs.
        rtl::ModalSeam::Push([this, AOK, AType, AMoney, AMemo](rtl::ModalRequest&) -> rtl::ModalAnswer {
            // A cancelled form returns Rejected without touching the adjust data, which is how the
            // credit test checks that nothing is sent.
            if (!AOK)
                return {QDialog::Rejected, {}};
            TCustomData* adjust = Day()->AdjustData();
            adjust->SetAsString(QStringLiteral("AdjustType"), AType);
            // Parsed from a Latin-1 literal, so signed amounts such as "-200.5" or "-100000" reach
            // the form as a lowered credit.
            adjust->SetAsCurrency(QStringLiteral("AdjustMoney"),
                                  rtl::Currency::Parse(QString::fromLatin1(AMoney)));
            adjust->SetAsString(QStringLiteral("Memo"), AMemo);
            return {QDialog::Accepted, {}};
        });
    }
    // Sets the output "AfterAdjust" that the recording service returns for the credit procedure;
    // the list's credit is expected to take exactly this value rather than one the client
    // computes.
    void AnswerCredit(const char* ACredit)
    {
        procs.Answers[QStringLiteral("Pro_Hosp_CreditAdjust_Add")] = {
            {QStringLiteral("AfterAdjust"),
             rtl::VarFromCurrency(rtl::Currency::Parse(QString::fromLatin1(ACredit)))}};
    }
    // Both fields stay set, so every later call in the same test is refused too until
    // procs.Refusal is cleared, as the transfer sequence test does; the tests then expect
    // remoting::EROServerException.
    void Refuse(const QString& AText)
    {
        procs.RefusalClass = QStringLiteral("EDatabaseError");
        procs.Refusal = AText;
    }
};

// One action of the ward's business and how to tell that it went on past its condition.
struct ActionCase
{
    const char* Name;
    bool OnInOutList; // the admission list hosts it, else the ward list
    int Sign;         // the patient's HospSign
    // Pushes the modal answers the action will ask for, before Run; none when the action asks
    // nothing.
    std::function<void(HospWardBusinessTest&)> Answers;
    std::function<void(HospWardBusinessTest&)> Run;
    // The evidence that the action passed its condition: a sent procedure, a shown window class or
    // a first recorded jump.
    std::function<bool(HospWardBusinessTest&)> WentOn;
    // same office, another office, administrator of another office, empty list
    bool Expected[4];
};

} // namespace

// Runs each of the seventeen actions in the four situations, with Expected read column by column
// in the order of situations. For example, the credit adjustment goes on only in the same office,
// while accepting a transfer and the transfer records go on even with an empty list, because they
// pick from the ward's pending transfers rather than from the selected patient.
TEST_F(HospWardBusinessTest, EachActionRunsOnlyForTheOfficesAndListsItsConditionAllows)
{
    StandIns({QStringLiteral("hosp_apply_query"), QStringLiteral("hosp_feedetail_query"),
              QStringLiteral("clin_center"), QStringLiteral("hosp_feemaster_query"),
              QStringLiteral("hosp_payment")});
    // A pending transfer of the other patient into ward 2001 (receiving ward fourth, judging by
    // the accept test), so the accept and records cases have a row to offer.
    SetRows(QStringLiteral("Hosp_OfficeChange"),
            {{1, kOtherHospID, QStringLiteral("2002"), QStringLiteral("2001"), 0}});
    // The credit case's success path needs a server answer to write into the list.
    AnswerCredit("1500");
    // Each check compares with the exact procedure name or window class, so a different call with
    // a similar name does not count.
    auto sent = [](const char* AProc) {
        return [AProc](HospWardBusinessTest& t) { return t.Sent().contains(QString::fromLatin1(AProc)); };
    };
    auto shown = [](const char* AClass) {
        return
            [AClass](HospWardBusinessTest& t) { return t.Windows().contains(QString::fromLatin1(AClass)); };
    };
    // Only the first recorded jump is looked at, and the code must be followed by a space:
    // "hosp_payment 520 2026000001" matches "hosp_payment" but not a code that merely starts with
    // it.
    auto jumped = [](const char* ACode) {
        return [ACode](HospWardBusinessTest& t) {
            return !t.jumps.isEmpty() && t.jumps.first().startsWith(QString::fromLatin1(ACode) + ' ');
        };
    };
    // none pushes nothing; yes pushes a single Yes for the one confirmation the step asks.
    auto none = [](HospWardBusinessTest&) {};
    auto yes = [](HospWardBusinessTest&) { AnswerQuestion(true); };
    const ActionCase cases[] = {
        {"接收入院",
         false,
         0,
         none,
         [](auto& t) { t.Day()->AcceptPatient(); },
         sent("Pro_Hosp_Patient_ChangeSign"),
         {true, false, true, false}},
        {"申请结算",
         false,
         1,
         none,
         [](auto& t) { t.Day()->ApplyDischarge(); },
         sent("Pro_Hosp_Patient_ChangeSign"),
         {true, false, true, false}},
        {"查询申请单",
         false,
         1,
         none,
         [](auto& t) { t.Day()->QueryApply(); },
         jumped("hosp_apply_query"),
         {true, true, true, false}},
        {"查询费用",
         false,
         1,
         none,
         [](auto& t) { t.Day()->QueryFee(); },
         jumped("hosp_feedetail_query"),
         {true, true, true, false}},
        {"调整额度",
         false,
         1,
         [](auto& t) { t.AnswerCreditForm(true); },
         [](auto& t) { t.Day()->AdjustCredit(); },
         sent("Pro_Hosp_CreditAdjust_Add"),
         {true, false, false, false}},
        {"费用统计",
         false,
         1,
         [](auto&) { rtl::ModalSeam::PushResult(QDialog::Rejected); },
         [](auto& t) { t.Misc()->ShowFeeStat(); },
         shown("TcvHospFeeStat"),
         {true, true, true, false}},
        {"去门诊",
         false,
         1,
         none,
         [](auto& t) { t.Misc()->GoClinic(); },
         jumped("clin_center"),
         {true, true, true, false}},
        {"母婴登记",
         false,
         1,
         [](auto&) { rtl::ModalSeam::PushResult(QDialog::Rejected); },
         [](auto& t) { t.Misc()->RegisterBaby(); },
         shown("TcvHospBaby"),
         {true, false, true, false}},
        {"申请转科",
         false,
         1,
         [](auto&) {
             // Two answers consumed in this order: ward 2002 in the dictionary chooser, then Yes
             // to the confirmation.
             AnswerDictionary(QStringLiteral("OfficeID"), QStringLiteral("2002"));
             AnswerQuestion(true);
         },
         [](auto& t) { t.Transfer()->Execute(iOperationCommand_Notify, {}); },
         sent("Pro_Hosp_OfficeChange_Apply"),
         {true, false, false, false}},
        {"接收转科",
         false,
         1,
         [](auto&) { AnswerDictionary(QStringLiteral("HospID"), kOtherHospID); },
         [](auto& t) { t.Transfer()->Accept(); },
         sent("Pro_Hosp_OfficeChange_Accept"),
         {true, true, true, true}},
        {"转科记录",
         false,
         1,
         [](auto&) { AnswerDictionary(QStringLiteral("HospID"), QString()); },
         [](auto& t) { t.Transfer()->ShowRecords(); },
         shown("TDictIMEDialog"),
         {true, true, true, true}},
        {"取消转科",
         false,
         2,
         yes,
         [](auto& t) { t.Transfer()->CancelChange(); },
         sent("Pro_Hosp_OfficeChange_Cancel"),
         {true, false, false, false}},
        {"审核出院",
         true,
         3,
         yes,
         [](auto& t) { t.OutCheck()->Execute(iOperationCommand_Notify, {}); },
         sent("Pro_Hosp_Patient_ChangeSign"),
         {true, true, true, false}},
        {"出院召回",
         true,
         10,
         yes,
         [](auto& t) { t.OutCheck()->Recall(); },
         sent("Pro_Hosp_Patient_ChangeSign"),
         {true, true, true, false}},
        {"收费查询",
         true,
         10,
         none,
         [](auto& t) { t.InOutQuery()->Execute(iOperationCommand_Notify, {}); },
         jumped("hosp_feemaster_query"),
         {true, true, true, false}},
        {"住院费用明细查询",
         true,
         10,
         none,
         [](auto& t) { t.InOutQuery()->OpenFor(QStringLiteral("hosp_feedetail_query")); },
         jumped("hosp_feedetail_query"),
         {true, true, true, false}},
        {"住院预收查询",
         true,
         10,
         none,
         [](auto& t) { t.InOutQuery()->OpenFor(QStringLiteral("hosp_payment")); },
         jumped("hosp_payment"),
         {true, true, true, false}},
    };
    // The four situations, index-aligned with ActionCase::Expected.
    struct Situation
    {
        const char* Name;
        const char* Office; // nullptr: the list is empty
        bool Admin;
    };
    // The administrator case uses office 2002 like the second one, so any difference between the
    // second and third columns comes from SetAdmin alone.
    const Situation situations[] = {{"same office", "2001", false},
                                    {"another office", "2002", false},
                                    {"administrator of another office", "2002", true},
                                    {"empty list", nullptr, false}};
    for (const ActionCase& c : cases) {
        // A fresh list is built for every pair, so one action's sign change cannot carry over into
        // the next situation.
        for (int s = 0; s < 4; ++s) {
            const Situation& situation = situations[s];
            SCOPED_TRACE(testing::Message() << c.Name << " / " << situation.Name);
            // Set on every pass because the previous situation may have turned administrator
            // rights on.
            SetAdmin(situation.Admin);
            std::vector<QVector<rtl::Variant>> patients;
            // With no office the list gets no row and an empty HospID, which is the empty-list
            // column.
            if (situation.Office)
                patients.push_back(PatientRow(kHospID, QString::fromLatin1(situation.Office), c.Sign, 1));
            if (c.OnInOutList)
                InOutList(patients, situation.Office ? kHospID : QString());
            else
                WardList(patients, situation.Office ? kHospID : QString());
            // Called after the lists are built, so the checks that follow look at this action
            // alone and not at what building the list recorded.
            Forget();
            c.Answers(*this);
            c.Run(*this);
            EXPECT_EQ(c.WentOn(*this), c.Expected[s]);
            // An action stopped by its condition leaves its dictionary or question answer pending;
            // dropping it keeps that answer from being taken by the next case's dialog.
            rtl::ModalSeam::ClearPending();
        }
    }
}

// Sign steps checked here: 0 to 1 and 9 to 1 on accepting, 1 to 3 on applying for discharge.
TEST_F(HospWardBusinessTest, AcceptingAndApplyingForDischargeSendTheSignWriteItUnloggedAndLog)
{
    struct Case
    {
        const char* Name;
        int From, To;
        // A pointer to member, so one loop body serves both panel slots.
        void (TcvHospDayBusiness::*Run)();
        const char* Log;
    };
    // Log lines are compared as "type|code|text", type and code both 1 for these successes.
    const Case cases[] = {
        {"接收入院", 0, 1, &TcvHospDayBusiness::AcceptPatient, "1|1|2026000001 接收入院完成."},
        {"接收入院 after a recall", 9, 1, &TcvHospDayBusiness::AcceptPatient, "1|1|2026000001 接收入院完成."},
        {"申请结算", 1, 3, &TcvHospDayBusiness::ApplyDischarge, "1|1|2026000001 申请出院完成."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh list per case, so each case starts from its own From sign.
        TcvHospPatient* list = WardList({PatientRow(kHospID, QStringLiteral("2001"), c.From, 1)}, kHospID);
        Forget();
        (Day()->*c.Run)();
        // ASSERT rather than EXPECT, because Input(0, ...) below reads the first sent call and is
        // meaningless if none was sent.
        ASSERT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_Patient_ChangeSign")});
        EXPECT_EQ(Input(0, QStringLiteral("HospID")), kHospID);
        EXPECT_EQ(Input(0, QStringLiteral("NewSign")), QString::number(c.To));
        EXPECT_EQ(Sign(list), c.To);
        // The list shows the new sign without a pending change, so a later apply of the list would
        // not send it again.
        EXPECT_FALSE(ChangeLogged(list)) << "the server has the sign already";
        EXPECT_EQ(logged, QStringList{QString::fromUtf8(c.Log)});
    }
}

// One server refusal shared by four sign changes on both lists; nothing the client shows or logs
// may move before the server agrees.
TEST_F(HospWardBusinessTest, ARefusedSignChangeLeavesTheListAndTheLogAsTheyWere)
{
    struct Case
    {
        const char* Name;
        int From;
        std::function<void(HospWardBusinessTest&)> Run;
        bool InOut;
    };
    const Case cases[] = {
        {"接收入院", 0, [](auto& t) { t.Day()->AcceptPatient(); }, false},
        {"申请结算", 1, [](auto& t) { t.Day()->ApplyDischarge(); }, false},
        {"审核出院", 3,
         [](auto& t) {
             AnswerQuestion(true);
             t.OutCheck()->AuditDischarge();
         },
         true},
        {"出院召回", 10,
         [](auto& t) {
             AnswerQuestion(true);
             t.OutCheck()->Recall();
         },
         true},
    };
    // Set once before the loop and never cleared, so all four cases are refused.
    Refuse(QStringLiteral("患者状态已改变，不能操作！"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomDataView* list =
            c.InOut ? static_cast<TCustomDataView*>(
                          InOutList({PatientRow(kHospID, QStringLiteral("2001"), c.From, 1)}, kHospID))
                    : WardList({PatientRow(kHospID, QStringLiteral("2001"), c.From, 1)}, kHospID);
        Forget();
        // The panels and operations let the server exception propagate to the caller; they are not
        // expected to swallow it.
        EXPECT_THROW(c.Run(*this), remoting::EROServerException);
        // Exactly one call went out: the refusal came from the server, not from a local check that
        // skipped the call.
        EXPECT_EQ(Sent().size(), 1);
        // The sign is unchanged, so the list is written only after the server has answered.
        EXPECT_EQ(Sign(list), c.From);
        EXPECT_TRUE(logged.isEmpty());
    }
}

// Applying for discharge asks the smart audit first when it is installed and the patient type is 2
// or 6; a refusal raises before any sign is sent.
TEST_F(HospWardBusinessTest, ASmartAuditRefusalStopsTheDischargeApplicationBeforeAnySign)
{
    struct Case
    {
        const char* Name;
        int PatientType;
        bool Installed, Verdict;
        bool Sent, Asked;
    };
    // Worked cases: types 2 and 6 with the audit installed are asked; a passing verdict sends sign
    // 3. With the slot empty, or type 1, nothing is asked and the application goes straight on.
    const Case cases[] = {
        {"refused, type 2", 2, true, false, false, true},
        {"refused, type 6", 6, true, false, false, true},
        {"passed", 2, true, true, true, true},
        {"no audit installed", 2, false, false, true, false},
        {"not a smart-audit patient", 1, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TcvHospPatient* list =
            WardList({PatientRow(kHospID, QStringLiteral("2001"), 1, c.PatientType)}, kHospID);
        audit.Verdict = c.Verdict;
        audit.Calls.clear();
        // A null slot is the no-audit case; the code must not call through it.
        service->ZNSHHospAdviceAudit = c.Installed ? &audit : nullptr;
        Forget();
        if (c.Sent) {
            Day()->ApplyDischarge();
            EXPECT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_Patient_ChangeSign")});
            EXPECT_EQ(Input(0, QStringLiteral("NewSign")), QStringLiteral("3"));
            EXPECT_EQ(Sign(list), 3);
        } else {
            // Caught as rtl::Exception, a local refusal and not a server one, so its message can
            // be checked word for word.
            try {
                Day()->ApplyDischarge();
                ADD_FAILURE() << "no refusal";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("医保智能审核：当前医嘱审核未通过，请修改后继续操作."));
            }
            EXPECT_TRUE(Sent().isEmpty());
            EXPECT_EQ(Sign(list), 1);
            EXPECT_TRUE(logged.isEmpty());
        }
        // Asked means one AuditDischarge call carrying the patient's HospID, and nothing else on
        // the audit.
        EXPECT_EQ(audit.Calls,
                  c.Asked ? QStringList{QStringLiteral("AuditDischarge ") + kHospID} : QStringList{});
    }
}

// The audit view is shown only for types 2 and 6 with the audit installed; types 1 and 10 and the
// empty slot leave the audit untouched and must not fail.
TEST_F(HospWardBusinessTest, TheAuditViewOpensOnlyForASmartAuditPatientWithTheAuditInstalled)
{
    struct Case
    {
        int PatientType;
        bool Installed, Shown;
    };
    const Case cases[] = {
        {2, true, true}, {6, true, true}, {1, true, false}, {10, true, false}, {2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.PatientType << (c.Installed ? " installed" : " empty slot"));
        // The row's office here is 2002, and the expected outcome depends only on the patient type
        // and the slot.
        WardList({PatientRow(kHospID, QStringLiteral("2002"), 1, c.PatientType)}, kHospID);
        audit.Calls.clear();
        service->ZNSHHospAdviceAudit = c.Installed ? &audit : nullptr;
        Misc()->ShowAudit();
        EXPECT_EQ(audit.Calls, c.Shown ? QStringList{QStringLiteral("ShowAudit ") + kHospID} : QStringList{});
    }
}

TEST_F(HospWardBusinessTest, TheCreditIsTheServersAnswerAndACancelledFormSendsNothing)
{
    // One list serves all three cases, so each case starts from the credit the previous one left.
    TcvHospPatient* list = WardList({PatientRow(kHospID, QStringLiteral("2001"), 1, 1)}, kHospID);
    struct Case
    {
        const char* Name;
        bool OK;
        const char* Money;
        const char* Answer; // the server's new credit
        const char* Credit; // the list's credit afterwards
    };
    // Worked values: the server answers 1500.1234 after raising; lowering by 200.5 is answered
    // with 1299.6234, and the list shows that answer. The cancelled case sets an answer of 9999
    // that must never be read, so the credit stays at 1299.6234.
    const Case cases[] = {
        {"raised", true, "500", "1500.1234", "1500.1234"},
        {"lowered", true, "-200.5", "1299.6234", "1299.6234"},
        {"cancelled", false, "800", "9999", "1299.6234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Forget();
        AnswerCredit(c.Answer);
        // Pushed after AnswerCredit and before AdjustCredit, so the form finds its answer pending
        // when it opens.
        AnswerCreditForm(c.OK, QStringLiteral("02"), c.Money, QStringLiteral("家属担保"));
        Day()->AdjustCredit();
        EXPECT_EQ(Credit(list), QString::fromLatin1(c.Credit));
        EXPECT_FALSE(ChangeLogged(list));
        // A cancelled form sends nothing and logs nothing; the remaining checks apply only to the
        // accepted cases.
        if (!c.OK) {
            EXPECT_TRUE(Sent().isEmpty());
            EXPECT_TRUE(logged.isEmpty());
            continue;
        }
        ASSERT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_CreditAdjust_Add")});
        EXPECT_EQ(Input(0, QStringLiteral("HospID")), kHospID);
        EXPECT_EQ(Input(0, QStringLiteral("AdjustType")), QStringLiteral("02"));
        EXPECT_EQ(Input(0, QStringLiteral("AdjustMemo")), QStringLiteral("家属担保"));
        // Compared as Currency, so "-200.5" and a wire form such as "-200.5000" count as equal.
        EXPECT_EQ(rtl::Currency::Parse(Input(0, QStringLiteral("AdjustMoney"))),
                  rtl::Currency::Parse(QString::fromLatin1(c.Money)));
        // The success line carries the HospID as a fourth field after the text.
        EXPECT_EQ(logged, QStringList{QStringLiteral("1|1|额度调整成功|") + kHospID});
    }
    // After the loop the adjust data exists, logs no changes and fetched no rows, so opening the
    // form is not a query.
    ASSERT_NE(Day()->AdjustData(), nullptr);
    EXPECT_FALSE(Day()->AdjustData()->LogChanges());
    EXPECT_EQ(Day()->AdjustData()->MaxRecords(), 0) << "opened without fetching rows";
}

TEST_F(HospWardBusinessTest, ARefusedAdjustmentLeavesTheCredit)
{
    TcvHospPatient* list = WardList({PatientRow(kHospID, QStringLiteral("2001"), 1, 1)}, kHospID);
    const QString before = Credit(list);
    Refuse(QStringLiteral("调整后额度不能小于0"));
    // Lowers by 100000, which the refusal text treats as pushing the credit below zero.
    AnswerCreditForm(true, QStringLiteral("01"), "-100000");
    EXPECT_THROW(Day()->AdjustCredit(), remoting::EROServerException);
    // The list keeps the credit read before the refused call.
    EXPECT_EQ(Credit(list), before);
    EXPECT_TRUE(logged.isEmpty());
}

// Only sign 1 in the user's ward applies. Signs 0, 2, 3 and 9 and office 2002 are refused, and so
// is "2OO1", written with letter O, which is taken as another office rather than 2001.
TEST_F(HospWardBusinessTest, ATransferIsAppliedOnlyFromSignOneInTheUsersWard)
{
    struct Case
    {
        int Sign;
        const char* Office;
        bool Applied;
    };
    const Case cases[] = {{0, "2001", false}, {1, "2001", true},  {2, "2001", false}, {3, "2001", false},
                          {9, "2001", false}, {1, "2002", false}, {1, "2OO1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sign " << c.Sign << " office " << c.Office);
        TcvHospPatient* list =
            WardList({PatientRow(kHospID, QString::fromLatin1(c.Office), c.Sign, 1)}, kHospID);
        Forget();
        // Both answers are pushed for every case; a refused case leaves them pending, which is
        // cleared at the end of the pass.
        AnswerDictionary(QStringLiteral("OfficeID"), QStringLiteral("2002"));
        AnswerQuestion(true);
        Transfer()->Execute(iOperationCommand_Notify, {});
        if (c.Applied) {
            ASSERT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_OfficeChange_Apply")});
            EXPECT_EQ(Input(0, QStringLiteral("HospID")), kHospID);
            EXPECT_EQ(Input(0, QStringLiteral("InOfficeID")), QStringLiteral("2002"));
            EXPECT_EQ(Messages(), (QStringList{QStringLiteral("询问:确定申请转科吗?"),
                                               QStringLiteral("消息:操作成功.")}));
            // On success the list shows sign 2 with no pending change.
            EXPECT_EQ(Sign(list), 2);
            EXPECT_FALSE(ChangeLogged(list));
        } else {
            EXPECT_TRUE(Sent().isEmpty());
            // An empty history proves the refusal came before the ward chooser and the question,
            // not after either.
            EXPECT_TRUE(rtl::ModalSeam::History().isEmpty()) << "no dictionary, no question";
            EXPECT_EQ(Sign(list), c.Sign);
        }
        rtl::ModalSeam::ClearPending();
    }
}

// Each transfer, audit and recall step stops without any call when the chooser is cancelled,
// nothing is chosen or the question gets No.
TEST_F(HospWardBusinessTest, ACancelledChoiceOrANoEndsATransferStepWithoutACall)
{
    struct Case
    {
        const char* Name;
        int Sign;
        std::function<void()> Answers;
        std::function<void(HospWardBusinessTest&)> Run;
    };
    const Case cases[] = {
        {"apply, ward chooser cancelled", 1, [] { AnswerDictionary(QStringLiteral("OfficeID"), QString()); },
         [](auto& t) { t.Transfer()->Apply(); }},
        {"apply, No", 1,
         [] {
             AnswerDictionary(QStringLiteral("OfficeID"), QStringLiteral("2002"));
             AnswerQuestion(false);
         },
         [](auto& t) { t.Transfer()->Apply(); }},
        {"accept, nothing chosen", 1, [] { AnswerDictionary(QStringLiteral("HospID"), QString()); },
         [](auto& t) { t.Transfer()->Accept(); }},
        {"cancel, No", 2, [] { AnswerQuestion(false); }, [](auto& t) { t.Transfer()->CancelChange(); }},
        {"audit, No", 3, [] { AnswerQuestion(false); }, [](auto& t) { t.OutCheck()->AuditDischarge(); }},
        {"recall, No", 10, [] { AnswerQuestion(false); }, [](auto& t) { t.OutCheck()->Recall(); }},
    };
    // A pending transfer gives the accept chooser a row to offer, so the empty choice is a real
    // cancellation and not an empty chooser.
    SetRows(QStringLiteral("Hosp_OfficeChange"),
            {{1, kOtherHospID, QStringLiteral("2002"), QStringLiteral("2001"), 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both lists are built, so the ward operations and the discharge operations each find the
        // patient.
        WardList({PatientRow(kHospID, QStringLiteral("2001"), c.Sign, 1)}, kHospID);
        InOutList({PatientRow(kHospID, QStringLiteral("2001"), c.Sign, 1)}, kHospID);
        Forget();
        c.Answers();
        c.Run(*this);
        // Zero pending shows each pushed answer was taken, so the step got as far as its chooser
        // or question before it stopped.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "every answer was asked for";
        EXPECT_TRUE(Sent().isEmpty());
        EXPECT_TRUE(logged.isEmpty());
    }
}

// Each question's text, Yes and No buttons and default are read from the modal history.
TEST_F(HospWardBusinessTest, EachWardQuestionOffersItsOwnDefaultAnswer)
{
    // Enter on a question takes its default: only the transfer application defaults to No.
    struct Case
    {
        const char* Question;
        int Sign;
        QMessageBox::StandardButton Default;
        std::function<void(HospWardBusinessTest&)> Run;
    };
    const Case cases[] = {
        {"确定申请转科吗?", 1, QMessageBox::No,
         [](auto& t) {
             // The ward must be chosen before the question is asked, and No then ends the step
             // before any call.
             AnswerDictionary(QStringLiteral("OfficeID"), QStringLiteral("2002"));
             AnswerQuestion(false);
             t.Transfer()->Apply();
         }},
        {"确定取消转科吗?", 2, QMessageBox::Yes,
         [](auto& t) {
             AnswerQuestion(false);
             t.Transfer()->CancelChange();
         }},
        {"确定审核出院?", 3, QMessageBox::Yes,
         [](auto& t) {
             AnswerQuestion(false);
             t.OutCheck()->AuditDischarge();
         }},
        {"确定召回患者?", 10, QMessageBox::Yes,
         [](auto& t) {
             AnswerQuestion(false);
             t.OutCheck()->Recall();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Question);
        WardList({PatientRow(kHospID, QStringLiteral("2001"), c.Sign, 1)}, kHospID);
        InOutList({PatientRow(kHospID, QStringLiteral("2001"), c.Sign, 1)}, kHospID);
        Forget();
        c.Run(*this);
        QList<rtl::ModalRequest> questions;
        for (const rtl::ModalRequest& request : rtl::ModalSeam::History())
            if (request.kind == rtl::ModalKind::Message)
                questions << request;
        // Exactly one message box means the step asked once, and no success message followed the
        // No.
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions.first().text, QString::fromUtf8(c.Question));
        EXPECT_EQ(questions.first().buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(questions.first().defaultButton, c.Default);
        EXPECT_TRUE(Sent().isEmpty());
    }
}

// Apply takes sign 1 to 2; a refused cancel keeps sign 2; a successful cancel goes back to 1; a
// refused new application keeps 1.
TEST_F(HospWardBusinessTest, ATransferGoesToSignTwoAndBackToOneWhenCancelledAndAFailureKeepsTheSign)
{
    TcvHospPatient* list = WardList({PatientRow(kHospID, QStringLiteral("2001"), 1, 1)}, kHospID);
    AnswerDictionary(QStringLiteral("OfficeID"), QStringLiteral("2002"));
    AnswerQuestion(true);
    Transfer()->Apply();
    EXPECT_EQ(Sign(list), 2);

    Forget();
    // Refused after the confirmation, so the question appears in the history but the success
    // message does not.
    Refuse(QStringLiteral("转科申请已被接收"));
    AnswerQuestion(true);
    EXPECT_THROW(Transfer()->CancelChange(), remoting::EROServerException);
    EXPECT_EQ(Sign(list), 2) << "a failing cancel keeps the application";
    EXPECT_TRUE(Messages().contains(QStringLiteral("询问:确定取消转科吗?")));
    EXPECT_FALSE(Messages().contains(QStringLiteral("消息:操作成功.")));

    Forget();
    // Clearing only the text lifts the refusal for the next call; RefusalClass is left as it was.
    procs.Refusal.clear();
    AnswerQuestion(true);
    Transfer()->CancelChange();
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_OfficeChange_Cancel")});
    EXPECT_EQ(Input(0, QStringLiteral("HospID")), kHospID);
    // The cancel sends the ward the patient is still on, 2001.
    EXPECT_EQ(Input(0, QStringLiteral("OfficeID")), QStringLiteral("2001"));
    EXPECT_EQ(Messages(),
              (QStringList{QStringLiteral("询问:确定取消转科吗?"), QStringLiteral("消息:操作成功.")}));
    EXPECT_EQ(Sign(list), 1);
    EXPECT_FALSE(ChangeLogged(list));

    Forget();
    Refuse(QStringLiteral("患者已有待接收的转科申请"));
    AnswerDictionary(QStringLiteral("OfficeID"), QStringLiteral("2002"));
    AnswerQuestion(true);
    EXPECT_THROW(Transfer()->Apply(), remoting::EROServerException);
    EXPECT_EQ(Sign(list), 1) << "a failing application keeps the patient on the ward";
}

// Accepting offers only pending transfers into the user's ward. Of the four rows, row 2 has state
// 1 and row 3 goes into 2002, so rows 1 and 4 remain.
TEST_F(HospWardBusinessTest, AcceptingATransferPicksFromTheWardsPendingOnesAndQueriesTheListAgain)
{
    SetRows(QStringLiteral("Hosp_OfficeChange"),
            {{1, kOtherHospID, QStringLiteral("2002"), QStringLiteral("2001"), 0},
             {2, QStringLiteral("2026000010"), QStringLiteral("2002"), QStringLiteral("2001"), 1},
             {3, QStringLiteral("2026000011"), QStringLiteral("2001"), QStringLiteral("2002"), 0},
             {4, QStringLiteral("2026000012"), QStringLiteral("2002"), QStringLiteral("2001"), 0}});
    // An empty list with no selection: accepting does not need a selected patient.
    WardList({}, {});
    QStringList offered;
    // Records every offered HospID, then positions the chooser's data on 2026000012, so that row
    // is the one accepted.
    rtl::ModalSeam::Push([&offered](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* dialog = qobject_cast<TDictIMEDialog*>(request.window);
        if (!dialog)
            return {QDialog::Rejected, {}};
        TCustomData* data = dialog->DataView()->ViewData();
        for (data->First(); !data->Eof(); data->Next())
            offered << data->AsString(QStringLiteral("HospID"));
        data->Locate(QStringLiteral("HospID"), QStringLiteral("2026000012"));
        return {QDialog::Accepted, {}};
    });
    // The accepted patient joins the ward.
    SetPatients({PatientRow(QStringLiteral("2026000012"), QStringLiteral("2001"), 1, 1)});
    Forget();
    Transfer()->Accept();
    EXPECT_EQ(offered, (QStringList{kOtherHospID, QStringLiteral("2026000012")}));
    ASSERT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_OfficeChange_Accept")});
    EXPECT_EQ(Input(0, QStringLiteral("HospID")), QStringLiteral("2026000012"));
    EXPECT_EQ(Input(0, QStringLiteral("OfficeID")), QStringLiteral("2001"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("消息:操作成功.")});
    auto* list = View<TcvHospPatient>(QStringLiteral("hosp_patient"));
    EXPECT_EQ(list->ViewData()->RecordCount(), 1) << "the list was queried again";
    // The transfer data is not left logging changes after the accept.
    EXPECT_FALSE(Transfer()->ChangeData()->LogChanges());
}

// The records chooser lists only this patient's transfers, whatever their state, and choosing one
// sends nothing and shows no message.
TEST_F(HospWardBusinessTest, TheTransferRecordsShowThePatientsTransfersAndNothingFollows)
{
    // Rows 1 and 3 belong to the patient with states 2 and 0; row 2 belongs to the other patient,
    // so two rows are expected.
    SetRows(QStringLiteral("Hosp_OfficeChange"),
            {{1, kHospID, QStringLiteral("2001"), QStringLiteral("2002"), 2},
             {2, kOtherHospID, QStringLiteral("2002"), QStringLiteral("2001"), 0},
             {3, kHospID, QStringLiteral("2001"), QStringLiteral("2002"), 0}});
    WardList({PatientRow(kHospID, QStringLiteral("2001"), 2, 1)}, kHospID);
    // Stays -1 if the shown window is not a TDictIMEDialog.
    int shownRows = -1;
    rtl::ModalSeam::Push([&shownRows](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        if (auto* dialog = qobject_cast<TDictIMEDialog*>(request.window))
            shownRows = dialog->DataView()->ViewData()->RecordCount();
        // Accepted on purpose, to show that choosing a record still triggers nothing.
        return {QDialog::Accepted, {}};
    });
    Forget();
    Transfer()->ShowRecords();
    EXPECT_EQ(shownRows, 2);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(HospWardBusinessTest, AuditAndRecallAskSendTheirSignWriteItAndLog)
{
    struct Case
    {
        const char* Name;
        int From, To;
        const char* Question;
        const char* Log;
        void (TOperationHospOutCheck::*Run)();
    };
    // Sign steps: audit 3 to 10; recall 10 to 9 after an audit and 3 to 9 straight from an
    // application.
    const Case cases[] = {
        {"审核出院", 3, 10, "确定审核出院?", " 审核出院完成.", &TOperationHospOutCheck::AuditDischarge},
        {"出院召回 of an audited discharge", 10, 9, "确定召回患者?", " 出院召回完成.",
         &TOperationHospOutCheck::Recall},
        {"出院召回 of an application", 3, 9, "确定召回患者?", " 出院召回完成.",
         &TOperationHospOutCheck::Recall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TcvHospPatientInOut* list =
            InOutList({PatientRow(kHospID, QStringLiteral("2002"), c.From, 1)}, kHospID);
        Forget();
        AnswerQuestion(true);
        (OutCheck()->*c.Run)();
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("询问:") + QString::fromUtf8(c.Question)});
        ASSERT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_Patient_ChangeSign")});
        EXPECT_EQ(Input(0, QStringLiteral("NewSign")), QString::number(c.To));
        EXPECT_EQ(Sign(list), c.To);
        EXPECT_FALSE(ChangeLogged(list));
        // The log is the HospID followed by the step's text, written as type 1, code 1.
        EXPECT_EQ(logged, QStringList{QStringLiteral("1|1|") + kHospID + QString::fromUtf8(c.Log)});
    }
    // After the loop: the operation's action list holds only the recall, and the audit runs
    // through the operation's own Execute.
    QStringList actions;
    for (QAction* action : OutCheck()->Actions()->ToList())
        actions << action->text();
    EXPECT_EQ(actions, QStringList{QStringLiteral("出院召回")});
}

TEST_F(HospWardBusinessTest, JumpsGoByCodeWithTheirCommandAndDoNothingWhenNobodyIsRegistered)
{
    struct Case
    {
        const char* Name;
        std::function<void(HospWardBusinessTest&)> Run;
        const char* Jump;
    };
    // The hospital jumps carry 520, the value the fee-chart test passes as
    // hospcmd::ExecOpenByHospID, and the HospID; the clinic jump carries 511 and a number other
    // than the HospID.
    const Case cases[] = {
        {"查询申请单", [](auto& t) { t.Day()->QueryApply(); }, "hosp_apply_query 520 2026000001"},
        {"查询费用", [](auto& t) { t.Day()->QueryFee(); }, "hosp_feedetail_query 520 2026000001"},
        {"去门诊", [](auto& t) { t.Misc()->GoClinic(); }, "clin_center 511 202605060001"},
        {"收费查询", [](auto& t) { t.InOutQuery()->Execute(iOperationCommand_Notify, {}); },
         "hosp_feemaster_query 520 2026000001"},
        {"住院费用明细查询", [](auto& t) { t.InOutQuery()->Actions()->Actions(0)->trigger(); },
         "hosp_feedetail_query 520 2026000001"},
        {"住院预收查询", [](auto& t) { t.InOutQuery()->Actions()->Actions(1)->trigger(); },
         "hosp_payment 520 2026000001"},
    };
    // Built once, since none of the jumps changes the lists.
    WardList({PatientRow(kHospID, QStringLiteral("2001"), 1, 1)}, kHospID);
    InOutList({PatientRow(kHospID, QStringLiteral("2001"), 1, 1)}, kHospID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Forget();
        EXPECT_NO_THROW(c.Run(*this)) << "nobody registered";
        EXPECT_TRUE(jumps.isEmpty());
    }
    StandIns({QStringLiteral("hosp_apply_query"), QStringLiteral("hosp_feedetail_query"),
              QStringLiteral("clin_center"), QStringLiteral("hosp_feemaster_query"),
              QStringLiteral("hosp_payment")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Forget();
        c.Run(*this);
        EXPECT_EQ(jumps, QStringList{QString::fromLatin1(c.Jump)});
    }
}

// The baby view opens for the mother selected in the list, filtered to her babies, and a new baby
// record starts from her number and bed with a derived name.
TEST_F(HospWardBusinessTest, ABabyTakesTheMothersNumberBedAndName)
{
    WardList({PatientRow(QStringLiteral("2026000002"), QStringLiteral("2001"), 1, 1),
              PatientRow(kHospID, QStringLiteral("2001"), 1, 1)},
             kHospID);
    // A baby row for each mother, so the filter has a row to leave out.
    SetRows(QStringLiteral("Hosp_Baby"),
            {{1, kHospID, QStringLiteral("B07"), QStringLiteral("李四之女")},
             {2, QStringLiteral("2026000002"), QStringLiteral("B08"), QStringLiteral("x")}});
    QStringList seen;
    QString where;
    // Runs inside the modal call: reads the caption, HospID and filter, inserts a record and reads
    // its prefilled fields.
    rtl::ModalSeam::Push([&seen, &where](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* view = qobject_cast<TcvHospBaby*>(request.window);
        if (!view)
            return {QDialog::Rejected, {}};
        seen << view->Caption() << view->HospID();
        where = view->ViewData()->Table()->Where().Text();
        // The inserted record is expected to hold the HospID, bed B07 and a name different from
        // the existing baby row's.
        view->DataInsert();
        TCustomData* baby = view->ViewData();
        seen << baby->AsString(QStringLiteral("HospID")) << baby->AsString(QStringLiteral("BedID"))
             << baby->AsString(QStringLiteral("BabyName"));
        // Shown modally, the view closes on Esc.
        if (TAction* close = view->CloseAction();
            close && close->shortcut() == QKeySequence(Qt::Key_Escape)) {
            close->trigger();
            seen << QString::number(view->ModalResult());
        }
        return {QDialog::Rejected, {}};
    });
    Misc()->RegisterBaby();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("母婴登记"), kHospID, kHospID, QStringLiteral("B07"),
                                 QStringLiteral("李四之子"), QString::number(dvmrCancel)}));
    EXPECT_EQ(where, QStringLiteral("HospID='2026000001'")) << "the mother's babies only";
    // The baby view keeps the ward list as its mother after the dialog closes.
    EXPECT_EQ(Misc()->BabyView()->Mother(), View<TcvHospPatient>(QStringLiteral("hosp_patient")));
}

// One fee chart view is reused for both commands: by code with a HospID, or by notify with the
// ward list's handle.
TEST_F(HospWardBusinessTest, TheFeeChartOpensModallyForTheGivenOrTheCallersPatient)
{
    SetRows(QStringLiteral("Hosp_FeeStat"),
            {{kHospID, QStringLiteral("西药费"),
              rtl::VarFromCurrency(rtl::Currency::Parse(QStringLiteral("12.5")))},
             {kOtherHospID, QStringLiteral("检查费"),
              rtl::VarFromCurrency(rtl::Currency::Parse(QStringLiteral("3")))}});
    // The list's patient differs from kHospID, so each case shows which patient the view took.
    TcvHospPatient* list = WardList({PatientRow(kOtherHospID, QStringLiteral("2001"), 1, 1)}, kOtherHospID);
    auto* stat = CreateView<TcvHospFeeStat>(nullptr);
    // The test owns the view made without a parent, and it is freed when the test ends.
    std::unique_ptr<TcvHospFeeStat> owned(stat);
    EXPECT_EQ(stat->Caption(), QStringLiteral("费用统计"));
    EXPECT_FALSE(stat->ToolBarGroup()->Visible());
    ASSERT_FALSE(stat->ViewActions()->ToList().isEmpty());
    // The close action comes first among the view actions, while the toolbar group is hidden.
    EXPECT_EQ(stat->ViewActions()->ToList().first(), stat->CloseAction());
    EXPECT_EQ(stat->CloseAction()->text(), QStringLiteral("关闭"));
    struct Case
    {
        const char* Name;
        int Command;
        rtl::Variant Param;
        QString HospID;
        int Rows;
    };
    // Each case expects one chart row, since the table holds one row per patient and the view
    // filters by the patient it chose.
    const Case cases[] = {
        {"520", hospcmd::ExecOpenByHospID, kHospID, kHospID, 1},
        {"3 from the ward list", iOperationCommand_Notify, rtl::ObjectHandles::ToVariant(list), kOtherHospID,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int rowsShown = -1;
        // A new answer is pushed per case, because each DoExecute shows the view modally and takes
        // one answer.
        rtl::ModalSeam::Push([&rowsShown, stat](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            if (request.window == stat)
                rowsShown = stat->ViewData()->RecordCount();
            return {QDialog::Rejected, {}};
        });
        Forget();
        // Called directly on the view, with no operation involved.
        stat->DoExecute(c.Command, {c.Param});
        EXPECT_EQ(Windows(), QStringList{QStringLiteral("TcvHospFeeStat")});
        EXPECT_EQ(stat->HospID(), c.HospID);
        EXPECT_EQ(rowsShown, c.Rows);
        // The current record carries the chosen HospID, so the data was queried for that patient
        // and not left from the previous case.
        EXPECT_EQ(stat->ViewData()->AsString(QStringLiteral("HospID")), c.HospID);
    }
}
