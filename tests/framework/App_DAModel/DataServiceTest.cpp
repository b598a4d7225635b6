/*
 * Tests how a data connection registers and finds its data services, and how a service runs
 * commands checked against the schema. The DataServices fixture adds one command to the fake
 * schema, so only that procedure name is known to the adapter. The tests look services up by name,
 * register duplicates and subclasses, and run BeginCommand, SetCommandParam and EndCommand against
 * the fake adapter's counters. They also check the remote adapter and remote service built for a
 * connection with a URL, including how those follow the connection's target switches.
 */
#include "tests/framework/App_DAModel/DataFixture.h"

#include "platform/rtl/Exceptions.h"

namespace {

// Used only to show that RegisterDataService builds the class it is given.
class TClinService : public TCustomDataService
{
    Q_OBJECT
public:
    using TCustomDataService::TCustomDataService;
};

class DataServices : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // The only command in the fake schema, so EndCommand accepts this name (in any case) and
        // refuses the others.
        da::TDASchemaCommand take;
        take.Name = QStringLiteral("Pro_Clin_Fee_Take");
        schema.Commands.push_back(take);
    }
};

} // namespace

TEST_F(DataServices, AreFoundIgnoringCaseAndAnEmptyNameGivesNone)
{
    // Asking for an unknown name registers it once and keeps the spelling of the first request. An
    // empty name returns nullptr and registers nothing, leaving the count at 1.
    TCustomDataService* upper = connection.GetDataService(QStringLiteral("OZYSERVICE_CLINIC"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(connection.GetDataService(QStringLiteral("OzyService_Clinic")), upper);
    EXPECT_EQ(upper->ServiceName(), QStringLiteral("OZYSERVICE_CLINIC"));
    EXPECT_EQ(upper->DAConnection(), &connection);
    EXPECT_EQ(connection.GetDataService(QString()), nullptr);
    EXPECT_EQ(connection.DataServiceCount(), 1);
}

TEST_F(DataServices, ASecondRegistrationOfANameIsReachableOnlyThroughItsOwnVariable)
{
    // RegisterDataService always adds an entry, so two names differing only in case give two
    // services. Name lookup still returns the first one, and an empty class fails an assertion.
    TCustomDataService* first = connection.RegisterDataService(QStringLiteral("OzyService_Clinic"));
    TCustomDataService* second = connection.RegisterDataService(QStringLiteral("ozyservice_clinic"),
                                                                TCustomDataService::ClassOf<TClinService>());
    EXPECT_NE(second, first);
    EXPECT_NE(qobject_cast<TClinService*>(second), nullptr);
    EXPECT_EQ(connection.GetDataService(QStringLiteral("OzyService_Clinic")), first);
    EXPECT_EQ(connection.DataServiceCount(), 2);
    EXPECT_THROW(connection.RegisterDataService(QStringLiteral("X"), TCustomDataServiceClass()),
                 rtl::EAssertionFailed);
}

TEST_F(DataServices, CommandsAreCheckedAgainstTheSchemaAndOutputsFoundIgnoringCase)
{
    TCustomDataService* s = connection.GetDataService(QStringLiteral("S"));

    // A procedure the schema lacks is refused before anything is sent.
    s->BeginCommand(QStringLiteral("Pro_Not_In_Schema"));
    try {
        s->EndCommand();
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("当前命令无效"));
    }
    // Zero adapter calls shows the schema check happens before anything reaches the adapter.
    EXPECT_EQ(Adapter()->commandCalls, 0);

    // BeginCommand starts a fresh, empty input array; the schema's name matches in any case.
    s->BeginCommand(QStringLiteral("Pro_Clin_Fee_Take"));
    s->SetCommandParam(QStringLiteral("FeeID"), 7);
    s->BeginCommand(QStringLiteral("PRO_CLIN_FEE_TAKE"));
    s->EndCommand();
    EXPECT_EQ(Adapter()->commandCalls, 1);
    EXPECT_TRUE(Adapter()->lastInputs.empty());

    // The fake adapter returns these as output parameters. Lookup ignores case, and an absent name
    // gives an empty variant rather than an exception.
    Adapter()->answer = {{QStringLiteral("Result"), QStringLiteral("OK")}, {QStringLiteral("Amount"), 12.5}};
    s->BeginCommand(QStringLiteral("Pro_Clin_Fee_Take"));
    s->SetCommandParam(QStringLiteral("Xml"), QStringLiteral("<XMLData/>"));
    s->SetCommandParam(QStringLiteral("Operator"), QStringLiteral("0001"));
    s->EndCommand();
    // Inputs keep the order of the SetCommandParam calls, so Operator comes second.
    ASSERT_EQ(Adapter()->lastInputs.size(), 2u);
    EXPECT_EQ(Adapter()->lastInputs[1].Name, QStringLiteral("Operator"));
    EXPECT_EQ(Adapter()->lastCommand, QStringLiteral("Pro_Clin_Fee_Take"));
    EXPECT_EQ(s->GetCommandOutputParam(QStringLiteral("aMOUNT")).toDouble(), 12.5);
    EXPECT_TRUE(rtl::VarIsEmpty(s->GetCommandOutputParam(QStringLiteral("Missing"))));
}

TEST(DataServiceAdapter, IsARemoteAdapterOnTheServiceCopyingTheConnectionsSettings)
{
    // GetDataCall and CacheSchema are set on the connection's adapter before the service exists,
    // and the new service adapter carries both values. It works over the service's own remote
    // service, not the connection's.
    TDataConnection c(nullptr, QStringLiteral("supertcp://127.0.0.1:9900/bin"));
    c.DataAdapter()->GetDataCall = QStringLiteral("GetRows");
    c.DataAdapter()->CacheSchema = false;
    TCustomDataService* s = c.GetDataService(QStringLiteral("OzyService_Clinic"));
    auto* adapter = dynamic_cast<da::TDARemoteDataAdapter*>(s->DAAdapter());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->RemoteService(), s->DAService());
    EXPECT_NE(adapter->RemoteService(), c.ROService());
    EXPECT_EQ(adapter->GetDataCall, QStringLiteral("GetRows"));
    EXPECT_FALSE(adapter->CacheSchema);
    EXPECT_EQ(s->DAAdapter(), adapter) << "one adapter per service";
}

TEST_F(DataServices, AServiceWithoutAdapterRefusesCommands)
{
    // With no factory, the service has no adapter, and EndCommand throws instead of sending.
    connection.AdapterFactory = nullptr;
    TCustomDataService* s = connection.GetDataService(QStringLiteral("S"));
    EXPECT_EQ(s->DAAdapter(), nullptr);
    s->BeginCommand(QStringLiteral("Pro_Clin_Fee_Take"));
    EXPECT_THROW(s->EndCommand(), rtl::Exception);
}

TEST_F(DataServices, FollowTheConnectionsTargetSwitchAtOnce)
{
    // Two targets are listed. Switching to index 1 bumps the generation and moves the held remote
    // service to the new channel and message directly. An empty URL leaves it without a channel,
    // and a new URL attaches one again to the same object.
    TDataConnection c(nullptr, QStringLiteral("supertcp://127.0.0.1:9900/bin"));
    c.TargetList()->Add(QStringLiteral("main=supertcp://127.0.0.1:9900/bin"));
    c.TargetList()->Add(QStringLiteral("web=http://127.0.0.1:8099/bin"));
    TCustomDataService* s = c.GetDataService(QStringLiteral("S"));
    // What the adapter and the tables hold: the service's remote service, used between readers.
    remoting::TRORemoteService* held = s->DAService();
    EXPECT_EQ(held->Channel, c.Channel());
    EXPECT_EQ(held->ServiceName, QStringLiteral("S"));

    const int before = c.TargetGeneration();
    c.SetTargetIndex(1);
    ASSERT_NE(c.TargetGeneration(), before);
    EXPECT_EQ(held->Channel, c.Channel()) << "no reader was called: the switch reached the service itself";
    EXPECT_EQ(held->Message, c.ROMessage());
    c.SetTargetUrl(QString());
    EXPECT_EQ(held->Channel, nullptr);
    c.SetTargetUrl(QStringLiteral("supertcp://127.0.0.1:9901/bin"));
    EXPECT_EQ(s->DAService(), held);
    EXPECT_EQ(held->Channel, c.Channel());
    EXPECT_EQ(s->DACommand(), s->DACommand()) << "one command object per service";
}

#include "DataServiceTest.moc"
