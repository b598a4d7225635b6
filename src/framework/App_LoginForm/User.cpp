#include "framework/App_LoginForm/User.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_DAModel/DataService.h"

#include "platform/rtl/AccessRule.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include "platform/remoting/CallWait.h"
#include "platform/remoting/Errors.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

// The exception class of the server's "busy" answer, and the pauses before asking again.
constexpr char kServerBusyClass[] = "EServerBusy";
constexpr int kFirstBusyPauseMs = 200;
constexpr int kMaxBusyPauseMs = 2000;

TUserInteraction& Interaction()
{
    static TUserInteraction interaction;
    return interaction;
}

bool HasOKLine(const rtl::TStrings& AReply)
{
    for (int i = 0; i < AReply.Count(); ++i)
        if (AReply.Strings(i).compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void SetUserInteraction(TUserInteraction AInteraction)
{
    Interaction() = std::move(AInteraction);
}

const TUserInteraction& UserInteraction()
{
    return Interaction();
}

TUser::TUser(TDataConnection* AConnection) : m_connection(AConnection) {}

TUser::~TUser()
{
    Logout();
}

QString TUser::LoginText(const QString& AUserID, const QString& APassword)
{
    // A line break inside a value would add lines of its own to the text the server reads.
    auto oneLine = [](const QString& s) {
        return !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n'));
    };
    if (!oneLine(AUserID) || !oneLine(APassword))
        throw rtl::Exception(QStringLiteral("工号和密码不能含有换行符"));
    const QString id = AppCore ? AppCore->ID() : QString();
    const QString version = AppCore ? AppCore->Version() : QString();
    const QString resVersion = AppCore ? AppCore->ResourceVersion() : QString();
    return QStringLiteral("UserID=") + AUserID + QStringLiteral("\r\nPassword=") + APassword +
           QStringLiteral("\r\nAppID=") + id + QStringLiteral("\r\nAppVer=") + version +
           QStringLiteral("\r\nResVer=") + resVersion;
}

bool TUser::DoLogin(const QString& AUserID, const QString& APassword)
{
    Logout();
    if (AppCore && AppCore->Operations()) {
        AppCore->Operations()->ForEach([](TBaseOperation* op) {
            if (op->Visible())
                op->SetVisible(op->Access().isEmpty());
        });
    }
    InternalLogin(AUserID, APassword);
    InstallLoginNeeded();
    LoginSubject()->Notify(this);
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->WriteFmt(QStringLiteral("%s|%s|登录的服务器: %s"), {ID(), Name(), m_serverName},
                                    mtInfo, 0);
    ApplyOperationAccess();
    return true;
}

bool TUser::InternalLogin(const QString& AUserID, const QString& APassword)
{
    // A re-login sends the stored password: only to the server the user logged in to.
    if (IsLogined())
        m_connection->CheckReloginTarget();
    const QString reply = SendLogin(LoginText(AUserID, APassword));
    rtl::TStrings& lines = CustomAttributes();
    lines.SetText(reply);
    if (!HasOKLine(lines))
        throw rtl::Exception(QStringLiteral("系统拒绝服务."));
    const bool relogin = IsLogined();
    const QString msg = lines.Values(QStringLiteral("Msg"));
    if (!msg.isEmpty())
        ShowReplyMessage(msg, relogin);
    if (relogin) {
        AfterRelogin(lines);
        return true;
    }
    // What this user may read and run differs from what the services showed before; the new
    // schemas come in one call now rather than one per service at first use.
    if (m_connection) {
        m_connection->ForgetSchemas();
        m_connection->LoadSchemas();
    }

    SetName(lines.Values(QStringLiteral("UserName")));
    SetID(lines.Values(QStringLiteral("UserID")));
    QString unitName = lines.Values(QStringLiteral("UnitName"));
    unitName.replace(QLatin1Char('/'), QStringLiteral("\r\n"));
    SetUnitName(unitName);
    SetUnitID(lines.Values(QStringLiteral("UnitID")));
    bool admin = false;
    SetIsAdmin(rtl::TryStrToBool(lines.Values(QStringLiteral("IsAdmin")), admin) && admin);
    SetOfficeID(lines.Values(QStringLiteral("OfficeID")));
    SetOfficeName(lines.Values(QStringLiteral("OfficeName")));
    m_roleID = lines.Values(QStringLiteral("RoleID"));
    m_roleName = lines.Values(QStringLiteral("RoleName"));
    AccessCodes().SetCommaText(lines.Values(QStringLiteral("Accesses")));
    m_serverName = lines.Values(QStringLiteral("ServerName"));
    QDateTime serverDate;
    SetServerDate(rtl::TryStrToDateTime(lines.Values(QStringLiteral("ServerDate")), serverDate) ? serverDate
                                                                                                : rtl::Now());
    SetPassword(APassword);
    SetIsLogined(true);
    AfterLogin(lines);
    return true;
}

void TUser::SetServerDate(const QDateTime& v)
{
    m_serverDate = v;
    m_sinceServerDate.start();
}

QDateTime TUser::ServerNow() const
{
    if (!m_sinceServerDate.isValid())
        return m_serverDate;
    return m_serverDate.addMSecs(m_sinceServerDate.elapsed());
}

QString TUser::SendLogin(const QString& ALoginText)
{
    // The user sees one wait, however often a busy server is asked again.
    const remoting::TCallWaitScope waiting;
    const int budgetMs = m_connection->ChannelOptions().CallTimeoutMs;
    QElapsedTimer elapsed;
    elapsed.start();
    int pauseMs = kFirstBusyPauseMs;
    for (int attempt = 1;; ++attempt) {
        try {
            return m_connection->Login(ALoginText);
        } catch (const remoting::EROServerException& e) {
            // A busy server answers at once: ask again after a growing pause, within the time
            // a call may take, and fail with the server's own word when that is spent.
            if (e.ClassName() != QLatin1String(kServerBusyClass) || elapsed.elapsed() + pauseMs >= budgetMs)
                throw;
            if (OnLoginWaiting)
                OnLoginWaiting(QStringLiteral("服务器忙, 正在等待第 %1 次重试…").arg(attempt));
            remoting::CallWaitSleep(pauseMs);
            pauseMs = std::min(2 * pauseMs, kMaxBusyPauseMs);
        }
    }
}

void TUser::ShowReplyMessage(const QString& AMsg, bool ADeferred)
{
    const auto& show = Interaction().ShowMessage;
    if (!show)
        return;
    if (!ADeferred) {
        show(AMsg);
        return;
    }
    // A re-login runs inside a pending server call: a modal box there would let posted events
    // start a second call on the same request. The box waits until that call is done.
    QMetaObject::invokeMethod(
        this,
        [AMsg] {
            if (const auto& later = Interaction().ShowMessage)
                later(AMsg);
        },
        Qt::QueuedConnection);
}

void TUser::InstallLoginNeeded()
{
    // The connection hands its channel's handler on to every channel it makes later, so a
    // switch of target keeps the transparent re-login.
    remoting::TROTransportChannel* channel = m_connection->Channel();
    if (!channel)
        return;
    QPointer<TUser> self(this);
    channel->OnLoginNeeded = [self](remoting::TROTransportChannel*, const rtl::Exception&, bool& aRetry) {
        // After a logout there is nothing to log in again with: a login with the cleared
        // password would only count as a failure at the server.
        aRetry = self && self->IsLogined() && self->InternalLogin(self->ID(), self->Password());
    };
}

void TUser::Logout()
{
    if (!IsLogined())
        return;
    SetIsLogined(false);
    SetName(QString());
    SetPassword(QString());
    SetOfficeID(QString());
    SetOfficeName(QString());
    m_roleID.clear();
    m_roleName.clear();
    AccessCodes().Clear();
    SetIsAdmin(false);
    try {
        m_connection->Logout();
    } catch (const std::exception& e) {
        if (AppCore && AppCore->Logger())
            AppCore->Logger()->WriteFmt(QStringLiteral("注销失败|%s"), {rtl::ExceptionMessage(e)}, mtWarning,
                                        0);
    }
    LoginSubject()->Notify(this);
}

bool TUser::DoChangePassword(const QString& AOldPassword, const QString& ANewPassword)
{
    m_connection->MakeRequest(
        m_connection->SystemServiceName(), QStringLiteral("ChangePassword"),
        {QStringLiteral("UserID"), QStringLiteral("OldPassword"), QStringLiteral("NewPassord"),
         QStringLiteral("Result")},
        {ID(), AOldPassword, ANewPassword, false},
        {remoting::rtString, remoting::rtString, remoting::rtString, remoting::rtBoolean},
        {remoting::fIn, remoting::fIn, remoting::fIn, remoting::fResult});
    bool changed = false;
    for (const remoting::Param& p : m_connection->DynamicRequest()->Params) {
        if (p.Flag == remoting::fResult) {
            changed = !rtl::VarIsEmptyOrNull(p.Value) && rtl::VarToBool(p.Value);
            break;
        }
    }
    if (changed)
        SetPassword(ANewPassword);
    return changed;
}

bool TUser::HaveAccess(const QString& AAccessID)
{
    // The server's rule too: "Admin" is the administrators' alone.
    return rtl::HaveAccessCode(AAccessID, IsAdmin(), AccessCodes().ToStringList());
}

void TUser::AfterLogin(const rtl::TStrings&) {}

void TUser::AfterRelogin(const rtl::TStrings&) {}

bool TUser::ConfigServer()
{
    const auto& edit = Interaction().EditServerUrl;
    QString url = m_connection->TargetUrl();
    if (!edit || !edit(url))
        return false;
    m_connection->SetTargetUrl(url);
    return true;
}

void TUser::SelectServer()
{
    const auto& choose = Interaction().ChooseServer;
    if (!choose)
        return;
    int index = m_connection->TargetIndex();
    if (choose(m_connection->TargetList()->ToStringList(), index))
        m_connection->SetTargetIndex(index);
}

void TUser::ApplyOperationAccess()
{
    if (!AppCore || !AppCore->Operations())
        return;
    AppCore->Operations()->ForEach([this](TBaseOperation* op) {
        if (!op->Access().isEmpty())
            op->SetVisible(HaveAccess(op->Access()));
    });
}
