#pragma once
// Code page 936 (GBK) text. The client's texts are Chinese in code page 936 wherever a
// byte count, a byte order or a file of the Windows workstations matters.

#include <QByteArray>
#include <QString>

namespace rtl {

// Unicode -> GBK bytes; characters GBK lacks become '?'.
QByteArray ToGBK(const QString& text);
// GBK bytes -> Unicode; invalid sequences become U+FFFD.
QString FromGBK(const QByteArray& bytes);
// Byte length of the text in code page 936 (a Chinese character counts 2).
int GBKLength(const QString& text);
// True when every byte sequence is valid UTF-8 (used to decide how to read a settings file).
bool IsValidUtf8(const QByteArray& bytes);
// UTF-8 when valid, else code page 936; a UTF-8 BOM is dropped.
QString DecodeUtf8OrGBK(const QByteArray& bytes);
// True when the character exists in code page 936.
bool GBKHasChar(char32_t ch);

} // namespace rtl
