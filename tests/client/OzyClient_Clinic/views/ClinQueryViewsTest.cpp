// The registration, invoice and invoice-line queries over the recording Clinic service: what
// each asks the server for, the commands other views send them, the reprint question and the
// count of every invoice that reached the printer, and the VAT-invoice action.

#include "tests/client/OzyClient_Clinic/views/ClinQueryViewFixture.h"

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinFeeDetailQueryView.h"
#include "client/OzyClient_Clinic/views/ClinFeeQueryView.h"
#include "client/OzyClient_Clinic/views/ClinRegQueryView.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Report/PrintScope.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"

using namespace clinviewtest;

namespace {

// Each test starts with four invoices and one registration on the recording service. Teardown
// clears the global print hook, because the lambda set by InstallPrinter captures this fixture and
// must not outlive it.
class ClinQueryViewsTest : public ClinQueryViewFixture
{
protected:
    void SetUp() override
    {
        ClinQueryViewFixture::SetUp();
        // The three invoices built with 4 are exactly the ones that opening by balance 4 returns
        // later (202403050001 to 202403050003). The one built with 5 is reachable only by its own
        // number.
        PutRows(QStringLiteral("Clin_FeeMaster"),
                {InvoiceRow(QStringLiteral("202403050001"), QStringLiteral("sf01"), 4),
                 InvoiceRow(QStringLiteral("202403050002"), QStringLiteral("sf01"), 4),
                 InvoiceRow(QStringLiteral("202403050003"), QStringLiteral("sf01"), 4),
                 InvoiceRow(QStringLiteral("202403050004"), QStringLiteral("sf02"), 5)});
        // This is the single registration the registration view must hold as soon as it is made,
        // with the query that runs on creation.
        PutRows(QStringLiteral("Pro_Clin_Reg_Query"),
                {{QStringLiteral("202403050001"), QStringLiteral("张三"), At("2024-03-05T08:00:00")}});
    }
    void TearDown() override
    {
        CustomDataPrintProc = nullptr;
        ClinQueryViewFixture::TearDown();
    }

    // The loop walks from First to Eof, so it leaves the cursor past the last record. It returns
    // the field's values in record order, which the comma-joined comparisons rely on.
    static QStringList Keys(TCustomData* AData, const QString& AField = QStringLiteral("ClinFeeID"))
    {
        QStringList keys;
        for (AData->First(); !AData->Eof(); AData->Next())
            keys << AData->AsString(AField);
        return keys;
    }
    // Reads the parameter values last sent for the table, as kept by the recording adapter. A
    // parameter that was never sent gives Unassigned instead of failing.
    rtl::Variant Param(const char* ATable, const char* AName)
    {
        const da::TDAParams& params = Adapter().paramsOf[QString::fromLatin1(ATable)];
        const da::TDAParam* p = params.FindParam(QString::fromLatin1(AName));
        return p ? p->Value : rtl::Unassigned();
    }
    // Each Pro_Clin_Fee_Print_After command is one counted print. The ids come back in the order
    // they were sent, so a multi-row print is checked in record order.
    QStringList PrintedAfter()
    {
        QStringList ids;
        for (const auto& c : Adapter().commands)
            if (c.Name == QLatin1String("Pro_Clin_Fee_Print_After"))
                ids << rtl::VarToStr(c.Value(QStringLiteral("ClinFeeID")));
        return ids;
    }
    // The print handler: each record it is handed goes to the printer when reaches is set.
    void InstallPrinter(bool AReaches)
    {
        // Every record the hook is handed goes into handed. Only with AReaches does
        // NotifyReportPrinted fire, so false stands for a print dialog closed before anything
        // printed.
        CustomDataPrintProc = [this, AReaches](TCustomData* AData, bool) {
            handed << AData->AsString(QStringLiteral("ClinFeeID"));
            if (AReaches)
                NotifyReportPrinted(nullptr);
        };
    }
    static TAction* ActionOf(TBaseView* AView, const QString& ACaption)
    {
        for (QAction* a : AView->actions())
            if (a->text() == ACaption)
                return qobject_cast<TAction*>(a);
        return nullptr;
    }

    // The invoice ids the print hook received, in order; cleared before each reprint case.
    QStringList handed;
};

} // namespace

TEST_F(ClinQueryViewsTest, TheRegistrationQueryAsksByPeriodAtOnceAndByNameFromTwoCharacters)
{
    auto* view = ViewOf<TClinRegQueryView>("clin_reg_query");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->PeriodGroup()->Visible());
    EXPECT_TRUE(view->Printing()) << "the slip can always be reprinted";
    // Flag 4 with an empty value is the query made on creation, before the user types anything.
    EXPECT_EQ(rtl::VarToInt(Param("Pro_Clin_Reg_Query", "QueryFlag")), 4) << "run once when made";
    EXPECT_EQ(rtl::VarToStr(Param("Pro_Clin_Reg_Query", "QueryValue")), QString());
    EXPECT_EQ(Keys(view->ViewData(), QStringLiteral("ClinID")), QStringList{"202403050001"});

    view->SetBeginDate(At("2024-03-01T00:00:00"));
    view->SetEndDate(At("2024-03-05T00:00:00"));
    struct Case
    {
        const char* Typed;
        bool Asks;
    };
    // The length counts characters, not UTF-8 bytes: "张" is three bytes yet asks nothing. Clearing
    // the text also asks nothing, and three characters ask like two.
    const Case cases[] = {{"张", false}, {"张三", true}, {"", false}, {"李", false}, {"李四光", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        // The fetch count is taken before each edit, so each typed text is judged alone.
        const int fetches = Adapter().fillCalls;
        view->NameEdit()->SetText(QString::fromUtf8(c.Typed));
        EXPECT_EQ(Adapter().fillCalls, fetches + (c.Asks ? 1 : 0));
        if (!c.Asks)
            continue;
        // A name search is flag 3 with the typed text, and it carries the period set above.
        EXPECT_EQ(rtl::VarToInt(Param("Pro_Clin_Reg_Query", "QueryFlag")), 3);
        EXPECT_EQ(rtl::VarToStr(Param("Pro_Clin_Reg_Query", "QueryValue")), QString::fromUtf8(c.Typed));
        EXPECT_EQ(rtl::VarToDateTime(Param("Pro_Clin_Reg_Query", "BeginDate")).date(), QDate(2024, 3, 1));
        EXPECT_EQ(rtl::VarToDateTime(Param("Pro_Clin_Reg_Query", "EndDate")).date(), QDate(2024, 3, 5));
    }
}

TEST_F(ClinQueryViewsTest, CommandsOpenWhatTheyNameAndShowTheView)
{
    struct Case
    {
        const char* Operation;
        int Command;
        rtl::Variant Key;
        const char* Table;
        const char* Expect; // the parameter or the rows the view then holds
    };
    // The cases share the views and run in order. The second case passes only because the first
    // left QueryFlag=5, QueryValue=17 in place, and a non-balance command sends nothing new.
    const Case cases[] = {
        {"clin_reg_query", ExecOpenByBalanceID, 17, "Pro_Clin_Reg_Query", "QueryFlag=5,QueryValue=17"},
        // Any other command only shows the view: the hand-in's registrations stay.
        {"clin_reg_query", ExecOpenByClinFeeID, QStringLiteral("x"), "Pro_Clin_Reg_Query",
         "QueryFlag=5,QueryValue=17"},
        {"clin_fee_query", ExecOpenByBalanceID, 4, "Clin_FeeMaster",
         "202403050001,202403050002,202403050003"},
        {"clin_fee_query", ExecOpenByClinFeeID, QStringLiteral("202403050004"), "Clin_FeeMaster",
         "202403050004"},
        {"clin_fee_detail_qry", ExecOpenByClinFeeID, QStringLiteral("202403050002"),
         "Pro_Clin_FeeDetail_Query", "QueryID=1,Value=202403050002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Operation) + " " + std::to_string(c.Command));
        TBaseOperation* op = AppCore->Operations()->SearchOperation(QString::fromLatin1(c.Operation));
        ASSERT_NE(op, nullptr);
        op->Execute(c.Command, {c.Key});
        // The operation keeps its view, so the same object is found again in later cases and by
        // ViewOf afterwards.
        auto* view = qobject_cast<TTableGridDataView*>(qobject_cast<TViewOperation*>(op)->View());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(mainView.ActiveView(), view);
        QString got;
        // For the invoice view the rows it now holds are compared. The other two are compared by
        // the parameters they last sent, under their different names (QueryFlag/QueryValue against
        // QueryID/Value).
        if (QByteArray(c.Table) == "Clin_FeeMaster") {
            got = Keys(view->ViewData()).join(QLatin1Char(','));
        } else {
            const bool reg = QByteArray(c.Table) == "Pro_Clin_Reg_Query";
            const char* flag = reg ? "QueryFlag" : "QueryID";
            const char* value = reg ? "QueryValue" : "Value";
            got = QStringLiteral("%1=%2,%3=%4")
                      .arg(QString::fromLatin1(flag), rtl::VarToStr(Param(c.Table, flag)),
                           QString::fromLatin1(value), rtl::VarToStr(Param(c.Table, value)));
        }
        EXPECT_EQ(got, QString::fromUtf8(c.Expect));
    }
    // The last case opened the lines of 202403050002, and the number edit must follow that
    // command.
    auto* detail = ViewOf<TClinFeeDetailQueryView>("clin_fee_detail_qry");
    EXPECT_EQ(detail->NumberEdit()->Text(), QStringLiteral("202403050002")) << "the number edit shows it";
}

TEST_F(ClinQueryViewsTest, DetailsOpenTheInvoiceLinesOfTheCurrentInvoice)
{
    auto* view = ViewOf<TClinFeeQueryView>("clin_fee_query");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPluginFlag(), 0x20000000);
    view->QueryByNumber(QStringLiteral("202403050003"));
    // Both the action and a double-click must open the lines of the focused invoice. The invoice
    // view is shown again before each run, so the active-view check sees a real switch.
    for (const auto& run : {std::function<void()>([view] { view->DetailAction()->Execute(); }),
                            std::function<void()>([view] { view->OnDoubleClickView(view); })}) {
        mainView.ShowView(view);
        run();
        auto* detail = ViewOf<TClinFeeDetailQueryView>("clin_fee_detail_qry");
        EXPECT_EQ(mainView.ActiveView(), detail);
        EXPECT_EQ(rtl::VarToStr(Param("Pro_Clin_FeeDetail_Query", "Value")), QStringLiteral("202403050003"));
    }
    // No invoice has this number, so the list is empty and Update must turn the detail action off.
    view->QueryByNumber(QStringLiteral("209901010001"));
    view->DetailAction()->Update();
    EXPECT_FALSE(view->DetailAction()->isEnabled()) << "nothing to open";
}

TEST_F(ClinQueryViewsTest, TheLineQueryTakesOneDay)
{
    auto* view = ViewOf<TClinFeeDetailQueryView>("clin_fee_detail_qry");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->EndDateItem()->Visible());
    EXPECT_EQ(view->BeginDateItem()->Caption(), QStringLiteral("查询日期"));
    view->SetBeginDate(At("2024-03-05T00:00:00"));
    view->SetEndDate(At("2024-03-20T00:00:00")); // hidden, not used
    view->DataQuery();
    EXPECT_EQ(rtl::VarToDateTime(Param("Pro_Clin_FeeDetail_Query", "BeginDate")), At("2024-03-05T00:00:00"));
    // The end sent is always the day after the begin date, 2024-03-05 to 2024-03-06. The 20 March
    // in the hidden end edit is ignored.
    EXPECT_EQ(rtl::VarToDateTime(Param("Pro_Clin_FeeDetail_Query", "EndDate")), At("2024-03-06T00:00:00"));
}

TEST_F(ClinQueryViewsTest, AReprintAsksOnceAndCountsEachInvoiceThatWasPrinted)
{
    struct Case
    {
        const char* Name;
        int PrintTimes;
        int Answer; // 0: no question expected
        QList<int> Selected;
        bool Reaches;
        QStringList Counted;
    };
    // A count of 0 asks nothing and prints. With a count above 0, Yes prints and No prints
    // nothing. Three selected rows all print and are all counted, yet only the focused invoice is
    // asked about. A cancelled dialog counts nothing.
    const Case cases[] = {
        {"never printed", 0, 0, {}, true, {"202403050002"}},
        {"printed twice, yes", 2, QMessageBox::Yes, {}, true, {"202403050002"}},
        {"printed twice, no", 2, QMessageBox::No, {}, true, {}},
        {"three selected",
         1,
         QMessageBox::Yes,
         {0, 1, 2},
         true,
         {"202403050001", "202403050002", "202403050003"}},
        {"dialog cancelled", 0, 0, {1}, false, {}},
    };
    auto* view = ViewOf<TClinFeeQueryView>("clin_fee_query");
    ASSERT_NE(view, nullptr);
    view->EnableMultiSelect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Reopening balance 4 makes records 0, 1 and 2 the invoices 001 to 003, so focus index 1
        // is always 202403050002.
        view->FeeData()->OpenByBalanceID(4);
        view->DataController()->SetFocusedRecordIndex(1);
        view->DataController()->ClearSelection();
        for (int record : c.Selected)
            view->DataController()->SelectRecord(record);
        Adapter().commands.clear();
        handed.clear();
        // Only this case's question may appear in Messages, and only this case's sends in
        // PrintedAfter.
        rtl::ModalSeam::ClearHistory();
        InstallPrinter(c.Reaches);
        Answer(QStringLiteral("Pro_Clin_Fee_CalcPrintTimes"), QStringLiteral("PrintTimes"), c.PrintTimes);
        // A modal answer is queued only when the question is expected, matching the asked list
        // below.
        if (c.Answer)
            rtl::ModalSeam::PushResult(c.Answer);
        view->DataPrint();
        EXPECT_EQ(
            rtl::VarToStr(
                LastProc(QStringLiteral("Pro_Clin_Fee_CalcPrintTimes")).Value(QStringLiteral("ClinFeeID"))),
            QStringLiteral("202403050002"))
            << "asked for the focused invoice";
        // The question embeds the focused invoice and the count returned by the print-times
        // procedure, e.g. 2 gives "已打印2次".
        const QStringList asked =
            c.Answer ? QStringList{QStringLiteral("询问:该发票号:[202403050002]已打印%1次,是否继续打印？")
                                       .arg(c.PrintTimes)}
                     : QStringList{};
        EXPECT_EQ(Messages(), asked);
        EXPECT_EQ(PrintedAfter(), c.Counted);
        if (c.Answer == QMessageBox::No) {
            EXPECT_TRUE(handed.isEmpty()) << "No prints nothing";
        }
    }
    // A print elsewhere, outside this view's print, counts nothing here.
    Adapter().commands.clear();
    NotifyReportPrinted(nullptr);
    EXPECT_TRUE(PrintedAfter().isEmpty());
}

TEST_F(ClinQueryViewsTest, TheVATInvoiceFollowsTheParameterReadOnceAndThePlugin)
{
    struct Case
    {
        const char* Name;
        std::vector<QVector<rtl::Variant>> Params;
        bool Plugin;
        bool Enabled;
        QStringList Issued;
    };
    const Case cases[] = {
        {"on with the plug-in",
         {{QStringLiteral("SK.AutoRun"), QStringLiteral("1")}},
         true,
         true,
         {"202403050004"}},
        {"on without a plug-in", {{QStringLiteral("SK.AutoRun"), QStringLiteral("True")}}, false, true, {}},
        {"off", {{QStringLiteral("SK.AutoRun"), QStringLiteral("0")}}, true, false, {}},
        {"not set", {}, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Sys_Param is replaced in each case. "1" and "True" both switch the action on, while "0"
        // or no row at all leaves it off.
        PutRows(QStringLiteral("Sys_Param"), c.Params);
        // With the parameter on but no plug-in, the action is enabled yet issues nothing.
        OzyClinService->SKClinFee = c.Plugin ? &vatPlugin : nullptr;
        vatPlugin.Issued.clear();
        // A new view reads the parameter anew.
        std::unique_ptr<TClinFeeQueryView> view(CreateView<TClinFeeQueryView>(nullptr));
        TAction* vat = ActionOf(view.get(), QStringLiteral("增值税发票"));
        ASSERT_EQ(vat, view->VATInvoiceAction());
        // Reads are counted on the system service's adapter. Three Updates must leave that count
        // unchanged.
        const int reads = Adapter("OzyService_System").fillCalls;
        for (int i = 0; i < 3; ++i)
            vat->Update();
        EXPECT_EQ(Adapter("OzyService_System").fillCalls, reads) << "no request per update";
        EXPECT_EQ(vat->isEnabled(), c.Enabled);
        // Invoice 202403050004 is current, so Execute hands that number to the plug-in.
        view->QueryByNumber(QStringLiteral("202403050004"));
        if (c.Enabled)
            vat->Execute();
        EXPECT_EQ(vatPlugin.Issued, c.Issued);
    }
}

TEST_F(ClinQueryViewsTest, TheModuleActionsCarryTheirImagesAndShowTheirCaptions)
{
    struct Case
    {
        const char* Operation;
        const char* Caption;
        const char* Image;
    };
    const Case cases[] = {
        {"clin_fee_query", "查看明细", "details"},        {"clin_fee_query", "增值税发票", "print"},
        {"clin_reg_balance", "确定结算", "verify"},       {"clin_fee_balance", "确定结算", "verify"},
        {"fee_balance_check", "按缴款时间查询", "query"}, {"fee_balance_check", "按审核时间查询", "query"},
        {"fee_balance_check", "查看明细", "details"},     {"fee_balance_check", "取消结算", "cancel"},
        {"fee_balance_check", "审核", "check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Operation) + " " + c.Caption);
        TBaseView* view = ViewOf<TBaseView>(c.Operation);
        ASSERT_NE(view, nullptr);
        TAction* action = ActionOf(view, QString::fromUtf8(c.Caption));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->ImageName(), QString::fromLatin1(c.Image));
        // Each action must carry the BTN_SHOWCAPTION bit in its Tag, so its caption shows on the
        // button.
        EXPECT_TRUE(action->Tag() & BTN_SHOWCAPTION);
    }
}
