#pragma once
// Refusals the server answers as exception replies. The client shows a refused login only
// as its own fixed text, so anything the operator must read travels as the exception's message.

#include "platform/rtl/Exceptions.h"

namespace ozyserver {

using RtlException = rtl::Exception;

// Every hash slot is taken and the queue would outlast the client's patience.
RTL_DECLARE_EXCEPTION(EServerBusy, RtlException)
// Too many failed logins for this user ID (from this address).
RTL_DECLARE_EXCEPTION(ELoginThrottled, RtlException)

inline const QString ServerBusyMessage = QStringLiteral("服务器忙，请稍后重试");

// "登录失败次数过多，请在 N 秒后重试" (minutes from two minutes on).
QString LoginThrottledMessage(int waitSeconds);

} // namespace ozyserver
