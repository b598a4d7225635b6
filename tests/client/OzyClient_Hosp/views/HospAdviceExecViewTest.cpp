// Order execution over the recording data service: what the execution sends for the ticked
// orders and the accounting date, the warning and the silence towards the audit on a refusal,
// the audit told of a success, the date as the orders' parameter, and the ward the dispensing
// list takes from an execution view opened with and without a calling list.

#include "tests/client/OzyClient_Hosp/views/HospWardFixture.h"

#include "client/OzyClient_Hosp/views/HospAdviceExecView.h"
#include "client/OzyClient_Hosp/views/HospMedViews.h"

#include "framework/App_Common/Action.h"

#include "platform/rtl/DateTime.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace hospadviceexectest {

using hospfix::HospWardFixture;
using hospfix::PatientRow;
using hospfix::WithParams;

using da::TDADataType;
using fake::Field;

// Tests the order execution view over HospWardFixture's recording data service. SetUp adds the
// order-type table and the Hosp_AdviceExec table, which has a FeeDate parameter and SelectFlag as
// its tick field. It seeds three long-term orders of one patient, two of them ticked, and hands
// the service a RecordingAudit that TearDown removes again. Tests open the view from a ward list,
// set the accounting date, run ExecuteOrders, and read back what was sent, the shown messages, how
// many fills ran, and the audit calls. The dispensing-list tests find the operation by its flag
// and check the parameters of the printed report.
const QString kExecTable = QStringLiteral("Hosp_AdviceExec");
const QString kExecuteList = QStringLiteral("Pro_Hosp_Advice_ExecuteList");
const QString kHospID = QStringLiteral("2026000011");
const QString kOtherHospID = QStringLiteral("2026000012");

// An order: AdviceID, patient, type, ticked; on ward 2001, running.
QVector<rtl::Variant> Order(int AAdviceID, const QString& AHospID, int ATypeID, bool ATicked)
{
    // The values follow the field order AdviceID, HospID, OfficeID, AdviceTypeID, FeeName,
    // GroupNum, StopSign, SelectFlag. A ticked order has SelectFlag 1, an unticked one 0.
    return {AAdviceID, AHospID, QStringLiteral("2001"), ATypeID, QStringLiteral("阿莫西林胶囊"),
            990000,    0,       ATicked ? 1 : 0};
}

// Records what the audit is told of executed orders.
class RecordingAudit : public IZNSHHospAdviceAudit
{
public:
    // Only ItemsCancelled and AdviceExecuted are recorded. The audit and approval methods always
    // return true and leave no trace.
    QStringList Calls;
    bool AuditAdvice(const QString&, TCustomData*) override { return true; }
    void ItemsCancelled(TCustomData*) override { Calls << QStringLiteral("ItemsCancelled"); }
    bool AuditApply(const QString&, TCustomData*) override { return true; }
    void AdviceExecuted(const QString& HospID, const QString& AdviceIDList, const QDateTime& FeeDate) override
    {
        // The line carries the patient, the sent order list and the fee date as yyyy-MM-dd,
        // matching the expectation strings of the execution test.
        Calls << QStringLiteral("AdviceExecuted %1 %2 %3")
                     .arg(HospID, AdviceIDList, FeeDate.toString(QStringLiteral("yyyy-MM-dd")));
    }
    bool AuditDischarge(const QString&) override { return true; }
    void ShowAudit(const QString&) override {}
};

class HospAdviceExecViewTest : public HospWardFixture
{
protected:
    void SetUp() override
    {
        HospWardFixture::SetUp();
        if (HasFatalFailure())
            return;
        AddTable(fake::Table(QStringLiteral("Hosp_AdviceType"),
                             {Field(QStringLiteral("AdviceTypeID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("AdviceTypeName"), TDADataType::datWideString, 20)}));
        // WithParams gives the order table a datetime FeeDate parameter, and MultiSelectField
        // names SelectFlag as the tick column.
        AddTable(WithParams(fake::Table(kExecTable,
                                        {Field(QStringLiteral("AdviceID"), TDADataType::datInteger, 0, true),
                                         Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                                         Field(QStringLiteral("OfficeID"), TDADataType::datString, 8),
                                         Field(QStringLiteral("AdviceTypeID"), TDADataType::datInteger),
                                         Field(QStringLiteral("FeeName"), TDADataType::datWideString, 40),
                                         Field(QStringLiteral("GroupNum"), TDADataType::datInteger),
                                         Field(QStringLiteral("StopSign"), TDADataType::datInteger),
                                         Field(QStringLiteral("SelectFlag"), TDADataType::datInteger)},
                                        {QStringLiteral("MultiSelectField=SelectFlag")}),
                            {{QStringLiteral("FeeDate"), TDADataType::datDateTime}}));
        SetRows(QStringLiteral("Hosp_AdviceType"),
                {{1, QStringLiteral("长期医嘱")}, {2, QStringLiteral("临时医嘱")}});
        // The server answers the order view's where text; here the shown patient's long-term orders.
        SetRows(kExecTable,
                {Order(11, kHospID, 1, true), Order(13, kHospID, 1, false), Order(12, kHospID, 1, true)});
        // The audit is a fixture member, so TearDown clears the pointer before the base teardown,
        // and the service keeps no pointer to it.
        service->ZNSHHospAdviceAudit = &audit;
    }
    void TearDown() override
    {
        if (service)
            service->ZNSHHospAdviceAudit = nullptr;
        HospWardFixture::TearDown();
    }

    // The execution view opened from the ward list on that patient (PatientTypeID 2 is a
    // smart-audit patient).
    TcvHospAdviceExec* OpenFromWard(int APatientTypeID)
    {
        // Two patients on ward 2001 with the first one current. Only the current one gets the
        // requested PatientTypeID, and the other is type 1.
        TcvHospPatient* ward = WardList({PatientRow(kHospID, QStringLiteral("2001"), 1, APatientTypeID),
                                         PatientRow(kOtherHospID, QStringLiteral("2001"), 1, 1)},
                                        kHospID);
        auto* view = View<TcvHospAdviceExec>(QStringLiteral("hosp_advice_exec"));
        if (view) {
            view->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(ward)});
            view->PatientChanged(); // what showing the view does
        }
        return view;
    }
    void AnswerExecution(int AResult, const QString& AText = {})
    {
        // A canned reply for the execute procedure: Return_Value decides success (0) or refusal,
        // and ReturnText becomes the warning.
        procs.Answers[kExecuteList] = {{QStringLiteral("Return_Value"), AResult},
                                       {QStringLiteral("ReturnText"), AText}};
    }
    rtl::Variant FeeDateParam()
    {
        // Reads the FeeDate value last recorded for the order table on the Hosp adapter. An empty
        // Variant means the parameter was never set.
        const da::TDAParams& params = adapters[QStringLiteral("OzyService_Hosp")]->paramsOf[kExecTable];
        for (int i = 0; i < params.Count(); ++i)
            if (params.Items(i).Name == QStringLiteral("FeeDate"))
                return params.Items(i).Value;
        return {};
    }
    // The number of fills lets tests prove that a step queried the orders again, by comparing it
    // before and after.
    int Fills() const { return adapters.at(QStringLiteral("OzyService_Hosp"))->fillCalls; }
    // The dispensing-list operation of the execution view.
    TOperationHospMedExec* ListOperation()
    {
        TOperations* operations = AppCore->Operations();
        for (int i = 0; i < operations->Count(); ++i)
            if (auto* op = qobject_cast<TOperationHospMedExec*>(operations->Items(i));
                op && op->Flag() == 0x400003)
                return op;
        return nullptr;
    }

    RecordingAudit audit;
};

TEST_F(HospAdviceExecViewTest, TheViewExecutesWithOneDateCaptionedAsTheAccountingDateAndNoExport)
{
    TcvHospAdviceExec* view = OpenFromWard(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->LogicalName, kExecTable);
    EXPECT_EQ(view->AdviceData()->LogicalName(), kExecTable);
    EXPECT_FALSE(view->AdviceData()->LogChanges());
    EXPECT_EQ(view->BeginDateItem()->Caption(), QStringLiteral("记账日期:"));
    EXPECT_FALSE(view->EndDateItem()->Visible());
    EXPECT_EQ(view->ExecuteAction()->text(), QStringLiteral("执行医嘱"));
    EXPECT_FALSE(view->ExportAction()->isVisible());
    EXPECT_EQ(view->MultiSelectField(), QStringLiteral("SelectFlag"));
    EXPECT_EQ(view->AdviceData()->HospID, kHospID);
    EXPECT_EQ(view->AdviceData()->AdviceTypeID, 1) << "the first type";

    // A new accounting date is the orders' parameter and queries them again.
    const QDate day(2026, 5, 6);
    const int before = Fills();
    // Setting the begin date alone must trigger a new fill, with the date passed both as FeeDate
    // and as the table parameter.
    view->BeginDateEdit()->SetDate(day);
    EXPECT_GT(Fills(), before);
    EXPECT_EQ(view->AdviceData()->FeeDate.date(), day);
    EXPECT_EQ(view->EndDate(), QDateTime(day.addDays(1), QTime(0, 0))) << "the period is the accounting day";
    // The parameter is compared as a date serial at midnight of the chosen day.
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(FeeDateParam()), rtl::DateTimeToSerial(QDateTime(day, QTime(0, 0))));
}

TEST_F(HospAdviceExecViewTest, ExecutionSendsTheTickedOrdersAndTellsOnlyASuccessToTheAudit)
{
    struct Case
    {
        const char* Name;
        int PatientTypeID;
        int Result;
        QStringList Warnings;
        QStringList AuditCalls;
    };
    // Result 1 is a refusal and shows the ReturnText prefixed with 警告:, with no audit call. Result
    // 0 tells the audit only for the type 2 patient. A type 1 patient yields nothing.
    const Case cases[] = {
        {"refused", 2, 1, {QStringLiteral("警告:医嘱 11 今日已执行")}, {}},
        {"done, smart-audit patient",
         2,
         0,
         {},
         {QStringLiteral("AdviceExecuted 2026000011 11,12 2026-05-06")}},
        {"done, other patient", 1, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TcvHospAdviceExec* view = OpenFromWard(c.PatientTypeID);
        ASSERT_NE(view, nullptr);
        view->BeginDateEdit()->SetDate(QDate(2026, 5, 6));
        // Every case gets the same ReturnText, but only the refusal is expected to display it.
        AnswerExecution(c.Result, QStringLiteral("医嘱 11 今日已执行"));
        audit.Calls.clear();
        // Forget drops the earlier sends, so Sent and Input see only this execution.
        Forget();
        const int before = Fills();
        view->ExecuteOrders();

        ASSERT_EQ(Sent(), QStringList{kExecuteList});
        EXPECT_EQ(Input(0, QStringLiteral("AdviceIDList")), QStringLiteral("11,12")) << "the ticked orders";
        EXPECT_EQ(Input(0, QStringLiteral("AdviceTypeID")), QStringLiteral("1"));
        EXPECT_EQ(Input(0, QStringLiteral("HospID")), kHospID);
        // The fee date is sent as text: the string form of the midnight serial of the accounting
        // day.
        EXPECT_EQ(Input(0, QStringLiteral("FeeDate")),
                  rtl::VarToStr(rtl::DateTimeToSerial(QDateTime(QDate(2026, 5, 6), QTime(0, 0)))));
        EXPECT_EQ(Input(0, QStringLiteral("OfficeID")), QStringLiteral("2001"));
        EXPECT_EQ(Messages(), c.Warnings);
        EXPECT_GT(Fills(), before) << "queried again in every case";
        EXPECT_EQ(audit.Calls, c.AuditCalls);
    }
}

TEST_F(HospAdviceExecViewTest, AServerErrorStillQueriesAgainAndTellsTheAuditNothing)
{
    TcvHospAdviceExec* view = OpenFromWard(2);
    ASSERT_NE(view, nullptr);
    // With a refusal class set, the procedure call throws. ExecuteOrders is expected to let it
    // escape, yet still query again.
    procs.RefusalClass = QStringLiteral("EDatabaseError");
    procs.Refusal = QStringLiteral("患者不在本病区");
    const int before = Fills();
    EXPECT_THROW(view->ExecuteOrders(), std::exception);
    EXPECT_GT(Fills(), before);
    EXPECT_TRUE(audit.Calls.isEmpty());
}

TEST_F(HospAdviceExecViewTest, TheDispensingListTakesTheCallingListsWardElseTheSharedPatientsElseTheUsers)
{
    // The execution view opened from the admission list, whose patient lies on ward 2002.
    TcvHospPatientInOut* inOut = InOutList({PatientRow(kHospID, QStringLiteral("2002"), 1, 1)}, kHospID);
    auto* view = View<TcvHospAdviceExec>(QStringLiteral("hosp_advice_exec"));
    ASSERT_NE(view, nullptr);
    view->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(inOut)});
    // The shared list stands on a patient of another ward.
    SetPatients({PatientRow(kOtherHospID, QStringLiteral("2001"), 1, 1)});
    // The shared patient data is reopened on ward 2001, with the current time as both bounds, so
    // it now disagrees with the calling list.
    service->GetHospPatient()->OpenByOffice(QStringLiteral("2001"), QDateTime::currentDateTime(),
                                            QDateTime::currentDateTime());
    TOperationHospMedExec* op = ListOperation();
    ASSERT_NE(op, nullptr);
    op->Execute(iOperationCommand_Notify, {});
    // Exactly one report is expected per run of the operation.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].Report, QStringLiteral("住院摆药单.fr3"));
    // Value 0 is expected as "0" and value 1 as empty. Only values 2, 8 and 9 carry the ward and
    // the period.
    EXPECT_EQ(rtl::VarToStr(printed[0].Values.value(0)), QStringLiteral("0"));
    EXPECT_EQ(rtl::VarToStr(printed[0].Values.value(1)), QString());
    EXPECT_EQ(rtl::VarToStr(printed[0].Values.value(2)), QStringLiteral("2002"))
        << "the calling list's patient";
    EXPECT_EQ(rtl::VarToDateTime(printed[0].Values.value(8)), view->BeginDate());
    // Values 8 and 9 span from the view's begin date to one day later.
    EXPECT_EQ(rtl::VarToDateTime(printed[0].Values.value(9)), view->BeginDate().addDays(1))
        << "the list covers the accounting day";
}

TEST_F(HospAdviceExecViewTest, WithoutACallingListTheDispensingListTakesTheSharedPatientElseTheUsersWard)
{
    struct Case
    {
        const char* Name;
        std::vector<QVector<rtl::Variant>> Patients;
        const char* Ward;
    };
    const Case cases[] = {
        {"the shared list's patient", {PatientRow(kHospID, QStringLiteral("2002"), 1, 1)}, "2002"},
        {"an empty shared list", {}, "2001"},
    };
    auto* view = View<TcvHospAdviceExec>(QStringLiteral("hosp_advice_exec"));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetPatients(c.Patients);
        // Command 511 with the patient number opens the view without a calling list, which is
        // checked just below.
        view->DoExecute(hospcmd::ExecOpenByHospID, {kHospID});
        // The list is bound once; a later command finds it as the ward left it.
        service->GetHospPatient()->OpenByOffice(QStringLiteral("2001"), QDateTime::currentDateTime(),
                                                QDateTime::currentDateTime());
        EXPECT_EQ(view->CallingView(), nullptr);
        TOperationHospMedExec* op = ListOperation();
        ASSERT_NE(op, nullptr);
        printed.clear();
        op->Execute(iOperationCommand_Notify, {});
        ASSERT_EQ(printed.size(), 1u) << "never fails";
        // With a patient in the shared list, the ward comes from that patient (2002). With an
        // empty shared list, it falls back to the user's ward (2001).
        EXPECT_EQ(rtl::VarToStr(printed[0].Values.value(2)), QString::fromLatin1(c.Ward));
    }
}

} // namespace hospadviceexectest
