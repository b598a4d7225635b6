// Application forms and surgery applications over the recording data service: what one picked
// group sends and in which order, what a duplicate or an audit refusal leaves, the one print of a
// picker run, which forms the list shows with and without "5050", what a cancel tells the audit,
// and who may change a surgery application.

#include "tests/client/OzyClient_Hosp/views/HospWardFixture.h"

#include "client/OzyClient_Base/core/BaseFeeGroup.h"
#include "client/OzyClient_Base/core/BaseRecipeType.h"
#include "client/OzyClient_Base/views/BaseFeeGroupDialog.h"
#include "client/OzyClient_Hosp/core/HospApplyData.h"
#include "client/OzyClient_Hosp/views/HospApplyViews.h"

#include "framework/App_Common/Logger.h"

#include "platform/rtl/Exceptions.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace hospapplytest {

using namespace hospfix;

// Drives the application-form operation, the form list and the surgery-application view over fake
// tables and a recording procedure service. Each test checks which procedures are sent, with which
// inputs and in which order, and what is logged, printed or shown. SetUp builds the tables, the
// canned procedure answers and the schema commands, then attaches a log observer that writes into
// the same events stream as the procedure calls, so log lines can be ordered against them.
// ApplyAudit stands in for the smart audit and is installed on service per test. Windows opened
// modally are answered by seams pushed before the call that opens them.
const QString kHospID = QStringLiteral("2026000001");
// The exact message raised when the audit refuses a form; tests compare it verbatim.
const QString kAuditRefusal = QStringLiteral("医保智能审核：当前医嘱审核未通过，请修改后继续操作.");

// A smart audit that answers AuditApply with Verdict and records what it was told.
class ApplyAudit : public IZNSHHospAdviceAudit
{
public:
    // What AuditApply returns; tests set it per case.
    bool Verdict = true;
    // One entry per audit call, in call order, so a test can compare the whole sequence at once.
    QStringList Calls;
    // Advice audits always pass here; only the apply and cancel paths are recorded.
    bool AuditAdvice(const QString&, TCustomData*) override { return true; }
    void ItemsCancelled(TCustomData* Data) override
    {
        // Reads FeeDetailID from Data's current row. One entry per cancelled line therefore means
        // the caller moves Data to each line before calling.
        Calls << QStringLiteral("ItemsCancelled ") + Data->AsString(QStringLiteral("FeeDetailID"));
    }
    bool AuditApply(const QString& HospID, TCustomData* Items) override
    {
        // Walks Items from its first row to the end, which leaves its cursor at Eof. Two rows
        // numbered 31 are recorded as "AuditApply 2026000001 31,31".
        QStringList seqs;
        for (Items->First(); !Items->Eof(); Items->Next())
            seqs << Items->AsString(QStringLiteral("SeqID"));
        Calls << QStringLiteral("AuditApply %1 %2").arg(HospID, seqs.join(QLatin1Char(',')));
        return Verdict;
    }
    void AdviceExecuted(const QString&, const QString&, const QDateTime&) override {}
    bool AuditDischarge(const QString&) override { return true; }
    void ShowAudit(const QString&) override {}
};

// Builds a date-time at hour h on the hour; without h it is midnight, which the list test uses as
// its period bounds.
rtl::Variant At(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// A "Hosp_Operation" row of the patient: the applicant (also the doctor), the applying office,
// OperationSign.
QVector<rtl::Variant> OperationRow(int AOperationID, const QString& AApplicant, const QString& AOffice,
                                   int ASign)
{
    // The values follow the field order of the fake Hosp_Operation table. AApplicant fills both
    // DoctorID and ApplyOpID, both name columns stay empty, and ApplyTime is a fixed midnight.
    return {AOperationID,
            kHospID,
            QStringLiteral("B07"),
            QStringLiteral("李四"),
            AApplicant,
            QString(),
            AOffice,
            QString(),
            AApplicant,
            At(2026, 3, 10),
            ASign};
}

class HospApplyViewsTest : public HospWardFixture
{
protected:
    void SetUp() override
    {
        HospWardFixture::SetUp();
        using da::TDADataType;
        using fake::Field;
        // The picker's charge groups: type 2001 under 20, groups 7 and 8.
        AddTable(fake::Table(QStringLiteral("Base_RecipeType"),
                             {Field(QStringLiteral("RecTypeID"), TDADataType::datString, 8, true),
                              Field(QStringLiteral("RecType"), TDADataType::datWideString, 20),
                              Field(QStringLiteral("RootRecTypeID"), TDADataType::datString, 8),
                              Field(QStringLiteral("UseArea"), TDADataType::datInteger),
                              Field(QStringLiteral("ExecOfficeID"), TDADataType::datString, 8)}));
        AddTable(fake::Table(QStringLiteral("Base_FeeGroupMaster"),
                             {Field(QStringLiteral("GroupID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("RecTypeID"), TDADataType::datString, 8),
                              Field(QStringLiteral("GroupName"), TDADataType::datWideString, 20),
                              Field(QStringLiteral("ExtendSign"), TDADataType::datInteger)}));
        AddTable(fake::Table(QStringLiteral("Base_FeeGroupDetail"),
                             {Field(QStringLiteral("DetailID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("GroupID"), TDADataType::datInteger),
                              Field(QStringLiteral("FeeName"), TDADataType::datWideString, 20),
                              Field(QStringLiteral("Price"), TDADataType::datCurrency),
                              Field(QStringLiteral("Quan"), TDADataType::datCurrency),
                              Field(QStringLiteral("SelectFlag"), TDADataType::datInteger)}));
        // The audit procedure is faked as a table with three input parameters, and a test reads
        // back the values it was given through paramsOf.
        AddTable(WithParams(fake::Table(QStringLiteral("Pro_Syb_ZNSH_Hosp_Apply"),
                                        {Field(QStringLiteral("DetailID"), TDADataType::datInteger, 0, true),
                                         Field(QStringLiteral("FeeID"), TDADataType::datInteger),
                                         Field(QStringLiteral("SeqID"), TDADataType::datInteger)}),
                            {{QStringLiteral("FeeGroupID"), TDADataType::datInteger},
                             {QStringLiteral("OfficeID"), TDADataType::datString},
                             {QStringLiteral("OpID"), TDADataType::datString}}));
        // The form and line tables start empty; each test fills only the rows it needs.
        AddTable(fake::Table(QStringLiteral("Hosp_ApplyMaster"),
                             {Field(QStringLiteral("ApplyID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                              Field(QStringLiteral("ApplyOfficeID"), TDADataType::datString, 8),
                              Field(QStringLiteral("ExecOfficeID"), TDADataType::datString, 8),
                              Field(QStringLiteral("ApplyTime"), TDADataType::datDateTime),
                              Field(QStringLiteral("ExecSign"), TDADataType::datInteger)}));
        AddTable(fake::Table(QStringLiteral("Hosp_FeeDetail"),
                             {Field(QStringLiteral("FeeDetailID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("ApplyID"), TDADataType::datInteger),
                              Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                              Field(QStringLiteral("SeqID"), TDADataType::datInteger)}));
        AddTable(fake::Table(QStringLiteral("Hosp_Operation"),
                             {Field(QStringLiteral("OperationID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                              Field(QStringLiteral("BedID"), TDADataType::datString, 10),
                              Field(QStringLiteral("PatientName"), TDADataType::datWideString, 20),
                              Field(QStringLiteral("DoctorID"), TDADataType::datString, 10),
                              Field(QStringLiteral("DoctorName"), TDADataType::datWideString, 20),
                              Field(QStringLiteral("ApplyOfficeID"), TDADataType::datString, 8),
                              Field(QStringLiteral("ApplyOfficeName"), TDADataType::datWideString, 20),
                              Field(QStringLiteral("ApplyOpID"), TDADataType::datString, 10),
                              Field(QStringLiteral("ApplyTime"), TDADataType::datDateTime),
                              Field(QStringLiteral("OperationSign"), TDADataType::datInteger)}));
        // The four procedures are registered as schema commands on the fixture schema and on each
        // adapter's schema, so a call through any service finds them.
        for (const char* name : {"Pro_Hosp_FeeDetail_Set_Seq", "Pro_Hosp_ApplyMaster_Execute",
                                 "Pro_Hosp_ApplyMaster_Cancel", "Pro_Hosp_Operation_Submit"}) {
            da::TDASchemaCommand command;
            command.Name = QString::fromLatin1(name);
            schema.Commands.push_back(command);
            for (auto& [service, adapter] : adapters)
                adapter->schema.Commands.push_back(command);
        }
        // Type 20 is its own root and 2001 sits under it; both are executed by office 3001.
        SetRows(QStringLiteral("Base_RecipeType"), {{QStringLiteral("20"), QStringLiteral("检查"),
                                                     QStringLiteral("20"), 0, QStringLiteral("3001")},
                                                    {QStringLiteral("2001"), QStringLiteral("影像"),
                                                     QStringLiteral("20"), 0, QStringLiteral("3001")}});
        SetRows(QStringLiteral("Base_FeeGroupMaster"),
                {{7, QStringLiteral("2001"), QStringLiteral("胸部CT"), 0},
                 {8, QStringLiteral("2001"), QStringLiteral("腹部B超"), 0}});
        const rtl::Variant price = rtl::VarFromCurrency(rtl::Currency::FromDouble(100));
        const rtl::Variant one = rtl::VarFromCurrency(rtl::Currency::FromDouble(1));
        // Every line costs 100 with a quantity of 1. SelectFlag starts at 0, so no line is ticked
        // until Pick ticks it.
        SetRows(QStringLiteral("Base_FeeGroupDetail"), {{11, 7, QStringLiteral("CT平扫"), price, one, 0},
                                                        {12, 7, QStringLiteral("CT增强"), price, one, 0},
                                                        {13, 7, QStringLiteral("胶片"), price, one, 0},
                                                        {21, 8, QStringLiteral("腹部B超"), price, one, 0}});
        // Only details 11 and 13 have audit rows, both still at SeqID 0.
        SetRows(QStringLiteral("Pro_Syb_ZNSH_Hosp_Apply"), {{11, 501, 0}, {13, 503, 0}});
        // Check answers ApplyID 0, so the add goes ahead (the duplicate case swaps in -2). Add
        // returns 501 as the new form's ID, and every sequence request returns 31, which is why
        // two requests give SeqString "31,31,".
        procs.Answers[QStringLiteral("Pro_Hosp_ApplyMaster_Check")] = {{QStringLiteral("ApplyID"), 0}};
        procs.Answers[QStringLiteral("Pro_Hosp_ApplyMaster_Add")] = {{QStringLiteral("ApplyID"), 501}};
        procs.Answers[QStringLiteral("Pro_Hosp_Advice_Seq_GetID")] = {{QStringLiteral("SeqID"), 31}};
        // The log into the same stream as the procedures, to show their order.
        m_logSpy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                events << QStringLiteral("log %1 %2").arg(info->Code).arg(info->Text);
        };
        AppCore->Logger()->LogSubject()->Attach(&m_logSpy);
    }
    void TearDown() override
    {
        // The form list is destroyed, the spy detached and the service's pointer to this fixture's
        // applyAudit cleared, all before the base teardown runs.
        m_applyView.reset();
        if (AppCore)
            AppCore->Logger()->LogSubject()->Detach(&m_logSpy);
        if (service)
            service->ZNSHHospAdviceAudit = nullptr;
        HospWardFixture::TearDown();
    }

    // The form list, made as its operation makes it (the ward fixture leaves that operation out).
    TcvHospApplyView* ApplyView()
    {
        // Created on first use and then reused, including across the cases of one test;
        // m_applyView owns it.
        if (!m_applyView)
            m_applyView.reset(CreateView<TcvHospApplyView>(nullptr));
        return m_applyView.get();
    }
    TOperationHospApply* ApplyOperation()
    {
        return Operation<TOperationHospApply>(QStringLiteral("hosp_apply"));
    }

    // The picker on group AGroupID with the lines of ADetailIDs ticked.
    static void Pick(TBaseFeeGroupDialog* APicker, int AGroupID, const QList<int>& ADetailIDs)
    {
        ASSERT_TRUE(APicker->RecipeType()->Locate(QStringLiteral("RecTypeID"), QStringLiteral("2001")));
        ASSERT_TRUE(APicker->GroupMaster()->Locate(QStringLiteral("GroupID"), AGroupID));
        TCustomData* lines = APicker->GroupDetail();
        for (int id : ADetailIDs) {
            ASSERT_TRUE(lines->Locate(QStringLiteral("DetailID"), id));
            lines->Edit();
            lines->SetAsInteger(QStringLiteral("SelectFlag"), 1);
            lines->Save();
        }
    }

    // The operation's host: the ward list on the patient of that type.
    TcvHospPatient* Host(int APatientType = 1)
    {
        // A one-patient ward list on office 2001, located on kHospID. In the cases below,
        // APatientType 2 is the smart-audit patient and 1 an ordinary one.
        return WardList({PatientRow(kHospID, QStringLiteral("2001"), 1, APatientType)}, kHospID);
    }

    // The next picker shown runs act in its modal loop, then is closed.
    void WhenPickerShown(std::function<void(TBaseFeeGroupDialog*)> act)
    {
        // The same seam as in the server test, with one difference: the picker is cancelled only
        // when act left it visible with no modal result. A SelectAndContinue therefore keeps it
        // open for the next pick.
        rtl::ModalSeam::Push([this, act](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TBaseFeeGroupDialog*>(request.window);
            if (!dialog)
                return {QDialog::Rejected, {}};
            QTimer::singleShot(0, dialog, [this, dialog, act] {
                try {
                    act(dialog);
                } catch (const std::exception& e) {
                    errors << rtl::ExceptionMessage(e);
                }
                if (dialog->isVisible() && dialog->ModalResult() == mrNone)
                    dialog->DialogCancelClick();
            });
            return {request.run(), {}};
        });
    }

    // Lists "name=value" for each input of each sent call to AProc, in send order. A procedure
    // sent twice yields both input lists one after the other.
    QStringList NamesOf(const QString& AProc) const
    {
        QStringList names;
        for (const SentProc& p : procs.Sent)
            if (p.Name == AProc)
                for (const da::TDADataParameter& input : p.Inputs)
                    names << input.Name + QLatin1Char('=') + rtl::VarToStr(input.Value);
        return names;
    }

    ApplyAudit applyAudit;
    // Messages of exceptions thrown inside a modal loop, which the loop's timer catches.
    QStringList errors;

private:
    TObserver m_logSpy;
    std::unique_ptr<TcvHospApplyView> m_applyView;
};

TEST_F(HospApplyViewsTest, OnePickedGroupIsCheckedAuditedAddedThenNumberedBetweenItsTwoLogLines)
{
    TcvHospPatient* list = Host();
    TOperationHospApply* apply = ApplyOperation();
    ASSERT_NE(apply, nullptr);
    apply->Execute(0, {rtl::VarFromObject(list)}); // a command other than 3 only forgets
    // The picker exists before any notify, so lines can be ticked on it before it is shown.
    TBaseFeeGroupDialog* picker = apply->FeeGroupDialog();
    Pick(picker, 7, {11, 13});
    // Command 3 sets the host; the picker is closed at once.
    rtl::ModalSeam::PushResult(QDialog::Rejected);
    apply->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    ASSERT_EQ(apply->Host(), list);
    // Clears everything recorded so far, so the checks below see only the adds.
    Forget();

    AnswerQuestion(false);
    apply->AddApply();
    // Declining the question sends nothing. The question names today's date and the patient.
    EXPECT_TRUE(procs.Sent.empty()) << "No asks nothing of the server";
    EXPECT_EQ(Messages().value(0), QStringLiteral("询问:确定安排在 %1 给 李四 做检查吗?")
                                       .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));

    AnswerQuestion(true);
    apply->AddApply();
    const QString check = QStringLiteral("Pro_Hosp_ApplyMaster_Check");
    const QString add = QStringLiteral("Pro_Hosp_ApplyMaster_Add");
    const QString seq = QStringLiteral("Pro_Hosp_Advice_Seq_GetID");
    // The order is: check, then two sequence requests, then the start log (code 0), the add, the
    // numbering call, and finally the done log (code 1). The numbers are therefore drawn before
    // the form exists and written onto its lines after it does.
    EXPECT_EQ(events, (QStringList{"proc " + check, "proc " + seq, "proc " + seq,
                                   "log 0 正在添加申请单: 胸部CT", "proc " + add,
                                   "proc Pro_Hosp_FeeDetail_Set_Seq", "log 1 申请单添加完成：胸部CT"}));
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList inputs = {"ApplyID=0",          "HospID=" + kHospID, "GroupID=7",
                                "DetailIDList=11,13", "ApplyMemo=",        "CheckDate=" + day,
                                "OfficeID=2001",      "OpID=0101",         "ApplySign=0"};
    EXPECT_EQ(NamesOf(check), inputs);
    EXPECT_EQ(NamesOf(add), inputs) << "the same six values read again";
    EXPECT_EQ(NamesOf(QStringLiteral("Pro_Hosp_FeeDetail_Set_Seq")),
              (QStringList{"ApplyID=501", "SeqString=31,31,"}));
    EXPECT_EQ(apply->ApplyIDs(), QStringList{QStringLiteral("501")});
    EXPECT_EQ(apply->SeqString(), QStringLiteral("31,31,"));
    // The audit procedure receives the picked group 7, the user's office and the user.
    const da::TDAParams& auditParams =
        adapters.at(QStringLiteral("OzyService_SYB"))->paramsOf.at(QStringLiteral("Pro_Syb_ZNSH_Hosp_Apply"));
    EXPECT_EQ(rtl::VarToStr(auditParams.FindParam(QStringLiteral("FeeGroupID"))->Value), QStringLiteral("7"));
    EXPECT_EQ(rtl::VarToStr(auditParams.FindParam(QStringLiteral("OfficeID"))->Value),
              QStringLiteral("2001"));
    EXPECT_EQ(rtl::VarToStr(auditParams.FindParam(QStringLiteral("OpID"))->Value), QStringLiteral("0101"));

    // A new command forgets the run's forms.
    apply->Execute(0, {});
    EXPECT_TRUE(apply->ApplyIDs().isEmpty());
}

TEST_F(HospApplyViewsTest, ADuplicateOrAnAuditRefusalAddsNothingAndADuplicateDrawsNoNumbers)
{
    struct Case
    {
        const char* Name;
        int CheckAnswer;
        int PatientType;
        bool Verdict;
        QStringList Sent;
        QStringList Audit;
        bool Raises;
    };
    const QString check = QStringLiteral("Pro_Hosp_ApplyMaster_Check");
    const QString seq = QStringLiteral("Pro_Hosp_Advice_Seq_GetID");
    const Case cases[] = {
        {"duplicate", -2, 2, true, {check}, {}, false},
        {"audit refusal", 0, 2, false, {check, seq, seq}, {"AuditApply " + kHospID + " 31,31"}, true},
        {"refusing audit, not a smart-audit patient",
         0,
         1,
         false,
         {check, seq, seq, QStringLiteral("Pro_Hosp_ApplyMaster_Add"),
          QStringLiteral("Pro_Hosp_FeeDetail_Set_Seq")},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TcvHospPatient* list = Host(c.PatientType);
        TOperationHospApply* apply = ApplyOperation();
        // The notify only sets the host; the picker it shows is closed at once.
        rtl::ModalSeam::PushResult(QDialog::Rejected);
        apply->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
        Pick(apply->FeeGroupDialog(), 7, {11});
        procs.Answers[check] = {{QStringLiteral("ApplyID"), c.CheckAnswer}};
        applyAudit.Verdict = c.Verdict;
        applyAudit.Calls.clear();
        service->ZNSHHospAdviceAudit = &applyAudit;
        Forget();
        AnswerQuestion(true);
        try {
            apply->AddApply();
            EXPECT_FALSE(c.Raises);
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(c.Raises);
            EXPECT_EQ(e.Message(), kAuditRefusal);
        }
        EXPECT_EQ(Sent(), c.Sent);
        EXPECT_EQ(applyAudit.Calls, c.Audit);
        // The form list stays empty exactly when fewer than four procedures went out, that is,
        // when the add never ran.
        EXPECT_EQ(apply->ApplyIDs().isEmpty(), c.Sent.size() < 4);
        if (c.Sent.size() < 4) {
            // The start log is written only just before the add, so a run stopped earlier logs
            // nothing.
            EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(HospApplyViewsTest, TwoFormsOfOnePickerRunArePrintedOnceTogetherAndARunWithoutFormsPrintsNothing)
{
    TcvHospPatient* list = Host();
    TOperationHospApply* apply = ApplyOperation();
    // Both picks share one picker session. The add's answer is switched to 502 before the second
    // pick so that the two forms differ.
    WhenPickerShown([this](TBaseFeeGroupDialog* picker) {
        Pick(picker, 7, {11});
        ASSERT_TRUE(picker->SelectAndContinue());
        procs.Answers[QStringLiteral("Pro_Hosp_ApplyMaster_Add")] = {{QStringLiteral("ApplyID"), 502}};
        Pick(picker, 8, {21});
        ASSERT_TRUE(picker->SelectAndContinue());
        EXPECT_TRUE(printed.empty()) << "nothing is printed while the picker is open";
    });
    AnswerQuestion(true);
    AnswerQuestion(true);
    apply->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The single print comes after the picker closes: ApplyID 0, ApplyList "501,502", a preview,
    // and no printer named.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].Report, QStringLiteral("住院申请单.fr3"));
    EXPECT_EQ(printed[0].Names, (rtl::VariantArray{QStringLiteral("ApplyID"), QStringLiteral("ApplyList")}));
    EXPECT_EQ(rtl::VarToStr(printed[0].Values.value(0)), QStringLiteral("0"));
    EXPECT_EQ(rtl::VarToStr(printed[0].Values.value(1)), QStringLiteral("501,502"));
    EXPECT_TRUE(printed[0].Preview);
    EXPECT_TRUE(printed[0].Printer.isEmpty());

    printed.clear();
    // This second run picks nothing. It prints nothing, so the first run's forms did not carry
    // over.
    WhenPickerShown([](TBaseFeeGroupDialog*) {});
    apply->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_TRUE(printed.empty()) << "the forms of the last run are forgotten";
}

TEST_F(HospApplyViewsTest, AListWithoutAPatientOpensNoPicker)
{
    TcvHospPatient* list = WardList({});
    ApplyOperation()->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    // With no current patient the picker is never shown.
    EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(HospApplyViewsTest,
       TheFormListShowsEveryOfficeWithAccessCode5050ElseOnlyFormsAppliedByOrExecutedInTheOffice)
{
    // The user's office is 2001; the period is 2026-03-10 .. 2026-03-12.
    SetRows(QStringLiteral("Hosp_ApplyMaster"),
            {{1, kHospID, QStringLiteral("2001"), QStringLiteral("3001"), At(2026, 3, 10, 9), 0},
             {2, kHospID, QStringLiteral("2002"), QStringLiteral("2001"), At(2026, 3, 11, 9), 0},
             {3, QStringLiteral("2026000002"), QStringLiteral("2002"), QStringLiteral("3001"),
              At(2026, 3, 11, 9), 0},
             {4, kHospID, QStringLiteral("2001"), QStringLiteral("3001"), At(2026, 3, 9, 9), 0},
             {5, kHospID, QStringLiteral("2002"), QStringLiteral("2001"), At(2026, 3, 12, 15), 0},
             {6, kHospID, QStringLiteral("2001"), QStringLiteral("3001"), At(2026, 3, 14, 9), 0}});
    // User office 2001 and a period ending at midnight on the third day. Case 1 shows forms 1
    // (applied by 2001), 2 and 5 (executed by 2001; form 5 is late on the end day, so that day
    // counts in full). Forms 3, 4 and 6 are left out, 3 by its offices and 4 and 6 by date. With
    // 5050, form 3 joins. A patient number alone shows that patient's form 3, regardless of office
    // or date.
    auto* view = ApplyView();
    ASSERT_NE(view, nullptr);
    view->SetBeginDate(At(2026, 3, 10).toDateTime());
    view->SetEndDate(At(2026, 3, 12).toDateTime());
    auto ids = [view] {
        QStringList shown;
        TCustomData* data = view->ViewData();
        for (data->First(); !data->Eof(); data->Next())
            shown << data->AsString(QStringLiteral("ApplyID"));
        shown.sort();
        return shown;
    };
    struct Case
    {
        const char* Name;
        bool Access5050;
        QString Number;
        QStringList Shown;
    } cases[] = {
        {"own office, applying or executing, in the period", false, {}, {"1", "2", "5"}},
        {"every office in the period", true, {}, {"1", "2", "3", "5"}},
        {"one patient, any time", false, QStringLiteral("2026000002"), {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The codes are cleared for each case so that 5050 from the second case does not reach the
        // third.
        User()->AccessCodes().Clear();
        if (c.Access5050)
            User()->AccessCodes().Add(QStringLiteral("5050"));
        view->NumberEdit()->SetText(c.Number);
        view->DataQuery();
        EXPECT_EQ(ids(), c.Shown);
    }
}

TEST_F(HospApplyViewsTest, CancellingAFormTellsTheAuditOfEveryNumberedLineWhereverTheLineListStands)
{
    SetRows(QStringLiteral("Hosp_ApplyMaster"),
            {{40, kHospID, QStringLiteral("2001"), QStringLiteral("3001"), At(2026, 3, 10, 9), 0}});
    SetRows(QStringLiteral("Hosp_FeeDetail"),
            {{401, 40, kHospID, 5}, {402, 40, kHospID, 0}, {403, 40, kHospID, 7}, {409, 41, kHospID, 9}});
    struct Case
    {
        const char* Name;
        int PatientType;
        bool Installed;
        QStringList Calls;
    } cases[] = {
        {"smart-audit patient", 2, true, {"ItemsCancelled 401", "ItemsCancelled 403"}},
        {"ordinary patient", 1, true, {}},
        {"no audit installed", 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Host(c.PatientType);
        auto* view = ApplyView();
        view->DoExecute(hospcmd::ExecOpenByHospID, {kHospID});
        ASSERT_EQ(view->LineData()->RecordCount(), 3);
        // Even with the line list left on its last line, the expected calls cover 401 and 403 in
        // order. The cancel walks the whole list itself.
        view->LineData()->Last(); // the line list on the last line
        applyAudit.Calls.clear();
        // The audit is told only for a smart-audit patient when one is installed; the other two
        // cases send the same cancel with no audit call.
        service->ZNSHHospAdviceAudit = c.Installed ? &applyAudit : nullptr;
        Forget();
        AnswerQuestion(true);
        view->CancelApply();
        EXPECT_EQ(Sent(), QStringList{QStringLiteral("Pro_Hosp_ApplyMaster_Cancel")});
        EXPECT_EQ(NamesOf(QStringLiteral("Pro_Hosp_ApplyMaster_Cancel")),
                  (QStringList{"ApplyID=40", "OfficeID=2001", "OpID=0101"}));
        // The new ExecSign of 2 is written into the row without leaving a pending change.
        EXPECT_EQ(view->ViewData()->AsInteger(QStringLiteral("ExecSign")), 2);
        EXPECT_FALSE(view->ViewData()->Table()->HasChanges())
            << "the sign is the server's, written here only";
        EXPECT_EQ(applyAudit.Calls, c.Calls);
        EXPECT_EQ(logged, QStringList{QStringLiteral("1|1|申请单取消成功|40")});
    }
}

TEST_F(HospApplyViewsTest, ExecutingOrCancellingAsksFirstAndNoSendsNothing)
{
    SetRows(QStringLiteral("Hosp_ApplyMaster"),
            {{40, kHospID, QStringLiteral("2001"), QStringLiteral("3001"), At(2026, 3, 10, 9), 0}});
    Host();
    auto* view = ApplyView();
    view->DoExecute(hospcmd::ExecOpenByHospID, {kHospID});
    Forget();
    // Two no answers, one per action: nothing is sent, but both questions are shown.
    AnswerQuestion(false);
    view->ExecuteApply();
    AnswerQuestion(false);
    view->CancelApply();
    EXPECT_TRUE(procs.Sent.empty());
    EXPECT_EQ(Messages(), (QStringList{"询问:确定执行申请单吗?", "询问:确定取消申请单吗?"}));

    AnswerQuestion(true);
    view->ExecuteApply();
    EXPECT_EQ(NamesOf(QStringLiteral("Pro_Hosp_ApplyMaster_Execute")),
              (QStringList{"ApplyID=40", "OfficeID=2001", "OpID=0101"}));
    // After a yes, execute marks the row with ExecSign 1 and logs the form.
    EXPECT_EQ(view->ViewData()->AsInteger(QStringLiteral("ExecSign")), 1);
    EXPECT_EQ(logged, QStringList{QStringLiteral("1|1|申请单执行完成|40")});

    // An empty list asks nothing.
    view->DoExecute(hospcmd::ExecOpenByHospID, {QStringLiteral("2026999999")});
    Forget();
    view->ExecuteApply();
    view->CancelApply();
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(HospApplyViewsTest, OnlyTheApplicantChangesASurgeryApplicationAndOnlyUntilItIsSubmitted)
{
    // Rows: 1 is the user's own and not submitted; 2 is submitted; 3 has another applicant; 4 is
    // the user's own but from office 2002. Row 4 stays changeable, so only the applicant and the
    // sign decide.
    SetRows(QStringLiteral("Hosp_Operation"),
            {OperationRow(1, QStringLiteral("0101"), QStringLiteral("2001"), 0),
             OperationRow(2, QStringLiteral("0101"), QStringLiteral("2001"), 1),
             OperationRow(3, QStringLiteral("0909"), QStringLiteral("2001"), 0),
             OperationRow(4, QStringLiteral("0101"), QStringLiteral("2002"), 0)});
    TcvHospPatient* list = Host();
    auto* view = View<TcvHospOperation>(QStringLiteral("hosp_operation"));
    ASSERT_NE(view, nullptr);
    // The shown view is closed at once, leaving its data loaded for the checks.
    rtl::ModalSeam::PushResult(QDialog::Rejected);
    view->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_EQ(Windows(), QStringList{QStringLiteral("TcvHospOperation")}) << "shown modally";
    EXPECT_EQ(view->HospID(), kHospID);
    TCustomData* data = view->ViewData();
    ASSERT_EQ(data->RecordCount(), 4);
    struct Case
    {
        int OperationID;
        bool Changeable;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.OperationID);
        ASSERT_TRUE(data->Locate(QStringLiteral("OperationID"), c.OperationID));
        EXPECT_EQ(view->CanEdit(), c.Changeable);
        EXPECT_EQ(view->CanDelete(), c.Changeable);
    }
    EXPECT_TRUE(view->CanInsert());

    // An edit stamps the user's office as the applying office.
    ASSERT_TRUE(data->Locate(QStringLiteral("OperationID"), 4));
    // Starting an edit stamps the user's office 2001 over row 4's 2002.
    data->Edit();
    EXPECT_EQ(data->AsString(QStringLiteral("ApplyOfficeID")), QStringLiteral("2001"));
    data->Cancel();

    // A new application takes the patient and the applicant.
    User()->SetName(QStringLiteral("张医生"));
    // The patient's fields come from the ward row; the doctor, applicant and office come from the
    // user; ApplyTime is today at midnight.
    view->DataInsert();
    EXPECT_EQ(data->AsString(QStringLiteral("HospID")), kHospID);
    EXPECT_EQ(data->AsString(QStringLiteral("BedID")), QStringLiteral("B07"));
    EXPECT_EQ(data->AsString(QStringLiteral("PatientName")), QStringLiteral("李四"));
    EXPECT_EQ(data->AsString(QStringLiteral("DoctorID")), QStringLiteral("0101"));
    EXPECT_EQ(data->AsString(QStringLiteral("DoctorName")), QStringLiteral("张医生"));
    EXPECT_EQ(data->AsString(QStringLiteral("ApplyOpID")), QStringLiteral("0101"));
    EXPECT_EQ(data->AsString(QStringLiteral("ApplyOfficeID")), QStringLiteral("2001"));
    EXPECT_EQ(data->AsDateTime(QStringLiteral("ApplyTime")), QDateTime(QDate::currentDate(), QTime(0, 0)));
    // The office's name is shown here but the server reads it from the office: it is not sent.
    const QStringList sent = data->Table()->GetDelta().FieldNames;
    EXPECT_TRUE(sent.contains(QStringLiteral("ApplyOfficeID")));
    EXPECT_TRUE(sent.contains(QStringLiteral("DoctorName")));
    EXPECT_FALSE(sent.contains(QStringLiteral("ApplyOfficeName")));
    data->Cancel();

    // A list without a patient shows nothing and offers no new application.
    TcvHospPatient* empty = WardList({});
    Forget();
    // An empty ward list shows no window, clears HospID and turns off insert.
    view->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(empty)});
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_TRUE(view->HospID().isEmpty());
    EXPECT_FALSE(view->CanInsert());
}

TEST_F(HospApplyViewsTest, SubmittingASurgeryApplicationSendsItMarksItLogsAndPreviewsIt)
{
    SetRows(QStringLiteral("Hosp_Operation"),
            {OperationRow(6, QStringLiteral("0101"), QStringLiteral("2001"), 0)});
    TcvHospPatient* list = Host();
    auto* view = View<TcvHospOperation>(QStringLiteral("hosp_operation"));
    rtl::ModalSeam::PushResult(QDialog::Rejected);
    view->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    Forget();
    AnswerQuestion(false);
    // A no answer sends nothing, but the same question is shown for both attempts.
    view->SubmitOperation();
    EXPECT_TRUE(procs.Sent.empty());
    AnswerQuestion(true);
    view->SubmitOperation();
    EXPECT_EQ(Messages(), (QStringList{"询问:是否提交手术申请? 提交前请核对，提交后将不能修改!",
                                       "询问:是否提交手术申请? 提交前请核对，提交后将不能修改!"}));
    EXPECT_EQ(NamesOf(QStringLiteral("Pro_Hosp_Operation_Submit")),
              (QStringList{"OperationID=6", "OfficeID=2001", "OpID=0101"}));
    // After the submit the row carries OperationSign 1, can no longer be edited, is logged once,
    // and is previewed with its OperationID as the first report value.
    EXPECT_EQ(view->ViewData()->AsInteger(QStringLiteral("OperationSign")), 1);
    EXPECT_FALSE(view->CanEdit());
    EXPECT_EQ(logged, QStringList{QStringLiteral("1|1|手术申请提交成功")});
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].Report, QStringLiteral("住院手术申请单.fr3"));
    EXPECT_EQ(rtl::VarToStr(printed[0].Values.value(0)), QStringLiteral("6"));
    EXPECT_TRUE(printed[0].Preview);
}

} // namespace hospapplytest
