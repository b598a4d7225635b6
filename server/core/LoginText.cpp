/*
 * Turns the client's login text into a LoginRequest and builds the two reply texts. Replies are
 * name=value lines joined by CRLF, and each value passes through OneLine so that it cannot break
 * that layout.
 */
#include "core/LoginText.h"

#include "platform/rtl/Strings.h"

#include <QStringList>

namespace ozyserver {

namespace {

// A value must stay on its line.
QString OneLine(QString value)
{
    // A line break inside a value would start a new name=value line in the reply, so each CR and
    // LF becomes a space: a name "A\r\nB" goes out as "A  B".
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

LoginRequest ParseLoginText(const QString& text)
{
    LoginRequest r;
    // Splitting on LF and then dropping one trailing CR accepts both CRLF and bare LF line ends.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // Only the first '=' splits, so "Password=a=b" gives "a=b". Lines without '=' are skipped.
        // The name is trimmed but the value is not.
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = l.left(eq).trimmed();
        const QString value = l.mid(eq + 1);
        auto is = [&](const char* key) { return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0; };
        // Unknown names are ignored, and a repeated name keeps its last value.
        if (is("UserID"))
            r.UserID = value;
        else if (is("Password"))
            r.Password = value;
        else if (is("AppID"))
            r.AppID = value;
        else if (is("AppVer"))
            r.AppVer = value;
        else if (is("ResVer"))
            r.ResVer = value;
    }
    return r;
}

QString LoginReplyOK(const Operator& op, const QString& serverName, const QDate& serverDate)
{
    rtl::TStringList accesses;
    accesses.SetStringList(op.Accesses);
    QStringList lines;
    lines << QStringLiteral("OK");
    auto add = [&](const char* name, const QString& value) {
        lines << QLatin1String(name) + QLatin1Char('=') + OneLine(value);
    };
    add("UserID", op.OpID);
    add("UserName", op.OpName);
    add("UnitID", op.UnitID);
    add("UnitName", op.UnitName);
    add("IsAdmin", op.IsAdmin ? QStringLiteral("True") : QStringLiteral("False"));
    add("OfficeID", op.OfficeID);
    add("OfficeName", op.OfficeName);
    add("RoleID", op.RoleID);
    add("RoleName", op.RoleName);
    // The whole access list goes as one comma text, so it stays on a single reply line.
    add("Accesses", accesses.CommaText());
    add("ServerName", serverName);
    add("ServerDate", serverDate.toString(QStringLiteral("yyyy-MM-dd")));
    add("Msg", QString());
    add("RecSign", QString::number(op.RecSign));
    add("OfficeUse", op.OfficeUse);
    return lines.join(QStringLiteral("\r\n"));
}

QString LoginReplyRefused(const QString& message)
{
    return QStringLiteral("Msg=") + OneLine(message);
}

} // namespace ozyserver
