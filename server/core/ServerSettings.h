#pragma once
// The server's settings, read from ozy-server.ini beside the program (or a file a test names).
// Relative paths in the file are taken from the file's own folder.

#include <QString>

namespace ozyserver {

enum class DatabaseKind { SQLite, PostgreSQL };
enum class SessionStoreKind { Memory, Database };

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
    int LoginWorkers = 0;                   // threads running logins (hash waits); 0: as many as Workers
    int QueueWaitSeconds = 10;              // a request no thread took up by then is answered "busy"
    int IdleMinutes = 30;                   // a connection with no call is closed
    int LoginIdleSeconds = 120;             // the same for one that never logged in
};

// Login protection: bounded hash work and throttling of failed logins ([Login] section).
struct LoginSettings
{
    int HashSlots = 0;        // argon2id computations at once; 0: the number of cores
    int HashQueueLength = 0;  // logins that may wait for a slot; 0: no bound but HashWaitSeconds
    int HashWaitSeconds = 10; // longest a login may be expected to wait for a slot, else "busy"
    // argon2id cost of new hashes; lower values are raised to these defaults (the least
    // commonly recommended for interactive logins). A stored hash of other parameters is
    // replaced at its operator's next successful login.
    int HashMemoryMiB = 19;
    int HashPasses = 2;
    int UserAddressFailures = 5;
    int LockoutMinutes = 15; // the longest refusal after repeated failures
    int UserFailures = 20;
    int AddressFailures = 200; // sized for terminal servers: many workstations, one address
};

// Where the server logs ([Log] section): daily files in Folder, or standard error when empty.
struct LogSettings
{
    QString Folder;
    int MaxFileMB = 50; // a day's file that grows past this is moved aside and a new one begun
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
    // "memory" (one process) or "database": sessions and login throttle counters in the
    // database, shared by several server processes on one PostgreSQL database.
    SessionStoreKind SessionStore = SessionStoreKind::Memory;
    // How long a process honours a session it read from the database before reading it again:
    // a logout on another process takes effect here within this time.
    int SessionCacheSeconds = 5;
    DatabaseSettings Database;
    TransportSettings Transport;
    // Used only when a database is created: the first administrator and its password.
    QString DemoUser;
    QString DemoPassword;
    LoginSettings Login;
    LogSettings Log;
    // [Report] Folder: the templates PrintReport renders; a name never leads out of it.
    // Empty: the server renders no reports.
    QString ReportFolder;

    // Reads a settings file; keys that are missing keep the defaults above.
    static ServerSettings Load(const QString& iniFile);
    // ozy-server.ini in the program's folder.
    static QString DefaultFile();
};

} // namespace ozyserver
