// What a hand-in takes, on SQLite and PostgreSQL: the client sends the day after the end day;
// a registration, return or registration payment counts when its time is before that day's
// 00:00 (whichever text form the database keeps it in), an invoice or refund invoice when its
// number's date is before that day; the time sent is ignored, another operator's and handed-in
// records are never taken, and an end day after today is refused.

#include "tests/server/services/Clinic/BalanceFixture.h"

#include <QDateTime>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Chooses the procedure, the caller and the query that counts what was taken.
enum class Kind { Registration, Return, Invoice };

// The client's end date for the end day 5 March, at 00:00 of the 6th.
const QDateTime March6(QDate(2024, 3, 6), QTime(0, 0));

struct BoundCase
{
    const char* Name;
    Kind What;
    QString Row;
    QDateTime EndDate; // as the client sends it: the end day + 1
    // Whether the single loaded row should be taken by the hand-in.
    bool In;
};

// Handed in before, by an earlier hand-in the fixture pretends.
constexpr int Earlier = 900;

// Counts the rows that got a balance other than 0 or the earlier 900, so only rows taken by the
// run under test are counted. Invoice leaves the switch and counts Clin_FeeMaster.
QString TakenQuery(Kind k)
{
    switch (k) {
    case Kind::Registration:
        return QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE BalanceID NOT IN (0, 900)");
    case Kind::Return:
        return QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE ReturnBalanceID NOT IN (0, 900)");
    case Kind::Invoice:
        break;
    }
    return QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE BalanceID NOT IN (0, 900)");
}

// A registration at the given time, by gh01 unless another operator is given.
QString Reg(const QString& clinID, const QString& at, const QString& op = QStringLiteral("gh01"))
{
    return RegistrationAt(clinID, op, at);
}

// A registration handed in earlier and returned at the given time.
QString Returned(const QString& returnTime)
{
    // Registered on 1 March and already handed in under 900, so only its return can be taken,
    // which TakenQuery checks through ReturnBalanceID.
    return RegistrationAt(QStringLiteral("202403010001"), QStringLiteral("gh01"),
                          QStringLiteral("2024-03-01 08:00:00"), "6", "1", Earlier, returnTime);
}

// A refund invoice (returnSign nonzero) carries -10 instead of 10. The operator defaults to sf01
// and the balance to 0, meaning not handed in.
QString Invoice(const QString& id, int returnSign = 0, const QString& op = QStringLiteral("sf01"),
                int balanceID = 0)
{
    const InvoiceMoney charge{"10", "10"};
    const InvoiceMoney refund{"-10", "-10"};
    return InvoiceRow(id, op, returnSign, returnSign ? refund : charge, balanceID);
}

} // namespace

class BalanceBoundsTest : public BalanceHarness
{
};

TEST_P(BalanceBoundsTest, WhatAHandInTakes)
{
    // Read from the clock, so the last case always has an end day of today.
    const QDate today = QDate::currentDate();
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    // With March6 sent, 2024-03-05 23:59:59 is in and 2024-03-06 00:00:00 is out, in either text
    // form. Invoice 202403059999 is in because its number's date 20240305 is before the 6th.
    // 202403060001 is out even when 23:59:59 is sent.
    const BoundCase cases[] = {
        {"registration at 23:59:59 of the end day", Kind::Registration,
         Reg(QStringLiteral("202403050001"), QStringLiteral("2024-03-05 23:59:59")), March6, true},
        {"registration at the end day's first second", Kind::Registration,
         Reg(QStringLiteral("202403050001"), QStringLiteral("2024-03-05 00:00:00")), March6, true},
        {"registration of an earlier day not handed in", Kind::Registration,
         Reg(QStringLiteral("202403010002"), QStringLiteral("2024-03-01 09:00:00")), March6, true},
        {"registration at exactly 00:00 of the next day is the next day's", Kind::Registration,
         Reg(QStringLiteral("202403060001"), QStringLiteral("2024-03-06 00:00:00")), March6, false},
        {"registration at 00:00:01 of the next day", Kind::Registration,
         Reg(QStringLiteral("202403060001"), QStringLiteral("2024-03-06 00:00:01")), March6, false},
        {"registration kept as ISO text, end day 23:59:59", Kind::Registration,
         Reg(QStringLiteral("202403050001"), QStringLiteral("2024-03-05T23:59:59.000")), March6, true},
        {"registration kept as ISO text, next day 00:00:00", Kind::Registration,
         Reg(QStringLiteral("202403060001"), QStringLiteral("2024-03-06T00:00:00.000")), March6, false},
        {"the time sent with the end date is ignored", Kind::Registration,
         Reg(QStringLiteral("202403060001"), QStringLiteral("2024-03-06 08:00:00")),
         QDateTime(QDate(2024, 3, 6), QTime(15, 30)), false},
        {"another clerk's registration", Kind::Registration,
         Reg(QStringLiteral("202403050001"), QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("gh09")),
         March6, false},
        {"a registration handed in before", Kind::Registration,
         RegistrationAt(QStringLiteral("202403050001"), QStringLiteral("gh01"),
                        QStringLiteral("2024-03-05 10:00:00"), "6", "1", Earlier),
         March6, false},
        {"a return on the end day of a registration handed in before", Kind::Return,
         Returned(QStringLiteral("2024-03-05 18:00:00")), March6, true},
        {"a return at 00:00 of the next day", Kind::Return, Returned(QStringLiteral("2024-03-06 00:00:00")),
         March6, false},
        {"invoice 202403050001", Kind::Invoice, Invoice(QStringLiteral("202403050001")), March6, true},
        {"invoice 202403059999", Kind::Invoice, Invoice(QStringLiteral("202403059999")), March6, true},
        {"invoice of an earlier day", Kind::Invoice, Invoice(QStringLiteral("202403010003")), March6, true},
        {"refund invoice of the end day", Kind::Invoice, Invoice(QStringLiteral("202403050002"), 1), March6,
         true},
        {"invoice 202403060001 for the end day 5 March", Kind::Invoice,
         Invoice(QStringLiteral("202403060001")), March6, false},
        {"invoice 202403060001 with a late time sent", Kind::Invoice, Invoice(QStringLiteral("202403060001")),
         QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59)), false},
        {"another cashier's invoice", Kind::Invoice,
         Invoice(QStringLiteral("202403050001"), 0, QStringLiteral("sf02")), March6, false},
        {"an invoice handed in before", Kind::Invoice,
         Invoice(QStringLiteral("202403050001"), 0, QStringLiteral("sf01"), Earlier), March6, false},
        {"today's registration, end day today", Kind::Registration,
         Reg(today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001"),
             todayText + QStringLiteral(" 00:00:05")),
         QDateTime(today.addDays(1), QTime(0, 0)), true},
    };
    // Each case stands alone: all three tables are emptied and only the case's row is loaded.
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& db = m_server->GetDatabase();
        for (const char* table : {"Clin_Reg", "Clin_FeeMaster", "Fee_Balance"})
            db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        LoadFixture({{c.Row}, {}});
        HarnessCase h;
        h.Name = c.Name;
        // Invoice cases run as FeeCashier against Pro_Clin_Fee_Balance; the others run as RegClerk
        // against Pro_Clin_Reg_Balance.
        h.Caller = c.What == Kind::Invoice ? FeeCashier() : RegClerk();
        h.Target = c.What == Kind::Invoice ? QStringLiteral("Pro_Clin_Fee_Balance")
                                           : QStringLiteral("Pro_Clin_Reg_Balance");
        h.Inputs = {{QStringLiteral("EndDate"), c.EndDate},
                    {QStringLiteral("Memo"), QString()},
                    {QStringLiteral("BalanceID"), 0}};
        // A taken row must give back some BalanceID. Otherwise the call must be refused with
        // 没有需要缴款的.
        if (c.In)
            h.Outputs = {{QStringLiteral("BalanceID"), AnyValue}};
        else
            h.Refusal = QStringLiteral("没有需要缴款的");
        // Afterwards, either exactly one row is taken and one Fee_Balance row exists, or neither
        // is.
        h.After = {{TakenQuery(c.What), {c.In ? QStringLiteral("1") : QStringLiteral("0")}},
                   {QStringLiteral("SELECT COUNT(*) FROM Fee_Balance"),
                    {c.In ? QStringLiteral("1") : QStringLiteral("0")}}};
        RunCase(h);
    }
}

TEST_P(BalanceBoundsTest, AnEndDayAfterTodayIsRefused)
{
    const QDate today = QDate::currentDate();
    // A registration and an invoice of today are loaded, so the refusals below do not come from
    // having nothing to hand in.
    LoadFixture({{Reg(today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001"),
                      today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:00:00")),
                  Invoice(today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001"))},
                 {}});
    // Since the client sends the end day + 1, today + 2 means the end day is tomorrow and today +
    // 8 means it is a week away.
    const struct
    {
        const char* Name;
        QString Procedure;
        HarnessCaller Who;
        QDateTime EndDate;
        QString Refusal;
    } cases[] = {
        {"registrations, end day tomorrow", QStringLiteral("Pro_Clin_Reg_Balance"), RegClerk(),
         QDateTime(today.addDays(2), QTime(0, 0)), QStringLiteral("晚于今天")},
        {"invoices, end day in a week", QStringLiteral("Pro_Clin_Fee_Balance"), FeeCashier(),
         QDateTime(today.addDays(8), QTime(0, 0)), QStringLiteral("晚于今天")},
        {"registrations without an end date", QStringLiteral("Pro_Clin_Reg_Balance"), RegClerk(), QDateTime(),
         QStringLiteral("请输入缴款截止日期")},
    };
    for (const auto& c : cases) {
        HarnessCase h;
        h.Name = c.Name;
        h.Caller = c.Who;
        h.Target = c.Procedure;
        h.Inputs = {{QStringLiteral("Memo"), QString()}, {QStringLiteral("BalanceID"), 0}};
        // The invalid date in the last case means EndDate is not sent at all.
        if (c.EndDate.isValid())
            h.Inputs.emplace_back(QStringLiteral("EndDate"), c.EndDate);
        h.Refusal = c.Refusal;
        // A refused call must write no hand-in and mark no registration or invoice.
        h.After = {
            {QStringLiteral("SELECT COUNT(*) FROM Fee_Balance"), {QStringLiteral("0")}},
            {QStringLiteral("SELECT COUNT(*) FROM Clin_Reg WHERE BalanceID <> 0"), {QStringLiteral("0")}},
            {QStringLiteral("SELECT COUNT(*) FROM Clin_FeeMaster WHERE BalanceID <> 0"),
             {QStringLiteral("0")}}};
        RunCase(h);
    }
}

// Both backends run each test, and BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Db, BalanceBoundsTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
