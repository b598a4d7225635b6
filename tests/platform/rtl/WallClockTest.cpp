// Wall-clock date-times under real time zones. A time in a daylight-saving gap has no local
// instant (Qt makes a plain local QDateTime of it invalid); it and the repeated autumn hour
// must keep their date and time through every path that stores or converts a date-time:
// the rtl itself, the date serials, the wire codec, the table storage, the record XML and
// the script engine.
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DARecordXml.h"
#include "platform/dataaccess/DAStorage.h"
#include "platform/pascal/HostBind.h"
#include "platform/remoting/Codec.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"
#include "tests/platform/pascal/ScriptRunner.h"

#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

namespace {

// One local date and time in a named zone, with a flag for whether the zone skips that time.
struct WallClockCase
{
    const char* zone;
    QDate date;
    QTime time;
    bool inGap; // the zone has no such local time
};

// Gap times at the gap's start, middle and last millisecond, the first time after the jump, autumn
// repeated hours, and a gap that starts at midnight, across three zones.
const WallClockCase kCases[] = {
    {"America/New_York", QDate(2024, 3, 10), QTime(2, 30), true},
    {"America/New_York", QDate(2024, 3, 10), QTime(2, 0), true}, // the gap's first moment
    {"America/New_York", QDate(2024, 3, 10), QTime(2, 59, 59, 999), true},
    {"America/New_York", QDate(2024, 3, 10), QTime(3, 0), false},
    {"America/New_York", QDate(2024, 11, 3), QTime(1, 30), false}, // the repeated hour
    {"Asia/Shanghai", QDate(1990, 4, 15), QTime(2, 15), true},
    {"Asia/Shanghai", QDate(1990, 9, 16), QTime(1, 45, 30, 250), false}, // the repeated hour
    {"America/Sao_Paulo", QDate(2018, 11, 4), QTime(0, 0), true},        // the gap swallows midnight
    {"America/Sao_Paulo", QDate(2023, 2, 7), QTime(13, 45, 12, 345), false},
};

// Formats to milliseconds, so failure messages show the wall clock whatever the value's zone or
// validity.
QString Text(const QDate& date, const QTime& time)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

// The value must be a valid date-time showing exactly the case's date and time.
void ExpectWallClock(const QDateTime& dt, const WallClockCase& c, const char* path)
{
    EXPECT_TRUE(dt.isValid()) << path;
    // Text is compared instead of QDateTime values, so the check is on the shown fields and not on
    // the offset or instant behind them.
    EXPECT_EQ(Text(dt.date(), dt.time()), Text(c.date, c.time)) << path;
}

void ExpectWallClock(const QVariant& v, const WallClockCase& c, const char* path)
{
    // ASSERT returns from this helper at a wrong type, so toDateTime is never checked on some
    // other type.
    ASSERT_EQ(v.metaType(), QMetaType::fromType<QDateTime>()) << path << ": " << v.metaType().name();
    ExpectWallClock(v.toDateTime(), c, path);
}

qint64 ExpectedWallClockMs(const WallClockCase& c)
{
    // Julian day times 86,400,000 plus the milliseconds into the day. The count has no zone in it,
    // so a gap time still gets a number, and the same wall clock gives the same number in every
    // zone.
    return c.date.toJulianDay() * 86400000 + c.time.msecsSinceStartOfDay();
}

// Each test runs its cases with the process's local zone set to each case's zone, and puts
// the zone back afterwards.
class WallClock : public ::testing::Test
{
protected:
    // Saves whether TZ was set and its value, so TearDown can restore or unset it.
    void SetUp() override
    {
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        m_savedZone = qgetenv("TZ");
        // Skips the whole test if any zone lacks data, since every gap expectation depends on that
        // zone's rules.
        for (const WallClockCase& c : kCases)
            if (!QTimeZone(QByteArray(c.zone)).isValid())
                GTEST_SKIP() << "no time-zone data for " << c.zone;
    }
    void TearDown() override
    {
        if (m_hadZone)
            qputenv("TZ", m_savedZone);
        else
            qunsetenv("TZ");
        // tzset makes the C library read TZ again; without it the last case's zone would stay in
        // force for later tests.
        tzset();
    }

    void ForEachCase(const std::function<void(const WallClockCase&, const QDateTime& plain)>& check)
    {
        for (const WallClockCase& c : kCases) {
            // TZ is set and re-read before the plain value is built, so that value is local to the
            // case's zone.
            qputenv("TZ", c.zone);
            tzset();
            SCOPED_TRACE(std::string(c.zone) + " " + Text(c.date, c.time).toStdString());
            // The fault the rtl mends: Qt alone has no valid local value for a gap time (it keeps
            // the date and time it was given in the invalid value).
            const QDateTime plain(c.date, c.time);
            // Checks the case table itself: a plain Qt value is invalid exactly for gap rows, and
            // a wrong row stops here before the checks.
            ASSERT_EQ(plain.isValid(), !c.inGap);
            // plain is passed on so that each check can also feed the value Qt builds alone.
            check(c, plain);
        }
    }

private:
    bool m_hadZone = false;
    QByteArray m_savedZone;
};

} // namespace

TEST_F(WallClock, RtlBuildsValidLocalValuesThatKeepTheirWallClock)
{
    ForEachCase([](const WallClockCase& c, const QDateTime& plain) {
        // WallClockDateTime must give a valid value even for a gap time.
        const QDateTime dt = rtl::WallClockDateTime(c.date, c.time);
        ExpectWallClock(dt, c, "WallClockDateTime");
        if (c.inGap) {
            // The instant the clock would have shown without the jump: one hour on, local time.
            // Never shifted by the zone's offset from UTC.
            EXPECT_EQ(dt.toLocalTime(), QDateTime(c.date, c.time.addSecs(3600)));
        } else {
            // Outside gaps, the result is an ordinary local value equal to the one Qt builds.
            EXPECT_EQ(dt.timeSpec(), Qt::LocalTime);
            EXPECT_EQ(dt, plain);
        }

        // For 02:30 the count is that day's Julian day times 86,400,000 plus 9,000,000, whichever
        // of the two values is given.
        const qint64 ms = rtl::DateTimeToWallClockMs(dt);
        EXPECT_EQ(ms, ExpectedWallClockMs(c));
        // The invalid Qt-only gap value must give the same count, which means its kept date and
        // time are read.
        EXPECT_EQ(rtl::DateTimeToWallClockMs(plain), ms);
        ExpectWallClock(rtl::WallClockMsToDateTime(ms), c, "WallClockMsToDateTime");

        // Variants compare wall clocks, as the table engine sorts: the gap value built by Qt
        // alone equals the rtl's, and a millisecond later is later even across the jump.
        EXPECT_EQ(rtl::VarCompareValue(rtl::Variant(plain), rtl::Variant(dt)), rtl::VarCompareResult::Equal);
        EXPECT_EQ(rtl::VarCompareValue(rtl::Variant(dt),
                                       rtl::Variant(rtl::WallClockDateTime(c.date, c.time.addMSecs(1)))),
                  rtl::VarCompareResult::LessThan);
        // An hour later also compares as later, though for a gap time it is the very instant the
        // rtl value was moved to, so variants compare wall clocks and not instants.
        EXPECT_EQ(rtl::VarCompareValue(rtl::Variant(dt),
                                       rtl::Variant(rtl::WallClockDateTime(c.date, c.time.addSecs(3600)))),
                  rtl::VarCompareResult::LessThan);

        const QString text = Text(c.date, c.time);
        // Parsing and date arithmetic must land on the case's date and time: IncDay from the day
        // before, IncMonth from the month before.
        ExpectWallClock(rtl::StrToDateTime(text), c, "StrToDateTime");
        ExpectWallClock(rtl::VarToDateTime(rtl::Variant(text)), c, "VarToDateTime");
        ExpectWallClock(rtl::IncDay(rtl::WallClockDateTime(c.date.addDays(-1), c.time), 1), c, "IncDay");
        ExpectWallClock(rtl::IncMonth(rtl::WallClockDateTime(c.date.addMonths(-1), c.time), 1), c,
                        "IncMonth");
        // FormatDateTime uses nn for minutes and must format the invalid Qt-only value by its
        // fields.
        EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), plain), text);
    });
}

TEST_F(WallClock, DateSerialsRoundTrip)
{
    ForEachCase([](const WallClockCase& c, const QDateTime& plain) {
        // Days since 1899-12-30 plus the fraction of the day, e.g. 02:30 adds 2.5/24, about
        // 0.1042.
        const double serial =
            double(QDate(1899, 12, 30).daysTo(c.date)) + double(c.time.msecsSinceStartOfDay()) / 86400000.0;
        EXPECT_DOUBLE_EQ(rtl::DateTimeToSerial(plain), serial);
        EXPECT_DOUBLE_EQ(rtl::DateTimeToSerial(rtl::WallClockDateTime(c.date, c.time)), serial);
        ExpectWallClock(rtl::SerialToDateTime(serial), c, "SerialToDateTime");
        ExpectWallClock(rtl::VarToDateTime(rtl::Variant(serial)), c, "VarToDateTime");
        // VarToFloat on a date variant gives the same serial.
        EXPECT_DOUBLE_EQ(rtl::VarToFloat(rtl::Variant(plain)), serial);
        EXPECT_DOUBLE_EQ(rtl::DateToSerial(c.date) + rtl::TimeToSerial(c.time), serial);
        // A whole-day serial must give midnight even where midnight lies in a gap, as in the Sao
        // Paulo case.
        const QDateTime midnight = rtl::SerialToDateTime(rtl::DateToSerial(c.date));
        EXPECT_TRUE(midnight.isValid());
        EXPECT_EQ(midnight.date(), c.date);
        EXPECT_EQ(midnight.time(), QTime(0, 0));
    });
}

TEST_F(WallClock, CodecRoundTripsWithTheDocumentedBytes)
{
    ForEachCase([](const WallClockCase& c, const QDateTime& plain) {
        QByteArray expected(1, char(8)); // DateTime: Julian day * 86,400,000 + ms of the day
        // The millisecond count follows the type byte as 8 little-endian bytes.
        const qint64 le = qToLittleEndian(ExpectedWallClockMs(c));
        expected.append(reinterpret_cast<const char*>(&le), sizeof le);
        // The Qt-only and the rtl value, under both the DateTime and the Variant wire type, must
        // encode to the same bytes and decode to the case's wall clock.
        for (const QDateTime& value : {plain, rtl::WallClockDateTime(c.date, c.time)}) {
            for (const remoting::TRODataType type : {remoting::rtDateTime, remoting::rtVariant}) {
                const QByteArray bytes = remoting::EncodeValue(QVariant(value), type);
                EXPECT_EQ(bytes.toHex(), expected.toHex());
                ExpectWallClock(remoting::DecodeValue(bytes, type), c, "codec");
            }
        }
        // A bare QDate encodes as that day's midnight.
        const QVariant day = remoting::DecodeValue(
            remoting::EncodeValue(QVariant(c.date), remoting::rtDateTime), remoting::rtDateTime);
        ASSERT_TRUE(day.toDateTime().isValid());
        EXPECT_EQ(Text(day.toDateTime().date(), day.toDateTime().time()), Text(c.date, QTime(0, 0)));
    });
}

TEST_F(WallClock, TableStorageRoundTrips)
{
    ForEachCase([](const WallClockCase& c, const QDateTime& plain) {
        const QDateTime dt = rtl::WallClockDateTime(c.date, c.time);
        // The column stores date-times as the wall-clock millisecond count, as Int(0) shows.
        da::TDAColumn column;
        column.Init(da::TDADataType::datDateTime);
        column.Resize(2);
        column.Set(0, rtl::Variant(plain));
        // SetExact must report success for the gap value.
        ASSERT_TRUE(column.SetExact(1, rtl::Variant(dt)));
        EXPECT_EQ(column.Int(0), ExpectedWallClockMs(c));
        ExpectWallClock(column.Get(0), c, "TDAColumn::Set");
        ExpectWallClock(column.Get(1), c, "TDAColumn::SetExact");

        da::TDADataTable table;
        da::TDAField* day = table.AddField(QStringLiteral("Day"), da::TDADataType::datDateTime);
        table.Open();
        // LoadRecords takes the field names, then rows of values in that order.
        table.LoadRecords({QStringLiteral("Day")}, {{rtl::Variant(dt)}});
        ExpectWallClock(table.ViewValue(0, 0), c, "LoadRecords");
        // Append, field assignment and Post cover the edit path as well as the bulk load.
        table.Append();
        day->SetAsDateTime(dt);
        table.Post();
        ExpectWallClock(day->AsDateTime(), c, "SetAsDateTime");
    });
}

TEST_F(WallClock, FieldAssignmentKeepsGapValues)
{
    ForEachCase([](const WallClockCase& c, const QDateTime& plain) {
        da::TDADataTable table;
        da::TDAField* day = table.AddField(QStringLiteral("Day"), da::TDADataType::datDateTime);
        table.Open();
        table.Append();
        // Each call gets the case's time in a different form: a Variant holding the Qt-only value,
        // that QDateTime itself, and ISO text with milliseconds.
        day->SetValue(rtl::Variant(plain));
        ExpectWallClock(day->AsDateTime(), c, "SetValue");
        day->SetAsDateTime(plain);
        ExpectWallClock(day->AsDateTime(), c, "SetAsDateTime of a plain Qt value");
        const QString iso =
            c.date.toString(Qt::ISODate) + QLatin1Char('T') + c.time.toString(Qt::ISODateWithMs);
        ExpectWallClock(day->FromText(iso).toDateTime(), c, "FromText");
        table.Cancel();
    });
}

TEST_F(WallClock, RecordXmlRoundTrips)
{
    ForEachCase([](const WallClockCase& c, const QDateTime&) {
        da::TDADataTable source, target;
        for (da::TDADataTable* t : {&source, &target}) {
            t->AddField(QStringLiteral("Day"), da::TDADataType::datDateTime);
            t->Open();
        }
        source.LoadRecords({QStringLiteral("Day")}, {{rtl::Variant(rtl::WallClockDateTime(c.date, c.time))}});
        const QByteArray xml = da::WriteRecordXml(source);
        // The XML holds the wall-clock text with milliseconds and nothing after it, e.g.
        // <Day>2024-03-10T02:30:00.000</Day>.
        const QString element = QStringLiteral("<Day>%1T%2</Day>")
                                    .arg(c.date.toString(QStringLiteral("yyyy-MM-dd")),
                                         c.time.toString(QStringLiteral("HH:mm:ss.zzz")));
        EXPECT_TRUE(QString::fromUtf8(xml).contains(element)) << xml.toStdString();
        da::ReadRecordXml(target, xml);
        // ASSERT so that ViewValue is never read from an empty table.
        ASSERT_EQ(target.RecordCount(), 1);
        ExpectWallClock(target.ViewValue(0, 0), c, "ReadRecordXml");
    });
}

TEST_F(WallClock, ScriptEngineRoundTrips)
{
    ForEachCase([](const WallClockCase& c, const QDateTime&) {
        ScriptHost host;
        QDateTime seen;
        // The host routine records the value the script passes, so the check at the end covers the
        // conversion from the script's TDateTime to QDateTime.
        host.registry.AddRoutine("function HostEcho(const D: TDateTime): TDateTime;",
                                 pascal::BindFunction([&seen](QDateTime d) {
                                     seen = d;
                                     return d;
                                 }));
        // Builds the value with EncodeDate plus EncodeTime and prints it through IncDay by 0, the
        // host routine, StrToDateTime, and StrToDate plus the time. Each must print the same wall
        // clock, and DecodeDate must give the case's date.
        const QString source =
            QStringLiteral("const F = 'yyyy-mm-dd hh:nn:ss.zzz';\n"
                           "var d: TDateTime; y, m, n: Word;\n"
                           "begin\n"
                           "  d := EncodeDate(%1, %2, %3) + EncodeTime(%4, %5, %6, %7);\n"
                           "  WriteLn(FormatDateTime(F, d));\n"
                           "  WriteLn(FormatDateTime(F, IncDay(d, 0)));\n"
                           "  WriteLn(FormatDateTime(F, HostEcho(d)));\n"
                           "  WriteLn(FormatDateTime(F, StrToDateTime('%8')));\n"
                           "  WriteLn(FormatDateTime(F, StrToDate('%9') + EncodeTime(%4, %5, %6, %7)));\n"
                           "  DecodeDate(d, y, m, n);\n"
                           "  WriteLn(y, '-', m, '-', n);\n"
                           "end.")
                .arg(c.date.year())
                .arg(c.date.month())
                .arg(c.date.day())
                .arg(c.time.hour())
                .arg(c.time.minute())
                .arg(c.time.second())
                .arg(c.time.msec())
                .arg(Text(c.date, c.time), c.date.toString(QStringLiteral("yyyy-MM-dd")));
        const ScriptRun run = host.run(source);
        ASSERT_TRUE(run.compiled) << run.errors.toStdString();
        EXPECT_EQ(run.exceptionMessage, QString());
        const QString line = Text(c.date, c.time) + QLatin1Char('\n');
        // Five identical lines, one per path, then the decoded date; WriteLn prints the Word parts
        // without zero padding.
        EXPECT_EQ(run.output,
                  line + line + line + line + line +
                      QStringLiteral("%1-%2-%3\n").arg(c.date.year()).arg(c.date.month()).arg(c.date.day()));
        ExpectWallClock(seen, c, "host routine");
    });
}
