/*
 * Test helpers that give the in-process server extra definitions and open a client data connection
 * logged in through its local channel. Definitions are checked against the server's database
 * before they are served. A refused login becomes a test failure and a null connection.
 */
#include "tests/server/support/ClientLogin.h"

#include "tests/server/support/ServerFixture.h"

#include "core/DataQuery.h"

namespace testsupport {

void AddTestDefinitions(ozyserver::OzyServer& server, const QString& fileName, const char* text)
{
    // Starting from the built-in set means the test text is loaded and checked together with the
    // definitions the server already serves.
    ozyserver::DataDefinitions definitions = ozyserver::DataDefinitions::BuiltIn();
    definitions.LoadText(fileName, QString::fromUtf8(text));
    ozyserver::CheckDefinitions(definitions, server.GetDatabase());
    server.GetDataServices().AddDefinitions(definitions);
}

std::unique_ptr<TDataConnection> LoggedInConnection(ozyserver::OzyServer& server, const QString& user,
                                                    const QString& password)
{
    auto connection = std::make_unique<TDataConnection>(nullptr, QString());
    connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
    connection->ConnectLocalServer(&server.LocalServer());
    const QString reply = connection->Login(
        LoginText(user.isEmpty() ? DemoUser : user, password.isEmpty() ? DemoPassword : password));
    // The reply is one text with CRLF line breaks, split so HasOkLine can look for its OK line.
    if (!HasOkLine(reply.split(QStringLiteral("\r\n")))) {
        ADD_FAILURE() << "login refused: " << reply.toStdString();
        return nullptr;
    }
    return connection;
}

} // namespace testsupport
