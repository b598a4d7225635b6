/*
 * Tests date and time helpers. Serial numbers count days from 1899-12-30, with the fraction giving
 * the time of day. The file also covers format pictures (where nn and an mm after an hour mean
 * minutes), strict parsing of text, month and day steps, and filling the TZ variable. The At
 * helper builds local wall-clock values to compare with.
 */
#include "platform/rtl/DateTime.h"
#include "tests/platform/rtl/ValuesFixture.h"

#include <QFile>
#include <QTimeZone>

using namespace rtl;

namespace {

// Omitted time parts default to midnight, so At(y, m, d) is the start of that day.
QDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

} // namespace

TEST(DateTime, SerialTable)
{
    // Before the epoch the whole-day part and the time fraction have the same sign. 1899-12-29
    // 06:00 is day -1 plus 0.25 of a day, written -1.25; 12-28 18:00 is -2.75.
    const std::pair<QDateTime, double> cases[] = {
        {At(1899, 12, 30), 0.0},
        {At(1899, 12, 31), 1.0},
        {At(1900, 1, 1), 2.0},
        {At(1899, 12, 30, 6), 0.25},
        {At(1899, 12, 29), -1.0},
        {At(1899, 12, 29, 6), -1.25}, // before the epoch the fraction is still the time of day
        {At(1899, 12, 28, 18), -2.75},
        {At(1800, 1, 1), -36522.0},
        {At(2024, 1, 1, 12), 45292.5},
        {At(2024, 1, 1, 0, 0, 0, 1), 45292.0 + 1.0 / 86400000.0},
    };
    // Each pair is checked in both directions, so conversion must be exact to the millisecond.
    for (const auto& [dt, serial] : cases) {
        SCOPED_TRACE(dt.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_DOUBLE_EQ(DateTimeToSerial(dt), serial);
        EXPECT_EQ(SerialToDateTime(serial), dt);
    }
    // -0.5 has whole part 0, so the day is the epoch and the .5 gives noon.
    EXPECT_EQ(DateToSerial(QDate(1900, 1, 1)), 2.0);
    // Between -1 and 0 the day is the epoch itself.
    EXPECT_EQ(SerialToDateTime(-0.5), At(1899, 12, 30, 12));
    // A fraction that rounds up to a whole day moves to the next day.
    EXPECT_EQ(SerialToDateTime(0.9999999999), At(1899, 12, 31));
}

TEST(DateTime, SerialRoundTripKeepsMilliseconds)
{
    // The round trip must keep milliseconds across a leap day, just before the epoch, far before
    // it and late in the century.
    for (const QDateTime& dt :
         {At(2024, 2, 29, 23, 59, 59, 999), At(1899, 12, 29, 0, 0, 0, 1), At(1753, 1, 1, 13, 14, 15, 16),
          At(2099, 12, 31, 0, 0, 0, 999), At(1970, 1, 1, 8, 0, 0, 500)}) {
        EXPECT_EQ(SerialToDateTime(DateTimeToSerial(dt)), dt) << dt.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(DateTime, FormatTable)
{
    const QDateTime t = At(2024, 3, 5, 13, 4, 5, 7); // a Tuesday
    // Literals can be quoted with ' or ". am/pm and a/p switch to a 12-hour clock and keep their
    // case, "c" gives the full date and time, and an empty picture behaves like "c".
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 13:04:05.007"},
        {"yy/m/d h:n:s z", "24/3/5 13:4:5 7"},
        {"hh:mm", "13:04"}, // mm after an hour is minutes
        {"mm/dd", "03/05"},
        {"yyyy'年'm'月'd'日'", "2024年3月5日"},
        {"\"at\" hh", "at 13"},
        {"dddd ddd mmmm", "星期二 周二 三月"},
        {"h:nn am/pm", "1:04 pm"},
        {"hh:nn AM/PM", "01:04 PM"},
        {"h a/p", "1 p"},
        {"c", "2024-03-05 13:04:05"},
        {"ddddd", "2024-03-05"},
        {"", "2024-03-05 13:04:05"},
    };
    for (const auto& [format, text] : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(format), t), QString::fromUtf8(text)) << format;
    // Hour 0 on a 12-hour clock is written as 12 am.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn am/pm"), At(2024, 3, 5, 0, 30)),
              QStringLiteral("12:30 am"));

    // DateTimeToStr leaves out the time only at exact midnight; a single second brings the full
    // time back.
    EXPECT_EQ(DateTimeToStr(At(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 0, 0, 1)), QStringLiteral("2024-03-05 00:00:01"));
    EXPECT_EQ(DateToStr(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(TimeToStr(QTime(8, 5, 9)), QStringLiteral("08:05:09"));
}

TEST(DateTime, ParseTable)
{
    // Parsing accepts - or / separators, eight compact digits, spaces around the text, no seconds,
    // and fractional seconds (.5 is 500 ms).
    const std::pair<const char*, QDateTime> good[] = {
        {"2024-03-05", At(2024, 3, 5)},
        {"2024/3/5", At(2024, 3, 5)},
        {"20240305", At(2024, 3, 5)},
        {" 2024-03-05 8:30 ", At(2024, 3, 5, 8, 30)},
        {"2024-3-5 08:30:15.5", At(2024, 3, 5, 8, 30, 15, 500)},
        {"2024-03-05 23:59:59.999", At(2024, 3, 5, 23, 59, 59, 999)},
    };
    for (const auto& [text, dt] : good)
        EXPECT_EQ(StrToDateTime(QString::fromLatin1(text)), dt) << text;

    // Parsing refuses a nonexistent 30 February, day-first order, hour 25, the ISO "T" separator
    // and a date without a day.
    for (const char* bad :
         {"", "abc", "2024-02-30", "05/03/2024", "2024-03-05 25:00", "2024-03-05T08:00", "2024-03"}) {
        QDateTime dt;
        EXPECT_FALSE(TryStrToDateTime(QString::fromLatin1(bad), dt)) << bad;
    }
    ExpectRaises<EConvertError>([] { return StrToDateTime(QStringLiteral("abc")); },
                                QStringLiteral("'abc' is not a valid date and time"));
    EXPECT_EQ(StrToDate(QStringLiteral("2024/3/5")), QDate(2024, 3, 5));
    // StrToDate takes only a date; a time part makes it raise.
    ExpectRaises<EConvertError>([] { return StrToDate(QStringLiteral("2024-03-05 08:00")); },
                                QStringLiteral("'2024-03-05 08:00' is not a valid date"));
}

TEST(DateTime, CalendarSteps)
{
    // IncMonth clamps to the target month's last day (31 January → 29 February 2024) and keeps the
    // time. Going back 13 months from 31 March 2024 gives 28 February 2023.
    EXPECT_EQ(IncMonth(At(2024, 1, 31, 9)), At(2024, 2, 29, 9));
    EXPECT_EQ(IncMonth(At(2024, 3, 31), -13), At(2023, 2, 28));
    EXPECT_EQ(IncDay(At(2024, 2, 28, 9), 2), At(2024, 3, 1, 9));
    EXPECT_EQ(StartOfTheDay(At(2024, 3, 5, 13, 4)), At(2024, 3, 5));
    EXPECT_EQ(EndOfTheDay(At(2024, 3, 5, 13, 4)), At(2024, 3, 5, 23, 59, 59, 999));
    EXPECT_EQ(StartOfTheMonth(QDate(2024, 2, 10)), QDate(2024, 2, 1));
    EXPECT_EQ(EndOfTheMonth(QDate(2024, 2, 10)), QDate(2024, 2, 29));
    EXPECT_EQ(EndOfTheMonth(QDate(2023, 2, 10)), QDate(2023, 2, 28));
}

// The pin fills an unset TZ with the zone file, keeps a TZ the user set, and leaves the zone
// the program sees as it was.
TEST(DateTime, PinLocalTimeZoneFillsOnlyAnUnsetZone)
{
    // TZ is saved and cleared first so the first pin sees an unset zone, and the end of the test
    // puts it back.
    const QByteArray saved = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");
    // The zone id read before pinning must still match afterward, since pinning should not change
    // the local zone the program sees.
    const QByteArray zoneBefore = QTimeZone::systemTimeZoneId();
    rtl::PinLocalTimeZone();
    // When the zone file exists, TZ is set to point at it; otherwise TZ stays unset.
    if (QFile::exists(QStringLiteral("/etc/localtime")))
        EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    else
        EXPECT_FALSE(qEnvironmentVariableIsSet("TZ"));
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), zoneBefore);

    // A TZ the user already set must not be overwritten.
    qputenv("TZ", "Asia/Shanghai");
    rtl::PinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Asia/Shanghai"));

    if (hadZone)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
}
