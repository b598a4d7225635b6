#pragma once
// The client's side of the in-process server for the client tests: definitions added for a
// test's own tables, and a data connection logged in through the in-process channel.

#include "core/OzyServer.h"

#include "framework/App_DAModel/DataService.h"

#include <memory>

namespace testsupport {

// Loads the definition text beside the built-in definitions, checks it against the server's
// database and serves it (raises EDataDefinitionError when it does not fit).
void AddTestDefinitions(ozyserver::OzyServer& server, const QString& fileName, const char* text);

// A connection to the server logged in as the user (the demo administrator by default);
// nullptr, with a test failure, when the server refuses the login.
std::unique_ptr<TDataConnection> LoggedInConnection(ozyserver::OzyServer& server, const QString& user = {},
                                                    const QString& password = {});

} // namespace testsupport
