#include "core/LoginServices.h"

#include "core/BoundedHasher.h"
#include "core/LoginText.h"
#include "core/ServerErrors.h"
#include "core/ServerLog.h"

#include <QDate>
#include <QLoggingCategory>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcLogin, "ozy.server.login")

using namespace remoting;

namespace {

QString PeerText(const CallContext& ctx)
{
    return PeerKey(ctx.Peer());
}

} // namespace

QString PeerKey(const PeerInfo& peer)
{
    if (peer.InProcess)
        return QStringLiteral("in-process");
    // An IPv4 client seen through an IPv6 socket is the same desk as over IPv4.
    bool isV4 = false;
    const quint32 v4 = peer.Address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.Address.toString();
}

void RegisterLoginServices(Dispatcher& dispatcher, Accounts& accounts, LoginThrottle& throttle,
                           QString serverName)
{
    const QString login = QStringLiteral("OzyService_Login");
    const QString system = QStringLiteral("OzyService_System");

    // Login needs no session: it makes one. The login text holds the password, so neither
    // it nor anything taken from it but the user ID is ever logged.
    dispatcher.Register(
        login, QStringLiteral("Login"),
        [&accounts, &throttle, serverName](CallContext& ctx) {
            // Sessions of clients that went away are dropped here rather than kept forever.
            ctx.Sessions().PurgeExpired();
            // A login attempt ends the session the client held, whatever its outcome.
            ctx.EndSession();
            const LoginRequest req = ParseLoginText(ctx.ParamString(QStringLiteral("LoginText")));
            const QString peer = PeerText(ctx);
            if (const int wait = throttle.WaitBefore(req.UserID, peer)) {
                qCInfo(lcLogin).noquote() << "login throttled for" << LogField(req.UserID) << "from" << peer;
                throw ELoginThrottled(LoginThrottledMessage(wait));
            }
            std::optional<Operator> op;
            if (!req.UserID.isEmpty())
                op = accounts.Authenticate(req.UserID, req.Password);
            if (!op) {
                throttle.Failed(req.UserID, peer);
                qCInfo(lcLogin).noquote() << "login refused for" << LogField(req.UserID) << "from" << peer;
                ctx.SetResult(LoginReplyRefused(LoginRefusedMessage), rtString);
                return;
            }
            throttle.Succeeded(req.UserID, peer);
            SessionPtr session = ctx.CreateSession();
            session->SetValue(SessionKey::OpID, op->OpID);
            session->SetValue(SessionKey::OpName, op->OpName);
            session->SetValue(SessionKey::OfficeID, op->OfficeID);
            session->SetValue(SessionKey::OfficeUse, op->OfficeUse);
            session->SetValue(SessionKey::UnitID, op->UnitID);
            session->SetValue(SessionKey::IsAdmin, op->IsAdmin);
            session->SetValue(SessionKey::Accesses, op->Accesses);
            qCInfo(lcLogin).noquote() << "login" << LogField(op->OpID) << "from" << peer;
            ctx.SetResult(LoginReplyOK(*op, serverName, QDate::currentDate()), rtString);
        },
        MethodOptions{false, {InputDef{QStringLiteral("LoginText"), rtString, {}}}, true});

    // Logging out of a session that is already gone is not an error.
    dispatcher.Register(
        login, QStringLiteral("Logout"), [](CallContext& ctx) { ctx.EndSession(); },
        MethodOptions{false, {}});

    // The client names the third parameter "NewPassord". An operator changes only their own
    // password, only with the old one, and never to a blank one. A logged-in operator is not
    // kept waiting behind a rush of logins: the call runs on the threads of the other calls
    // and its hashes go ahead of the logins'.
    dispatcher.Register(
        system, QStringLiteral("ChangePassword"),
        [&accounts](CallContext& ctx) {
            const QString userId = ctx.ParamString(QStringLiteral("UserID"));
            const bool own = ctx.Session()->Value(SessionKey::OpID).toString() == userId;
            const BoundedHasher::Priority priority;
            const bool changed =
                own && accounts.ChangePassword(userId, ctx.ParamString(QStringLiteral("OldPassword")),
                                               ctx.ParamString(QStringLiteral("NewPassord")));
            if (changed) {
                // Whoever else is logged in as this operator held the old password: those
                // sessions end, and their automatic re-login with it is refused.
                const QByteArray current = ctx.SessionId();
                const int ended = ctx.Sessions().RemoveIf([&](const Session& s) {
                    return s.Id() != current && s.Value(SessionKey::OpID).toString() == userId;
                });
                qCInfo(lcLogin).noquote() << "password changed for" << LogField(userId) << "from"
                                          << PeerText(ctx) << "; other sessions ended:" << ended;
            }
            ctx.SetResult(changed, rtBoolean);
        },
        MethodOptions{true,
                      {InputDef{QStringLiteral("UserID"), rtString, {}},
                       InputDef{QStringLiteral("OldPassword"), rtString, {}},
                       InputDef{QStringLiteral("NewPassord"), rtString, {}}}});
}

} // namespace ozyserver
