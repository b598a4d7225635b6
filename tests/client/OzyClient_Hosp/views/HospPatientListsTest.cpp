// The three inpatient lists against the reference server's demo data on both databases: which
// canned query each entry runs with which value and period (the centre's date buttons through
// the whole end day), the office chooser reloading the admission list, the ward list on the
// service's shared patient data with the form fields of the user's kind, and the double click
// running the ward's first command for the list.

#include "tests/client/OzyClient_Hosp/views/HospViewFixture.h"

#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"

#include "framework/App_Common/views/ViewOperation.h"

#include "platform/widgets/controls/Editors.h"

#include <QDate>

#include <functional>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// A ward command that only writes down what it was asked.
class RecordingOperation : public TBaseOperation
{
public:
    // Order code and flag are the values the double-click test ranks and filters by; the operation
    // is made visible so it is not hidden before any access check.
    RecordingOperation(const QString& id, const QString& order, int flag) : TBaseOperation(id)
    {
        SetOrder(order);
        SetFlag(flag);
        SetVisible(true);
    }
    // One entry per call: the command ID, and the first parameter when it is an object, else null.
    QList<QPair<int, QObject*>> calls;

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override
    {
        // A call with no parameters, or whose first parameter is not an object, is still recorded,
        // with null in place of the object.
        calls.append({CommandID, Param.isEmpty() || !rtl::VarIsObject(Param.at(0))
                                     ? nullptr
                                     : rtl::VarToObject(Param.at(0))});
        return {};
    }
};

// The parameters of the last canned query a data set ran; all four fields must match for equality.
struct Query
{
    int id = 0;
    QString value;
    // Dates only: LastQuery drops the time, so an end-of-period boundary shows as a plain day.
    QDate begin, end;
    bool operator==(const Query& o) const
    {
        return id == o.id && value == o.value && begin == o.begin && end == o.end;
    }
};

// Lets gtest print both Query values on a failed EXPECT_EQ, with dates in ISO form.
std::ostream& operator<<(std::ostream& os, const Query& q)
{
    return os << "QueryID " << q.id << " Value '" << q.value.toStdString() << "' "
              << q.begin.toString(Qt::ISODate).toStdString() << ".."
              << q.end.toString(Qt::ISODate).toStdString();
}

// Reads the data set's QueryID, Value, BeginDate and EndDate parameters, converting each variant;
// the date parameters keep only their date part.
Query LastQuery(TCustomData* data)
{
    return {rtl::VarToInt(data->ParamValue(QStringLiteral("QueryID"))),
            rtl::VarToStr(data->ParamValue(QStringLiteral("Value"))),
            rtl::VarToDateTime(data->ParamValue(QStringLiteral("BeginDate"))).date(),
            rtl::VarToDateTime(data->ParamValue(QStringLiteral("EndDate"))).date()};
}

// Walks the data set from First to Eof, so it moves the cursor and leaves it at the end.
QStringList Column(TCustomData* data, const QString& field)
{
    QStringList values;
    for (data->First(); !data->Eof(); data->Next())
        values << data->AsString(field);
    return values;
}

// Parameterised by the database kind through HospViewFixture; each test runs once per backend
// listed at the end.
class HospPatientListsTest : public HospViewFixture
{
};

// The March 2026 period set on the centre in the first test.
const QDate kBegin(2026, 3, 1);
const QDate kEnd(2026, 3, 31);

} // namespace

TEST_P(HospPatientListsTest, EachEntryOfTheCentreRunsItsQueryWithItsPeriod)
{
    ASSERT_TRUE(LogIn(AdmissionClerk));
    auto* centre = OpenView<TcvHospCenter>(QStringLiteral("hosp_center"));
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->PeriodGroup()->Visible());
    EXPECT_EQ(centre->QueryAction()->text(), QStringLiteral("查询"));
    EXPECT_EQ(centre->InDateAction()->text(), QStringLiteral("按入院日期查"));
    EXPECT_EQ(centre->OutDateAction()->text(), QStringLiteral("按出院日期查"));
    // Both ends are set at midnight; the date buttons' queries extend the end by one day.
    centre->SetBeginDate(QDateTime(kBegin, QTime(0, 0)));
    centre->SetEndDate(QDateTime(kEnd, QTime(0, 0)));
    struct Case
    {
        const char* name;
        QString typed;
        std::function<void()> run;
        Query expected;
    };
    // The query action sends QueryID 2 with the period as set; the admission-date and
    // discharge-date buttons send QueryID 3 and 4 with the end moved on a day (31 March becomes 1
    // April), covering the whole end day.
    const Case cases[] = {
        {"query action",
         QStringLiteral("张"),
         [&] { centre->QueryAction()->trigger(); },
         {2, QStringLiteral("张"), kBegin, kEnd}},
        {"by admission date",
         QStringLiteral("李"),
         [&] { centre->InDateAction()->trigger(); },
         {3, QStringLiteral("李"), kBegin, kEnd.addDays(1)}},
        {"by discharge date",
         QString(),
         [&] { centre->OutDateAction()->trigger(); },
         {4, QString(), kBegin, kEnd.addDays(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The typed text is set before each run; the discharge case leaves it empty, and an empty
        // Value is expected.
        centre->NumberEdit()->SetText(c.typed);
        c.run();
        EXPECT_EQ(LastQuery(centre->ViewData()), c.expected);
        // An active table shows the query actually ran, not just that its parameters were set.
        EXPECT_TRUE(centre->ViewData()->Table()->Active());
    }
    // A double click opens nothing in the centre.
    EXPECT_FALSE(static_cast<bool>(centre->OnDoubleClickView));
}

TEST_P(HospPatientListsTest, TheCentreFindsAPatientByNumberOrNameStartAtAnyDate)
{
    ASSERT_TRUE(LogIn(AdmissionClerk));
    // The first HospID in order; its patient's name is fetched next for the name search.
    const QString hospID = Text(QStringLiteral("SELECT HospID FROM Hosp_Patient ORDER BY HospID"));
    const QString name =
        Text(QStringLiteral("SELECT PatientName FROM Hosp_Patient WHERE HospID = '%1'").arg(hospID));
    ASSERT_FALSE(hospID.isEmpty());
    auto* centre = OpenView<TcvHospCenter>(QStringLiteral("hosp_center"));
    ASSERT_NE(centre, nullptr);
    // A period far from every stay: QueryID 2 ignores it.
    centre->SetBeginDate(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    centre->SetEndDate(QDateTime(QDate(2001, 1, 2), QTime(0, 0)));
    // Searched once by the full number and once by the first character of the name.
    for (const QString& typed : {hospID, name.left(1)}) {
        SCOPED_TRACE(typed.toStdString());
        centre->NumberEdit()->SetText(typed);
        centre->DataQuery();
        const QStringList numbers = Column(centre->ViewData(), QStringLiteral("HospID"));
        EXPECT_TRUE(numbers.contains(hospID));
        for (const QString& listedName : Column(centre->ViewData(), QStringLiteral("PatientName")))
            EXPECT_TRUE(listedName == typed || listedName.startsWith(typed) || numbers == QStringList{typed});
    }
}

TEST_P(HospPatientListsTest, TheAdmissionListQueriesTheTypedNumberElseTheChosenWard)
{
    ASSERT_TRUE(LogIn(AdmissionClerk));
    auto* list = OpenView<TcvHospPatientInOut>(QStringLiteral("hosp_patient_inout"));
    ASSERT_NE(list, nullptr);
    // The office chooser's data is open right after the view opens, before any query.
    ASSERT_TRUE(list->OfficeData()->Table()->Active()) << "the chooser opens at once";
    TcdHospPatient* patients = list->GetPatient();
    ASSERT_NE(patients, nullptr);
    EXPECT_NE(patients, OzyHospService->GetHospPatient()) << "the list has a data of its own";
    // The admission list's queries are expected to use today as both ends of the period.
    const QDate today = QDate::currentDate();

    struct Case
    {
        const char* name;
        QString typed;
        QString ward;
        std::function<void()> run;
        Query expected;
    };
    // A typed number gives QueryID 2 with that number; an empty edit falls back to QueryID 1 with
    // the chosen ward; the custom command passes its own number, even though the edit is empty.
    const Case cases[] = {
        {"typed number",
         QStringLiteral("2026000001"),
         QStringLiteral("2001"),
         [&] { list->DataQuery(); },
         {2, QStringLiteral("2026000001"), today, today}},
        {"no number: the chosen ward",
         QString(),
         QStringLiteral("2002"),
         [&] { list->DataQuery(); },
         {1, QStringLiteral("2002"), today, today}},
        {"255 puts the number in",
         QString(),
         QStringLiteral("2001"),
         [&] { list->DoExecute(iOperationCommand_Custom, {QStringLiteral("2026000002")}); },
         {2, QStringLiteral("2026000002"), today, today}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->NumberEdit()->SetText(c.typed);
        // Sets the ward without the chooser reload that the later Edit and SetAsString trigger, so
        // only c.run issues the case's query.
        list->OfficeData()->EditWithNoLogChanges({QStringLiteral("OfficeID")}, {c.ward});
        c.run();
        EXPECT_EQ(LastQuery(patients), c.expected);
    }
    // Choosing a ward reloads by that ward, whatever the edit holds.
    list->NumberEdit()->SetText(QStringLiteral("2026000003"));
    list->OfficeData()->Edit(); // as the chooser's editor does
    list->OfficeData()->SetAsString(QStringLiteral("OfficeID"), QStringLiteral("2001"));
    // A number is typed, yet the ward change still runs QueryID 1 with the ward.
    EXPECT_EQ(LastQuery(patients), (Query{1, QStringLiteral("2001"), today, today}));
    for (const QString& office : Column(patients, QStringLiteral("OfficeID")))
        EXPECT_EQ(office, QStringLiteral("2001"));
    // Without rows, the loop above over OfficeID would check nothing.
    EXPECT_GT(patients->RecordCount(), 0) << "the demo ward has patients today";
}

TEST_P(HospPatientListsTest, TheWardListSharesThePatientDataAndShowsTheUsersWard)
{
    ASSERT_TRUE(LogIn(WardNurse));
    auto* ward = OpenView<TcvHospPatient>(QStringLiteral("hosp_patient"));
    ASSERT_NE(ward, nullptr);
    TcdHospPatient* shared = OzyHospService->GetHospPatient();
    // Unlike the admission list, the ward list works directly on the service's shared patient
    // data.
    EXPECT_EQ(ward->ViewData(), shared);
    EXPECT_TRUE(ward->UseFormForEditing());
    // Editing goes through the form: edit stays available while insert and delete are hidden.
    EXPECT_FALSE(ward->InsertAction()->isVisible());
    EXPECT_FALSE(ward->DeleteAction()->isVisible());
    EXPECT_TRUE(ward->EditAction()->isVisible());
    ward->DataQuery();
    const QDate today = QDate::currentDate();
    // With nothing typed, the ward list queries the logged-in user's own office for today.
    EXPECT_EQ(LastQuery(shared), (Query{1, OzyUser->OfficeID(), today, today}));
    const QStringList offices = Column(shared, QStringLiteral("OfficeID"));
    ASSERT_FALSE(offices.isEmpty());
    // filter matches substrings; equal sizes mean every listed office contains the user's office
    // ID.
    EXPECT_EQ(offices.filter(OzyUser->OfficeID()).size(), offices.size());

    // The typed number with the period.
    const QString other =
        Text(QStringLiteral("SELECT HospID FROM Hosp_Patient WHERE OfficeID <> '%1' ORDER BY "
                            "HospID")
                 .arg(OzyUser->OfficeID()));
    ward->NumberEdit()->SetText(other);
    // QueryNumber sends QueryID 2 with today's period; the single-row result shows that a stay on
    // another ward is found.
    ward->QueryNumber();
    EXPECT_EQ(LastQuery(shared), (Query{2, other, today, today}));
    EXPECT_EQ(Column(shared, QStringLiteral("HospID")), QStringList{other});
}

TEST_P(HospPatientListsTest, AdministratorsEditTheAdministratorsFormFields)
{
    struct Case
    {
        QString user;
        const char* attribute;
    };
    // The nurse's list takes the schema's FormEditFields and the demo administrator's takes
    // AdminFormEditFields; both must end up in the data's FormEditFields.
    const Case cases[] = {{WardNurse, "FormEditFields"}, {DemoUser, "AdminFormEditFields"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        ASSERT_TRUE(LogIn(c.user));
        // What the server's schema says for this table, before any list changed it.
        const da::TDASchemaTable* table =
            OzyHospService->DAAdapter()->Schema().FindTable(QStringLiteral("Hosp_Patient"));
        ASSERT_NE(table, nullptr);
        const QString expected = table->CustomAttributes.Values(QString::fromLatin1(c.attribute));
        ASSERT_FALSE(expected.isEmpty());
        // Made with no parent and owned by the unique_ptr, so each iteration's view is destroyed
        // before the next login.
        std::unique_ptr<TcvHospPatient> ward(CreateView<TcvHospPatient>(nullptr));
        EXPECT_EQ(ward->ViewData()->CustomAttributes().Values(QStringLiteral("FormEditFields")), expected);
    }
}

TEST_P(HospPatientListsTest, ADoubleClickRunsTheFirstWardCommandForTheList)
{
    ASSERT_TRUE(LogIn(WardNurse));
    // The registry is sorted by order code: the earlier code is the default.
    auto* later = new RecordingOperation(QStringLiteral("test_later"), QStringLiteral("N0205"), 0x20003);
    auto* first = new RecordingOperation(QStringLiteral("test_first"), QStringLiteral("N0000"), 0x20003);
    auto* elsewhere = new RecordingOperation(QStringLiteral("test_other"), QStringLiteral("A0000"), 0x40003);
    // Sorted after the three are made, so the order codes, not creation order, decide which comes
    // first.
    AppCore->Operations()->SortByOrder();
    auto* ward = OpenView<TcvHospPatient>(QStringLiteral("hosp_patient"));
    ASSERT_NE(ward, nullptr);
    ASSERT_EQ(ward->PluginManager()->DefaultOperation(), first);
    ASSERT_TRUE(static_cast<bool>(ward->OnDoubleClickView));
    ward->OnDoubleClickView(ward);
    ASSERT_EQ(first->calls.size(), 1);
    // The default command is run with the notify command and the ward view as its first parameter.
    EXPECT_EQ(first->calls.first().first, iOperationCommand_Notify);
    EXPECT_EQ(first->calls.first().second, ward);
    EXPECT_TRUE(later->calls.isEmpty());
    EXPECT_TRUE(elsewhere->calls.isEmpty());
    // The test made these three operations and deletes them itself once the checks are done.
    delete later;
    delete first;
    delete elsewhere;
}

// Every test above runs once on SQLite and once on PostgreSQL; BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Db, HospPatientListsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
