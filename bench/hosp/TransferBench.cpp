// Ward transfers end to end over loopback supertcp, on SQLite and on a throwaway PostgreSQL
// cluster, on the demo hospital: a nurse of one ward applies ("Pro_Hosp_OfficeChange_Apply")
// and a nurse of the other accepts ("Pro_Hosp_OfficeChange_Accept"), round after round over the
// demo's patients on the wards, each going back and forth between 2001 and 2002. Reports the
// median and 90th percentile of each call. Options: --runs N (200)  --sqlite-only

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
#include <QHash>
#include <QThread>

#include <cstdio>
#include <exception>
#include <memory>

using namespace benchsupport;
using namespace remoting;

namespace {

const QString Password = QStringLiteral("bench-Pass-1");

// One ward workstation on its own loopback connection.
struct WardDesk
{
    explicit WardDesk(int port)
        : channel(CreateChannel(QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(port))),
          login{QStringLiteral("OzyService_Login"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          hosp{QStringLiteral("OzyService_Hosp"), QStringLiteral("OzyLibrary"), &message, channel.get()},
          adapter(&hosp)
    {
    }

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

    // The calls as the client sends them: OpID and OfficeID are the server's to fill.
    void Apply(const QString& hospID, const QString& ward)
    {
        da::TDADataParameterArray out;
        adapter.ExecuteCommand(QStringLiteral("Pro_Hosp_OfficeChange_Apply"),
                               {{QStringLiteral("HospID"), hospID}, {QStringLiteral("InOfficeID"), ward}},
                               out);
    }
    void Accept(const QString& hospID)
    {
        da::TDADataParameterArray out;
        adapter.ExecuteCommand(QStringLiteral("Pro_Hosp_OfficeChange_Accept"),
                               {{QStringLiteral("HospID"), hospID}}, out);
    }

    std::unique_ptr<TROTransportChannel> channel;
    TROBinMessage message;
    TRORemoteService login;
    TRORemoteService hosp;
    da::TDARemoteDataAdapter adapter;
};

void Run(const char* label, const ozyserver::ServerSettings& base, int runs)
{
    ozyserver::ServerSettings settings = base;
    settings.DemoUser = QStringLiteral("admin");
    settings.DemoPassword = Password;
    ozyserver::OzyServer server(settings, std::make_shared<PlainHasher>());
    server.Open();
    server.Listen();
    const QStringList wards{QStringLiteral("2001"), QStringLiteral("2002")};
    for (int w = 0; w < 2; ++w) {
        const QString user = QStringLiteral("N%1").arg(w + 1);
        server.GetAccounts().AddOperator({user, user, wards[w], false, 0}, Password);
        server.GetAccounts().AddToWorkGroup(user, QStringLiteral("21")); // the ward nurses' codes
    }
    WardDesk nurse1(server.Port()), nurse2(server.Port());
    if (!nurse1.Login(QStringLiteral("N1")) || !nurse2.Login(QStringLiteral("N2"))) {
        std::printf("%s login refused\n", label);
        return;
    }
    WardDesk* desks[2] = {&nurse1, &nurse2};

    // The demo's patients on the wards with beds and no transfer: 2026000004-20 on 2001,
    // 2026000034-50 on 2002.
    QStringList patients;
    QHash<QString, int> wardOf;
    for (int n = 4; n <= 20; ++n) {
        const QString one = QStringLiteral("2026%1").arg(n, 6, 10, QLatin1Char('0'));
        const QString two = QStringLiteral("2026%1").arg(n + 30, 6, 10, QLatin1Char('0'));
        patients << one << two;
        wardOf.insert(one, 0);
        wardOf.insert(two, 1);
    }

    Stats apply, accept;
    try {
        for (int i = 0; i <= runs; ++i) { // the first round prepares the statements
            const QString hospID = patients[i % patients.size()];
            const int from = wardOf.value(hospID), to = 1 - from;
            QElapsedTimer t;
            t.start();
            desks[from]->Apply(hospID, wards[to]);
            const double applied = Ms(t);
            t.restart();
            desks[to]->Accept(hospID);
            const double accepted = Ms(t);
            wardOf[hospID] = to;
            if (i > 0) {
                apply.Add(applied);
                accept.Add(accepted);
            }
        }
    } catch (const std::exception& e) {
        std::printf("%s transfer failed: %s\n", label, e.what());
        return;
    }
    std::printf("%s apply: median %.1f ms, p90 %.1f ms; accept: median %.1f ms, p90 %.1f ms (%d transfers)\n",
                label, apply.Quantile(0.5), apply.Quantile(0.9), accept.Quantile(0.5), accept.Quantile(0.9),
                runs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = IntArg(args, QStringLiteral("--runs"), 200);
    std::printf("bench_hosp_transfer: loopback supertcp, demo hospital, %d cores\n",
                QThread::idealThreadCount());
    ForEachDatabase(args, [&](const char* label, const ozyserver::ServerSettings& settings) {
        Run(label, settings, runs);
    });
    return 0;
}
