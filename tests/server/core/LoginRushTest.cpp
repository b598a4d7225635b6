// A login rush over the network: logins that can be served within the hash wait are served,
// those that cannot are answered busy at once, and other clients' calls, a logged-in
// operator's password change among them, are still served meanwhile.

#include "tests/server/support/ServerClient.h"
#include "tests/server/support/TestHashers.h"

#include "core/OzyServer.h"
#include "core/ServerErrors.h"
#include "platform/remoting/Errors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace loginrushtest {

using namespace testsupport;

namespace {

const QString User = QStringLiteral("admin");
const QString Password = QStringLiteral("rush-Pass-1");

// Holds every verification while closed, so that the login threads stay taken.
class GateHasher : public CountingHasher
{
public:
    bool Verify(const QString& storedHash, const QString& password) override
    {
        {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_passwords << password;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_closed; });
        }
        return CountingHasher::Verify(storedHash, password);
    }
    void SetClosed(bool closed)
    {
        std::lock_guard lock(m_mutex);
        m_closed = closed;
        m_changed.notify_all();
    }
    // False when fewer than n verifications began within the time a test allows.
    bool WaitUntilEntered(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_entered >= n; });
    }
    // The passwords verified, in the order their hash slots were given.
    QStringList Passwords()
    {
        std::lock_guard lock(m_mutex);
        return m_passwords;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_closed = false;
    QStringList m_passwords;
};

// A hash that costs wall time but no processor: a rush of them queues as real ones would.
class SleepingHasher : public CountingHasher
{
public:
    explicit SleepingHasher(std::chrono::milliseconds cost) : m_cost(cost) {}
    bool Verify(const QString& storedHash, const QString& password) override
    {
        std::this_thread::sleep_for(m_cost);
        return CountingHasher::Verify(storedHash, password);
    }

private:
    const std::chrono::milliseconds m_cost;
};

// What a login over its own connection came to: "OK", the busy text, or the failure.
QString LoginOutcome(ServerClient& client, const QString& user = User, const QString& password = Password)
{
    try {
        return HasOkLine(client.Login(user, password)) ? QStringLiteral("OK") : QStringLiteral("refused");
    } catch (const remoting::EROServerException& e) {
        return e.ClassName() + QLatin1Char(':') + e.Message();
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

QString LoginOutcome(const QString& url)
{
    try {
        auto channel = remoting::CreateChannel(url);
        ServerClient client(*channel);
        return LoginOutcome(client);
    } catch (const remoting::EROServerException& e) {
        return e.ClassName() + QLatin1Char(':') + e.Message();
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

// A server on a free port with the demo user, its database in `dir`.
ozyserver::ServerSettings DemoServerIn(const QTemporaryDir& dir)
{
    ozyserver::ServerSettings s;
    s.Port = 0;
    s.DemoUser = User;
    s.DemoPassword = Password;
    s.Database.File = dir.filePath(QStringLiteral("ozy.db"));
    return s;
}

} // namespace

TEST(LoginRush, LoginsBeyondTheQueueAreAnsweredBusyAndOtherCallsAreServed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ozyserver::ServerSettings s = DemoServerIn(dir);
    s.Transport.Workers = 2;
    s.Transport.LoginWorkers = 2;
    s.Transport.QueueWaitSeconds = 1;
    s.Login.HashSlots = 1;
    s.Login.HashQueueLength = 1;
    s.Login.HashWaitSeconds = 3600; // only the queue length answers busy here, never the pace
    auto hasher = std::make_shared<GateHasher>();
    ozyserver::OzyServer server(s, hasher);
    server.Open();
    server.GetDispatcher().Register(
        QStringLiteral("OzyService_Rush"), QStringLiteral("WhoAmI"),
        [](remoting::CallContext& ctx) { ctx.SetResult(QStringLiteral("served"), remoting::rtString); },
        remoting::MethodOptions{true, {}});
    const QString nurse = QStringLiteral("N01");
    server.GetAccounts().AddOperator({nurse, QStringLiteral("护士"), QStringLiteral("01"), false, 0},
                                     QStringLiteral("nurse-Pass-1"));
    server.Listen();
    const QString url = QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port());

    // A desk that logged in before the rush.
    auto deskChannel = remoting::CreateChannel(url);
    ServerClient desk(*deskChannel);
    ASSERT_TRUE(HasOkLine(desk.Login(nurse, QStringLiteral("nurse-Pass-1"))));
    ASSERT_TRUE(hasher->WaitUntilEntered(1));

    // Every future is declared before the gate's guard: whatever fails below, the held calls
    // are let go before their futures are waited for.
    std::vector<std::future<QString>> holders;
    std::vector<std::future<QString>> rush;
    std::future<QString> change;
    hasher->SetClosed(true);
    const std::unique_ptr<GateHasher, void (*)(GateHasher*)> reopen(
        hasher.get(), [](GateHasher* h) { h->SetClosed(false); });

    // Both login threads taken, one after the other: one login in the hash slot, then one
    // waiting for it, which fills the queue.
    holders.push_back(std::async(std::launch::async, [&url] { return LoginOutcome(url); }));
    ASSERT_TRUE(hasher->WaitUntilEntered(2));
    holders.push_back(std::async(std::launch::async, [&url] { return LoginOutcome(url); }));
    ASSERT_TRUE(WaitUntil([&] { return server.Hasher().Waiting() == 1; }));

    // However late they arrive, more logins find the queue full: each gets the busy answer.
    for (int i = 0; i < 6; ++i)
        rush.push_back(std::async(std::launch::async, [&url] { return LoginOutcome(url); }));

    // The desk's data call is not queued behind them.
    QString served;
    try {
        served =
            ServerClient::Result(desk.Call(QStringLiteral("OzyService_Rush"), QStringLiteral("WhoAmI"), {}))
                .toString();
    } catch (const std::exception& e) {
        served = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(served, QStringLiteral("served"));

    const QString busy = QStringLiteral("EServerBusy:") + ozyserver::ServerBusyMessage;
    for (auto& f : rush)
        EXPECT_EQ(f.get(), busy);

    // The desk's operator changes the password meanwhile: not answered busy, it waits for the
    // slot ahead of the login that queued before it.
    change = std::async(std::launch::async, [&desk, &nurse]() -> QString {
        try {
            return desk.ChangePassword(nurse, QStringLiteral("nurse-Pass-1"), QStringLiteral("nurse-Pass-2"))
                       ? QStringLiteral("changed")
                       : QStringLiteral("not changed");
        } catch (const remoting::EROServerException& e) {
            return e.ClassName() + QLatin1Char(':') + e.Message();
        } catch (const std::exception& e) {
            return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
        }
    });
    ASSERT_TRUE(WaitUntil([&] {
        return server.Hasher().Waiting() == 2 ||
               change.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));

    hasher->SetClosed(false);
    for (auto& f : holders)
        EXPECT_EQ(f.get(), QStringLiteral("OK"));
    EXPECT_EQ(change.get(), QStringLiteral("changed"));
    EXPECT_EQ(hasher->Passwords(), (QStringList{QStringLiteral("nurse-Pass-1"), Password,
                                                QStringLiteral("nurse-Pass-1"), Password}));
    server.Stop();
}

// A login let in at the pace expected that still finds no login thread within the hash wait
// and the queue wait is answered busy then, not left to the client's call timeout.
TEST(LoginRush, LoginThatNoLoginThreadTakesUpInTimeIsAnsweredBusy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ozyserver::ServerSettings s = DemoServerIn(dir);
    s.Transport.LoginWorkers = 1;
    s.Transport.QueueWaitSeconds = 1;
    s.Login.HashSlots = 1;
    s.Login.HashWaitSeconds = 1;
    auto hasher = std::make_shared<GateHasher>();
    ozyserver::OzyServer server(s, hasher);
    server.Open();
    server.Listen();
    const QString url = QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port());

    std::future<QString> holder;
    std::future<QString> late;
    hasher->SetClosed(true);
    const std::unique_ptr<GateHasher, void (*)(GateHasher*)> reopen(
        hasher.get(), [](GateHasher* h) { h->SetClosed(false); });
    // The only login thread holds the only slot, and the hashes so far were quick: the next
    // login is expected to be served at once and is let in.
    holder = std::async(std::launch::async, [&url] { return LoginOutcome(url); });
    ASSERT_TRUE(hasher->WaitUntilEntered(1));
    ASSERT_TRUE(server.Hasher().Admits(0));
    late = std::async(std::launch::async, [&url] { return LoginOutcome(url); });
    ASSERT_EQ(late.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(late.get(), QStringLiteral("EServerBusy:") + ozyserver::ServerBusyMessage);

    hasher->SetClosed(false);
    EXPECT_EQ(holder.get(), QStringLiteral("OK"));
    server.Stop();
}

// The morning rush: every workstation logs in and out five times, all at once, against two
// hash slots. A login queues for longer than the transport lets other calls wait, but well
// within the hash wait: each is served, none answered busy.
TEST(LoginRush, WorkstationsQueuedWithinTheHashWaitAreServedNotRefused)
{
    constexpr int Workstations = 200;
    constexpr int Logins = 5;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ozyserver::ServerSettings s = DemoServerIn(dir);
    s.Transport.QueueWaitSeconds = 1;
    s.Login.HashSlots = 2;
    // A wave of 200 logins takes 1.5 s at two hashes of 15 ms at once.
    auto hasher = std::make_shared<SleepingHasher>(std::chrono::milliseconds(15));
    ozyserver::OzyServer server(s, hasher);
    server.Open();
    for (int i = 0; i < Workstations; ++i)
        server.GetDatabase().Exec(
            QStringLiteral("INSERT INTO Sys_Op (OpID, OpName, OfficeID, IsAdmin, RecSign, "
                           "PassHash) VALUES (?, '护士', '01', 0, 0, ?)"),
            {QStringLiteral("W%1").arg(i), server.GetAccounts().StoredHash(User)});
    server.Listen();
    const QString url = QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port());

    std::mutex mutex;
    std::map<std::string, int> outcomes; // readable in a failure message
    std::vector<std::thread> workstations;
    for (int i = 0; i < Workstations; ++i)
        workstations.emplace_back([&, i] {
            std::map<std::string, int> mine;
            try {
                auto channel = remoting::CreateChannel(url);
                ServerClient client(*channel);
                for (int n = 0; n < Logins; ++n) {
                    const QString outcome = LoginOutcome(client, QStringLiteral("W%1").arg(i), Password);
                    ++mine[outcome.toStdString()];
                    if (outcome == QLatin1String("OK"))
                        client.Logout();
                }
            } catch (const std::exception& e) {
                ++mine[std::string("failed: ") + e.what()];
            }
            std::lock_guard lock(mutex);
            for (const auto& [outcome, count] : mine)
                outcomes[outcome] += count;
        });
    for (auto& t : workstations)
        t.join();
    EXPECT_EQ(outcomes, (std::map<std::string, int>{{"OK", Workstations * Logins}}));
    EXPECT_EQ(hasher->Verifications, Workstations * Logins);
    server.Stop();
}

} // namespace loginrushtest
