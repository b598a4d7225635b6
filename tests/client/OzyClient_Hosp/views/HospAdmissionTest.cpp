// Admission end to end against the reference server on both databases: from the admission and
// discharge list's command through the dialog, the question and the server to the printed card,
// the log line and the list showing exactly the new number; with the card switched off; from an
// outpatient registration (511); refusals that keep the dialog and its record; commands without
// a calling view; the change of a stored registration; and two wards accepting one patient.

#include "tests/client/OzyClient_Hosp/views/HospViewFixture.h"
#include "tests/server/support/ConcurrentClients.h"

#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospRegViews.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"

#include <QDate>
#include <QRegularExpression>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Runs admission end to end through the real client views and the reference server, once per
// database backend. SetUp registers the dictionary data the admission form looks up and then logs
// in as the admission clerk. Each test first queues a dialog handler with AdmitNext or WhenShown
// and only then runs a command, because the handler acts on the modal admission dialog while the
// command is still executing. The commands come either from the list's plug-in command or from the
// hosp_reg view operation directly. Results are read back through SQL on Hosp_Patient, the
// recorded prints and log lines, the list's number edit, and the reused dialog's HospID and
// record.
const QString kWard = QStringLiteral("2001");

class HospAdmissionTest : public HospViewFixture
{
protected:
    void SetUp() override
    {
        HospViewFixture::SetUp();
        // If the base setup skipped or failed, the method returns before touching the connection,
        // which might not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The dictionaries the admission form looks its doctor and diagnosis up in, which the
        // system and base modules register at start-up.
        OzyConnection->RegisterDataService(QStringLiteral("OzyService_Dict"),
                                           TCustomDataService::ClassOf<TCustomDataService>());
        // Both dictionaries are registered as plain TCustomData, which is enough for the form's
        // doctor and diagnosis lookups to open.
        for (const auto& [service, name] :
             {std::pair{"OzyService_System", "Sys_HospDoctor"}, std::pair{"OzyService_Dict", "D_ICD10"}})
            DataContainer->RegisterData(OzyConnection, QString::fromLatin1(service),
                                        QString::fromLatin1(name), TCustomData::ClassOf<TCustomData>(), 0,
                                        QString());
        // Because this is an ASSERT inside SetUp, a failed login ends the test before its body
        // runs.
        ASSERT_TRUE(LogIn(AdmissionClerk));
    }

    TcvHospPatientInOut* OpenInOut()
    {
        auto* view = OpenView<TcvHospPatientInOut>(QStringLiteral("hosp_patient_inout"));
        // An EXPECT is used here because gtest ASSERTs only work in void functions. Callers assert
        // on the returned pointer.
        EXPECT_NE(view, nullptr);
        return view;
    }
    TcvHospReg* RegDialog()
    {
        TViewOperation* operation = ViewOperation(QStringLiteral("hosp_reg"));
        // This returns null when the operation is missing or its view is not a TcvHospReg. The
        // same dialog object serves every command, so tests read HospID from it after the command
        // returns.
        return operation ? qobject_cast<TcvHospReg*>(operation->View()) : nullptr;
    }
    // The plug-in command of the list with this code (as its button runs it: command 3, the list).
    TBaseOperation* ListCommand(TBaseView* list, const QString& id)
    {
        // A linear search by GUID over the list's plug-ins. It returns null when the list has no
        // such command.
        for (TBaseOperation* operation : list->PluginManager()->PluginList())
            if (operation->GUID() == id)
                return operation;
        return nullptr;
    }
    static void Fill(TCustomData* reg, const QString& name, const QString& clinID = QString())
    {
        reg->SetAsString(QStringLiteral("PatientName"), name);
        reg->SetAsString(QStringLiteral("Sex"), QStringLiteral("女"));
        reg->SetAsString(QStringLiteral("Age"), QStringLiteral("42"));
        reg->SetAsString(QStringLiteral("OfficeID"), kWard);
        // ClinID is written only when one is given, so an empty argument leaves whatever value the
        // record already holds.
        if (!clinID.isEmpty())
            reg->SetAsString(QStringLiteral("ClinID"), clinID);
    }
    // The next admission dialog is filled with the patient and OK pressed; the question is
    // answered Yes. What the dialog showed goes into seen.
    struct Seen
    {
        // The patient name the dialog held when it was shown, read before Fill overwrites it.
        QString name;
        // The QueryFlag parameter of the dialog's filter data.
        int queryFlag = 0;
        // The ClinIDs in the filter's rows. This stays empty when the filter table is not active.
        QStringList filterClinIDs;
    };
    void AdmitNext(const QString& name, const QString& clinID = QString(), Seen* seen = nullptr)
    {
        // The handler runs when the next TcvHospReg is shown. It captures seen as a raw pointer,
        // so the Seen object must outlive that showing.
        WhenShown<TcvHospReg>([this, name, clinID, seen](TcvHospReg* dialog) {
            if (seen) {
                seen->name = dialog->RegData()->AsString(QStringLiteral("PatientName"));
                TCustomData* filter = dialog->FilterData();
                seen->queryFlag = rtl::VarToInt(filter->ParamValue(QStringLiteral("QueryFlag")));
                if (filter->Table()->Active())
                    for (filter->First(); !filter->Eof(); filter->Next())
                        seen->filterClinIDs << filter->AsString(QStringLiteral("ClinID"));
            }
            Fill(dialog->RegData(), name, clinID);
            // The answer is queued before OK is pressed, because the confirmation question is
            // asked inside DialogOKClick.
            AnswerQuestion(true);
            dialog->DialogOKClick();
        });
    }
    // This counts every stay, so the tests compare the count before and after a command rather
    // than an absolute number.
    int Patients() { return Int(QStringLiteral("SELECT COUNT(*) FROM Hosp_Patient")); }
    QStringList ListedNumbers(TCustomData* data)
    {
        QStringList numbers;
        for (data->First(); !data->Eof(); data->Next())
            numbers << data->AsString(QStringLiteral("HospID"));
        return numbers;
    }
    // A valid outpatient registration of the demo data that no stay has taken yet.
    QString FreeRegistration()
    {
        // RegSign = 0 and no matching Hosp_Patient row select a registration no stay has taken.
        // ORDER BY makes the choice repeatable between runs.
        return Text(QStringLiteral("SELECT r.ClinID FROM Clin_Reg r WHERE r.RegSign = 0 AND NOT EXISTS "
                                   "(SELECT 1 FROM Hosp_Patient p WHERE p.ClinID = r.ClinID) ORDER BY "
                                   "r.ClinID"));
    }
};

} // namespace

TEST_P(HospAdmissionTest, AnAdmissionFromTheListIsStoredPrintedLoggedAndShownByItsNumber)
{
    struct Case
    {
        const char* name;
        bool printReg;
    };
    TcvHospPatientInOut* list = OpenInOut();
    ASSERT_NE(list, nullptr);
    TBaseOperation* admit = ListCommand(list, QStringLiteral("hosp_reg"));
    ASSERT_NE(admit, nullptr) << "入院登记 is a command of the admission and discharge list";
    // The pattern is the current year's four digits followed by exactly six digits, with nothing
    // before or after.
    const QRegularExpression number(QStringLiteral("^%1\\d{6}$").arg(QDate::currentDate().year()));
    QString previous;
    // The two cases run in one test, so the second admission must get a different number from the
    // first (checked against previous).
    for (const Case c : {Case{"印证", true}, Case{"无证", false}}) {
        SCOPED_TRACE(c.name);
        SetPrintReg(c.printReg);
        // Prints and log lines are cleared per case, so the counts below refer to this admission
        // alone.
        prints.clear();
        logged.clear();
        const int before = Patients();
        const QString name = QStringLiteral("入院") + QString::fromUtf8(c.name);
        AdmitNext(name);
        // Command 3 with the list as its parameter, as the list's button sends it.
        admit->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});

        // The modal dialog has closed by the time Execute returns, so HospID already holds the
        // stored number.
        const QString hospID = RegDialog()->HospID();
        ASSERT_TRUE(number.match(hospID).hasMatch()) << hospID.toStdString();
        EXPECT_NE(hospID, previous);
        previous = hospID;
        EXPECT_EQ(Patients(), before + 1);
        EXPECT_EQ(
            Text(QStringLiteral("SELECT PatientName FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID)),
            name);
        EXPECT_EQ(Int(QStringLiteral("SELECT HospSign FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID)),
                  0);
        EXPECT_EQ(PrintedReports(),
                  c.printReg ? QStringList{QStringLiteral("住院证.fr3|HospID=") + hospID} : QStringList{});
        EXPECT_EQ(Logged(QStringLiteral("入院登记成功. 姓名:%1 住院号:%2").arg(name, hospID)), 1);
        EXPECT_EQ(LoggedAdmissions(), 1);
        // 255 put the number into the list's edit and queried it.
        EXPECT_EQ(list->NumberEdit()->Text(), hospID);
        EXPECT_EQ(ListedNumbers(list->GetPatient()), QStringList{hospID});
        // The stored admission leaves the record as it was until the next command.
        EXPECT_EQ(RegDialog()->RegData()->AsString(QStringLiteral("PatientName")), name);
    }
    // Across both cases, no shown message may contain 错误.
    EXPECT_TRUE(Messages().filter(QStringLiteral("错误")).isEmpty()) << Messages().join('\n').toStdString();
}

TEST_P(HospAdmissionTest, EveryCommandStartsTheDialogFromTheDefaults)
{
    TcvHospPatientInOut* list = OpenInOut();
    ASSERT_NE(list, nullptr);
    AdmitNext(QStringLiteral("第一位"));
    // One admission is stored first, so the dialog holds a saved record before each case dirties
    // it.
    ViewOperation(QStringLiteral("hosp_reg"))->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    ASSERT_FALSE(RegDialog()->HospID().isEmpty());
    struct Case
    {
        const char* name;
        int command;
        rtl::VariantArray param;
        bool shows;
    };
    const Case cases[] = {
        {"3 from the list", iOperationCommand_Notify, {rtl::VarFromObject(list)}, true},
        {"511 with a registration", hospcmd::ExecOpenByClinID, {FreeRegistration()}, true},
        {"a command the dialog does not answer", 7, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomData* reg = RegDialog()->RegData();
        // A name, a memo and type 6 are written into the record so that any value carried over
        // into the next command would show.
        reg->Edit();
        reg->SetAsString(QStringLiteral("PatientName"), QStringLiteral("上一位"));
        reg->SetAsString(QStringLiteral("Memo"), QStringLiteral("留下的"));
        reg->SetAsInteger(QStringLiteral("PatientTypeID"), 6);
        QStringList shown;
        const auto look = [&shown](TCustomData* data) {
            shown = QStringList{data->AsString(QStringLiteral("PatientName")),
                                data->AsString(QStringLiteral("Memo")),
                                data->AsString(QStringLiteral("PatientTypeID"))};
        };
        // For commands that show the dialog, the values are read inside the handler, before
        // anything fills the record.
        if (c.shows)
            WhenShown<TcvHospReg>([&look](TcvHospReg* dialog) { look(dialog->RegData()); });
        RegDialog()->DoExecute(c.command, c.param);
        // Command 7 shows no dialog, so the record is read directly after DoExecute. It is
        // expected to hold the same defaults all the same.
        if (!c.shows)
            look(reg);
        EXPECT_EQ(shown, (QStringList{QString(), QString(), QStringLiteral("1")}))
            << "no name, no memo, the table's default type";
    }
}

TEST_P(HospAdmissionTest, AdmittingFromAnOutpatientRegistrationFiltersByItAndTellsNoList)
{
    TcvHospPatientInOut* list = OpenInOut();
    ASSERT_NE(list, nullptr);
    // The edit is cleared first, so a 255 message from the dialog would show up as a number in it.
    list->NumberEdit()->SetText(QString());
    const QString clinID = FreeRegistration();
    ASSERT_FALSE(clinID.isEmpty()) << "the demo has valid outpatient registrations";
    Seen seen;
    AdmitNext(QStringLiteral("门诊转入"), clinID, &seen);
    // Command 511 takes the registration as its only parameter and has no calling view.
    ViewOperation(QStringLiteral("hosp_reg"))->Execute(hospcmd::ExecOpenByClinID, {clinID});

    EXPECT_EQ(seen.queryFlag, 1);
    EXPECT_EQ(seen.filterClinIDs, QStringList{clinID}) << "the filter holds that registration";
    const QString hospID = RegDialog()->HospID();
    ASSERT_FALSE(hospID.isEmpty());
    EXPECT_EQ(Text(QStringLiteral("SELECT ClinID FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID)),
              clinID);
    EXPECT_TRUE(list->NumberEdit()->Text().isEmpty()) << "511 sends no 255";
    EXPECT_EQ(LoggedAdmissions(), 1);
}

TEST_P(HospAdmissionTest, ARefusedAdmissionKeepsTheDialogAndTheRecordAndLeavesNoTrace)
{
    TcvHospPatientInOut* list = OpenInOut();
    ASSERT_NE(list, nullptr);
    // A registration already admitted: a second open stay for it is refused.
    const QString clinID = FreeRegistration();
    // This first admission takes the free registration, so the second-stay case below reuses a
    // ClinID that already has an open stay.
    AdmitNext(QStringLiteral("已住院"), clinID);
    ViewOperation(QStringLiteral("hosp_reg"))->Execute(hospcmd::ExecOpenByClinID, {clinID});
    const QString admitted = RegDialog()->HospID();
    ASSERT_FALSE(admitted.isEmpty());

    struct Case
    {
        const char* name;
        QString patientName;
        QString clinID;
        QString memo;
    };
    // Three refusals: an empty name, a ClinID that already has a stay, and a 10,000-character
    // memo.
    const Case cases[] = {
        {"no name", QString(), QString(), QStringLiteral("无名")},
        {"second stay for one registration", QStringLiteral("再次入院"), clinID, QStringLiteral("重复")},
        {"a field of 10,000 characters", QStringLiteral("超长"), QString(), QString(10000, QChar(u'长'))},
    };
    // The same dialog object is kept, so each refused case can be checked against the number of
    // the earlier admission.
    TcvHospReg* dialog = RegDialog();
    list->NumberEdit()->SetText(QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prints.clear();
        logged.clear();
        const int before = Patients();
        bool checked = false;
        // The handler captures by reference. This is only valid because it runs inside the
        // DoExecute call below, while c and checked still exist.
        WhenShown<TcvHospReg>([&](TcvHospReg* shown) {
            Fill(shown->RegData(), c.patientName, c.clinID);
            if (!c.memo.isEmpty())
                shown->RegData()->SetAsString(QStringLiteral("Memo"), c.memo);
            // The memo is read back after filling, so the check after the refusal compares against
            // what the record actually held, including in the case that sets no memo.
            const QString typedMemo = shown->RegData()->AsString(QStringLiteral("Memo"));
            AnswerQuestion(true);
            // A refusal throws out of OK. The dialog stays shown with ModalResult mrNone and the
            // record untouched.
            EXPECT_ANY_THROW(shown->DialogOKClick());
            EXPECT_TRUE(shown->isVisible()) << "the dialog stays open";
            EXPECT_EQ(shown->ModalResult(), mrNone);
            EXPECT_EQ(shown->RegData()->AsString(QStringLiteral("PatientName")), c.patientName);
            EXPECT_EQ(shown->RegData()->AsString(QStringLiteral("Memo")), typedMemo);
            checked = true;
        });
        dialog->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
        // checked proves the handler ran at all. Without it, the EXPECTs inside the handler could
        // be skipped silently.
        EXPECT_TRUE(checked);
        // HospID still names the earlier admission, so a refused one does not replace it.
        EXPECT_EQ(dialog->HospID(), admitted);
        EXPECT_EQ(Patients(), before);
        EXPECT_TRUE(prints.empty());
        EXPECT_EQ(LoggedAdmissions(), 0);
        EXPECT_TRUE(list->NumberEdit()->Text().isEmpty()) << "a cancelled admission tells the list nothing";
    }
    // No at the question sends nothing and keeps the dialog open.
    const int before = Patients();
    bool stayed = false;
    WhenShown<TcvHospReg>([&](TcvHospReg* shown) {
        Fill(shown->RegData(), QStringLiteral("未提交"));
        AnswerQuestion(false);
        // Answering No makes OK return without throwing, and nothing is sent.
        shown->DialogOKClick();
        stayed = shown->isVisible() && shown->ModalResult() == mrNone;
    });
    dialog->DoExecute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Patients(), before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(HospAdmissionTest, CommandThreeWithoutACallingViewDoesNothing)
{
    TViewOperation* operation = ViewOperation(QStringLiteral("hosp_reg"));
    // An empty parameter list, a view code as a string, and an integer. None of them is a view
    // object, so command 3 has no calling view.
    const rtl::VariantArray params[] = {{}, {QStringLiteral("hosp_patient_inout")}, {42}};
    for (const rtl::VariantArray& param : params) {
        // The modal history is cleared for each parameter, so each check sees only its own dialogs
        // and questions.
        rtl::ModalSeam::ClearHistory();
        operation->Execute(iOperationCommand_Notify, param);
        EXPECT_TRUE(rtl::ModalSeam::History().isEmpty()) << "no dialog, no question";
    }
    EXPECT_TRUE(RegDialog()->HospID().isEmpty());
}

TEST_P(HospAdmissionTest, TheChangeDialogEditsTheCurrentPatientsRegistration)
{
    TcvHospPatientInOut* list = OpenInOut();
    ASSERT_NE(list, nullptr);
    AdmitNext(QStringLiteral("待修改"));
    ViewOperation(QStringLiteral("hosp_reg"))->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    const QString hospID = RegDialog()->HospID();
    // The admission's 255 message made the new patient the list's current one, which the change
    // command edits.
    ASSERT_EQ(list->GetPatient()->GetHospID(), hospID);
    TBaseOperation* change = ListCommand(list, QStringLiteral("hosp_reg_change"));
    ASSERT_NE(change, nullptr);

    logged.clear();
    QString loaded;
    WhenShown<TcvHospRegChange>([&](TcvHospRegChange* dialog) {
        loaded = dialog->RegData()->AsString(QStringLiteral("PatientName"));
        dialog->RegData()->Edit(); // as the form's editors do
        dialog->RegData()->SetAsString(QStringLiteral("Phone"), QStringLiteral("13900001111"));
        AnswerQuestion(true);
        // The question is answered Yes before OK, as in the admission, because OK asks it.
        dialog->DialogOKClick();
    });
    change->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_EQ(loaded, QStringLiteral("待修改"));
    EXPECT_EQ(Text(QStringLiteral("SELECT Phone FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID)),
              QStringLiteral("13900001111"));
    EXPECT_TRUE(logged.empty()) << "a change is not logged: "
                                << (logged.empty() ? std::string() : logged.front().Text.toStdString());

    // A list without a current patient shows nothing.
    list->NumberEdit()->SetText(QStringLiteral("1900000001"));
    list->DataQuery();
    ASSERT_EQ(list->GetPatient()->RecordCount(), 0);
    rtl::ModalSeam::ClearHistory();
    change->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    EXPECT_TRUE(rtl::ModalSeam::History().isEmpty());
}

TEST_P(HospAdmissionTest, OfTwoWorkstationsAcceptingOnePatientExactlyOneSucceeds)
{
    TcvHospPatientInOut* list = OpenInOut();
    ASSERT_NE(list, nullptr);
    AdmitNext(QStringLiteral("两站接收"));
    ViewOperation(QStringLiteral("hosp_reg"))->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    const QString hospID = RegDialog()->HospID();
    ASSERT_FALSE(hospID.isEmpty());

    // Two clients on ward 2001, with operator IDs 5020 and 5022, run concurrently against the same
    // server.
    ConcurrentClients ward(*m_server, 2, QStringLiteral("OzyService_Hosp"), kWard,
                           {QStringLiteral("5020"), QStringLiteral("5022")});
    std::atomic<int> accepted{0};
    ward.Run([&](ConcurrentClient& client) {
        da::TDADataParameterArray inputs{{QStringLiteral("HospID"), hospID},
                                         {QStringLiteral("NewSign"), 1},
                                         {QStringLiteral("OpID"), client.OpID}};
        da::TDADataParameterArray outputs;
        client.Execute(QStringLiteral("Pro_Hosp_Patient_ChangeSign"), inputs, outputs);
        // The counter only grows when Execute returns, so it counts successes. The test expects
        // the other client's failure in ward.Errors().
        ++accepted;
    });
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(ward.Errors().size(), 1) << ward.Errors().join('\n').toStdString();
    // The stored sign is the accepted value 1, as set by the single success.
    EXPECT_EQ(Int(QStringLiteral("SELECT HospSign FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID)), 1);
    // The list shows the accepted patient.
    list->DataQuery();
    ASSERT_EQ(list->GetPatient()->RecordCount(), 1);
    EXPECT_EQ(list->GetPatient()->AsInteger(QStringLiteral("HospSign")), 1);
}

TEST_P(HospAdmissionTest, APatientAdmittedTodayIsInTheWardsListOfToday)
{
    TcvHospPatientInOut* list = OpenInOut();
    ASSERT_NE(list, nullptr);
    AdmitNext(QStringLiteral("今日入院"));
    ViewOperation(QStringLiteral("hosp_reg"))->Execute(iOperationCommand_Notify, {rtl::VarFromObject(list)});
    const QString hospID = RegDialog()->HospID();
    ASSERT_FALSE(hospID.isEmpty());
    // The desk's list by ward and the ward's own list, both for today.
    list->NumberEdit()->SetText(QString());
    list->OfficeData()->Edit();
    list->OfficeData()->SetAsString(QStringLiteral("OfficeID"), kWard);
    // No DataQuery is called here, because the ward change itself is expected to refresh the list.
    EXPECT_TRUE(ListedNumbers(list->GetPatient()).contains(hospID));
    // The test logs in again as the ward nurse and reads that user's own ward list for the same
    // day.
    ASSERT_TRUE(LogIn(WardNurse));
    auto* ward = OpenView<TcvHospPatient>(QStringLiteral("hosp_patient"));
    ASSERT_NE(ward, nullptr);
    ward->DataQuery();
    EXPECT_TRUE(ListedNumbers(ward->ViewData()).contains(hospID));
}

// Every test runs on SQLite and on PostgreSQL, with BackendName naming each instance.
INSTANTIATE_TEST_SUITE_P(Db, HospAdmissionTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
