/*
 * Base user: registers itself as AppCore's current user when made, refuses every login until
 * overridden, changes the password only on an exact match, and answers access checks from the
 * admin flag and the code list.
 */
#include "framework/App_Common/BaseUser.h"

#include "framework/App_Common/AppCore.h"

#include "platform/rtl/Exceptions.h"

TBaseUser::TBaseUser()
{
    if (AppCore)
        AppCore->SetUser(this);
}

// AppCore holds the user weakly, so it reads nil once this user is gone.
TBaseUser::~TBaseUser() = default;

bool TBaseUser::DoLogin(const QString&, const QString&)
{
    return false;
}

bool TBaseUser::DoChangePassword(const QString& AOldPassword, const QString& ANewPassword)
{
    if (m_password != AOldPassword)
        return false;
    m_password = ANewPassword;
    return true;
}

void TBaseUser::Logout()
{
    m_isLogined = false;
}

bool TBaseUser::HaveAccess(const QString& AAccessID)
{
    // Because an empty code passes, operations without an access code are open to every user.
    return m_isAdmin || AAccessID.isEmpty() || m_accessCodes.IndexOf(AAccessID) >= 0;
}

void TBaseUser::CheckAccess(const QString& AAccessID)
{
    if (!HaveAccess(AAccessID))
        throw rtl::Exception(QStringLiteral("没有执行权限"));
}
