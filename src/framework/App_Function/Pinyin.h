#pragma once
// Pinyin codes of Chinese text. Dictionaries store a pinyin code beside every name so
// that users can type initials to find entries. The routines work on the code page 936
// bytes of the text (a Chinese character is two bytes); the QString overloads convert
// first, exactly as rtl::ToGBK does (characters code page 936 lacks become '?').

#include <QByteArray>
#include <QString>

// True when the byte value is above 128.
bool IsDouByte(char C);

// Reading of the character at HzChar (a zero-terminated code page 936 text): for a
// double-byte character the dictionary entry (or the numbered forms, full-width letters
// and Greek letters of their own rows), for printable ASCII the character itself except
// blank ' , ; = _ { }; otherwise empty.
QString GetPyOfHz(const char* HzChar);
// First letter of GetPyOfHz (empty when it gives nothing).
QString GetPyHeadOfHz(const char* HzChar);

// Heads of all characters: 挂号收费 gives "ghsf".
QString GetPyHeadOfHzs(const QString& HzChars);
QString GetPyHeadOfHzs(const QByteArray& HzChars);
// Readings of all characters, the non-empty ones joined by Seperator: 挂号 with " " gives "gua hao".
QString GetPyOfHzs(const QString& HzChars, const QString& Seperator);
QString GetPyOfHzs(const QByteArray& HzChars, const QString& Seperator);

// Upper-case initials by the Chinese pinyin collation (ICU, locale "zh"): a character of
// U+4E00..U+9FA5 gives the letter (one of ABCDEFGHJKLMNOPQRSTWXYZ) under which the collation
// files it; characters after the last (咗) and other characters stay themselves, '?' when
// code page 936 lacks them.
QString GetPY(const QString& AStr);
