#pragma once
// What the server benchmarks share: a hasher that keeps logins out of the figures, their
// "--name value" options, and a desk (one workstation's channel, message, system service and
// data adapter over the in-process server) that logs in as an operator.

#include "core/PasswordHash.h"
#include "core/ServerSettings.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Channel.h"
#include "platform/remoting/ClientMessage.h"
#include "platform/remoting/RemoteService.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace benchsupport {

// Stores "plain$<password>": logins are not what is measured.
class PlainHasher : public ozyserver::PasswordHasher
{
public:
    QString Hash(const QString& password) override;
    bool Verify(const QString& stored, const QString& password) override;
};

// The integer after <name> in args, or fallback when the option is missing.
int IntArg(const QStringList& args, const QString& name, int fallback);

// One workstation on the in-process server; the service and the adapter speak to
// OzyService_System over the desk's own channel.
struct Desk
{
    explicit Desk(remoting::TROLocalServer* server);
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    remoting::TROLocalChannel channel;
    remoting::TROBinMessage message;
    remoting::TRORemoteService service;
    da::TDARemoteDataAdapter adapter;
};

// Runs `run` on a fresh SQLite database, then on a throwaway PostgreSQL cluster unless args hold
// "--sqlite-only" or PostgreSQL is not installed. The label is padded to one width; the settings
// take a free port.
void ForEachDatabase(const QStringList& args,
                     const std::function<void(const char* label, const ozyserver::ServerSettings&)>& run);

// Logs the desk in as user with password; true when the server answered OK.
bool Login(Desk& desk, const QString& user, const QString& password);

} // namespace benchsupport
