// The two hand-in views over the recording Clinic service: what each lists for an end date (the
// whole end day, nothing later, nothing handed in, nobody else's), the date the procedure gets,
// the question, the sheet, the log line, and the list asked again after a refused hand-in.

#include "tests/client/OzyClient_Clinic/views/ClinQueryViewFixture.h"

#include "client/OzyClient_Clinic/views/ClinBalanceViews.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/widgets/layout/LayoutControl.h"

using namespace clinviewtest;

namespace {

class ClinBalanceViewsTest : public ClinQueryViewFixture
{
protected:
    void SetUp() override
    {
        ClinQueryViewFixture::SetUp();
        PutRows(QStringLiteral("Clin_Reg"),
                {
                    // ClinID, RegSign, RegDate, BalanceID, OpID
                    {QStringLiteral("202403050001"), 0, At("2024-03-05T23:59:00"), 0, QStringLiteral("sf01")},
                    {QStringLiteral("202403060001"), 0, At("2024-03-06T00:00:01"), 0, QStringLiteral("sf01")},
                    {QStringLiteral("202403060002"), 0, At("2024-03-06T00:00:00"), 0, QStringLiteral("sf01")},
                    {QStringLiteral("202403040003"), 0, At("2024-03-04T10:00:00"), 7, QStringLiteral("sf01")},
                    {QStringLiteral("202403050004"), 0, At("2024-03-05T09:00:00"), 0, QStringLiteral("sf02")},
                });
        PutRows(QStringLiteral("Clin_FeeMaster"),
                {
                    InvoiceRow(QStringLiteral("202403050007"), QStringLiteral("sf01")),
                    InvoiceRow(QStringLiteral("202403051002"), QStringLiteral("sf01")), // a refund of the day
                    InvoiceRow(QStringLiteral("202403060001"), QStringLiteral("sf01")),
                    InvoiceRow(QStringLiteral("202403040008"), QStringLiteral("sf01"), 3),
                    InvoiceRow(QStringLiteral("202403050009"), QStringLiteral("sf02")),
                });
    }

    static QStringList Keys(TCustomData* AData, const QString& AField)
    {
        QStringList keys;
        for (AData->First(); !AData->Eof(); AData->Next())
            keys << AData->AsString(AField);
        return keys;
    }
};

struct HandInCase
{
    const char* Operation;
    const char* KeyField;
    QStringList Listed;
    const char* Procedure;
    const char* Sheet;
    const char* Logged;
};

} // namespace

TEST_F(ClinBalanceViewsTest, EachHandInTakesTheWholeEndDayAndHandsInUpToTheNextDay)
{
    const HandInCase cases[] = {
        // 23:59 of the end day and the exact midnight after it are in (the list's own "up to");
        // one second later, an older hand-in's and another operator's rows are out.
        {"clin_reg_balance",
         "ClinID",
         {"202403050001", "202403060002"},
         "Pro_Clin_Reg_Balance",
         "门诊挂号缴款单.fr3",
         "门诊挂号结算成功|收费员甲"},
        // Numbers of the next day compare above "20240306"; the day's refunds are in.
        {"clin_fee_balance",
         "ClinFeeID",
         {"202403050007", "202403051002"},
         "Pro_Clin_Fee_Balance",
         "门诊收费缴款单.fr3",
         "门诊收费结算成功|收费员甲"},
    };
    for (const HandInCase& c : cases) {
        SCOPED_TRACE(c.Operation);
        auto* view = ViewOf<TClinBalanceView>(c.Operation);
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->BeginDateItem()->Visible()) << "only the end date";
        EXPECT_TRUE(view->PeriodGroup()->Visible());
        EXPECT_FALSE(view->Printing());
        // A time on the end date does not move the day.
        view->SetEndDate(At("2024-03-05T15:30:00"));
        view->DataQuery();
        EXPECT_EQ(Keys(view->ViewData(), QString::fromLatin1(c.KeyField)), c.Listed);

        const QString proc = QString::fromLatin1(c.Procedure);
        Answer(proc, QStringLiteral("BalanceID"), 41);
        AnswerYes();
        const int fetches = Adapter().fillCalls;
        sheets.clear();
        view->DoBalance();
        ASSERT_EQ(ProcCount(proc), 1);
        const clintest::TSentCommand sent = LastProc(proc);
        EXPECT_EQ(sent.Names(), (QStringList{"OpID", "EndDate", "Memo", "BalanceID"}));
        EXPECT_EQ(rtl::VarToDateTime(sent.Value(QStringLiteral("EndDate"))), At("2024-03-06T00:00:00"));
        EXPECT_EQ(sheets, QStringList{QString::fromUtf8(c.Sheet) + QStringLiteral("|BalanceID=41")});
        EXPECT_EQ(Logged(QString::fromUtf8(c.Logged)), 1);
        EXPECT_GT(Adapter().fillCalls, fetches) << "the list is asked again";
        EXPECT_TRUE(Messages().contains(QStringLiteral("询问:确定结算吗?")));
    }
}

TEST_F(ClinBalanceViewsTest, ARefusedHandInListsAgainAndLogsNothing)
{
    for (const char* operation : {"clin_reg_balance", "clin_fee_balance"}) {
        SCOPED_TRACE(operation);
        auto* view = ViewOf<TClinBalanceView>(operation);
        ASSERT_NE(view, nullptr);
        view->SetEndDate(At("2024-03-05T00:00:00"));
        view->DataQuery();
        const int listed = view->ViewData()->RecordCount();
        ASSERT_GT(listed, 0);
        // Another counter handed these in meanwhile; the server refuses the empty hand-in.
        const bool reg = QByteArray(operation) == "clin_reg_balance";
        PutRows(reg ? QStringLiteral("Clin_Reg") : QStringLiteral("Clin_FeeMaster"), {});
        const QString proc =
            reg ? QStringLiteral("Pro_Clin_Reg_Balance") : QStringLiteral("Pro_Clin_Fee_Balance");
        Refuse(proc, QStringLiteral("没有需要缴款的记录"));
        AnswerYes();
        logged.clear();
        sheets.clear();
        EXPECT_THROW(view->DoBalance(), rtl::Exception);
        EXPECT_EQ(view->ViewData()->RecordCount(), 0) << "listed again after the refusal";
        EXPECT_TRUE(logged.empty());
        EXPECT_TRUE(sheets.isEmpty());
        view->BalanceAction()->Update();
        EXPECT_FALSE(view->BalanceAction()->isEnabled()) << "nothing left to hand in";
    }
}

TEST_F(ClinBalanceViewsTest, NoSendsNothingAndTheActionNeedsRows)
{
    auto* view = ViewOf<TClinFeeBalanceView>("clin_fee_balance");
    ASSERT_NE(view, nullptr);
    view->SetEndDate(At("2024-03-05T00:00:00"));
    view->DataQuery();
    view->BalanceAction()->Update();
    EXPECT_TRUE(view->BalanceAction()->isEnabled());
    AnswerNo();
    view->DoBalance();
    EXPECT_EQ(ProcCount(QStringLiteral("Pro_Clin_Fee_Balance")), 0);
    EXPECT_TRUE(logged.empty());

    view->SetEndDate(At("2024-03-01T00:00:00"));
    view->DataQuery();
    view->BalanceAction()->Update();
    EXPECT_FALSE(view->BalanceAction()->isEnabled()) << "an empty list";
}
