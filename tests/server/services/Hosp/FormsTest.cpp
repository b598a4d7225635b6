// Application forms and surgery applications on SQLite and PostgreSQL: a form is checked
// (a duplicate answers -2), added with a fee line per chosen group line, numbered in the
// group's order, executed by its executing office only and cancelled by the applying or
// executing office with its unsettled lines reversed; every refusal books nothing. A surgery
// application changes only while it is not submitted and only by its applicant.

#include "tests/server/services/Hosp/PharmacyFixture.h"

namespace hosppharmacytest {

namespace {

using testsupport::HarnessAction;
using testsupport::HarnessCaller;
using testsupport::HarnessCase;
using testsupport::HarnessRows;

// Runs application forms and surgery applications through their procedures as ordered cases on
// shared rows, then reads back the tables to check what stayed booked. Form, FormCall, SetSeq and
// Submit each build one harness case. Form sends the six picker values and expects the returned
// ApplyID only when no refusal is given. The server numbers forms in the order they are added, so
// cases naming forms 1, 2 and 3 depend on the cases before them. FormStay is the stay on Ward1
// that every accepted form and surgery application uses.
const QString FormStay = QStringLiteral("2026000001");
// The default CheckDate. Passing an empty text sends null instead, and Add refuses that.
const QString CheckTime = QStringLiteral("2026-03-03 09:30:00");

// An operator on Ward1 holding one right code. A different opID gives a second doctor on the same
// ward, used to show that only the applicant may change a surgery application.
HarnessCaller Doctor(const QString& opID = QStringLiteral("ys01"))
{
    return testsupport::HospCaller(opID, Ward1, {QStringLiteral("5023")});
}
// Puts operator jy01 at any office with the same right, so execute and cancel can be tried by the
// lab, by radiology and by an office that has nothing to do with the form.
HarnessCaller Office(const QString& officeID)
{
    return testsupport::HospCaller(QStringLiteral("jy01"), officeID, {QStringLiteral("5023")});
}

// Parses the tests' text timestamps; a text that does not match the format gives an invalid
// QDateTime.
QDateTime Time(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// "Pro_Hosp_ApplyMaster_Check" or "_Add" (kind) with the six values the picker gives.
HarnessCase Form(std::string name, const char* kind, const QString& hospID, int group, const QString& lines,
                 const QString& refusal, int applyID = 0, const QString& checkTime = CheckTime,
                 HarnessCaller caller = Doctor())
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = QStringLiteral("Pro_Hosp_ApplyMaster_") + QLatin1String(kind);
    // ApplyID is always sent as 0. The server answers with the new form number from Add, with 0
    // from a check that finds no clash, and with -2 from a check of the same group at the same
    // check time.
    c.Inputs = {
        {QStringLiteral("ApplyID"), 0},
        {QStringLiteral("HospID"), hospID},
        {QStringLiteral("GroupID"), group},
        {QStringLiteral("DetailIDList"), lines},
        {QStringLiteral("ApplyMemo"), QStringLiteral("空腹")},
        {QStringLiteral("CheckDate"), checkTime.isEmpty() ? rtl::Null() : rtl::Variant(Time(checkTime))},
        {QStringLiteral("ApplySign"), 1}};
    c.Refusal = refusal;
    // A refused case expects no outputs at all.
    if (refusal.isEmpty())
        c.Outputs = {{QStringLiteral("ApplyID"), applyID}};
    return c;
}

// Builds a call that takes only the form number, used for execute and cancel.
HarnessCase FormCall(std::string name, const char* procedure, HarnessCaller caller, int applyID,
                     const QString& refusal)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = QLatin1String(procedure);
    c.Inputs = {{QStringLiteral("ApplyID"), applyID}};
    c.Refusal = refusal;
    return c;
}

HarnessCase SetSeq(std::string name, int applyID, const QString& seq, const QString& refusal)
{
    // Numbering always runs as Doctor. SeqString is a comma list ending in a comma, with one
    // number per line of the form's group, so three numbers for group 5 even though form 1 chose
    // two lines.
    HarnessCase c = FormCall(std::move(name), "Pro_Hosp_FeeDetail_Set_Seq", Doctor(), applyID, refusal);
    c.Inputs.push_back({QStringLiteral("SeqString"), seq});
    return c;
}

// A surgery submit names its application by OperationID rather than ApplyID.
HarnessCase Submit(std::string name, HarnessCaller caller, int operationID, const QString& refusal)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(caller);
    c.Target = QStringLiteral("Pro_Hosp_Operation_Submit");
    c.Inputs = {{QStringLiteral("OperationID"), operationID}};
    c.Refusal = refusal;
    return c;
}

// Three stays: FormStay on Ward1 with bed 05, one on Ward2 for the other-ward refusal, and one on
// Ward1 with sign 0 for the not-yet-on-the-ward refusal.
QStringList Stays()
{
    return {testsupport::StayRow(FormStay, QStringLiteral("张三"), Ward1, 1, QStringLiteral("05")),
            testsupport::StayRow(QStringLiteral("2026000003"), QStringLiteral("王五"), Ward2, 1),
            testsupport::StayRow(QStringLiteral("2026000004"), QStringLiteral("赵六"), Ward1, 0)};
}

} // namespace

class FormsTest : public PharmacyHarness
{
};

TEST_P(FormsTest, CheckAddNumberExecuteCancel)
{
    // Only the stays are loaded here. In the list below, 'the form' becomes form 1, 'a chest film'
    // form 2 and 'two lab tests' form 3. ' 6 , 7 ' is accepted despite its spaces, while '6,x' and
    // an empty list are refused. Checking the chest film again after its cancel answers 0, so a
    // cancelled form no longer counts as a duplicate.
    LoadFixture({Stays(), {}});
    // Group 5 (肝肾功能, lab 6001) has lines 6, 7, 8; group 1 (胸部正位片, radiology 6002) line 1;
    // group 4 (lab) lines 4 and 5.
    RunCases({
        Form("a form to check", "Check", FormStay, 5, QStringLiteral("6,7"), {}, 0),
        Form("an unknown stay", "Check", QStringLiteral("2026000099"), 5, QStringLiteral("6"),
             QStringLiteral("住院号 2026000099 不存在")),
        Form("another ward's patient", "Check", QStringLiteral("2026000003"), 5, QStringLiteral("6"),
             QStringLiteral("不在本病区")),
        Form("a patient not on the ward yet", "Check", QStringLiteral("2026000004"), 5, QStringLiteral("6"),
             QStringLiteral("不能开申请单")),
        Form("an unknown group", "Check", FormStay, 99, QStringLiteral("6"),
             QStringLiteral("组套 99 不存在")),
        Form("another group's line", "Add", FormStay, 5, QStringLiteral("6,1"),
             QStringLiteral("明细 1 不是组套 肝肾功能 的项目")),
        Form("not a list of numbers", "Add", FormStay, 5, QStringLiteral("6,x"),
             QStringLiteral("申请单明细列表格式不正确")),
        Form("an empty list", "Add", FormStay, 5, QString(), QStringLiteral("申请单明细列表格式不正确")),
        Form("a line twice", "Add", FormStay, 5, QStringLiteral("6,6"), QStringLiteral("明细 6 重复")),
        Form("no check time", "Add", FormStay, 5, QStringLiteral("6"), QStringLiteral("请输入检查时间"), 0,
             QString()),
        Form("without the right", "Add", FormStay, 5, QStringLiteral("6"),
             QStringLiteral("Pro_Hosp_ApplyMaster_Add"), 0, CheckTime, testsupport::Nurse1()),
        Form("the form", "Add", FormStay, 5, QStringLiteral(" 6 , 7 "), {}, 1),
        Form("the same check again", "Check", FormStay, 5, QStringLiteral("6"), {}, -2),
        Form("the same form again", "Add", FormStay, 5, QStringLiteral("6"),
             QStringLiteral("已有申请单“肝肾功能”")),
        Form("the group at another time", "Check", FormStay, 5, QStringLiteral("6"), {}, 0,
             QStringLiteral("2026-03-04 09:30:00")),
        SetSeq("numbers that are not numbers", 1, QStringLiteral("31,x,33,"),
               QStringLiteral("医嘱序号不正确：x")),
        SetSeq("a negative number", 1, QStringLiteral("31,-32,33,"), QStringLiteral("医嘱序号不正确")),
        SetSeq("too few numbers", 1, QStringLiteral("31,32,"),
               QStringLiteral("医嘱序号应有 3 个，收到 2 个")),
        SetSeq("too many numbers", 1, QStringLiteral("31,32,33,34,"),
               QStringLiteral("医嘱序号应有 3 个，收到 4 个")),
        SetSeq("an unknown form", 9, QStringLiteral("31,"), QStringLiteral("申请单 9 不存在")),
        SetSeq("one number per group line", 1, QStringLiteral("31,32,33,"), {}),
        FormCall("executed by the ward", "Pro_Hosp_ApplyMaster_Execute", Doctor(), 1,
                 QStringLiteral("申请单 1 只能由执行科室执行")),
        FormCall("executed by the lab", "Pro_Hosp_ApplyMaster_Execute", Office(QStringLiteral("6001")), 1,
                 {}),
        FormCall("executed twice", "Pro_Hosp_ApplyMaster_Execute", Office(QStringLiteral("6001")), 1,
                 QStringLiteral("申请单 1 已执行")),
        FormCall("an executed form cancelled", "Pro_Hosp_ApplyMaster_Cancel", Doctor(), 1,
                 QStringLiteral("申请单 1 已执行")),
        SetSeq("numbering an executed form", 1, QStringLiteral("41,42,43,"),
               QStringLiteral("申请单 1 已执行")),
        Form("a chest film", "Add", FormStay, 1, QStringLiteral("1"), {}, 2),
        FormCall("cancelled by another office", "Pro_Hosp_ApplyMaster_Cancel", Office(QStringLiteral("6001")),
                 2, QStringLiteral("申请单 2 只能由申请科室或执行科室取消")),
        FormCall("cancelled by the ward", "Pro_Hosp_ApplyMaster_Cancel", Doctor(), 2, {}),
        FormCall("cancelled twice", "Pro_Hosp_ApplyMaster_Cancel", Doctor(), 2,
                 QStringLiteral("申请单 2 已取消")),
        FormCall("a cancelled form executed", "Pro_Hosp_ApplyMaster_Execute", Office(QStringLiteral("6002")),
                 2, QStringLiteral("申请单 2 已取消")),
        Form("the chest film again, after the cancel", "Check", FormStay, 1, QStringLiteral("1"), {}, 0),
        Form("two lab tests", "Add", FormStay, 4, QStringLiteral("4,5"), {}, 3),
    });
    // One of form 3's lines is settled: the lab's cancel reverses only the other.
    m_server->GetDatabase().Exec(
        QStringLiteral("UPDATE Hosp_FeeDetail SET HospFeeID = 'ZY0001' WHERE ApplyID = 3 AND FeeID = 10010"));
    // Runs as its own case list after the UPDATE marks form 3's FeeID 10010 line as settled. The
    // lab's cancel must then leave that line and reverse only the other.
    RunCases({FormCall("cancelled by the lab", "Pro_Hosp_ApplyMaster_Cancel", Office(QStringLiteral("6001")),
                       3, {})});

    // Form 1, executed by jy01, shows ExecSign 1. Forms 2 and 3 were cancelled and show ExecSign 2
    // with the canceller in CancelOpID. The group name and executing office are filled in from the
    // chosen group.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ApplyID, HospID, GroupID, GroupName, ApplyOfficeID, ExecOfficeID, "
                            "ApplySign, ApplyMemo, CheckDate, Amount, ApplyOpID, ExecSign, ExecOpID, "
                            "CancelOpID FROM Hosp_ApplyMaster ORDER BY ApplyID")),
        QStringList(
            {QStringLiteral("1|2026000001|5|肝肾功能|2001|6001|1|空腹|2026-03-03 09:30:00|354.75|ys01|1|"
                            "jy01|"),
             QStringLiteral("2|2026000001|1|胸部正位片|2001|6002|1|空腹|2026-03-03 09:30:00|11.85|ys01|2|"
                            "|ys01"),
             QStringLiteral("3|2026000001|4|血常规+尿常规|2001|6001|1|空腹|2026-03-03 09:30:00|299.59|"
                            "ys01|2||jy01")}));
    // Form 1's two lines carry the numbers 31 and 32 set above. Form 2's line and form 3's
    // unsettled line each gain a -1 reversal with OrigFeeDetailID set, and both the original and
    // the reversal are marked CancelSign 1. The settled 10010 line stays unmarked.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ApplyID, FeeID, Quan, SeqID, OfficeID, ExecOfficeID, CancelSign, "
                            "OrigFeeDetailID <> 0, HospFeeID FROM Hosp_FeeDetail ORDER BY FeeDetailID")),
        QStringList(
            {QStringLiteral("1|10012|1|31|2001|6001|0|0|"), QStringLiteral("1|10013|1|32|2001|6001|0|0|"),
             QStringLiteral("2|10015|1|0|2001|6002|1|0|"), QStringLiteral("2|10015|-1|0|2001|6002|1|1|"),
             QStringLiteral("3|10010|1|0|2001|6001|0|0|ZY0001"), QStringLiteral("3|10011|1|0|2001|6001|1|0|"),
             QStringLiteral("3|10011|-1|0|2001|6001|1|1|")}));

    // The smart audit's view of group 5: every line, in the order the numbers follow.
    Service = QStringLiteral("OzyService_SYB");
    // With Service set to the SYB service, the audit view lists all three of group 5's lines, 6, 7
    // and 8, though form 1 chose only 6 and 7.
    EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Syb_ZNSH_Hosp_Apply"),
                         {{QStringLiteral("FeeGroupID"), 5}, {QStringLiteral("OfficeID"), Ward1}}, Doctor(),
                         QStringLiteral("DetailID")),
              QStringList({QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}));
    // An unknown group gives an empty column rather than a refusal, even without an OfficeID.
    EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Syb_ZNSH_Hosp_Apply"), {{QStringLiteral("FeeGroupID"), 99}},
                         Doctor(), QStringLiteral("DetailID")),
              QStringList());
}

TEST_P(FormsTest, SurgeryOnlyByItsApplicantUntilSubmitted)
{
    LoadFixture({Stays(), {}});
    // A second doctor on the same ward, who may neither change, delete nor submit ys01's
    // application.
    const HarnessCaller other = Doctor(QStringLiteral("ys02"));
    // Builds the insert values. The first accepted insert becomes OperationID 1 and 'a second one'
    // becomes 2, as the read-back shows.
    const auto application = [](const QString& name) {
        // The key is a placeholder the server replaces.
        return testsupport::HarnessValues{{QStringLiteral("OperationID"), 0},
                                          {QStringLiteral("HospID"), FormStay},
                                          {QStringLiteral("OperationName"), name},
                                          {QStringLiteral("DoctorID"), QStringLiteral("ys01")}};
    };
    // The stored row that the update and delete cases address: application 1 with its original
    // name.
    const testsupport::HarnessValues first{{QStringLiteral("OperationID"), 1},
                                           {QStringLiteral("OperationName"), QStringLiteral("阑尾切除术")}};
    // Builds an update or delete case on application 1 with the given caller, values and expected
    // refusal.
    const auto change = [&](std::string name, HarnessCaller caller, HarnessAction action,
                            testsupport::HarnessValues values, const QString& refusal) {
        return testsupport::ChangeCase(std::move(name), std::move(caller), action,
                                       QStringLiteral("Hosp_Operation"), std::move(values), first, refusal,
                                       {});
    };
    const QString rows =
        QStringLiteral("SELECT OperationID, HospID, BedID, PatientName, OperationName, ApplyOpID, "
                       "ApplyOfficeID, OperationSign, SubmitOpID FROM Hosp_Operation ORDER BY "
                       "OperationID");
    // The nurse is refused with a text naming the table. 'moved to another stay' is refused naming
    // the HospID field. After the submit even the applicant is refused, so the later name
    // correction is made on a new, unsubmitted application 2.
    RunCases({
        testsupport::ChangeCase("applied", Doctor(), HarnessAction::Insert, QStringLiteral("Hosp_Operation"),
                                application(QStringLiteral("阑尾切除术")), {}, {}, {}),
        testsupport::ChangeCase("a nurse", testsupport::Nurse1(), HarnessAction::Insert,
                                QStringLiteral("Hosp_Operation"), application(QStringLiteral("清创缝合术")),
                                {}, QStringLiteral("Hosp_Operation"), {}),
        testsupport::ChangeCase("an unknown stay", Doctor(), HarnessAction::Insert,
                                QStringLiteral("Hosp_Operation"),
                                {{QStringLiteral("OperationID"), 0},
                                 {QStringLiteral("HospID"), QStringLiteral("2026000099")},
                                 {QStringLiteral("OperationName"), QStringLiteral("清创缝合术")}},
                                {}, QStringLiteral("住院号 2026000099 不存在"), {}),
        change("changed by another doctor", other, HarnessAction::Update,
               {{QStringLiteral("OperationName"), QStringLiteral("胆囊切除术")}},
               QStringLiteral("手术申请 1 只能由申请人修改或删除")),
        change("deleted by another doctor", other, HarnessAction::Delete, {},
               QStringLiteral("手术申请 1 只能由申请人修改或删除")),
        change("moved to another stay", Doctor(), HarnessAction::Update,
               {{QStringLiteral("HospID"), QStringLiteral("2026000004")}}, QStringLiteral("HospID")),
        Submit("submitted by another doctor", other, 1, QStringLiteral("手术申请 1 只能由申请人提交")),
        Submit("an unknown application", Doctor(), 9, QStringLiteral("手术申请 9 不存在")),
        Submit("submitted", Doctor(), 1, {}),
        Submit("submitted twice", Doctor(), 1, QStringLiteral("手术申请 1 已提交")),
        change("changed after the submit", Doctor(), HarnessAction::Update,
               {{QStringLiteral("OperationName"), QStringLiteral("胆囊切除术")}},
               QStringLiteral("手术申请 1 已提交，不能修改或删除")),
        change("deleted after the submit", Doctor(), HarnessAction::Delete, {},
               QStringLiteral("手术申请 1 已提交，不能修改或删除")),
        testsupport::ChangeCase("a second one", Doctor(), HarnessAction::Insert,
                                QStringLiteral("Hosp_Operation"), application(QStringLiteral("清创缝合术")),
                                {}, {}, {}),
        testsupport::ChangeCase("its name corrected", Doctor(), HarnessAction::Update,
                                QStringLiteral("Hosp_Operation"),
                                {{QStringLiteral("OperationName"), QStringLiteral("清创术")}},
                                {{QStringLiteral("OperationID"), 2},
                                 {QStringLiteral("OperationName"), QStringLiteral("清创缝合术")}},
                                {}, {}),
    });
    // BedID 05 and the patient's name are copied from the stay. Application 1 is submitted, with
    // OperationSign 1 and SubmitOpID ys01. Application 2 keeps sign 0 and carries its corrected
    // name.
    EXPECT_EQ(Rows(rows), QStringList({QStringLiteral("1|2026000001|05|张三|阑尾切除术|ys01|2001|1|ys01"),
                                       QStringLiteral("2|2026000001|05|张三|清创术|ys01|2001|0|")}));
    // The applicant deletes the unsubmitted application 2, which leaves only the submitted one.
    RunCases({testsupport::ChangeCase("withdrawn", Doctor(), HarnessAction::Delete,
                                      QStringLiteral("Hosp_Operation"), {},
                                      {{QStringLiteral("OperationID"), 2}}, {}, {})});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Hosp_Operation")), QStringList{QStringLiteral("1")});
}

// Both tests run once per database kind.
INSTANTIATE_TEST_SUITE_P(Db, FormsTest,
                         ::testing::Values(ozyserver::DatabaseKind::SQLite,
                                           ozyserver::DatabaseKind::PostgreSQL));

} // namespace hosppharmacytest
