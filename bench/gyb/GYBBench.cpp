// The insurance engine end to end: the reference server on a loopback port (SQLite, and a
// throwaway PostgreSQL cluster when PostgreSQL is installed), the client's connection over
// supertcp as the insurance officer, the simulated platform in process behind the control:
// - a card reading, ReadPat (1101) with the three procedures that store the person
//   (goal: under 300 ms);
// - a 50-line outpatient fee upload, ClinFeeDetail (2204): the whole call beside the time spent
//   inside the control's call; the engine's own work is the difference (goal: under 100 ms).
// Counters are medians and 90th percentiles in milliseconds. Run with
// --benchmark_counters_tabular=true.
#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_GYB/GYBCore.h"
#include "client/OzyClient_GYB/GYBPatData.h"
#include "client/OzyClient_GYB/OzyClient_GYB.h"
#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "core/OzyServer.h"

#include "framework/App_DAModel/DataService.h"

#include "platform/os/Automation.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeapTuning.h"

#include "simulators/GYBPlatform/GYBPlatformSimulator.h"
#include "tests/server/support/PgCluster.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Used both as the seeded demo account's name and, through kPassword, as the password every login
// here sends, the officer's included.
const QString kAdmin = QStringLiteral("admin");
const QString kPassword = QStringLiteral("bench-Pass-1");
const QString kOfficer = QStringLiteral("yb01");
// Number of fee lines PrepareBatch writes for each upload.
constexpr int kLines = 50;

// Logins are not what is measured.
class PlainHasher : public ozyserver::PasswordHasher
{
public:
    // Stores the password behind a fixed prefix with no work factor, so logging in costs almost
    // nothing. Verify accepts only a stored value built the same way.
    QString Hash(const QString& password) override { return QStringLiteral("plain$") + password; }
    bool Verify(const QString& stored, const QString& password) override
    {
        return stored == QStringLiteral("plain$") + password;
    }
};

// The control in front of the simulated platform, adding up the time spent inside its calls.
class TTimedControl : public os::TAutomationObject
{
public:
    // The counter is borrowed and never owned, so it must outlive every control made. Here it
    // points at Bench::controlNs.
    TTimedControl(std::shared_ptr<os::TAutomationObject> AInner, qint64* ANanoseconds)
        : m_inner(std::move(AInner)), m_ns(ANanoseconds)
    {
    }
    QString ProgID() const override { return m_inner->ProgID(); }
    // Elapsed time is added, not assigned, so several control calls made during one engine call
    // sum up. The caller zeroes the counter before each measured call.
    QVariant Invoke(const QString& AMethod, QStringList& AArguments) override
    {
        QElapsedTimer t;
        t.start();
        const QVariant result = m_inner->Invoke(AMethod, AArguments);
        *m_ns += t.nsecsElapsed();
        return result;
    }

private:
    std::shared_ptr<os::TAutomationObject> m_inner;
    qint64* m_ns;
};

// The vector is taken by value, so sorting leaves the caller's data alone. An even count picks the
// upper middle: 4 values give index 2. An empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double P90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The index is size * 9 / 10 rounded down and capped at the last element: 30 values give index
    // 27, and 1 value gives index 0.
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

// A server with the demo hospital on a loopback port, the officer's client connection, the
// platform and the engine.
struct Bench
{
    QTemporaryDir dir;
    // The cluster is a member for both kinds, but it is only started on the PostgreSQL path.
    testsupport::PgCluster cluster;
    std::unique_ptr<ozyserver::OzyServer> server;
    std::unique_ptr<TDataConnection> connection;
    TOzySysService* sysService = nullptr;
    std::unique_ptr<TOzyUser> user;
    std::shared_ptr<TGYBPlatform> platform;
    // inner makes the real control over the platform. outer hands out that control wrapped in
    // TTimedControl, and outer is the registry Activate installs.
    os::TAutomationRegistry inner, outer;
    // Nanoseconds spent inside control calls since the last reset. Every TTimedControl writes to
    // it through its pointer.
    qint64 controlNs = 0;
    std::unique_ptr<TGYBCore> core;
    // Why the bench cannot run. The benchmarks skip with this text whenever server is null.
    QString whyNot;

    // Any failure leaves server null instead of escaping the constructor, and every benchmark
    // function tests for that before it runs.
    explicit Bench(ozyserver::DatabaseKind kind)
    {
        try {
            ozyserver::ServerSettings s;
            if (kind == ozyserver::DatabaseKind::SQLite) {
                s.Database.File = dir.filePath(QStringLiteral("bench.db"));
            } else {
                // With no PostgreSQL binaries found, the constructor returns early, leaving server
                // null so both PostgreSQL benchmarks skip.
                if (testsupport::PgCluster::FindBinaries().isEmpty()) {
                    whyNot = QStringLiteral("PostgreSQL is not installed");
                    return;
                }
                cluster.Start();
                s.Database.Kind = ozyserver::DatabaseKind::PostgreSQL;
                s.Database.Host = QStringLiteral("127.0.0.1");
                s.Database.Port = cluster.Port();
                s.Database.User = cluster.User();
                s.Database.Name = cluster.CreateDatabase();
            }
            s.DemoUser = kAdmin;
            s.DemoPassword = kPassword;
            // Port 0 leaves the choice of port to the system. The connection URL below reads the
            // port from server->Port() after Listen.
            s.Port = 0;
            s.ServerName = QStringLiteral("bench");
            server = std::make_unique<ozyserver::OzyServer>(s, std::make_shared<PlainHasher>());
            server->Open();
            server->Listen();
            connection = std::make_unique<TDataConnection>(
                nullptr, QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server->Port()));
            connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
            // The login text is key=value pairs separated by CRLF.
            connection->Login(QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=1\r\nResVer=1")
                                  .arg(kOfficer, kPassword));
            connection->RegisterDataService(GYBServiceName, TCustomDataService::ClassOf<TGYBService>());
            // The pointer returned by the registration is kept and cast to its concrete type so
            // Activate can publish it as a global.
            sysService = static_cast<TOzySysService*>(connection->RegisterDataService(
                QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
            user = std::make_unique<TOzyUser>(connection.get());
            user->SetID(kOfficer);
            platform = std::make_shared<TGYBPlatform>();
            RegisterGYBControl(inner, platform);
            // Each control the engine creates through outer is a new TTimedControl around a new
            // inner control, and all of them add into controlNs. The lambda captures this, so the
            // Bench must outlive any use of the registry.
            outer.Register(GYBControlProgID, [this] {
                return std::static_pointer_cast<os::TAutomationObject>(
                    std::make_shared<TTimedControl>(inner.Create(GYBControlProgID), &controlNs));
            });
            // Activate runs before the engine is built and used, so the engine's calls go to this
            // bench's connection and to the timed controls.
            Activate();
            core = std::make_unique<TGYBCore>(nullptr);
            // The outpatient visit the uploads belong to, registered with the platform.
            Sql("INSERT INTO GYB_Clin_Reg (reg_id, psn_no, insutype, begntime, mdtrt_cert_type, "
                "mdtrt_cert_no, "
                "ipt_otp_no, ClinID) VALUES (1, '42010000000000000022', '310', '2026-12-17 09:00:00', '02', "
                "'110101199402020022', '202611300002', '202611300002')");
            core->ClinReg(1); // signs in first
        } catch (const std::exception& e) {
            whyNot = QString::fromLocal8Bit(e.what());
            // Dropping server is what marks the bench unusable. Members set before the failure
            // stay as they are.
            server.reset();
        }
    }
    ~Bench()
    {
        // The engine is freed first, while the globals and the registry still point at live
        // objects. The globals are then cleared before the members they point to are destroyed.
        core.reset();
        os::SetAutomationRegistry(nullptr);
        OzyUser = nullptr;
        OzySysService = nullptr;
        OzyConnection = nullptr;
    }

    // The client's globals and the control registry on this bench's connection and platform.
    void Activate()
    {
        OzyConnection = connection.get();
        OzySysService = sysService;
        OzyUser = user.get();
        os::SetAutomationRegistry(&outer);
    }

    // Executes SQL directly on the server's database, outside any client call.
    void Sql(const char* text) { server->GetDatabase().Exec(QString::fromUtf8(text)); }

    // kLines new fee lines of the visit under batch ABatch, as the server prepares them.
    void PrepareBatch(const QString& ABatch)
    {
        QStringList rows;
        // The placeholders take the batch name (%1), i padded to 3 digits (%2) and i unpadded (%3,
        // %4). For batch K0003 and i = 7 this gives serial "K0003-007", batch number "K0003" and
        // rxno "7". Each line is 2 at 0.625 for 1.25, and mdtrt_id is read from the visit row when
        // the insert runs.
        for (int i = 1; i <= kLines; ++i)
            rows << QStringLiteral("(1, '%1-%2', (SELECT mdtrt_id FROM GYB_Clin_Reg WHERE reg_id = 1), "
                                   "'42010000000000000022', '%1', '%3', '2026-12-17 09:20:00', 'XJ01CAA', "
                                   "'%4', 1.25, 2, 0.625, '1001', '内科门诊', 'mz01', '门诊医生')")
                        .arg(ABatch)
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(i);
        // All 50 lines go in as one INSERT statement.
        server->GetDatabase().Exec(
            QStringLiteral(
                "INSERT INTO GYB_Clin_FeeDetail (reg_id, feedetl_sn, mdtrt_id, psn_no, chrg_bchno, "
                "rxno, fee_ocur_time, med_list_codg, medins_list_codg, det_item_fee_sumamt, cnt, pric, "
                "bilg_dept_codg, bilg_dept_name, bilg_dr_codg, bilg_dr_name) VALUES ") +
            rows.join(QStringLiteral(", ")));
    }
};

// Made on first use, freed before the application object goes.
std::unique_ptr<Bench> g_benches[2];

Bench& TheBench(ozyserver::DatabaseKind kind)
{
    // Slot 0 is SQLite and slot 1 is any other kind. main resets both slots before the library is
    // finalized.
    std::unique_ptr<Bench>& b = g_benches[kind == ozyserver::DatabaseKind::SQLite ? 0 : 1];
    // The bench is built on first use for its kind. A failed build stays cached, so later
    // benchmarks of that kind skip with the same reason.
    if (!b)
        b = std::make_unique<Bench>(kind);
    return *b;
}

void CardReading(benchmark::State& state, ozyserver::DatabaseKind kind)
{
    Bench& b = TheBench(kind);
    if (!b.server) {
        state.SkipWithError(b.whyNot.toStdString().c_str());
        return;
    }
    // Activate runs again because a bench of the other kind may have repointed the globals last.
    b.Activate();
    std::vector<double> total, control;
    for (auto _ : state) {
        // The counter is reset before each reading, so the control time covers this reading only.
        b.controlNs = 0;
        QElapsedTimer t;
        t.start();
        // ReadPat returns an owned object, which is freed at the end of each iteration.
        const std::unique_ptr<TcdGYBPat> person(b.core->ReadPat(QStringLiteral("陶涛")));
        total.push_back(double(t.nsecsElapsed()) / 1e6);
        control.push_back(double(b.controlNs) / 1e6);
        if (person->AsString(QStringLiteral("psn_no")) != QLatin1String("42010000000000000018"))
            state.SkipWithError("the reading found another person");
    }
    // The counters are computed over every iteration's own timing, separately from the framework's
    // time column.
    state.counters["p50_ms"] = Median(total);
    state.counters["p90_ms"] = P90(total);
    state.counters["control_p50_ms"] = Median(control);
}

void FeeUpload(benchmark::State& state, ozyserver::DatabaseKind kind)
{
    Bench& b = TheBench(kind);
    if (!b.server) {
        state.SkipWithError(b.whyNot.toStdString().c_str());
        return;
    }
    b.Activate();
    // The counter is static, so batch names stay unique across both database kinds within one
    // process: K0001, K0002 and so on.
    static int batch = 0;
    std::vector<double> total, control, engine;
    for (auto _ : state) {
        // Writing the batch's rows is excluded from the framework's time, and the QElapsedTimer
        // starts only after timing resumes.
        state.PauseTiming();
        const QString name = QStringLiteral("K%1").arg(++batch, 4, 10, QLatin1Char('0'));
        b.PrepareBatch(name);
        b.controlNs = 0;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        b.core->ClinFeeDetail(1, QString(), name);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        total.push_back(ms);
        control.push_back(double(b.controlNs) / 1e6);
        // Engine time is the whole call minus the time inside the control. For example, 40 ms in
        // total with 25 ms in the control gives 15 ms.
        engine.push_back(ms - control.back());
    }
    state.counters["p50_ms"] = Median(total);
    state.counters["control_p50_ms"] = Median(control);
    state.counters["engine_p50_ms"] = Median(engine);
    state.counters["engine_p90_ms"] = P90(engine);
}

void BM_CardReading_SQLite(benchmark::State& state)
{
    CardReading(state, ozyserver::DatabaseKind::SQLite);
}
void BM_CardReading_PostgreSQL(benchmark::State& state)
{
    CardReading(state, ozyserver::DatabaseKind::PostgreSQL);
}
void BM_FeeUpload50_SQLite(benchmark::State& state)
{
    FeeUpload(state, ozyserver::DatabaseKind::SQLite);
}
void BM_FeeUpload50_PostgreSQL(benchmark::State& state)
{
    FeeUpload(state, ozyserver::DatabaseKind::PostgreSQL);
}

} // namespace

// Iteration counts are fixed and real time is used, because the work waits on sockets and the
// server rather than on this thread's CPU.
BENCHMARK(BM_CardReading_SQLite)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_CardReading_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_FeeUpload50_SQLite)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_FeeUpload50_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

int main(int argc, char** argv)
{
    // As the client program runs.
    rtl::KeepLargeBlocksOnHeap();
    rtl::PinLocalTimeZone(); // no zone-file check on every local-time conversion
    // The application object is created before any bench and outlives them, because the benches
    // are freed explicitly below.
    QCoreApplication app(argc, argv);
    InitializeOzyLibrary_Intf();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The benches are freed here, before the library is finalized and while app still exists, not
    // at static destruction.
    for (auto& b : g_benches)
        b.reset();
    FinalizeOzyLibrary_Intf();
    return 0;
}
