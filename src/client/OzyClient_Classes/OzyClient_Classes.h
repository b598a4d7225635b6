#pragma once
// The hospital client's foundation: its one connection to the application server and the
// logged-in user bound to it.

#include "framework/App_LoginForm/User.h"

#include <QString>

class TDataConnection;

// supertcp on the local machine's loopback address, port 9900, path "/bin".
inline const QString OzyDefaultTargetUrl = QStringLiteral("supertcp://127.0.0.1:9900/bin");

// The client's connection; also the framework's DataConnection.
extern TDataConnection* OzyConnection;
// The logged-in user, bound to OzyConnection (a TUser until the hospital user exists).
extern TUser* OzyUser;

// How long the logout at exit waits for a server that may be gone.
constexpr int OzyExitLogoutTimeoutMs = 2000;

// Unit start-up and shut-down of OzyClient_Classes.
void InitializeOzyClient_Classes();
void FinalizeOzyClient_Classes();
