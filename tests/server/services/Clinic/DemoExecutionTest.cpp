// The execution demo as a new demo database holds it, on SQLite and PostgreSQL: the outpatient
// pharmacy's stock adds up, today's charged prescriptions are on the pharmacy's and the treatment
// room's lists, the demo pharmacist dispenses and takes back (stock down once, then restored) and
// the treatment nurse executes, with the rights the demo gives them; the finished days' forms
// find their laboratory and imaging results.

#include "tests/server/services/Clinic/ClinicRecipeFixture.h"

#include <QDate>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

class DemoExecutionTest : public ClinicRecipeHarness
{
protected:
    // No outpatient fixture of its own: the demo as it is.
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Service = QStringLiteral("OzyService_Clinic");
    }

    // What 4001 holds of the item: total, lots and journal, which must agree.
    static QString HeldSql(int feeID)
    {
        return QStringLiteral(
                   "SELECT s.Quan, (SELECT SUM(l.Quan) FROM Med_StockLot l WHERE l.OfficeID = s.OfficeID "
                   "AND l.FeeID = s.FeeID), (SELECT SUM(j.Quan) FROM Med_StockJournal j WHERE j.OfficeID "
                   "= s.OfficeID AND j.FeeID = s.FeeID) FROM Med_Stock s WHERE s.OfficeID = '4001' AND "
                   "s.FeeID = %1")
            .arg(feeID);
    }
};

// The demo operator's codes through the work groups.
QString GroupCodes(const QString& opID)
{
    return QStringLiteral(
               "SELECT p.PowerID FROM Sys_WorkGroupOp o JOIN Sys_WorkGroupPower p ON p.WorkGroupID = "
               "o.WorkGroupID WHERE o.OpID = '%1' AND p.PowerID = '4022'")
        .arg(opID);
}

HarnessCase Step(std::string name, const HarnessCaller& caller, const char* procedure, int recipeID,
                 std::vector<HarnessRows> after)
{
    HarnessCase c;
    c.Name = std::move(name);
    c.Caller = caller;
    c.Target = QString::fromLatin1(procedure);
    c.Inputs = {{QStringLiteral("RecipeID"), recipeID}};
    c.After = std::move(after);
    return c;
}

} // namespace

TEST_P(DemoExecutionTest, TodaysPrescriptionsAreExecutedFromTheDemoStock)
{
    const HarnessCaller pharmacist{QStringLiteral("yf01"), QStringLiteral("4001"), {QStringLiteral("4022")}};
    const HarnessCaller nurse{QStringLiteral("zl01"), QStringLiteral("1004"), {QStringLiteral("4022")}};
    EXPECT_EQ(Rows(GroupCodes(QStringLiteral("yf01"))), QStringList{QStringLiteral("4022")});
    EXPECT_EQ(Rows(GroupCodes(QStringLiteral("zl01"))), QStringList{QStringLiteral("4022")});

    const QString visit = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0004");
    const HarnessValues list{{QStringLiteral("OfficeID"), QStringLiteral("4001")},
                             {QStringLiteral("QueryFlag"), 0},
                             {QStringLiteral("QueryValue"), visit}};
    const QStringList drugs = ReadColumn(QStringLiteral("Pro_Clin_RecMaster_ToExecute"), list, pharmacist,
                                         QStringLiteral("RecipeID"));
    ASSERT_EQ(drugs.size(), 1);
    const int drug = drugs[0].toInt();
    HarnessValues room = list;
    room[0].second = QStringLiteral("1004");
    const QStringList treatments =
        ReadColumn(QStringLiteral("Pro_Clin_RecMaster_ToExecute"), room, nurse, QStringLiteral("RecipeID"));
    ASSERT_EQ(treatments.size(), 1);

    // Item 1 twice and item 208 once on the western prescription.
    const QStringList item1 = Rows(HeldSql(1)), item208 = Rows(HeldSql(208));
    ASSERT_EQ(item1.size(), 1);
    ASSERT_EQ(item208.size(), 1);
    const auto less = [](const QStringList& held, int n) {
        const QString q = QString::number(held[0].section(u'|', 0, 0).toDouble() - n);
        return QStringList{q + u'|' + q + u'|' + q};
    };
    EXPECT_EQ(item1, less(item1, 0)) << "total, lots and journal agree";
    RunCases({
        Step("the pharmacist dispenses", pharmacist, "Pro_Clin_RecMaster_Execute", drug,
             {{HeldSql(1), less(item1, 2)}, {HeldSql(208), less(item208, 1)}}),
        Step("and takes it back", pharmacist, "Pro_Clin_Med_In_Execute", drug,
             {{HeldSql(1), item1}, {HeldSql(208), item208}}),
        Step("the treatment nurse executes", nurse, "Pro_Clin_RecMaster_Execute", treatments[0].toInt(),
             {{QStringLiteral("SELECT ExecSign, ExecOpID FROM Clin_RecMaster WHERE RecipeID = %1")
                   .arg(treatments[0]),
               {QStringLiteral("1|zl01")}}}),
    });

    // Every finished day's test and X-ray form has its results.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT m.RecipeID, COUNT(p.PacsID) FROM Clin_RecMaster m LEFT JOIN "
                  "Clin_RecCheck_PACS p ON p.ItemApplyID = m.ItemApplyID WHERE m.RecTypeID LIKE '20%' "
                  "AND m.ChargeSign = 1 GROUP BY m.RecipeID")),
              QStringList{QStringLiteral("4|1")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_RecMaster m WHERE m.RecTypeID LIKE '30%' AND "
                                  "m.ChargeSign = 1 AND NOT EXISTS (SELECT 1 FROM Clin_RecCheck_LIS l WHERE "
                                  "l.PatientID = m.ClinID AND l.ItemApplyID = m.ItemApplyID)")),
              QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(Db, DemoExecutionTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
