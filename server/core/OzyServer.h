#pragma once
// The reference application server assembled: database, sessions, services, and the
// in-process and network entrances. The program runs one; tests and the client's local
// mode make their own.

#include "core/Accounts.h"
#include "core/Database.h"
#include "core/ServerSettings.h"

#include "platform/remoting/Dispatcher.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/RemotingServer.h"
#include "platform/remoting/SessionStore.h"

#include <memory>

namespace ozyserver {

class OzyServer
{
public:
    explicit OzyServer(ServerSettings settings);
    ~OzyServer();
    OzyServer(const OzyServer&) = delete;
    OzyServer& operator=(const OzyServer&) = delete;

    // Opens the database (creating and updating its schema; a new database gets the demo
    // organisation and user when the settings name one) and registers the services.
    void Open();
    // Starts listening on the configured address and port; Open() must have run.
    void Listen();
    void Stop();

    quint16 Port() const;
    const ServerSettings& Settings() const { return m_settings; }
    Database& GetDatabase() { return *m_db; }
    Accounts& GetAccounts() { return *m_accounts; }
    remoting::SessionStore& Sessions() { return m_sessions; }
    remoting::Dispatcher& GetDispatcher() { return m_dispatcher; }
    remoting::TROLocalServer& LocalServer() { return m_local; }

private:
    void CreateDemoData();

    ServerSettings m_settings;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Accounts> m_accounts;
    remoting::SessionStore m_sessions;
    remoting::Dispatcher m_dispatcher;
    remoting::TROLocalServer m_local;
    std::unique_ptr<remoting::RemotingServer> m_remoting;
};

} // namespace ozyserver
