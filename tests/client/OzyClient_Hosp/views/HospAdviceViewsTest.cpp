// The order editor over the recording data service: the order check's 35 inputs, the smart
// audit and its skip flag, copy and paste of orders, the hint after a post, the patient list's
// binding by command 520 and 3, the actions and their keys.

#include "tests/client/OzyClient_Hosp/HospAdviceTables.h"
#include "tests/client/OzyClient_Hosp/views/HospWardFixture.h"

#include "client/OzyClient_Hosp/core/HospAdviceData.h"
#include "client/OzyClient_Hosp/views/HospAdviceViews.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/grid/GridRowFilter.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace hospadvicetest {

const QString kShown = QStringLiteral("2026000001");
const QString kOther = QStringLiteral("2026000002");
// Only kAway has HospSign 2, so the patient list's filter is expected to hide it; the other two
// have sign 1.
const QString kAway = QStringLiteral("2026000003"); // transfer applied: HospSign 2

// A smart audit whose verdict on orders a test sets; the orders it was asked about.
class OrderAudit : public hospfix::FakeAudit
{
public:
    // Each AuditAdvice call returns this verdict. The test sets it per case to make the audit pass
    // or refuse.
    bool AdviceVerdict = true;
    // Each entry is "HospID AdviceID", one per AuditAdvice call, so a test can count who was
    // audited.
    QStringList Audited;
    // AdviceIDs passed to ItemsCancelled, such as "8" after a delete.
    QStringList Cancelled;
    bool AuditAdvice(const QString& HospID, TCustomData* Advice) override
    {
        Audited << HospID + QLatin1Char(' ') + Advice->AsString(QStringLiteral("AdviceID"));
        return AdviceVerdict;
    }
    void ItemsCancelled(TCustomData* Data) override
    {
        Cancelled << Data->AsString(QStringLiteral("AdviceID"));
    }
};

class HospAdviceViewsTest : public hospfix::HospWardFixture
{
protected:
    void SetUp() override
    {
        HospWardFixture::SetUp();
        // A fatal failure in the base SetUp leaves the fixture half built, so nothing more is
        // added to it.
        if (HasFatalFailure())
            return;
        // Hosp_Advice and Hosp_AdviceCopy get the same AdviceTable layout. Further down, every
        // Hosp_Patient table that PatientTables finds gets the two attribute lines the view reads.
        for (const da::TDASchemaTable& t : {AdviceTypeTable(), AdviceTable(QStringLiteral("Hosp_Advice")),
                                            AdviceTable(QStringLiteral("Hosp_AdviceCopy"))})
            AddTable(t);
        // The patient list's attributes that the order view reads.
        for (da::TDASchemaTable* t : PatientTables())
            t->CustomAttributes.SetLines({QStringLiteral("AdviceVisibleFields=BedID;PatientName"),
                                          QStringLiteral("PatientInfoFields=HospID;PatientName;BedID")});
        // Each procedure is declared in the fixture's schema and pushed into every adapter's
        // schema, so all of them list the same commands.
        for (const QString& name :
             {QStringLiteral("Pro_Hosp_Advice_Check"), QStringLiteral("Pro_Hosp_Advice_Hint")}) {
            da::TDASchemaCommand command;
            command.Name = name;
            schema.Commands.push_back(command);
            for (auto& [service, adapter] : adapters)
                adapter->schema.Commands.push_back(command);
        }
        SetRows(QStringLiteral("Hosp_AdviceType"), AdviceTypeRows());
        SetPatients({hospfix::PatientRow(kShown, QStringLiteral("2001"), 1, 2),
                     hospfix::PatientRow(kOther, QStringLiteral("2001"), 1, 1),
                     hospfix::PatientRow(kAway, QStringLiteral("2001"), 2, 1)});
        // Every Pro_Hosp_Advice_Seq_GetID call answers SeqID 31, and the paste test expects each
        // new order to carry it.
        procs.Answers[QStringLiteral("Pro_Hosp_Advice_Seq_GetID")] = {
            da::TDADataParameter{QStringLiteral("SeqID"), 31}};
        // The service's audit points at orderAudit, a member, so it lives as long as the fixture
        // and the editor.
        service->ZNSHHospAdviceAudit = &orderAudit;
    }
    std::vector<da::TDASchemaTable*> PatientTables()
    {
        // Pointers into the schemas are collected rather than copies, so attributes set through
        // them change the main schema and each adapter's schema in place.
        std::vector<da::TDASchemaTable*> found;
        auto take = [&found](da::TDASchema& s) {
            for (da::TDASchemaTable& t : s.Tables)
                if (t.Name == QLatin1String("Hosp_Patient"))
                    found.push_back(&t);
        };
        take(schema);
        for (auto& [name, adapter] : adapters)
            take(adapter->schema);
        return found;
    }

    // The editor opened by command 520 on the patient, with these orders stored; opened again it
    // shows the patient chosen in its list.
    TcvHospAdviceEdit* Editor(std::vector<QVector<rtl::Variant>> AOrders, const QString& AHospID = kShown)
    {
        // The rows are stored before the command, so the query run by opening already returns
        // them.
        SetRows(QStringLiteral("Hosp_Advice"), std::move(AOrders));
        auto* view = View<TcvHospAdviceEdit>(QStringLiteral("hosp_advice_edit"));
        if (!view)
            return nullptr;
        view->DoExecute(hospcmd::ExecOpenByHospID, {AHospID});
        // Locate and PatientChanged after the command move the editor to AHospID even when the
        // view was bound earlier. The 520 test shows that a later 520 keeps the list on its own
        // current patient.
        EXPECT_TRUE(service->GetHospPatient()->Locate(QStringLiteral("HospID"), AHospID));
        view->PatientChanged();
        // The opening's own calls and messages are dropped, so the checks on Sent() and Messages()
        // in a test see only what that test does.
        Forget();
        return view;
    }
    TcdHospAdvice* Orders(TcvHospAdviceEdit* AView) { return AView->AdviceData(); }
    QList<int> Buffered(TcvHospAdviceEdit* AView)
    {
        // The buffer is walked from First to Eof, so the list keeps the buffer's order; a
        // selection of 5 then 2 gives {5, 2}, not {2, 5}.
        QList<int> ids;
        TCustomData* buffer = AView->CopyData();
        for (buffer->First(); !buffer->Eof(); buffer->Next())
            ids << buffer->AsInteger(QStringLiteral("AdviceID"));
        return ids;
    }
    // The inputs of the n-th procedure sent, as "name:type=value".
    QStringList Inputs(int n)
    {
        QStringList shown;
        // at() throws if fewer than n+1 procedures were sent. typeName shows the variant's type,
        // so an int input of 7 reads "Old_AdviceID:int=7".
        for (const da::TDADataParameter& p : procs.Sent.at(size_t(n)).Inputs)
            shown << QStringLiteral("%1:%2=%3")
                         .arg(p.Name, QString::fromLatin1(p.Value.typeName()), rtl::VarToStr(p.Value));
        return shown;
    }

    OrderAudit orderAudit;
};

TEST_F(HospAdviceViewsTest, TheCheckSendsTheOrdersThirtyFiveInputsInOrderWithTheirTypes)
{
    TcvHospAdviceEdit* view = Editor({AdviceRow(7, kShown, 120302,
                                                {{"BeginDate", QDateTime(QDate(2026, 5, 6), QTime(8, 30))},
                                                 {"Dosage", 250.0},
                                                 {"Memo", QStringLiteral("饭后")}})});
    ASSERT_NE(view, nullptr);
    TcdHospAdvice* orders = Orders(view);
    ASSERT_EQ(orders->RecordCount(), 1);
    // Editing one field and saving sends the check before anything else, so it is the first
    // procedure in procs.Sent.
    orders->Edit();
    orders->SetAsString(QStringLiteral("DrugUse"), QStringLiteral("口服"));
    orders->Save();

    ASSERT_GE(procs.Sent.size(), 1u);
    EXPECT_EQ(procs.Sent[0].Name, QStringLiteral("Pro_Hosp_Advice_Check"));
    QStringList names;
    // The declared parameter order must equal the 35 names, and each sent input must carry the
    // same name at the same position.
    for (const TcvHospAdviceEdit::TCheckParam& p : TcvHospAdviceEdit::AdviceCheckParams())
        names << QString::fromLatin1(p.Name);
    const QStringList expected = {
        "Old_AdviceID", "HospID",     "AdviceTypeID", "AdviceCategory", "DoctorID",   "BeginDate",
        "LastDate",     "FeeID",      "FeeName",      "YBFeeID",        "StatTypeID", "StatType",
        "YBStatTypeID", "YBStatType", "YBTypeID",     "YBType",         "Specs",      "HUnit",
        "UnitDose",     "DoseUnit",   "Dosage",       "Frequency",      "DrugUse",    "Quan",
        "SumDays",      "ExecDays",   "StopSign",     "StopDate",       "Memo",       "GroupNum",
        "SelfExecSign", "HPrice",     "DoctorName",   "OfficeID",       "OfficeName"};
    ASSERT_EQ(names, expected);
    const QStringList sent = Inputs(0);
    ASSERT_EQ(sent.size(), 35);
    for (int i = 0; i < 35; ++i)
        EXPECT_TRUE(sent[i].startsWith(expected[i] + QLatin1Char(':'))) << sent[i].toStdString();
    // Each input from the record, in the type it is sent as.
    EXPECT_EQ(sent[0], QStringLiteral("Old_AdviceID:int=7"));
    EXPECT_EQ(sent[1], QStringLiteral("HospID:QString=2026000001"));
    EXPECT_EQ(sent[5], QStringLiteral("BeginDate:QDateTime=2026-05-06 08:30:00"));
    EXPECT_EQ(sent[20], QStringLiteral("Dosage:double=250"));
    EXPECT_EQ(sent[22], QStringLiteral("DrugUse:QString=口服"));
    EXPECT_EQ(sent[26], QStringLiteral("StopSign:int=0"));
    EXPECT_EQ(sent[28], QStringLiteral("Memo:QString=饭后"));
    EXPECT_EQ(sent[29], QStringLiteral("GroupNum:int=120302"));
    EXPECT_EQ(sent[33], QStringLiteral("OfficeID:QString=2001"));
}

TEST_F(HospAdviceViewsTest, TheSmartAuditAsksOnlyForInsuredItemsOfAuditPatientsAndItsFlagNeverOutlivesACheck)
{
    // Each case gives the patient and insured type of one stored order, whether it is stopped or
    // edited, the audit's and the server's answers, and the expected audit count, post result and
    // message.
    struct Case
    {
        const char* Name;
        const char* HospID;
        const char* YBTypeID;
        bool Stop;         // stopped instead of edited
        bool Verdict;      // the audit's answer
        bool CheckRefused; // the server refuses the check
        bool Audited;
        bool Posted;
        const char* Message; // of a refusal
    };
    // Only the first and fifth cases expect an audit call: type 100, kOther's order and both stops
    // are expected to skip it.
    const Case cases[] = {
        {"an audit patient's insured order", "2026000001", "201", false, true, false, true, true, ""},
        {"insured type 100 never", "2026000001", "100", false, true, false, false, true, ""},
        {"another patient type never", "2026000002", "201", false, true, false, false, true, ""},
        {"a stop never", "2026000001", "201", true, true, false, false, true, ""},
        {"a refusing audit keeps the order in edit", "2026000001", "201", false, false, false, true, false,
         "医保智能审核：当前医嘱审核未通过，请修改后继续操作."},
        {"a stop the server refuses", "2026000001", "201", true, true, true, false, false, "不能停止"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString hospID = QString::fromLatin1(c.HospID);
        // Each case reopens the editor on its patient with one order, AdviceID 4, of the case's
        // insured type.
        TcvHospAdviceEdit* view =
            Editor({AdviceRow(4, hospID, 990000, {{"YBTypeID", QString::fromLatin1(c.YBTypeID)}})}, hospID);
        ASSERT_NE(view, nullptr);
        TcdHospAdvice* orders = Orders(view);
        ASSERT_EQ(view->HospID, hospID);
        orderAudit.Audited.clear();
        orderAudit.AdviceVerdict = c.Verdict;
        // A non-empty Refusal makes the check refuse with that text, and the sixth case expects it
        // as the caught message.
        procs.Refusal = c.CheckRefused ? QStringLiteral("不能停止") : QString();
        QString message;
        // StopGroup and Save report a refusal by throwing, and the message is kept for the checks
        // below.
        try {
            if (c.Stop) {
                orders->StopGroup();
            } else {
                orders->Edit();
                orders->SetAsString(QStringLiteral("Memo"), QStringLiteral("改"));
                orders->Save();
            }
        } catch (const std::exception& e) {
            message = rtl::ExceptionMessage(e);
        }
        // Refusal is cleared at once, so it cannot reach the next case's opening or its cancel.
        procs.Refusal.clear();
        EXPECT_EQ(orderAudit.Audited.size(), c.Audited ? 1 : 0) << orderAudit.Audited.join(',').toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Message))) << message.toStdString();
        // A post counts as done exactly when no message came back.
        EXPECT_EQ(message.isEmpty(), c.Posted);
        // SkipAdviceAudit must read false after every case, whether the check passed, was refused
        // or the audit said no.
        EXPECT_FALSE(HospUnit->SkipAdviceAudit);
        if (!c.Posted && !c.Stop) {
            // A refused edit must leave the record in dsEdit so the input can be corrected; Cancel
            // then closes it before the next case.
            EXPECT_EQ(orders->Table()->State(), da::TDatasetState::dsEdit);
        }
        orders->Cancel();
    }
}

TEST_F(HospAdviceViewsTest, CopyTakesTheSelectedRowsOrTheCurrentOrdersGroupAsShown)
{
    // Group 7 of three orders (the second stopped), an ungrouped order, group 8 of one.
    const std::vector<QVector<rtl::Variant>> stored = {
        AdviceRow(1, kShown, 70301), AdviceRow(2, kShown, 70302, {{"StopSign", 1}}),
        AdviceRow(3, kShown, 70303), AdviceRow(4, kShown, 990000), AdviceRow(5, kShown, 80101)};
    // Current is the AdviceID focused when copying, Selected the ids selected before, in order,
    // Copied the expected buffer and Group the expected CopyGroup.
    struct Case
    {
        const char* Name;
        bool ShowStopped;
        int Current;
        QList<int> Selected;
        QList<int> Copied;
        int Group;
    };
    // In every case the expected group is GroupNum divided by 10000: 990000 gives 99, so order 4
    // is copied alone, and 70301 gives 7.
    const Case cases[] = {
        {"group 99: the order alone", false, 4, {}, {4}, 99},
        {"group 7 as shown with its stopped order", true, 3, {}, {1, 2, 3}, 7},
        {"two selected rows: those", true, 1, {5, 2}, {5, 2}, 7},
        {"one selected row is no selection", true, 1, {5}, {1, 2, 3}, 7},
    };
    TcvHospAdviceEdit* view = Editor(stored);
    ASSERT_NE(view, nullptr);
    TcdHospAdvice* orders = Orders(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The box and the data's ShowStopped flag are set together, and the rows fed in follow
        // that flag, so the requery shows what a server would return.
        view->StoppedBox()->setChecked(c.ShowStopped);
        orders->ShowStopped = c.ShowStopped;
        // The recording service returns every stored row: the stopped one leaves by hand.
        SetRows(QStringLiteral("Hosp_Advice"),
                c.ShowStopped
                    ? stored
                    : std::vector<QVector<rtl::Variant>>{stored[0], stored[2], stored[3], stored[4]});
        view->DataQuery();
        TcxGridDBDataController* controller = view->DataController();
        ASSERT_NE(controller, nullptr);
        // The previous case's selection is cleared first, so only this case's ids count.
        controller->ClearSelection();
        for (int id : c.Selected) {
            ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), id));
            // Locate focuses the record, and its focused index is then selected. Selection
            // therefore follows the list order, so {5, 2} is buffered as 5 then 2.
            controller->SelectRecord(controller->FocusedRecordIndex());
        }
        ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), c.Current));
        view->CopyOrders();
        // Two or more selected rows are copied as selected. A single selected row counts as none,
        // so the current order's whole group is copied as shown, including stopped order 2.
        EXPECT_EQ(Buffered(view), c.Copied);
        EXPECT_EQ(view->CopyGroup, c.Group);
        EXPECT_EQ(orders->AsInteger(QStringLiteral("AdviceID")), c.Current) << "the current order stays";
    }
    EXPECT_TRUE(procs.Sent.empty()) << "copying sends nothing";
}

TEST_F(HospAdviceViewsTest, PasteMakesNewOrdersOfTheShownPatientEachCheckedAndHinted)
{
    // Order 1 has Dosage 250, Quan 4 and ExecDays 3. Order 2 of the same group 7 is stopped and
    // belongs to doctor 0909, which tests what pasting resets.
    TcvHospAdviceEdit* view =
        Editor({AdviceRow(1, kShown, 70201, {{"Dosage", 250.0}, {"Quan", 4.0}, {"ExecDays", 3}}),
                AdviceRow(2, kShown, 70202, {{"StopSign", 1}, {"DoctorID", "0909"}})});
    ASSERT_NE(view, nullptr);
    TcdHospAdvice* orders = Orders(view);
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 1));
    view->CopyOrders();
    // The stopped order is buffered as well, because the copy takes the current order's group as
    // shown.
    ASSERT_EQ(Buffered(view), (QList<int>{1, 2}));

    // Another patient, without orders of the type.
    SetRows(QStringLiteral("Hosp_Advice"), {});
    ASSERT_TRUE(service->GetHospPatient()->Locate(QStringLiteral("HospID"), kOther));
    view->PatientChanged();
    ASSERT_EQ(view->HospID, kOther);
    ASSERT_EQ(orders->RecordCount(), 0);
    Forget();
    // Update is called only if the action is not enabled yet, and after it the action must be
    // enabled since the buffer is full.
    EXPECT_TRUE(view->PasteAction()->isEnabled() ||
                (view->PasteAction()->Update(), view->PasteAction()->isEnabled()));
    view->PasteOrders();

    const QStringList each = {QStringLiteral("Pro_Hosp_Advice_Seq_GetID"),
                              QStringLiteral("Pro_Hosp_Advice_Check"),
                              QStringLiteral("Pro_Hosp_Advice_Hint")};
    // Each pasted order sends the sequence, the check and the hint, in that order, one order after
    // the other: six calls for two orders.
    EXPECT_EQ(Sent(), each + each);
    ASSERT_EQ(orders->RecordCount(), 2);
    for (orders->First(); !orders->Eof(); orders->Next()) {
        SCOPED_TRACE(orders->AsString(QStringLiteral("FeeName")).toStdString());
        // Every pasted row takes the shown patient, SeqID 31 from the recorded answer and the
        // logged-in doctor. StopSign and ExecDays are reset to 0 even for the stopped source.
        EXPECT_EQ(orders->AsString(QStringLiteral("HospID")), kOther);
        EXPECT_EQ(orders->AsInteger(QStringLiteral("SeqID")), 31);
        EXPECT_EQ(orders->AsString(QStringLiteral("DoctorID")), QStringLiteral("0101"));
        EXPECT_EQ(orders->AsInteger(QStringLiteral("StopSign")), 0);
        EXPECT_EQ(orders->AsInteger(QStringLiteral("ExecDays")), 0);
    }
    ASSERT_TRUE(orders->Locate(QStringLiteral("FeeName"), QStringLiteral("药品1")));
    // Quan 4 and GroupNum 70201 come over from the source order unchanged.
    EXPECT_DOUBLE_EQ(orders->AsFloat(QStringLiteral("Quan")), 4) << "the copied quantity, not recomputed";
    EXPECT_EQ(orders->AsInteger(QStringLiteral("GroupNum")), 70201);
    EXPECT_EQ(Buffered(view), (QList<int>{1, 2})) << "the buffer stays for the next patient";
}

TEST_F(HospAdviceViewsTest, TheHintAfterAPostIsLoggedWithItsValueAndANarcoticAsksForItsPrescription)
{
    TcvHospAdviceEdit* view = Editor({AdviceRow(5, kShown, 990000)});
    ASSERT_NE(view, nullptr);
    // The recorded hint answers Value 2, a hint text and NeedPrint 1.
    procs.Answers[QStringLiteral("Pro_Hosp_Advice_Hint")] = {
        da::TDADataParameter{QStringLiteral("Value"), 2},
        da::TDADataParameter{QStringLiteral("Hint"), QStringLiteral("吗啡注射液属麻醉药品")},
        da::TDADataParameter{QStringLiteral("NeedPrint"), 1}};
    // The queued Ok answers the dialog that the hint raises.
    rtl::ModalSeam::PushResult(QMessageBox::Ok);
    TcdHospAdvice* orders = Orders(view);
    orders->Edit();
    orders->SetAsString(QStringLiteral("Memo"), QStringLiteral("改"));
    orders->Save();
    EXPECT_EQ(Sent(),
              (QStringList{QStringLiteral("Pro_Hosp_Advice_Check"), QStringLiteral("Pro_Hosp_Advice_Hint")}));
    // Value, Hint and NeedPrint go out as the strings "0", empty and "0". The values the test
    // checks below come from the recorded answer.
    EXPECT_EQ(Inputs(1),
              (QStringList{QStringLiteral("OfficeID:QString=2001"), QStringLiteral("OpID:QString=0101"),
                           QStringLiteral("AdviceID:int=5"), QStringLiteral("Value:QString=0"),
                           QStringLiteral("Hint:QString="), QStringLiteral("NeedPrint:QString=0")}));
    // The log entry is built as "type|Value|Hint", with mtInfo written as its integer value.
    EXPECT_TRUE(logged.contains(QStringLiteral("%1|2|吗啡注射液属麻醉药品").arg(int(mtInfo))))
        << logged.join('\n').toStdString();
    // NeedPrint 1 leads to exactly one help message.
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("帮助:此药品属于麻醉、精神、毒性药品，需打印住院药品处方单！")});

    // No hint: nothing logged, nothing asked.
    procs.Answers.erase(QStringLiteral("Pro_Hosp_Advice_Hint"));
    Forget();
    orders->Edit();
    orders->SetAsString(QStringLiteral("Memo"), QStringLiteral("再改"));
    orders->Save();
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(HospAdviceViewsTest, Command520BindsTheSharedListOnThePatientShowingOnlyThoseOnTheWard)
{
    SetRows(QStringLiteral("Hosp_Advice"), {AdviceRow(1, kOther, 990000)});
    auto* view = View<TcvHospAdviceEdit>(QStringLiteral("hosp_advice_edit"));
    ASSERT_NE(view, nullptr);
    // A 520 with no calling view binds the list to the service's shared patient data.
    view->DoExecute(hospcmd::ExecOpenByHospID, {kOther});

    TcdHospPatient* shared = service->GetHospPatient();
    EXPECT_EQ(view->PatientView()->ViewData(), shared);
    EXPECT_EQ(view->CallingView(), nullptr);
    EXPECT_EQ(shared->AsString(QStringLiteral("HospID")), kOther) << "positioned on the patient";
    EXPECT_EQ(view->HospID, kOther);
    EXPECT_EQ(Orders(view)->HospID, kOther);
    // The caption lists the PatientInfoFields set in SetUp as "name:value" pairs, two spaces
    // apart.
    EXPECT_EQ(view->ToolBarGroup()->Caption(),
              QStringLiteral("HospID:2026000002  PatientName:李四  BedID:B07"));
    const fake::TFakeDataAdapter* hosp = adapters.at(QStringLiteral("OzyService_Hosp"));
    const da::TDAParams& query = hosp->paramsOf.at(QStringLiteral("Hosp_Patient"));
    // The patient query is sent with QueryID 1, the office 2001 as Value, and equal begin and end
    // dates.
    EXPECT_EQ(rtl::VarToInt(query.FindParam(QStringLiteral("QueryID"))->Value), 1);
    EXPECT_EQ(rtl::VarToStr(query.FindParam(QStringLiteral("Value"))->Value), QStringLiteral("2001"));
    EXPECT_EQ(rtl::VarToDateTime(query.FindParam(QStringLiteral("BeginDate"))->Value),
              rtl::VarToDateTime(query.FindParam(QStringLiteral("EndDate"))->Value))
        << "now .. now";

    // The list shows the fields of "AdviceVisibleFields" and only HospSign 1.
    EXPECT_EQ(view->PatientView()->GetVisibleFields(), QStringLiteral("PatientName,BedID"));
    TcxGridDBDataController* controller = view->PatientView()->DataController();
    ASSERT_NE(controller, nullptr);
    // The shared data holds all three patients, while the controller's active filter shows the two
    // with HospSign 1.
    EXPECT_EQ(shared->RecordCount(), 3);
    EXPECT_EQ(controller->RecordCount(), 2) << "the patient transferring away is hidden";
    EXPECT_TRUE(controller->Filter().Active());
    EXPECT_EQ(view->PatientView()->toolTip(), QStringLiteral("状态=在院"));
    EXPECT_FALSE(view->PatientView()->TableView()->OptionsView().GroupByBox);
    EXPECT_FALSE(view->PatientView()->TableView()->OptionsView().Indicator);

    // Bound once: a later 520 keeps the list (the view follows the list's current patient).
    view->DoExecute(hospcmd::ExecOpenByHospID, {kShown});
    EXPECT_EQ(view->PatientView()->ViewData(), shared);
    EXPECT_EQ(controller->RecordCount(), 2);
}

TEST_F(HospAdviceViewsTest, Command3ShowsTheCallingViewsPatientsAndNothingWithoutThem)
{
    SetRows(QStringLiteral("Hosp_Advice"), {AdviceRow(1, kShown, 990000)});
    // Both the service's patients and the ward list hold only kShown, so the single order loaded
    // must be that patient's.
    hospfix::HospWardFixture::SetPatients({hospfix::PatientRow(kShown, QStringLiteral("2001"), 1, 1)});
    TcvHospPatient* ward = WardList({hospfix::PatientRow(kShown, QStringLiteral("2001"), 1, 1)}, kShown);
    ASSERT_NE(ward, nullptr);
    auto* view = View<TcvHospAdviceEdit>(QStringLiteral("hosp_advice_edit"));
    ASSERT_NE(view, nullptr);
    // The notify command passes the ward view as the calling view, and the editor's list takes
    // that view's data instead of the shared data.
    view->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(ward)});
    EXPECT_EQ(view->CallingView(), ward);
    EXPECT_EQ(view->PatientView()->ViewData(), ward->ViewData());
    // The show step loads the calling view's current patient and its orders.
    view->DoViewShow();
    EXPECT_EQ(view->HospID, kShown);
    EXPECT_EQ(Orders(view)->RecordCount(), 1);
    // Hiding the view clears the list's focus handler, so later moves in the ward view no longer
    // reach the hidden editor.
    view->DoViewHide();
    EXPECT_FALSE(bool(view->PatientView()->OnFocusedRecordChanged));
}

TEST_F(HospAdviceViewsTest, TheFourActionsWithTheirImagesKeysHintsAndRules)
{
    TcvHospAdviceEdit* view = Editor({AdviceRow(1, kShown, 70201), AdviceRow(2, kShown, 70202)});
    ASSERT_NE(view, nullptr);
    struct Row
    {
        TAction* Action;
        const char* Caption;
        const char* Image;
        QKeySequence Key;
        const char* Hint;
    };
    const Row rows[] = {
        {view->CopyAction(), "复制", "copy", QKeySequence(Qt::CTRL | Qt::Key_C), "复制同组的医嘱"},
        {view->PasteAction(), "粘贴", "paste", QKeySequence(Qt::CTRL | Qt::Key_V), "粘贴医嘱"},
        {view->GroupAction(), "嘱套", "group", QKeySequence(), ""},
        {view->StopAction(), "停止", "stop", QKeySequence(), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Caption);
        ASSERT_NE(r.Action, nullptr);
        EXPECT_EQ(r.Action->text(), QString::fromUtf8(r.Caption));
        EXPECT_EQ(r.Action->ImageName(), QString::fromLatin1(r.Image));
        EXPECT_EQ(r.Action->shortcut(), r.Key);
        // The hint is compared through statusTip only when a toolTip is set, so the two actions
        // without a hint expect an empty string.
        EXPECT_EQ(r.Action->toolTip().isEmpty() ? QString() : r.Action->statusTip(),
                  QString::fromUtf8(r.Hint));
    }
    EXPECT_EQ(view->StoppedBox()->text(), QStringLiteral("显示停止医嘱"));
    EXPECT_FALSE(view->StoppedBox()->isChecked());

    // Enabled states are read only after Update, since each action works out its rules there.
    view->PasteAction()->Update();
    EXPECT_FALSE(view->PasteAction()->isEnabled()) << "an empty buffer";
    view->CopyAction()->Update();
    EXPECT_TRUE(view->CopyAction()->isEnabled());
    view->CopyOrders();
    view->PasteAction()->Update();
    EXPECT_TRUE(view->PasteAction()->isEnabled());
    view->StopAction()->Update();
    EXPECT_TRUE(view->StopAction()->isEnabled());
    Orders(view)->Edit();
    Orders(view)->SetAsInteger(QStringLiteral("StopSign"), 1);
    // Table()->Post stores the change locally without the check or any procedure, which gives a
    // stopped current order.
    Orders(view)->Table()->Post(); // locally, without the check: a stopped order
    view->StopAction()->Update();
    EXPECT_FALSE(view->StopAction()->isEnabled()) << "a stopped order is not stopped again";

    // After a requery with no rows, copying has nothing to take.
    SetRows(QStringLiteral("Hosp_Advice"), {});
    view->DataQuery();
    view->CopyAction()->Update();
    EXPECT_FALSE(view->CopyAction()->isEnabled()) << "no orders";
}

TEST_F(HospAdviceViewsTest, StoppingAsksFirstAndStopsTheGroupOnYes)
{
    TcvHospAdviceEdit* view =
        Editor({AdviceRow(1, kShown, 70201), AdviceRow(2, kShown, 70202), AdviceRow(3, kShown, 990000)});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Orders(view)->Locate(QStringLiteral("AdviceID"), 2));
    // On No, nothing is sent, and the question message is still recorded.
    AnswerQuestion(false);
    view->StopOrders();
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("询问:确定停止本组医嘱吗? 停止后将不能再次启用.")});

    AnswerQuestion(true);
    // On yes, orders 1 and 2 of group 7 are stopped by one check each, with no audit. Order 3, in
    // group 99, keeps StopSign 0.
    view->StopOrders();
    EXPECT_EQ(Sent().count(QStringLiteral("Pro_Hosp_Advice_Check")), 2);
    EXPECT_TRUE(orderAudit.Audited.isEmpty()) << "a stop is never audited";
    TcdHospAdvice* orders = Orders(view);
    for (int id : {1, 2}) {
        ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), id));
        EXPECT_EQ(orders->AsInteger(QStringLiteral("StopSign")), 1);
    }
    ASSERT_TRUE(orders->Locate(QStringLiteral("AdviceID"), 3));
    EXPECT_EQ(orders->AsInteger(QStringLiteral("StopSign")), 0);
}

TEST_F(HospAdviceViewsTest, DeletingAnAuditPatientsOrderTellsTheAuditAndGoesOn)
{
    TcvHospAdviceEdit* view = Editor({AdviceRow(8, kShown, 990000)});
    ASSERT_NE(view, nullptr);
    // The delete reports AdviceID 8 to ItemsCancelled, and the row still goes from the data.
    Orders(view)->Delete();
    EXPECT_EQ(orderAudit.Cancelled, QStringList{QStringLiteral("8")});
    EXPECT_EQ(Orders(view)->RecordCount(), 0);
}

TEST_F(HospAdviceViewsTest, CtrlCAndCtrlVAreTheViewsCopyAndPasteNotTheGridsCellCopy)
{
    TcvHospAdviceEdit* view = Editor({AdviceRow(1, kShown, 70201), AdviceRow(2, kShown, 70202)});
    ASSERT_NE(view, nullptr);
    view->resize(900, 600);
    // The view is shown and activated because key clicks reach the grid only in an active window.
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    // A known clipboard text shows whether Ctrl+C copied grid cells.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTableView* site = view->TableView()->Site();
    site->setFocus();
    ASSERT_TRUE(Orders(view)->Locate(QStringLiteral("AdviceID"), 1));
    // Ctrl+C on the grid runs the view's copy, which buffers group 7, orders 1 and 2.
    QTest::keyClick(site, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Buffered(view), (QList<int>{1, 2}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << "no cell text copied";

    // Ctrl+V pastes both buffered orders back for the same patient, giving 4 rows and one check
    // for each pasted order.
    QTest::keyClick(site, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Orders(view)->RecordCount(), 4);
    EXPECT_EQ(Sent().count(QStringLiteral("Pro_Hosp_Advice_Check")), 2);
    view->hide();
}

} // namespace hospadvicetest

namespace hospadvicetest {

TEST_F(HospAdviceViewsTest, ThePatientListKeepsItsWidthInTheMainSettings)
{
    rtl::TIniFile* ini = AppCore->IniFile();
    ASSERT_NE(ini, nullptr);
    // Width 260 is written under the section named after the view class before the editor opens,
    // and the list must start at that width.
    ini->WriteInteger(QStringLiteral("TcvHospAdviceEdit"), QStringLiteral("Width"), 260);
    TcvHospAdviceEdit* view = Editor({AdviceRow(1, kShown, 990000)});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->PatientView()->width(), 260);
    view->PatientView()->setFixedWidth(230); // the splitter moved
    // Deleting the view writes the list's current width back, so the 230 set just before must be
    // stored.
    delete view;
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TcvHospAdviceEdit"), QStringLiteral("Width"), 0), 230);
}

TEST_F(HospAdviceViewsTest, WithoutAMainWindowTheEditorDocksIntoTheGivenControl)
{
    // With no main view, the host passed to the command becomes the editor's parent.
    ASSERT_EQ(AppCore->MainView(), nullptr);
    SetRows(QStringLiteral("Hosp_Advice"), {AdviceRow(1, kOther, 990000)});
    auto* view = View<TcvHospAdviceEdit>(QStringLiteral("hosp_advice_edit"));
    ASSERT_NE(view, nullptr);
    QWidget host;
    host.resize(800, 500);
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        // The second argument is the host and the third turns inserting and deleting on or off;
        // both runs share the view, so a second open re-parents and resets it.
        view->DoExecute(hospcmd::ExecOpenByHospID, {kOther, rtl::VarFromObject(&host), editing});
        EXPECT_EQ(view->parentWidget(), &host);
        EXPECT_FALSE(view->isHidden());
        EXPECT_EQ(view->Inserting(), editing);
        EXPECT_EQ(view->Deleting(), editing);
        EXPECT_EQ(view->HospID, kOther);
    }
    // host is a stack object destroyed at the end of the test, and a Qt parent deletes its
    // children, so the view is detached first.
    view->setParent(nullptr); // the operation frees it, not the host
}

} // namespace hospadvicetest
