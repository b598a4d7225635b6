// A login rush over the network: logins that find every login thread held are answered busy
// within the queue deadline, and other clients' calls are still served meanwhile.

#include "tests/server/support/ServerClient.h"
#include "tests/server/support/TestHashers.h"

#include "core/OzyServer.h"
#include "core/ServerErrors.h"
#include "platform/remoting/Errors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <condition_variable>
#include <future>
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
    void WaitUntilEntered(int n)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_closed = false;
};

// What a login over its own connection came to: "OK", the busy text, or the failure.
QString LoginOutcome(const QString& url)
{
    try {
        auto channel = remoting::CreateChannel(url);
        ServerClient client(*channel);
        return HasOkLine(client.Login(User, Password)) ? QStringLiteral("OK") : QStringLiteral("refused");
    } catch (const remoting::EROServerException& e) {
        return e.ClassName() + QLatin1Char(':') + e.Message();
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

TEST(LoginRush, LoginsBeyondTheLoginThreadsAreAnsweredBusyAndOtherCallsAreServed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ozyserver::ServerSettings s;
    s.Port = 0;
    s.DemoUser = User;
    s.DemoPassword = Password;
    s.Database.File = dir.filePath(QStringLiteral("ozy.db"));
    s.Transport.Workers = 2;
    s.Transport.LoginWorkers = 2;
    s.Transport.QueueWaitSeconds = 1;
    s.Login.HashSlots = 1;
    s.Login.HashQueueLength = 1;
    s.Login.HashWaitSeconds = 3600; // the hash queue itself never answers busy here
    auto hasher = std::make_shared<GateHasher>();
    ozyserver::OzyServer server(s, hasher);
    server.Open();
    server.GetDispatcher().Register(
        QStringLiteral("OzyService_Rush"), QStringLiteral("WhoAmI"),
        [](remoting::CallContext& ctx) { ctx.SetResult(QStringLiteral("served"), remoting::rtString); },
        remoting::MethodOptions{true, {}});
    server.Listen();
    const QString url = QStringLiteral("supertcp://127.0.0.1:%1/bin").arg(server.Port());

    // A desk that logged in before the rush.
    auto deskChannel = remoting::CreateChannel(url);
    ServerClient desk(*deskChannel);
    ASSERT_TRUE(HasOkLine(desk.Login(User, Password)));
    hasher->WaitUntilEntered(1);

    // Both login threads taken: one login in the hash slot, one waiting for it.
    std::vector<std::future<QString>> holders;
    std::vector<std::future<QString>> rush;
    hasher->SetClosed(true);
    // Whatever fails below, the held logins end before their futures are waited for.
    const std::unique_ptr<GateHasher, void (*)(GateHasher*)> reopen(
        hasher.get(), [](GateHasher* h) { h->SetClosed(false); });
    for (int i = 0; i < 2; ++i)
        holders.push_back(std::async(std::launch::async, [&url] { return LoginOutcome(url); }));
    hasher->WaitUntilEntered(2);
    while (server.Hasher().Waiting() < 1)
        std::this_thread::yield();

    // More logins wait for a login thread that stays taken: each gets the busy answer.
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

    hasher->SetClosed(false);
    for (auto& f : holders)
        EXPECT_EQ(f.get(), QStringLiteral("OK"));
    server.Stop();
}

} // namespace loginrushtest
