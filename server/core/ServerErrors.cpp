/*
 * Formats the throttled-login wait: seconds under two minutes, else minutes rounded up (121 s
 * gives 3).
 */
#include "core/ServerErrors.h"

namespace ozyserver {

QString LoginThrottledMessage(int waitSeconds)
{
    // Zero or negative waits show 1.
    const int seconds = std::max(1, waitSeconds);
    if (seconds < 120)
        return QStringLiteral("登录失败次数过多，请在 %1 秒后重试").arg(seconds);
    return QStringLiteral("登录失败次数过多，请在 %1 分钟后重试").arg((seconds + 59) / 60);
}

} // namespace ozyserver
