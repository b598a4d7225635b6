// The settlement dialog over the recording service: the money split to the ten-thousandth with
// the refund split asked once per change, the routing to a pre-handler by patient type with the
// patient's signs around it also when a step raises, and the OK road step by step (question,
// check, take handler, take, log, hook, print) with each failure stopping where it should.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/core/HospMoneyData.h"
#include "client/OzyClient_Hosp/views/HospFeeViews.h"

#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/Subject.h"
#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QMessageBox>
#include <QRegularExpression>

#include <functional>
#include <set>

using namespace hospfix;

namespace {

// Tests the inpatient settlement dialog and its operation against a fake schema and a recording
// adapter in place of a server. Every procedure call is kept in procs.Sent and answered from
// procs.Answers, and procedures named in refused raise after being recorded. Modal windows are
// answered through rtl::ModalSeam, where Settle queues an answer that runs a test's act while the
// dialog is up. Registered pre-handlers are plain functions, so they reach per-test state through
// gScript. Log lines, the take handler and the hook append to events, whose order the OK test
// compares.
const QString kHospID = QStringLiteral("2026000007");
const QString kFeeHelp = QStringLiteral("Hosp_FeeMaster_Help");
const QString kRtnCalc = QStringLiteral("Pro_Hosp_FeeMaster_RtnCalc");
const QString kCheck = QStringLiteral("Pro_Hosp_FeeMaster_Check");
const QString kTake = QStringLiteral("Pro_Hosp_FeeMaster_TakeXml");
const QString kChangeSign = QStringLiteral("Pro_Hosp_Patient_ChangeSign");

// Builds a currency from its raw count of ten-thousandths, so Raw(2003333) is 200.3333 and Raw(1)
// is 0.0001.
rtl::Currency Raw(std::int64_t ARaw)
{
    return rtl::Currency::FromRaw(ARaw);
}

// The recording service, refusing the procedures named in Refused.
class RefusingAdapter : public RecordingAdapter
{
public:
    RefusingAdapter(ProcLog* ALog, const std::set<QString>* ARefused)
        : RecordingAdapter(ALog), m_refused(ARefused)
    {
    }
    // A refused call is first passed to the recording adapter, so Sent still shows it, and then
    // raises a server exception. The set belongs to the fixture and is read on every call, so
    // cases can change it between runs.
    int ExecuteCommand(const QString& commandName, const da::TDADataParameterArray& inputs,
                       da::TDADataParameterArray& outputs) override
    {
        if (m_refused->count(commandName)) {
            RecordingAdapter::ExecuteCommand(commandName, inputs, outputs);
            throw remoting::EROServerException(QStringLiteral("EDatabaseError"),
                                               commandName + QStringLiteral(" 拒绝"));
        }
        return RecordingAdapter::ExecuteCommand(commandName, inputs, outputs);
    }

private:
    const std::set<QString>* m_refused;
};

// What a test pre-handler does, set by each test (the registry takes plain functions).
struct PreHandlerScript
{
    // How often the pre-handler ran; the routing test compares it with the expected calls.
    int Calls = 0;
    bool Raise = false;
    // Copied into the dialog by the take handler. The OK test expects it in the take's Xml and
    // sees the hook only when it is non-zero.
    int YBID = 0; // written by the take handler
    bool TakeHandlerRaises = false;
    int TakeHandlerCalls = 0;
    QStringList* Events = nullptr;
};
// Points at the fixture's script from SetUp until TearDown. The handlers dereference it unchecked,
// so they may only run in between.
PreHandlerScript* gScript = nullptr;

// Counts the call and raises when Raise is set. Otherwise it settles through ExecuteFee with fee
// type 700 and 600 of insurance money, and returns ExecuteFee's result. The take handler passed
// along runs later on the OK road: it records "take handler", may raise, and otherwise writes YBID
// into the dialog.
bool InsurancePreHandler(TcvHospFeeDialog* ADialog)
{
    ++gScript->Calls;
    if (gScript->Raise)
        throw rtl::Exception(QStringLiteral("医保读卡失败"));
    return ADialog->ExecuteFee(700, rtl::Currency(600), rtl::Currency(), [](TcvHospFeeDialog* ADialog) {
        ++gScript->TakeHandlerCalls;
        if (gScript->Events)
            *gScript->Events << QStringLiteral("take handler");
        if (gScript->TakeHandlerRaises)
            throw rtl::Exception(QStringLiteral("医保结算失败"));
        ADialog->SetYBID(gScript->YBID);
    });
}

// Registered for type 2 and, before InsurancePreHandler, for type 10, so a call to it shows the
// wrong or an overridden handler was chosen.
bool OtherTypePreHandler(TcvHospFeeDialog*)
{
    throw rtl::Exception(QStringLiteral("wrong handler"));
}

class HospFeeDialogTest : public HospServiceFixture
{
public:
    void SetUp() override
    {
        HospServiceFixture::SetUp();
        using da::TDADataType;
        using fake::Field;
        // Column order of the help row: HospID, the sixteen currencies in this order, the two ID
        // lists, YBID, XNHID, FeeTypeID, OpID. SetFeeRecord builds its row in exactly this order.
        std::vector<da::TDASchemaField> help = {Field(QStringLiteral("HospID"), TDADataType::datString, 10)};
        for (const char* money : {"SumPrice", "DiscountMoney", "YBMoney", "XNHMoney", "PrepayMoney",
                                  "PayMoney", "PosMoney", "ZFBMoney", "WXMoney", "CashMoney", "GetMoney",
                                  "ChargeMoney", "RtnCashMoney", "RtnPosMoney", "RtnWXMoney", "RtnZFBMoney"})
            help.push_back(Field(QString::fromLatin1(money), TDADataType::datCurrency));
        help.push_back(Field(QStringLiteral("PrepayIDList"), TDADataType::datString, 2000));
        help.push_back(Field(QStringLiteral("HospFeeIDList"), TDADataType::datString, 2000));
        help.push_back(Field(QStringLiteral("YBID"), TDADataType::datInteger));
        help.push_back(Field(QStringLiteral("XNHID"), TDADataType::datInteger));
        help.push_back(Field(QStringLiteral("FeeTypeID"), TDADataType::datInteger));
        help.push_back(Field(QStringLiteral("OpID"), TDADataType::datString, 20));
        // The help table takes HospID as its one parameter.
        schema.Tables.push_back(
            WithParams(fake::Table(kFeeHelp, help), {{QStringLiteral("HospID"), TDADataType::datString}}));
        // SelectFlag comes first in both tables, matching the row vectors filled below.
        schema.Tables.push_back(fake::Table(QStringLiteral("Hosp_Payment"),
                                            {Field(QStringLiteral("SelectFlag"), TDADataType::datInteger),
                                             Field(QStringLiteral("PayID"), TDADataType::datString, 12, true),
                                             Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                                             Field(QStringLiteral("HospFeeID"), TDADataType::datString, 12),
                                             Field(QStringLiteral("PayMoney"), TDADataType::datCurrency)}));
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Hosp_FeeMaster"),
                        {Field(QStringLiteral("SelectFlag"), TDADataType::datInteger),
                         Field(QStringLiteral("HospFeeID"), TDADataType::datString, 12, true),
                         Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                         Field(QStringLiteral("FeeSign"), TDADataType::datInteger),
                         Field(QStringLiteral("PayMoney"), TDADataType::datCurrency)}));
        // The payment-line dialog's tables, which the settlement dialog's payment dialog makes.
        std::vector<da::TDASchemaField> payLine = {
            Field(QStringLiteral("PayDetailID"), TDADataType::datInteger, 0, true),
            Field(QStringLiteral("PayID"), TDADataType::datString, 12),
            Field(QStringLiteral("HospID"), TDADataType::datString, 10),
            Field(QStringLiteral("HospFeeID"), TDADataType::datString, 12),
            Field(QStringLiteral("PayTypeID"), TDADataType::datString, 4),
            Field(QStringLiteral("PayMoney"), TDADataType::datCurrency),
            Field(QStringLiteral("CancelSign"), TDADataType::datInteger),
            Field(QStringLiteral("OpID"), TDADataType::datString, 20)};
        schema.Tables.push_back(fake::Table(QStringLiteral("Hosp_PayDetail"), payLine));
        schema.Tables.push_back(WithParams(fake::Table(QStringLiteral("Pro_Hosp_PayDetail_Help"), payLine),
                                           {{QStringLiteral("HospID"), TDADataType::datString},
                                            {QStringLiteral("PayTypeID"), TDADataType::datString}}));
        // Two prepayments of the patient (300 and 200.3333), one settled invoice and one
        // cancelled, both ticked as the server sends them.
        rows[QStringLiteral("Hosp_Payment")] = {
            {1, QStringLiteral("202605010001"), kHospID, QString(), rtl::VarFromCurrency(rtl::Currency(300))},
            {1, QStringLiteral("202605020007"), kHospID, QString(), rtl::VarFromCurrency(Raw(2003333))}};
        // The first invoice has FeeSign 1 and the second 2. The OK test expects only 202604300002
        // in HospFeeIDList.
        rows[QStringLiteral("Hosp_FeeMaster")] = {
            {1, QStringLiteral("202604300002"), kHospID, 1, rtl::VarFromCurrency(rtl::Currency(80))},
            {1, QStringLiteral("202604300003"), kHospID, 2, rtl::VarFromCurrency(rtl::Currency(90))}};
        // SumPrice 1000, every other money 0, FeeTypeID 100.
        SetFeeRecord(rtl::Currency(1000));
        // Each data service gets its own adapter, which copies schema and rows at the moment the
        // service asks for it. Tests that change rows therefore do so before MakeCaller.
        connection.AdapterFactory = [this](TCustomDataService& service) {
            auto adapter = std::make_unique<RefusingAdapter>(&procs, &refused);
            adapter->schema = schema;
            adapter->rows = rows;
            adapters[service.ServiceName()] = adapter.get();
            return std::unique_ptr<da::TDADataAdapter>(std::move(adapter));
        };
        // Every split answers the same four refunds, 0.0011, 0.0022, 0.0033 and 0.0044, which the
        // first test expects in the Rtn fields after each change.
        procs.Answers[kRtnCalc] = {{QStringLiteral("RtnCashAmount"), rtl::VarFromCurrency(Raw(11))},
                                   {QStringLiteral("RtnPosAmount"), rtl::VarFromCurrency(Raw(22))},
                                   {QStringLiteral("RtnWXAmount"), rtl::VarFromCurrency(Raw(33))},
                                   {QStringLiteral("RtnZFBAmount"), rtl::VarFromCurrency(Raw(44))}};
        // The take returns invoice number 202605060009, expected in InvoiceID, the log line and
        // the print.
        procs.Answers[kTake] = {{QStringLiteral("HospFeeID"), QStringLiteral("202605060009")}};
        // Log lines join the events; the log tells its subscribers only while the program runs.
        m_spy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                events << QStringLiteral("log ") + info->Text;
        };
        AppCore->Logger()->LogSubject()->Attach(&m_spy);
        AppCore->SetState(asRunning);
        script = PreHandlerScript{};
        script.Events = &events;
        gScript = &script;
        // Answers or history left over from an earlier test are dropped before this one starts.
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        // A queued answer left unused means a dialog or question the test armed was never shown.
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
        rtl::ModalSeam::ClearPending();
        AppCore->Logger()->LogSubject()->Detach(&m_spy);
        // Both members are QPointers, so they are null once their objects are gone, and deleting a
        // null pointer does nothing.
        delete dialog;
        delete caller;
        gScript = nullptr;
        HospServiceFixture::TearDown();
    }

    // A fresh start for the next case of a table: no registered handlers, nothing sent or
    // refused, a new script, no dialog.
    void ResetCase()
    {
        delete dialog;
        delete caller;
        // Clears the handler registry and the hook, so each case registers only its own.
        HospUnit->HospFeeHandlers.clear();
        HospUnit->OnHospFeeTaken = {};
        procs.Sent.clear();
        events.clear();
        printed.clear();
        refused.clear();
        script = PreHandlerScript{};
        script.Events = &events;
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
        rtl::ModalSeam::ClearPending();
    }

    // The one help row holds HospID and the sixteen currencies with only the first (SumPrice) set.
    // Then come empty ID lists, YBID 0, XNHID 0, FeeTypeID 100 and an empty OpID.
    void SetFeeRecord(rtl::Currency ASumPrice)
    {
        QVector<rtl::Variant> row = {kHospID};
        for (int i = 0; i < 16; ++i)
            row << rtl::VarFromCurrency(i == 0 ? ASumPrice : rtl::Currency());
        row << QString() << QString() << 0 << 0 << 100 << QString();
        rows[kFeeHelp] = {row};
    }

    // The patient list a calling view shows, on one patient of that type (none when -1).
    void MakeCaller(int APatientTypeID)
    {
        // A negative type gives an empty patient list.
        SetPatients(APatientTypeID < 0 ? std::vector<QVector<rtl::Variant>>{}
                                       : std::vector<QVector<rtl::Variant>>{
                                             PatientRow(kHospID, QStringLiteral("2001"), 3, APatientTypeID)});
        // The patient data is a child of the caller view. The dialog is a separate parentless
        // view, deleted by ResetCase or TearDown.
        caller = CreateView<TTableGridDataView>(nullptr);
        auto* patients = new TcdHospPatient(caller);
        patients->OpenByNumber(kHospID, QDateTime::currentDateTime(), QDateTime::currentDateTime());
        caller->SetViewData(patients);
        dialog = CreateView<TcvHospFeeDialog>(nullptr);
    }

    // Settles through command 3; while the dialog is up, act runs and decides the result
    // (a dialog act leaves open counts as cancelled).
    rtl::Variant Settle(const std::function<void(TcvHospFeeDialog*)>& act)
    {
        // The queued answer checks that the shown window is the dialog and runs act. It reports
        // Accepted only when act left ModalResult at mrOk.
        rtl::ModalSeam::Push([this, act](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            EXPECT_EQ(request.window, dialog);
            act(dialog);
            return {dialog->ModalResult() == mrOk ? int(QDialog::Accepted) : int(QDialog::Rejected), {}};
        });
        return dialog->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(caller)});
    }

    rtl::Currency Field(const char* AName) const
    {
        return dialog->FeeData()->Table()->FieldByName(QString::fromLatin1(AName))->AsCurrency();
    }
    void SetField(const char* AName, rtl::Currency AValue)
    {
        // The table is put into edit state before each write, so every write is a field change the
        // dialog reacts to.
        DataTable_IntoEditState(dialog->FeeData()->Table());
        dialog->FeeData()->Table()->FieldByName(QString::fromLatin1(AName))->SetAsCurrency(AValue);
    }
    // Returns pointers into procs.Sent, which stay valid only until Sent is cleared.
    std::vector<const SentProc*> SentOf(const QString& AName) const
    {
        std::vector<const SentProc*> found;
        for (const SentProc& p : procs.Sent)
            if (p.Name == AName)
                found.push_back(&p);
        return found;
    }
    static rtl::Variant Input(const SentProc& AProc, const char* AName)
    {
        for (const auto& p : AProc.Inputs)
            if (p.Name == QString::fromLatin1(AName))
                return p.Value;
        // Unassigned when the procedure was sent without an input of that name.
        return rtl::Unassigned();
    }
    // The signs sent for the patient, in their order.
    std::vector<int> Signs() const
    {
        std::vector<int> signs;
        for (const SentProc* p : SentOf(kChangeSign)) {
            // Every sign sent must name the test patient.
            EXPECT_EQ(rtl::VarToStr(Input(*p, "HospID")), kHospID);
            signs.push_back(rtl::VarToInt(Input(*p, "NewSign")));
        }
        return signs;
    }

    TObserver m_spy;
    std::set<QString> refused;
    PreHandlerScript script;
    QPointer<TTableGridDataView> caller;
    QPointer<TcvHospFeeDialog> dialog;
};

} // namespace

// SumPrice 1000, the two ticked prepayments 500.3333, then each money change in turn: CashMoney
// and ChargeMoney exact, and one refund split per change, asked for ChargeMoney with the ticked
// PayIDs and cash first.
TEST_F(HospFeeDialogTest, EachMoneyChangeRecomputesTheSplitOnceToTheTenThousandth)
{
    struct Step
    {
        const char* Name;
        std::function<void(HospFeeDialogTest&)> Change;
        std::int64_t Cash, Charge; // raw ten-thousandths
        const char* PayIDs;
    };
    // Traced from 1000 − 500.3333 = 499.6667: YBMoney 600 brings CashMoney to −100.3333. XNHMoney,
    // DiscountMoney, PayMoney, PosMoney, ZFBMoney and WXMoney each subtract further, down to
    // −122.679. ChargeMoney is GetMoney − CashMoney, so GetMoney 200 leaves cash alone and lifts
    // the charge to 322.679. Unticking cuts PrepayMoney to 300, which gives cash 77.6543 and
    // charge 200 − 77.6543 = 122.3457.
    const Step steps[] = {
        {"YBMoney 600", [](HospFeeDialogTest& t) { t.SetField("YBMoney", rtl::Currency(600)); }, -1003333,
         1003333, "202605010001,202605020007"},
        {"XNHMoney 0.0001", [](HospFeeDialogTest& t) { t.SetField("XNHMoney", Raw(1)); }, -1003334, 1003334,
         "202605010001,202605020007"},
        {"DiscountMoney 12.3456", [](HospFeeDialogTest& t) { t.SetField("DiscountMoney", Raw(123456)); },
         -1126790, 1126790, "202605010001,202605020007"},
        {"PayMoney 1", [](HospFeeDialogTest& t) { t.SetField("PayMoney", rtl::Currency(1)); }, -1136790,
         1136790, "202605010001,202605020007"},
        {"PosMoney 2", [](HospFeeDialogTest& t) { t.SetField("PosMoney", rtl::Currency(2)); }, -1156790,
         1156790, "202605010001,202605020007"},
        {"ZFBMoney 3", [](HospFeeDialogTest& t) { t.SetField("ZFBMoney", rtl::Currency(3)); }, -1186790,
         1186790, "202605010001,202605020007"},
        {"WXMoney 4", [](HospFeeDialogTest& t) { t.SetField("WXMoney", rtl::Currency(4)); }, -1226790,
         1226790, "202605010001,202605020007"},
        {"GetMoney 200", [](HospFeeDialogTest& t) { t.SetField("GetMoney", rtl::Currency(200)); }, -1226790,
         3226790, "202605010001,202605020007"},
        // Unticking a prepayment posts the row: PrepayMoney falls to 300 and all is recomputed.
        {"untick 202605020007",
         [](HospFeeDialogTest& t) {
             TcdHospPayment* p = t.dialog->Prepayments();
             ASSERT_TRUE(p->Table()->Locate(QStringLiteral("PayID"), QStringLiteral("202605020007")));
             p->Edit();
             p->SetAsInteger(QStringLiteral("SelectFlag"), 0);
             p->Save();
         },
         776543, 1223457, "202605010001"},
    };
    MakeCaller(1);
    Settle([&](TcvHospFeeDialog* d) {
        // What ExecuteFee left: the ordinary settlement, PrepayMoney the ticked rows' sum.
        EXPECT_EQ(d->FeeData()->AsInteger(QStringLiteral("FeeTypeID")), 100);
        EXPECT_EQ(Field("PrepayMoney"), Raw(5003333));
        EXPECT_EQ(Field("CashMoney"), Raw(4996667));
        EXPECT_EQ(Field("ChargeMoney"), Raw(-4996667));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.Name);
            // Splits are counted before and after each change; exactly one new call proves the
            // split's own writes to the Rtn fields trigger no other.
            const std::size_t before = SentOf(kRtnCalc).size();
            s.Change(*this);
            EXPECT_EQ(Field("CashMoney"), Raw(s.Cash));
            EXPECT_EQ(Field("ChargeMoney"), Raw(s.Charge));
            const auto calls = SentOf(kRtnCalc);
            ASSERT_EQ(calls.size(), before + 1) << "one split per change, none for the split's own writes";
            const SentProc& call = *calls.back();
            EXPECT_EQ(rtl::VarToStr(Input(call, "HospID")), kHospID);
            EXPECT_EQ(rtl::VarToStr(Input(call, "PrepayIDList")), QString::fromLatin1(s.PayIDs));
            EXPECT_EQ(rtl::VarToInt(Input(call, "CashFirstSign")), 1);
            EXPECT_EQ(rtl::VarToCurr(Input(call, "RtnAmount")), Raw(s.Charge));
            EXPECT_EQ(Field("RtnCashMoney"), Raw(11));
            EXPECT_EQ(Field("RtnPosMoney"), Raw(22));
            EXPECT_EQ(Field("RtnWXMoney"), Raw(33));
            EXPECT_EQ(Field("RtnZFBMoney"), Raw(44));
        }
    });
}

// The example of the settlement: 1000 charged, 600 from insurance, 500 prepaid: 100 goes back.
TEST_F(HospFeeDialogTest, InsuranceAndPrepaymentsAboveTheChargesGiveTheSurplusBack)
{
    // A single 500 prepayment replaces the fixture's two before the dialog's services are made.
    rows[QStringLiteral("Hosp_Payment")] = {
        {1, QStringLiteral("202605010001"), kHospID, QString(), rtl::VarFromCurrency(rtl::Currency(500))}};
    // Type 10 routes to InsurancePreHandler, which sets YBMoney 600 through ExecuteFee before the
    // dialog shows.
    RegisterHospFeeHandler(10, InsurancePreHandler);
    MakeCaller(10);
    Settle([&](TcvHospFeeDialog*) {
        EXPECT_EQ(Field("YBMoney"), rtl::Currency(600));
        EXPECT_EQ(Field("PrepayMoney"), rtl::Currency(500));
        EXPECT_EQ(Field("CashMoney"), rtl::Currency(-100));
        EXPECT_EQ(Field("ChargeMoney"), rtl::Currency(100));
        const SentProc& last = *SentOf(kRtnCalc).back();
        EXPECT_EQ(rtl::VarToCurr(Input(last, "RtnAmount")), rtl::Currency(100));
        EXPECT_EQ(rtl::VarToStr(Input(last, "PrepayIDList")), QStringLiteral("202605010001"));
        EXPECT_EQ(rtl::VarToInt(Input(last, "CashFirstSign")), 1);
    });
    // Before the dialog, every split already named this patient's prepayment.
    for (const SentProc* call : SentOf(kRtnCalc))
        EXPECT_EQ(rtl::VarToStr(Input(*call, "PrepayIDList")), QStringLiteral("202605010001"));
}

TEST_F(HospFeeDialogTest, ThePatientTypeChoosesThePreHandlerAndTheSignsFrameEveryRun)
{
    struct Case
    {
        const char* Name;
        int PatientTypeID; // -1: the list is empty
        bool Register10;
        bool HandlerRaises;
        bool SplitRefused;
        int ExpectedHandlerCalls;
        int ExpectedFeeTypeID; // 0: the dialog is not shown
        std::vector<int> ExpectedSigns;
        bool Raises;
    };
    // Any case with a patient sends signs 4 then 5, also when the handler or the split raises, and
    // 4 is seen while the dialog is up. Fee type 700 needs both a type 10 patient and the
    // insurance handler; otherwise it is 100. With no patient nothing is sent, and the result is
    // empty.
    const Case cases[] = {
        {"ordinary patient", 1, false, false, false, 0, 100, {4, 5}, false},
        {"ordinary patient, insurance handler there", 1, true, false, false, 0, 100, {4, 5}, false},
        {"insurance patient", 10, true, false, false, 1, 700, {4, 5}, false},
        {"insurance patient without the module", 10, false, false, false, 0, 100, {4, 5}, false},
        {"the handler raises", 10, true, true, false, 1, 0, {4, 5}, true},
        {"the split is refused", 1, false, false, true, 0, 0, {4, 5}, true},
        {"no patient", -1, true, false, false, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetCase();
        if (c.Register10) {
            // Registered in this order, the later registration for type 10 must replace
            // OtherTypePreHandler.
            RegisterHospFeeHandler(2, OtherTypePreHandler);
            RegisterHospFeeHandler(10, OtherTypePreHandler);
            RegisterHospFeeHandler(10, InsurancePreHandler); // the last for a type wins
        }
        script.Raise = c.HandlerRaises;
        if (c.SplitRefused)
            refused.insert(kRtnCalc);
        MakeCaller(c.PatientTypeID);
        int shownType = 0;
        // Cases where no dialog shows call DoExecute directly, since Settle would queue an answer
        // left unused.
        const auto run = [&] {
            if (c.ExpectedFeeTypeID == 0) // the dialog is never shown
                return dialog->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(caller)});
            return Settle([&](TcvHospFeeDialog* d) {
                shownType = d->FeeData()->AsInteger(QStringLiteral("FeeTypeID"));
                EXPECT_EQ(Signs(), std::vector<int>{4}) << "sign 4 while the dialog is up";
            });
        };
        rtl::Variant result;
        if (c.Raises)
            EXPECT_ANY_THROW(result = run());
        else
            result = run();
        EXPECT_EQ(shownType, c.ExpectedFeeTypeID);
        EXPECT_EQ(script.Calls, c.ExpectedHandlerCalls);
        EXPECT_EQ(Signs(), c.ExpectedSigns);
        if (c.PatientTypeID < 0) {
            EXPECT_TRUE(rtl::VarIsEmpty(result)) << "an empty list settles nothing";
        } else if (!c.Raises) {
            // A dialog closed without OK returns false.
            EXPECT_EQ(rtl::VarToBool(result), false) << "cancelled";
        }
    }
}

// The OK road's outcomes: what was sent, whether the handler ran, what was logged, hooked and
// printed, and whether the dialog closed.
TEST_F(HospFeeDialogTest, TheOKRoadStopsAtItsFirstFailureAndOtherwiseRunsToThePrint)
{
    struct Case
    {
        const char* Name;
        int PatientTypeID;
        bool Yes;
        const char* RefusedProc; // nullptr: none
        bool TakeHandlerRaises;
        int YBID;
        bool FeePrint;
        QStringList ExpectedEvents;
        bool Closed;
        bool Hooked;
    };
    const QString ok = QStringLiteral("住院收费成功|住院号=2026000007|发票号=202605060009");
    // The events run check → take handler (insurance only) → take → log → hook → print, after a
    // Yes. A No sends nothing, and each refusal or raise ends the list at that step and leaves the
    // dialog open. The hook runs only when YBID is non-zero, and the print only with Hosp.FeePrint
    // 1.
    const Case cases[] = {
        {"No", 10, false, nullptr, false, 5, true, {}, false, false},
        {"check refused",
         10,
         true,
         "Pro_Hosp_FeeMaster_Check",
         false,
         5,
         true,
         {"proc Pro_Hosp_FeeMaster_Check"},
         false,
         false},
        {"take handler raises",
         10,
         true,
         nullptr,
         true,
         5,
         true,
         {"proc Pro_Hosp_FeeMaster_Check", "take handler"},
         false,
         false},
        {"take refused after the handler",
         10,
         true,
         "Pro_Hosp_FeeMaster_TakeXml",
         false,
         5,
         true,
         {"proc Pro_Hosp_FeeMaster_Check", "take handler", "proc Pro_Hosp_FeeMaster_TakeXml"},
         false,
         false},
        {"insurance settled",
         10,
         true,
         nullptr,
         false,
         5,
         true,
         {"proc Pro_Hosp_FeeMaster_Check", "take handler", "proc Pro_Hosp_FeeMaster_TakeXml", "log", "hook",
          "print 住院普通发票.fr3"},
         true,
         true},
        {"insurance without a platform settlement",
         10,
         true,
         nullptr,
         false,
         0,
         true,
         {"proc Pro_Hosp_FeeMaster_Check", "take handler", "proc Pro_Hosp_FeeMaster_TakeXml", "log",
          "print 住院普通发票.fr3"},
         true,
         false},
        {"ordinary",
         1,
         true,
         nullptr,
         false,
         0,
         true,
         {"proc Pro_Hosp_FeeMaster_Check", "proc Pro_Hosp_FeeMaster_TakeXml", "log",
          "print 住院普通发票.fr3"},
         true,
         false},
        {"ordinary, no invoice print",
         1,
         true,
         nullptr,
         false,
         0,
         false,
         {"proc Pro_Hosp_FeeMaster_Check", "proc Pro_Hosp_FeeMaster_TakeXml", "log"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetCase();
        RegisterHospFeeHandler(10, InsurancePreHandler);
        script.YBID = c.YBID;
        script.TakeHandlerRaises = c.TakeHandlerRaises;
        if (c.RefusedProc)
            refused.insert(QString::fromLatin1(c.RefusedProc));
        SetSysParams(
            {{QStringLiteral("Hosp.FeePrint"), c.FeePrint ? QStringLiteral("1") : QStringLiteral("0")}});
        int hookCalls = 0;
        // The hook checks that it gets the dialog's record and that the success line was already
        // logged.
        HospUnit->OnHospFeeTaken = [&](TCustomData* AData) {
            ++hookCalls;
            EXPECT_EQ(AData, dialog->FeeData());
            EXPECT_EQ(LastLogText(), ok) << "the hook follows the log";
            events << QStringLiteral("hook");
        };
        MakeCaller(c.PatientTypeID);
        QStringList okEvents;
        bool raised = false;
        QString failure;
        const rtl::Variant result = Settle([&](TcvHospFeeDialog* d) {
            // Anything added while the dialog opened is dropped, so okEvents holds only what OK
            // did.
            events.clear();
            // The answer to the confirmation question is queued before OK is clicked.
            rtl::ModalSeam::PushResult(c.Yes ? QMessageBox::Yes : QMessageBox::No);
            try {
                d->DialogOKClick();
            } catch (const std::exception& e) {
                raised = true;
                failure = rtl::ExceptionMessage(e);
            }
            okEvents = events;
            // Asked with No as the default; the lists go into the record before the question.
            EXPECT_EQ(d->FeeData()->AsString(QStringLiteral("PrepayIDList")),
                      QStringLiteral("202605010001,202605020007"));
            EXPECT_EQ(d->FeeData()->AsString(QStringLiteral("HospFeeIDList")),
                      QStringLiteral("202604300002"));
        });
        QStringList expected = c.ExpectedEvents;
        // A bare "log" in a case stands for the full success line and is expanded here.
        expected.replaceInStrings(QRegularExpression(QStringLiteral("^log$")), QStringLiteral("log ") + ok);
        EXPECT_EQ(okEvents, expected);
        // OK raises exactly when a procedure is refused or the take handler raises.
        EXPECT_EQ(raised, c.RefusedProc != nullptr || c.TakeHandlerRaises) << failure.toStdString();
        EXPECT_EQ(rtl::VarToBool(result), c.Closed);
        EXPECT_EQ(hookCalls, c.Hooked ? 1 : 0);
        if (c.Closed) {
            EXPECT_EQ(dialog->InvoiceID(), QStringLiteral("202605060009"));
            // The take got the platform's settlement ID and the charge type.
            const SentProc& take = *SentOf(kTake).back();
            const QString xml = rtl::VarToStr(Input(take, "Xml"));
            EXPECT_TRUE(xml.contains(QStringLiteral("<YBID>%1</YBID>").arg(c.YBID))) << xml.toStdString();
            EXPECT_TRUE(xml.contains(
                QStringLiteral("<FeeTypeID>%1</FeeTypeID>").arg(c.PatientTypeID == 10 ? 700 : 100)))
                << xml.toStdString();
            EXPECT_TRUE(
                xml.contains(QStringLiteral("<PrepayIDList>202605010001,202605020007</PrepayIDList>")));
            if (c.FeePrint) {
                ASSERT_FALSE(printed.empty());
                EXPECT_EQ(printed.back().Values, rtl::VariantArray{QStringLiteral("202605060009")});
            }
        } else {
            EXPECT_NE(LastLogText(), ok);
            EXPECT_TRUE(dialog->InvoiceID().isEmpty());
        }
        // The hook captures this iteration's locals, so it is cleared before they go out of scope.
        HospUnit->OnHospFeeTaken = {};
    }
}

// "去门诊" sends the host list's patient's registration to the outpatient charging, when both
// are there; the host is the view that collected the operation last.
TEST_F(HospFeeDialogTest, GoingToTheOutpatientCounterSendsTheRegistrationWhenThereIsOne)
{
    struct Case
    {
        const char* Name;
        int PatientTypeID; // -1: the host's list is empty
        bool ClinicThere;
        bool HostRecorded;
        std::vector<QString> Expected; // "command:ClinID"
    };
    // Only with a patient, a clin_fee operation and the caller recorded as PluginContainer does
    // the action send command 511 with the registration ID.
    const Case cases[] = {
        {"patient and outpatient module", 1, true, true, {QStringLiteral("511:202605060001")}},
        {"empty list", -1, true, true, {}},
        {"no outpatient module", 1, false, true, {}},
        {"not collected by any host", 1, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeCaller(c.PatientTypeID);
        std::vector<QString> sent;
        std::unique_ptr<TProcOperation> clinic;
        if (c.ClinicThere) {
            // Made under the application's operations and destroyed at the end of each iteration,
            // so later cases without it see no clinic.
            clinic = std::make_unique<TProcOperation>(QStringLiteral("clin_fee"), AppCore->Operations());
            // Records the command and first parameter instead of opening the outpatient charging.
            clinic->ExecuteProc = [&sent](TBaseOperation*, int ACommand, const rtl::VariantArray& AParam) {
                sent.push_back(QString::number(ACommand) + QLatin1Char(':') + rtl::VarToStr(AParam.value(0)));
                return rtl::Variant();
            };
        }
        TOperationHospFee fee(QStringLiteral("hosp_feemaster_take"), AppCore->Operations());
        // Recording the caller as PluginContainer is what makes HostView return it.
        if (c.HostRecorded)
            fee.CustomAttributes().AddObject(QStringLiteral("PluginContainer"), caller);
        EXPECT_EQ(fee.HostView(), c.HostRecorded ? caller.data() : nullptr);
        fee.ClinicAction()->trigger();
        EXPECT_EQ(sent, c.Expected);
        // MakeCaller makes a new caller and dialog each iteration, so the old ones are deleted
        // here; the QPointers then read null.
        delete dialog;
        delete caller;
    }
}
