// The outpatient demo as the desks find it: every hand-in of the two finished days counts
// exactly its registrations and returns and its sums by kind match the rows, the uncancelled
// payments of each paid registration equal its price, today's patients are there, and the
// next registration and payment number go on after the demo's.

#include "tests/server/services/Clinic/ClinicFixture.h"

#include "core/procedures/Money.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::CurrencyFromSql;
using ozyserver::DatabaseKind;

class ClinicDemoTest : public ProcedureHarness
{
protected:
    // Runs the query with bound values and adds the first column of every row through
    // CurrencyFromSql. With no rows the sum stays the default-constructed Currency, which the
    // paid-registration test expects for returned registrations.
    rtl::Currency Sum(const QString& sql, const QVariantList& values)
    {
        rtl::Currency sum;
        QSqlQuery q = m_server->GetDatabase().Exec(sql, values);
        while (q.next())
            sum += CurrencyFromSql(q.value(0));
        return sum;
    }
};

TEST_P(ClinicDemoTest, HandInsMatchTheirRows)
{
    // Only hand-ins of BalanceTypeID 0 are checked. The columns are read by position below, so
    // their order in this SELECT must not change.
    QSqlQuery b = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT BalanceID, BillCount, ReturnCount, SumMoney, ReturnMoney, CashMoney, PosMoney, "
        "ZFBMoney, WXMoney FROM Fee_Balance WHERE BalanceTypeID = 0 ORDER BY BalanceID"));
    int handIns = 0;
    while (b.next()) {
        ++handIns;
        const int id = b.value(0).toInt();
        SCOPED_TRACE(id);
        // Rows yields text, so the stored BillCount is compared as text against COUNT(*).
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE BalanceID = ?"), {id}),
                  QStringList{b.value(1).toString()});
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE ReturnBalanceID = ?"), {id}),
                  QStringList{b.value(2).toString()});
        // A hand-in's SumMoney must equal the prices of the registrations it counted, and its
        // ReturnMoney the prices of those returned in it.
        const rtl::Currency sum =
            Sum(QStringLiteral("SELECT SumPrice FROM Clin_Reg WHERE BalanceID = ?"), {id});
        const rtl::Currency back =
            Sum(QStringLiteral("SELECT SumPrice FROM Clin_Reg WHERE ReturnBalanceID = ?"), {id});
        EXPECT_EQ(sum, CurrencyFromSql(b.value(3)));
        EXPECT_EQ(back, CurrencyFromSql(b.value(4)));
        rtl::Currency other;
        // Type k is checked against column 6 + k, so this array must follow the SELECT's order
        // PosMoney, ZFBMoney, WXMoney. Cancelled payments are left out of each sum.
        const char* types[] = {"4", "10", "11"};
        for (int k = 0; k < 3; ++k) {
            const rtl::Currency byType = Sum(
                QStringLiteral("SELECT PayMoney FROM Clin_Payment WHERE BalanceID = ? AND PayTypeID = ? AND "
                               "CancelSign = 0"),
                {id, QString::fromLatin1(types[k])});
            EXPECT_EQ(byType, CurrencyFromSql(b.value(6 + k))) << types[k];
            other += byType;
        }
        // Cash is what remains after returns and the other kinds. For example, 99 registered, 6
        // returned and 81 by other kinds leave 12 in cash.
        EXPECT_EQ(CurrencyFromSql(b.value(5)), sum - back - other) << "cash";
    }
    // The demo holds exactly three hand-ins of type 0.
    EXPECT_EQ(handIns, 3);
}

TEST_P(ClinicDemoTest, PaidRegistrationsHoldTheirPriceAndNumbersGoOn)
{
    // Every registration whose PayTypeID is not '1' counts as paid.
    QSqlQuery r = m_server->GetDatabase().Exec(QStringLiteral(
        "SELECT ClinID, SumPrice, RegSign FROM Clin_Reg WHERE PayTypeID <> '1' ORDER BY ClinID"));
    int paid = 0;
    while (r.next()) {
        ++paid;
        const QString id = r.value(0).toString();
        const rtl::Currency held = Sum(
            QStringLiteral("SELECT PayMoney FROM Clin_Payment WHERE ClinID = ? AND CancelSign = 0"), {id});
        // A registration with RegSign 0 must hold uncancelled payments equal to its SumPrice. One
        // with any other RegSign must net to nothing.
        EXPECT_EQ(held, r.value(2).toInt() == 0 ? CurrencyFromSql(r.value(1)) : rtl::Currency())
            << id.toStdString();
    }
    EXPECT_EQ(paid, 8);
    // Four registrations with today's ClinID prefix are not yet handed in (BalanceID 0).
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE ClinID LIKE ? AND BalanceID = 0"),
                   {QString(Today() + QLatin1Char('%'))}),
              QStringList{QStringLiteral("4")});

    // Service names the service that RunCases calls. The default harness does not set it here.
    Service = QStringLiteral("OzyService_Clinic");
    HarnessCase reg;
    reg.Name = "the next number of today";
    reg.Caller = Clerk();
    reg.Target = QStringLiteral("Pro_Clin_Reg");
    // An empty ClinID asks the procedure to draw the next number, and the expected 0005 follows
    // the four registrations of today counted above.
    reg.Inputs = {
        {QStringLiteral("ClinID"), QString()},
        {QStringLiteral("Xml"), RecordXml({{QStringLiteral("PatientName"), QStringLiteral("新病人")},
                                           {QStringLiteral("RegType"), QStringLiteral("01")}})}};
    reg.Outputs = {{QStringLiteral("ClinID"), QString(Today() + QStringLiteral("0005"))}};
    HarnessCase draw;
    draw.Name = "the next payment number";
    draw.Caller = Clerk();
    draw.Target = QStringLiteral("Pro_Clin_Payment_GetID");
    draw.Inputs = {{QStringLiteral("PayID"), QString()}};
    // 000001 is the registration payment, 000002 the charging demo's WeChat payment.
    draw.Outputs = {{QStringLiteral("PayID"), QString(Today() + QStringLiteral("000003"))}};
    // The cases run in the listed order, so the registration is drawn before the payment number.
    RunCases({reg, draw});
}

// Each test runs once per backend, and BackendName labels the instantiation.
INSTANTIATE_TEST_SUITE_P(Db, ClinicDemoTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
