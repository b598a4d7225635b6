#include "platform/rtl/AccessRule.h"

namespace rtl {

bool IsAdminCode(const QString& code)
{
    return code.compare(QLatin1String("Admin"), Qt::CaseInsensitive) == 0;
}

bool HaveAccessCode(const QString& code, bool isAdmin, const QStringList& held)
{
    if (code.isEmpty() || isAdmin)
        return true;
    if (code.contains(QLatin1Char(','))) {
        // Several operations share a table or command: any one of their codes will do.
        for (const QString& part : code.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (HaveAccessCode(part.trimmed(), false, held))
                return true;
        return false;
    }
    if (IsAdminCode(code))
        return false;
    QString c = code;
    for (;;) {
        if (held.contains(c, Qt::CaseInsensitive))
            return true;
        if (c.size() <= 2)
            return false;
        c.chop(2);
    }
}

} // namespace rtl
