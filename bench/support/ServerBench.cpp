#include "bench/support/ServerBench.h"

namespace benchsupport {

using namespace remoting;

QString PlainHasher::Hash(const QString& password)
{
    return QStringLiteral("plain$") + password;
}

bool PlainHasher::Verify(const QString& stored, const QString& password)
{
    return stored == QStringLiteral("plain$") + password;
}

int IntArg(const QStringList& args, const QString& name, int fallback)
{
    const int at = int(args.indexOf(name));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

Desk::Desk(TROLocalServer* server) : channel(server), adapter(&service)
{
    service.ServiceName = QStringLiteral("OzyService_System");
    service.Message = &message;
    service.Channel = &channel;
}

bool Login(Desk& desk, const QString& user, const QString& password)
{
    Request r;
    r.Library = QStringLiteral("OzyLibrary");
    r.Service = QStringLiteral("OzyService_Login");
    r.Method = QStringLiteral("Login");
    r.Params = {Param{QStringLiteral("LoginText"),
                      rtString,
                      fIn,
                      QStringLiteral("UserID=%1\r\nPassword=%2\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=1")
                          .arg(user, password),
                      {}},
                Param{QStringLiteral("Result"), rtString, fResult, QString(), {}}};
    const Reply reply = desk.channel.Call(desk.message, r);
    for (const Param& p : reply.Params)
        if (p.Flag == fResult)
            return p.Value.toString().split(QStringLiteral("\r\n")).contains(QStringLiteral("OK"));
    return false;
}

} // namespace benchsupport
