/*
 * Maintains the client's message and channel pair, plus two service-and-request pairs that share
 * them: one for ordinary calls and one for login and logout. Replacing the pair carries over the
 * session id, the login-needed handler and the channel options, bumps the target generation and
 * emits TargetChanged. A call is either made in one step with MakeRequest, or built with
 * BeginMethod, then SetMethodParam, then EndMethod, with results read afterwards through
 * GetMethodParam. Login records the target URL it answered from, and CheckReloginTarget compares
 * the current URL against it.
 */
#include "framework/App_DAModel/ROConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/LocalServer.h"
#include "platform/rtl/Exceptions.h"

using namespace remoting;

TROConnection::TROConnection(QObject* AOwner, const QString& ATargetUrl) : QObject(AOwner)
{
    // An empty ATargetUrl leaves the connection with no channel until a target is set.
    SetTargetUrl(ATargetUrl);
}

TROConnection::~TROConnection() = default;

void TROConnection::replace(std::unique_ptr<TROMessage> message, std::unique_ptr<TROTransportChannel> channel)
{
    // The session and the login-needed handler stay with the connection: a switch of target
    // must not silently turn off the transparent re-login.
    if (m_message)
        message->SetSessionId(m_message->SessionId());
    if (m_channel)
        channel->OnLoginNeeded = m_channel->OnLoginNeeded;
    else if (m_savedLoginNeeded)
        channel->OnLoginNeeded = m_savedLoginNeeded;
    channel->Options = m_options;
    m_message = std::move(message);
    m_channel = std::move(channel);
    m_service.Message = m_message.get();
    m_service.Channel = m_channel.get();
    m_loginService.Message = m_message.get();
    m_loginService.Channel = m_channel.get();
    // The generation is bumped before the signal, so listeners that read TargetGeneration see the
    // new value.
    ++m_generation;
    Q_EMIT TargetChanged();
}

void TROConnection::SetTargetUrl(const QString& value)
{
    if (value.isEmpty()) {
        // No target: calls fail with "no message or channel" until one is set.
        m_targetUrl.clear();
        // The handler is saved before the channel goes; the message, and with it the session id,
        // is kept.
        if (m_channel)
            m_savedLoginNeeded = m_channel->OnLoginNeeded;
        m_channel.reset();
        m_service.Channel = nullptr;
        m_loginService.Channel = nullptr;
        ++m_generation;
        Q_EMIT TargetChanged();
        return;
    }
    // Made before anything is freed, so a bad URL leaves the connection as it was.
    auto channel = CreateChannel(value, m_options);
    m_targetUrl = value;
    // Each new target gets a fresh message; replace copies the old session id into it.
    replace(std::make_unique<TROBinMessage>(), std::move(channel));
}

void TROConnection::SetTargetIndex(int value)
{
    // The index is clamped to the list. Example: with 3 entries, 7 becomes 2 and -5 becomes 0.
    // With an empty list it stays negative and the current URL is kept.
    m_targetIndex = value;
    const int count = m_targetList.Count();
    if (m_targetIndex >= count)
        m_targetIndex = count - 1;
    if (m_targetIndex < 0 && count > 0)
        m_targetIndex = 0;
    if (m_targetIndex >= 0)
        SetTargetUrl(m_targetList.ValueFromIndex(m_targetIndex));
}

void TROConnection::SetChannelOptions(const remoting::ChannelOptions& options)
{
    m_options = options;
    if (m_channel)
        m_channel->Options = options;
}

void TROConnection::MakeRequest(const QString& AServiceName, const QString& AMethodName,
                                const QStringList& AParamName, const rtl::VariantArray& AParamValue,
                                const QList<TRODataType>& AParamType, const QList<TRODLParamFlag>& AParamFlag)
{
    const qsizetype n = AParamName.size();
    // The four lists must have the same length; a mismatch raises EAssertionFailed before any
    // request state changes.
    if (AParamValue.size() != n || AParamType.size() != n || AParamFlag.size() != n)
        throw rtl::EAssertionFailed(QStringLiteral("数组长度不一致"));
    m_service.ServiceName = AServiceName;
    m_request.MethodName = AMethodName;
    m_request.Clear();
    for (qsizetype i = 0; i < n; ++i)
        m_request.Add(AParamName[i], AParamType[i], AParamFlag[i], AParamValue[i]);
    // Results stay in m_request for GetMethodParam until the next call clears it.
    m_request.Execute();
}

void TROConnection::BeginMethod(const QString& AServiceName, const QString& AMethodName)
{
    // Starts a call built piecewise. It shares m_request with MakeRequest, so a MakeRequest
    // between BeginMethod and EndMethod discards the parameters added so far.
    m_service.ServiceName = AServiceName;
    m_request.MethodName = AMethodName;
    m_request.Clear();
}

void TROConnection::SetMethodParam(const QString& AParamName, const rtl::Variant& AParamValue, int AParamType,
                                   int AParamFlag)
{
    // The raw integers are checked before they are cast to the enum types; an invalid code raises
    // EROException and nothing is added.
    if (!IsValidDataType(AParamType))
        throw EROException(
            QStringLiteral("Invalid data type code %1 for parameter \"%2\"").arg(AParamType).arg(AParamName));
    if (!IsValidParamFlag(AParamFlag))
        throw EROException(
            QStringLiteral("Invalid parameter flag %1 for parameter \"%2\"").arg(AParamFlag).arg(AParamName));
    m_request.Add(AParamName, TRODataType(AParamType), TRODLParamFlag(AParamFlag), AParamValue);
}

void TROConnection::EndMethod()
{
    m_request.Execute();
}

rtl::Variant TROConnection::GetMethodParam(const QString& ParamName)
{
    return m_request.ParamByName(ParamName).Value;
}

QString TROConnection::Login(const QString& ALoginText)
{
    // Uses the login service and request, so a call that is being built or is pending keeps its
    // own service name, method and parameters.
    m_loginService.ServiceName = m_loginServiceName;
    m_loginRequest.MethodName = QStringLiteral("Login");
    m_loginRequest.Clear();
    m_loginRequest.Add(QStringLiteral("LoginText"), remoting::rtString, remoting::fIn, ALoginText);
    m_loginRequest.Add(QStringLiteral("Result"), remoting::rtString, remoting::fResult, QString());
    m_loginRequest.Execute();
    // The target is recorded only after Execute returns, so a failed login leaves the previous
    // login target in place.
    m_loginTargetUrl = m_targetUrl;
    return rtl::VarToStr(m_loginRequest.ParamByName(QStringLiteral("Result")).Value);
}

void TROConnection::CheckReloginTarget() const
{
    if (m_targetUrl != m_loginTargetUrl)
        throw rtl::Exception(QStringLiteral("服务器地址已改变，请重新登录"));
}

void TROConnection::Logout()
{
    // The login target is cleared before Execute, so relogin is blocked even when the logout call
    // itself fails.
    m_loginTargetUrl.clear();
    m_loginService.ServiceName = m_loginServiceName;
    m_loginRequest.MethodName = QStringLiteral("Logout");
    m_loginRequest.Clear();
    m_loginRequest.Execute();
}

void TROConnection::ConnectLocalServer(TROLocalServer* ALocalServer)
{
    // Switches to an in-process channel through the same replace path; m_targetUrl is left
    // unchanged.
    replace(std::make_unique<TROBinMessage>(), std::make_unique<TROLocalChannel>(ALocalServer));
}
