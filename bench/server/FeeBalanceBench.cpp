// "门诊收费缴款" on the in-process server, on SQLite and on a throwaway PostgreSQL cluster: a
// cashier's day of N invoices (2,000 by default, every 20th a refund, every 3rd by card, with
// invoices of two other cashiers beside them) is handed in through Pro_Clin_Fee_Balance, as the
// hand-in view does. Prints the milliseconds of each round and their median, and checks that the
// hand-in took every invoice of the day and its sums equal theirs.
// Options: --invoices N (2000) --rounds N (7) --sqlite-only

#include "bench/support/ServerBench.h"
#include "bench/support/TimedRuns.h"

#include "core/OzyServer.h"
#include "core/procedures/Money.h"

#include "platform/rtl/Currency.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <cstdio>

namespace {

using benchsupport::IntArg;

// The operator who logs in and hands in. MakeDay counts only this operator's cash invoices, and
// the check query in Run names 'B001' itself, so changing it here means changing it there too.
const QString Cashier = QStringLiteral("B001");

// The day's invoices of the cashier and of two colleagues, none handed in; returns the
// cashier's cash total.
rtl::Currency MakeDay(ozyserver::OzyServer& server, int invoices)
{
    rtl::Currency cash;
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Both tables are emptied at the start of each round. The hand-in then sees only this round's
    // invoices, and Fee_Balance holds the one row that the unfiltered check query reads.
    server.GetDatabase().InTransaction([&](QSqlDatabase& c) {
        QSqlQuery clear(c);
        clear.exec(QStringLiteral("DELETE FROM Clin_FeeMaster"));
        clear.exec(QStringLiteral("DELETE FROM Fee_Balance"));
        QSqlQuery add(c);
        add.prepare(
            QStringLiteral("INSERT INTO Clin_FeeMaster (ClinFeeID, ClinID, ReturnSign, SumPrice, CashMoney, "
                           "PosMoney, OpID, FeeTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QStringList ops{Cashier, QStringLiteral("B002"), QStringLiteral("B003")};
        // Operators follow i % 3, so i = 1 goes to B002, 2 to B003 and 3 to B001. The cashier gets
        // i = 3, 6, …, 3·invoices, which is exactly `invoices` rows. n = i / 3 + 1 is shared by i
        // = 3k, 3k+1 and 3k+2, so every operator sees the same refund and card pattern.
        for (int i = 1; i <= invoices * 3; ++i) {
            const QString op = ops[i % 3];
            const int n = i / 3 + 1;
            const bool refund = n % 20 == 0;
            // The raw amount is 105000 + 1234·(n % 97), negated for refunds. For n = 20: a refund,
            // 20 % 97 = 20, so the amount is -(105000 + 24680) = -129680 raw.
            const rtl::Currency sum = rtl::Currency::FromRaw((refund ? -1 : 1) * (105000 + 1234 * (n % 97)));
            const bool card = n % 3 == 0;
            // Refund amounts are negative, so they reduce the expected cash total rather than
            // adding to it.
            if (op == Cashier && !card)
                cash += sum;
            // ClinFeeID is the day followed by i zero-padded to at least five digits, so it is
            // unique per row.
            add.addBindValue(QString(day + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))));
            // ClinID repeats every 9999 rows and stays in 0001..9999.
            add.addBindValue(QString(day + QStringLiteral("%1").arg(i % 9999 + 1, 4, 10, QLatin1Char('0'))));
            add.addBindValue(refund ? 1 : 0);
            add.addBindValue(ozyserver::CurrencyToSql(sum));
            // A card invoice carries its whole amount in PosMoney and an empty Currency in
            // CashMoney; a cash invoice is the reverse.
            add.addBindValue(ozyserver::CurrencyToSql(card ? rtl::Currency() : sum));
            add.addBindValue(ozyserver::CurrencyToSql(card ? sum : rtl::Currency()));
            add.addBindValue(op);
            // Every invoice is stamped now, which falls before the EndDate of tomorrow midnight
            // that Run passes.
            add.addBindValue(now);
            add.exec();
        }
    });
    return cash;
}

// Settings are taken by value, so the demo-user changes below do not reach the caller.
void Run(const char* label, ozyserver::ServerSettings settings, int invoices, int rounds)
{
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = QStringLiteral("bench-Pass-1");
    ozyserver::OzyServer server(settings, std::make_shared<benchsupport::PlainHasher>());
    server.Open();
    auto& db = server.GetDatabase();
    // All three operators join work group B1, which carries power '403030'.
    db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES ('B1', 'bench')"));
    db.Exec(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('B1', '403030')"));
    for (const char* op : {"B001", "B002", "B003"}) {
        server.GetAccounts().AddOperator(
            {QString::fromLatin1(op), QString::fromLatin1(op), QStringLiteral("0302"), false, 0},
            QStringLiteral("pw"));
        server.GetAccounts().AddToWorkGroup(QString::fromLatin1(op), QStringLiteral("B1"));
    }
    benchsupport::Desk desk(&server.LocalServer());
    desk.service.ServiceName = QStringLiteral("OzyService_Clinic");
    // A refused login skips every round for this database.
    if (!benchsupport::Login(desk, Cashier, QStringLiteral("pw"))) {
        std::printf("%s login refused\n", label);
        return;
    }
    benchsupport::Stats ms;
    for (int r = 0; r < rounds; ++r) {
        // The day is built before the timer starts, so only the hand-in command is measured.
        const rtl::Currency cash = MakeDay(server, invoices);
        da::TDADataParameterArray outputs;
        QElapsedTimer t;
        t.start();
        desk.adapter.ExecuteCommand(
            QStringLiteral("Pro_Clin_Fee_Balance"),
            {{QStringLiteral("EndDate"), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))},
             {QStringLiteral("Memo"), QString()},
             {QStringLiteral("BalanceID"), 0}},
            outputs);
        const double elapsed = benchsupport::Ms(t);
        // Reads the hand-in row: bills plus returns must equal `invoices`, CashMoney must equal
        // the cash total from MakeDay, and no B001 invoice may still carry BalanceID 0.
        QSqlQuery check = db.Exec(QStringLiteral(
            "SELECT b.BillCount + b.ReturnCount, b.CashMoney, (SELECT COUNT(*) FROM Clin_FeeMaster f WHERE "
            "f.OpID = 'B001' AND f.BalanceID = 0) FROM Fee_Balance b"));
        // check.next() fails when the hand-in wrote no row, so a missing row also counts as wrong.
        const bool ok = check.next() && check.value(0).toInt() == invoices &&
                        ozyserver::CurrencyFromSql(check.value(1)) == cash && check.value(2).toInt() == 0;
        std::printf("%s round %d: %d invoices handed in, %.1f ms%s\n", label, r + 1, invoices, elapsed,
                    ok ? "" : "  (WRONG RESULT)");
        ms.Add(elapsed);
    }
    // Quantile 1.0 is the slowest round. The 500 ms target is only printed, never enforced.
    std::printf("%s median %.1f ms, worst %.1f ms (target < 500 ms)\n", label, ms.Quantile(0.5),
                ms.Quantile(1.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int invoices = IntArg(args, QStringLiteral("--invoices"), 2000);
    // rounds is clamped to at least 1 so Stats always has a sample; invoices is not clamped.
    const int rounds = std::max(1, IntArg(args, QStringLiteral("--rounds"), 7));
    // ForEachDatabase runs Run once per configured database and is handed args for its own
    // options.
    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, invoices, rounds);
    });
    // Exits 0 even when a round printed WRONG RESULT.
    return 0;
}
