// State changes that succeed once: audit and refund as harness cases, and two workstations
// auditing the same bills at once.

#include "tests/server/support/ConcurrentClients.h"
#include "tests/server/support/ProcedureHarness.h"
#include "tests/server/support/TestHashers.h"

#include "core/procedures/StateTransition.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/remoting/Errors.h"

#include <mutex>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

HarnessFixture Fixture()
{
    HarnessFixture f;
    f.Sql << QStringLiteral(
        "CREATE TABLE Test_Bill (BillID INTEGER NOT NULL PRIMARY KEY, State VARCHAR(10) NOT NULL, "
        "AuditOp VARCHAR(20))");
    // All 40 bills start open with a null AuditOp. The concurrent test audits the same 40.
    for (int id = 1; id <= 40; ++id)
        f.Sql << QStringLiteral("INSERT INTO Test_Bill (BillID, State) VALUES (%1, 'open')").arg(id);
    f.Definitions = QStringLiteral(R"(service OzyService_System

command Pro_Test_Audit
  access = ""
  param OpID   type=datString size=20 in session=operator
  param BillID type=datInteger in

command Pro_Test_Refund
  access = ""
  param BillID type=datInteger in
)");
    return f;
}

void Audit(ozyserver::ProcedureCall& call)
{
    // Moves the bill matched by BillID from open to audited and sets AuditOp to the caller's OpID
    // in the same change. Otherwise it refuses with the given message, which is also what a bill
    // that does not exist gets, as the last case expects.
    ozyserver::ChangeState(call.Connection,
                           {QStringLiteral("Test_Bill"),
                            QStringLiteral("State"),
                            {QStringLiteral("BillID")},
                            {call.Input(QStringLiteral("BillID"))},
                            QStringLiteral("open"),
                            QStringLiteral("audited"),
                            {{QStringLiteral("AuditOp"), call.Input(QStringLiteral("OpID"))}},
                            QStringLiteral("单据已审核，不能再次审核")});
    call.RowsAffected = 1;
}

void Refund(ozyserver::ProcedureCall& call)
{
    // Moves the bill from audited to refunded with no other columns, so a refund is possible only
    // after an audit, and only once.
    ozyserver::ChangeState(call.Connection, {QStringLiteral("Test_Bill"),
                                             QStringLiteral("State"),
                                             {QStringLiteral("BillID")},
                                             {call.Input(QStringLiteral("BillID"))},
                                             QStringLiteral("audited"),
                                             QStringLiteral("refunded"),
                                             {},
                                             QStringLiteral("单据未审核或已退费")});
}

} // namespace

class StateTransitionTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        m_hasher = std::make_shared<CountingHasher>();
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LoadFixture(Fixture());
        ozyserver::RegisterWriteProcedure(Services(), QStringLiteral("Pro_Test_Audit"), Audit);
        ozyserver::RegisterWriteProcedure(Services(), QStringLiteral("Pro_Test_Refund"), Refund);
    }
};

TEST_P(StateTransitionTest, EachStepOnceAndInItsOrder)
{
    HarnessCaller clerk;
    clerk.OpID = QStringLiteral("C001");
    const QString bill1 = QStringLiteral("SELECT State, AuditOp FROM Test_Bill WHERE BillID = 1");
    // The cases run in order on bill 1 and depend on each other. The audit records C001, the
    // second audit by the administrator is refused and leaves C001, and the refund keeps it. Bill
    // 999 has no row, so it gets the audit refusal.
    RunCases({
        {.Name = "refund before the audit",
         .Caller = clerk,
         .Target = QStringLiteral("Pro_Test_Refund"),
         .Inputs = {{QStringLiteral("BillID"), 1}},
         .Refusal = QStringLiteral("单据未审核或已退费"),
         .After = {{bill1, {QStringLiteral("open|<null>")}}}},
        {.Name = "audit",
         .Caller = clerk,
         .Target = QStringLiteral("Pro_Test_Audit"),
         .Inputs = {{QStringLiteral("BillID"), 1}},
         .RowsAffected = 1,
         .After = {{bill1, {QStringLiteral("audited|C001")}}}},
        {.Name = "second audit, by another operator",
         .Caller = Administrator(),
         .Target = QStringLiteral("Pro_Test_Audit"),
         .Inputs = {{QStringLiteral("BillID"), 1}},
         .Refusal = QStringLiteral("单据已审核，不能再次审核"),
         .After = {{bill1, {QStringLiteral("audited|C001")}}}},
        {.Name = "refund",
         .Caller = clerk,
         .Target = QStringLiteral("Pro_Test_Refund"),
         .Inputs = {{QStringLiteral("BillID"), 1}}},
        {.Name = "refund of what was refunded",
         .Caller = clerk,
         .Target = QStringLiteral("Pro_Test_Refund"),
         .Inputs = {{QStringLiteral("BillID"), 1}},
         .Refusal = QStringLiteral("单据未审核或已退费"),
         .After = {{bill1, {QStringLiteral("refunded|C001")}}}},
        {.Name = "a bill that does not exist",
         .Caller = clerk,
         .Target = QStringLiteral("Pro_Test_Audit"),
         .Inputs = {{QStringLiteral("BillID"), 999}},
         .Refusal = QStringLiteral("单据已审核")},
    });
}

TEST_P(StateTransitionTest, TwoClientsAuditingAtOnceOneWinsTheOtherIsRefused)
{
    // Both clients go through bills 1 to 40 in the same order, so on each bill they race for the
    // same open state.
    ConcurrentClients desks(*m_server, 2);
    // Both client callbacks write to the shared maps below, so every write holds the mutex.
    std::mutex mutex;
    std::map<int, QStringList> winners, refusals;
    desks.Run([&](ConcurrentClient& c) {
        da::TDADataParameterArray outputs;
        for (int bill = 1; bill <= 40; ++bill) {
            try {
                c.Execute(QStringLiteral("Pro_Test_Audit"), {{QStringLiteral("BillID"), bill}}, outputs);
                // The lock is taken only after Execute returns, so the server calls themselves
                // still run at the same time.
                std::lock_guard lock(mutex);
                winners[bill] << c.OpID;
            } catch (const remoting::EROException& e) {
                std::lock_guard lock(mutex);
                refusals[bill] << e.Message();
            }
        }
    });
    ASSERT_TRUE(desks.Errors().isEmpty()) << desks.Errors().join(u'\n').toStdString();
    for (int bill = 1; bill <= 40; ++bill) {
        SCOPED_TRACE(bill);
        // Each bill must have exactly one winner and one refusal. ASSERT stops at the first bill
        // that breaks this.
        ASSERT_EQ(winners[bill].size(), 1);
        ASSERT_EQ(refusals[bill].size(), 1);
        EXPECT_TRUE(refusals[bill].first().contains(QStringLiteral("单据已审核，不能再次审核")))
            << refusals[bill].first().toStdString();
        // AuditOp must be the winner's OpID, which shows the refused audit changed nothing.
        EXPECT_EQ(Rows(QStringLiteral("SELECT State, AuditOp FROM Test_Bill WHERE BillID = %1").arg(bill)),
                  QStringList{QStringLiteral("audited|") + winners[bill].first()});
    }
}

INSTANTIATE_TEST_SUITE_P(Db, StateTransitionTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
