// What the outpatient queries send: the where texts of the registration and invoice queries, the
// parameters of the prescription, invoice-line and centre queries, and the rows they select.

#include "tests/client/OzyClient_Clinic/ClinDataFixture.h"

#include <QThread>

using namespace clintest;

namespace {

// Builds a fee row of ClinFeeID, OpID and BalanceID, then pads with null Variants up to the width
// of FeeMasterFields (21), so the row always matches the table.
QVector<Variant> Invoice(const char* AClinFeeID, const char* AOpID, int ABalanceID = 0)
{
    QVector<Variant> row{QString::fromLatin1(AClinFeeID), QString::fromLatin1(AOpID), ABalanceID};
    while (row.size() < int(FeeMasterFields().size()))
        row << Variant();
    return row;
}

// Moves the cursor from First to Eof, leaving it past the last row, and returns the field as text
// in cursor order.
QStringList Column(TCustomData& AData, const QString& AField)
{
    QStringList values;
    for (AData.First(); !AData.Eof(); AData.Next())
        values << AData.AsString(AField);
    return values;
}

} // namespace

class ClinDataQueryTest : public ClinDataFixture
{
};

// The query is by day, not time: 08:30 on 1 March gives >= '20240301' and 17:00 on 3 March gives
// <= '20240304'. As strings, 202403039999 sorts below '20240304' and is kept, while 202403040001
// has it as a prefix, sorts above and is dropped.
TEST_F(ClinDataQueryTest, TheInvoiceQueryTakesWholeDaysByTheNumbersText)
{
    rows[QStringLiteral("Clin_FeeMaster")] = {
        Invoice("202402290017", "sf01"), Invoice("202403010001", "sf01"), Invoice("202403010002", "sf02"),
        Invoice("202403039999", "sf01"), Invoice("202403040001", "sf01")};
    struct Case
    {
        const char* What;
        TUserSetup User;
        QString Where;
        QStringList Invoices;
    };
    // Without 4050 an OpID term is appended, so sf02's invoice drops out of the second case.
    const Case cases[] = {
        {"a holder of 4050 sees every cashier's",
         {.ID = QStringLiteral("sf01"), .Accesses = {QStringLiteral("4050")}},
         QStringLiteral("Clin_FeeMaster.ClinFeeID >= '20240301' and Clin_FeeMaster.ClinFeeID <= '20240304'"),
         {"202403010001", "202403010002", "202403039999"}},
        {"a cashier sees only their own",
         {.ID = QStringLiteral("sf01")},
         QStringLiteral(
             "Clin_FeeMaster.ClinFeeID >= '20240301' and Clin_FeeMaster.ClinFeeID <= '20240304' and "
             "Clin_FeeMaster.OpID = 'sf01'"),
         {"202403010001", "202403039999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // SetUser clears access codes each time, so the first case's 4050 does not carry into the
        // second.
        SetUser(c.User);
        TcdClinFeeMaster invoices(nullptr);
        invoices.OpenForQuery(QDateTime(QDate(2024, 3, 1), QTime(8, 30)),
                              QDateTime(QDate(2024, 3, 3), QTime(17, 0)));
        EXPECT_EQ(Adapter().LastWhereText(), c.Where);
        EXPECT_EQ(Column(invoices, QStringLiteral("ClinFeeID")), c.Invoices);
    }
}

// Hand-in has the same next-day prefix bound but no lower bound, and keeps only BalanceID 0 for
// the given cashier: of five rows only 202403010001 and 202403030002 remain, the others being
// balanced, another cashier's or after the end day.
TEST_F(ClinDataQueryTest, HandInQueriesTakeWhatIsNotHandedInUpToTheEndDay)
{
    rows[QStringLiteral("Clin_FeeMaster")] = {
        Invoice("202403010001", "sf01"), Invoice("202403020001", "sf01", 7), Invoice("202403030001", "sf02"),
        Invoice("202403030002", "sf01"), Invoice("202403040001", "sf01")};
    TcdClinFeeMaster invoices(nullptr);
    invoices.OpenForBalance(QStringLiteral("sf01"), QDateTime(QDate(2024, 3, 3), QTime(23, 59)));
    EXPECT_EQ(Adapter().LastWhereText(),
              QStringLiteral("Clin_FeeMaster.ClinFeeID <= '20240304' and Clin_FeeMaster.BalanceID = 0 and "
                             "Clin_FeeMaster.OpID = 'sf01'"));
    EXPECT_EQ(Column(invoices, QStringLiteral("ClinFeeID")), QStringList({"202403010001", "202403030002"}));

    // Selects the one row carrying balance 7.
    invoices.OpenByBalanceID(7);
    EXPECT_EQ(Column(invoices, QStringLiteral("ClinFeeID")), QStringList{"202403020001"});
    invoices.OpenByClinFeeID(QStringLiteral("202403030002"));
    EXPECT_EQ(Adapter().LastWhereText(), QStringLiteral("Clin_FeeMaster.ClinFeeID = '202403030002'"));
    EXPECT_EQ(invoices.ClinFeeID(), QStringLiteral("202403030002"));

    // Registrations compare RegDate with the end time itself, to the second, unlike the day-prefix
    // bound on invoices.
    TcdClinReg regs(nullptr);
    const QDateTime end(QDate(2024, 3, 3), QTime(18, 0));
    regs.OpenForBalance(QStringLiteral("gh01"), end);
    EXPECT_EQ(Adapter().LastWhereText(),
              QStringLiteral("Clin_Reg.RegDate <= '2024-03-03 18:00:00' and Clin_Reg.BalanceID = 0 and "
                             "Clin_Reg.OpID = 'gh01'"));
}

// Today's start is the server date set below plus time elapsed since, so a sleep of 150 ms carries
// 23:59:59.900 past midnight into 6 March.
TEST_F(ClinDataQueryTest, TodayIsTheServersDayRunningOnPastMidnight)
{
    rows[QStringLiteral("Clin_Reg")] = {
        {QStringLiteral("202403050007"), 0, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 0,
         QStringLiteral("gh01")},
        {QStringLiteral("202403060001"), 0, QDateTime(QDate(2024, 3, 6), QTime(0, 0, 5)), 0,
         QStringLiteral("gh01")},
        {QStringLiteral("202403060002"), 1, QDateTime(QDate(2024, 3, 6), QTime(0, 1)), 0,
         QStringLiteral("gh01")}};
    // Logged in just before midnight; the workstation's own clock plays no part.
    user->SetServerDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 900)));
    TcdClinReg reg(nullptr);
    reg.OpenTodayByClinID(QStringLiteral("202403050007"));
    EXPECT_EQ(Adapter().LastWhereText(),
              QStringLiteral("Clin_Reg.ClinID = '202403050007' and Clin_Reg.RegSign = 0 and "
                             "Clin_Reg.RegDate >= '2024-03-05 00:00:00'"));
    EXPECT_EQ(reg.GetClinID(), QStringLiteral("202403050007"));

    // 150 ms is more than the 100 ms left before midnight, so the next where text must start at 6
    // March.
    QThread::msleep(150);
    reg.OpenTodayByClinID(QStringLiteral("202403050007"));
    EXPECT_TRUE(
        Adapter().LastWhereText().endsWith(QStringLiteral("Clin_Reg.RegDate >= '2024-03-06 00:00:00'")));
    EXPECT_EQ(reg.RecordCount(), 0) << "yesterday's registration is no longer today's";
    reg.OpenTodayByClinID(QStringLiteral("202403060001"));
    EXPECT_EQ(reg.GetClinID(), QStringLiteral("202403060001"));
    reg.OpenTodayByClinID(QStringLiteral("202403060002"));
    EXPECT_EQ(reg.RecordCount(), 0) << "a returned registration";
    // Drops the date term and keeps RegSign 0, so yesterday's unreturned registration is found
    // again.
    reg.OpenValidByClinID(QStringLiteral("202403050007"));
    EXPECT_EQ(Adapter().LastWhereText(),
              QStringLiteral("Clin_Reg.ClinID = '202403050007' and Clin_Reg.RegSign = 0"));
    EXPECT_EQ(reg.RecordCount(), 1);
}

TEST_F(ClinDataQueryTest, ARegistrationOpensEmptyUntilANumberIsGivenAndKeepsItsQuery)
{
    rows[QStringLiteral("Clin_Reg")] = {{QStringLiteral("202403050007"), 0,
                                         QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 0,
                                         QStringLiteral("gh01")}};
    user->SetServerDate(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    TcdClinReg reg(nullptr);
    // A bare Open filters on ClinID '_' and the test expects no row back.
    reg.Open();
    EXPECT_TRUE(Adapter().LastWhereText().startsWith(QStringLiteral("Clin_Reg.ClinID = '_' and")));
    EXPECT_EQ(reg.RecordCount(), 0);
    // A condition query of the base ends in Open, which keeps it; so does a refresh.
    reg.OpenByFieldValue(QStringLiteral("OpID"), QStringLiteral("gh01"), TDABinaryOperator::dboEqual);
    EXPECT_EQ(reg.RecordCount(), 1);
    // Refresh re-sends the condition query rather than the '_' filter.
    reg.Refresh();
    EXPECT_EQ(Adapter().LastWhereText(), QStringLiteral("Clin_Reg.OpID = 'gh01'"));
    EXPECT_EQ(reg.RecordCount(), 1);

    // The quote in the form number is doubled in the where text, which here is a subquery rather
    // than a prefixed field condition.
    reg.OpenByItemApplyID(QStringLiteral("A'7"));
    EXPECT_EQ(Adapter().LastWhereText(),
              QStringLiteral("ClinID=(select ClinID from Clin_RecMaster where ItemApplyID='A''7')"));
    // An empty form number names no patient, not every one whose prescriptions have no form.
    for (const QString& none : {QString(), QStringLiteral("  ")}) {
        reg.OpenByItemApplyID(none);
        EXPECT_TRUE(Adapter().LastWhereText().startsWith(QStringLiteral("Clin_Reg.ClinID = '_' and")));
        EXPECT_EQ(reg.RecordCount(), 0);
    }
}

// QueryID depends on the user: 2 with access 4050 even when OfficeUse is 100, 3 for OfficeUse 100,
// 5 for office 0301 without it, 6 otherwise. A date query sends an empty Value and adds one day to
// EndDate, so midnight of 3 March goes out as midnight of 4 March.
TEST_F(ClinDataQueryTest, InvoiceLinesAskByNumberOrByDayWithTheUsersQueryID)
{
    struct Case
    {
        const char* What;
        TUserSetup User;
        int QueryID;
    };
    const Case cases[] = {
        {"a holder of 4050", {.Accesses = {QStringLiteral("4050")}, .OfficeUse = QStringLiteral("100")}, 2},
        {"a clinic office", {.OfficeID = QStringLiteral("0301"), .OfficeUse = QStringLiteral("100")}, 3},
        {"an office of 03", {.OfficeID = QStringLiteral("0301"), .OfficeUse = QStringLiteral("300")}, 5},
        {"any other office", {.OfficeID = QStringLiteral("0502"), .OfficeUse = QStringLiteral("300")}, 6},
    };
    const QDateTime begin(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime end(QDate(2024, 3, 3), QTime(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUser(c.User);
        TcdClinFeeDetail lines(nullptr);
        lines.OpenByDate(begin, end);
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("OfficeID")).toString(), c.User.OfficeID);
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("OpID")).toString(), c.User.ID);
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("QueryID")).toInt(), c.QueryID);
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("Value")).toString(), QString());
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("BeginDate")).toDateTime(), begin);
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("EndDate")).toDateTime(), end.addDays(1));
    }

    // By number, QueryID is 1 and Value carries the number; both dates are sent equal and at least
    // the call time, so the test bounds them from below with a second's slack.
    TcdClinFeeDetail lines(nullptr);
    const QDateTime before = QDateTime::currentDateTime();
    lines.OpenByClinFeeID(QStringLiteral("202403030002"));
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("QueryID")).toInt(), 1);
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("Value")).toString(), QStringLiteral("202403030002"));
    const QDateTime sentBegin = Adapter().LastParam(QStringLiteral("BeginDate")).toDateTime();
    EXPECT_GE(sentBegin, before.addSecs(-1));
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("EndDate")).toDateTime(), sentBegin);
}

TEST_F(ClinDataQueryTest, PrescriptionsAskByTheStationsParametersOrByRegistration)
{
    SetUser({.ID = QStringLiteral("mz01"), .OfficeID = QStringLiteral("0201")});
    TcdRecMaster headers(nullptr);
    // The flag and ClinID set on the query header become procedure parameters next to the user's
    // office and ID.
    headers.SetQueryFlag(3);
    headers.SetClinID(QStringLiteral("202403050001"));
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("OfficeID")).toString(), QStringLiteral("0201"));
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("OpID")).toString(), QStringLiteral("mz01"));
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("QueryFlag")).toInt(), 3);
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("ClinID")).toString(), QStringLiteral("202403050001"));

    // Given the plain table name, the same class filters by where text and keeps only RecSign 0.
    TcdRecMaster plain(nullptr, QStringLiteral("Clin_RecMaster"));
    plain.SetClinID(QStringLiteral("202403050001"));
    EXPECT_EQ(Adapter().LastWhereText(),
              QStringLiteral("Clin_RecMaster.ClinID = '202403050001' and Clin_RecMaster.RecSign = 0"));

    rows[QStringLiteral("Clin_RecMaster")] = {
        {7, QStringLiteral("202403050001"), QStringLiteral("12"), QStringLiteral("mz01"), 0, 0, 0}};
    // The adapter already exists, so new rows must be pushed before Refresh reads them.
    PutRows();
    plain.Refresh();
    TcdRecDetail lines(nullptr, QStringLiteral("Clin_RecDetail"));
    // Binding to a plain header with a current row filters lines by that row's RecipeID, 7.
    lines.BindMaster(&plain, QStringLiteral("RecipeID"));
    EXPECT_EQ(Adapter().LastWhereText(), QStringLiteral("Clin_RecDetail.RecipeID = 7"));
    TcdRecDetail paramLines(nullptr);
    // headers has no rows, so the line query goes out with RecipeID -1.
    paramLines.BindMaster(&headers, QStringLiteral("RecipeID"));
    EXPECT_EQ(Adapter().LastParam(QStringLiteral("RecipeID")).toInt(), -1) << "no header: no number";
}

TEST_F(ClinDataQueryTest, CentrePatientsResolveATypedNumberExceptADoctorsID)
{
    struct Case
    {
        const char* What;
        const char* Num;
        int QueryFlag;
        const char* Answer;
        bool LookedUp;
        const char* SentNum;
    };
    // A typed number is first sent to Pro_Clin_Hook_ClinID_ByCard as CardCode untrimmed; a ClinID
    // answer replaces it, and a blank answer sends the number on trimmed, so " X9 " goes out as
    // "X9". QueryFlag 7, an empty number or blanks skip the lookup and send Num as given.
    const Case cases[] = {
        {"a card number", "A12345", 0, "202403050001", true, "202403050001"},
        {"a history by card", "A12345", 1, "202403050001", true, "202403050001"},
        {"a number nobody has lists nothing, not today's whole list", "X9", 0, "", true, "X9"},
        {"a history of a number nobody has", " X9 ", 1, "", true, "X9"},
        {"the patients of a doctor", "mz01", 7, "202403050001", false, "mz01"},
        {"no number", "", 0, "202403050001", false, ""},
        {"blanks", "  ", 0, "202403050001", false, "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TcdClinRegPatient patients(nullptr);
        patients.InitData();
        // Cleared after InitData so the count covers OpenPatients alone.
        Adapter().commands.clear();
        Adapter().outputs[QStringLiteral("Pro_Clin_Hook_ClinID_ByCard")] = {
            {QStringLiteral("ClinID"), QString::fromLatin1(c.Answer)}};
        patients.OpenPatients(QStringLiteral("0201"), QString::fromLatin1(c.Num), c.QueryFlag);
        ASSERT_EQ(Adapter().commands.size(), c.LookedUp ? 1u : 0u);
        if (c.LookedUp) {
            EXPECT_EQ(Adapter().commands[0].Name, QStringLiteral("Pro_Clin_Hook_ClinID_ByCard"));
            EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("CardCode")).toString(),
                      QString::fromLatin1(c.Num));
            // The lookup always carries QueryFlag 0, whatever flag the patient query uses.
            EXPECT_EQ(Adapter().commands[0].Value(QStringLiteral("QueryFlag")).toInt(), 0);
        }
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("OfficeID")).toString(), QStringLiteral("0201"));
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("Num")).toString(), QString::fromLatin1(c.SentNum));
        EXPECT_EQ(Adapter().LastParam(QStringLiteral("QueryFlag")).toInt(), c.QueryFlag);
    }
}
