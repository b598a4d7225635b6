#include "core/DataService_p.h"

#include "core/LoginServices.h"

#include "platform/rtl/AccessRule.h"
#include "platform/rtl/DateTime.h"

#include <QDateTime>

namespace ozyserver {

using namespace remoting;

CallerInfo CallerInfo::FromSession(const Session& session)
{
    CallerInfo c;
    c.OpID = session.Value(SessionKey::OpID).toString();
    c.OfficeID = session.Value(SessionKey::OfficeID).toString();
    c.IsAdmin = session.Value(SessionKey::IsAdmin).toBool();
    c.Accesses = session.Value(SessionKey::Accesses).toStringList();
    return c;
}

bool CallerInfo::HaveAccess(const QString& code) const
{
    return rtl::HaveAccessCode(code, IsAdmin, Accesses);
}

void RequireRight(const CallerInfo& caller, const RightCode& code, Right right, const QString& kind,
                  const QString& name)
{
    static const char* const names[] = {"读取", "新增", "修改", "删除", "执行"};
    const QString action = QString::fromUtf8(names[int(right)]);
    if (!code) {
        if (caller.IsAdmin)
            return;
        Refuse(QStringLiteral("%1 %2 未声明%3权限，只有管理员可以%3").arg(kind, name, action));
    }
    if (!caller.HaveAccess(*code))
        Refuse(QStringLiteral("没有%1%2 %3 的权限（需要权限 %4）").arg(action, kind, name, *code));
}

bool HasRight(const CallerInfo& caller, const RightCode& code)
{
    return code ? caller.HaveAccess(*code) : caller.IsAdmin;
}

rtl::Variant SessionStamp(SessionValue kind, const CallerInfo& caller)
{
    switch (kind) {
    case SessionValue::Operator:
        return caller.OpID;
    case SessionValue::Office:
        return caller.OfficeID;
    case SessionValue::Time: {
        const QDateTime now = QDateTime::currentDateTime();
        return rtl::WallClockDateTime(now.date(),
                                      QTime(now.time().hour(), now.time().minute(), now.time().second()));
    }
    case SessionValue::None:
        break;
    }
    return rtl::Null();
}

} // namespace ozyserver
