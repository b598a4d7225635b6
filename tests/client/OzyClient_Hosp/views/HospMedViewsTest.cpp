// The pharmacy's dispensing screen, the dispensing query, the ward's pending medicine and the
// dispensing-list operation over the recording data service: the bill's id text, what a refusal
// leaves, the business choice, the parameters each list is queried with, and what the list
// operation prints from each of its hosts.

#include "tests/client/OzyClient_Hosp/views/HospWardFixture.h"

#include "client/OzyClient_Hosp/views/HospMedViews.h"

#include "platform/rtl/DateTime.h"
#include "platform/widgets/controls/Editors.h"

#include <QComboBox>

namespace hospmedtest {

using hospfix::HospWardFixture;
using hospfix::PrintedReport;
using hospfix::WithParams;

using da::TDADataType;
using fake::Field;

// Exercises the inpatient dispensing screen, its one-day query, the ward's pending-medicine list
// and the dispensing-list operation against a fake data service that records procedure calls,
// fetch parameters, logs, events and prints. SetUp adds the pending-line table and the day-list
// table with their parameters, makes the user the pharmacy 4002, makes every execute call answer
// ApplyID 345, and hooks a notice recorder into the service; TearDown unhooks it before the base
// fixture tears down. Helpers build rows, open and query a screen, read back the last fetch's
// parameters, find an operation by flag and count ticked rows. Each test arranges rows, drives a
// view, then checks what was sent, notified, logged and printed.
const QString kToExecute = QStringLiteral("Pro_Hosp_Med_ToExecute");
const QString kDayList = QStringLiteral("Hosp_Med_DayList");
const QString kMedExecute = QStringLiteral("Pro_Hosp_Med_Execute");
// Every line built by Line carries this number, and tests type it into the number edit to see it
// come back as the HospID parameter.
const QString kHospID = QStringLiteral("2026000011");

// A pending line: FeeDetailID, HospID, ticked (SelectFlag is 0 or 1, as the server sends it).
QVector<rtl::Variant> Line(int AFeeDetailID, bool ATicked)
{
    // Values are positional and follow the field order of the pending table in SetUp, so
    // reordering those fields breaks every row.
    return {AFeeDetailID, kHospID, QStringLiteral("阿莫西林胶囊"), 2.0, ATicked ? 1 : 0};
}

// A dispensing bill: ApplyID, ward, hand-in.
QVector<rtl::Variant> Bill(int AApplyID, const QString& AOfficeID, int ABalanceID)
{
    // Positional, in the day-list field order: ApplyID, ApplyOfficeID, BalanceID, OpName.
    return {AApplyID, AOfficeID, ABalanceID, QStringLiteral("王五")};
}

// Records the dispensing notices and the executed orders.
class FakeNotice : public IDIHHospAdviceMedExec
{
public:
    // One entry per notice, formatted so tests can compare whole lists, e.g. "MedExecuted 2001
    // 345".
    QStringList Calls;
    void MedExecuted(const QString& ApplyOfficeID, int ApplyID) override
    {
        Calls << QStringLiteral("MedExecuted %1 %2").arg(ApplyOfficeID).arg(ApplyID);
    }
};

class HospMedViewsTest : public HospWardFixture
{
protected:
    void SetUp() override
    {
        HospWardFixture::SetUp();
        // A failed base setup stops here, so no tables are added to a half-built fixture.
        if (HasFatalFailure())
            return;
        // The pending table: FeeDetailID is the key, its attributes give two businesses and the
        // multi-select field, and its parameters are the ones the screens fill and the tests read
        // back.
        AddTable(
            WithParams(fake::Table(kToExecute,
                                   {Field(QStringLiteral("FeeDetailID"), TDADataType::datInteger, 0, true),
                                    Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                                    Field(QStringLiteral("FeeName"), TDADataType::datWideString, 40),
                                    Field(QStringLiteral("Quan"), TDADataType::datFloat),
                                    Field(QStringLiteral("SelectFlag"), TDADataType::datInteger)},
                                   {QStringLiteral("BusinessItems=发药,退药"),
                                    QStringLiteral("MultiSelectField=SelectFlag")}),
                       {{QStringLiteral("BeginDate"), TDADataType::datDateTime},
                        {QStringLiteral("EndDate"), TDADataType::datDateTime},
                        {QStringLiteral("HospID"), TDADataType::datString},
                        {QStringLiteral("BusinessType"), TDADataType::datInteger},
                        {QStringLiteral("ApplyOfficeID"), TDADataType::datString},
                        {QStringLiteral("ExecOfficeID"), TDADataType::datString},
                        {QStringLiteral("OpID"), TDADataType::datString}}));
        // The day list names the bill report through ReporterNames; the dispensing test expects
        // exactly that report to print.
        AddTable(WithParams(fake::Table(kDayList,
                                        {Field(QStringLiteral("ApplyID"), TDADataType::datInteger, 0, true),
                                         Field(QStringLiteral("ApplyOfficeID"), TDADataType::datString, 8),
                                         Field(QStringLiteral("BalanceID"), TDADataType::datInteger),
                                         Field(QStringLiteral("OpName"), TDADataType::datWideString, 20)},
                                        {QStringLiteral("ReporterNames=住院发药单.fr3")}),
                            {{QStringLiteral("BeginDate"), TDADataType::datDateTime},
                             {QStringLiteral("EndDate"), TDADataType::datDateTime},
                             {QStringLiteral("ExecOfficeID"), TDADataType::datString}}));
        // The user is the inpatient pharmacy's.
        User()->SetOfficeID(QStringLiteral("4002"));
        // Every execute call answers ApplyID 345, which the notice, the log line and the bill
        // print then carry.
        procs.Answers[kMedExecute] = {{QStringLiteral("ApplyID"), QStringLiteral("345")}};
        // The service keeps a pointer to this member; TearDown clears it so the service holds
        // nothing of the test afterwards.
        service->DIHHospAdviceMedExec = &notice;
    }
    void TearDown() override
    {
        if (service)
            service->DIHHospAdviceMedExec = nullptr;
        HospWardFixture::TearDown();
    }

public:
    // The table attribute "BusinessItems" as the server would give it.
    void SetBusinessItems(const QString& AItems)
    {
        // Both the fixture's schema and each adapter's schema are changed, so they agree on the
        // business items before a view is created.
        auto set = [&AItems](da::TDASchema& ASchema) {
            for (da::TDASchemaTable& t : ASchema.Tables)
                if (t.Name == kToExecute)
                    t.CustomAttributes.SetValues(QStringLiteral("BusinessItems"), AItems);
        };
        set(schema);
        for (auto& [name, adapter] : adapters)
            set(adapter->schema);
    }
    // The dispensing screen on the first ward, over these lines.
    TcvHospMedExec* MedExec(std::vector<QVector<rtl::Variant>> ALines)
    {
        // Rows are set before the view opens because DataQuery fetches them right after.
        SetRows(kToExecute, std::move(ALines));
        auto* view = View<TcvHospMedExec>(QStringLiteral("hosp_med_exec"));
        // A null view is passed back untouched; callers assert on it.
        if (view)
            view->DataQuery();
        return view;
    }
    // The parameters the last fetch of a table carried, as "name=value".
    QString Param(const QString& ATable, const QString& AName)
    {
        // Names match case-insensitively. A missing parameter gives "(none)", unlike a present but
        // empty one, which gives QString(): after a query with a blank number field HospID
        // compares equal to QString().
        const da::TDAParams& params = adapters[QStringLiteral("OzyService_Hosp")]->paramsOf[ATable];
        for (int i = 0; i < params.Count(); ++i)
            if (params.Items(i).Name.compare(AName, Qt::CaseInsensitive) == 0)
                return rtl::VarToStr(params.Items(i).Value);
        return QStringLiteral("(none)");
    }
    rtl::Variant ParamValue(const QString& ATable, const QString& AName)
    {
        // Same lookup, returning the raw Variant so dates and numbers keep their type; a missing
        // parameter gives an empty Variant.
        const da::TDAParams& params = adapters[QStringLiteral("OzyService_Hosp")]->paramsOf[ATable];
        for (int i = 0; i < params.Count(); ++i)
            if (params.Items(i).Name.compare(AName, Qt::CaseInsensitive) == 0)
                return params.Items(i).Value;
        return {};
    }
    // The dispensing-list operation registered for this host kind.
    TOperationHospMedExec* ListOperation(int AFlag)
    {
        TOperations* operations = AppCore->Operations();
        // Returns the first registered TOperationHospMedExec with the asked flag, or null when
        // none matches.
        for (int i = 0; i < operations->Count(); ++i)
            if (auto* op = qobject_cast<TOperationHospMedExec*>(operations->Items(i));
                op && op->Flag() == AFlag)
                return op;
        return nullptr;
    }
    // "name=value" of every parameter of the n-th print.
    QStringList PrintParams(std::size_t n) const
    {
        QStringList out;
        const PrintedReport& p = printed.at(n);
        // Walks Names and pairs each with Values at the same index, e.g. "ApplyID=345".
        for (int i = 0; i < p.Names.size(); ++i)
            out << rtl::VarToStr(p.Names[i]) + QLatin1Char('=') + rtl::VarToStr(p.Values[i]);
        return out;
    }
    static int TickedCount(TCustomData* AData)
    {
        int n = 0;
        // The cursor is bookmarked and restored afterwards, so counting does not move the view's
        // current row; the bookmark is then freed.
        const da::TBookmark mark = AData->GetBookmark();
        for (AData->First(); !AData->Eof(); AData->Next())
            n += AData->AsBoolean(QStringLiteral("SelectFlag")) ? 1 : 0;
        AData->GotoBookmark(mark);
        AData->FreeBookmark(mark);
        return n;
    }

    FakeNotice notice;
};

TEST_F(HospMedViewsTest, DispensingSendsTheTickedIdsAsOneRootTextThenNotifiesLogsAndPrintsTheBill)
{
    // Table order is 11, 13, 12 with 13 unticked, so the id text lists 11 then 12.
    TcvHospMedExec* view = MedExec({Line(11, true), Line(13, false), Line(12, true)});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->CurrentOfficeID(), QStringLiteral("2001"));
    view->NumberEdit()->SetText(kHospID);
    Forget();
    // The confirmation is answered Yes; the second test shows that No stops the execution.
    AnswerQuestion(true);
    view->ExecuteBusiness();

    ASSERT_EQ(Sent(), QStringList{kMedExecute});
    EXPECT_EQ(Input(0, QStringLiteral("DetailIDList")),
              QStringLiteral("<root>\r\n<id>11</id>\r\n<id>12</id>\r\n</root>\r\n"))
        << "ticked lines in table order, each line ended by CR LF";
    EXPECT_EQ(Input(0, QStringLiteral("ApplyOfficeID")), QStringLiteral("2001"));
    EXPECT_EQ(Input(0, QStringLiteral("ExecOfficeID")), QStringLiteral("4002"));
    // "0" is the first business, the one selected by default.
    EXPECT_EQ(Input(0, QStringLiteral("BusinessType")), QStringLiteral("0"));
    // IdList holds the same text split into its four lines, without the CR LF endings.
    EXPECT_EQ(view->IdList(), (QStringList{QStringLiteral("<root>"), QStringLiteral("<id>11</id>"),
                                           QStringLiteral("<id>12</id>"), QStringLiteral("</root>")}));
    // The notice carries the ward 2001 and the ApplyID 345 from the procedure's answer.
    EXPECT_EQ(notice.Calls, QStringList{QStringLiteral("MedExecuted 2001 345")});
    // The log entry is the info message type, then 1, then the success text with the ApplyID.
    EXPECT_TRUE(logged.contains(QStringLiteral("%1|1|业务执行成功.\r\n业务单号:345").arg(int(mtInfo))))
        << logged.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].Report, QStringLiteral("住院发药单.fr3"));
    EXPECT_EQ(PrintParams(0), QStringList{QStringLiteral("ApplyID=345")});
    EXPECT_TRUE(printed[0].Preview);
    EXPECT_TRUE(printed[0].Printer.isEmpty()) << "the default printer";
    // The procedure runs before the bill prints.
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("proc ") + kMedExecute, QStringLiteral("print 住院发药单.fr3")}));
    // After success the number is cleared and the list fetched again, so HospID goes out empty.
    EXPECT_TRUE(view->NumberEdit()->Text().isEmpty());
    EXPECT_EQ(Param(kToExecute, QStringLiteral("HospID")), QString()) << "queried again without the number";
}

TEST_F(HospMedViewsTest, NothingTickedOrNoAnswerNeverReachesTheServer)
{
    TcvHospMedExec* view = MedExec({Line(11, false), Line(12, false)});
    ASSERT_NE(view, nullptr);
    Forget();
    AnswerQuestion(true);
    // With nothing ticked ExecuteBusiness throws with the selection message and sends nothing.
    try {
        view->ExecuteBusiness();
        ADD_FAILURE() << "an empty selection must fail";
    } catch (const std::exception& e) {
        EXPECT_EQ(rtl::ExceptionMessage(e), QStringLiteral("请选择执行项目"));
    }
    EXPECT_TRUE(Sent().isEmpty());

    // An empty list as well.
    SetRows(kToExecute, {});
    view->DataQuery();
    AnswerQuestion(true);
    EXPECT_THROW(view->ExecuteBusiness(), std::exception);
    EXPECT_TRUE(Sent().isEmpty());

    SetRows(kToExecute, {Line(11, true)});
    view->DataQuery();
    // Answering No returns without throwing, and nothing is sent, printed or notified.
    AnswerQuestion(false);
    view->ExecuteBusiness();
    EXPECT_TRUE(Sent().isEmpty()) << "No ends it";
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(notice.Calls.isEmpty());
}

TEST_F(HospMedViewsTest, ARefusedBillKeepsTheTicksAndNeitherNotifiesNorLogsNorPrints)
{
    TcvHospMedExec* view = MedExec({Line(11, true), Line(12, true), Line(13, false)});
    ASSERT_NE(view, nullptr);
    view->NumberEdit()->SetText(kHospID);
    Forget();
    // The fake procedure refuses with a database error class and message, so ExecuteBusiness
    // throws.
    procs.RefusalClass = QStringLiteral("EDatabaseError");
    procs.Refusal = QStringLiteral("库存不足: 阿莫西林胶囊");
    AnswerQuestion(true);
    EXPECT_THROW(view->ExecuteBusiness(), std::exception);
    // The call was made once; the refusal leaves the two ticks, the three rows and the number as
    // they were.
    EXPECT_EQ(Sent(), QStringList{kMedExecute});
    EXPECT_EQ(TickedCount(view->ViewData()), 2);
    EXPECT_EQ(view->ViewData()->RecordCount(), 3) << "not queried again";
    EXPECT_EQ(view->NumberEdit()->Text(), kHospID);
    EXPECT_TRUE(notice.Calls.isEmpty());
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

TEST_F(HospMedViewsTest, TheBusinessChoiceShowsOnlyForMoreThanOneBusinessAndIsTheBusinessType)
{
    struct Case
    {
        const char* Items;
        bool Shown;
        QStringList Businesses;
    };
    // Two businesses put the choice on the form; one leaves the combo filled but with no form
    // item.
    const Case cases[] = {
        {"发药,退药", true, {"发药", "退药"}},
        {"发药", false, {"发药"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Items);
        SetBusinessItems(QString::fromUtf8(c.Items));
        // The Param checks below rely on the view having queried when it was created, since
        // neither case calls DataQuery first.
        SetRows(kToExecute, {Line(11, true)});
        // Owned here so each case's view is destroyed before the next case builds its own.
        std::unique_ptr<TcvHospMedExec> view(CreateView<TcvHospMedExec>(nullptr));
        QStringList items;
        for (int i = 0; i < view->BusinessBox()->count(); ++i)
            items << view->BusinessBox()->itemText(i);
        EXPECT_EQ(items, c.Businesses);
        EXPECT_EQ(view->BusinessBox()->currentIndex(), 0);
        EXPECT_EQ(view->BusinessItem() != nullptr, c.Shown);
        if (c.Shown) {
            EXPECT_EQ(view->BusinessItem()->Caption(), QStringLiteral("业务:"));
            // Switching to the second business queries again with BusinessType 1, and executing
            // then sends 1 too.
            view->BusinessBox()->setCurrentIndex(1);
            EXPECT_EQ(Param(kToExecute, QStringLiteral("BusinessType")), QStringLiteral("1"))
                << "a new business queries again";
        } else {
            EXPECT_EQ(Param(kToExecute, QStringLiteral("BusinessType")), QStringLiteral("0"));
        }
        Forget();
        AnswerQuestion(true);
        view->ExecuteBusiness();
        // The sent business type is the combo's index: 1 after the switch, 0 with the single
        // business.
        EXPECT_EQ(Input(0, QStringLiteral("BusinessType")),
                  c.Shown ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(HospMedViewsTest, TheDispensingScreenQueriesItsPeriodWardNumberAndPharmacy)
{
    TcvHospMedExec* view = MedExec({Line(11, true)});
    ASSERT_NE(view, nullptr);
    const QDate today = QDate::currentDate();
    // The period starts yesterday at midnight and ends tomorrow; only the end's date is checked.
    EXPECT_EQ(view->BeginDate(), QDateTime(today.addDays(-1), QTime(0, 0)));
    EXPECT_EQ(view->EndDate().date(), today.addDays(1));
    EXPECT_EQ(view->OfficeView()->ViewGroup()->Caption(), QStringLiteral("住院科室"));
    EXPECT_EQ(view->OfficeView()->GetVisibleFields(), QStringLiteral("OfficeName")) << "the wards by name";
    EXPECT_TRUE(view->PreviewBox()->Checked());
    EXPECT_EQ(view->PreviewBox()->text(), QStringLiteral("打印预览 "));
    EXPECT_EQ(view->MultiSelectField(), QStringLiteral("SelectFlag"));

    view->NumberEdit()->SetText(kHospID);
    // Picking ward 2002 makes the next query carry it as ApplyOfficeID, together with the typed
    // number, the user's pharmacy 4002 and OpID 0101.
    ASSERT_TRUE(view->OfficeView()->ViewData()->Locate(QStringLiteral("OfficeID"), QStringLiteral("2002")));
    view->DataQuery();
    EXPECT_EQ(Param(kToExecute, QStringLiteral("ApplyOfficeID")), QStringLiteral("2002"));
    EXPECT_EQ(Param(kToExecute, QStringLiteral("HospID")), kHospID);
    EXPECT_EQ(Param(kToExecute, QStringLiteral("ExecOfficeID")), QStringLiteral("4002"));
    EXPECT_EQ(Param(kToExecute, QStringLiteral("OpID")), QStringLiteral("0101"));
    EXPECT_EQ(rtl::VarToDateTime(ParamValue(kToExecute, QStringLiteral("BeginDate"))).date(),
              today.addDays(-1));

    // The unticked preview box prints without preview.
    view->PreviewBox()->SetChecked(false);
    AnswerQuestion(true);
    view->ExecuteBusiness();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_FALSE(printed[0].Preview);
}

TEST_F(HospMedViewsTest, TheDispensingQueryAsksForTheDayToTheNextDayOfTheUsersPharmacy)
{
    auto* view = View<TcvHospMedExecQuery>(QStringLiteral("hosp_med_exec_query"));
    ASSERT_NE(view, nullptr);
    // With the end date hidden, the query covers a single day.
    EXPECT_FALSE(view->EndDateItem()->Visible()) << "one date only";
    EXPECT_EQ(view->BeginDate().date(), QDate::currentDate());
    const QDate day(2026, 5, 6);
    view->SetBeginDate(QDateTime(day, QTime(0, 0)));
    view->DataQuery();
    // The begin goes out as a date time, the end as a date serial of the next midnight: for May 6,
    // the serial of May 7 00:00, hence the double compare.
    EXPECT_EQ(rtl::VarToDateTime(ParamValue(kDayList, QStringLiteral("BeginDate"))),
              QDateTime(day, QTime(0, 0)));
    EXPECT_DOUBLE_EQ(rtl::VarToFloat(ParamValue(kDayList, QStringLiteral("EndDate"))),
                     rtl::DateTimeToSerial(QDateTime(day.addDays(1), QTime(0, 0))))
        << "the next day, as a date serial";
    EXPECT_EQ(Param(kDayList, QStringLiteral("ExecOfficeID")), QStringLiteral("4002"));
}

TEST_F(HospMedViewsTest, TheDispensingQueryOpensAHandInsBillsAndPrintsOnlyWithRows)
{
    SetRows(kDayList, {Bill(345, QStringLiteral("2001"), 7), Bill(346, QStringLiteral("2002"), 8),
                       Bill(347, QStringLiteral("2001"), 7)});
    auto* view = View<TcvHospMedExecQuery>(QStringLiteral("hosp_med_exec_query"));
    ASSERT_NE(view, nullptr);
    // Hand-in 7 keeps bills 345 and 347, so 2 rows and printable; hand-in 9 matches none, so 0
    // rows and nothing to print.
    view->DoExecute(hospcmd::ExecOpenByBalanceID, {7});
    EXPECT_EQ(view->ViewData()->RecordCount(), 2);
    EXPECT_TRUE(view->CanPrint());
    view->DoExecute(hospcmd::ExecOpenByBalanceID, {9});
    EXPECT_EQ(view->ViewData()->RecordCount(), 0);
    EXPECT_FALSE(view->CanPrint()) << "an empty list prints nothing";

    // The custom command hides the form's toolbar group.
    view->DoExecute(iOperationCommand_Custom, {});
    EXPECT_FALSE(view->FormView()->ToolBarGroup()->Visible());
}

TEST_F(HospMedViewsTest, TheWardsPendingMedicineIsBusinessFiveOfTheUsersWardFromEveryPharmacy)
{
    // The user moves to ward 2001, which then goes out as ApplyOfficeID.
    User()->SetOfficeID(QStringLiteral("2001"));
    SetRows(kToExecute, {Line(11, true)});
    auto* view = View<TcvHospOfficeMed>(QStringLiteral("hosp_office_med"));
    ASSERT_NE(view, nullptr);
    const QDate today = QDate::currentDate();
    // This list's period runs from two days back to two days ahead.
    EXPECT_EQ(view->BeginDate().date(), today.addDays(-2));
    EXPECT_EQ(view->EndDate().date(), today.addDays(2));
    view->DataQuery();
    // BusinessType is 5, ExecOfficeID and HospID go out empty, so no single pharmacy or number
    // narrows the list.
    const rtl::Variant business = ParamValue(kToExecute, QStringLiteral("BusinessType"));
    EXPECT_EQ(rtl::VarToInt(business), 5);
    EXPECT_EQ(Param(kToExecute, QStringLiteral("ApplyOfficeID")), QStringLiteral("2001"));
    EXPECT_EQ(Param(kToExecute, QStringLiteral("ExecOfficeID")), QString());
    EXPECT_EQ(Param(kToExecute, QStringLiteral("HospID")), QString());
    // Without a multi-select field the SelectFlag column is hidden.
    EXPECT_TRUE(view->MultiSelectField().isEmpty()) << "a list to read";
    EXPECT_FALSE(view->ViewData()->FieldByName(QStringLiteral("SelectFlag"))->Visible());
}

TEST_F(HospMedViewsTest, TheListOperationPrintsWhatEachHostShowsAndNothingFromAnEmptyList)
{
    struct Case
    {
        const char* Name;
        int Flag;
        std::function<void(HospMedViewsTest&)> Host; // opens the host, or empties its list
        QStringList Expected;                        // the print's values, none when nothing prints
    };
    const QDate today = QDate::currentDate();
    // Expected dates pass through VarToStr, the same conversion the loop below applies to the
    // printed values, so the formats match.
    const QString yesterday = rtl::VarToStr(QDateTime(today.addDays(-1), QTime(0, 0)));
    const QString tomorrow = rtl::VarToStr(QDateTime(today.addDays(1), QTime(0, 0)));
    const QString day = rtl::VarToStr(QDateTime(today, QTime(0, 0)));
    const Case cases[] = {
        {"dispensing, two ticked",
         0x200003,
         [](HospMedViewsTest& t) {
             t.MedExec({Line(11, true), Line(13, false), Line(12, true)});
         },
         {"0", "11,12", "2001", "4002", "", "2001", "0101", "0", yesterday, tomorrow}},
        {"dispensing, empty list", 0x200003, [](HospMedViewsTest& t) { t.MedExec({}); }, {}},
        {"dispensing query, on a bill",
         0x800003,
         [](HospMedViewsTest& t) {
             t.SetRows(kDayList,
                       {Bill(345, QStringLiteral("2002"), 0), Bill(346, QStringLiteral("2001"), 0)});
             t.View<TcvHospMedExecQuery>(QStringLiteral("hosp_med_exec_query"))->DataQuery();
         },
         {"345", "", "2002", "4002", "", "2002", "0101", "0", day, day}},
        {"dispensing query, empty list",
         0x800003,
         [](HospMedViewsTest& t) {
             t.SetRows(kDayList, {});
             t.View<TcvHospMedExecQuery>(QStringLiteral("hosp_med_exec_query"))->DataQuery();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The host is opened or emptied first, since the operation prints what the host currently
        // shows.
        c.Host(*this);
        TOperationHospMedExec* op = ListOperation(c.Flag);
        ASSERT_NE(op, nullptr);
        // Prints made while opening the host are dropped, so only the operation's print is
        // checked.
        printed.clear();
        // The notify command prints the list; an empty host list prints nothing.
        op->Execute(iOperationCommand_Notify, {});
        if (c.Expected.isEmpty()) {
            EXPECT_TRUE(printed.empty());
            continue;
        }
        ASSERT_EQ(printed.size(), 1u);
        // This is the list report, not the bill report that dispensing prints.
        EXPECT_EQ(printed[0].Report, QStringLiteral("住院摆药单.fr3"));
        EXPECT_TRUE(printed[0].Preview);
        QStringList values;
        for (const rtl::Variant& v : printed[0].Values)
            values << rtl::VarToStr(v);
        EXPECT_EQ(values, c.Expected);
    }
}

TEST_F(HospMedViewsTest, TheListOperationsActionsPrintLongTermAndTemporaryOrdersAndCommandThreeAll)
{
    MedExec({Line(11, true)});
    TOperationHospMedExec* op = ListOperation(0x200003);
    ASSERT_NE(op, nullptr);
    QStringList captions;
    for (QAction* action : op->Actions()->ToList())
        captions << action->text();
    // Exactly two actions, in this order.
    ASSERT_EQ(captions, (QStringList{QStringLiteral("定期医嘱摆药单"), QStringLiteral("临时医嘱摆药单")}));
    // The first action prints with value 7 set to 1, the second with 2, and the notify command
    // with 0.
    op->Actions()->ToList().at(0)->trigger();
    op->Actions()->ToList().at(1)->trigger();
    op->Execute(iOperationCommand_Notify, {});
    QStringList types;
    for (const PrintedReport& p : printed)
        types << rtl::VarToStr(p.Values.value(7));
    EXPECT_EQ(types, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")}));
}

} // namespace hospmedtest
