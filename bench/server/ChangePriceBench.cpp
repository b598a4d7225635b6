// "立即执行" of the drug price changes end to end on the in-process server, on SQLite and on a
// throwaway PostgreSQL cluster: a pricing desk runs Pro_Base_Med_ChangePrice over N pending
// changes (500 by default, every 50th of a stopped drug) and refreshes the change list, as the
// view does. Prints the milliseconds of each round (the call, the refresh, both) and checks
// that every change was carried out once. Options: --changes N (500) --rounds N (5) --sqlite-only

#include "bench/support/ServerBench.h"

#include "core/OzyServer.h"

#include "platform/dataaccess/DADataTable.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

using benchsupport::IntArg;

// A steady_clock duration as fractional milliseconds.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// N pending changes over the active drugs, cycling through them, plus every 50th on a stopped one.
int MakeChanges(ozyserver::OzyServer& server, int changes)
{
    auto& db = server.GetDatabase();
    QList<qint64> active, stopped;
    // FeeSign = 1 items in FeeID order. A StopSign of '7' puts an item in stopped and any other
    // value puts it in active, so the same changes are built every round.
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT FeeID, StopSign FROM Base_ItemInfo WHERE FeeSign = 1 ORDER BY FeeID"));
    while (q.next())
        (q.value(1).toString() == QLatin1String("7") ? stopped : active) << q.value(0).toLongLong();
    int failing = 0;
    // Clearing and refilling happen in one transaction, so the procedure always starts from
    // exactly `changes` rows with ChangeResult '0'.
    db.InTransaction([&](QSqlDatabase& c) {
        QSqlQuery clear(c);
        clear.exec(QStringLiteral("DELETE FROM Base_Med_ChangePrice"));
        QSqlQuery add(c);
        add.prepare(QStringLiteral(
            "INSERT INTO Base_Med_ChangePrice (ChangeID, FeeID, OldInPrice, OldAddRatio, "
            "NewInPrice, NewAddRatio, OpID, ChangeResult) VALUES (?, ?, 1, 1, ?, ?, 'wj01', '0')"));
        for (int i = 1; i <= changes; ++i) {
            // Every 50th change takes a stopped item, e.g. i = 100 uses stopped[2 %
            // stopped.size()]; the other changes take active[i % active.size()]. With no stopped
            // items, no change counts as failing.
            const bool stop = i % 50 == 0 && !stopped.isEmpty();
            failing += stop ? 1 : 0;
            add.addBindValue(i);
            add.addBindValue(stop ? stopped[i / 50 % stopped.size()] : active[i % active.size()]);
            // NewInPrice is 5 + i % 90 with i % 100 as a two-digit fraction: i = 7 gives 12.07 and
            // i = 123 gives 38.23. NewAddRatio is 3 for every third change and 1.15 otherwise.
            add.addBindValue(QStringLiteral("%1.%2").arg(5 + i % 90).arg(i % 100, 2, 10, QLatin1Char('0')));
            add.addBindValue(i % 3 ? QStringLiteral("1.15") : QStringLiteral("3"));
            add.exec();
        }
    });
    // The number of changes on stopped items, which RETURN_VALUE must equal; 500 changes give 10.
    return failing;
}

void Run(const char* label, ozyserver::ServerSettings settings, int changes, int rounds)
{
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = QStringLiteral("bench-Pass-1");
    ozyserver::OzyServer server(settings, std::make_shared<benchsupport::PlainHasher>());
    server.Open();
    server.GetAccounts().AddOperator(
        {QStringLiteral("P001"), QStringLiteral("P001"), QStringLiteral("0702"), false, 0},
        QStringLiteral("pw"));
    // The power is inserted only if it is missing. Work group B1 and its grant then give P001 that
    // power before the login.
    server.GetDatabase().Exec(
        QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) SELECT '102050', "
                       "'药品调价', '1020' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power WHERE "
                       "PowerID = '102050')"));
    server.GetDatabase().Exec(QStringLiteral("INSERT INTO Sys_WorkGroup (WorkGroupID, WorkGroupName) VALUES "
                                             "('B1', 'bench')"));
    server.GetDatabase().Exec(QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES "
                                             "('B1', '102050')"));
    server.GetAccounts().AddToWorkGroup(QStringLiteral("P001"), QStringLiteral("B1"));
    benchsupport::Desk desk(&server.LocalServer());
    desk.service.ServiceName = QStringLiteral("OzyService_Base");
    if (!benchsupport::Login(desk, QStringLiteral("P001"), QStringLiteral("pw"))) {
        std::printf("%s login refused\n", label);
        return;
    }
    da::TDADataTable list;
    list.SetLogicalName(QStringLiteral("Base_Med_ChangePrice"));
    list.SetDataAdapter(&desk.adapter);
    // The schema is fetched once; each round's Fill then fetches only rows.
    desk.adapter.FillSchema(list);

    std::vector<double> totals;
    for (int r = 0; r < rounds; ++r) {
        // The changes are rebuilt before start is taken, so setup stays out of every timing.
        const int failing = MakeChanges(server, changes);
        const auto start = Clock::now();
        da::TDADataParameterArray outputs;
        desk.adapter.ExecuteCommand(QStringLiteral("Pro_Base_Med_ChangePrice"), {}, outputs);
        const auto called = Clock::now();
        desk.adapter.Fill(list);
        const auto end = Clock::now();
        int reported = -1;
        // The procedure's count comes back as the RETURN_VALUE output, matched without regard to
        // case; -1 stays if it is absent.
        for (const auto& p : outputs)
            if (p.Name.compare(QLatin1String("RETURN_VALUE"), Qt::CaseInsensitive) == 0)
                reported = rtl::VarToStr(p.Value).toInt();
        QSqlQuery left = server.GetDatabase().Exec(
            QStringLiteral("SELECT COUNT(*) FROM Base_Med_ChangePrice WHERE ChangeResult = '0'"));
        // A round is right only when the reported count equals the stopped-item changes, no row is
        // left with ChangeResult '0', and the refreshed list holds all `changes` rows.
        const bool ok =
            reported == failing && left.next() && left.value(0).toInt() == 0 && list.RecordCount() == changes;
        std::printf("%s round %d: %d changes, call %.1f ms, refresh %.1f ms, total %.1f ms%s\n", label, r + 1,
                    changes, Ms(called - start), Ms(end - called), Ms(end - start),
                    ok ? "" : "  (WRONG RESULT)");
        totals.push_back(Ms(end - start));
    }
    // After sorting, totals[size / 2] is the median (the upper middle for an even count); 5 rounds
    // read index 2.
    std::sort(totals.begin(), totals.end());
    std::printf("%s median %.1f ms, worst %.1f ms (target < 1000 ms)\n", label, totals[totals.size() / 2],
                totals.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int changes = IntArg(args, QStringLiteral("--changes"), 500);
    // At least one round, so totals is never empty when the median and worst are read.
    const int rounds = std::max(1, IntArg(args, QStringLiteral("--rounds"), 5));
    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, changes, rounds);
    });
    return 0;
}
