#include "core/OzyServer.h"

#include "core/LoginServices.h"

#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSysInfo>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcServer, "ozy.server")

OzyServer::OzyServer(ServerSettings settings)
    : m_settings(std::move(settings)),
      m_sessions(std::chrono::minutes(std::max(1, m_settings.SessionIdleMinutes))), m_dispatcher(m_sessions),
      m_local(m_dispatcher)
{
}

OzyServer::~OzyServer()
{
    Stop();
}

void OzyServer::Open()
{
    m_db = std::make_unique<Database>(m_settings.Database);
    m_accounts = std::make_unique<Accounts>(*m_db);
    if (m_db->Open())
        CreateDemoData();
    const QString name =
        m_settings.ServerName.isEmpty() ? QSysInfo::machineHostName() : m_settings.ServerName;
    RegisterLoginServices(m_dispatcher, *m_accounts, name);
}

void OzyServer::CreateDemoData()
{
    if (m_settings.DemoUser.isEmpty() || m_settings.DemoPassword.isEmpty())
        return;
    QFile file(QStringLiteral(":/ozy-server/sql/demo.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EDatabaseError(QStringLiteral("Cannot read the demo data file"));
    const QStringList statements = SplitSqlStatements(QString::fromUtf8(file.readAll()));
    m_db->InTransaction([&](QSqlDatabase&) {
        for (const QString& sql : statements)
            m_db->Exec(sql);
        m_accounts->AddOperator(
            {m_settings.DemoUser, QStringLiteral("系统管理员"), QStringLiteral("01"), true, 0},
            m_settings.DemoPassword);
        m_accounts->AddToWorkGroup(m_settings.DemoUser, QStringLiteral("01"));
    });
    qCInfo(lcServer) << "created the demo organisation and the user" << m_settings.DemoUser;
}

void OzyServer::Listen()
{
    remoting::ServerOptions options;
    options.Address = QHostAddress(m_settings.ListenAddress);
    if (options.Address.isNull())
        throw rtl::EArgumentException(QStringLiteral("Not an address to listen on: ") +
                                      m_settings.ListenAddress);
    options.Port = quint16(m_settings.Port);
    options.HttpPath = m_settings.Path;
    options.TlsCertificateFile = m_settings.CertFile;
    options.TlsKeyFile = m_settings.KeyFile;
    const TransportSettings& transport = m_settings.Transport;
    options.Limits.MaxMessageSize = qint64(std::max(1, transport.MaxRequestMiB)) << 20;
    options.Limits.MaxDecodedSize = qint64(std::max(1, transport.MaxDecodedMiB)) << 20;
    options.Limits.MaxDecodedSizeWithoutSession = qint64(std::max(1, transport.MaxDecodedKiBWithoutSession))
                                                  << 10;
    options.MaxConnections = std::max(1, transport.MaxConnections);
    options.MaxConnectionsPerAddress = std::max(1, transport.MaxConnectionsPerAddress);
    options.Workers = std::max(0, transport.Workers);
    options.IdleTimeoutMs = std::max(1, transport.IdleMinutes) * 60 * 1000;
    options.LoginIdleTimeoutMs = std::max(1, transport.LoginIdleSeconds) * 1000;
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
    return m_remoting ? m_remoting->Port() : 0;
}

} // namespace ozyserver
