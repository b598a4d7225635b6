#pragma once
// The SOAP services of outside hospital systems: a medication-task service, an
// infection-control service, a service for patient charges and order notices, and a
// publish/subscribe notifier. Start-up registers them with the SOAP registry
// (platform/soap/InvokeRegistry.h) under WebSvrNamespace; no part of the client makes a proxy
// for them or calls them.

#include <QString>

// The tool-generated declarations' namespace.
inline const QString WebSvrNamespace = QStringLiteral("urn:ozy-websvr");

// Remotable types: the notifier's messages.
class SubscriberResponse
{
};

class UnSubscriberResponse
{
};

class NotifyAllSubscribersResponse
{
};

class Notify
{
public:
    QString message;
};

class NotifyAllSubscribers
{
public:
    QString message;
};

class UnSubscriber
{
public:
    QString id;
};

class Subscriber
{
public:
    QString id;
};

class IMDISService
{
public:
    virtual ~IMDISService() = default;
    virtual QString TaskStatusUpdate(const QString& taskID, const QString& patientID,
                                     const QString& status) = 0;
    virtual QString MedicationSync() = 0;
};

class IInfeconService
{
public:
    virtual ~IInfeconService() = default;
    virtual QString GetPatientInfo(const QString& QueryKey, const QString& QueryContent) = 0;
    virtual QString GetOperationInfos(const QString& operationRoom) = 0;
    virtual QString GetRegisterInfos(const QString& deptCode) = 0;
    virtual QString GetInPatientInfos(const QString& deptCode) = 0;
};

class IDIHService
{
public:
    virtual ~IDIHService() = default;
    virtual QString PatientchargeRecord() = 0;
    virtual void IntoutpOrderReadyNotify(const QString& xml) = 0;
};

class IPublisher
{
public:
    virtual ~IPublisher() = default;
    virtual SubscriberResponse Subscriber(const ::Subscriber& parameters) = 0;
    virtual UnSubscriberResponse UnSubscriber(const ::UnSubscriber& parameters) = 0;
    virtual NotifyAllSubscribersResponse NotifyAllSubscribers(const ::NotifyAllSubscribers& parameters) = 0;
    virtual ::Notify Notify() = 0;
};

// Unit start-up: the four interfaces under WebSvrNamespace with UTF-8 (the first three with
// the default SOAP action namespace + interface + "/" + operation), the seven types in
// declaration order, then document style for all four. Shut-down removes them again.
void InitializeWebSvr_Ozy();
void FinalizeWebSvr_Ozy();
