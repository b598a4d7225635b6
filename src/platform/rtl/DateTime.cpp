/*
 * Converts wall-clock date-times to and from the class library's serial numbers, wall-clock
 * milliseconds and texts, and formats and parses them. WallClockDateTime is where values are
 * built: conversions, parsing and day arithmetic read date() and time() and pass them back through
 * it. When the local zone skips that time, it falls back to a fixed offset from OffsetBeforeGap.
 * DateTimeFormatter walks a format string once, turning runs of specifier letters into fields and
 * expanding the named forms (c, t, ddddd) from the locale constants, one level deep.
 * PinLocalTimeZone only touches the environment, so it has to run before other threads read it.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace rtl {

namespace {

// Milliseconds in a day; both the serial fraction and the wall-clock millisecond form divide by
// it.
constexpr qint64 MsPerDay = 86400000;

// Serial day 0: DateToSerial counts days from here, so 1899-12-31 is 1.0 and 1899-12-29 is -1.0.
QDate Epoch()
{
    return QDate(1899, 12, 30);
}

// Seconds east of UTC that the local zone uses at the given instant.
int LocalOffsetAt(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime).offsetFromUtc();
}

// The local zone's offset from UTC just before the gap that holds this wall-clock time.
// Read with either offset of the gap, the wall clock lands on the far side of the jump,
// where the other offset holds; clocks jump forward into a gap, so the smaller one is "before".
int OffsetBeforeGap(const QDate& date, const QTime& time)
{
    // Reads the wall clock as if it were UTC, corrects it by the offset found there, then steps
    // once more with that offset to reach the other side of the transition. For 2024-03-10 02:30
    // in New York: 02:30 UTC has -18000, so one is the offset at 07:30 UTC (-14400), other is the
    // offset at 06:30 UTC (-18000), and the minimum is -18000.
    const qint64 asUtc = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    const int one = LocalOffsetAt(asUtc - qint64(LocalOffsetAt(asUtc)) * 1000);
    const int other = LocalOffsetAt(asUtc - qint64(one) * 1000);
    return std::min(one, other);
}

// The client's locale: short date, long date, short and long time, names.
const QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
const QString LongDateFormat = QStringLiteral("yyyy'年'm'月'd'日'");
const QString ShortTimeFormat = QStringLiteral("hh:nn");
const QString LongTimeFormat = QStringLiteral("hh:nn:ss");
const char16_t* const ShortDayNames[] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
const char16_t* const LongDayNames[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                        u"星期四", u"星期五", u"星期六"};
const char16_t* const MonthNames[] = {u"一月", u"二月", u"三月", u"四月", u"五月",   u"六月",
                                      u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
const QString TimeAMString = QStringLiteral("上午");
const QString TimePMString = QStringLiteral("下午");

// Zero-pads to width digits; width 1 leaves the number as it is, so m gives 3 and mm gives 03.
QString Pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Near the end of s, mid() returns fewer characters than what has, so the comparison fails instead
// of matching part of a token.
bool StartsWithCI(const QString& s, int pos, QLatin1StringView what)
{
    return s.mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

class DateTimeFormatter
{
public:
    explicit DateTimeFormatter(const QDateTime& dt) : m_date(dt.date()), m_time(dt.time()) {}

    void Append(const QString& format, int depth = 0)
    {
        // Decided once for the whole format, so an am/pm marker anywhere makes every hour field
        // twelve-hour, even one written before it.
        const bool twelveHour = HasAmPm(format);
        // The previous specifier letter, used only to tell minutes from months; literal characters
        // do not reset it, so in hh:mm the mm still follows h.
        QChar lastToken = u' ';
        int i = 0;
        const int n = format.size();
        while (i < n) {
            const QChar c = format[i];
            // Quoted text is copied without its quotes; a quote with no closing partner takes the
            // rest of the format.
            if (c == u'\'' || c == u'"') {
                const int end = format.indexOf(c, i + 1);
                const int stop = end < 0 ? n : end;
                m_out += format.mid(i + 1, stop - i - 1);
                i = stop + 1;
                continue;
            }
            // Punctuation, digits and non-ASCII letters are literal, so the separators in the
            // locale formats pass through.
            if (!c.isLetter() || c.unicode() > 127) {
                m_out += c;
                ++i;
                continue;
            }
            QChar token = c.toUpper();
            if (token == u'A') {
                // am/pm and a/p keep the letters and case written in the format, so AM/PM at 15:00
                // gives PM and a/p gives p; ampm uses the locale strings instead.
                if (StartsWithCI(format, i, QLatin1StringView("am/pm"))) {
                    const QString s = format.mid(i, 5);
                    m_out += m_time.hour() < 12 ? s.left(2) : s.mid(3, 2);
                    i += 5;
                } else if (StartsWithCI(format, i, QLatin1StringView("a/p"))) {
                    m_out += m_time.hour() < 12 ? format[i] : format[i + 2];
                    i += 3;
                } else if (StartsWithCI(format, i, QLatin1StringView("ampm"))) {
                    m_out += m_time.hour() < 12 ? TimeAMString : TimePMString;
                    i += 4;
                } else {
                    m_out += c;
                    ++i;
                }
                continue;
            }
            // A run of the same letter in either case is one specifier, so yyyy and YYYY are the
            // same and the run length picks the form.
            int count = 1;
            while (i + count < n && format[i + count].toUpper() == token)
                ++count;
            i += count;
            // m right after h means minutes, as in hh:mm; an mm after nn or ss is the month.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
            switch (token.unicode()) {
            case u'Y':
                // y and yy both give the last two digits (2024 gives 24); three or more give all
                // four.
                m_out += count <= 2 ? Pad(m_date.year() % 100, 2) : Pad(m_date.year(), 4);
                break;
            case u'M':
                if (count <= 2)
                    m_out += Pad(m_date.month(), count);
                else
                    m_out += QString::fromUtf16(MonthNames[m_date.month() - 1]);
                break;
            case u'D':
                if (count <= 2)
                    m_out += Pad(m_date.day(), count);
                else if (count == 3)
                    m_out += QString::fromUtf16(ShortDayNames[m_date.dayOfWeek() % 7]);
                else if (count == 4)
                    m_out += QString::fromUtf16(LongDayNames[m_date.dayOfWeek() % 7]);
                else if (depth == 0)
                    Append(count == 5 ? ShortDateFormat : LongDateFormat, depth + 1);
                break;
            case u'H': {
                int h = m_time.hour();
                if (twelveHour) {
                    // Twelve-hour clock: hours 0 and 12 both show as 12, hour 15 as 3.
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                m_out += Pad(h, std::min(count, 2));
                break;
            }
            case u'N':
                m_out += Pad(m_time.minute(), std::min(count, 2));
                break;
            case u'S':
                m_out += Pad(m_time.second(), std::min(count, 2));
                break;
            case u'Z':
                // z and zz give the milliseconds unpadded, zzz pads to three, so 7 ms gives 7 or
                // 007.
                m_out += Pad(m_time.msec(), count >= 3 ? 3 : 1);
                break;
            case u'T':
                if (depth == 0)
                    Append(count == 1 ? ShortTimeFormat : LongTimeFormat, depth + 1);
                break;
            case u'C':
                if (depth == 0) {
                    Append(ShortDateFormat, depth + 1);
                    // The time is left out at exactly midnight, so a pure date prints as the short
                    // date alone.
                    if (m_time != QTime(0, 0)) {
                        m_out += u' ';
                        Append(LongTimeFormat, depth + 1);
                    }
                }
                break;
            default:
                // Letters with no meaning here, such as x, are copied with their whole run.
                m_out += format.mid(i - count, count);
            }
        }
    }

    QString Result() const { return m_out; }

private:
    // Plain substring tests, so these letters inside quoted text also switch the hours to
    // twelve-hour.
    static bool HasAmPm(const QString& format)
    {
        return format.contains(QLatin1StringView("am/pm"), Qt::CaseInsensitive) ||
               format.contains(QLatin1StringView("a/p"), Qt::CaseInsensitive) ||
               format.contains(QLatin1StringView("ampm"), Qt::CaseInsensitive);
    }

    QDate m_date;
    QTime m_time;
    QString m_out;
};

} // namespace

QDateTime WallClockDateTime(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return {};
    const QTime t = time.isValid() ? time : QTime(0, 0);
    QDateTime local(date, t);
    // Outside a gap the local value is valid and is returned unlabelled; only a skipped time gets
    // the fixed offset.
    if (local.isValid())
        return local;
    return QDateTime(date, t, Qt::OffsetFromUTC, OffsetBeforeGap(date, t));
}

qint64 DateTimeToWallClockMs(const QDateTime& dt)
{
    if (!IsWallClock(dt))
        return 0;
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime WallClockMsToDateTime(qint64 ms)
{
    // Floor division: before Julian day 0 the day counts back while the time still runs forward.
    qint64 day = ms / MsPerDay;
    qint64 msOfDay = ms % MsPerDay;
    // C++ division truncates towards zero: ms = -1 gives day 0 and remainder -1, corrected here to
    // day -1 at 86399999 ms, the last millisecond of the day before.
    if (msOfDay < 0) {
        --day;
        msOfDay += MsPerDay;
    }
    const QDate date = QDate::fromJulianDay(day);
    if (!date.isValid() || date.year() < -9999 || date.year() > 9999)
        return {};
    return WallClockDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msOfDay)));
}

double DateToSerial(const QDate& d)
{
    return d.isValid() ? double(Epoch().daysTo(d)) : 0.0;
}

double TimeToSerial(const QTime& t)
{
    // Fraction of a day: 12:00 gives 0.5, 06:00 gives 0.25.
    return t.isValid() ? double(t.msecsSinceStartOfDay()) / double(MsPerDay) : 0.0;
}

double DateTimeToSerial(const QDateTime& dt)
{
    if (!IsWallClock(dt))
        return 0.0;
    // Example: 1899-12-29 06:00 gives days -1 and fraction 0.25, so -1.25; SerialToDateTime
    // reverses this.
    const qint64 days = Epoch().daysTo(dt.date());
    const double fraction = double(dt.time().msecsSinceStartOfDay()) / double(MsPerDay);
    // Before the epoch the whole part counts back while the fraction still runs forward in the day.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

QDateTime SerialToDateTime(double serial)
{
    if (!std::isfinite(serial))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    double whole = std::trunc(serial);
    // The fraction is taken as a magnitude, so -1.25 gives day -1 at 06:00, matching
    // DateTimeToSerial. Rounding to the millisecond can reach a full day, which is carried into
    // the next day below.
    qint64 ms = std::llround(std::fabs(serial - whole) * double(MsPerDay));
    qint64 days = qint64(whole);
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++days;
    }
    return WallClockDateTime(Epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime Now()
{
    return QDateTime::currentDateTime();
}

QDate Date()
{
    return QDate::currentDate();
}

QTime Time()
{
    return QTime::currentTime();
}

QString FormatDateTime(const QString& format, const QDateTime& dt)
{
    DateTimeFormatter f(dt);
    // An empty format prints as c: short date, plus long time unless midnight.
    f.Append(format.isEmpty() ? QStringLiteral("c") : format);
    return f.Result();
}

QString DateToStr(const QDate& d)
{
    return FormatDateTime(ShortDateFormat, WallClockDateTime(d, QTime(0, 0)));
}

QString DateTimeToStr(const QDateTime& dt)
{
    return FormatDateTime(QStringLiteral("c"), dt);
}

QString TimeToStr(const QTime& t)
{
    // The time format shows no date; the epoch only gives the formatter a full date-time.
    return FormatDateTime(LongTimeFormat, WallClockDateTime(Epoch(), t));
}

bool TryStrToDateTime(const QString& text, QDateTime& out)
{
    // Three date forms in alternation: dashes (groups 1-3), slashes (4-6) or eight digits (7-9);
    // the optional time uses groups 10-13.
    static const QRegularExpression re(QStringLiteral(
        R"re(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2})|(\d{4})/(\d{1,2})/(\d{1,2})|(\d{4})(\d{2})(\d{2})))re"
        R"re((?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?)?\s*$)re"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    int first = 1;
    // Exactly one of groups 1, 4 and 7 is non-empty after a match, and it marks the alternative
    // that matched.
    while (m.captured(first).isEmpty())
        first += 3;
    const QDate date(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(10)) {
        QString ms = m.captured(13);
        // Fraction digits are right-padded to milliseconds: .5 is 500 ms, .05 is 50 ms. A missing
        // seconds group reads as 0.
        while (!ms.isEmpty() && ms.size() < 3)
            ms += u'0';
        time = QTime(m.captured(10).toInt(), m.captured(11).toInt(), m.captured(12).toInt(), ms.toInt());
    }
    // The regex checks only digit counts; QDate and QTime reject values such as month 13 or hour
    // 25.
    if (!date.isValid() || !time.isValid())
        return false;
    out = WallClockDateTime(date, time);
    return true;
}

QDateTime StrToDateTime(const QString& text)
{
    QDateTime dt;
    if (!TryStrToDateTime(text, dt))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return dt;
}

QDate StrToDate(const QString& text)
{
    QDateTime dt;
    // A date with an explicit 00:00 still passes, since only a non-midnight time is rejected.
    if (!TryStrToDateTime(text, dt) || dt.time() != QTime(0, 0))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return dt.date();
}

QDateTime IncDay(const QDateTime& dt, int days)
{
    // Works on the wall-clock date, so the time of day is kept across a daylight-saving change,
    // and a result in a gap is still valid.
    return WallClockDateTime(dt.date().addDays(days), dt.time());
}

QDateTime IncMonth(const QDateTime& dt, int months)
{
    // addMonths clamps the day to the target month's length: January 31 plus one month gives
    // February 28 or 29.
    return WallClockDateTime(dt.date().addMonths(months), dt.time());
}

QDateTime StartOfTheDay(const QDateTime& dt)
{
    return WallClockDateTime(dt.date(), QTime(0, 0));
}

QDateTime EndOfTheDay(const QDateTime& dt)
{
    return WallClockDateTime(dt.date(), QTime(23, 59, 59, 999));
}

QDate StartOfTheMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate EndOfTheMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

void PinLocalTimeZone()
{
    const char* const zoneFile = "/etc/localtime";
    // The leading colon marks a file path in TZ; a non-empty TZ is left as it is.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QString::fromLatin1(zoneFile)))
        qputenv("TZ", QByteArray(":") + zoneFile);
}

} // namespace rtl
