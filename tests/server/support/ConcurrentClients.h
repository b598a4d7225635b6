#pragma once
// N workstations against one server at once, for concurrency tests: each is its own operator
// with its own session and channel and runs on its own thread; all start together.

#include "tests/server/support/ServerClient.h"

#include "core/OzyServer.h"

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/Channel.h"
#include "platform/remoting/RemoteService.h"

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

struct ConcurrentClient
{
    int Index = 0;
    QString OpID;
    remoting::TROLocalChannel Channel;
    ServerClient Remote; // keeps the session of the login
    remoting::TRORemoteService Service;
    da::TDARemoteDataAdapter Adapter;

    ConcurrentClient(remoting::TROLocalServer* server, const QString& service);
    // Runs a procedure of the service; raises the server's refusal as remoting::EROException.
    int Execute(const QString& procedure, const da::TDADataParameterArray& inputs,
                da::TDADataParameterArray& outputs);
    // The value of a named output after Execute.
    static rtl::Variant Output(const da::TDADataParameterArray& outputs, const QString& name);
};

class ConcurrentClients
{
public:
    // Adds operators W001... (password "pw-W001"...) in the office, not administrators, with the
    // given access codes through a work group of their own, and logs each in to the service's
    // server. The server's hasher should be a quick one: N logins run one after another.
    ConcurrentClients(ozyserver::OzyServer& server, int count,
                      const QString& service = QStringLiteral("OzyService_System"),
                      const QString& officeID = QStringLiteral("01"), const QStringList& accesses = {});
    ~ConcurrentClients();

    int Count() const { return int(m_clients.size()); }
    ConcurrentClient& At(int i) { return *m_clients[std::size_t(i)]; }

    // Runs body for every client on a thread of its own, released at once; returns when all are
    // done. What a body raised is kept, by client, in Errors() (cleared by each run).
    void Run(const std::function<void(ConcurrentClient&)>& body);
    const QStringList& Errors() const { return m_errors; }

private:
    std::vector<std::unique_ptr<ConcurrentClient>> m_clients;
    QStringList m_errors;
};

} // namespace testsupport
