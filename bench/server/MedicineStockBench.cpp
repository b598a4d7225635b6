// The pharmacy's accept end to end over loopback TCP, on SQLite and on a throwaway PostgreSQL
// cluster: (1) one store workstation accepting 500-line requisitions, seconds per bill;
// (2) 20 store workstations accepting 50 requisitions of 10 lines each at once, bills per
// second and the 95th percentile per bill. Afterwards the stock must equal its journal.
// Options: --lines N (500)  --desks N (20)  --bills N (50 per desk)  --sqlite-only

#include "bench/support/ServerBench.h"

#include "services/Medicine/Stock.h"

#include "core/OzyServer.h"
#include "core/PasswordHash.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Channel.h"
#include "platform/remoting/RemoteService.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace remoting;
using Clock = std::chrono::steady_clock;
namespace stock = ozyserver::stock;

namespace {

using benchsupport::IntArg;
using benchsupport::PlainHasher;

// A store workstation logged in over TCP.
struct Desk
{
    // Members are built in declaration order: channel, message, login, data, adapter. The two
    // services take the channel and message, so those must come first. Both services share one
    // message, and the session id the login leaves on it is what the check below reads.
    Desk(int port, const QString& user)
        : channel(CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(port))),
          login(QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message, channel.get()),
          data(QStringLiteral("OzyService_Medicine"), QStringLiteral("OzyLibrary"), &message, channel.get()),
          adapter(&data)
    {
        // Login text is CRLF-separated key=value pairs. The password "pw" matches the one Run
        // gives every store operator.
        login.Call(
            QStringLiteral("Login"),
            {Param{QStringLiteral("LoginText"),
                   rtString,
                   fIn,
                   QStringLiteral("UserID=%1\r\nPassword=pw\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                       .arg(user),
                   {}},
             Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}});
        // An empty session id counts as a refusal; the exception leaves the constructor, so no
        // half-logged-in Desk exists.
        if (message.SessionId().isEmpty())
            throw std::runtime_error("login refused: " + user.toStdString());
    }
    // The command's outputs are discarded. Failures surface as exceptions, which the concurrent
    // phase catches and counts.
    void Accept(const QString& id)
    {
        da::TDADataParameterArray outputs;
        adapter.ExecuteCommand(QStringLiteral("Pro_Med_InOut_Accept"), {{QStringLiteral("InOutID"), id}},
                               outputs);
    }
    std::unique_ptr<TROTransportChannel> channel;
    TROBinMessage message;
    TRORemoteService login;
    TRORemoteService data;
    da::TDARemoteDataAdapter adapter;
};

// Requisitions "<prefix>0001"... in state 1 from the outpatient pharmacy to the store, each of
// `lines` lines over the active drugs, and enough stock in the store for all of them.
void MakeBills(ozyserver::OzyServer& server, const QString& prefix, int bills, int lines)
{
    auto& db = server.GetDatabase();
    // Drug ids are sorted so an index k names the same drug on every call. Both MakeBills calls in
    // a run rely on this to size stock by index.
    QList<qint64> drugs;
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT FeeID FROM Base_ItemInfo WHERE FeeSign = 1 AND StopSign <> '7' "
                               "ORDER BY FeeID"));
    while (q.next())
        drugs << q.value(0).toLongLong();
    // Static, so DetailIDs keep increasing across the L and M calls, and across databases in one
    // process, and never repeat.
    static std::atomic<qint64> detail{0};
    db.InTransaction([&](QSqlDatabase& c) {
        QSqlQuery head(c), line(c);
        head.prepare(
            QStringLiteral("INSERT INTO Med_InOutMaster (InOutID, SchemaTable, InOutState, InOutTypeID, "
                           "InOutSign, ApplyOpID, ApplyOfficeID, AcceptOfficeID) VALUES (?, 'Apply', 1, "
                           "'0201', 1, 'yf01', '4001', '4101')"));
        line.prepare(
            QStringLiteral("INSERT INTO Med_InOutDetail (DetailID, InOutID, FeeID, PlanQuan, Quan) VALUES "
                           "(?, ?, ?, 2, 2)"));
        // Lines per drug, counted so that each used drug later gets two lots of perItem·2 each.
        // That is twice the 2 per line that the requisitions ask for.
        std::vector<int> perItem(std::size_t(drugs.size()), 0);
        for (int b = 1; b <= bills; ++b) {
            // Ids are the prefix plus the bill number zero-padded to four digits, e.g. "L0001" or
            // "M1000".
            const QString id = prefix + QStringLiteral("%1").arg(b, 4, 10, QLatin1Char('0'));
            head.addBindValue(id);
            head.exec();
            for (int l = 0; l < lines; ++l) {
                // Consecutive lines take consecutive drugs, and each bill starts 7 further along.
                // With 100 drugs, bill 1's 500 lines start at drug 7 and wrap round, naming each
                // drug five times.
                const int k = (b * 7 + l) % int(drugs.size());
                ++perItem[std::size_t(k)];
                line.addBindValue(++detail);
                line.addBindValue(id);
                line.addBindValue(drugs[k]);
                line.exec();
            }
        }
        // Each item in two lots, so that accepting takes from more than one now and then.
        for (int k = 0; k < drugs.size(); ++k)
            if (perItem[std::size_t(k)] > 0)
                for (int lot = 1; lot <= 2; ++lot)
                    stock::PutIn(c, stock::StockModule::Medicine(), QStringLiteral("4101"), drugs[k],
                                 {{QStringLiteral("%1%2-%3").arg(prefix).arg(k).arg(lot),
                                   perItem[std::size_t(k)] * 2,
                                   1 + lot,
                                   {}}},
                                 {QStringLiteral("Bench"), prefix, k, QStringLiteral("bench")});
    });
}

// True only when both queries return a row and both counts are zero. The first counts stock rows
// whose quantity differs from their journal sum for the same office and drug; COALESCE makes a row
// with no journal compare against 0. The second counts lots below zero.
bool StockEqualsJournal(ozyserver::OzyServer& server)
{
    QSqlQuery q =
        server.GetDatabase().Exec(QStringLiteral("SELECT COUNT(*) FROM Med_Stock s WHERE s.Quan <> (SELECT "
                                                 "COALESCE(SUM(j.Quan), 0) FROM Med_StockJournal j "
                                                 "WHERE j.OfficeID = s.OfficeID AND j.FeeID = s.FeeID)"));
    QSqlQuery n =
        server.GetDatabase().Exec(QStringLiteral("SELECT COUNT(*) FROM Med_StockLot WHERE Quan < 0"));
    return q.next() && q.value(0).toInt() == 0 && n.next() && n.value(0).toInt() == 0;
}

void Run(const char* label, ozyserver::ServerSettings settings, int lines, int desks, int bills)
{
    // Port 0 lets the listener take any port; the bound port is read back from server.Port() after
    // Listen.
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = QStringLiteral("bench-Pass-1");
    settings.Port = 0;
    ozyserver::OzyServer server(settings, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    // Operators S000, S001, … sit in office 4101, the accepting office of every requisition
    // MakeBills writes.
    for (int i = 0; i < desks; ++i) {
        const QString user = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        server.GetAccounts().AddOperator({user, user, QStringLiteral("4101"), false, 0},
                                         QStringLiteral("pw"));
        server.GetAccounts().AddToWorkGroup(user, QStringLiteral("17")); // the store keepers
    }

    // (1) Large bills, one after another.
    const int large = 5;
    // Five large bills, L0001..L0005, accepted one after another by a single desk.
    MakeBills(server, QStringLiteral("L"), large, lines);
    std::vector<double> seconds;
    {
        // The block ends the desk's connection before the concurrent phase starts.
        Desk desk(server.Port(), QStringLiteral("S000"));
        for (int b = 1; b <= large; ++b) {
            const auto start = Clock::now();
            desk.Accept(QStringLiteral("L%1").arg(b, 4, 10, QLatin1Char('0')));
            seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    // With five samples the median is seconds[2].
    std::sort(seconds.begin(), seconds.end());
    std::printf("%s accept of a %d-line bill: median %.3f s, slowest %.3f s (%d bills)\n", label, lines,
                seconds[seconds.size() / 2], seconds.back(), large);

    // (2) Many desks at once.
    MakeBills(server, QStringLiteral("M"), desks * bills, 10);
    // Each desk opens its own connection and logs in here, before any thread starts, so logins are
    // not part of the timing.
    std::vector<std::unique_ptr<Desk>> all;
    for (int i = 0; i < desks; ++i)
        all.push_back(
            std::make_unique<Desk>(server.Port(), QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))));
    std::mutex mutex;
    std::vector<double> perBill;
    std::atomic<int> failed{0};
    // Threads spin until `go` is set, so all desks start together and thread creation stays
    // outside the timed span.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < desks; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            std::vector<double> mine;
            for (int b = 0; b < bills; ++b) {
                // Thread i takes bills i·bills+1 to (i+1)·bills, so no two desks accept the same
                // requisition. With 50 bills, thread 3 takes M0151..M0200.
                const QString id = QStringLiteral("M%1").arg(i * bills + b + 1, 4, 10, QLatin1Char('0'));
                const auto start = Clock::now();
                try {
                    all[std::size_t(i)]->Accept(id);
                } catch (const std::exception& e) {
                    // Every failure is counted, but only the first three are printed.
                    if (++failed <= 3)
                        std::fprintf(stderr, "accept %s failed: %s\n", qPrintable(id), e.what());
                }
                // Failed accepts are timed as well, so they count in the percentile.
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            // Each thread merges its samples once, under the mutex, after its last bill.
            std::lock_guard lock(mutex);
            perBill.insert(perBill.end(), mine.begin(), mine.end());
        });
    const auto t0 = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    // The total runs from releasing the threads to the last join.
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    std::sort(perBill.begin(), perBill.end());
    // Throughput divides every attempted bill, failed ones included, by the total time. The p95
    // index is floor(size·0.95): 950 of 1000 samples.
    std::printf("%s %d desks x %d bills (10 lines): %.1f bills/s, p95 %.1f ms, %d failed, stock %s journal\n",
                label, desks, bills, desks * bills / total,
                perBill[std::size_t(double(perBill.size()) * 0.95)], failed.load(),
                StockEqualsJournal(server) ? "equals" : "DIFFERS FROM");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = IntArg(args, QStringLiteral("--lines"), 500);
    const int desks = IntArg(args, QStringLiteral("--desks"), 20);
    const int bills = IntArg(args, QStringLiteral("--bills"), 50);
    // Core count is printed because concurrent throughput depends on it.
    std::printf("pharmacy accept over loopback TCP, %d cores\n", QThread::idealThreadCount());

    // One full run, both phases, per configured database.
    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, lines, desks, bills);
    });
    return 0;
}
