#pragma once
// TDateTime helpers: the class library counts days since 1899-12-30 as a double,
// with the time of day as the fraction. We keep QDateTime (local time) in memory
// and convert to serials only where a format needs them.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace rtl {

using TDateTime = QDateTime;

// Serial <-> date-time, to the millisecond. Negative serials follow the class
// library: the integer part counts days back, the fraction is still the time of day.
double DateTimeToSerial(const QDateTime& dt);
QDateTime SerialToDateTime(double serial);
inline double DateToSerial(const QDate& d)
{
    return DateTimeToSerial(QDateTime(d, QTime(0, 0)));
}

QDateTime Now();
QDate Date();
QTime Time();

// FormatDateTime with the class library's specifiers: yyyy yy mm m dd d hh h nn n ss s zzz
// am/pm ampm, "mm" after "h"/"hh" means minutes, quoted text kept, "/" and ":" as given,
// "c" = short date + long time.
QString FormatDateTime(const QString& format, const QDateTime& dt);

// Default text forms: date "yyyy-MM-dd", date-time "yyyy-MM-dd hh:mm:ss" (time part left out at
// midnight, as DateTimeToStr does), time "hh:mm:ss". The client's locale uses these.
QString DateToStr(const QDate& d);
QString DateTimeToStr(const QDateTime& dt);
QString TimeToStr(const QTime& t);

// Parse "yyyy-MM-dd", "yyyy/M/d", "yyyyMMdd", with an optional time "h:mm[:ss[.zzz]]";
// EConvertError on anything else: "'%s' is not a valid date and time" from StrToDateTime,
// "'%s' is not a valid date" from StrToDate (which takes no time part).
QDateTime StrToDateTime(const QString& text);
QDate StrToDate(const QString& text);
bool TryStrToDateTime(const QString& text, QDateTime& out);

QDateTime IncDay(const QDateTime& dt, int days = 1);
QDateTime IncMonth(const QDateTime& dt, int months = 1);
QDateTime StartOfTheDay(const QDateTime& dt);
QDateTime EndOfTheDay(const QDateTime& dt);
QDate StartOfTheMonth(const QDate& d);
QDate EndOfTheMonth(const QDate& d);

} // namespace rtl
