#pragma once
// The login text a client sends and the reply lines the server answers.

#include "core/Accounts.h"

#include <QDate>
#include <QString>

namespace ozyserver {

struct LoginRequest
{
    QString UserID;
    QString Password;
    QString AppID;
    QString AppVer;
    QString ResVer;
};

// "UserID=..\r\nPassword=..\r\nAppID=..\r\nAppVer=..\r\nResVer=..": name=value lines (names
// ignoring case, the value is everything after the first "="). Missing lines stay empty.
LoginRequest ParseLoginText(const QString& text);

// The reply of an accepted login: "OK" and the name=value lines of the operator.
QString LoginReplyOK(const Operator& op, const QString& serverName, const QDate& serverDate);
// The reply of a refused login: no "OK", only the message.
QString LoginReplyRefused(const QString& message);

} // namespace ozyserver
