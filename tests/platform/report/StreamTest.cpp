// The prepared-report stream: round trip, and a strict reader for damaged input.
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportTemplate.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace report;

namespace {

// The sample holds one primitive of each kind, two fonts and one image entry, plus a second page
// with no items. The image bytes are not a real picture; they only need to round trip.
TPreparedReport Sample()
{
    TPreparedReport r;
    r.Name = QStringLiteral("发票.fr3");
    r.Fonts.push_back({QStringLiteral("宋体"), 9.75, false, false, false});
    r.Fonts.push_back({QStringLiteral("黑体"), 14, true, true, true});
    r.Images.push_back(QByteArray("\x89PNG fake", 9));
    TPreparedPage p1;
    TPrimitive text;
    text.Kind = TPrimitiveKind::Text;
    text.Bounds = QRectF(10.5, 20.25, 100, 10);
    // Font 1 and Image 0 are indices into the font and image tables, the references the reader
    // checks.
    text.Font = 1;
    text.Color = 0xff112233;
    text.Align = Qt::AlignRight;
    text.LineHeight = 5;
    text.Text = QStringLiteral("第一行\n第二行");
    p1.Items.push_back(text);
    TPrimitive line;
    line.Kind = TPrimitiveKind::Line;
    line.Bounds = QRectF(QPointF(10, 30), QPointF(200, 30));
    line.PenWidth = 0.3;
    p1.Items.push_back(line);
    TPrimitive rect;
    rect.Kind = TPrimitiveKind::Rect;
    rect.Bounds = QRectF(1, 2, 3, 4);
    rect.PenWidth = 0.2;
    rect.Fill = 0x80ff0000;
    p1.Items.push_back(rect);
    TPrimitive image;
    image.Kind = TPrimitiveKind::Image;
    image.Bounds = QRectF(5, 6, 7, 8);
    image.Image = 0;
    p1.Items.push_back(image);
    r.Pages.push_back(p1);
    r.Pages.push_back(TPreparedPage{297, 210, {}});
    return r;
}

// Returns the reader's message, or an empty string if the bytes loaded without error.
QString LoadError(const QByteArray& bytes)
{
    try {
        TPreparedReport::LoadFromBytes(bytes);
    } catch (const EReportError& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

// operator== compares the whole report. An empty report must also round trip, with zero pages.
TEST(PreparedStream, RoundTripKeepsEveryPrimitive)
{
    const TPreparedReport r = Sample();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    r.SaveToStream(buffer);
    buffer.seek(0);
    EXPECT_EQ(TPreparedReport::LoadFromStream(buffer), r);
    EXPECT_EQ(TPreparedReport::LoadFromBytes(TPreparedReport().SaveToBytes()).PageCount(), 0);
}

TEST(PreparedStream, EveryTruncationIsAnErrorNamingThePlace)
{
    const QByteArray full = Sample().SaveToBytes();
    // Every shorter prefix of the stream, down to zero bytes, must be refused with the common
    // message prefix.
    for (qsizetype n = 0; n < full.size(); ++n) {
        const QString error = LoadError(full.left(n));
        ASSERT_FALSE(error.isEmpty()) << "a stream cut at " << n << " bytes was accepted";
        EXPECT_TRUE(error.startsWith(QStringLiteral("prepared report: "))) << error.toStdString();
    }
    // The place: the second page (20 bytes) is cut in half.
    EXPECT_EQ(LoadError(full.left(full.size() - 10)),
              QStringLiteral("prepared report: the stream is truncated (page 2, byte %1)")
                  .arg(full.size() - 20 + 8));
}

TEST(PreparedStream, DamagedHeadersAndReferencesAreRejected)
{
    const QByteArray full = Sample().SaveToBytes();
    QByteArray otherVersion = full;
    // Bytes 4–7 hold the version as a little-endian 32-bit number. The error is reported at byte
    // 8, just past that field.
    qToLittleEndian<quint32>(2, otherVersion.data() + 4);
    EXPECT_EQ(
        LoadError(otherVersion),
        QStringLiteral(
            "prepared report: version 2 is not supported (this program reads version 1) (header, byte 8)"));
    QByteArray notOurs = full;
    // A changed first byte no longer matches the stream's signature.
    notOurs[0] = 'X';
    EXPECT_TRUE(LoadError(notOurs).contains(QStringLiteral("not a prepared report")));
    // A single extra byte after the last page is an error, not ignored.
    EXPECT_TRUE(LoadError(full + "x").contains(QStringLiteral("unexpected bytes after the last page")));

    // A text naming a font that is not in the table.
    TPreparedReport badFont = Sample();
    // Font 7 is outside the two-entry font table. The place is reported counting from 1, as page
    // 1, item 1.
    badFont.Pages[0].Items[0].Font = 7;
    EXPECT_TRUE(LoadError(badFont.SaveToBytes()).contains(QStringLiteral("page 1, item 1")));
    TPreparedReport badImage = Sample();
    // Items[3] is the image primitive, and the image table has only one entry.
    badImage.Pages[0].Items[3].Image = 3;
    EXPECT_TRUE(
        LoadError(badImage.SaveToBytes()).contains(QStringLiteral("image 3 is not in the image table")));
    // A huge page count in a short stream is refused before anything is allocated.
    QByteArray hugeCount = TPreparedReport().SaveToBytes();
    // The last four bytes of an empty report's stream are its page count. 900000 pages with no
    // page data must be refused by the count check.
    qToLittleEndian<quint32>(900000, hugeCount.data() + hugeCount.size() - 4);
    EXPECT_TRUE(LoadError(hugeCount).contains(QStringLiteral("a count of 900000")));
}
