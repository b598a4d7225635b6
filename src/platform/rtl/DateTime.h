#pragma once
// TDateTime helpers: the class library counts days since 1899-12-30 as a double,
// with the time of day as the fraction. We keep QDateTime in memory and convert to
// serials only where a format needs them.
//
// Wall-clock values. A date-time is wall-clock time without a zone (the protocol, the
// tables and the scripts all say so): the value is its date() and time(), nothing else.
// The client keeps local-time values, so that comparisons with Now and Date need no
// conversion, but the local zone has no instant for a time in a daylight-saving gap
// (2024-03-10 02:30 in America/New_York), and Qt 6.4 makes such a QDateTime invalid,
// which the rest of the code reads as Null. So:
//   - Every date-time the rtl builds comes from WallClockDateTime: Qt::LocalTime, or in
//     a gap the zone's offset from just before the gap (Qt::OffsetFromUTC). That value is
//     valid, shows exactly the date and time it was given, and compares with local values
//     as the instant the clock would have reached without the jump (02:30 EST = 03:30
//     EDT), never shifted by the zone's offset from UTC. Outside gaps nothing is labelled.
//   - Everything that stores, sends or converts a date-time reads date() and time() only
//     (WallClockMs, serials, texts) and builds the value back with WallClockDateTime, so
//     every wall-clock value round-trips exactly, in gaps and in the repeated autumn hour.
//   - Never toLocalTime() or toMSecsSinceEpoch() a wall-clock value to store it: in a gap
//     that moves the clock on by the gap.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace rtl {

using TDateTime = QDateTime;

// The date-time that shows `date` and `time` on the local wall clock (see above); a null
// QDateTime when the date is invalid. A null time is midnight.
QDateTime WallClockDateTime(const QDate& date, const QTime& time);

// True when dt holds a wall clock: a valid date and time. This also accepts a local
// QDateTime that Qt 6.4 built invalid in a gap (it keeps the date and time it was given).
inline bool IsWallClock(const QDateTime& dt)
{
    return dt.date().isValid() && dt.time().isValid();
}

// Wall-clock milliseconds: Julian day * 86400000 + milliseconds of the day, the form on the
// wire and in the table storage (ordered as the wall clock is). A value without a wall clock
// gives 0; callers write Null for those. The inverse gives a null QDateTime outside the
// years -9999..9999.
qint64 DateTimeToWallClockMs(const QDateTime& dt);
QDateTime WallClockMsToDateTime(qint64 ms);

// Serial <-> date-time, to the millisecond. Negative serials follow the class
// library: the integer part counts days back, the fraction is still the time of day.
// A value without a wall clock is serial 0.
double DateTimeToSerial(const QDateTime& dt);
QDateTime SerialToDateTime(double serial);
double DateToSerial(const QDate& d);
double TimeToSerial(const QTime& t); // the fraction of the day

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

// Sets TZ to the system's zone file when it is unset. Without TZ the C library checks
// /etc/localtime again on every local-time conversion, and Qt converts through it: reading a
// month of invoices spent most of its time there. Call first thing in main, before any thread.
void PinLocalTimeZone();

} // namespace rtl
