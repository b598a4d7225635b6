// Throttling of failed logins, on a clock the tests move.

#include "core/LoginThrottle.h"
#include "core/ServerErrors.h"

#include <gtest/gtest.h>

namespace loginthrottletest {

using ozyserver::LoginThrottle;
using namespace std::chrono_literals;

namespace {

class LoginThrottleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_throttle.SetClock([this] { return m_now; });
    }
    void Fail(const QString& id, const QString& address, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_throttle.Failed(id, address);
    }

    LoginThrottle::Clock::time_point m_now = LoginThrottle::Clock::time_point(1700000000s);
    LoginThrottle m_throttle;
};

const QString Desk = QStringLiteral("10.0.0.5");
const QString OtherDesk = QStringLiteral("10.0.0.6");
const QString Nurse = QStringLiteral("N001");

} // namespace

TEST_F(LoginThrottleTest, FiveFailuresFromOneAddressRefuseForAGrowingPeriod)
{
    Fail(Nurse, Desk, 4);
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, Desk), 0);
    Fail(Nurse, Desk);
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, Desk), 30);
    // The same ID from another desk and another ID from this desk go ahead.
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, OtherDesk), 0);
    EXPECT_EQ(m_throttle.WaitBefore(QStringLiteral("D002"), Desk), 0);

    // Each failure after a refusal period doubles the next one, up to the cap.
    const int expected[] = {60, 120, 240, 480, 900, 900};
    for (int wait : expected) {
        m_now += std::chrono::seconds(m_throttle.WaitBefore(Nurse, Desk));
        ASSERT_EQ(m_throttle.WaitBefore(Nurse, Desk), 0);
        Fail(Nurse, Desk);
        EXPECT_EQ(m_throttle.WaitBefore(Nurse, Desk), wait);
    }
    m_now += 10min;
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, Desk), 300);
}

TEST_F(LoginThrottleTest, SuccessAndQuietTimeForgetFailures)
{
    Fail(Nurse, Desk, 4);
    m_throttle.Succeeded(Nurse, Desk);
    Fail(Nurse, Desk, 4);
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, Desk), 0);
    // Failures older than the window no longer count.
    m_now += m_throttle.Policy().Window + 1s;
    Fail(Nurse, Desk);
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, Desk), 0);
}

TEST_F(LoginThrottleTest, ManyAddressesSlowAnIdButNotWhereItLoggedInBefore)
{
    m_throttle.Succeeded(Nurse, Desk);
    const int limit = m_throttle.Policy().UserFailures;
    for (int i = 0; i < limit; ++i)
        Fail(Nurse, QStringLiteral("192.168.7.%1").arg(i));
    // A fresh address waits a little; the nurse's own desk does not wait at all.
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, QStringLiteral("192.168.8.1")), 10);
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, Desk), 0);
    m_now += 10s;
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, QStringLiteral("192.168.8.1")), 0);
}

TEST_F(LoginThrottleTest, AddressLimitLeavesTerminalServerRoomAndItsKnownUsers)
{
    const QString terminal = QStringLiteral("10.9.9.9");
    m_throttle.Succeeded(Nurse, terminal);
    const int limit = m_throttle.Policy().AddressFailures;
    // Many workstations behind one address, each mistyping now and then, stay under the limit.
    for (int i = 0; i < limit - 1; ++i)
        Fail(QStringLiteral("U%1").arg(i % 100), terminal);
    EXPECT_EQ(m_throttle.WaitBefore(QStringLiteral("U1"), terminal), 0);
    Fail(QStringLiteral("U999"), terminal);
    EXPECT_EQ(m_throttle.WaitBefore(QStringLiteral("U1"), terminal), 60);
    EXPECT_EQ(m_throttle.WaitBefore(Nurse, terminal), 0);
    EXPECT_EQ(m_throttle.WaitBefore(QStringLiteral("U1"), Desk), 0);
}

TEST_F(LoginThrottleTest, StoreForgetsIdleCountersAndStaysBounded)
{
    auto store = std::make_shared<ozyserver::MemoryThrottleStore>(50);
    LoginThrottle throttle({}, store);
    throttle.SetClock([this] { return m_now; });
    for (int i = 0; i < 100; ++i)
        throttle.Failed(QStringLiteral("X%1").arg(i), Desk);
    EXPECT_LE(store->Count(), 50);
    // The counters that made it in still refuse.
    for (int i = 0; i < 4; ++i)
        throttle.Failed(QStringLiteral("X0"), Desk);
    EXPECT_GT(throttle.WaitBefore(QStringLiteral("X0"), Desk), 0);
    m_now += throttle.Policy().Window + throttle.Policy().MaxBlock + 1s;
    throttle.WaitBefore(Nurse, Desk); // purges on the way
    EXPECT_EQ(store->Count(), 0);
}

TEST(LoginThrottledMessage, SaysHowLongInSecondsThenMinutes)
{
    EXPECT_EQ(ozyserver::LoginThrottledMessage(30), QStringLiteral("登录失败次数过多，请在 30 秒后重试"));
    EXPECT_EQ(ozyserver::LoginThrottledMessage(0), QStringLiteral("登录失败次数过多，请在 1 秒后重试"));
    EXPECT_EQ(ozyserver::LoginThrottledMessage(900), QStringLiteral("登录失败次数过多，请在 15 分钟后重试"));
    EXPECT_EQ(ozyserver::LoginThrottledMessage(121), QStringLiteral("登录失败次数过多，请在 3 分钟后重试"));
}

} // namespace loginthrottletest
