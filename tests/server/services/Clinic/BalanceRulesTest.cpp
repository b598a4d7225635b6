// The finance check and the cancel of hand-ins, the registration query and the read-only
// hand-in table, on SQLite and PostgreSQL: a hand-in is checked once, by a holder of 3020,
// with the server's stamp; only its own operator cancels it, only unchecked, and the cancel
// gives back exactly its records through the release routine of its type; refusals leave
// everything as it was; "Fee_Balance" takes no write from anyone.

#include "tests/server/services/Clinic/BalanceFixture.h"

#include "services/Clinic/Registration/BalanceReleases.h"

#include "core/procedures/WriteProcedure.h"

#include <QDateTime>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Writes a hand-in row directly with BillCount 1. A checked one (checkSign 1) gets cw01 as its
// checker, and an unchecked one an empty CheckOpID.
QString HandIn(int id, int type, const char* op, int checkSign = 0)
{
    return QStringLiteral(
               "INSERT INTO Fee_Balance (BalanceID, BalanceTypeID, BalanceOpID, BalanceTime, EndDate, "
               "BillCount, CheckSign, CheckOpID) VALUES (%1, %2, '%3', '2024-03-05 17:00:00', "
               "'2024-03-06 00:00:00', 1, %4, '%5')")
        .arg(id)
        .arg(type)
        .arg(QLatin1String(op))
        .arg(checkSign)
        .arg(checkSign ? QStringLiteral("cw01") : QString());
}

// A payment of 10 under pay type 11 on a fixed ClinID, carrying regSign and a BalanceID. A
// registration payment is given regSign 1 and no invoice number.
QString Payment(const char* payID, const char* clinFeeID, int regSign, int balanceID)
{
    return QStringLiteral(
               "INSERT INTO Clin_Payment (PayID, ClinID, ClinFeeID, PayTypeID, PayMoney, RegSign, OpID, "
               "PayTime, BalanceID) VALUES ('%1', '202403050001', '%2', '11', 10, %3, 'sf01', "
               "'2024-03-05 10:00:00', %4)")
        .arg(QLatin1String(payID), QLatin1String(clinFeeID))
        .arg(regSign)
        .arg(balanceID);
}

// One call of the check or the cancel, with BalanceID as its only input. An empty refusal means
// the call is expected to go through.
HarnessCase Call(std::string name, HarnessCaller who, const char* procedure, int balanceID, QString refusal,
                 std::vector<HarnessRows> after = {})
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = std::move(who);
    c.Target = QString::fromLatin1(procedure);
    c.Inputs = {{QStringLiteral("BalanceID"), balanceID}};
    c.Refusal = std::move(refusal);
    c.After = std::move(after);
    return c;
}

// Reads whether the hand-in row is still there, as a count of 0 or 1.
HarnessRows Exists(int balanceID, bool exists)
{
    return {QStringLiteral("SELECT COUNT(*) FROM Fee_Balance WHERE BalanceID = %1").arg(balanceID),
            {exists ? QStringLiteral("1") : QStringLiteral("0")}};
}

// The procedure names double as the refusal text when the caller lacks the procedure's access.
const char* Check = "Pro_Fee_Balance_Check";
const char* Cancel = "Pro_Fee_Balance_Cancel";

} // namespace

class BalanceRulesTest : public BalanceHarness
{
protected:
    // Stops when the base setup was skipped or failed, so nothing is loaded on top of a broken
    // start.
    void SetUp() override
    {
        BalanceHarness::SetUp();
        // Registration 0001 is in 11, and 0002 (pay type 11) in 15. Invoice 0001 is in 12 with 10
        // in the WeChat column, and 0002 is in the checked 13. Payment …0001 belongs to invoice
        // 0001 in 12. Payment …0002 is a registration payment in 11.
        if (IsSkipped() || HasFatalFailure())
            return;
        // 11 gh01's registrations, 12 sf01's charges (with a WeChat payment), 13 sf01's checked,
        // 14 an inpatient prepayment hand-in, 15 gh01's to be checked, 16 an inpatient
        // settlement hand-in of zs01.
        LoadFixture({{HandIn(11, 0, "gh01"), HandIn(12, 1, "sf01"), HandIn(13, 1, "sf01", 1),
                      HandIn(14, 2, "zs01"), HandIn(15, 0, "gh01"), HandIn(16, 3, "zs01"),
                      RegistrationAt(QStringLiteral("202403050001"), QStringLiteral("gh01"),
                                     QStringLiteral("2024-03-05 08:00:00"), "6", "1", 11),
                      RegistrationAt(QStringLiteral("202403050002"), QStringLiteral("gh01"),
                                     QStringLiteral("2024-03-05 09:00:00"), "20", "11", 15),
                      InvoiceRow(QStringLiteral("202403050001"), QStringLiteral("sf01"), 0,
                                 {"10", "0", "0", "0", "0", "10"}, 12),
                      InvoiceRow(QStringLiteral("202403050002"), QStringLiteral("sf01"), 0, {"7", "7"}, 13),
                      Payment("20240305000001", "202403050001", 0, 12), Payment("20240305000002", "", 1, 11)},
                     {}});
    }
};

TEST_P(BalanceRulesTest, CheckAndCancelRoads)
{
    // zs01 holds only 3010, which lets it cancel its own inpatient hand-ins 14 and 16.
    const HarnessCaller zs01 =
        Caller(QStringLiteral("zs01"), QStringLiteral("0303"), {QStringLiteral("3010")});
    // The same operator as FeeCashier but without 3010, so its cancel is refused by name.
    const HarnessCaller cashierNoCancel =
        Caller(QStringLiteral("sf01"), QStringLiteral("0302"), {QStringLiteral("403030")});
    // The same operator ID in upper case. Its cancel of 11 goes through, so the owner comparison
    // ignores case.
    const HarnessCaller clerkUpperCase = Caller(QStringLiteral("GH01"), QStringLiteral("0301"),
                                                {QStringLiteral("403040"), QStringLiteral("3010")});
    // An inpatient type whose module did not register its release here: nothing to run.
    ozyserver::clinic::BalanceReleases().Register(2, {});
    // Type 3's routine is the test's: it must run for hand-in 16 alone, in the cancel's transaction.
    ozyserver::clinic::BalanceReleases().Register(3, [](QSqlDatabase& db, int balanceID) {
        // Hand-in 16 is deleted by the cancel, so the routine leaves its mark in hand-in 15's Memo
        // instead. Expecting "released 16" there shows the routine was called with 16.
        ozyserver::RunSql(
            db, QStringLiteral("UPDATE Fee_Balance SET Memo = 'released ' || ? WHERE BalanceID = 15"),
            {QString::number(balanceID)}, QStringLiteral("test release"));
    });
    // Order matters. The check of 15 comes first, so the later cancel of 15 meets a checked
    // hand-in. Each successful cancel frees only rows carrying its own number: invoice 0002 keeps
    // 13, registration 0002 keeps 15, and payment …0002 is freed only by the cancel of 11. Each
    // refused call is checked to leave its hand-in in place.
    RunCases({
        Call("check without 3020", FeeCashier(), Check, 12, QString::fromLatin1(Check), {Exists(12, true)}),
        Call("check of a checked hand-in", Finance(), Check, 13, QStringLiteral("缴款 13 已审核")),
        Call("check of a hand-in that is not there", Finance(), Check, 99,
             QStringLiteral("缴款 99 不存在或已取消")),
        Call("check", Finance(), Check, 15, {},
             {{QStringLiteral(
                   "SELECT CheckSign, CheckOpID, CASE WHEN CheckTime IS NULL THEN 0 ELSE 1 END FROM "
                   "Fee_Balance WHERE BalanceID = 15"),
               {QStringLiteral("1|cw01|1")}}}),
        Call("second check", Finance(), Check, 15, QStringLiteral("缴款 15 已审核")),
        Call("cancel of another's hand-in", RegClerk(), Cancel, 12, QStringLiteral("只能由本人取消"),
             {Exists(12, true),
              {QStringLiteral("SELECT BalanceID FROM Clin_FeeMaster WHERE ClinFeeID = '202403050001'"),
               {QStringLiteral("12")}}}),
        Call("cancel of a checked hand-in", FeeCashier(), Cancel, 13, QStringLiteral("已审核，不能取消"),
             {Exists(13, true)}),
        Call("cancel of the clerk's checked hand-in", RegClerk(), Cancel, 15,
             QStringLiteral("已审核，不能取消"),
             {{QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE BalanceID = 15"), {QStringLiteral("1")}}}),
        Call("cancel without 3010", cashierNoCancel, Cancel, 12, QString::fromLatin1(Cancel),
             {Exists(12, true)}),
        Call("cancel of a type nobody registered", zs01, Cancel, 14, QStringLiteral("缴款类别 2 不能取消"),
             {Exists(14, true)}),
        Call("cancel runs the routine of its type", zs01, Cancel, 16, {},
             {Exists(16, false),
              {QStringLiteral("SELECT Memo FROM Fee_Balance WHERE BalanceID = 15"),
               {QStringLiteral("released 16")}}}),
        Call("cancel of one's own charges", FeeCashier(), Cancel, 12, {},
             {Exists(12, false),
              {QStringLiteral("SELECT ClinFeeID, BalanceID FROM Clin_FeeMaster ORDER BY ClinFeeID"),
               {QStringLiteral("202403050001|0"), QStringLiteral("202403050002|13")}},
              {QStringLiteral("SELECT PayID, BalanceID FROM Clin_Payment ORDER BY PayID"),
               {QStringLiteral("20240305000001|0"), QStringLiteral("20240305000002|11")}}}),
        Call("cancel of a cancelled hand-in", FeeCashier(), Cancel, 12, QStringLiteral("不存在或已取消")),
        Call("cancel of one's own registrations, the ID in another case", clerkUpperCase, Cancel, 11, {},
             {Exists(11, false),
              {QStringLiteral("SELECT ClinID, BalanceID FROM Clin_Reg ORDER BY ClinID"),
               {QStringLiteral("202403050001|0"), QStringLiteral("202403050002|15")}},
              {QStringLiteral("SELECT PayID, BalanceID FROM Clin_Payment ORDER BY PayID"),
               {QStringLiteral("20240305000001|0"), QStringLiteral("20240305000002|0")}}}),
    });
}

TEST_P(BalanceRulesTest, TheTableTakesNoWriteFromAnyone)
{
    // The same text is expected whoever writes, except in the last case.
    const QString refusal = QStringLiteral("缴款记录不能直接修改");
    HarnessCaller admin = Administrator();
    // All six rows from SetUp, expected unchanged after every refused write.
    const std::vector<HarnessRows> unchanged{
        {QStringLiteral(
             "SELECT BalanceID, BalanceTypeID, BalanceOpID, CheckSign FROM Fee_Balance ORDER BY BalanceID"),
         {QStringLiteral("11|0|gh01|0"), QStringLiteral("12|1|sf01|0"), QStringLiteral("13|1|sf01|1"),
          QStringLiteral("14|2|zs01|0"), QStringLiteral("15|0|gh01|0"), QStringLiteral("16|3|zs01|0")}}};
    // Each ChangeCase gives the new values, then the old row's key values. The insert has no old
    // values and the delete no new ones. The cashier without 3020 is refused with a text naming
    // the table instead of the common one.
    RunCases({
        ChangeCase("the check posted from the grid", Finance(), HarnessAction::Update,
                   QStringLiteral("Fee_Balance"),
                   {{QStringLiteral("CheckSign"), 1}, {QStringLiteral("CheckOpID"), QStringLiteral("cw01")}},
                   {{QStringLiteral("BalanceID"), 12},
                    {QStringLiteral("CheckSign"), 0},
                    {QStringLiteral("CheckOpID"), QString()}},
                   refusal, unchanged),
        ChangeCase(
            "an administrator rewriting the operator", admin, HarnessAction::Update,
            QStringLiteral("Fee_Balance"), {{QStringLiteral("BalanceOpID"), QStringLiteral("sf02")}},
            {{QStringLiteral("BalanceID"), 12}, {QStringLiteral("BalanceOpID"), QStringLiteral("sf01")}},
            refusal, unchanged),
        ChangeCase("an administrator inserting a hand-in", admin, HarnessAction::Insert,
                   QStringLiteral("Fee_Balance"),
                   {{QStringLiteral("BalanceID"), 50},
                    {QStringLiteral("BalanceTypeID"), 1},
                    {QStringLiteral("BalanceOpID"), QStringLiteral("sf01")}},
                   {}, refusal, unchanged),
        ChangeCase("an administrator deleting a hand-in", admin, HarnessAction::Delete,
                   QStringLiteral("Fee_Balance"), {}, {{QStringLiteral("BalanceID"), 13}}, refusal,
                   unchanged),
        ChangeCase("a cashier without 3020", FeeCashier(), HarnessAction::Update,
                   QStringLiteral("Fee_Balance"), {{QStringLiteral("Memo"), QStringLiteral("x")}},
                   {{QStringLiteral("BalanceID"), 12}, {QStringLiteral("Memo"), QString()}},
                   QStringLiteral("Fee_Balance"), unchanged),
    });
}

TEST_P(BalanceRulesTest, RegistrationQueryByFlag)
{
    // These rows surround the 5th: one a second before it, one at midnight after it, and 0301.
    // 0301 was registered on the 1st and handed in with 7, and its return went into 11 through
    // ReturnBalanceID. The name updates give 0305 0001 the full name and 0306 0001 the shorter
    // name contained in it.
    LoadFixture({{RegistrationAt(QStringLiteral("202403040001"), QStringLiteral("gh01"),
                                 QStringLiteral("2024-03-04 23:59:59")),
                  RegistrationAt(QStringLiteral("202403060001"), QStringLiteral("gh01"),
                                 QStringLiteral("2024-03-06 00:00:00")),
                  RegistrationAt(QStringLiteral("202403010001"), QStringLiteral("gh01"),
                                 QStringLiteral("2024-03-01 08:00:00"), "6", "1", 7,
                                 QStringLiteral("2024-03-05 10:00:00")),
                  QStringLiteral("UPDATE Clin_Reg SET ReturnBalanceID = 11 WHERE ClinID = '202403010001'"),
                  QStringLiteral("UPDATE Clin_Reg SET PatientName = '张小明' WHERE ClinID = '202403050001'"),
                  QStringLiteral("UPDATE Clin_Reg SET PatientName = '小明' WHERE ClinID = '202403060001'")},
                 {}});
    // With only 4040 this clerk can read the query.
    const HarnessCaller clerk =
        Caller(QStringLiteral("gh01"), QStringLiteral("0301"), {QStringLiteral("4040")});
    // The time is 15:00 on purpose: flag 4 bounds whole days, so the time sent does not matter.
    const QDateTime march5(QDate(2024, 3, 5), QTime(15, 0));
    const QDateTime march6(QDate(2024, 3, 6), QTime(0, 0));
    // Flag 4 from the 5th to the 5th keeps both registrations of the 5th and drops 23:59:59 on the
    // 4th and 00:00:00 on the 6th. Extending the range to the 6th adds the midnight one. Flag 3
    // matches by containment, yet the days still bound it. Flag 5 finds by hand-in through both
    // BalanceID and ReturnBalanceID.
    const struct
    {
        const char* Name;
        int Flag;
        QString Value;
        QDateTime Begin, End;
        // Expected ClinIDs in ascending order, or one "refused: " line carrying the refusal text.
        QStringList ClinIDs;
    } cases[] = {
        {"one day by date, whatever the times sent",
         4,
         {},
         march5,
         march5,
         {QStringLiteral("202403050001"), QStringLiteral("202403050002")}},
        {"two days",
         4,
         {},
         march5,
         march6,
         {QStringLiteral("202403050001"), QStringLiteral("202403050002"), QStringLiteral("202403060001")}},
        {"by a name of two characters within the days",
         3,
         QStringLiteral("小明"),
         march5,
         march6,
         {QStringLiteral("202403050001"), QStringLiteral("202403060001")}},
        {"by name, the days still bound it",
         3,
         QStringLiteral("小明"),
         march6,
         march6,
         {QStringLiteral("202403060001")}},
        {"by a full name", 3, QStringLiteral("张小明"), march5, march6, {QStringLiteral("202403050001")}},
        {"a name of one character",
         3,
         QStringLiteral("明"),
         march5,
         march6,
         {QStringLiteral("refused: 请输入至少两个字的患者姓名")}},
        {"registrations and returns of hand-in 11",
         5,
         QStringLiteral("11"),
         {},
         {},
         {QStringLiteral("202403010001"), QStringLiteral("202403050001")}},
        {"of hand-in 15", 5, QStringLiteral("15"), {}, {}, {QStringLiteral("202403050002")}},
        {"a hand-in number that is none",
         5,
         QStringLiteral("abc"),
         {},
         {},
         {QStringLiteral("refused: 缴款号 abc 无效")}},
        {"an unknown flag", 9, {}, march5, march5, {QStringLiteral("refused: 挂号查询方式 9 无效")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HarnessValues params{{QStringLiteral("QueryFlag"), c.Flag}, {QStringLiteral("QueryValue"), c.Value}};
        // Flag 5 cases send no dates, because only valid ones are passed.
        if (c.Begin.isValid())
            params.emplace_back(QStringLiteral("BeginDate"), c.Begin);
        if (c.End.isValid())
            params.emplace_back(QStringLiteral("EndDate"), c.End);
        // ReadColumn returns the column's values or a "refused: " line, so successes and refusals
        // compare alike.
        EXPECT_EQ(ReadColumn(QStringLiteral("Pro_Clin_Reg_Query"), params, clerk, QStringLiteral("ClinID")),
                  c.ClinIDs);
    }
    // The names of the operator and the payment type come with the rows.
    EXPECT_EQ(
        ReadColumn(QStringLiteral("Pro_Clin_Reg_Query"),
                   {{QStringLiteral("QueryFlag"), 5}, {QStringLiteral("QueryValue"), QStringLiteral("15")}},
                   clerk, QStringLiteral("PayTypeName")),
        QStringList{QStringLiteral("微信")});
    // A caller holding only 4022 is refused. Only the prefix is compared, not the rest of the
    // text.
    EXPECT_EQ(
        ReadColumn(QStringLiteral("Pro_Clin_Reg_Query"),
                   {{QStringLiteral("QueryFlag"), 5}, {QStringLiteral("QueryValue"), QStringLiteral("15")}},
                   Caller(QStringLiteral("yf01"), QStringLiteral("4001"), {QStringLiteral("4022")}),
                   QStringLiteral("ClinID"))
            .value(0)
            .startsWith(QStringLiteral("refused: ")),
        true);
}

// Each test above runs once per backend, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, BalanceRulesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
