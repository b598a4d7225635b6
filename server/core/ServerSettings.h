#pragma once
// The server's settings, read from ozy-server.ini beside the program (or a file a test names).
// Relative paths in the file are taken from the file's own folder.

#include <QString>

namespace ozyserver {

enum class DatabaseKind { SQLite, PostgreSQL };

struct DatabaseSettings
{
    DatabaseKind Kind = DatabaseKind::SQLite;
    QString File; // SQLite: the database file
    QString Host; // PostgreSQL connection
    int Port = 5432;
    QString Name;
    QString User;
    QString Password;
    QString Options; // extra QtSql connect options ("key=value;...")
};

// [Transport]: what one request and the connections may cost the server.
struct TransportSettings
{
    int MaxRequestMiB = 64;                 // a request's bytes on the wire
    int MaxDecodedMiB = 64;                 // its decoded values in memory (a logged-in client)
    int MaxDecodedKiBWithoutSession = 1024; // the same for a client without a session (login)
    int MaxConnections = 10000;             // open connections in all
    int MaxConnectionsPerAddress = 1000;    // from one peer address (terminal servers share one)
    int Workers = 0;                        // threads running requests; 0: twice the core count
    int IdleMinutes = 30;                   // a connection with no call is closed
    int LoginIdleSeconds = 120;             // the same for one that never logged in
};

struct ServerSettings
{
    QString ListenAddress = QStringLiteral("127.0.0.1");
    int Port = 9900;
    QString Path = QStringLiteral("/bin");
    QString CertFile;   // TLS certificate (PEM); TLS is on when both files are set
    QString KeyFile;    // TLS private key (PEM)
    QString ServerName; // answered as "ServerName"; the host name when empty
    int SessionIdleMinutes = 30;
    DatabaseSettings Database;
    TransportSettings Transport;
    // Used only when a database is created: the first administrator and its password.
    QString DemoUser;
    QString DemoPassword;

    // Reads a settings file; keys that are missing keep the defaults above.
    static ServerSettings Load(const QString& iniFile);
    // ozy-server.ini in the program's folder.
    static QString DefaultFile();
};

} // namespace ozyserver
