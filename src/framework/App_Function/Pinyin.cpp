#include "framework/App_Function/Pinyin.h"

#include "framework/App_Function/PinyinTable.h"

#include "platform/rtl/Exceptions.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <utility>

namespace {

constexpr unsigned char kQuestion = '?';
constexpr char16_t kEuro = 0x20AC;

// Readings of the rows mapped by their own tables (empty: nothing).
const char* NumberedForm(unsigned trail) // lead 0xA2
{
    static const char* const numbers[] = {"",   "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9", "10",
                                          "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
    auto in = [trail](unsigned first, unsigned count) { return trail >= first && trail < first + count; };
    if (in(0xA1, 10)) // small Roman numerals
        return numbers[trail - 0xA1 + 1];
    if (in(0xB1, 20)) // numbers with full stop
        return numbers[trail - 0xB1 + 1];
    if (in(0xC5, 20)) // parenthesised numbers
        return numbers[trail - 0xC5 + 1];
    if (in(0xD9, 10)) // circled numbers
        return numbers[trail - 0xD9 + 1];
    if (in(0xE5, 10)) // parenthesised ideographs one to ten
        return numbers[trail - 0xE5 + 1];
    if (in(0xF1, 12)) // Roman numerals
        return numbers[trail - 0xF1 + 1];
    return "";
}

const char* FullWidthAscii(unsigned trail) // lead 0xA3
{
    static std::array<char[2], 128> ascii = [] {
        std::array<char[2], 128> a{};
        for (unsigned c = 0; c < 128; ++c) {
            const bool kept = c == '(' || c == ')' || c == '[' || c == ']' || (c >= '0' && c <= '9') ||
                              (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            a[c][0] = kept ? char(c) : '\0';
            a[c][1] = '\0';
        }
        return a;
    }();
    if (trail < 0xA1 || trail > 0xFE)
        return "";
    return ascii[trail - 0x80];
}

const char* Greek(unsigned trail) // lead 0xA6
{
    static const char* const names[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
                                          "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};
    if (trail >= 161 && trail <= 184)
        return names[trail - 161];
    if (trail >= 193 && trail <= 216)
        return names[trail - 193];
    return "";
}

// Reading of a double-byte code; "" when none.
const char* PyOfCode(unsigned lead, unsigned trail)
{
    switch (lead) {
    case 0xA2:
        return NumberedForm(trail);
    case 0xA3:
        return FullWidthAscii(trail);
    case 0xA6:
        return Greek(trail);
    default:
        break;
    }
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return "";
    return PinyinTable::Syllables[PinyinTable::CodeSyllable[(lead - PinyinTable::LeadFirst) *
                                                                PinyinTable::TrailCount +
                                                            (trail - PinyinTable::TrailFirst)]];
}

bool IsReadableAscii(unsigned char c)
{
    if (c <= ' ' || c >= 0x7F)
        return false;
    switch (c) {
    case '\'':
    case ',':
    case ';':
    case '=':
    case '_':
    case '{':
    case '}':
        return false;
    default:
        return true;
    }
}

// Walks code page 936 bytes character by character and calls fn(reading) for each.
using Bytes = std::pair<const unsigned char*, qsizetype>;

template <typename Fn> void ForEachReading(Bytes bytes, Fn&& fn)
{
    const auto [p, n] = bytes;
    char single[2] = {0, 0};
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c > 128 && i + 1 < n && p[i + 1] >= 64) {
            fn(PyOfCode(c, p[i + 1]));
            i += 2;
        } else {
            single[0] = IsReadableAscii(c) ? char(c) : '\0';
            fn(static_cast<const char*>(single));
            ++i;
        }
    }
}

// Walks a Unicode text as its code page 936 bytes (the same bytes rtl::ToGBK gives).
template <typename Fn> void ForEachReading(const QString& text, Fn&& fn)
{
    char single[2] = {0, 0};
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = p[i];
        unsigned code;
        if (ch < 0x80) {
            single[0] = IsReadableAscii(static_cast<unsigned char>(ch)) ? char(ch) : '\0';
            fn(static_cast<const char*>(single));
            continue;
        }
        if (ch >= 0xD800 && ch <= 0xDFFF) {
            if (ch < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
                ++i;
            code = 0;
        } else if (ch == kEuro) {
            fn(""); // the single byte 0x80
            continue;
        } else {
            code = PinyinTable::UnicodeToCode[ch];
        }
        if (code == 0) {
            single[0] = char(kQuestion);
            fn(static_cast<const char*>(single));
        } else {
            fn(PyOfCode(code >> 8, code & 0xFF));
        }
    }
}

QString Heads(auto&& source)
{
    QByteArray out;
    ForEachReading(source, [&out](const char* py) {
        if (*py)
            out.append(*py);
    });
    return QString::fromLatin1(out);
}

QString Readings(auto&& source, const QString& separator)
{
    QString out;
    bool first = true;
    ForEachReading(source, [&](const char* py) {
        if (!*py)
            return;
        if (!first)
            out += separator;
        out += QLatin1String(py);
        first = false;
    });
    return out;
}

} // namespace

bool IsDouByte(char C)
{
    return static_cast<unsigned char>(C) > 128;
}

QString GetPyOfHz(const char* HzChar)
{
    if (!HzChar || !*HzChar)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(HzChar);
    if (p[0] > 128 && p[1] >= 64)
        return QString::fromLatin1(PyOfCode(p[0], p[1]));
    if (IsReadableAscii(p[0]))
        return QString(QLatin1Char(char(p[0])));
    return {};
}

QString GetPyHeadOfHz(const char* HzChar)
{
    return GetPyOfHz(HzChar).left(1);
}

QString GetPyHeadOfHzs(const QString& HzChars)
{
    return Heads(HzChars);
}

QString GetPyHeadOfHzs(const QByteArray& HzChars)
{
    const auto* p = reinterpret_cast<const unsigned char*>(HzChars.constData());
    return Heads(Bytes(p, HzChars.size()));
}

QString GetPyOfHzs(const QString& HzChars, const QString& Seperator)
{
    return Readings(HzChars, Seperator);
}

QString GetPyOfHzs(const QByteArray& HzChars, const QString& Seperator)
{
    const auto* p = reinterpret_cast<const unsigned char*>(HzChars.constData());
    return Readings(Bytes(p, HzChars.size()), Seperator);
}

// ----- initials by collation -----

namespace {

constexpr char16_t kFirstHan = 0x4E00, kLastHan = 0x9FA5;
const char kLetters[] = "ABCDEFGHJKLMNOPQRSTWXYZ";
constexpr char16_t kLastBoundary = u'咗';
constexpr int kBoundaryCount = 23;

// The collator and the upper bound of each letter. The boundary characters 驁 簿 錯 鵽 樲 鰒
// 腂 夻 攈 穒 鱳 旀 桛 漚 曝 囕 鶸 蜶 籜 鶩 鑂 韻 咗 end the letters A..Z in the Windows
// collation; in this one many have other readings or tones (夻 huà, 鱳 lì, 旀 mèi, 腂 lěi,
// ...) and would move whole syllables to the next letter. So each letter up to Y ends just
// before the collation's own start marker of the next letter (U+FDD0 followed by it), and
// Z ends with 咗, after which characters without a reading follow and stay themselves.
struct Initials
{
    std::unique_ptr<icu::Collator> collator;
    icu::UnicodeString bound[kBoundaryCount];
};

Initials& ChineseInitials()
{
    thread_local std::unique_ptr<Initials> initials = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto in = std::make_unique<Initials>();
        in->collator.reset(icu::Collator::createInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status) || !in->collator)
            throw rtl::Exception(
                QStringLiteral("Chinese collation unavailable: %1").arg(QLatin1String(u_errorName(status))));
        for (int i = 0; i + 1 < kBoundaryCount; ++i) {
            in->bound[i] = icu::UnicodeString(char16_t(0xFDD0));
            in->bound[i] += char16_t(kLetters[i + 1]);
        }
        in->bound[kBoundaryCount - 1] = icu::UnicodeString(kLastBoundary);
        return in;
    }();
    return *initials;
}

} // namespace

QString GetPY(const QString& AStr)
{
    static_assert(sizeof(kLetters) == kBoundaryCount + 1);
    QString out;
    out.reserve(AStr.size());
    const char16_t* p = reinterpret_cast<const char16_t*>(AStr.constData());
    const qsizetype n = AStr.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = p[i];
        if (ch >= kFirstHan && ch <= kLastHan) {
            Initials& in = ChineseInitials();
            const icu::UnicodeString s(ch);
            QChar result(ch);
            // The first letter whose bound the character does not pass.
            int lo = 0;
            for (; lo < kBoundaryCount; ++lo) {
                UErrorCode status = U_ZERO_ERROR;
                const UCollationResult r = in.collator->compare(s, in.bound[lo], status);
                if (r == UCOL_LESS || (r == UCOL_EQUAL && lo + 1 == kBoundaryCount))
                    break;
            }
            if (lo < kBoundaryCount)
                result = QLatin1Char(kLetters[lo]);
            out += result;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            if (ch < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
                ++i;
            out += QLatin1Char('?');
        } else if (ch < 0x80 || ch == kEuro || PinyinTable::UnicodeToCode[ch] != 0) {
            out += QChar(ch);
        } else {
            out += QLatin1Char('?');
        }
    }
    return out;
}
