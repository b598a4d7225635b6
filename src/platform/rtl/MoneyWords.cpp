#include "platform/rtl/MoneyWords.h"

#include "platform/rtl/Exceptions.h"

namespace rtl {

QString RMB(Currency Num)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟");
    const bool negative = Num < Currency(0);
    // Fen: round half away from zero at two decimals, as "%0.2f" does.
    const std::int64_t fen = (negative ? -Num : Num).RoundTo(2).Raw() / 100;
    const QString digits = QString::number(fen);
    if (digits.size() > units.size())
        throw EArgumentOutOfRangeException(
            QStringLiteral("金额 %1 超出大写金额的范围（整数部分最多 12 位）").arg(Num.ToFixed(2)));
    // The digits from the fen upwards, each with the unit of its position.
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int digit = digits[digits.size() - 1 - i].digitValue();
        text.prepend(units[i]);
        text.prepend(numerals[digit]);
    }
    // Fen 0..9 gives a single digit: the jiao and yuan positions are zeros.
    for (qsizetype i = digits.size(); i < 3; ++i) {
        text.prepend(units[i]);
        text.prepend(numerals[0]);
    }
    auto replace = [&text](const char16_t* from, const char16_t* to) {
        text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    };
    replace(u"零拾", u"零");
    replace(u"零佰", u"零");
    replace(u"零仟", u"零");
    for (int i = 0; i < 21; ++i)
        replace(u"零零", u"零");
    replace(u"零万", u"万");
    replace(u"零亿", u"亿");
    replace(u"零元", u"元");
    replace(u"亿万", u"亿");
    replace(u"零角零分", u"整");
    replace(u"零分", u"");
    replace(u"零角", u"零");
    if (negative)
        text.prepend(QStringLiteral("负"));
    return text;
}

} // namespace rtl
