// Who may change outpatient records: the prescription header and its lines by maker, type and
// administrator, and the centre's diagnosis by prescribing right, "4021" and the row's CanEdit;
// and what the centre's diagnosis post checks and stamps.

#include "tests/client/OzyClient_Clinic/ClinDataFixture.h"

using namespace clintest;

namespace {

// Gathers the three permission answers so one comparison checks all of them and PrintTo shows them
// on failure.
struct TRights
{
    bool Edit, Insert, Delete;
    bool operator==(const TRights&) const = default;
};

void PrintTo(const TRights& r, std::ostream* os)
{
    *os << "edit " << r.Edit << " insert " << r.Insert << " delete " << r.Delete;
}

template <class T> TRights RightsOf(T& data)
{
    return {data.CanEdit(), data.CanInsert(), data.CanDelete()};
}

} // namespace

class ClinDataRightsTest : public ClinDataFixture
{
protected:
    // Puts one header (RecipeID 1) with the given type and maker and one line with quantity 2 and
    // day count 3 into the query tables, then pushes them because an earlier case may already have
    // made the adapter.
    void Prescription(const char* ARecTypeID, const char* ACountOpID)
    {
        rows[QStringLiteral("Pro_Clin_RecMaster_Query")] = {{1, QStringLiteral("202403050001"),
                                                             QString::fromLatin1(ARecTypeID),
                                                             QString::fromLatin1(ACountOpID), 0, 0, 0}};
        rows[QStringLiteral("Pro_Clin_RecDetail_Query")] = {LineRow(11, 1, 2, 3)};
        PutRows();
    }
};

// The header is never editable in place and anyone may insert; only the maker, in any letter case,
// or an administrator may delete. Lines change only on types 11 and 12 by the maker; an
// administrator may only delete them.
TEST_F(ClinDataRightsTest, PrescriptionsChangeOnlyByTheirMakerWhileTheyArePrescriptions)
{
    struct Case
    {
        const char* What;
        TUserSetup User;
        const char* RecTypeID;
        const char* CountOpID;
        TRights Header;
        TRights Lines;
    };
    const TUserSetup maker{.ID = QStringLiteral("mz01")};
    const TUserSetup colleague{.ID = QStringLiteral("mz02")};
    const TUserSetup admin{.ID = QStringLiteral("admin"), .Admin = true};
    const Case cases[] = {
        {"the maker, ignoring case", maker, "12", "MZ01", {false, true, true}, {true, true, true}},
        {"the maker of a herbal prescription", maker, "11", "mz01", {false, true, true}, {true, true, true}},
        {"the maker of an application form", maker, "20", "mz01", {false, true, true}, {false, false, false}},
        {"the maker of a later form type", maker, "31", "mz01", {false, true, true}, {false, false, false}},
        {"a colleague", colleague, "12", "mz01", {false, true, false}, {false, false, false}},
        {"an administrator deletes but does not write",
         admin,
         "12",
         "mz01",
         {false, true, true},
         {false, false, true}},
        {"an administrator and a form", admin, "20", "mz01", {false, true, true}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUser(c.User);
        Prescription(c.RecTypeID, c.CountOpID);
        TcdRecMaster master(nullptr);
        master.SetClinID(QStringLiteral("202403050001"));
        TcdRecDetail detail(nullptr);
        detail.BindMaster(&master, QStringLiteral("RecipeID"));
        // Ensures the line loaded, so the rights checked are not those of an empty table.
        ASSERT_GT(detail.RecordCount(), 0);
        EXPECT_EQ(RightsOf(master), c.Header);
        EXPECT_EQ(RightsOf(detail), c.Lines);
    }
}

TEST_F(ClinDataRightsTest, NoRegistrationNoNewPrescriptionAndNoHeaderNoLines)
{
    rows[QStringLiteral("Pro_Clin_RecDetail_Query")] = {};
    TcdRecMaster master(nullptr);
    master.Open();
    // Before a ClinID is set there is no registration to prescribe under, so insert is refused.
    EXPECT_FALSE(master.CanInsert());
    master.SetClinID(QStringLiteral("202403050001"));
    EXPECT_TRUE(master.CanInsert());

    // Lines under anything but a prescription header have no header to ask.
    TCustomData reg(nullptr, &connection, QStringLiteral("OzyService_Clinic"), QStringLiteral("Clin_Reg"));
    TcdRecDetail detail(nullptr);
    // A master that is not a prescription header leaves Master() null and every line right false.
    detail.BindMaster(&reg, QStringLiteral("RecipeID"));
    EXPECT_EQ(detail.Master(), nullptr);
    EXPECT_EQ(RightsOf(detail), (TRights{false, false, false}));
}

// Editing needs a prescribing right (RecSign 1, access 4021 or administrator) and CanEdit 1 on the
// row; CanEdit 0 or 2 refuses even an administrator, and insert and delete are never given.
TEST_F(ClinDataRightsTest, TheCentreDiagnosisIsForPrescribersOnRowsThatAllowIt)
{
    struct Case
    {
        const char* What;
        TUserSetup User;
        int RowCanEdit;
        bool Edit;
    };
    const Case cases[] = {
        {"a prescribing doctor", {.RecSign = 1}, 1, true},
        {"a prescribing doctor on a closed row", {.RecSign = 1}, 0, false},
        {"a nurse", {}, 1, false},
        {"a holder of 4021", {.Accesses = {QStringLiteral("4021")}}, 1, true},
        {"a holder of another code", {.Accesses = {QStringLiteral("4022")}}, 1, false},
        {"an administrator", {.Admin = true}, 1, true},
        {"an administrator on a closed row", {.Admin = true}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUser(c.User);
        rows[QStringLiteral("Pro_Clin_Center")] = {{QStringLiteral("202403050001"), QStringLiteral("J18.9"),
                                                    QStringLiteral("肺炎"), QString(), QString(), QString(),
                                                    c.RowCanEdit}};
        PutRows();
        TcdClinRegPatient patients(nullptr);
        patients.OpenByOffice(QStringLiteral("0201"));
        ASSERT_EQ(patients.RecordCount(), 1);
        EXPECT_EQ(RightsOf(patients), (TRights{c.Edit, false, false}));
    }
}

// An empty or blank ICD10 makes Save throw the message and leave the table in edit. Otherwise it
// posts, stamping the user's ID into ClinDoctorID when the diagnosis changed and into HospDoctorID
// when HospOfficeName was given; unchanged rows keep ys09 and ys08.
TEST_F(ClinDataRightsTest, TheCentreDiagnosisPostNeedsADiagnosisAndStampsWhoChangedWhat)
{
    struct Case
    {
        const char* What;
        const char* ICD10;
        const char* SickName;
        const char* HospOfficeName;
        const char* Message;
        const char* ClinDoctorID;
        const char* HospDoctorID;
    };
    const Case cases[] = {
        {"nothing changed", "J18.9", "肺炎", "", "", "ys09", "ys08"},
        {"a new diagnosis name", "J20.9", "急性支气管炎", "", "", "mz01", "ys08"},
        {"sent to a ward", "J18.9", "肺炎", "呼吸内科", "", "ys09", "mz01"},
        {"both", "J20.9", "急性支气管炎", "呼吸内科", "", "mz01", "mz01"},
        {"no diagnosis", "", "肺炎", "", "主要诊断不能为空.", "ys09", "ys08"},
        {"a blank diagnosis", "  ", "肺炎", "", "主要诊断不能为空.", "ys09", "ys08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        rows[QStringLiteral("Pro_Clin_Center")] = {{QStringLiteral("202403050001"), QStringLiteral("J18.9"),
                                                    QStringLiteral("肺炎"), QString(), QStringLiteral("ys09"),
                                                    QStringLiteral("ys08"), 1}};
        PutRows();
        TcdClinRegPatient patients(nullptr);
        patients.OpenByOffice(QStringLiteral("0201"));
        patients.Edit();
        patients.SetAsString(QStringLiteral("ICD10"), QString::fromUtf8(c.ICD10));
        patients.SetAsString(QStringLiteral("SickName"), QString::fromUtf8(c.SickName));
        patients.SetAsString(QStringLiteral("HospOfficeName"), QString::fromUtf8(c.HospOfficeName));
        QString error;
        try {
            patients.Save();
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.Message));
        // *c.Message is false for an empty message, so only a failed save is expected to remain in
        // edit.
        EXPECT_EQ(patients.Table()->State(), *c.Message ? TDatasetState::dsEdit : TDatasetState::dsBrowse);
        EXPECT_EQ(patients.AsString(QStringLiteral("ClinDoctorID")), QString::fromLatin1(c.ClinDoctorID));
        EXPECT_EQ(patients.AsString(QStringLiteral("HospDoctorID")), QString::fromLatin1(c.HospDoctorID));
        // Ends any edit a failed save left open before the next case reopens the table.
        patients.Cancel();
    }
}
