#pragma once
// The base of the logged-in user: identity, office, administrator flag and the access
// codes held, with the access test that decides which operations are visible.

#include "framework/App_Common/Subject.h"

#include "platform/rtl/Strings.h"

#include <QObject>
#include <QString>

class TBaseUser : public QObject
{
    Q_OBJECT
public:
    // Makes itself AppCore->User() (the last user created is the current one).
    TBaseUser();
    ~TBaseUser() override;

    virtual bool DoLogin(const QString& AUserID, const QString& APassword);
    // Base: when Password equals AOldPassword exactly, it becomes ANewPassword (true).
    virtual bool DoChangePassword(const QString& AOldPassword, const QString& ANewPassword);
    virtual void Logout();
    // Administrator, empty code, or the code among AccessCodes (ignoring case).
    virtual bool HaveAccess(const QString& AAccessID);
    // Raises "没有执行权限" when HaveAccess is false.
    virtual void CheckAccess(const QString& AAccessID);

    TSubject* LoginSubject() { return &m_loginSubject; }
    rtl::TStringList& AccessCodes() { return m_accessCodes; }
    rtl::TStringList& CustomAttributes() { return m_customAttributes; }

    QString ID() const { return m_id; }
    void SetID(const QString& v) { m_id = v; }
    QString Name() const { return m_name; }
    void SetName(const QString& v) { m_name = v; }
    QString Password() const { return m_password; }
    void SetPassword(const QString& v) { m_password = v; }
    QString UnitID() const { return m_unitID; }
    void SetUnitID(const QString& v) { m_unitID = v; }
    QString UnitName() const { return m_unitName; }
    void SetUnitName(const QString& v) { m_unitName = v; }
    QString OfficeID() const { return m_officeID; }
    void SetOfficeID(const QString& v) { m_officeID = v; }
    QString OfficeName() const { return m_officeName; }
    void SetOfficeName(const QString& v) { m_officeName = v; }
    bool IsAdmin() const { return m_isAdmin; }
    void SetIsAdmin(bool v) { m_isAdmin = v; }
    bool IsLogined() const { return m_isLogined; }
    void SetIsLogined(bool v) { m_isLogined = v; }

private:
    TSubject m_loginSubject;
    QString m_id, m_name, m_password, m_unitID, m_unitName, m_officeID, m_officeName;
    bool m_isAdmin = false;
    bool m_isLogined = false;
    rtl::TStringList m_accessCodes;
    rtl::TStringList m_customAttributes;
};
