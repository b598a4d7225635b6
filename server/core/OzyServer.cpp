/*
 * Builds the server from its settings and wires the parts together: a bounded password hasher, the
 * database, the login throttle, the session store, the dispatcher and the in-process channel. The
 * initialiser list dereferences m_db and m_sessions, so these members must be constructed before
 * the members that use them. Open checks the demo SQL, opens the database, writes demo data when
 * asked to, and registers the login, data and module methods on the dispatcher. Listen turns the
 * transport settings into remoting options and starts the network server. Stop and the destructor
 * stop it. SetAdministratorPassword changes or creates an operator.
 */
#include "core/OzyServer.h"

#include "core/DataQuery.h"
#include "core/DbSessionStore.h"
#include "core/DbThrottleStore.h"
#include "core/LoginServices.h"
#include "core/ServerErrors.h"
#include "services/Services.h"

#include "platform/dataaccess/DAWhereText.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcServer, "ozy.server")

namespace {

HashLimits HashLimitsFrom(const LoginSettings& s)
{
    HashLimits limits;
    // A HashSlots of zero or less means one slot per ideal thread, and never fewer than one. A
    // negative queue length or wait becomes 0.
    limits.Slots = s.HashSlots > 0 ? s.HashSlots : std::max(1, QThread::idealThreadCount());
    limits.QueueLength = std::max(0, s.HashQueueLength);
    limits.MaxWait = std::chrono::seconds(std::max(0, s.HashWaitSeconds));
    return limits;
}

HashParameters HashParametersFrom(const LoginSettings& s)
{
    HashParameters p;
    // The setting is in MiB, clamped to between the hash minimum and 1<<20 MiB, then converted to
    // KiB: 64 becomes 65536.
    p.MemoryKiB = std::clamp(s.HashMemoryMiB, HashParameters::MinMemoryKiB / 1024, 1 << 20) * 1024;
    p.Passes = std::max(HashParameters::MinPasses, s.HashPasses);
    return p;
}

ThrottlePolicy ThrottlePolicyFrom(const LoginSettings& s)
{
    ThrottlePolicy policy;
    // Only these fields come from the settings. The block lengths, window and trust period keep
    // the ThrottlePolicy defaults.
    policy.UserAddressFailures = std::max(1, s.UserAddressFailures);
    // The cap is never below FirstBlock, so a LockoutMinutes of 0 leaves a 30 s cap.
    policy.MaxBlock =
        std::max(policy.FirstBlock, std::chrono::seconds(std::chrono::minutes(s.LockoutMinutes)));
    // The user and address limits are never below the pair limit, so the softer counters never
    // trip before the pair counter does.
    policy.UserFailures = std::max(policy.UserAddressFailures, s.UserFailures);
    policy.AddressFailures = std::max(policy.UserAddressFailures, s.AddressFailures);
    return policy;
}

bool SharesSessions(const ServerSettings& s)
{
    return s.SessionStore == SessionStoreKind::Database;
}

std::unique_ptr<remoting::SessionStore> SessionStoreFor(const ServerSettings& s, Database& db)
{
    // Sessions idle for at least one minute before they expire. The cache time is never negative.
    const std::chrono::seconds idle = std::chrono::minutes(std::max(1, s.SessionIdleMinutes));
    if (SharesSessions(s))
        return std::make_unique<DbSessionStore>(db, idle,
                                                std::chrono::seconds(std::max(0, s.SessionCacheSeconds)));
    return std::make_unique<remoting::MemorySessionStore>(idle);
}

} // namespace

OzyServer::OzyServer(ServerSettings settings, std::shared_ptr<PasswordHasher> hasher)
    : m_settings(std::move(settings)),
      m_hasher(hasher ? std::move(hasher)
                      : std::make_shared<Argon2Hasher>(HashParametersFrom(m_settings.Login)),
               HashLimitsFrom(m_settings.Login)),
      m_db(std::make_unique<Database>(m_settings.Database)),
      m_throttle(ThrottlePolicyFrom(m_settings.Login),
                 SharesSessions(m_settings) ? std::make_shared<DbThrottleStore>(*m_db) : nullptr),
      m_sessions(SessionStoreFor(m_settings, *m_db)), m_dispatcher(*m_sessions), m_local(m_dispatcher)
{
}

OzyServer::~OzyServer()
{
    Stop();
}

std::vector<SqlFileText> OzyServer::DemoSqlFiles()
{
    std::vector<SqlFileText> files;
    // Throws on an unreadable file. The resource prefix is rewritten to a source-tree path, and
    // that path is the name the file carries in the list.
    const auto add = [&files](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw rtl::EDatabaseError(QStringLiteral("Cannot read the demo data file ") + path);
        QString name = path;
        name.replace(QStringLiteral(":/ozy-server/services/"), QStringLiteral("server/services/"));
        name.replace(QStringLiteral(":/ozy-server/demo/"), QStringLiteral("server/core/demo/"));
        files.push_back({name, QString::fromUtf8(file.readAll())});
    };
    add(QStringLiteral(":/ozy-server/demo/organisation.sql"));
    // The organisation file comes first, then each module's *.sql files sorted by name.
    // CreateDemoData runs them in this same order.
    for (const ServiceModule& service : BuiltInServices()) {
        const QDir dir(service.DemoFolder());
        for (const QString& entry : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            add(dir.filePath(entry));
    }
    return files;
}

void OzyServer::Open()
{
    // Before anything is written: two modules must not give one access code two meanings.
    CheckAccessCodeNames(DemoSqlFiles());
    m_accounts = std::make_unique<Accounts>(*m_db, m_hasher);
    QStringList schemaFolders{QStringLiteral(":/ozy-server/sql")};
    for (const ServiceModule& service : BuiltInServices())
        schemaFolders << service.SchemaFolder();
    m_db->SetSchemaFolders(schemaFolders);
    // Demo data is written only when Open() returns true.
    if (m_db->Open())
        CreateDemoData();
    const DataDefinitions definitions = DataDefinitions::BuiltIn();
    CheckDefinitions(definitions, *m_db);
    const QString name =
        m_settings.ServerName.isEmpty() ? QSysInfo::machineHostName() : m_settings.ServerName;
    RegisterLoginServices(m_dispatcher, *m_accounts, m_throttle, name);
    m_data = std::make_unique<DataServices>(*m_db);
    // The budget is MaxDecodedMiB in bytes, at least 1 MiB: 8 gives 8 << 20 = 8,388,608.
    m_data->SetWhereNodeBudget(
        da::WhereNodeBudget(qint64(std::max(1, m_settings.Transport.MaxDecodedMiB)) << 20));
    m_data->AddDefinitions(definitions);
    ServiceContext context{*m_data, m_dispatcher, m_settings, m_serviceObjects};
    for (const ServiceModule& service : BuiltInServices())
        service.Register(context);
    // Runs after every module has registered, so the rules see every table that was added.
    m_data->CheckTableRules();
    RegisterDataMethods();
}

void OzyServer::RegisterDataMethods()
{
    m_data->RegisterMethods(m_dispatcher);
}

void OzyServer::RunSqlFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EDatabaseError(QStringLiteral("Cannot read the demo data file ") + path);
    for (const QString& sql : SplitSqlStatements(QString::fromUtf8(file.readAll())))
        m_db->Exec(sql);
}

void OzyServer::RunDemoSql()
{
    RunSqlFile(QStringLiteral(":/ozy-server/demo/organisation.sql"));
}

void OzyServer::CreateDemoData()
{
    // Demo data needs both a demo user and a demo password. If either is empty, nothing is
    // written.
    if (m_settings.DemoUser.isEmpty() || m_settings.DemoPassword.isEmpty())
        return;
    m_db->InTransaction([&](QSqlDatabase&) {
        // The organisation, then each service's demo rows: a production database gets none.
        for (const SqlFileText& file : DemoSqlFiles())
            for (const QString& sql : SplitSqlStatements(file.Text))
                m_db->Exec(sql);
        m_accounts->AddOperator(
            {m_settings.DemoUser, QStringLiteral("系统管理员"), QStringLiteral("01"), true, 0},
            m_settings.DemoPassword);
        m_accounts->AddToWorkGroup(m_settings.DemoUser, QStringLiteral("01"));
        // The demo rows' operators (written with an empty hash) log in with the demo password
        // too: they take the demo user's hash, so no further hashing slows the start.
        m_db->Exec(QStringLiteral("UPDATE Sys_Op SET PassHash = ? WHERE PassHash = ''"),
                   {m_accounts->StoredHash(m_settings.DemoUser)});
    });
    qCInfo(lcServer) << "created the demo organisation and the user" << m_settings.DemoUser;
}

bool OzyServer::SetAdministratorPassword(const QString& opId, const QString& password)
{
    // The ID must be non-blank and at most 20 characters long, and the password must be non-blank.
    if (opId.trimmed().isEmpty() || opId.size() > 20)
        throw rtl::EArgumentException(QStringLiteral("Not an operator ID: ") + opId);
    if (password.trimmed().isEmpty())
        throw rtl::EArgumentException(QStringLiteral("The password must not be blank"));
    bool created = false;
    m_db->InTransaction([&](QSqlDatabase&) {
        // An operator with a stored hash only gets the new password, and created stays false.
        if (!m_accounts->StoredHash(opId).isEmpty()) {
            m_accounts->SetPassword(opId, password);
            return;
        }
        QSqlQuery office = m_db->Exec(QStringLiteral("SELECT MIN(OfficeID) FROM Sys_Office"));
        // With no office to attach the operator to, the organisation SQL is run to make one, and
        // the query is repeated.
        if (!office.next() || office.value(0).toString().isEmpty()) {
            RunDemoSql();
            office = m_db->Exec(QStringLiteral("SELECT MIN(OfficeID) FROM Sys_Office"));
            office.next();
        }
        m_accounts->AddOperator({opId, QStringLiteral("系统管理员"), office.value(0).toString(), true, 0},
                                password);
        QSqlQuery group =
            m_db->Exec(QStringLiteral("SELECT COUNT(*) FROM Sys_WorkGroup WHERE WorkGroupID = ?"),
                       {QStringLiteral("01")});
        // The operator joins work group "01" only when that group exists.
        if (group.next() && group.value(0).toInt() > 0)
            m_accounts->AddToWorkGroup(opId, QStringLiteral("01"));
        created = true;
    });
    // The sessions of the operator end: they were opened with the old password.
    m_sessions->RemoveIf(
        [&](const remoting::Session& s) { return s.Value(QStringLiteral("OpID")).toString() == opId; });
    return created;
}

void OzyServer::Listen()
{
    remoting::ServerOptions options;
    options.Address = QHostAddress(m_settings.ListenAddress);
    // Text that QHostAddress cannot parse yields a null address and is refused here.
    if (options.Address.isNull())
        throw rtl::EArgumentException(QStringLiteral("Not an address to listen on: ") +
                                      m_settings.ListenAddress);
    options.Port = quint16(m_settings.Port);
    options.HttpPath = m_settings.Path;
    options.TlsCertificateFile = m_settings.CertFile;
    options.TlsKeyFile = m_settings.KeyFile;
    const TransportSettings& transport = m_settings.Transport;
    // MiB settings shift by 20 and KiB settings by 10, each at least 1: a MaxRequestMiB of 0 still
    // allows 1 MiB.
    options.Limits.MaxMessageSize = qint64(std::max(1, transport.MaxRequestMiB)) << 20;
    options.Limits.MaxDecodedSize = qint64(std::max(1, transport.MaxDecodedMiB)) << 20;
    options.Limits.MaxDecodedSizeWithoutSession = qint64(std::max(1, transport.MaxDecodedKiBWithoutSession))
                                                  << 10;
    options.MaxConnections = std::max(1, transport.MaxConnections);
    options.MaxConnectionsPerAddress = std::max(1, transport.MaxConnectionsPerAddress);
    options.Workers = std::max(0, transport.Workers);
    options.SlowWorkers = std::max(0, transport.LoginWorkers);
    options.QueueDeadlineMs = std::max(1, transport.QueueWaitSeconds) * 1000;
    // A login waits for a login thread as it would for a hash slot: let in when the hashes
    // ahead of it are expected to be done within HashWaitSeconds, and then served. The
    // deadline only catches an estimate that was far off.
    options.AdmitSlow = [this](int waiting) { return m_hasher.Admits(waiting); };
    // A login may queue for the hash wait plus the normal queue wait: 10 s and 5 s give 15000 ms.
    options.SlowQueueDeadlineMs =
        (std::max(0, m_settings.Login.HashWaitSeconds) + std::max(1, transport.QueueWaitSeconds)) * 1000;
    options.BusyExceptionClass = QStringLiteral("EServerBusy");
    options.BusyMessage = ServerBusyMessage;
    options.IdleTimeoutMs = std::max(1, transport.IdleMinutes) * 60 * 1000;
    options.LoginIdleTimeoutMs = std::max(1, transport.LoginIdleSeconds) * 1000;
    // Only a warning: the server still starts without TLS.
    if (!options.Address.isLoopback() &&
        (options.TlsCertificateFile.isEmpty() || options.TlsKeyFile.isEmpty()))
        qCWarning(lcServer) << "no TLS certificate and key set: clients on other hosts will be refused";
    m_remoting = std::make_unique<remoting::RemotingServer>(m_dispatcher, options);
    m_remoting->Start();
    qCInfo(lcServer) << "listening on" << m_remoting->Address().toString() << m_remoting->Port()
                     << (m_settings.CertFile.isEmpty() ? "without TLS" : "with TLS");
}

void OzyServer::Stop()
{
    if (m_remoting)
        m_remoting->Stop();
}

quint16 OzyServer::Port() const
{
    // Reads 0 until Listen has created the remoting server.
    return m_remoting ? m_remoting->Port() : 0;
}

} // namespace ozyserver
