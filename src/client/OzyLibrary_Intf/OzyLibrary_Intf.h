#pragma once
// The client's typed view of the services of library "OzyLibrary": the twelve interfaces with
// their identities, their proxies and service names. Start-up registers the proxies in the
// order of OzyServiceTable(); shut-down removes them. Code asks the connection's remote service
// for an interface (GetOzyService_System); the proxy then sends on the connection's message and
// channel under its own service name. A failed call raises the remoting exception unchanged.

#include "platform/dataaccess/remote/DAServiceProxy.h"
#include "platform/remoting/RemoteService.h"

#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <span>

class TROConnection;

inline const QString OzyLibraryName = QStringLiteral("OzyLibrary");

// ---- interfaces

class IOzyService_System : public da::IDataAbstractService
{
public:
    static inline const QUuid IID{"{1FC9C29C-F27D-43EC-8457-A461CA435F00}"};
    virtual bool IsFieldValueExists(const QString& ATableName, const QString& AFieldName,
                                    const QString& AFieldValue) = 0;
    virtual bool ChangePassword(const QString& UserID, const QString& OldPassword,
                                const QString& NewPassword) = 0;
    virtual bool ResetPassword(const QString& UserID, const QString& NewPassword) = 0;
    virtual int WriteLog(int AWorkerID, int AFlag, const QString& ATitle, const QString& AContent) = 0;
    virtual QVariant GetParam(const QString& AParamName, const QVariant& ADefaultValue) = 0;
    virtual void WriteParam(const QString& AParamName, const QVariant& AParamValue) = 0;
    virtual QString GetNextNumber(const QString& NumberName, const QString& NumberBits, int YMDFlag) = 0;
    // The largest value of the column; a Null QVariant for a table without rows.
    virtual QVariant GetFieldMaxValue(const QString& ATableName, const QString& AFieldName) = 0;
    virtual void SelectOffice(const QString& OfficeID, const QString& OfficeName,
                              const QString& OfficeUse) = 0;
};

class IOzyService_Login : public remoting::IROInterface
{
public:
    static inline const QUuid IID{"{10F949D2-44BC-4DCC-AF4B-7753639820E8}"};
    virtual QString Login(const QString& LoginText) = 0;
    virtual void Logout() = 0;
};

class IOzyService_Report : public remoting::IROInterface
{
public:
    static inline const QUuid IID{"{6C048047-65AB-41D3-992D-006CC36A489C}"};
    // The prepared report the server rendered.
    virtual QByteArray PrintReport(const QString& ReportName, const QStringList& ParamNames,
                                   const QStringList& ParamValues, int Flag) = 0;
};

// The data-service interfaces that add nothing to the data-service methods.
#define OZY_DA_INTERFACE(Name, Guid)                                                                         \
    class Name : public da::IDataAbstractService                                                             \
    {                                                                                                        \
    public:                                                                                                  \
        static inline const QUuid IID{Guid};                                                                 \
    };
OZY_DA_INTERFACE(IOzyService_Clinic, "{1C385F48-3A91-4F12-83AE-D58168D762AF}")
OZY_DA_INTERFACE(IOzyService_Medicine, "{E4228A93-FCF8-4622-9893-AA9E28733854}")
OZY_DA_INTERFACE(IOzyService_Hosp, "{11757C5E-F670-4A43-9D41-3240EF47F6C4}")
OZY_DA_INTERFACE(IOzyService_Base, "{4CE2B46D-A4ED-49F7-A61A-D191B6CE5AED}")
OZY_DA_INTERFACE(IOzyService_YB, "{39B98954-04FC-4673-A0EF-4B25F2A9AD88}")
OZY_DA_INTERFACE(IOzyService_XNH, "{2DCAC131-1FFD-471C-BFD5-ABD666917F71}")
OZY_DA_INTERFACE(IOzyService_Dict, "{723496C0-1F70-40F3-AAAF-B16C889409AC}")
OZY_DA_INTERFACE(IOzyService_Extend, "{302E8555-52AC-493F-837C-674FB6D836D9}")
OZY_DA_INTERFACE(IOzyService_Stat, "{061D6006-7BA4-4592-B850-062C42CE7C6F}")
#undef OZY_DA_INTERFACE

// ---- proxies

class TOzyService_System_Proxy : public da::TDataAbstractServiceProxy<IOzyService_System>
{
public:
    static inline const QString ServiceNameOf = QStringLiteral("OzyService_System");
    TOzyService_System_Proxy(remoting::TROMessage* AMessage, remoting::TROTransportChannel* AChannel);

    bool IsFieldValueExists(const QString& ATableName, const QString& AFieldName,
                            const QString& AFieldValue) override;
    bool ChangePassword(const QString& UserID, const QString& OldPassword,
                        const QString& NewPassword) override;
    bool ResetPassword(const QString& UserID, const QString& NewPassword) override;
    int WriteLog(int AWorkerID, int AFlag, const QString& ATitle, const QString& AContent) override;
    QVariant GetParam(const QString& AParamName, const QVariant& ADefaultValue) override;
    void WriteParam(const QString& AParamName, const QVariant& AParamValue) override;
    QString GetNextNumber(const QString& NumberName, const QString& NumberBits, int YMDFlag) override;
    QVariant GetFieldMaxValue(const QString& ATableName, const QString& AFieldName) override;
    void SelectOffice(const QString& OfficeID, const QString& OfficeName, const QString& OfficeUse) override;
};

class TOzyService_Login_Proxy : public IOzyService_Login, public remoting::TROProxy
{
public:
    static inline const QString ServiceNameOf = QStringLiteral("OzyService_Login");
    TOzyService_Login_Proxy(remoting::TROMessage* AMessage, remoting::TROTransportChannel* AChannel);
    QString Login(const QString& LoginText) override;
    void Logout() override;
};

class TOzyService_Report_Proxy : public IOzyService_Report, public remoting::TROProxy
{
public:
    static inline const QString ServiceNameOf = QStringLiteral("OzyService_Report");
    TOzyService_Report_Proxy(remoting::TROMessage* AMessage, remoting::TROTransportChannel* AChannel);
    QByteArray PrintReport(const QString& ReportName, const QStringList& ParamNames,
                           const QStringList& ParamValues, int Flag) override;
};

// A data-service proxy that adds nothing: only the service name differs.
template <class I> class TOzyDAServiceProxy : public da::TDataAbstractServiceProxy<I>
{
public:
    TOzyDAServiceProxy(const QString& AServiceName, remoting::TROMessage* AMessage,
                       remoting::TROTransportChannel* AChannel)
        : da::TDataAbstractServiceProxy<I>(AServiceName, AMessage, AChannel)
    {
    }
};

#define OZY_DA_PROXY(Name, Interface, Service)                                                               \
    class Name : public TOzyDAServiceProxy<Interface>                                                        \
    {                                                                                                        \
    public:                                                                                                  \
        static inline const QString ServiceNameOf = QStringLiteral(Service);                                 \
        Name(remoting::TROMessage* AMessage, remoting::TROTransportChannel* AChannel)                        \
            : TOzyDAServiceProxy<Interface>(ServiceNameOf, AMessage, AChannel)                               \
        {                                                                                                    \
        }                                                                                                    \
    };
OZY_DA_PROXY(TOzyService_Clinic_Proxy, IOzyService_Clinic, "OzyService_Clinic")
OZY_DA_PROXY(TOzyService_Medicine_Proxy, IOzyService_Medicine, "OzyService_Medicine")
OZY_DA_PROXY(TOzyService_Hosp_Proxy, IOzyService_Hosp, "OzyService_Hosp")
OZY_DA_PROXY(TOzyService_Base_Proxy, IOzyService_Base, "OzyService_Base")
OZY_DA_PROXY(TOzyService_YB_Proxy, IOzyService_YB, "OzyService_YB")
OZY_DA_PROXY(TOzyService_XNH_Proxy, IOzyService_XNH, "OzyService_XNH")
OZY_DA_PROXY(TOzyService_Dict_Proxy, IOzyService_Dict, "OzyService_Dict")
OZY_DA_PROXY(TOzyService_Extend_Proxy, IOzyService_Extend, "OzyService_Extend")
OZY_DA_PROXY(TOzyService_Stat_Proxy, IOzyService_Stat, "OzyService_Stat")
#undef OZY_DA_PROXY

// ---- the services table, in registration order

struct TOzyServiceEntry
{
    const char* ServiceName;   // "OzyService_System"
    const char* InterfaceName; // "IOzyService_System"
    QUuid InterfaceID;
    const char* ProxyClassName; // "TOzyService_System_Proxy"
    bool DataAbstract;          // a data-service proxy (the fourteen data-service methods)
};
std::span<const TOzyServiceEntry> OzyServiceTable();

// ---- reaching the services through a connection (raise EROInterfaceNotSupported when the
// unit has not started, and the remoting exception when the connection has no target)

std::shared_ptr<IOzyService_System> GetOzyService_System(TROConnection* AConnection);
std::shared_ptr<IOzyService_Report> GetOzyService_Report(TROConnection* AConnection);

// Unit start-up (registers the twelve proxies in table order) and shut-down (removes them).
void InitializeOzyLibrary_Intf();
void FinalizeOzyLibrary_Intf();
