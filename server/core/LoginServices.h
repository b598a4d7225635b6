#pragma once
// OzyService_Login (Login, Logout) and the password change of OzyService_System.

#include "core/Accounts.h"
#include "core/LoginThrottle.h"

#include "platform/remoting/Dispatcher.h"

namespace ozyserver {

// Keys of the session values the login leaves for the other services.
namespace SessionKey {
inline const QString OpID = QStringLiteral("OpID");
inline const QString OpName = QStringLiteral("OpName");
inline const QString OfficeID = QStringLiteral("OfficeID");
inline const QString OfficeUse = QStringLiteral("OfficeUse");
inline const QString UnitID = QStringLiteral("UnitID");
inline const QString IsAdmin = QStringLiteral("IsAdmin");
inline const QString Accesses = QStringLiteral("Accesses");
} // namespace SessionKey

// The text of a refused login (unknown user and wrong password alike).
inline const QString LoginRefusedMessage = QStringLiteral("用户名或密码错误");

// Failed logins count in the throttle; a throttled login, or one that finds every hash slot
// taken, is answered with an exception whose message the operator can read.
void RegisterLoginServices(remoting::Dispatcher& dispatcher, Accounts& accounts, LoginThrottle& throttle,
                           QString serverName);

// The peer address as the throttle keys it ("in-process" for the local channel).
QString PeerKey(const remoting::PeerInfo& peer);

} // namespace ozyserver
