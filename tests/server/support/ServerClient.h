/*
 * Wraps a remoting transport channel for tests. Call fills a request for the OzyLibrary library
 * and sends it with the single TROBinMessage the client owns, and the login, logout and password
 * helpers build their parameter lists on top of Call. Result picks the reply's result parameter,
 * and the free functions read the "name=value" lines a login returns. SetChannel moves the same
 * client, and so its message, onto a new channel.
 */
#pragma once
// A small client for the server tests: calls through a remoting channel with one message
// object (so the session the server hands over is kept between calls).

#include "platform/remoting/Channel.h"
#include "platform/remoting/ClientMessage.h"

#include <QStringList>

#include <optional>

namespace testsupport {

// Lines are joined with CRLF, the same separator Login splits the reply on.
inline QString LoginText(const QString& user, const QString& password)
{
    return QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
        .arg(user, password);
}

class ServerClient
{
public:
    explicit ServerClient(remoting::TROTransportChannel& channel) : m_channel(&channel) {}
    void SetChannel(remoting::TROTransportChannel& channel) { m_channel = &channel; }

    remoting::Reply Call(const QString& service, const QString& method, const remoting::ParamList& params)
    {
        remoting::Request r;
        r.Library = QStringLiteral("OzyLibrary");
        r.Service = service;
        r.Method = method;
        r.Params = params;
        return m_channel->Call(m_message, r);
    }

    // Returns the first parameter flagged fResult, or an invalid variant when there is none; that
    // variant converts to an empty string or to false.
    static rtl::Variant Result(const remoting::Reply& reply)
    {
        for (const remoting::Param& p : reply.Params)
            if (p.Flag == remoting::fResult)
                return p.Value;
        return {};
    }

    // The reply lines of a login.
    QStringList Login(const QString& user, const QString& password)
    {
        using namespace remoting;
        const Reply reply =
            Call(QStringLiteral("OzyService_Login"), QStringLiteral("Login"),
                 {Param{QStringLiteral("LoginText"), rtString, fIn, LoginText(user, password), {}},
                  Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}});
        // An absent result gives an empty string, which splits into a list holding one empty line.
        return Result(reply).toString().split(QStringLiteral("\r\n"));
    }

    void Logout() { Call(QStringLiteral("OzyService_Login"), QStringLiteral("Logout"), {}); }

    bool ChangePassword(const QString& user, const QString& oldPassword, const QString& newPassword)
    {
        using namespace remoting;
        const Reply reply = Call(QStringLiteral("OzyService_System"), QStringLiteral("ChangePassword"),
                                 {Param{QStringLiteral("UserID"), rtString, fIn, user, {}},
                                  Param{QStringLiteral("OldPassword"), rtString, fIn, oldPassword, {}},
                                  Param{QStringLiteral("NewPassord"), rtString, fIn, newPassword, {}},
                                  Param{QStringLiteral("Result"), rtBoolean, fResult, false, {}}});
        // Returns false when the reply carries no result parameter.
        return Result(reply).toBool();
    }

    remoting::TROBinMessage& Message() { return m_message; }

private:
    remoting::TROTransportChannel* m_channel;
    remoting::TROBinMessage m_message;
};

// True if any line is exactly "OK" in any letter case; surrounding spaces make the comparison
// fail.
inline bool HasOkLine(const QStringList& lines)
{
    for (const QString& l : lines)
        if (l.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The value of a name=value line, name ignoring case; nothing when absent.
inline std::optional<QString> LineValue(const QStringList& lines, const QString& name)
{
    for (const QString& l : lines) {
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        // The test eq > 0 skips lines with no "=" and lines that start with one. Only the first
        // "=" splits, so "Key=a=b" gives "a=b".
        if (eq > 0 && l.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return std::nullopt;
}

} // namespace testsupport
