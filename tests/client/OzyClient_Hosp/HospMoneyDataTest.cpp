// The canned opens of the settlements and the prepayments, evaluated by the recording service
// over rows that differ in exactly the field each condition reads: every open must pick its rows
// and no others, and the unsettled prepayments go as the where text the server parses.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

#include "client/OzyClient_Hosp/core/HospMoneyData.h"

using namespace hospfix;

namespace {

// Builds two tables for the recording service, settlements (Hosp_FeeMaster) and prepayments
// (Hosp_Payment), copies them into every adapter, then runs each canned open of TcdHospFeeMaster
// and TcdHospPayment and compares the returned keys in table order. Each row differs from a base
// row in one field, so a wrong condition shows up as one key too many or too few. The last test
// reads the where clause the adapter recorded last, to check that the unsettled-prepayment open
// sends plain text and no expression tree. kDay1 to kDay3 are one day apart at the same hour, so
// the end of a hand-in window can fall exactly on a row.
const QDateTime kDay1(QDate(2026, 5, 1), QTime(9, 0));
const QDateTime kDay2(QDate(2026, 5, 2), QTime(9, 0));
const QDateTime kDay3(QDate(2026, 5, 3), QTime(9, 0));

class HospMoneyDataTest : public HospServiceFixture
{
protected:
    void SetUp() override
    {
        // Runs the fixture's own set-up first, because the tables below are appended to the schema
        // and rows it prepares.
        HospServiceFixture::SetUp();
        using da::TDADataType;
        using fake::Field;
        // Field order sets the column order of the row initialisers: key, patient, sign, time,
        // operator, balance, money; against F1, F2 has another patient, F3 sign 3, F4 kDay3, F5
        // operator 0304, F6 balance 7 and F7 sign 2 at kDay2.
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Hosp_FeeMaster"),
                        {Field(QStringLiteral("HospFeeID"), TDADataType::datString, 12, true),
                         Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                         Field(QStringLiteral("FeeSign"), TDADataType::datInteger),
                         Field(QStringLiteral("FeeTime"), TDADataType::datDateTime),
                         Field(QStringLiteral("OpID"), TDADataType::datString, 10),
                         Field(QStringLiteral("BalanceID"), TDADataType::datInteger),
                         Field(QStringLiteral("PayMoney"), TDADataType::datCurrency)}));
        schema.Tables.push_back(fake::Table(QStringLiteral("Hosp_Payment"),
                                            {Field(QStringLiteral("PayID"), TDADataType::datString, 12, true),
                                             Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                                             Field(QStringLiteral("HospFeeID"), TDADataType::datString, 12),
                                             Field(QStringLiteral("PayTime"), TDADataType::datDateTime),
                                             Field(QStringLiteral("BalanceID"), TDADataType::datInteger),
                                             Field(QStringLiteral("OpID"), TDADataType::datString, 10),
                                             Field(QStringLiteral("PayMoney"), TDADataType::datCurrency)}));
        // Every row carries the same amount, so no open can tell rows apart by money.
        const auto money = [](int units) { return rtl::VarFromCurrency(rtl::Currency(units)); };
        // Each row differs from "F1" in one field.
        rows[QStringLiteral("Hosp_FeeMaster")] = {
            {QStringLiteral("F1"), QStringLiteral("2026000001"), 1, kDay1, QStringLiteral("0303"), 0,
             money(10)},
            {QStringLiteral("F2"), QStringLiteral("2026000002"), 1, kDay1, QStringLiteral("0303"), 0,
             money(10)},
            {QStringLiteral("F3"), QStringLiteral("2026000001"), 3, kDay1, QStringLiteral("0303"), 0,
             money(10)},
            {QStringLiteral("F4"), QStringLiteral("2026000001"), 1, kDay3, QStringLiteral("0303"), 0,
             money(10)},
            {QStringLiteral("F5"), QStringLiteral("2026000001"), 1, kDay1, QStringLiteral("0304"), 0,
             money(10)},
            {QStringLiteral("F6"), QStringLiteral("2026000001"), 1, kDay1, QStringLiteral("0303"), 7,
             money(10)},
            {QStringLiteral("F7"), QStringLiteral("2026000001"), 2, kDay2, QStringLiteral("0303"), 0,
             money(10)},
        };
        // Prepayments follow the same pattern around P1: P2 is at kDay3, P3 has balance 7, P4 has
        // operator 0304 and P5 is at exactly kDay2, and HospFeeID is empty on all of them.
        rows[QStringLiteral("Hosp_Payment")] = {
            {QStringLiteral("P1"), QStringLiteral("2026000001"), QString(), kDay1, 0, QStringLiteral("0303"),
             money(5)},
            {QStringLiteral("P2"), QStringLiteral("2026000001"), QString(), kDay3, 0, QStringLiteral("0303"),
             money(5)},
            {QStringLiteral("P3"), QStringLiteral("2026000001"), QString(), kDay1, 7, QStringLiteral("0303"),
             money(5)},
            {QStringLiteral("P4"), QStringLiteral("2026000001"), QString(), kDay1, 0, QStringLiteral("0304"),
             money(5)},
            {QStringLiteral("P5"), QStringLiteral("2026000001"), QString(), kDay2, 0, QStringLiteral("0303"),
             money(5)},
        };
        // Runs last so each adapter gets the finished schema and rows; a table added after this
        // loop would not reach the adapters.
        for (auto& [name, adapter] : adapters) {
            adapter->schema = schema;
            adapter->rows = rows;
        }
    }
    // Walks the open table from First to Eof and collects one field per row as text, so the list
    // keeps the order of the returned rows; the cursor is left at the end.
    static QStringList Keys(TCustomData& AData, const QString& AKey)
    {
        QStringList keys;
        for (AData.Table()->First(); !AData.Table()->Eof(); AData.Table()->Next())
            keys << AData.AsString(AKey);
        return keys;
    }
};

} // namespace

TEST_F(HospMoneyDataTest, EachSettlementOpenPicksItsRowsOnly)
{
    struct Case
    {
        const char* Name;
        std::function<void(TcdHospFeeMaster&)> Open;
        QStringList Expected;
    };
    // Traced through the rows: settled for patient 2026000001 keeps sign 1 whatever the date,
    // operator or balance (F1, F4, F5, F6) and drops F3 and F7; on account keeps only sign 3 (F3);
    // an empty patient number matches no row at all.
    const Case cases[] = {
        {"by balance 7", [](TcdHospFeeMaster& d) { d.OpenByBalance(7); }, {"F6"}},
        {"by balance 0",
         [](TcdHospFeeMaster& d) { d.OpenByBalance(0); },
         {"F1", "F2", "F3", "F4", "F5", "F7"}},
        {"by invoice", [](TcdHospFeeMaster& d) { d.OpenByHospFeeID(QStringLiteral("F4")); }, {"F4"}},
        {"by patient", [](TcdHospFeeMaster& d) { d.OpenByHospID(QStringLiteral("2026000002")); }, {"F2"}},
        {"by no patient", [](TcdHospFeeMaster& d) { d.OpenByHospID(QString()); }, {}},
        {"settled",
         [](TcdHospFeeMaster& d) { d.OpenSettled(QStringLiteral("2026000001")); },
         {"F1", "F4", "F5", "F6"}},
        {"on account", [](TcdHospFeeMaster& d) { d.OpenSignBill(QStringLiteral("2026000001")); }, {"F3"}},
        {"on account of another",
         [](TcdHospFeeMaster& d) { d.OpenSignBill(QStringLiteral("2026000002")); },
         {}},
        // The end is inclusive: F7 at exactly kDay2 is in, F4 a day later is not; the
        // on-account F3 waits for its sign-off, as the server's hand-in does.
        {"to hand in",
         [](TcdHospFeeMaster& d) { d.OpenForBalance(QStringLiteral("0303"), kDay2); },
         {"F1", "F2", "F7"}},
        {"to hand in, other operator",
         [](TcdHospFeeMaster& d) { d.OpenForBalance(QStringLiteral("0304"), kDay3); },
         {"F5"}},
    };
    // One object serves every case, so each case also shows that its open does not keep the
    // condition of the case before it.
    TcdHospFeeMaster data(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Open(data);
        EXPECT_EQ(Keys(data, QStringLiteral("HospFeeID")), c.Expected);
    }
    // Each open replaces the condition of the one before.
    data.OpenSignBill(QStringLiteral("2026000001"));
    // F1 is not on account, so it is returned only if the OpenSignBill condition was dropped and
    // not combined with the key.
    data.OpenByHospFeeID(QStringLiteral("F1"));
    EXPECT_EQ(Keys(data, QStringLiteral("HospFeeID")), QStringList{QStringLiteral("F1")});
}

TEST_F(HospMoneyDataTest, EachPrepaymentOpenPicksItsRowsOnly)
{
    struct Case
    {
        const char* Name;
        std::function<void(TcdHospPayment&)> Open;
        QStringList Expected;
    };
    // With the end at kDay2 the hand-in keeps P1 and P5 (P5 sits exactly on the end) and drops P2
    // (later), P3 (balanced) and P4 (other operator); moving the end to kDay3 adds P2.
    const Case cases[] = {
        {"by balance", [](TcdHospPayment& d) { d.OpenByBalance(7); }, {"P3"}},
        {"to hand in",
         [](TcdHospPayment& d) { d.OpenForBalance(QStringLiteral("0303"), kDay2); },
         {"P1", "P5"}},
        {"to hand in, later",
         [](TcdHospPayment& d) { d.OpenForBalance(QStringLiteral("0303"), kDay3); },
         {"P1", "P2", "P5"}},
        {"to hand in, other operator",
         [](TcdHospPayment& d) { d.OpenForBalance(QStringLiteral("0304"), kDay3); },
         {"P4"}},
    };
    TcdHospPayment data(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Open(data);
        EXPECT_EQ(Keys(data, QStringLiteral("PayID")), c.Expected);
    }
}

TEST_F(HospMoneyDataTest, UnsettledPrepaymentsGoAsWhereTextWithTheNumberQuoted)
{
    TcdHospPayment data(nullptr);
    // Each single quote in the number is doubled inside the quoted literal, so a'b becomes 'a''b';
    // an empty number still gives HospID='' and does not drop the condition.
    const struct
    {
        QString HospID;
        QString Where;
    } cases[] = {
        {QStringLiteral("2026000001"), QStringLiteral("HospID='2026000001' and HospFeeID=''")},
        {QString(), QStringLiteral("HospID='' and HospFeeID=''")},
        {QStringLiteral("a'b"), QStringLiteral("HospID='a''b' and HospFeeID=''")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.HospID.toStdString());
        data.OpenByBalance(7); // a tree condition first: the text replaces it
        data.OpenUnsettled(c.HospID);
        // lastWhere holds what the inpatient service's adapter received on its latest open, which
        // here is the OpenUnsettled call.
        const da::TDAWhereClause& where = adapters.at(HospServiceName)->lastWhere;
        EXPECT_EQ(where.Text(), c.Where);
        EXPECT_EQ(where.Expression(), nullptr);
    }
}
