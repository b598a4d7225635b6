#include "platform/rtl/Cp936.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace rtl {

namespace {

// GB18030 is a superset of GBK: its two-byte sequences are GBK's, its four-byte ones
// (second byte '0'..'9') are characters GBK lacks. The one difference that matters is
// the euro sign, which Windows code page 936 keeps as the single byte 0x80.
constexpr char16_t kEuro = 0x20AC;

bool IsFourByteLead(const QByteArray& b, qsizetype i)
{
    return i + 1 < b.size() && quint8(b[i]) >= 0x81 && quint8(b[i]) <= 0xFE && quint8(b[i + 1]) >= 0x30 &&
           quint8(b[i + 1]) <= 0x39;
}

QByteArray EncodeGB18030(QStringView text)
{
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

} // namespace

QByteArray ToGBK(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end <= start)
            return;
        const QByteArray b = EncodeGB18030(QStringView(text).mid(start, end - start));
        for (qsizetype i = 0; i < b.size();) {
            const quint8 c = quint8(b[i]);
            if (c < 0x80) {
                out.append(char(c));
                ++i;
            } else if (IsFourByteLead(b, i)) {
                out.append('?');
                i += 4;
            } else {
                out.append(b.mid(i, 2));
                i += 2;
            }
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == kEuro) {
            flush(i);
            out.append(char(0x80));
            start = i + 1;
        } else if (QChar::isSurrogate(ch)) {
            // A lone surrogate or a character outside the BMP: GBK has neither.
            flush(i);
            out.append('?');
            if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            start = i + 1;
        }
    }
    flush(text.size());
    return out;
}

QString FromGBK(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start) {
            QStringDecoder dec("GB18030", QStringDecoder::Flag::Stateless);
            out += dec.decode(QByteArrayView(bytes).sliced(start, end - start));
        }
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 c = quint8(bytes[i]);
        if (c == 0x80) {
            flush(i);
            out += QChar(kEuro);
            start = i + 1;
        } else if (c > 0x80 && c < 0xFF) {
            if (i + 1 == bytes.size()) {
                // A lead byte cut off at the end reads as U+FFFD instead of vanishing.
                flush(i);
                out += QChar::ReplacementCharacter;
                start = bytes.size();
            }
            ++i; // its trail byte may be 0x80 and is not a euro sign
        }
    }
    flush(bytes.size());
    return out;
}

int GBKLength(const QString& text)
{
    return int(ToGBK(text).size());
}

bool IsValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const quint8*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

QString DecodeUtf8OrGBK(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(view.sliced(3));
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(view);
    return FromGBK(bytes);
}

bool GBKHasChar(char32_t ch)
{
    if (ch < 0x80 || ch == kEuro)
        return true;
    if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return false;
    const char16_t c16 = char16_t(ch);
    const QByteArray b = EncodeGB18030(QStringView(&c16, 1));
    return b.size() == 2;
}

} // namespace rtl
