#pragma once
// The reference application server assembled: database, sessions, services, and the
// in-process and network entrances. The program runs one; tests and the client's local
// mode make their own.

#include "core/Accounts.h"
#include "core/BoundedHasher.h"
#include "core/DataService.h"
#include "core/Database.h"
#include "core/LoginThrottle.h"
#include "core/ServerSettings.h"
#include "core/ServiceModule.h"

#include "platform/remoting/Dispatcher.h"
#include "platform/remoting/LocalServer.h"
#include "platform/remoting/RemotingServer.h"
#include "platform/remoting/SessionStore.h"

#include <memory>

namespace ozyserver {

class OzyServer
{
public:
    // The hasher does the password hash work (argon2id unless a test gives its own); the
    // server bounds how much of it runs at once.
    explicit OzyServer(ServerSettings settings, std::shared_ptr<PasswordHasher> hasher = {});
    ~OzyServer();
    OzyServer(const OzyServer&) = delete;
    OzyServer& operator=(const OzyServer&) = delete;

    // Opens the database (creating and updating its schema; a new database gets the demo
    // organisation and user when the settings name one) and registers the services. The
    // report service renders with QtGui: the program needs a GUI application object
    // (the server's runs on the offscreen platform).
    void Open();
    // The rows every module's demo adds, as Open() runs them on a new demo database: the
    // organisation, then each service's files in service order; named by their place in the
    // source tree, for messages. Open() first checks the access codes they name.
    static std::vector<SqlFileText> DemoSqlFiles();
    // Sets the password of an operator, or creates the operator as an administrator (with the
    // demo organisation when the database has no office yet). Open() must have run. True
    // when the operator was created. Raises EArgumentException for a blank password.
    bool SetAdministratorPassword(const QString& opId, const QString& password);

    // Starts listening on the configured address and port; Open() must have run.
    void Listen();
    void Stop();

    quint16 Port() const;
    const ServerSettings& Settings() const { return m_settings; }
    Database& GetDatabase() { return *m_db; }
    Accounts& GetAccounts() { return *m_accounts; }
    // The data services; definitions and handlers added after Open() are served at once, a
    // new service once RegisterDataMethods() ran again.
    DataServices& GetDataServices() { return *m_data; }
    void RegisterDataMethods();
    BoundedHasher& Hasher() { return m_hasher; }
    LoginThrottle& Throttle() { return m_throttle; }
    remoting::SessionStore& Sessions() { return *m_sessions; }
    remoting::Dispatcher& GetDispatcher() { return m_dispatcher; }
    remoting::TROLocalServer& LocalServer() { return m_local; }

private:
    void CreateDemoData();
    // The demo organisation (units, offices, rights, work groups), without the services' rows.
    void RunDemoSql();
    void RunSqlFile(const QString& path);

    ServerSettings m_settings;
    BoundedHasher m_hasher;
    std::unique_ptr<Database> m_db;
    LoginThrottle m_throttle;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<DataServices> m_data;
    std::vector<std::shared_ptr<void>> m_serviceObjects;
    std::unique_ptr<remoting::SessionStore> m_sessions;
    remoting::Dispatcher m_dispatcher;
    remoting::TROLocalServer m_local;
    std::unique_ptr<remoting::RemotingServer> m_remoting;
};

} // namespace ozyserver
