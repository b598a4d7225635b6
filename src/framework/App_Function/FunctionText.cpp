#include "framework/App_Function/FunctionText.h"

#include "platform/rtl/Cp936.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

QString FormatDateTimeText(const QString& AText)
{
    if (AText.isEmpty())
        return {};
    const QDateTime dt = rtl::StrToDateTime(AText);
    // A value at exactly 00:00:00 prints as a date only, even when the text spelled out that time.
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString StrToXML(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\n':
        case '\r':
        case '"':
        case '&':
        case '<':
        case '>':
            // The code is written in decimal: '<' becomes "&#60;" and '&' becomes "&#38;".
            out += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString StringToHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString StringToHex(const QString& str)
{
    return StringToHex(rtl::ToGBK(str));
}

QByteArray HexToBytes(const QString& str)
{
    auto nibble = [&str](QChar c) {
        // isDigit alone would accept digits from other scripts; the < 0x80 test keeps only
        // '0'..'9'.
        const int v = c.isDigit() && c.unicode() < 0x80            ? c.unicode() - '0'
                      : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                      : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                   : -1;
        if (v < 0)
            throw rtl::EConvertError(QStringLiteral("'%1' is not a valid hexadecimal text").arg(str));
        return v;
    };
    QByteArray out;
    out.reserve(str.size() / 2);
    // i + 1 < size stops before an odd last character, so "ABC" gives the single byte 0xAB and 'C'
    // is never checked.
    for (qsizetype i = 0; i + 1 < str.size(); i += 2)
        out.append(char(nibble(str[i]) << 4 | nibble(str[i + 1])));
    return out;
}

QString HexToString(const QString& str)
{
    return rtl::FromGBK(HexToBytes(str));
}

int GetCharCount(const QString& AText)
{
    // A character outside the Basic Multilingual Plane is a surrogate pair and counts 2.
    return int(AText.size());
}

QStringList StringListToArray(const rtl::TStrings& Source)
{
    QStringList out;
    out.reserve(Source.Count());
    for (int i = 0; i < Source.Count(); ++i)
        out.append(Source.Strings(i));
    return out;
}

QStringList DelimitedTextToArray(const QString& DelimitedText, QChar Delimiter)
{
    rtl::TStringList list;
    list.SetDelimiter(Delimiter);
    list.SetDelimitedText(DelimitedText);
    return StringListToArray(list);
}

void* RefString(const QString& S)
{
    // The heap copy belongs to the caller until ReleaseString; each RefString needs exactly one
    // ReleaseString.
    return new QString(S);
}

void ReleaseString(void* P)
{
    delete static_cast<QString*>(P);
}

TMethod MakeMethod(void* ACode)
{
    // Only the code pointer is set; Data stays null.
    return TMethod{ACode, nullptr};
}

QString GetCmdLineParam(const QString& Param)
{
    // mid(1) drops the program name.
    return GetCmdLineParam(Param, QCoreApplication::arguments().mid(1));
}

QString GetCmdLineParam(const QString& Param, const QStringList& Args)
{
    auto isSwitch = [](const QString& a) {
        return a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/'));
    };
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString& arg = Args[i];
        // Param only has to match the start of the argument after the switch character, case
        // ignored.
        if (!isSwitch(arg) || !arg.mid(1).startsWith(Param, Qt::CaseInsensitive))
            continue;
        // For Param "user", "-USER:Admin" has 11 characters, more than 1 + 4, so the result is
        // mid(5) lowered, ":admin". A bare "-user" falls through to the next argument, which is
        // returned unchanged, not lowered.
        if (arg.size() > 1 + Param.size())
            return arg.mid(1 + Param.size()).toLower();
        if (i + 1 < Args.size() && !isSwitch(Args[i + 1]))
            return Args[i + 1];
        return Param;
    }
    return {};
}

QByteArray WideStrToUTF8(const QString& S)
{
    return S.toUtf8();
}

QString UnicodeEscapeToStr(const QString& S)
{
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size();) {
        if (S[i] == QLatin1Char('\\') && i + 5 < S.size() && S[i + 1] == QLatin1Char('u') && hex(S[i + 2]) &&
            hex(S[i + 3]) && hex(S[i + 4]) && hex(S[i + 5])) {
            out += QChar(char16_t(S.mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 6;
        } else {
            out += S[i];
            ++i;
        }
    }
    return out;
}

int DamerauLevenshteinDistance(const QByteArray& Str1, const QByteArray& Str2)
{
    const QByteArray& longer = Str1.size() >= Str2.size() ? Str1 : Str2;
    const QByteArray& shorter = Str1.size() >= Str2.size() ? Str2 : Str1;
    qsizetype start = 0;
    while (start < shorter.size() && longer[start] == shorter[start])
        ++start;
    const char* L = longer.constData() + start;
    const char* S = shorter.constData() + start;
    const qsizetype n = longer.size() - start, m = shorter.size() - start;
    // With the shorter text used up, the remaining bytes of the longer one are the distance: "abc"
    // against "ab" gives start 2, n 1, result 1.
    if (m == 0)
        return int(n);
    // Rows i-2, i-1 and i of the table, m + 1 entries each.
    std::vector<int> rows[3];
    for (auto& r : rows)
        r.assign(size_t(m + 1), 0);
    // rows[1] starts as table row 0 (j deletions); rows[0] is all zero and is first read as row i
    // - 2 when i is 2.
    for (qsizetype j = 0; j <= m; ++j)
        rows[1][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        std::vector<int>& twoUp = rows[0];
        std::vector<int>& up = rows[1];
        std::vector<int>& cur = rows[2];
        cur[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = L[i - 1] == S[j - 1] ? 0 : 1;
            // Deletion, insertion and substitution (free when the bytes match).
            int d = std::min({up[size_t(j)] + 1, cur[size_t(j - 1)] + 1, up[size_t(j - 1)] + cost});
            // An adjacent swap: for "ab" against "ba", at i = 2, j = 2 twoUp[0] is 0 and cost 1,
            // giving distance 1 instead of 2.
            if (i > 1 && j > 1 && L[i - 1] == S[j - 2] && L[i - 2] == S[j - 1])
                d = std::min(d, twoUp[size_t(j - 2)] + cost);
            cur[size_t(j)] = d;
        }
        // The two swaps rotate the rows: the old row i - 1 becomes i - 2, the new row becomes i -
        // 1, and the oldest one is reused as the next cur, whose every entry is rewritten. The
        // result is therefore in rows[1][m].
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
    }
    return rows[1][size_t(m)];
}

int DamerauLevenshteinDistance(const QString& Str1, const QString& Str2)
{
    return DamerauLevenshteinDistance(rtl::ToGBK(Str1), rtl::ToGBK(Str2));
}

double StringSimilarityRatio(const QString& Str1, const QString& Str2, bool IgnoreCase)
{
    QByteArray a = rtl::ToGBK(Str1), b = rtl::ToGBK(Str2);
    // Both empty would divide 0 by 0. One empty text gives 0, since the distance then equals the
    // other's length.
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    if (IgnoreCase) {
        auto lower = [](QByteArray& s) {
            // Only the bytes 'A'..'Z' change; this is done on the code page 936 bytes, after the
            // conversion.
            for (char& c : s)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
        };
        lower(a);
        lower(b);
    }
    // "abcd" against "abdc": distance 1 over length 4 gives 0.75.
    return 1.0 - double(DamerauLevenshteinDistance(a, b)) / double(std::max(a.size(), b.size()));
}
