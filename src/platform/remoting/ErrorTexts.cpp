/*
 * Builds the Chinese sentence a user reads for each way a call to the server can fail. Each
 * sentence puts in the target URL once, and turns detail into a duration, an HTTP status, a size
 * in megabytes or a system error code, as the failure kind needs.
 */
#include "platform/remoting/ErrorTexts.h"

#include <algorithm>

namespace remoting {

namespace {

// Whole seconds; a wait shorter than one second in milliseconds ("0 秒" reads as no wait).
QString Duration(int ms)
{
    // Negative values print as 0 ms; 250 prints as 250 ms.
    if (ms < 1000)
        return QStringLiteral("%1 毫秒").arg(std::max(0, ms));
    // Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
    return QStringLiteral("%1 秒").arg((ms + 500) / 1000);
}

} // namespace

QString CallFailureText(TCallFailure failure, const QString& url, int detail)
{
    switch (failure) {
    case TCallFailure::Refused:
        return QStringLiteral("无法连接服务器 %1, 服务器没有运行或拒绝连接.").arg(url);
    case TCallFailure::UnknownHost:
        return QStringLiteral("无法连接服务器 %1, 找不到该主机名.").arg(url);
    case TCallFailure::Unreachable:
        return QStringLiteral("无法连接服务器 %1, 网络不通.").arg(url);
    case TCallFailure::ConnectTimeout:
        return QStringLiteral("连接服务器 %1 超时, %2内没有接通.").arg(url, Duration(detail));
    case TCallFailure::ReplyTimeout:
        return QStringLiteral("服务器 %1 在 %2内没有应答.").arg(url, Duration(detail));
    case TCallFailure::Lost:
        return QStringLiteral("与服务器 %1 的连接中断了.").arg(url);
    case TCallFailure::Secure:
        return QStringLiteral("无法与服务器 %1 建立安全连接, 证书无法验证或加密协商失败.").arg(url);
    case TCallFailure::HttpStatus:
        return QStringLiteral("服务器 %1 的应答出错, HTTP 状态码 %2.").arg(url).arg(detail);
    case TCallFailure::BadReply:
        return QStringLiteral("服务器 %1 的应答格式不对, 它可能不是本系统的应用服务器.").arg(url);
    case TCallFailure::TooLarge:
        return QStringLiteral("服务器 %1 的应答超过了 %2 兆字节的上限.")
            .arg(url)
            .arg(std::max(1, detail / (1024 * 1024)));
    case TCallFailure::Other:
        break;
    }
    // Other, and any value outside the enum, fall through to the system error code text.
    return QStringLiteral("无法连接服务器 %1, 系统错误码 %2.").arg(url).arg(detail);
}

} // namespace remoting
