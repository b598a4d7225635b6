// Write/WriteLn for runners and tests: the text of a value as Pascal prints it.
#include "platform/pascal/Console.h"

#include "platform/pascal/Interp.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <cmath>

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

namespace {

// The decimal digits of |d| to 15 significant places as Write uses for fixed notation,
// rounded half away from zero to `decimals` places.
QString FixedText(double d, int decimals)
{
    const QString e = QString::number(std::abs(d), 'e', 14); // d.dddddddddddddde+XX
    const int ePos = int(e.indexOf(QLatin1Char('e')));
    QString digits = e.left(ePos).remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    // digits[0] has the place value 10^exponent; make the integer part at least one digit
    int intDigits = exponent + 1;
    if (intDigits <= 0) {
        digits = QString(-intDigits + 1, QLatin1Char('0')) + digits;
        intDigits = 1;
    }
    const int keep = intDigits + decimals;
    if (digits.size() < keep + 1)
        digits += QString(keep + 1 - digits.size(), QLatin1Char('0'));
    const bool up = digits.at(keep).unicode() >= '5';
    digits.truncate(keep);
    if (up) {
        int k = keep - 1;
        for (; k >= 0; --k) {
            if (digits.at(k) == QLatin1Char('9')) {
                digits[k] = QLatin1Char('0');
            } else {
                digits[k] = QChar(char16_t(digits.at(k).unicode() + 1));
                break;
            }
        }
        if (k < 0) {
            digits.prepend(QLatin1Char('1'));
            ++intDigits;
        }
    }
    QString text = digits.left(intDigits);
    if (decimals > 0)
        text += QLatin1Char('.') + digits.mid(intDigits);
    return (d < 0 ? QStringLiteral("-") : QString()) + text;
}

// A currency (raw, scaled by 10,000) rounded half away from zero to `decimals` places.
QString CurrencyFixedText(std::int64_t raw, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t scale = 1;
    for (int k = decimals; k < 4; ++k)
        scale *= 10;
    const bool negative = raw < 0;
    std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    mag = (mag + std::uint64_t(scale / 2)) / std::uint64_t(scale);
    std::uint64_t unit = 1;
    for (int k = 0; k < decimals; ++k)
        unit *= 10;
    QString text = QString::number(mag / unit);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(mag % unit, decimals, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + text;
}

// Scientific notation with a width: as many decimals as the width leaves (at least one).
QString ScientificText(double d, int width, int fixedChars, int maxDecimals, int exponentDigits)
{
    const int decimals = std::clamp(width - fixedChars, 1, maxDecimals);
    const QString e = QString::number(std::abs(d), 'e', decimals);
    const int ePos = int(e.indexOf(QLatin1Char('e')));
    const int exponent = e.mid(ePos + 1).toInt();
    return QStringLiteral("%1%2E%3%4")
        .arg(d < 0 ? QStringLiteral("-") : QStringLiteral(" "), e.left(ePos),
             exponent < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(exponent), exponentDigits, 10, QLatin1Char('0'));
}

} // namespace

QString WriteFormatText(const Value& v, int width, int decimals)
{
    QString text;
    if (v.kind == ValueKind::Float && decimals >= 0)
        text = FixedText(v.floatValue, decimals);
    else if (v.kind == ValueKind::Cur && decimals >= 0)
        text = CurrencyFixedText(v.intValue, decimals);
    else if (v.kind == ValueKind::Float)
        text = ScientificText(v.floatValue, width, 8, 16, 3);
    else if (v.kind == ValueKind::Cur)
        text = ScientificText(double(v.intValue) / 10000.0, width, 7, 16, 2);
    else
        text = WriteText(v);
    return width > text.size() ? QString(width - text.size(), QLatin1Char(' ')) + text : text;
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
    // X:Width and X:Width:Decimals of a Write argument (the parser's form of them)
    reg.AddRoutine(
        QStringLiteral(
            "function _WriteFormat(const V: Variant; Width: Integer; Decimals: Integer = -1): string;"),
        [](HostCall& hc) {
            return Value::String(
                WriteFormatText(hc.Arg(0), int(hc.IntArg(1)), hc.argc > 2 ? int(hc.IntArg(2)) : -1));
        });
}

} // namespace pascal
