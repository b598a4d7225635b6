// Write/WriteLn for runners and tests: the text of a value as Pascal prints it.
#include "platform/pascal/Console.h"

#include "platform/pascal/Interp.h"
#include "platform/rtl/Variant.h"

namespace pascal {

QString WriteText(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Int:
        return QString::number(v.intValue);
    case ValueKind::Bool:
        return v.intValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ValueKind::Char:
        return QString(QChar(char16_t(v.intValue)));
    case ValueKind::Str:
        return v.Str();
    case ValueKind::Float:
    case ValueKind::Cur: {
        // " d.ddddddddddddddE+dddd", as Write prints a real without a width
        const double d = v.kind == ValueKind::Float ? v.floatValue : double(v.intValue) / 10000.0;
        QString s = QString::number(d, 'E', 14);
        int e = s.indexOf(QLatin1Char('E'));
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        return QStringLiteral("%1%2E%3%4")
            .arg(d < 0 ? QString() : QStringLiteral(" "), mant,
                 exp < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            .arg(std::abs(exp), 4, 10, QLatin1Char('0'));
    }
    case ValueKind::Empty:
        return QString();
    case ValueKind::Null:
        return QString();
    default:
        return rtl::VarToStr(ToVariant(v));
    }
}

void RegisterConsole(Registry& reg, std::function<void(const QString&)> out)
{
    reg.BeginNamespace(QStringLiteral("System"));
    // streaming: one call per argument as it is evaluated, then one call with none
    auto write = [out](bool newline) {
        return [out, newline](HostCall& hc) {
            if (hc.argc > 0)
                out(WriteText(hc.Arg(0)));
            else if (newline)
                out(QStringLiteral("\n"));
            return Value();
        };
    };
    reg.AddVariadicRoutine(QStringLiteral("Write"), write(false), true);
    reg.AddVariadicRoutine(QStringLiteral("WriteLn"), write(true), true);
}

} // namespace pascal
