// The inpatient data classes over a recording fake of the Hosp and Clinic services: who may edit
// a patient (ward, sign, administrator, the table's access code), the canned queries' parameters,
// the operator stamped on a post, the ward's beds, the outpatient registration filter, and the
// module's shared tables in the data container.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

#include "framework/App_DAModel/DataContainer.h"

using namespace hospfix;

namespace {

// Adds the Clinic registration filter table and readers for the parameters each adapter recorded.
class HospDataTest : public HospServiceFixture
{
protected:
    // "Pro_Clin_Reg_Filter" as the Clinic service declares it, with one registration.
    void AddRegFilterTable()
    {
        using da::TDADataType;
        // Declares the table with two parameters, QueryFlag and QueryValue, and gives it exactly
        // one row.
        schema.Tables.push_back(WithParams(
            fake::Table(QStringLiteral("Pro_Clin_Reg_Filter"),
                        {fake::Field(QStringLiteral("ClinID"), TDADataType::datString, 12, true),
                         fake::Field(QStringLiteral("PatientName"), TDADataType::datWideString, 20)}),
            {{QStringLiteral("QueryFlag"), TDADataType::datInteger},
             {QStringLiteral("QueryValue"), TDADataType::datWideString}}));
        rows[QStringLiteral("Pro_Clin_Reg_Filter")] = {
            {QStringLiteral("202605060001"), QStringLiteral("王五")}};
    }
    // Returns a copy of the parameters last recorded for that table. operator[] yields an empty
    // set for a table that has no recording.
    da::TDAParams LastParams(const QString& AService, const QString& ATable)
    {
        return adapters.at(AService)->paramsOf[ATable];
    }
    static rtl::Variant Param(const da::TDAParams& AParams, const char* AName)
    {
        const da::TDAParam* p = AParams.FindParam(QString::fromLatin1(AName));
        // A parameter that is absent reads as Unassigned, not as an empty value.
        return p ? p->Value : rtl::Unassigned();
    }
};

} // namespace

// The cases trace the edit rule. The ward compares without case (W2001 matches), HospSign must be
// below 2, and the access code is required. An administrator may edit despite ward, sign or a
// missing code. An empty ward never matches, and insert and delete are refused in every case.
TEST_F(HospDataTest, APatientIsEditedByItsWardBelowSignTwoOrByAnAdministrator)
{
    struct Case
    {
        const char* Office; // the record's ward; the user is in "w2001"
        int HospSign;
        bool Admin;
        bool HoldsAccess; // the table's access code "5020"
        bool CanEdit;
    };
    const Case cases[] = {
        {"w2001", 0, false, true, true},   {"w2001", 1, false, true, true},
        {"W2001", 1, false, true, true},   {"w2001", 2, false, true, false},
        {"w2001", 3, false, true, false},  {"w2001", 10, false, true, false},
        {"w2002", 0, false, true, false},  {"w2002", 1, false, true, false},
        {"w2002", 3, true, true, true},    {"w2001", 9, true, true, true},
        {"w2001", 1, false, false, false}, {"w2001", 1, true, false, true},
        {"", 1, false, true, false},
    };
    // The patient table is the only table left, and its Access property names the code.
    schema.Tables.clear();
    schema.Tables.push_back(HospPatientTable({QStringLiteral("Access=5020")}));
    User()->SetOfficeID(QStringLiteral("w2001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Office << " sign " << c.HospSign << (c.Admin ? " admin" : "")
                                        << (c.HoldsAccess ? " 5020" : ""));
        // The fourth PatientRow argument is the patient type, which GetPatientTypeID reads back in
        // the post test.
        SetPatients({PatientRow(QStringLiteral("2026000001"), QString::fromLatin1(c.Office), c.HospSign, 1)});
        User()->SetIsAdmin(c.Admin);
        User()->AccessCodes().Clear();
        if (c.HoldsAccess)
            User()->AccessCodes().Add(QStringLiteral("5020"));
        // A fresh object per case, so no state carries over between cases.
        TcdHospPatient patients(nullptr);
        patients.OpenByOffice(QStringLiteral("w2001"), QDateTime::currentDateTime(),
                              QDateTime::currentDateTime());
        ASSERT_EQ(patients.RecordCount(), 1);
        EXPECT_EQ(patients.CanEdit(), c.CanEdit);
        EXPECT_FALSE(patients.CanInsert());
        EXPECT_FALSE(patients.CanDelete());
    }
}

// Even an administrator cannot edit when the list is empty.
TEST_F(HospDataTest, NoPatientNoEdit)
{
    User()->SetIsAdmin(true);
    TcdHospPatient patients(nullptr);
    patients.OpenByOffice(QStringLiteral("2001"), QDateTime::currentDateTime(), QDateTime::currentDateTime());
    ASSERT_EQ(patients.RecordCount(), 0);
    EXPECT_FALSE(patients.CanEdit());
}

// Every open sends the same six parameters in one order. OfficeID and OpID come from the user at
// that call, the query's own id and value follow, then the date range. The value is passed as
// given, quote included, and as an empty string when empty.
TEST_F(HospDataTest, EachCannedQuerySendsItsIDWithTheUsersOfficeAndOperatorAsTheUserIsNow)
{
    const QDateTime begin(QDate(2026, 5, 1), QTime(0, 0)), end(QDate(2026, 5, 7), QTime(0, 0));
    struct Case
    {
        const char* Variant;
        std::function<void(TcdHospPatient&)> Open;
        int QueryID;
        const char* Value;
    };
    const Case cases[] = {
        {"OpenByOffice", [&](TcdHospPatient& p) { p.OpenByOffice(QStringLiteral("2002"), begin, end); }, 1,
         "2002"},
        {"OpenByNumber", [&](TcdHospPatient& p) { p.OpenByNumber(QStringLiteral("李'"), begin, end); }, 2,
         "李'"},
        {"OpenByInDate", [&](TcdHospPatient& p) { p.OpenByInDate(QStringLiteral("2026"), begin, end); }, 3,
         "2026"},
        {"OpenByOutDate", [&](TcdHospPatient& p) { p.OpenByOutDate(QString(), begin, end); }, 4, ""},
        {"OpenQuery", [&](TcdHospPatient& p) { p.OpenQuery(7, QStringLiteral("x"), begin, end); }, 7, "x"},
    };
    TcdHospPatient patients(nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Variant);
        // The user moves between queries: each reads the user at its own call.
        const QString office = QStringLiteral("20%1").arg(++n, 2, 10, QLatin1Char('0'));
        User()->SetOfficeID(office);
        User()->SetID(QStringLiteral("op%1").arg(n));
        c.Open(patients);
        EXPECT_TRUE(patients.Table()->Active());
        const da::TDAParams params =
            LastParams(QStringLiteral("OzyService_Hosp"), QStringLiteral("Hosp_Patient"));
        QStringList names;
        for (int i = 0; i < params.Count(); ++i)
            names << params.Items(i).Name;
        EXPECT_EQ(names, (QStringList{"OfficeID", "OpID", "QueryID", "Value", "BeginDate", "EndDate"}));
        EXPECT_EQ(rtl::VarToStr(Param(params, "OfficeID")), office);
        EXPECT_EQ(rtl::VarToStr(Param(params, "OpID")), QStringLiteral("op%1").arg(n));
        EXPECT_EQ(rtl::VarToInt(Param(params, "QueryID")), c.QueryID);
        EXPECT_EQ(rtl::VarToStr(Param(params, "Value")), QString::fromUtf8(c.Value));
        EXPECT_EQ(rtl::VarToDateTime(Param(params, "BeginDate")), begin);
        EXPECT_EQ(rtl::VarToDateTime(Param(params, "EndDate")), end);
    }
}

// The row arrives with OpID 0909; Save stamps the user's 0101. Administrator rights allow the edit
// whatever the ward is.
TEST_F(HospDataTest, APostStampsTheUserAsOperatorAndReadsTheRecord)
{
    User()->SetIsAdmin(true);
    rows[QStringLiteral("Hosp_Patient")] = {
        PatientRow(QStringLiteral("2026000009"), QStringLiteral("2001"), 1, 6)};
    TcdHospPatient patients(nullptr);
    patients.OpenByNumber(QStringLiteral("2026000009"), QDateTime::currentDateTime(),
                          QDateTime::currentDateTime());
    ASSERT_EQ(patients.RecordCount(), 1);
    EXPECT_EQ(patients.GetHospID(), QStringLiteral("2026000009"));
    EXPECT_EQ(patients.GetPatientTypeID(), 6);
    EXPECT_EQ(patients.AsString(QStringLiteral("OpID")), QStringLiteral("0909"));
    patients.Edit();
    patients.SetAsString(QStringLiteral("BedID"), QStringLiteral("B09"));
    patients.Save();
    EXPECT_EQ(patients.AsString(QStringLiteral("OpID")), QStringLiteral("0101"));
}

// Open reads the user's office at each call and passes it as the OfficeID parameter. The second
// pass reopens a list that is already active.
TEST_F(HospDataTest, TheWardsBedsOpenForTheUsersOfficeEachTime)
{
    using da::TDADataType;
    schema.Tables.push_back(
        WithParams(fake::Table(QStringLiteral("Hosp_OfficeBed_My"),
                               {fake::Field(QStringLiteral("BedID"), TDADataType::datString, 10, true)}),
                   {{QStringLiteral("OfficeID"), TDADataType::datString}}));
    TcdHospMyOfficeBed beds(nullptr);
    EXPECT_EQ(beds.LogicalName(), QStringLiteral("Hosp_OfficeBed_My"));
    for (const char* office : {"2001", "2002"}) {
        SCOPED_TRACE(office);
        User()->SetOfficeID(QString::fromLatin1(office));
        beds.Open(); // also while open: it closes first
        EXPECT_TRUE(beds.Table()->Active());
        EXPECT_EQ(rtl::VarToStr(Param(
                      LastParams(QStringLiteral("OzyService_Hosp"), QStringLiteral("Hosp_OfficeBed_My")),
                      "OfficeID")),
                  QString::fromLatin1(office));
    }
}

// SetQueryFlag closes the list, stores the flag and empties QueryValue. DoServerFilter then puts
// the typed text into QueryValue and fetches exactly once from the Clinic adapter.
TEST_F(HospDataTest, TheRegistrationFilterTakesAFlagClearsTheValueAndFiltersOnTheServer)
{
    AddRegFilterTable();
    TcdClinRegFilter filter(nullptr);
    EXPECT_EQ(filter.ServiceName(), QStringLiteral("OzyService_Clinic"));
    filter.OpenByParam({QStringLiteral("QueryFlag"), QStringLiteral("QueryValue")},
                       {1, QStringLiteral("202605060001")});
    ASSERT_TRUE(filter.Table()->Active());

    filter.SetQueryFlag(2);
    EXPECT_FALSE(filter.Table()->Active()) << "a new flag closes the list";
    EXPECT_EQ(rtl::VarToInt(filter.ParamValue(QStringLiteral("QueryFlag"))), 2);
    EXPECT_EQ(rtl::VarToStr(filter.ParamValue(QStringLiteral("QueryValue"))), QString());

    const int fetches = adapters.at(QStringLiteral("OzyService_Clinic"))->fillCalls;
    filter.DoServerFilter(QStringLiteral("王"));
    EXPECT_TRUE(filter.Table()->Active());
    EXPECT_EQ(adapters.at(QStringLiteral("OzyService_Clinic"))->fillCalls, fetches + 1);
    const da::TDAParams sent =
        LastParams(QStringLiteral("OzyService_Clinic"), QStringLiteral("Pro_Clin_Reg_Filter"));
    EXPECT_EQ(rtl::VarToInt(Param(sent, "QueryFlag")), 2);
    EXPECT_EQ(rtl::VarToStr(Param(sent, "QueryValue")), QStringLiteral("王"));
}

// RegisterHospData adds exactly these four definitions, in this order, each on the fixture's
// connection with flag 0 and no create parameter.
TEST_F(HospDataTest, TheSharedTablesAreRegisteredOnTheirServicesWithTheirClasses)
{
    AddRegFilterTable();
    RegisterHospData(DataContainer);
    struct Row
    {
        const char* Name;
        const char* Service;
        const char* Class;
    };
    const Row expected[] = {
        {"Hosp_AdviceType", "OzyService_Hosp", "TCustomData"},
        {"Hosp_OfficeBed", "OzyService_Hosp", "TCustomData"},
        {"Hosp_OfficeBed_My", "OzyService_Hosp", "TcdHospMyOfficeBed"},
        {"Pro_Clin_Reg_Filter", "OzyService_Clinic", "TcdClinRegFilter"},
    };
    ASSERT_EQ(DataContainer->Count(), int(std::size(expected)));
    for (int i = 0; i < DataContainer->Count(); ++i) {
        const TDataDefinition* d = DataContainer->ItemsByIndex(i);
        SCOPED_TRACE(d->LogicanName().toStdString());
        EXPECT_EQ(d->LogicanName(), QString::fromLatin1(expected[i].Name));
        EXPECT_EQ(d->ServiceName(), QString::fromLatin1(expected[i].Service));
        EXPECT_EQ(d->DataClass()->ClassName, QString::fromLatin1(expected[i].Class));
        EXPECT_EQ(d->Flag(), 0);
        EXPECT_TRUE(rtl::VarToStr(d->CreateParam()).isEmpty());
        EXPECT_EQ(d->DAClient(), &connection);
    }
    // The shared filter is made as its class, ready for the admission dialog.
    EXPECT_NE(qobject_cast<TcdClinRegFilter*>(DataContainer->Items(QStringLiteral("Pro_Clin_Reg_Filter"))),
              nullptr);
}

// Each name must resolve to a class whose Create makes an object of that Qt class. The service and
// table names are only placeholders, and the unique_ptr owns the result.
TEST_F(HospDataTest, TheUnitRegistersItsDataClassesByName)
{
    for (const char* name : {"TcdHospPatient", "TcdHospMyOfficeBed", "TcdClinRegFilter"}) {
        SCOPED_TRACE(name);
        TCustomDataClass found = FindDataClass(QString::fromLatin1(name));
        ASSERT_NE(found, nullptr);
        std::unique_ptr<TCustomData> made(
            found->Create(nullptr, &connection, QStringLiteral("S"), QStringLiteral("T")));
        EXPECT_EQ(QString::fromLatin1(made->metaObject()->className()), QString::fromLatin1(name));
    }
}
