// The outside web services' start-up registration: four interfaces in order under the one
// namespace with UTF-8, the default SOAP actions of the first three, the seven types in order,
// document style for all; shut-down removes them, so a second start-up registers them again.

#include "client/WebSvr_Ozy/WebSvr_Ozy.h"

#include "platform/soap/InvokeRegistry.h"

#include <gtest/gtest.h>

namespace {

// Expected shape of one interface, matched by position against the registry's list.
struct InterfaceCase
{
    const char* Name;
    std::vector<const char*> Operations;
    const char* Action; // of the first operation; "" for none
};

// Checks the whole state of both registries, so it can run after each start-up in the test below.
void ExpectRegistered()
{
    const InterfaceCase interfaces[] = {
        {"IMDISService",
         {"TaskStatusUpdate", "MedicationSync"},
         "urn:ozy-websvrIMDISService/TaskStatusUpdate"},
        {"IInfeconService",
         {"GetPatientInfo", "GetOperationInfos", "GetRegisterInfos", "GetInPatientInfos"},
         "urn:ozy-websvrIInfeconService/GetPatientInfo"},
        {"IDIHService",
         {"PatientchargeRecord", "IntoutpOrderReadyNotify"},
         "urn:ozy-websvrIDIHService/PatientchargeRecord"},
        {"IPublisher", {"Subscriber", "UnSubscriber", "NotifyAllSubscribers", "Notify"}, ""},
    };
    const auto& registered = soap::InvRegistry().Interfaces();
    // Exactly four interfaces; an extra or missing registration fails here before the loop looks
    // at any entry.
    ASSERT_EQ(registered.size(), std::size(interfaces));
    for (std::size_t i = 0; i < registered.size(); ++i) {
        const soap::TInterfaceEntry& e = registered[i];
        const InterfaceCase& c = interfaces[i];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(e.Name.toStdString(), c.Name);
        EXPECT_EQ(e.Namespace.toStdString(), "urn:ozy-websvr");
        EXPECT_EQ(e.Encoding.toStdString(), "UTF-8");
        EXPECT_TRUE(e.IsDocumentStyle());
        ASSERT_EQ(e.Operations.size(), c.Operations.size());
        for (std::size_t k = 0; k < c.Operations.size(); ++k)
            EXPECT_EQ(e.Operations[k].Name.toStdString(), c.Operations[k]);
        // Only the first operation's action is checked. IMDISService's is the namespace, then the
        // interface name, "/" and the operation name. IPublisher expects an empty action.
        EXPECT_EQ(e.SOAPAction(e.Operations[0].Name).toStdString(), c.Action);
    }
    // Parameters and results as declared.
    const soap::TOperationInfo* update = soap::InvRegistry()
                                             .Find(QStringLiteral("IMDISService"))
                                             ->FindOperation(QStringLiteral("TaskStatusUpdate"));
    ASSERT_NE(update, nullptr);
    ASSERT_EQ(update->Params.size(), 3u);
    EXPECT_EQ(update->Params[2].first, QStringLiteral("status"));
    // TaskStatusUpdate must declare a result type, while IntoutpOrderReadyNotify below must
    // declare none.
    EXPECT_FALSE(update->ResultType.isEmpty());
    const soap::TOperationInfo* notify = soap::InvRegistry()
                                             .Find(QStringLiteral("IDIHService"))
                                             ->FindOperation(QStringLiteral("IntoutpOrderReadyNotify"));
    ASSERT_NE(notify, nullptr);
    EXPECT_TRUE(notify->ResultType.isEmpty()) << "no result";
    const soap::TOperationInfo* subscribe =
        soap::InvRegistry().Find(QStringLiteral("IPublisher"))->FindOperation(QStringLiteral("Subscriber"));
    ASSERT_NE(subscribe, nullptr);
    EXPECT_EQ(subscribe->ResultType, QStringLiteral("SubscriberResponse"));
    // Subscriber's first parameter has the type named Subscriber, the same name as the operation.
    EXPECT_EQ(subscribe->Params[0].second, QStringLiteral("Subscriber"));

    // Seven classes in registration order; the second column is the first member's name, empty for
    // a class with no members.
    const char* const types[][2] = {
        {"SubscriberResponse", ""}, {"UnSubscriberResponse", ""},        {"NotifyAllSubscribersResponse", ""},
        {"Notify", "message"},      {"NotifyAllSubscribers", "message"}, {"UnSubscriber", "id"},
        {"Subscriber", "id"},
    };
    const auto& classes = soap::RemClassRegistry().Classes();
    ASSERT_EQ(classes.size(), std::size(types));
    for (std::size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(types[i][0]);
        EXPECT_EQ(classes[i].Name.toStdString(), types[i][0]);
        EXPECT_EQ(classes[i].Namespace.toStdString(), "urn:ozy-websvr");
        // A class without members compares as an empty string, matching the "" entries in the
        // table.
        EXPECT_EQ(classes[i].Members.empty() ? std::string() : classes[i].Members[0].first.toStdString(),
                  types[i][1]);
    }
}

} // namespace

TEST(WebSvrOzy, StartUpRegistersTheServicesInOrderAndShutDownRemovesThem)
{
    // The test needs an empty registry at the start, so no earlier code may leave interfaces
    // registered.
    ASSERT_TRUE(soap::InvRegistry().Interfaces().empty());
    InitializeWebSvr_Ozy();
    ExpectRegistered();
    FinalizeWebSvr_Ozy();
    // Finalisation must empty both registries, so the second start-up is checked against the same
    // complete expected state.
    EXPECT_TRUE(soap::InvRegistry().Interfaces().empty());
    EXPECT_TRUE(soap::RemClassRegistry().Classes().empty());
    InitializeWebSvr_Ozy();
    ExpectRegistered();
    FinalizeWebSvr_Ozy();
}
