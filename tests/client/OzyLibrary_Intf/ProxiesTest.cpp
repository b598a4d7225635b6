// The service proxies of "OzyLibrary": registered in table order at start-up and removed at
// shut-down, found through a connection whatever service its remote service names, and sending
// each method with its wire names and types under the proxy's own service name.

#include "tests/client/OzyLibrary_Intf/FakeOzyServer.h"

#include "framework/App_DAModel/DataService.h"

#include "platform/remoting/Errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace remoting;

namespace {

// One expected row of OzyServiceTable; Identity is interface ID text that the test parses with
// QUuid before comparing.
struct TExpectedService
{
    const char* Service;
    const char* Interface;
    const char* Identity;
    const char* ProxyClass;
    bool DataAbstract;
};

// The services in the order the client registers them.
const TExpectedService kExpected[] = {
    {"OzyService_System", "IOzyService_System", "{1FC9C29C-F27D-43EC-8457-A461CA435F00}",
     "TOzyService_System_Proxy", true},
    {"OzyService_Login", "IOzyService_Login", "{10F949D2-44BC-4DCC-AF4B-7753639820E8}",
     "TOzyService_Login_Proxy", false},
    {"OzyService_Clinic", "IOzyService_Clinic", "{1C385F48-3A91-4F12-83AE-D58168D762AF}",
     "TOzyService_Clinic_Proxy", true},
    {"OzyService_Report", "IOzyService_Report", "{6C048047-65AB-41D3-992D-006CC36A489C}",
     "TOzyService_Report_Proxy", false},
    {"OzyService_Medicine", "IOzyService_Medicine", "{E4228A93-FCF8-4622-9893-AA9E28733854}",
     "TOzyService_Medicine_Proxy", true},
    {"OzyService_Hosp", "IOzyService_Hosp", "{11757C5E-F670-4A43-9D41-3240EF47F6C4}",
     "TOzyService_Hosp_Proxy", true},
    {"OzyService_Base", "IOzyService_Base", "{4CE2B46D-A4ED-49F7-A61A-D191B6CE5AED}",
     "TOzyService_Base_Proxy", true},
    {"OzyService_YB", "IOzyService_YB", "{39B98954-04FC-4673-A0EF-4B25F2A9AD88}", "TOzyService_YB_Proxy",
     true},
    {"OzyService_XNH", "IOzyService_XNH", "{2DCAC131-1FFD-471C-BFD5-ABD666917F71}", "TOzyService_XNH_Proxy",
     true},
    {"OzyService_Dict", "IOzyService_Dict", "{723496C0-1F70-40F3-AAAF-B16C889409AC}",
     "TOzyService_Dict_Proxy", true},
    {"OzyService_Extend", "IOzyService_Extend", "{302E8555-52AC-493F-837C-674FB6D836D9}",
     "TOzyService_Extend_Proxy", true},
    {"OzyService_Stat", "IOzyService_Stat", "{061D6006-7BA4-4592-B850-062C42CE7C6F}",
     "TOzyService_Stat_Proxy", true},
};

// Each test starts with the proxies registered and a connection logged in to an in-process
// FakeOzyServer, so only the test's own calls reach the recorded requests.
class OzyProxies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration must come before any proxy lookup; TearDown undoes it, so the next test can
        // register again without a duplicate-registration error.
        InitializeOzyLibrary_Intf();
        connection = std::make_unique<TDataConnection>(nullptr, QString());
        connection->SetLoginServiceName(QStringLiteral("OzyService_Login"));
        connection->ConnectLocalServer(&server.local);
        // The login goes to OzyService_Login on the fake server, which opens the session the
        // System and data-access methods are registered to need.
        connection->Login(QStringLiteral("UserID=0101\r\nPassword=1"));
        // The remote service names whatever service was called last.
        connection->ROService()->ServiceName = QStringLiteral("OzyService_Clinic");
        // Clearing here drops the login request, so ExpectOneRequest sees exactly the one call
        // each step makes.
        server.ClearRequests();
    }
    void TearDown() override
    {
        // The connection is destroyed before the proxies are unregistered, the reverse of the
        // order SetUp built them in.
        connection.reset();
        FinalizeOzyLibrary_Intf();
    }

    // The one request the server saw, checked for service, method and parameter names/types.
    void ExpectOneRequest(const QString& AService, const QString& AMethod, const QStringList& ANames,
                          const QList<TRODataType>& ATypes)
    {
        // Exactly one request is required; a proxy that sent nothing, or sent twice, fails here,
        // and the method name is printed with the failure.
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1) << AMethod.toStdString();
        EXPECT_EQ(requests[0].Service, AService);
        EXPECT_EQ(requests[0].Method, AMethod);
        QStringList names;
        QList<TRODataType> types;
        // Names and types are collected as ordered lists, so a parameter in the wrong position
        // fails even when its name and type are right.
        for (const Param& p : requests[0].Params) {
            names << p.Name;
            types << p.DataType;
        }
        EXPECT_EQ(names, ANames) << AMethod.toStdString();
        EXPECT_EQ(types, ATypes) << AMethod.toStdString();
        // Cleared after each check, so a loop can call this once per proxy call.
        server.ClearRequests();
    }

    FakeOzyServer server;
    std::unique_ptr<TDataConnection> connection;
};

} // namespace

// Compares each table row with kExpected by position, then checks the twelve IDs end the
// registered list, re-registration throws, and finalisation removes all twelve.
TEST_F(OzyProxies, TheTwelveAreRegisteredInTableOrderAndRemovedAtShutDown)
{
    const auto table = OzyServiceTable();
    ASSERT_EQ(table.size(), std::size(kExpected));
    QList<QUuid> expectedIDs;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kExpected[i].Service);
        EXPECT_STREQ(table[i].ServiceName, kExpected[i].Service);
        EXPECT_STREQ(table[i].InterfaceName, kExpected[i].Interface);
        EXPECT_EQ(table[i].InterfaceID, QUuid(QString::fromLatin1(kExpected[i].Identity)));
        EXPECT_STREQ(table[i].ProxyClassName, kExpected[i].ProxyClass);
        EXPECT_EQ(table[i].DataAbstract, kExpected[i].DataAbstract);
        EXPECT_EQ(RegisteredInterfaceName(table[i].InterfaceID), QString::fromLatin1(kExpected[i].Interface));
        expectedIDs << QUuid(QString::fromLatin1(kExpected[i].Identity));
    }
    // Other registrations (none in this program) would come before: the twelve end the list.
    const QList<QUuid> registered = RegisteredProxyClasses();
    // The last twelve are compared: with exactly 12 registered, mid(0) is the whole list; with 15,
    // mid(3) skips the first three.
    ASSERT_GE(registered.size(), 12);
    EXPECT_EQ(registered.mid(registered.size() - 12), expectedIDs);

    // A second start-up is a duplicate registration.
    EXPECT_THROW(InitializeOzyLibrary_Intf(), EROProxyRegistryError);

    // After finalisation no ID is registered, and asking for a proxy raises
    // EROInterfaceNotSupported instead of returning one.
    FinalizeOzyLibrary_Intf();
    for (const QUuid& id : expectedIDs)
        EXPECT_FALSE(IsProxyClassRegistered(id));
    EXPECT_THROW(GetOzyService_System(connection.get()), EROInterfaceNotSupported);
    InitializeOzyLibrary_Intf(); // for TearDown
}

// Every proxy comes from QueryInterface on the connection's remote service, whose ServiceName is
// Clinic, yet each must report and send under its own table name.
TEST_F(OzyProxies, EveryProxySendsUnderItsOwnServiceName)
{
    for (const TOzyServiceEntry& e : OzyServiceTable()) {
        SCOPED_TRACE(e.ServiceName);
        const auto proxy = connection->ROService()->QueryInterface(e.InterfaceID);
        ASSERT_TRUE(proxy);
        const auto* base = dynamic_cast<TROProxy*>(proxy.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->ServiceName(), QString::fromLatin1(e.ServiceName));
        EXPECT_EQ(base->LibraryName(), QStringLiteral("OzyLibrary"));
        // The equality requires the cast to succeed exactly for the services marked DataAbstract
        // and to fail for the others.
        const auto da = std::dynamic_pointer_cast<da::IDataAbstractService>(proxy);
        EXPECT_EQ(da != nullptr, e.DataAbstract);
        if (!da)
            continue;
        // Even an empty filter travels as one UTF-8 string parameter named aFilter.
        da->GetSchema(QString());
        ExpectOneRequest(QString::fromLatin1(e.ServiceName), QStringLiteral("GetSchema"),
                         {QStringLiteral("aFilter")}, {rtUTF8String});
    }
    // Calling through all the proxies must leave the shared remote service's ServiceName as SetUp
    // set it.
    EXPECT_EQ(connection->ROService()->ServiceName, QStringLiteral("OzyService_Clinic"));
}

// Each case calls one System method and checks its parameter names and wire types in order;
// GetParam and WriteParam send their value as rtVariant, and WriteLog its first two as rtInteger.
TEST_F(OzyProxies, SystemMethodsTravelWithTheirWireNamesAndTypes)
{
    const auto system = GetOzyService_System(connection.get());
    // Call is a closure over the system proxy, so all nine methods share one loop and one check.
    struct Case
    {
        const char* Method;
        std::function<void()> Call;
        QStringList Names;
        QList<TRODataType> Types;
    };
    const Case cases[] = {
        {"IsFieldValueExists",
         [&] { system->IsFieldValueExists("T", "F", "V"); },
         {"ATableName", "AFieldName", "AFieldValue"},
         {rtString, rtString, rtString}},
        {"ChangePassword",
         [&] { system->ChangePassword("0101", "a", "b"); },
         {"UserID", "OldPassword", "NewPassword"},
         {rtString, rtString, rtString}},
        {"ResetPassword",
         [&] { system->ResetPassword("0101", "b"); },
         {"UserID", "NewPassword"},
         {rtString, rtString}},
        {"WriteLog",
         [&] { system->WriteLog(1, 2, "t", "c"); },
         {"AWorkerID", "AFlag", "ATitle", "AContent"},
         {rtInteger, rtInteger, rtString, rtString}},
        {"GetParam",
         [&] { system->GetParam("P", 5); },
         {"AParamName", "ADefaultValue"},
         {rtString, rtVariant}},
        {"WriteParam",
         [&] { system->WriteParam("P", 5); },
         {"AParamName", "AParamValue"},
         {rtString, rtVariant}},
        {"GetNextNumber",
         [&] { system->GetNextNumber("N", "6", 1); },
         {"NumberName", "NumberBits", "YMDFlag"},
         {rtString, rtString, rtInteger}},
        {"GetFieldMaxValue",
         [&] { system->GetFieldMaxValue("T", "F"); },
         {"ATableName", "AFieldName"},
         {rtString, rtString}},
        {"SelectOffice",
         [&] { system->SelectOffice("0302", "收费处", "300"); },
         {"OfficeID", "OfficeName", "OfficeUse"},
         {rtString, rtString, rtString}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Method);
        c.Call();
        ExpectOneRequest(QStringLiteral("OzyService_System"), QString::fromLatin1(c.Method), c.Names,
                         c.Types);
    }

    const auto report = GetOzyService_Report(connection.get());
    // Results makes PrintReport answer these four bytes, so the comparison checks the byte array
    // comes back unchanged.
    server.Results.insert(QStringLiteral("PrintReport"), QByteArray("FRP\x01", 4));
    EXPECT_EQ(report->PrintReport(QStringLiteral("drug_prices"), {QStringLiteral("Kind")},
                                  {QStringLiteral("西药")}, 0),
              QByteArray("FRP\x01", 4));
    // The name and value lists travel as rtArray; the flag travels as rtInteger.
    ExpectOneRequest(QStringLiteral("OzyService_Report"), QStringLiteral("PrintReport"),
                     {"ReportName", "ParamNames", "ParamValues", "Flag"},
                     {rtString, rtArray, rtArray, rtInteger});
}

// Checks the values sent by their position in the recorded Params, then results set on the fake as
// they come back through each proxy's return type.
TEST_F(OzyProxies, ValuesGoOutAndResultsComeBack)
{
    const auto system = GetOzyService_System(connection.get());
    system->SelectOffice(QStringLiteral("0302"), QStringLiteral("收费处"), QStringLiteral("300"));
    const auto sent = server.RequestsOf(QStringLiteral("SelectOffice"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Params[0].Value.toString(), QStringLiteral("0302"));
    EXPECT_EQ(sent[0].Params[1].Value.toString(), QStringLiteral("收费处"));
    EXPECT_EQ(sent[0].Params[2].Value.toString(), QStringLiteral("300"));

    // The key is table.field; Dict_Empty.ID is not listed, so the fake answers rtl::Null and the
    // client sees a null variant.
    server.MaxValues.insert(QStringLiteral("Dict_Drug.DrugID"), 41);
    EXPECT_EQ(system->GetFieldMaxValue(QStringLiteral("Dict_Drug"), QStringLiteral("DrugID")).toInt(), 41);
    EXPECT_TRUE(rtl::VarIsNull(system->GetFieldMaxValue(QStringLiteral("Dict_Empty"), QStringLiteral("ID"))));

    // Results is keyed by method name alone; a string, a bool and an int each arrive as the
    // proxy's return value.
    server.Results.insert(QStringLiteral("GetNextNumber"), QStringLiteral("20230207001"));
    EXPECT_EQ(system->GetNextNumber(QStringLiteral("N"), QStringLiteral("3"), 1),
              QStringLiteral("20230207001"));
    server.Results.insert(QStringLiteral("IsFieldValueExists"), true);
    EXPECT_TRUE(system->IsFieldValueExists(QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("V")));
    server.Results.insert(QStringLiteral("WriteLog"), 7);
    EXPECT_EQ(system->WriteLog(1, 0, QStringLiteral("t"), QStringLiteral("c")), 7);
}

TEST_F(OzyProxies, AFailedCallRaisesTheRemotingException)
{
    const auto system = GetOzyService_System(connection.get());
    // The message includes non-ASCII text, so the check also covers its text arriving unchanged.
    server.Failures.insert(QStringLiteral("GetFieldMaxValue"), QStringLiteral("表 X 不能取最大值"));
    try {
        system->GetFieldMaxValue(QStringLiteral("X"), QStringLiteral("ID"));
        FAIL() << "the server's refusal was swallowed";
    } catch (const EROServerException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("表 X 不能取最大值"));
    }
    // Without a session the call comes back as a login that is needed, not as a value.
    server.DropSessions();
    // SelectOffice would otherwise answer with no result, so the exception can only come from the
    // dropped session.
    EXPECT_THROW(system->SelectOffice(QStringLiteral("0302"), QString(), QString()), EROSessionNotFound);

    // A connection without a target has nothing to make the proxy on.
    TDataConnection none(nullptr, QString());
    // Both a connection with no target and a null connection raise EROException.
    EXPECT_THROW(GetOzyService_System(&none), EROException);
    EXPECT_THROW(GetOzyService_System(nullptr), EROException);
}
