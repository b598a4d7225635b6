#pragma once
// TUser: the logged-in user bound to the client's connection. It sends the login text to the
// login service, takes the user's data and access codes from the reply, hides and shows
// operations by access code, logs in again by itself when the server asks for it, logs out,
// changes the password through the system service and lets the user pick the server.

#include "framework/App_Common/BaseUser.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class TDataConnection;

// What the user shows on screen. The widget side installs it at start-up; without it a
// reply's message is not shown and the server dialogs answer "cancelled".
struct TUserInteraction
{
    std::function<void(const QString& AMsg)> ShowMessage; // a modal "消息" box
    // Edits the text (caption "配置服务器", "服务器地址:"); true on OK.
    std::function<bool(QString& AUrl)> EditServerUrl;
    // Picks one of the name=url lines (caption "选择服务器"); true on OK.
    std::function<bool(const QStringList& ATargets, int& AIndex)> ChooseServer;
};
void SetUserInteraction(TUserInteraction AInteraction);
const TUserInteraction& UserInteraction();

class TUser : public TBaseUser
{
    Q_OBJECT
public:
    // Becomes AppCore->User(); the connection is not owned.
    explicit TUser(TDataConnection* AConnection);
    ~TUser() override; // logs out

    bool DoLogin(const QString& AUserID, const QString& APassword) override;
    // "ChangePassword" of the system service; true when the server agreed.
    bool DoChangePassword(const QString& AOldPassword, const QString& ANewPassword) override;
    void Logout() override;
    // Administrator, empty code, or the code or one of its two-character-shorter prefixes
    // (while longer than two characters) among the access codes, ignoring case.
    bool HaveAccess(const QString& AAccessID) override;

    // Called once per first login with the reply lines; empty here.
    virtual void AfterLogin(const rtl::TStrings& AReply);
    virtual bool ConfigServer();
    virtual void SelectServer();

    // Every operation with an access code is visible exactly when the user holds it.
    void ApplyOperationAccess();

    TDataConnection* Connection() const { return m_connection; }
    QString RoleID() const { return m_roleID; }
    QString RoleName() const { return m_roleName; }
    QString ServerName() const { return m_serverName; }
    QDateTime ServerDate() const { return m_serverDate; }
    // Also restarts the clock that ServerNow adds.
    void SetServerDate(const QDateTime& v);
    // The server's time now: ServerDate plus the monotonic time since it was last set (the
    // workstation's clock may be wrong or changed); ServerDate itself before it was ever set.
    // "Today" on the client is ServerNow's date, so a counter open past midnight sees the new day.
    QDateTime ServerNow() const;

    // Told what a login waits for while it waits (a busy server that is asked again); the
    // handler draws the text at once, as no event is processed during the login.
    std::function<void(const QString& AText)> OnLoginWaiting;

    // "UserID=%s\r\nPassword=%s\r\nAppID=%s\r\nAppVer=%s\r\nResVer=%s" with AppCore's identity.
    static QString LoginText(const QString& AUserID, const QString& APassword);

protected:
    // Sends the login and reads the reply; during a re-login nothing of the user changes.
    bool InternalLogin(const QString& AUserID, const QString& APassword);
    // Called after a transparent re-login succeeded, with its reply lines, inside the call that
    // needed it; empty here. What a new server session lacks of the user is sent again here.
    virtual void AfterRelogin(const rtl::TStrings& AReply);

private:
    void InstallLoginNeeded();
    // Sends the login text; a "busy" answer is asked again after a growing pause while the
    // connection's call timeout lasts, then raised as the server gave it.
    QString SendLogin(const QString& ALoginText);
    void ShowReplyMessage(const QString& AMsg, bool ADeferred);

    TDataConnection* m_connection;
    QString m_roleID, m_roleName, m_serverName;
    QDateTime m_serverDate;
    QElapsedTimer m_sinceServerDate;
};
