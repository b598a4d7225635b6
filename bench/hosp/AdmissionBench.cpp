// Admission end to end over loopback supertcp, on SQLite and on a throwaway PostgreSQL
// cluster: the round trip of "Pro_Hosp_Patient_Reg" from one admission desk (median and 90th
// percentile), then twenty desks admitting at once (admissions per second, every number
// handed out once). Options: --runs N (200)  --clients N (20)  --each N (25)  --sqlite-only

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
#include <QSet>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace benchsupport;
using namespace remoting;

namespace {

// Shared by the demo admin and by every desk operator Run adds.
const QString Password = QStringLiteral("bench-Pass-1");

// One admission desk on its own loopback connection.
struct TcpDesk
{
    // Both services share one message object and one channel. The session id that Login checks on
    // message is therefore on the same message the hosp calls use.
    explicit TcpDesk(int port)
        : channel(CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(port))),
          login{QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          hosp{QStringLiteral("OzyService_Hosp"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          adapter(&hosp)
    {
    }

    // Success needs both a session id on the shared message and at least one parameter in the
    // reply.
    bool Login(const QString& user)
    {
        const Reply r = login.Call(
            QStringLiteral("Login"),
            {Param{QStringLiteral("LoginText"),
                   rtString,
                   fIn,
                   QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                       .arg(user, Password),
                   {}},
             Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}});
        return !message.SessionId().isEmpty() && !r.Params.isEmpty();
    }

    // n goes into the name and address. Odd n are sent to office 2001 and even n to 2002. HospID
    // is sent empty and the number is read back from the output parameters; an empty string comes
    // back when the output has no such parameter.
    QString Admit(int n)
    {
        const QString xml =
            QStringLiteral("<XMLData><Row><PatientName>病人%1</PatientName><Sex>男</Sex><Age>40岁"
                           "</Age><Address>北京路%1号</Address><OfficeID>%2</OfficeID><ICD10>I10</"
                           "ICD10><SickName>原发性高血压</SickName></Row>\n</XMLData>")
                .arg(n)
                .arg(n % 2 ? QStringLiteral("2001") : QStringLiteral("2002"));
        da::TDADataParameterArray out;
        adapter.ExecuteCommand(QStringLiteral("Pro_Hosp_Patient_Reg"),
                               {{QStringLiteral("HospID"), QString()}, {QStringLiteral("Xml"), xml}}, out);
        // Output parameter names are matched ignoring case.
        for (const auto& p : out)
            if (p.Name.compare(QStringLiteral("HospID"), Qt::CaseInsensitive) == 0)
                return p.Value.toString();
        return {};
    }

    std::unique_ptr<TROTransportChannel> channel;
    TROBinMessage message;
    TRORemoteService login;
    TRORemoteService hosp;
    da::TDARemoteDataAdapter adapter;
};

void Run(const char* label, const ozyserver::ServerSettings& base, int runs, int clients, int each)
{
    ozyserver::ServerSettings settings = base;
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = Password;
    ozyserver::OzyServer server(settings, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    // With the default of 20 clients, the operators are R000 to R019.
    for (int i = 0; i < clients; ++i) {
        const QString user = QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
        server.GetAccounts().AddOperator({user, user, QStringLiteral("0401"), false, 0}, Password);
        server.GetAccounts().AddToWorkGroup(user, QStringLiteral("20")); // the admission clerks' codes
    }

    // One desk, one admission after another.
    Stats single;
    {
        TcpDesk desk(server.Port());
        if (!desk.Login(QStringLiteral("R000"))) {
            std::printf("%s login refused\n", label);
            return;
        }
        // The warm-up admission is not added to the statistics.
        desk.Admit(0); // the first call prepares the statements
        for (int i = 1; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            // An admission that comes back without a number ends the run for this database.
            if (desk.Admit(i).isEmpty()) {
                std::printf("%s admission without a number\n", label);
                return;
            }
            single.Add(Ms(t));
        }
    }
    std::printf("%s round trip: median %.1f ms, p90 %.1f ms (%d admissions, one desk)\n", label,
                single.Quantile(0.5), single.Quantile(0.9), runs);

    // Twenty desks at once.
    std::vector<std::unique_ptr<TcpDesk>> desks;
    // Every desk logs in before any thread starts, so the logins fall outside the timed section.
    for (int i = 0; i < clients; ++i) {
        desks.push_back(std::make_unique<TcpDesk>(server.Port()));
        if (!desks.back()->Login(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')))) {
            std::printf("%s login refused\n", label);
            return;
        }
    }
    // Threads spin until go is set, so they all begin admitting only after the overall timer has
    // started.
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::mutex lock;
    QStringList numbers;
    Stats perCall;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            while (!go.load())
                std::this_thread::yield();
            QStringList mine;
            std::vector<double> times;
            for (int n = 0; n < each; ++n) {
                try {
                    QElapsedTimer t;
                    t.start();
                    // Desk c admits 1000 * (c + 1) + n, so desk 2's sixth call (n = 5) uses 3005,
                    // and no two calls share a patient name. A call that throws adds neither a
                    // number nor a time.
                    mine << desks[std::size_t(c)]->Admit(1000 * (c + 1) + n);
                    times.push_back(Ms(t));
                } catch (const std::exception& e) {
                    if (++failures <= 3)
                        std::fprintf(stderr, "admission failed: %s\n", e.what());
                }
            }
            // Each thread merges its numbers and times under the lock once, at its end, so the
            // timed calls do not contend on the lock.
            const std::lock_guard<std::mutex> guard(lock);
            numbers << mine;
            for (double v : times)
                perCall.Add(v);
        });
    QElapsedTimer all;
    all.start();
    go = true;
    for (auto& t : threads)
        t.join();
    // Throughput counts every returned number, empty ones included: 500 numbers in 2.5 s gives 200
    // per second.
    const double seconds = Ms(all) / 1000.0;
    // A repeated number makes the set smaller than the list, and an empty number shows up in the
    // set. Either case prints the doubled-or-missing warning.
    const QSet<QString> distinct(numbers.begin(), numbers.end());
    std::printf("%s %d desks x %d: %.0f admissions/s, median %.1f ms per call, %d failed, %s\n", label,
                clients, each, double(numbers.size()) / seconds, perCall.Quantile(0.5), failures.load(),
                distinct.size() == numbers.size() && !distinct.contains(QString())
                    ? "all numbers distinct"
                    : "NUMBERS DOUBLED OR MISSING");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = IntArg(args, QStringLiteral("--runs"), 200);
    const int clients = IntArg(args, QStringLiteral("--clients"), 20);
    const int each = IntArg(args, QStringLiteral("--each"), 25);
    std::printf("bench_hosp_admission: loopback supertcp, demo hospital, %d cores\n",
                QThread::idealThreadCount());
    ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, runs, clients, each);
    });
    return 0;
}
