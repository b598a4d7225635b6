#pragma once
// Text and number routines shared by every module and script.

#include "platform/rtl/Currency.h"
#include "platform/rtl/MoneyWords.h"
#include "platform/rtl/Strings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// RMB (money in Chinese capital numerals) lives in the platform, where the server uses it too.
using rtl::RMB;

// "" stays ""; otherwise the date-time text is normalised to "YYYY-MM-DD hh:mm:ss", or
// "YYYY-MM-DD" when it has no time of day. EConvertError for a text that is not a date.
QString FormatDateTimeText(const QString& AText);

// Line feed, carriage return, '"', '&', '<' and '>' as "&#<code>;"; everything else kept.
QString StrToXML(const QString& s);

// Every byte as two upper-case hexadecimal digits; the QString forms use the code page 936
// bytes of the text.
QString StringToHex(const QByteArray& bytes);
QString StringToHex(const QString& str);
// Every pair of hexadecimal digits as one byte, from the first; a last single digit is
// ignored. EConvertError on a pair that is not hexadecimal.
QByteArray HexToBytes(const QString& str);
QString HexToString(const QString& str); // the bytes read as code page 936

// Number of characters (UTF-16 units) of the text: a Chinese character counts one.
int GetCharCount(const QString& AText);

QStringList StringListToArray(const rtl::TStrings& Source);
// Items by the class library's delimited-text rules: the delimiter and blanks separate
// items, double quotes group an item.
QStringList DelimitedTextToArray(const QString& DelimitedText, QChar Delimiter = QLatin1Char(';'));

// Keeps a text alive while only an untyped pointer to it is held (scripts pass texts
// through pointers): the pointer is a QString* sharing the text; ReleaseString frees it.
void* RefString(const QString& S);
void ReleaseString(void* P);

// A method value: code and object (Data) pointers.
struct TMethod
{
    void* Code = nullptr;
    void* Data = nullptr;
};
TMethod MakeMethod(void* ACode);

// Value of the command-line switch "-Param"/"/Param" (case ignored): the rest of the
// argument after Param in lower case ("-user:admin" gives ":admin"), else the next argument
// when it is no switch, else Param itself; "" when the switch is absent. The first form
// looks at the program's arguments (without the program name).
QString GetCmdLineParam(const QString& Param);
QString GetCmdLineParam(const QString& Param, const QStringList& Args);

// UTF-8 bytes of the text.
QByteArray WideStrToUTF8(const QString& S);
// Every "\u" followed by four hexadecimal digits becomes that character; other text is kept.
// Characters code page 936 lacks are kept too (no '?').
QString UnicodeEscapeToStr(const QString& S);

// Optimal string alignment distance on the code page 936 bytes of the texts.
int DamerauLevenshteinDistance(const QString& Str1, const QString& Str2);
int DamerauLevenshteinDistance(const QByteArray& Str1, const QByteArray& Str2);
// 1 - distance / (byte length of the longer text); 1 when both are empty. IgnoreCase lowers
// ASCII letters first.
double StringSimilarityRatio(const QString& Str1, const QString& Str2, bool IgnoreCase);
