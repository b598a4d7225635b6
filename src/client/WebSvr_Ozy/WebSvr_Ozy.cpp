/*
 * Registers four outside SOAP interfaces and their message types with the SOAP registries, and
 * removes them again. Each interface's operations come from Operations() as a name, a parameter
 * list and a return type. The notifier's structured types come from kTypes as a name with at most
 * one text member. Start-up registers interfaces, then types, then marks every interface document
 * style; shut-down unregisters interfaces and types by name.
 */
#include "client/WebSvr_Ozy/WebSvr_Ozy.h"

#include "platform/soap/InvokeRegistry.h"

#include <vector>

namespace {

using soap::TOperationInfo;

// The SOAP type name given to every text parameter and text result.
const QString kText = QStringLiteral("WideString");
const QString kEncoding = QStringLiteral("UTF-8");

// Registration and removal both run over this list, in this order.
const QStringList kInterfaces{QStringLiteral("IMDISService"), QStringLiteral("IInfeconService"),
                              QStringLiteral("IDIHService"), QStringLiteral("IPublisher")};

// Describes each operation as its name, its (parameter, type) pairs and its return type; any name
// other than the first three gets the IPublisher list.
std::vector<TOperationInfo> Operations(const QString& AInterface)
{
    if (AInterface == u"IMDISService")
        return {{QStringLiteral("TaskStatusUpdate"),
                 {{QStringLiteral("taskID"), kText},
                  {QStringLiteral("patientID"), kText},
                  {QStringLiteral("status"), kText}},
                 kText},
                {QStringLiteral("MedicationSync"), {}, kText}};
    if (AInterface == u"IInfeconService")
        return {{QStringLiteral("GetPatientInfo"),
                 {{QStringLiteral("QueryKey"), kText}, {QStringLiteral("QueryContent"), kText}},
                 kText},
                {QStringLiteral("GetOperationInfos"), {{QStringLiteral("operationRoom"), kText}}, kText},
                {QStringLiteral("GetRegisterInfos"), {{QStringLiteral("deptCode"), kText}}, kText},
                {QStringLiteral("GetInPatientInfos"), {{QStringLiteral("deptCode"), kText}}, kText}};
    // IntoutpOrderReadyNotify has an empty return type, matching the void method of IDIHService.
    if (AInterface == u"IDIHService")
        return {{QStringLiteral("PatientchargeRecord"), {}, kText},
                {QStringLiteral("IntoutpOrderReadyNotify"), {{QStringLiteral("xml"), kText}}, QString()}};
    // Each publisher operation takes one "parameters" argument typed as its message class and
    // returns the matching response type; Notify takes nothing and returns a Notify.
    return {{QStringLiteral("Subscriber"),
             {{QStringLiteral("parameters"), QStringLiteral("Subscriber")}},
             QStringLiteral("SubscriberResponse")},
            {QStringLiteral("UnSubscriber"),
             {{QStringLiteral("parameters"), QStringLiteral("UnSubscriber")}},
             QStringLiteral("UnSubscriberResponse")},
            {QStringLiteral("NotifyAllSubscribers"),
             {{QStringLiteral("parameters"), QStringLiteral("NotifyAllSubscribers")}},
             QStringLiteral("NotifyAllSubscribersResponse")},
            {QStringLiteral("Notify"), {}, QStringLiteral("Notify")}};
}

// A remotable type: its name and at most one member, which is always registered as text.
struct TTypeDecl
{
    const char* Name;
    const char* Member; // nullptr: none
};

// The three response types with no members come first, then the four types that carry one text
// member.
const TTypeDecl kTypes[] = {
    {"SubscriberResponse", nullptr},
    {"UnSubscriberResponse", nullptr},
    {"NotifyAllSubscribersResponse", nullptr},
    {"Notify", "message"},
    {"NotifyAllSubscribers", "message"},
    {"UnSubscriber", "id"},
    {"Subscriber", "id"},
};

} // namespace

void InitializeWebSvr_Ozy()
{
    soap::TInvokableClassRegistry& invokable = soap::InvRegistry();
    for (const QString& name : kInterfaces) {
        invokable.RegisterInterface(name, WebSvrNamespace, kEncoding, Operations(name));
        // IPublisher gets no default SOAP action; for the others it is WebSvrNamespace, the
        // interface name and "/%operationName%" joined as they stand, e.g.
        // "urn:ozy-websvrIMDISService/%operationName%".
        if (name != u"IPublisher")
            invokable.RegisterDefaultSOAPAction(name,
                                                WebSvrNamespace + name + QStringLiteral("/%operationName%"));
    }
    for (const TTypeDecl& type : kTypes) {
        std::vector<std::pair<QString, QString>> members;
        // An entry with a null Member registers an empty member list.
        if (type.Member)
            members.emplace_back(QString::fromLatin1(type.Member), kText);
        soap::RemClassRegistry().RegisterXSClass(QString::fromLatin1(type.Name), WebSvrNamespace,
                                                 std::move(members));
    }
    // Invoke options are set only after every interface and type is registered.
    for (const QString& name : kInterfaces)
        invokable.RegisterInvokeOptions(name, soap::ioDocument);
}

// Undoes start-up by name: the four interfaces, then the seven types under WebSvrNamespace.
void FinalizeWebSvr_Ozy()
{
    for (const QString& name : kInterfaces)
        soap::InvRegistry().UnRegisterInterface(name);
    for (const TTypeDecl& type : kTypes)
        soap::RemClassRegistry().UnRegisterXSClass(QString::fromLatin1(type.Name), WebSvrNamespace);
}
