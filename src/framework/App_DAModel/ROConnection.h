#pragma once
// TROConnection: the client's link to the application server. One message and one channel,
// both made from the target URL, a remote service whose name is set per call, and a dynamic
// request for calling any server method by name with named parameters.

#include "platform/dataaccess/remote/DARemoteDataAdapter.h"
#include "platform/remoting/RemoteService.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <QObject>

#include <memory>

namespace remoting {
class TROLocalServer;
}

using remoting::TRODataType;
using remoting::TRODLParamFlag;

class TROConnection : public QObject
{
    Q_OBJECT
public:
    TROConnection(QObject* AOwner, const QString& ATargetUrl);
    ~TROConnection() override;

    remoting::TROMessage* ROMessage() const { return m_message.get(); }
    remoting::TROTransportChannel* Channel() const { return m_channel.get(); }
    remoting::TRORemoteService* ROService() { return &m_service; }
    remoting::TRODynamicRequest* DynamicRequest() { return &m_request; }
    // The adapter on ROService whose settings every data service's adapter copies.
    da::TDARemoteDataAdapter* DataAdapter() { return &m_dataAdapter; }

    QString TargetUrl() const { return m_targetUrl; }
    // Replaces message and channel with new ones made from the URL; an empty URL leaves none.
    virtual void SetTargetUrl(const QString& value);
    rtl::TStrings* TargetList() { return &m_targetList; }
    int TargetIndex() const { return m_targetIndex; }
    void SetTargetIndex(int value);
    QString LoginServiceName() const { return m_loginServiceName; }
    void SetLoginServiceName(const QString& value) { m_loginServiceName = value; }
    QString SystemServiceName() const { return m_systemServiceName; }
    void SetSystemServiceName(const QString& value) { m_systemServiceName = value; }

    // Connect and call timeouts and the CA file of TLS targets; kept across target switches.
    const remoting::ChannelOptions& ChannelOptions() const { return m_options; }
    void SetChannelOptions(const remoting::ChannelOptions& options);
    // Grows by one whenever message and channel are replaced, so objects that share them
    // (the data services) notice a switch of target.
    int TargetGeneration() const { return m_generation; }

Q_SIGNALS:
    // Message and channel were replaced (or the channel dropped); the old ones are gone.
    void TargetChanged();

public:
    void MakeRequest(const QString& AServiceName, const QString& AMethodName, const QStringList& AParamName,
                     const rtl::VariantArray& AParamValue, const QList<TRODataType>& AParamType,
                     const QList<TRODLParamFlag>& AParamFlag);
    void BeginMethod(const QString& AServiceName, const QString& AMethodName);
    void SetMethodParam(const QString& AParamName, const rtl::Variant& AParamValue, int AParamType,
                        int AParamFlag);
    void EndMethod();
    rtl::Variant GetMethodParam(const QString& ParamName);

    QString Login(const QString& ALoginText);
    void Logout();
    // The target of the last login that got an answer; empty before a login and after a logout.
    QString LoginTargetUrl() const { return m_loginTargetUrl; }
    // A transparent re-login goes only where the user logged in: once TargetUrl has changed
    // since (a script can assign it), it raises "服务器地址已改变，请重新登录" instead, so the
    // stored password is never sent to another server.
    void CheckReloginTarget() const;
    void ConnectLocalServer(remoting::TROLocalServer* ALocalServer);

private:
    void replace(std::unique_ptr<remoting::TROMessage> message,
                 std::unique_ptr<remoting::TROTransportChannel> channel);

    std::unique_ptr<remoting::TROMessage> m_message;
    std::unique_ptr<remoting::TROTransportChannel> m_channel;
    remoting::TRORemoteService m_service;
    remoting::TRODynamicRequest m_request{&m_service};
    // Login and logout go through a service object and a request of their own on the same
    // message and channel: a re-login runs inside a pending call and must leave that call's
    // service name, method and parameters as they are.
    remoting::TRORemoteService m_loginService;
    remoting::TRODynamicRequest m_loginRequest{&m_loginService};
    da::TDARemoteDataAdapter m_dataAdapter{&m_service};
    QString m_targetUrl;
    QString m_loginTargetUrl;
    rtl::TStringList m_targetList;
    int m_targetIndex = -1;
    QString m_loginServiceName = QStringLiteral("LoginService");
    QString m_systemServiceName = QStringLiteral("SystemService");
    remoting::ChannelOptions m_options;
    remoting::TROTransportChannel::LoginNeededEvent m_savedLoginNeeded;
    int m_generation = 0;
};
