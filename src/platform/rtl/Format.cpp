/*
 * Turns numbers into text three ways: FloatToStr's general format, the printf-like Format over a
 * variant array, and picture strings through FormatFloat, FormatCurr and FormatDecimal. Every
 * number passes through DecNum, a sign plus a digit string and a decimal exponent, so all rounding
 * works on decimal digits. Doubles enter with 18 significant digits; Currency and Decimal enter
 * exactly from their scaled integers. Format walks its specifiers with a Formatter that hands out
 * arguments in order. A picture is split into sections, analysed once per thread and cached, then
 * rendered by walking its text again and placing digits.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QHash>

#include <cmath>
#include <optional>
#include <string>

namespace rtl {

namespace {

// A decimal number as digits: value = 0.d1d2d3... * 10^exp. No leading or trailing zeros;
// empty digits is zero. Floats come in with 18 significant digits and are rounded half away
// from zero from there, as the class library's text conversions do.
struct DecNum
{
    // The sign is kept apart from the digits, which hold only the magnitude. A zero may still
    // carry the sign, so printers check IsZero before writing a minus.
    bool negative = false;
    std::string digits;
    // Example: 123.45 is digits "12345" with exp 3, and 0.05 is "5" with exp -1.
    int exp = 0;

    bool IsZero() const { return digits.empty(); }

    void Normalise()
    {
        // Stripping a leading zero lowers exp by one, and trailing zeros carry no value, so the
        // number stays the same: "0012" with exp 3 becomes "12" with exp 1, both 1.2. All zeros
        // collapse to the empty zero with exp 0.
        const auto first = digits.find_first_not_of('0');
        if (first == std::string::npos) {
            digits.clear();
            exp = 0;
            return;
        }
        digits.erase(0, first);
        exp -= int(first);
        digits.erase(digits.find_last_not_of('0') + 1);
    }

    // Keeps `keep` significant digits, half away from zero.
    void RoundDigits(int keep)
    {
        if (keep >= int(digits.size()))
            return;
        // A negative count means even the first digit lies below the rounding point, so the value
        // becomes zero. A count of 0 still rounds, turning 0.6 at zero decimals into 1.
        if (keep < 0) {
            digits.clear();
            Normalise();
            return;
        }
        // Only the first dropped digit decides, and it is read from the magnitude, which gives
        // half away from zero for either sign.
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            // The carry turns trailing nines into zeros. When it runs off the front, a 1 is put
            // ahead and exp grows: "9996" kept to 3 digits becomes "1000", which Normalise trims
            // to "1" one power up.
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++exp;
            } else {
                ++digits[i];
            }
        }
        Normalise();
    }

    // The digits at or above 10^-decimals are the first exp+decimals ones: 123.456 (exp 3) at 2
    // decimals keeps 5 digits and gives 123.46.
    void RoundDecimals(int decimals) { RoundDigits(exp + decimals); }

    // Digit at position p of the integer part counted from the point leftwards (1 = units).
    char IntDigit(int p) const
    {
        // For 123.45 (exp 3), p = 1 reads digits[2] = '3'. Positions outside the stored digits
        // read as '0'.
        const int index = exp - p;
        return index >= 0 && index < int(digits.size()) ? digits[index] : '0';
    }
    // Decimal digit j (1 = tenths).
    char FracDigit(int j) const
    {
        // For 0.05 (exp -1), j = 1 reads index -1 and gives '0', while j = 2 reads '5'.
        const int index = exp + j - 1;
        return index >= 0 && index < int(digits.size()) ? digits[index] : '0';
    }
    int IntDigitCount() const { return IsZero() ? 0 : std::max(exp, 0); }
    int FracDigitCount() const { return IsZero() ? 0 : std::max(int(digits.size()) - exp, 0); }

    static DecNum FromDouble(double v)
    {
        DecNum n;
        n.negative = std::signbit(v);
        // Seventeen decimals in e-notation give 18 significant digits. The leading digit and the
        // digits after the point become the digit string, and exp is the printed exponent plus one
        // because DecNum reads 0.d1d2…: 1234.5 prints as 1.23450000000000000e+03, giving "12345"
        // with exp 4.
        const QByteArray text = QByteArray::number(std::fabs(v), 'e', 17); // d.ddddddddddddddddde+XX
        const int e = text.indexOf('e');
        n.digits = text.left(1).toStdString() + text.mid(2, e - 2).toStdString();
        n.exp = text.mid(e + 1).toInt() + 1;
        n.Normalise();
        return n;
    }

    static DecNum FromScaled(__int128 mantissa, int scale)
    {
        DecNum n;
        n.negative = mantissa < 0;
        // Digits are peeled from the unsigned magnitude, least significant first.
        unsigned __int128 m = mantissa < 0 ? (unsigned __int128)(-mantissa) : (unsigned __int128)mantissa;
        while (m != 0) {
            n.digits.insert(n.digits.begin(), char('0' + int(m % 10)));
            m /= 10;
        }
        // A Currency raw value of 12345 at scale 4 gives five digits and exp 1, that is 1.2345. A
        // zero mantissa leaves no digits, and Normalise resets exp.
        n.exp = int(n.digits.size()) - scale;
        n.Normalise();
        return n;
    }
};

// Fixed text of the magnitude with `decimals` decimals (the number must already be rounded).
QString FixedText(const DecNum& n, int decimals, bool thousands)
{
    QString whole;
    // Integer digits go out most significant first, and a value under one gets a single "0", so
    // 0.5 at one decimal prints 0.5. Missing decimals read as '0', so 1.5 at two decimals prints
    // 1.50.
    for (int p = n.IntDigitCount(); p >= 1; --p)
        whole += QChar(n.IntDigit(p));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    if (thousands)
        whole = GroupThousands(whole);
    if (decimals > 0) {
        whole += u'.';
        for (int j = 1; j <= decimals; ++j)
            whole += QChar(n.FracDigit(j));
    }
    return whole;
}

QString ExponentText(int e, bool alwaysSign, int minDigits)
{
    // Pads the digits to minDigits, adds '-' for negatives and adds '+' only when asked: 5 with a
    // sign and 3 digits gives "+005", and -5 gives "-005".
    QString s = QString::number(std::abs(e));
    if (s.size() < minDigits)
        s.prepend(QString(minDigits - s.size(), u'0'));
    if (e < 0)
        return u'-' + s;
    return alwaysSign ? u'+' + s : s;
}

QString SpecialText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// General format: shortest of fixed and scientific at `precision` significant digits.
QString GeneralText(double v, int precision, int expDigits)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    DecNum n = DecNum::FromDouble(v);
    n.RoundDigits(precision);
    if (n.IsZero())
        return QStringLiteral("0");
    QString out;
    // Scientific form is used when the integer part needs more than precision digits or the value
    // is below 0.0001 (exp under -3). At 15 digits, 1e15 has exp 16 and prints 1E15, and 0.00001
    // has exp -4 and prints 1E-5.
    if (n.exp > precision || n.exp < -3) {
        out = QChar(n.digits[0]);
        if (n.digits.size() > 1)
            out += u'.' + QString::fromStdString(n.digits.substr(1));
        // The exponent is exp - 1 because the mantissa is written as d.ddd rather than 0.dddd.
        out += u'E' + ExponentText(n.exp - 1, false, expDigits);
    } else {
        out = FixedText(n, n.FracDigitCount(), false);
    }
    return n.negative ? u'-' + out : out;
}

// Exponent format: d.ddd…E+ddd with `precision` significant digits.
QString ExponentFormat(double v, int precision)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    precision = std::clamp(precision, 1, 18);
    DecNum n = DecNum::FromDouble(v);
    n.RoundDigits(precision);
    const int e = n.IsZero() ? 0 : n.exp - 1;
    std::string d = n.digits;
    // Zeros pad the digits out to precision: 1234.5 at precision 4 rounds to "1235" and prints
    // 1.235E+003, and zero prints 0.000E+000.
    d.resize(precision, '0');
    QString out = QChar(d[0]);
    if (precision > 1)
        out += u'.' + QString::fromStdString(d.substr(1));
    out += u'E' + ExponentText(e, true, 3);
    // A zero result carries no minus, even for a negative input.
    return n.negative && !n.IsZero() ? u'-' + out : out;
}

} // namespace

QString FloatToStr(double v)
{
    // The general format at 15 significant digits, with no padding of the exponent.
    return GeneralText(v, 15, 0);
}

// ---------------------------------------------------------------------------------------------
// Format

namespace {

// The m conversion puts this before the number, ahead of any minus sign.
const QString CurrencySymbol = QString(QChar(0x00A5));

class Formatter
{
public:
    Formatter(const QString& format, const VariantArray& args) : m_format(format), m_args(args) {}

    // Literal characters are copied as they are. "%%" yields one percent sign, and a '%' at the
    // very end fails.
    QString Run()
    {
        const int n = m_format.size();
        int i = 0;
        while (i < n) {
            const QChar c = m_format[i++];
            if (c != u'%') {
                m_out += c;
                continue;
            }
            if (i >= n)
                Fail();
            if (m_format[i] == u'%') {
                m_out += u'%';
                ++i;
                continue;
            }
            // [index:][-][width][.prec]type
            int number = -1;
            // A number followed by ':' is an argument index, not a width. m_next jumps there and
            // later specifiers continue from it, so "%1:s %s" reads arguments 1 and 2.
            bool haveNumber = ReadNumber(i, number);
            if (haveNumber && i < n && m_format[i] == u':') {
                m_next = number;
                ++i;
                haveNumber = false;
                number = -1;
            }
            bool left = false;
            // The '-' for left justification is only looked for when no number has been read yet.
            if (!haveNumber && i < n && m_format[i] == u'-') {
                left = true;
                ++i;
            }
            int width = -1;
            if (haveNumber)
                width = number;
            else
                ReadNumber(i, width);
            int precision = -1;
            if (i < n && m_format[i] == u'.') {
                ++i;
                if (!ReadNumber(i, precision))
                    Fail();
            }
            if (i >= n)
                Fail();
            // Conversion letters are matched without regard to case.
            const QChar type = m_format[i++].toLower();
            QString text = Convert(type.unicode(), precision);
            // Width pads with spaces and never cuts the text; '-' moves the padding to the right.
            if (width > text.size()) {
                const QString pad(width - text.size(), u' ');
                text = left ? text + pad : pad + text;
            }
            m_out += text;
        }
        return m_out;
    }

private:
    [[noreturn]] void Fail() const
    {
        throw EConvertError(
            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(m_format));
    }

    const Variant& NextArg()
    {
        // An index beyond the argument list raises EConvertError, whether it was given explicitly
        // or reached by running out of arguments.
        if (m_next < 0 || m_next >= m_args.size())
            Fail();
        return m_args[m_next++];
    }

    // Digits or '*' (taken from the arguments); false when neither is there.
    bool ReadNumber(int& i, int& value)
    {
        const int n = m_format.size();
        // '*' takes the width or precision from the next argument, which must be an integer.
        if (i < n && m_format[i] == u'*') {
            ++i;
            const Variant& v = NextArg();
            if (!IsInteger(v))
                Fail();
            value = int(v.toLongLong());
            return true;
        }
        if (i >= n || !(m_format[i] >= u'0' && m_format[i] <= u'9'))
            return false;
        value = 0;
        while (i < n && m_format[i] >= u'0' && m_format[i] <= u'9') {
            // Digit runs are capped at 2^20, so a long run cannot overflow int.
            value = std::min(value * 10 + (m_format[i].unicode() - u'0'), 1 << 20);
            ++i;
        }
        return true;
    }

    static bool IsInteger(const Variant& v) { return VarIsInteger(v); }

    // The value as an exact or float decimal; false when the argument is not a number.
    static bool ToDecNum(const Variant& v, DecNum& out, double& asDouble)
    {
        // Currency and Decimal become exact DecNums from their scaled integers, and integers
        // become exact DecNums at scale 0. Doubles go through their 18-digit text. asDouble is
        // also filled, because the e and g conversions work from it.
        switch (VarType(v)) {
        case varCurrency: {
            const Currency c = v.value<Currency>();
            out = DecNum::FromScaled(c.Raw(), 4);
            asDouble = c.ToDouble();
            return true;
        }
        case varDecimal: {
            const Decimal d = v.value<Decimal>();
            out = DecNum::FromScaled(d.Mantissa(), d.Scale());
            asDouble = d.ToDouble();
            return true;
        }
        case varSingle:
        case varDouble:
            asDouble = v.toDouble();
            // A NaN or infinity leaves out untouched but still counts as a number. Convert checks
            // asDouble before it uses out.
            if (std::isfinite(asDouble))
                out = DecNum::FromDouble(asDouble);
            return true;
        default:
            if (!IsInteger(v))
                return false;
            // A UInt64 is read unsigned, so values above the int64 range keep their digits.
            if (VarType(v) == varUInt64)
                out = DecNum::FromScaled(__int128(v.toULongLong()), 0);
            else
                out = DecNum::FromScaled(v.toLongLong(), 0);
            asDouble = v.toDouble();
            return true;
        }
    }

    QString Convert(char16_t type, int precision)
    {
        const Variant& arg = NextArg();
        switch (type) {
        case u'd':
        case u'u':
        case u'x': {
            if (!IsInteger(arg))
                Fail();
            const bool wide = VarType(arg) == varInt64 || VarType(arg) == varUInt64;
            QString digits;
            bool negative = false;
            if (type == u'd') {
                if (VarType(arg) == varUInt64) {
                    digits = QString::number(arg.toULongLong());
                } else {
                    const qint64 v = arg.toLongLong();
                    negative = v < 0;
                    // The magnitude is taken in unsigned arithmetic, so the most negative int64
                    // still yields its digits.
                    digits = QString::number(v < 0 ? 0 - quint64(v) : quint64(v));
                }
            } else {
                // For u and x, a signed argument is reinterpreted as two's complement: 64 bits for
                // Int64 and 32 bits otherwise. So -1 gives FFFFFFFF as an int and sixteen Fs as an
                // Int64.
                quint64 v = arg.toULongLong();
                if (VarType(arg) != varUInt64) {
                    const qint64 s = arg.toLongLong();
                    v = wide ? quint64(s) : quint64(quint32(qint32(s)));
                }
                digits = type == u'u' ? QString::number(v) : QString::number(v, 16).toUpper();
            }
            // Precision sets a minimum digit count, with the zeros going after the sign: "%.5d" of
            // -42 gives -00042.
            if (precision > digits.size())
                digits.prepend(QString(precision - digits.size(), u'0'));
            return negative ? u'-' + digits : digits;
        }
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': {
            DecNum n;
            double d = 0;
            if (!ToDecNum(arg, n, d))
                Fail();
            // e and g work from the double. e defaults to 15 digits; g clamps precision to 1..18
            // and pads its exponent to three digits.
            if (type == u'e')
                return ExponentFormat(d, precision < 0 ? 15 : precision);
            if (type == u'g')
                return GeneralText(d, precision < 0 ? 15 : std::clamp(precision, 1, 18), 3);
            if (VarType(arg) == varDouble || VarType(arg) == varSingle) {
                if (!std::isfinite(d))
                    return SpecialText(d);
                n.RoundDigits(18);
            }
            // f, n and m default to two decimals and allow at most 18. Rounding is done on the
            // exact DecNum, so a Currency 2.345 at two decimals gives 2.35.
            const int decimals = precision < 0 ? 2 : std::min(precision, 18);
            n.RoundDecimals(decimals);
            // A value that rounds to zero drops its sign, so -0.001 at two decimals prints 0.00.
            const bool negative = n.negative && !n.IsZero();
            // n and m group thousands; f does not.
            const QString body = FixedText(n, decimals, type != u'f');
            if (type == u'm')
                return CurrencySymbol + (negative ? u'-' + body : body);
            return negative ? u'-' + body : body;
        }
        case u's': {
            // Arrays and objects are refused, and a failed text conversion is reported as the
            // Format error rather than the variant one.
            if (VarIsArray(arg) || VarIsObject(arg))
                Fail();
            QString s;
            try {
                s = VarToStr(arg);
            } catch (const EVariantError&) {
                Fail();
            }
            // Precision cuts the text to at most that many characters.
            return precision >= 0 ? s.left(precision) : s;
        }
        case u'p': {
            // p takes an object, or an empty or null value. It prints the address in uppercase
            // hex, zero-padded to two digits per pointer byte, which is 16 digits on a 64-bit
            // build.
            if (!VarIsObject(arg) && !VarIsEmptyOrNull(arg))
                Fail();
            const quintptr p = reinterpret_cast<quintptr>(VarToObject(arg));
            return QStringLiteral("%1")
                .arg(quint64(p), int(sizeof(void*) * 2), 16, QLatin1Char('0'))
                .toUpper();
        }
        default:
            Fail();
        }
    }

    // The formatter keeps references to the caller's format and arguments, so it must not outlive
    // the call that made it, as in Format below.
    const QString& m_format;
    const VariantArray& m_args;
    // Index of the argument that the next conversion or '*' consumes.
    int m_next = 0;
    QString m_out;
};

} // namespace

QString Format(const QString& format, const VariantArray& args)
{
    return Formatter(format, args).Run();
}

// ---------------------------------------------------------------------------------------------
// Picture strings

namespace {

// Measurements of one picture section, taken by Analyse: "#,##0.00#" gives intPlaces 4, firstZero
// 3, fracPlaces 3 and fracZeros 2, with thousands and hasPoint set.
struct Section
{
    QString text;
    int intPlaces = 0;  // digit placeholders before the point
    int firstZero = -1; // index (from the left) of the first '0' among them
    int fracPlaces = 0; // digit placeholders after the point
    int fracZeros = 0;  // placeholders up to the last '0' after the point
    bool thousands = false;
    bool scientific = false;
    bool hasPoint = false;
};

// Splits on ';' outside quotes.
QStringList SplitSections(const QString& picture)
{
    // Starts with one empty section, so an empty picture still yields one section. Quote
    // characters stay in the section text for Analyse and Render to skip, and only an unquoted ';'
    // separates sections.
    QStringList out(1);
    QChar quote;
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out.append(QString());
            continue;
        }
        out.last() += c;
    }
    return out;
}

bool IsExponentAt(const QString& s, int i)
{
    // Only an E or e followed by a sign marks an exponent, so a plain E stays literal text. The
    // size check comes before the next character is read.
    return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

Section Analyse(const QString& text)
{
    Section s;
    s.text = text;
    QChar quote;
    bool afterPoint = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Quoted text holds no placeholders.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++s.fracPlaces;
                if (c == u'0')
                    s.fracZeros = s.fracPlaces;
            } else {
                if (c == u'0' && s.firstZero < 0)
                    s.firstZero = s.intPlaces;
                ++s.intPlaces;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            s.hasPoint = true;
        } else if (c == u',' && !afterPoint) {
            s.thousands = true;
        } else if (IsExponentAt(text, i)) {
            s.scientific = true;
            // Scanning stops at the exponent, so the zeros after E+ are not counted as digit
            // places.
            break;
        }
    }
    return s;
}

QString Render(const Section& s, DecNum n)
{
    QString intDigits; // the integer part to place, with the leading zeros asked for
    std::string frac;  // decimal digits to place
    int exponent = 0;
    if (s.scientific) {
        // The number is rounded to all the digit places, with at least one before the point, and
        // the exponent makes the first intCount digits the integer part. For example, 1234.5 under
        // "0.00E+00" becomes "123": integer "1", decimals "23" and exponent 3, shown as 1.23E+03.
        const int intCount = std::max(s.intPlaces, 1);
        n.RoundDigits(intCount + s.fracPlaces);
        if (!n.IsZero())
            exponent = n.exp - intCount;
        std::string d = n.digits;
        d.resize(intCount + s.fracPlaces, '0');
        intDigits = QString::fromStdString(d.substr(0, intCount));
        // A zero has no digits, so its integer part is written as a single 0.
        if (n.IsZero())
            intDigits = QStringLiteral("0");
        frac = d.substr(intCount);
    } else {
        n.RoundDecimals(s.fracPlaces);
        for (int p = n.IntDigitCount(); p >= 1; --p)
            intDigits += QChar(n.IntDigit(p));
        // Leading zeros fill the places from the first '0' rightwards: under "#00.0" the value 5
        // gets integer text "05" and prints 05.0.
        const int minInt = s.firstZero < 0 ? 0 : s.intPlaces - s.firstZero;
        if (intDigits.size() < minInt)
            intDigits.prepend(QString(minInt - intDigits.size(), u'0'));
        for (int j = 1; j <= s.fracPlaces; ++j)
            frac += n.FracDigit(j);
    }
    // '#' places after the last '0' drop trailing zeros.
    while (int(frac.size()) > s.fracZeros && !frac.empty() && frac.back() == '0')
        frac.pop_back();

    const int intLen = intDigits.size();
    // Writes one integer digit. With grouping on, it also writes a comma after each digit standing
    // 4, 7, 10… places from the right, so 1234567 reads 1,234,567.
    auto placeDigit = [&](QString& out, int index) { // index into intDigits, from the left
        out += intDigits[index];
        const int fromRight = intLen - index; // 1 = units
        if (s.thousands && !s.scientific && fromRight > 1 && (fromRight - 1) % 3 == 0)
            out += u',';
    };

    QString out;
    QChar quote;
    int intSeen = 0, fracSeen = 0;
    bool afterPoint = false;
    const QString& t = s.text;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (!afterPoint) {
                const int position = s.intPlaces - intSeen; // from the right, 1 = units
                if (intSeen == 0)                           // the first place takes every extra digit
                    for (int k = 0; k < intLen - s.intPlaces; ++k)
                        placeDigit(out, k);
                // A place beyond the number's digits writes nothing, for '0' as for '#', because
                // the required zeros are already in intDigits. So "0" shows 1234 by writing "123"
                // at its first place and "4" at itself.
                if (position <= intLen)
                    placeDigit(out, intLen - position);
                ++intSeen;
            } else {
                // Decimal places beyond the digits left after trailing-zero stripping write
                // nothing: "0.0#" shows 1.5 as 1.5 and 1.25 as 1.25.
                if (fracSeen < int(frac.size()))
                    out += QChar(frac[fracSeen]);
                ++fracSeen;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            // With no integer places, the integer digits go at the point. The point itself is
            // written only when decimals follow, so "0.##" shows 3 as 3 and "#.##" shows 0.5 as
            // .5.
            if (s.intPlaces == 0)
                for (int k = 0; k < intLen; ++k)
                    placeDigit(out, k);
            if (!frac.empty())
                out += u'.';
        } else if (c == u',' && !afterPoint) {
            // only switches grouping on
        } else if (s.scientific && IsExponentAt(t, i)) {
            // The zeros after the sign give the minimum number of exponent digits, and '+' asks
            // for a sign on positive exponents; i then skips past them.
            int zeros = 0;
            int j = i + 2;
            while (j < t.size() && t[j] == u'0')
                ++zeros, ++j;
            out += c + ExponentText(exponent, t[i + 1] == u'+', zeros);
            i = j - 1;
        } else {
            // Any other character, including a letter E that has no sign after it, is copied as it
            // is.
            out += c;
        }
    }
    return out;
}

// A picture read into its sections: the positive one, and the negative and zero ones when given.
struct Picture
{
    Section first;
    std::optional<Section> negative;
    // Empty or missing sections stay unset, so "0;;" has only the first section.
    std::optional<Section> zero;
};

// A column of numbers formats every cell with the same picture: it is read once per thread
// and kept (a handful of pictures are in use at a time; the cache starts over past that).
const Picture& ReadPicture(const QString& text)
{
    // Keyed by the whole picture text. Past 64 entries the table is emptied rather than trimmed.
    thread_local QHash<QString, Picture> pictures;
    if (const auto it = pictures.constFind(text); it != pictures.cend())
        return *it;
    if (pictures.size() >= 64)
        pictures.clear();
    const QStringList sections = SplitSections(text);
    Picture p;
    p.first = Analyse(sections[0]);
    if (sections.size() >= 2 && !sections[1].isEmpty())
        p.negative = Analyse(sections[1]);
    if (sections.size() >= 3 && !sections[2].isEmpty())
        p.zero = Analyse(sections[2]);
    // Callers use the returned reference before looking up another picture on the same thread,
    // since an insert or a clear reshapes the table.
    return *pictures.insert(text, std::move(p));
}

QString FormatPicture(const QString& text, const DecNum& value)
{
    const Picture& picture = ReadPicture(text);
    const Section& first = picture.first;
    // The section is chosen by the value as the first section would round it, so -0.004 under
    // "0.00;(0.00)" counts as zero and shows 0.00 with no sign.
    DecNum rounded = value;
    if (first.scientific)
        rounded.RoundDigits(std::max(first.intPlaces, 1) + first.fracPlaces);
    else
        rounded.RoundDecimals(first.fracPlaces);

    // Sections get the magnitude and write any sign themselves as literal text; without a negative
    // section a '-' is put in front. Render then rounds again to the chosen section's own places.
    DecNum magnitude = value;
    magnitude.negative = false;
    if (rounded.IsZero())
        return Render(picture.zero ? *picture.zero : first, magnitude);
    if (value.negative) {
        if (picture.negative)
            return Render(*picture.negative, magnitude);
        return u'-' + Render(first, magnitude);
    }
    return Render(first, magnitude);
}

} // namespace

QString FormatFloat(const QString& picture, double value)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    // Any number under an empty picture, and a number of 1e18 or more under a fixed picture, falls
    // back to FloatToStr.
    if (picture.isEmpty() || (std::fabs(value) >= 1e18 && !ReadPicture(picture).first.scientific))
        return FloatToStr(value);
    DecNum n = DecNum::FromDouble(value);
    n.RoundDigits(18);
    return FormatPicture(picture, n);
}

QString FormatCurr(const QString& picture, Currency value)
{
    // An empty picture gives the plain text of CurrToStr; otherwise the raw value goes in exactly
    // at four decimals.
    if (picture.isEmpty())
        return CurrToStr(value);
    return FormatPicture(picture, DecNum::FromScaled(value.Raw(), 4));
}

QString FormatDecimal(const QString& picture, const Decimal& value)
{
    // An empty picture gives Decimal::ToString, which keeps the stored scale; otherwise the
    // mantissa goes in exactly at the Decimal's own scale.
    if (picture.isEmpty())
        return value.ToString();
    return FormatPicture(picture, DecNum::FromScaled(value.Mantissa(), value.Scale()));
}

} // namespace rtl
