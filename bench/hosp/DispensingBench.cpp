// A ward's dispensing end to end over loopback supertcp, on SQLite and on a throwaway
// PostgreSQL cluster, on the demo hospital: 600 pending drug lines of ward 2001 (20 items, 30
// lines each) written straight into the table before each run (not timed), then one
// "Pro_Hosp_Med_Execute" by the inpatient pharmacy over all of them, taking the drugs out of
// its stock. Reports the median and 90th percentile of the call. Options: --runs N (15)
// --sqlite-only

#include "bench/support/ServerBench.h"
#include "bench/support/TimedRuns.h"

#include "core/Accounts.h"
#include "core/OzyServer.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Channel.h"
#include "platform/remoting/ClientMessage.h"
#include "platform/remoting/RemoteService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <exception>
#include <memory>

namespace dispensingbench {

const QString Password = QStringLiteral("bench-Pass-1");
// Each run dispenses this many lines.
constexpr int Lines = 600;
// The lines cycle over the items: 600 lines over 20 items gives 30 lines per item.
constexpr int Items = 20;

struct PharmacyDesk
{
    // Both services share one message object and one channel, so the session set by Login is on
    // the message the hosp calls carry.
    explicit PharmacyDesk(int port)
        : channel(remoting::CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(port))),
          login{QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          hosp{QStringLiteral("OzyService_Hosp"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          adapter(&hosp)
    {
    }

    bool Login(const QString& user)
    {
        const remoting::Reply r = login.Call(
            QStringLiteral("Login"),
            {remoting::Param{
                 QStringLiteral("LoginText"),
                 remoting::rtString,
                 remoting::fIn,
                 QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                     .arg(user, Password),
                 {}},
             remoting::Param{
                 QStringLiteral("Result"), remoting::rtString, remoting::fResult, QString(), {}}});
        return !message.SessionId().isEmpty() && !r.Params.isEmpty();
    }

    // The whole id list goes in one call for ward 2001, with BusinessType and ApplyID sent as 0.
    // The output parameters are not read.
    void Dispense(const QString& idList)
    {
        da::TDADataParameterArray out;
        adapter.ExecuteCommand(QStringLiteral("Pro_Hosp_Med_Execute"),
                               {{QStringLiteral("DetailIDList"), idList},
                                {QStringLiteral("ApplyOfficeID"), QStringLiteral("2001")},
                                {QStringLiteral("BusinessType"), 0},
                                {QStringLiteral("ApplyID"), 0}},
                               out);
    }

    std::unique_ptr<remoting::TROTransportChannel> channel;
    remoting::TROBinMessage message;
    remoting::TRORemoteService login;
    remoting::TRORemoteService hosp;
    da::TDARemoteDataAdapter adapter;
};

// The first active drugs and, for each, a lot in the pharmacy large enough for every run.
QList<qint64> StockUp(ozyserver::Database& db, int runs)
{
    QList<qint64> items;
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT FeeID FROM Base_ItemInfo WHERE FeeSign = 1 AND StopSign <> '7' "
                               "ORDER BY FeeID"));
    // Only the first Items active drugs by FeeID are taken. If fewer exist, the lines are spread
    // over those found.
    while (q.next() && items.size() < Items)
        items << q.value(0).toLongLong();
    // The result set is released before the transaction begins.
    q.finish();
    // Each lot holds runs * Lines, enough even if every line of every run drew on one item: 16
    // runs give 9600.
    const int quan = runs * Lines;
    // One transaction covers every item's writes, so they are committed once.
    db.Exec(QStringLiteral("BEGIN"));
    for (const qint64 item : items) {
        // The item's existing stock rows in office 4002 are cleared first, so each benchmark
        // starts from the known quantity.
        for (const char* table : {"Med_StockLot", "Med_Stock", "Med_StockJournal"})
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE OfficeID = '4002' AND FeeID = ?")
                        .arg(QLatin1String(table)),
                    {item});
        db.Exec(
            QStringLiteral("INSERT INTO Med_StockLot (OfficeID, FeeID, LotNo, Quan, InPrice, InTime) VALUES "
                           "('4002', ?, 'BENCH', ?, 1, '2026-01-01 08:00:00')"),
            {item, quan});
        db.Exec(
            QStringLiteral("INSERT INTO Med_StockJournal (OfficeID, FeeID, LotNo, Quan, InPrice, SourceKind, "
                           "SourceID, OpID, ChangeTime) VALUES ('4002', ?, 'BENCH', ?, 1, 'InOut', 'BENCH', "
                           "'admin', '2026-01-01 08:00:00')"),
            {item, quan});
        // StockMoney equals the quantity because the lot's InPrice is 1.
        db.Exec(QStringLiteral(
                    "INSERT INTO Med_Stock (OfficeID, FeeID, Quan, StockMoney) VALUES ('4002', ?, ?, ?)"),
                {item, quan, quan});
    }
    db.Exec(QStringLiteral("COMMIT"));
    return items;
}

// 600 pending lines of a demo stay on ward 2001, numbered from `first`; the id text to send.
QString PendingLines(ozyserver::Database& db, const QList<qint64>& items, qint64 first)
{
    QString ids = QStringLiteral("<root>\r\n");
    db.Exec(QStringLiteral("BEGIN"));
    for (int n = 0; n < Lines; ++n) {
        const qint64 id = first + n;
        // Name and fee are copied from the item's row, and line n uses items[n % items.size()]. If
        // that row is missing, nothing is inserted, but the id still goes into the list.
        db.Exec(QStringLiteral(
                    "INSERT INTO Hosp_FeeDetail (FeeDetailID, HospID, OfficeID, ExecOfficeID, AdviceID, "
                    "FeeID, FeeName, Price, Quan, Amount, FeeDate, OpID, BookTime) SELECT ?, "
                    "'2026000004', '2001', '4002', ?, FeeID, FeeName, 2.5, 2, 5, '2026-03-02 00:00:00', "
                    "'hs01', '2026-03-02 08:00:00' FROM Base_ItemInfo WHERE FeeID = ?"),
                {id, 900000 + n, items[n % items.size()]});
        // The list is a root element holding one id element per line, separated by CRLF.
        ids += QStringLiteral("<id>%1</id>\r\n").arg(id);
    }
    db.Exec(QStringLiteral("COMMIT"));
    return ids + QStringLiteral("</root>\r\n");
}

void Run(const char* label, const ozyserver::ServerSettings& base, int runs)
{
    ozyserver::ServerSettings settings = base;
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = Password;
    ozyserver::OzyServer server(settings, std::make_shared<benchsupport::PlainHasher>());
    server.Open();
    server.Listen();
    server.GetAccounts().AddOperator(
        {QStringLiteral("P1"), QStringLiteral("P1"), QStringLiteral("4002"), false, 0}, Password);
    server.GetAccounts().AddToWorkGroup(QStringLiteral("P1"), QStringLiteral("15")); // the pharmacists' codes
    PharmacyDesk desk(server.Port());
    if (!desk.Login(QStringLiteral("P1"))) {
        std::printf("%s login refused\n", label);
        return;
    }
    ozyserver::Database& db = server.GetDatabase();
    // runs + 1 because run 0 is an untimed warm-up that also consumes stock.
    const QList<qint64> items = StockUp(db, runs + 1);
    benchsupport::Stats dispense;
    try {
        for (int i = 0; i <= runs; ++i) { // the first run prepares the statements
            // Ids start at 50000000 and advance by 600 per run, so no run reuses an id: run 2 uses
            // 50001200 to 50001799.
            const QString ids = PendingLines(db, items, 50000000 + qint64(i) * Lines);
            QElapsedTimer t;
            t.start();
            desk.Dispense(ids);
            if (i > 0)
                dispense.Add(benchsupport::Ms(t));
        }
    } catch (const std::exception& e) {
        std::printf("%s dispensing failed: %s\n", label, e.what());
        return;
    }
    std::printf("%s dispensing %d lines of %d items: median %.1f ms, p90 %.1f ms (%d runs)\n", label, Lines,
                int(items.size()), dispense.Quantile(0.5), dispense.Quantile(0.9), runs);
}

} // namespace dispensingbench

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = benchsupport::IntArg(args, QStringLiteral("--runs"), 15);
    std::printf("bench_hosp_dispensing: loopback supertcp, demo hospital, %d cores\n",
                QThread::idealThreadCount());
    benchsupport::ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        dispensingbench::Run(label, settings, runs);
    });
    return 0;
}
