// Scripts against the reference server in process: a data object opened by its logical name,
// a stored procedure with an output parameter, and the connection's dynamic method calls with
// the script's enumeration codes.
#include "tests/framework/ScriptBindings/App_DAModel/ScriptFixture.h"
#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"

#include "core/DataQuery.h"
#include "core/DataService.h"

#include "platform/remoting/LocalServer.h"

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// The table and command declared here must match the SQL table Scr_Patient and the procedure
// handler that SetUp creates under the same names. The `key` flag on PatID is what makes
// KeyFieldNames answer "PatID" in the Walk script.
const char* const kDefinitions = R"(service OzyService_System

table Scr_Patient
  from   = Scr_Patient p
  order  = p.PatID
  update = Scr_Patient
  field PatID   type=datInteger key required
  field PatName type=datWideString size=20

command Pro_Scr_Double
  param Value   type=datInteger in
  param Doubled type=datInteger out
  param Who     type=datString size=20 out
)";

// Each test runs against a server whose database holds two Scr_Patient rows, with these
// definitions loaded and a handler for Pro_Scr_Double. The globals DataContainer and
// DataConnection point at this fixture's own container and logged-in connection for the length of
// the test.
class DAModelServerScript : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // If the base fixture skipped this backend or failed fatally, m_server cannot be used, so
        // setup stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& db = m_server->GetDatabase();
        db.Exec(QStringLiteral(
            "CREATE TABLE Scr_Patient (PatID INTEGER NOT NULL PRIMARY KEY, PatName VARCHAR(20))"));
        // Two rows, with PatID 1 and 2, give the Walk script a RecordCount of 2 and an order by
        // PatID.
        db.Exec(QStringLiteral("INSERT INTO Scr_Patient (PatID, PatName) VALUES (1, '张三')"));
        db.Exec(QStringLiteral("INSERT INTO Scr_Patient (PatID, PatName) VALUES (2, '李四')"));
        AddTestDefinitions(*m_server, QStringLiteral("scr.def"), kDefinitions);
        // The handler doubles Value into Doubled and puts the caller's OpID into Who. With Value
        // 21, the expected result "42 " + DemoUser shows that the caller is the demo user.
        m_server->GetDataServices().RegisterProcedure(
            QStringLiteral("Pro_Scr_Double"), [](ozyserver::ProcedureCall& call) {
                call.SetOutput(QStringLiteral("Doubled"), call.Input(QStringLiteral("Value")).toInt() * 2);
                call.SetOutput(QStringLiteral("Who"), call.Caller.OpID);
            });

        connection = testsupport::LoggedInConnection(*m_server);
        ASSERT_TRUE(connection);
        // The previous globals are saved before they are replaced, so that TearDown can put back
        // whatever was installed before.
        m_savedContainer = DataContainer;
        m_savedConnection = DataConnection;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        DataConnection = connection.get();
    }
    void TearDown() override
    {
        // The globals are restored before the container and connection are destroyed, so they
        // never point at freed objects.
        DataContainer = m_savedContainer;
        DataConnection = m_savedConnection;
        m_container.reset();
        connection.reset();
        ServerFixture::TearDown();
    }

    // Tests can reach this connection directly; the last test logs in again through it.
    std::unique_ptr<TDataConnection> connection;

private:
    std::unique_ptr<TDataContainer> m_container;
    TDataContainer* m_savedContainer = nullptr;
    TDataConnection* m_savedConnection = nullptr;
};

TEST_P(DAModelServerScript, OpensByLogicalNameAndWalksTheRecords)
{
    pascal::Program program(DAModelRegistry());
    ASSERT_COMPILES(program, QStringLiteral(R"(
function Walk: string;
var D: TCustomData;
begin
  DataContainer.RegisterData(DataConnection, 'OzyService_System', 'Scr_Patient', 0, '');
  D := DataContainer.CreateData(nil, 'Scr_Patient');
  try
    D.Open;
    Result := IntToStr(D.RecordCount) + ':';
    D.First;
    while not D.Eof do
    begin
      Result := Result + D.AsString['PatName'] + '=' + VarToStr(D.AsVariant['PatID']) + ';';
      D.Next;
    end;
    Result := Result + D.KeyFieldNames;
  finally
    D.Free;
  end;
end;

function Shared: string;
begin
  DataContainer['Scr_Patient'].Open;
  Result := DataContainer.Items['Scr_Patient'].AsString['PatName'] + '/' +
    DataContainer.ItemsByIndex[0].LogicanName;
end;
)"));
    // The expected string traces the script: "2:" is RecordCount, then Name=PatID for rows 1 and 2
    // in PatID order, then the key field name.
    EXPECT_EQ(program.Call(QStringLiteral("Walk")).toString(), QStringLiteral("2:张三=1;李四=2;PatID"));
    // The single entry is the registration Walk made. Freeing the object returned by CreateData
    // left that registration in the container.
    EXPECT_EQ(DataContainer->Count(), 1);
    // Shared depends on Walk's registration, so this call must come second. After Open, the
    // current record is the first one, PatID 1.
    EXPECT_EQ(program.Call(QStringLiteral("Shared")).toString(), QStringLiteral("张三/Scr_Patient"));
}

TEST_P(DAModelServerScript, CallsAStoredProcedureAndReadsItsOutput)
{
    pascal::Program program(DAModelRegistry());
    ASSERT_COMPILES(program, QStringLiteral(R"(
function Run(AValue: Integer): string;
var S: TCustomDataService;
begin
  S := DataConnection.GetDataService('OzyService_System');
  S.BeginCommand('Pro_Scr_Double');
  S.SetCommandParam('Value', AValue);
  S.EndCommand;
  Result := VarToStr(S.GetCommandOutputParam('Doubled')) + ' ' + VarToStr(S.GetCommandOutputParam('who'));
end;

procedure Unknown;
var S: TCustomDataService;
begin
  S := DataConnection.GetDataService('OzyService_System');
  S.BeginCommand('Pro_No_Such');
  S.EndCommand;
end;
)"));
    // The script's 21 reaches the handler as Value, and 21 * 2 = 42 comes back as Doubled. The
    // expected result also requires that 'who' finds the output declared as Who.
    EXPECT_EQ(program.Call(QStringLiteral("Run"), {21}).toString(), QStringLiteral("42 ") + DemoUser);
    // BeginCommand/EndCommand on a name with no definition raises an rtl::Exception, and ErrorOf
    // hands back its message.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("Unknown")); }), QStringLiteral("当前命令无效"));
}

TEST_P(DAModelServerScript, DynamicCallsAndLoginWithTheScriptsCodes)
{
    pascal::Program program(DAModelRegistry());
    // Local gives the script the server's in-process LocalServer, wrapped as the registered
    // TROLocalServer class, so the script's own TDataConnection can connect without a network.
    program.AddVariable(
        QStringLiteral("Local: TROLocalServer;"),
        [this] {
            auto& reg = DAModelRegistry();
            return reg.Wrap(&m_server->LocalServer(), reg.FindClass(QStringLiteral("TROLocalServer")), false);
        },
        nullptr);
    program.AddVariable(
        QStringLiteral("LoginText: string;"),
        [] { return pascal::Value::String(testsupport::LoginText(DemoUser, DemoPassword)); }, nullptr);
    ASSERT_COMPILES(program, QStringLiteral(R"(
var C: TDataConnection;

function Connect: string;
begin
  C := TDataConnection.Create(nil, '');
  C.LoginServiceName := 'OzyService_Login';
  C.ConnectLocalServer(Local);
  Result := C.Login(LoginText);
end;

// rtString and rtBoolean; fIn and fResult, as the original library numbers them.
function Change(const AOld, ANew: string): Boolean;
begin
  C.MakeRequest('OzyService_System', 'ChangePassword', ['UserID', 'OldPassword', 'NewPassord', 'Result'],
    ['admin', AOld, ANew, False], [rtString, rtString, rtString, rtBoolean], [fIn, fIn, fIn, fResult]);
  Result := C.GetMethodParam('Result');
end;

function ChangeBack(const AOld, ANew: string): Boolean;
begin
  C.BeginMethod('OzyService_System', 'ChangePassword');
  C.SetMethodParam('UserID', 'admin', Ord(rtString), Ord(fIn));
  C.SetMethodParam('OldPassword', AOld, Ord(rtUTF8String), Ord(fIn));
  C.SetMethodParam('NewPassord', ANew, Ord(rtWidestring), Ord(fIn));
  C.SetMethodParam('Result', False, Ord(rtBoolean), Ord(fResult));
  C.EndMethod;
  Result := C.GetMethodParam('Result');
end;

procedure UnknownTypeCode;
begin
  C.SetMethodParam('When', 0, 99, Ord(fIn));
end;

procedure Done;
begin
  C.Logout;
  C.Free;
end;
)"));
    // Connect must run first, because C is a script global that every later routine uses.
    EXPECT_TRUE(program.Call(QStringLiteral("Connect")).toString().startsWith(QStringLiteral("OK")));
    // A wrong old password does not raise. The server answers, and the Result parameter comes back
    // False.
    EXPECT_FALSE(
        program.Call(QStringLiteral("Change"), {QStringLiteral("wrong"), QStringLiteral("x-Pass-22")})
            .toBool());
    EXPECT_TRUE(
        program.Call(QStringLiteral("Change"), {DemoPassword, QStringLiteral("new-Pass-2")}).toBool());
    // ChangeBack passes the new password as the old one, so it succeeds only after the second
    // Change. It also shows that the Ord() codes reach the same call as the typed arrays.
    EXPECT_TRUE(
        program.Call(QStringLiteral("ChangeBack"), {QStringLiteral("new-Pass-2"), DemoPassword}).toBool());
    // 99 is outside TRODataType, so SetMethodParam refuses it with this message.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("UnknownTypeCode")); }),
              QStringLiteral("TRODataType value 99 is out of range"));
    // Done logs C out and frees it. The fresh login that follows, through the fixture's
    // connection, confirms that ChangeBack restored the demo password.
    program.Call(QStringLiteral("Done"));
    // The password is the demo one again: a fresh login with it works.
    EXPECT_TRUE(
        HasOkLine(connection->Login(LoginText(DemoUser, DemoPassword)).split(QStringLiteral("\r\n"))));
}

// Every test runs once per backend, and BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Backends, DAModelServerScript,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);

} // namespace
