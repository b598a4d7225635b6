// The finance check over the recording Clinic service: which hand-ins each user sees by hand-in
// and by check time, when cancel and check are offered, the check and cancel roads with their
// refusals, and where "查看明细" leads for each kind of hand-in.

#include "tests/client/OzyClient_Clinic/views/ClinQueryViewFixture.h"

#include "client/OzyClient_Clinic/views/ClinFeeQueryView.h"
#include "client/OzyClient_Clinic/views/ClinRegQueryView.h"
#include "client/OzyClient_Clinic/views/FeeBalanceCheckView.h"

#include "platform/dataaccess/DADataTable.h"

using namespace clinviewtest;

namespace {

// An operation of another module that records the commands it is sent.
class TRecordingOperation : public TBaseOperation
{
    Q_OBJECT
public:
    using TBaseOperation::TBaseOperation;
    // One entry per command, formatted command:first parameter. For example, command 512 sent for
    // hand-in 4 gives 512:4.
    QStringList Received;

protected:
    // Records the command and returns an empty variant, so the caller sees the command as handled
    // without any effect.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override
    {
        Received << QStringLiteral("%1:%2").arg(CommandID).arg(rtl::VarToStr(Param.value(0)));
        return {};
    }
};

// Each test starts from six seeded hand-ins and sets the user and the period itself before
// querying.
class FeeBalanceCheckViewTest : public ClinQueryViewFixture
{
protected:
    void SetUp() override
    {
        // The seeded rows: only hand-in 1 is checked. Rows 2 and 3 share an operator written in
        // different case. Row 4 lies one second after the usual period and row 5 one second before
        // it. Row 6 is of type 7, which no operation handles.
        ClinQueryViewFixture::SetUp();
        // BalanceID, BalanceTypeID, BalanceOpID, BalanceTime, CheckSign, CheckOpID, CheckTime
        PutRows(QStringLiteral("Fee_Balance"),
                {{1, 0, QStringLiteral("gh01"), At("2024-03-04T17:00:00"), 1, QStringLiteral("cw01"),
                  At("2024-03-06T09:00:00")},
                 {2, 1, QStringLiteral("sf01"), At("2024-03-05T17:30:00"), 0, rtl::Null(), rtl::Null()},
                 {3, 1, QStringLiteral("SF01"), At("2024-03-06T00:00:00"), 0, rtl::Null(), rtl::Null()},
                 {4, 2, QStringLiteral("zs01"), At("2024-03-06T00:00:01"), 0, rtl::Null(), rtl::Null()},
                 {5, 3, QStringLiteral("zs01"), At("2024-03-02T23:59:59"), 0, rtl::Null(), rtl::Null()},
                 {6, 7, QStringLiteral("sf01"), At("2024-03-05T08:00:00"), 0, rtl::Null(), rtl::Null()}});
    }
    // EXPECT rather than ASSERT lets the helper still return. Callers ASSERT on the result
    // themselves.
    TFeeBalanceCheckView* View()
    {
        auto* view = ViewOf<TFeeBalanceCheckView>("fee_balance_check");
        EXPECT_NE(view, nullptr);
        return view;
    }
    // The view of 3 to 5 March, by hand-in time.
    TFeeBalanceCheckView* ViewOfPeriod()
    {
        // The period's hours do not count: the list runs from the begin day's midnight up to and
        // including the midnight after the end day. That is why row 3, stamped at that midnight,
        // is listed.
        TFeeBalanceCheckView* view = View();
        view->SetBeginDate(At("2024-03-03T10:00:00"));
        view->SetEndDate(At("2024-03-05T10:00:00"));
        // The query uses the user set at this moment, so callers set the user before calling.
        view->DataQuery();
        return view;
    }
    static QList<int> IDs(TCustomData* AData)
    {
        QList<int> ids;
        // The walk leaves the cursor at Eof, so callers that need a row call GoTo afterwards.
        for (AData->First(); !AData->Eof(); AData->Next())
            ids << AData->AsInteger(QStringLiteral("BalanceID"));
        return ids;
    }
    static void GoTo(TCustomData* AData, int ABalanceID)
    {
        // A fatal failure here returns only from GoTo, and the test's later checks then run on
        // whatever row is current.
        ASSERT_TRUE(AData->Locate(QStringLiteral("BalanceID"), ABalanceID));
    }
};

} // namespace

TEST_F(FeeBalanceCheckViewTest, TheListStartsTwoDaysBackAndEditsOnlyForTheCheckingOffice)
{
    TFeeBalanceCheckView* view = View();
    ASSERT_NE(view, nullptr);
    // Without any setting, the period runs from two days before today up to today.
    EXPECT_EQ(view->BeginDate().date(), QDate::currentDate().addDays(-2));
    EXPECT_EQ(view->EndDate().date(), QDate::currentDate());
    EXPECT_EQ(view->QueryAction()->text(), QStringLiteral("按缴款时间查询"));
    // The grid is editable while insert and delete stay off, so check and cancel are the only
    // changes a user can make.
    EXPECT_TRUE(view->Editing());
    EXPECT_FALSE(view->Inserting());
    EXPECT_FALSE(view->Deleting());
    EXPECT_FALSE(view->InsertAction()->isVisible());
    EXPECT_FALSE(view->DeleteAction()->isVisible());
    view->SetBeginDate(At("2024-03-01T00:00:00"));
    view->DataQuery();
    // Without 3020 the view never allows editing. With 3020 it follows whether the first row's
    // data can be edited.
    for (bool checker : {false, true}) {
        SetUser(QStringLiteral("cw01"), checker ? QStringList{"3010", "3020"} : QStringList{"3010"});
        view->DataQuery();
        view->BalanceData()->First();
        EXPECT_EQ(view->CanEdit(), checker && view->BalanceData()->CanEdit());
    }
}

TEST_F(FeeBalanceCheckViewTest, ACheckerSeesEveryHandInOthersOnlyTheirOwn)
{
    struct Case
    {
        const char* User;
        QStringList Accesses;
        bool ByCheckTime;
        QList<int> Listed;
    };
    // 3020 shows every hand-in in the period. Without it only the user's own rows are listed: gh01
    // gets row 1. zs01 gets nothing, because its rows fall one second outside the period on either
    // side.
    const Case cases[] = {
        // 3 March 00:00 up to and including 6 March 00:00, whatever the edits' times.
        {"cw01", {"3010", "3020"}, false, {1, 2, 3, 6}},
        {"gh01", {"403040"}, false, {1}},
        {"zs01", {"3010"}, false, {}}, // one second after the period and one before it
        {"cw01", {"3020"}, true, {}},
    };
    TFeeBalanceCheckView* view = View();
    ASSERT_NE(view, nullptr);
    view->SetBeginDate(At("2024-03-03T10:00:00"));
    view->SetEndDate(At("2024-03-05T10:00:00"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.User) + (c.ByCheckTime ? " by check time" : ""));
        SetUser(QString::fromLatin1(c.User), c.Accesses);
        // The two actions filter the same period on different columns, hand-in time or check time.
        if (c.ByCheckTime)
            view->CheckTimeQueryAction()->Execute();
        else
            view->QueryAction()->Execute();
        EXPECT_EQ(IDs(view->BalanceData()), c.Listed);
    }
    // By check time over the day of the check.
    SetUser(QStringLiteral("cw01"), {"3020"});
    // The end day counts whole, so a check made that morning is listed even though the end is set
    // at its midnight.
    view->SetEndDate(At("2024-03-06T00:00:00"));
    view->CheckTimeQueryAction()->Execute();
    EXPECT_EQ(IDs(view->BalanceData()), QList<int>{1});
}

TEST_F(FeeBalanceCheckViewTest, CancelIsTheOperatorsAndCheckTheCheckersOnUncheckedHandInsOnly)
{
    struct Case
    {
        int BalanceID;
        const char* User;
        QStringList Accesses;
        bool Cancel;
        bool Check;
    };
    // Cancel needs the hand-in's own operator, compared ignoring case. Check needs 3020. Both need
    // an unchecked row, so row 1 disables both actions for every user.
    const Case cases[] = {
        {2, "sf01", {"403030"}, true, false},       // own, unchecked, no 3020
        {3, "sf01", {"403030"}, true, false},       // own, written in capitals
        {2, "SF01", {"3020"}, true, true},          // own ignoring case, and a checker
        {2, "cw01", {"3010", "3020"}, false, true}, // another's
        {1, "gh01", {"3020"}, false, false},        // checked: neither
        {1, "cw01", {"3020"}, false, false},        {6, "cw01", {"3010"}, false, false}, // another's, no 3020
    };
    TFeeBalanceCheckView* view = View();
    ASSERT_NE(view, nullptr);
    view->SetBeginDate(At("2024-03-01T00:00:00"));
    view->SetEndDate(At("2024-03-10T00:00:00"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.BalanceID) + " " + c.User);
        // The rows are listed as a checker so that every row can be found. Then the user is
        // switched without a new query, so only the actions' rules see the case's codes.
        SetUser(QString::fromLatin1(c.User), c.Accesses + QStringList{"3020"}); // sees every row
        view->DataQuery();
        SetUser(QString::fromLatin1(c.User), c.Accesses);
        GoTo(view->BalanceData(), c.BalanceID);
        // Update recomputes the enabled state from the current row and the current user. It must
        // run before isEnabled is read.
        view->CancelBalanceAction()->Update();
        view->CheckAction()->Update();
        EXPECT_EQ(view->CancelBalanceAction()->isEnabled(), c.Cancel);
        EXPECT_EQ(view->CheckAction()->isEnabled(), c.Check);
    }
    // No current row: neither.
    SetUser(QStringLiteral("cw01"), {"3020"});
    // A period with no hand-ins leaves no current row, and both actions then turn off.
    view->SetBeginDate(At("2030-01-01T00:00:00"));
    view->SetEndDate(At("2030-01-01T00:00:00"));
    view->DataQuery();
    view->CheckAction()->Update();
    view->CancelBalanceAction()->Update();
    EXPECT_FALSE(view->CheckAction()->isEnabled());
    EXPECT_FALSE(view->CancelBalanceAction()->isEnabled());
}

TEST_F(FeeBalanceCheckViewTest, ACheckIsTheServersAndTheRowShowsItWithoutAChangeToSend)
{
    SetUser(QStringLiteral("cw01"), {"3010", "3020"});
    TFeeBalanceCheckView* view = ViewOfPeriod();
    GoTo(view->BalanceData(), 2);
    // Declining the confirmation returns before anything is sent to the server.
    AnswerNo();
    view->DoCheck();
    EXPECT_EQ(ProcCount(QStringLiteral("Pro_Fee_Balance_Check")), 0) << "No does nothing";

    AnswerYes();
    view->DoCheck();
    const clintest::TSentCommand sent = LastProc(QStringLiteral("Pro_Fee_Balance_Check"));
    // Exactly these two parameters, in this order.
    EXPECT_EQ(sent.Names(), (QStringList{"BalanceID", "OpID"}));
    EXPECT_EQ(rtl::VarToInt(sent.Value(QStringLiteral("BalanceID"))), 2);
    // The row stays current and shows the server's check values. Nothing is posted back, as the
    // zero apply count below confirms.
    TCustomData* data = view->BalanceData();
    EXPECT_EQ(data->AsInteger(QStringLiteral("BalanceID")), 2);
    EXPECT_EQ(data->AsInteger(QStringLiteral("CheckSign")), 1);
    EXPECT_EQ(data->AsString(QStringLiteral("CheckOpID")), QStringLiteral("cw01"));
    EXPECT_FALSE(data->AsDateTime(QStringLiteral("CheckTime")).isNull());
    EXPECT_FALSE(data->CanSave()) << "nothing waits to be posted";
    EXPECT_EQ(Adapter().applyCalls, 0);
    EXPECT_EQ(Logged(QStringLiteral("缴款审核成功|2")), 1);
    EXPECT_TRUE(Messages().contains(QStringLiteral("询问:确定审核通过吗?")));
    // The row is now checked, so the check rule no longer holds for it.
    view->CheckAction()->Update();
    EXPECT_FALSE(view->CheckAction()->isEnabled()) << "checked now";
}

TEST_F(FeeBalanceCheckViewTest, ARefusedCheckOrCancelListsAgainAndChangesNothing)
{
    struct Case
    {
        const char* User;
        QStringList Accesses;
        const char* Procedure;
        bool Cancel;
    };
    // Each case uses a user allowed to run its procedure on row 2: cw01 may check it and sf01, its
    // operator, may cancel it.
    const Case cases[] = {
        {"cw01", {"3020"}, "Pro_Fee_Balance_Check", false},
        {"sf01", {"3010"}, "Pro_Fee_Balance_Cancel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Procedure);
        SetUser(QString::fromLatin1(c.User), c.Accesses);
        TFeeBalanceCheckView* view = ViewOfPeriod();
        GoTo(view->BalanceData(), 2);
        // The server refuses this procedure with the given message, and that refusal comes back as
        // an rtl::Exception.
        Refuse(QString::fromLatin1(c.Procedure), QStringLiteral("缴款单已审核"));
        // The fetch count taken before the attempt proves the list is fetched again after the
        // refusal.
        const int fetches = Adapter().fillCalls;
        // Clearing the log and the dialog history makes the checks below see only this attempt.
        logged.clear();
        rtl::ModalSeam::ClearHistory();
        AnswerYes();
        EXPECT_THROW(c.Cancel ? view->DoCancelBalance() : view->DoCheck(), rtl::Exception);
        EXPECT_GT(Adapter().fillCalls, fetches) << "listed again";
        GoTo(view->BalanceData(), 2);
        // The relisted row still carries the server's unchanged CheckSign.
        EXPECT_EQ(view->BalanceData()->AsInteger(QStringLiteral("CheckSign")), 0);
        EXPECT_TRUE(logged.empty());
        EXPECT_FALSE(Messages().contains(QStringLiteral("消息:操作成功.")));
        // Refusals are cleared in both the fixture and each adapter so the next case's procedure
        // is not refused too.
        refusals.clear();
        for (auto& [name, a] : adapters)
            a->refusals.clear();
    }
}

TEST_F(FeeBalanceCheckViewTest, ACancelAsksThenListsAgainAndSaysSo)
{
    SetUser(QStringLiteral("sf01"), {"3010"});
    TFeeBalanceCheckView* view = ViewOfPeriod();
    GoTo(view->BalanceData(), 2);
    // The server voids the hand-in: it is gone from the next list.
    PutRows(QStringLiteral("Fee_Balance"),
            {{6, 7, QStringLiteral("sf01"), At("2024-03-05T08:00:00"), 0, rtl::Null(), rtl::Null()}});
    // The rows were replaced before any cancel, so whichever attempt reaches the server relists
    // only row 6.
    AnswerNo();
    view->DoCancelBalance();
    EXPECT_EQ(ProcCount(QStringLiteral("Pro_Fee_Balance_Cancel")), 0);
    AnswerYes();
    // The success box needs its own answer after the confirmation.
    AnswerOk();
    view->DoCancelBalance();
    const clintest::TSentCommand sent = LastProc(QStringLiteral("Pro_Fee_Balance_Cancel"));
    EXPECT_EQ(sent.Names(), (QStringList{"BalanceID", "OpID"}));
    EXPECT_EQ(rtl::VarToInt(sent.Value(QStringLiteral("BalanceID"))), 2);
    EXPECT_EQ(IDs(view->BalanceData()), QList<int>{6});
    // The question appears once per attempt, and the success message only after the attempt that
    // was sent.
    EXPECT_EQ(Messages(), (QStringList{"询问:确定取消结算吗?", "询问:确定取消结算吗?", "消息:操作成功."}));
}

TEST_F(FeeBalanceCheckViewTest, DetailsOpenTheOperationOfTheHandInsKind)
{
    TRecordingOperation* payments = nullptr;
    struct Case
    {
        int BalanceID;
        bool WithInpatientModule;
        const char* Shown;   // the view class shown, or ""
        const char* Message; // the information box, or ""
    };
    // Type 0 opens the registration query and type 1 the invoice query. Types 2 and 3 name
    // operations this module lacks, and type 7 has none. In the last case the recording operation
    // receives row 4's command and the active view stays the same.
    const Case cases[] = {
        {1, false, "TClinRegQueryView", ""},
        {2, false, "TClinFeeQueryView", ""},
        {4, false, "", "消息:操作[hosp_payment]没有注册."},
        {5, false, "", "消息:操作[hosp_feemaster_query]没有注册."},
        {6, false, "", "消息:缴款类别[7]没有对应的操作."},
        {4, true, "", ""},
    };
    SetUser(QStringLiteral("cw01"), {"3010", "3020"});
    TFeeBalanceCheckView* view = View();
    view->SetBeginDate(At("2024-03-01T00:00:00"));
    view->SetEndDate(At("2024-03-10T00:00:00"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BalanceID);
        // Created once, for the first case that needs it, and kept for any later cases.
        if (c.WithInpatientModule && !payments)
            payments = new TRecordingOperation(QStringLiteral("hosp_payment"), AppCore->Operations());
        // Each case queries again before locating its row.
        view->DataQuery();
        GoTo(view->BalanceData(), c.BalanceID);
        // Making the check view active lets the comparison below see whether details replaced it.
        mainView.ShowView(view);
        rtl::ModalSeam::ClearHistory();
        // A case that expects an information box answers it in advance.
        if (*c.Message)
            AnswerOk();
        view->DetailAction()->Execute();
        EXPECT_EQ(Messages(), *c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{});
        TBaseView* shown = mainView.ActiveView();
        // When nothing opens, the check view remains the active one.
        EXPECT_EQ(shown->ClassName(), *c.Shown ? QString::fromLatin1(c.Shown) : view->ClassName());
    }
    ASSERT_NE(payments, nullptr);
    // One command, 512, carrying hand-in 4's ID as its parameter.
    EXPECT_EQ(payments->Received, QStringList{"512:4"});
    // The registration query holds the registrations of hand-in 1, the invoice query those of 2.
    EXPECT_EQ(rtl::VarToInt(Adapter()
                                .paramsOf[QStringLiteral("Pro_Clin_Reg_Query")]
                                .FindParam(QStringLiteral("QueryFlag"))
                                ->Value),
              5);
    EXPECT_EQ(rtl::VarToStr(Adapter()
                                .paramsOf[QStringLiteral("Pro_Clin_Reg_Query")]
                                .FindParam(QStringLiteral("QueryValue"))
                                ->Value),
              QStringLiteral("1"));
    // A double click opens the same.
    GoTo(view->BalanceData(), 2);
    mainView.ShowView(view);
    // A double click takes the same path as the detail action.
    view->OnDoubleClickView(view);
    EXPECT_EQ(mainView.ActiveView()->ClassName(), QStringLiteral("TClinFeeQueryView"));
}

#include "FeeBalanceCheckViewTest.moc"
