/*
 * Turns a prepared report into a little-endian binary stream and back, and paints one of its pages
 * with a QPainter. Writer appends fixed-width integers, the raw bits of doubles and byte strings
 * with a 32-bit length prefix. Reader consumes the same shapes, checks every read against the
 * bytes left, and throws EReportError naming the current place and offset. SaveToBytes and
 * LoadFromBytes walk the fields in the same order, so a change to one needs the matching change in
 * the other. The loader also checks each text item's font index and each image item's image index
 * against the tables, and PaintPage relies on that when it indexes them.
 */
#include "platform/report/PreparedReport.h"

#include "platform/report/ReportTemplate.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace report {

namespace {

// The four bytes every stream starts with; LoadFromBytes compares them before it reads anything
// else.
constexpr char Magic[4] = {'O', 'Z', 'R', 'P'};
// Upper bounds on the page count and on the font, image and item counts, checked in Reader::Count
// before any vector is reserved.
constexpr quint32 MaxPages = 1000000;
constexpr quint32 MaxCount = 10000000;

// An append-only encoder into m_out; every number is written little-endian whatever the host's
// byte order.
class Writer
{
public:
    void U8(quint8 v) { m_out.append(char(v)); }
    void U32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
    }
    // The double's bit pattern is copied whole, so the exact value, sign and fraction included,
    // comes back on load.
    void F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_out.append(b, 8);
    }
    // A 32-bit length, then the bytes as they are; Str sends UTF-8 through here, so a string's
    // prefix counts bytes, not characters.
    void Bytes(const QByteArray& b)
    {
        U32(quint32(b.size()));
        m_out.append(b);
    }
    void Str(const QString& s) { Bytes(s.toUtf8()); }
    // x, y, width and height as four doubles: 32 bytes, the size Reader::Rect reads back.
    void Rect(const QRectF& r)
    {
        F64(r.x());
        F64(r.y());
        F64(r.width());
        F64(r.height());
    }
    QByteArray m_out;
};

// A cursor over a byte array it does not own, so the array must outlive the Reader; m_place names
// the part being read and serves only the error messages.
class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    // Every read failure ends here; the offset is where the failed read began, since no read
    // advances m_pos before its checks pass.
    [[noreturn]] void Fail(const QString& what) const
    {
        throw EReportError(QStringLiteral("prepared report: %1 (%2, byte %3)").arg(what, m_place).arg(m_pos));
    }
    void Need(qsizetype n)
    {
        // Compares against the bytes left rather than computing m_pos + n, so a huge n cannot
        // overflow the sum.
        if (n < 0 || m_data.size() - m_pos < n)
            Fail(QStringLiteral("the stream is truncated"));
    }
    quint8 U8()
    {
        Need(1);
        return quint8(m_data[m_pos++]);
    }
    quint32 U32()
    {
        Need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    // The bounds default to plus or minus a million, and callers narrow them, such as 0.1 to 1000
    // for a font size; NaN and infinities fail before the range test.
    double F64(double lo = -1e6, double hi = 1e6)
    {
        Need(8);
        const quint64 bits = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
        double v;
        std::memcpy(&v, &bits, 8);
        if (!std::isfinite(v) || v < lo || v > hi)
            Fail(QStringLiteral("a number out of range"));
        m_pos += 8;
        return v;
    }
    QByteArray Bytes()
    {
        const quint32 n = U32();
        Need(qsizetype(n));
        QByteArray b = m_data.mid(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return b;
    }
    QString Str() { return QString::fromUtf8(Bytes()); }
    QRectF Rect()
    {
        const double x = F64(), y = F64(), w = F64(-1e6, 1e6), h = F64(-1e6, 1e6);
        return QRectF(x, y, w, h);
    }
    // A count that the rest of the stream can hold (each element takes at least minBytes).
    quint32 Count(quint32 limit, qsizetype minBytes)
    {
        // Rejects a count whose elements could not fit in the bytes left: with 100 bytes left and
        // minBytes 37, at most 2 pass. A damaged stream therefore cannot make the reserve calls
        // allocate for counts it merely claims.
        const quint32 n = U32();
        if (n > limit || qsizetype(n) * minBytes > m_data.size() - m_pos)
            Fail(QStringLiteral("the stream is truncated: a count of %1 that the rest cannot hold").arg(n));
        return n;
    }
    void Place(const QString& p) { m_place = p; }
    bool AtEnd() const { return m_pos == m_data.size(); }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    QString m_place = QStringLiteral("header");
};

} // namespace

// Returns the index of an equal font already in the table, or else appends the font; the linear
// search keeps one entry per distinct font, and earlier indexes never move.
int TPreparedReport::AddFont(const TPreparedFont& font)
{
    for (std::size_t i = 0; i < Fonts.size(); ++i)
        if (Fonts[i] == font)
            return int(i);
    Fonts.push_back(font);
    return int(Fonts.size()) - 1;
}

// Works like AddFont for PNG data compared byte for byte, so identical pictures share one entry.
int TPreparedReport::AddImage(const QByteArray& png)
{
    for (std::size_t i = 0; i < Images.size(); ++i)
        if (Images[i] == png)
            return int(i);
    Images.push_back(png);
    return int(Images.size()) - 1;
}

// The layout is mark, version, name, font table, image table, then each page's size and items;
// each item is its kind byte and bounds, followed by a payload that depends on the kind.
QByteArray TPreparedReport::SaveToBytes() const
{
    Writer w;
    w.m_out.append(Magic, 4);
    w.U32(StreamVersion);
    w.Str(Name);
    w.U32(quint32(Fonts.size()));
    for (const TPreparedFont& f : Fonts) {
        w.Str(f.Family);
        w.F64(f.SizePt);
        // Bold, italic and underline are packed into bits 1, 2 and 4; the loader rejects any value
        // above 7.
        w.U8(quint8((f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0)));
    }
    w.U32(quint32(Images.size()));
    for (const QByteArray& png : Images)
        w.Bytes(png);
    w.U32(quint32(Pages.size()));
    for (const TPreparedPage& p : Pages) {
        w.F64(p.Width);
        w.F64(p.Height);
        w.U32(quint32(p.Items.size()));
        for (const TPrimitive& item : p.Items) {
            w.U8(quint8(item.Kind));
            w.Rect(item.Bounds);
            // The field order for each kind must match the switch in LoadFromBytes exactly.
            switch (item.Kind) {
            case TPrimitiveKind::Text:
                w.U32(quint32(item.Font));
                w.U32(item.Color);
                w.U8(quint8(item.Align));
                w.F64(item.LineHeight);
                w.Str(item.Text);
                break;
            case TPrimitiveKind::Line:
                w.F64(item.PenWidth);
                w.U32(item.Color);
                break;
            case TPrimitiveKind::Rect:
                w.F64(item.PenWidth);
                w.U32(item.Color);
                w.U32(item.Fill);
                break;
            case TPrimitiveKind::Image:
                w.U32(quint32(item.Image));
                break;
            }
        }
    }
    return w.m_out;
}

void TPreparedReport::SaveToStream(QIODevice& device) const
{
    const QByteArray bytes = SaveToBytes();
    // A short write throws, naming the report and the device's error; bytes already written stay
    // on the device.
    if (device.write(bytes) != bytes.size())
        throw EReportError(
            QStringLiteral("prepared report %1 cannot be written: %2").arg(Name, device.errorString()));
}

TPreparedReport TPreparedReport::LoadFromBytes(const QByteArray& data)
{
    Reader r(data);
    // The mark is checked on the raw data before the Reader consumes it, so a foreign file fails
    // with this message rather than with a truncation error.
    if (data.size() < 4 || std::memcmp(data.constData(), Magic, 4) != 0)
        r.Fail(QStringLiteral("not a prepared report (no OZRP mark)"));
    r.Need(4);
    // Skips the four mark bytes that were just compared.
    for (int i = 0; i < 4; ++i)
        r.U8();
    const quint32 version = r.U32();
    // Only the exact version is accepted; no other layout is read.
    if (version != StreamVersion)
        r.Fail(QStringLiteral("version %1 is not supported (this program reads version %2)")
                   .arg(version)
                   .arg(StreamVersion));
    TPreparedReport rep;
    rep.Name = r.Str();
    r.Place(QStringLiteral("font table"));
    // A font takes at least 13 bytes: 4 for an empty family's length, 8 for the size and 1 for the
    // flags.
    const quint32 fonts = r.Count(MaxCount, 13);
    for (quint32 i = 0; i < fonts; ++i) {
        r.Place(QStringLiteral("font %1").arg(i));
        TPreparedFont f;
        f.Family = r.Str();
        f.SizePt = r.F64(0.1, 1000);
        const quint8 flags = r.U8();
        if (flags > 7)
            r.Fail(QStringLiteral("unknown font flags %1").arg(flags));
        f.Bold = flags & 1, f.Italic = flags & 2, f.Underline = flags & 4;
        rep.Fonts.push_back(f);
    }
    r.Place(QStringLiteral("image table"));
    // An image takes at least its 4-byte length prefix.
    const quint32 images = r.Count(MaxCount, 4);
    for (quint32 i = 0; i < images; ++i) {
        r.Place(QStringLiteral("image %1").arg(i));
        rep.Images.push_back(r.Bytes());
    }
    r.Place(QStringLiteral("page table"));
    // A page takes at least 20 bytes: its width, its height and its item count.
    const quint32 pages = r.Count(MaxPages, 20);
    rep.Pages.reserve(pages);
    for (quint32 pi = 0; pi < pages; ++pi) {
        // Page and item numbers in messages count from 1; font and image numbers count from 0, as
        // their indexes do.
        r.Place(QStringLiteral("page %1").arg(pi + 1));
        TPreparedPage page;
        page.Width = r.F64(1, 10000);
        page.Height = r.F64(1, 10000);
        // The smallest item is an image: 1 kind byte, 32 bytes of bounds and a 4-byte index, 37
        // bytes in all.
        const quint32 items = r.Count(MaxCount, 37);
        page.Items.reserve(items);
        for (quint32 ii = 0; ii < items; ++ii) {
            r.Place(QStringLiteral("page %1, item %2").arg(pi + 1).arg(ii + 1));
            TPrimitive item;
            const quint8 kind = r.U8();
            // Kinds 1 to 4 are the values of TPrimitiveKind; any other value would match no case
            // below, and its payload would not be read.
            if (kind < 1 || kind > 4)
                r.Fail(QStringLiteral("unknown primitive kind %1").arg(kind));
            item.Kind = TPrimitiveKind(kind);
            item.Bounds = r.Rect();
            switch (item.Kind) {
            case TPrimitiveKind::Text:
                item.Font = int(r.U32());
                // Font indexes refer to the table read above, which is why fonts come before pages
                // in the stream.
                if (quint32(item.Font) >= fonts)
                    r.Fail(QStringLiteral("font %1 is not in the font table").arg(quint32(item.Font)));
                item.Color = r.U32();
                item.Align = r.U8();
                // Only the three horizontal alignments are accepted; PaintPage adds the vertical
                // flag when it draws.
                if (item.Align != Qt::AlignLeft && item.Align != Qt::AlignHCenter &&
                    item.Align != Qt::AlignRight)
                    r.Fail(QStringLiteral("unknown alignment %1").arg(item.Align));
                item.LineHeight = r.F64(0, 10000);
                item.Text = r.Str();
                break;
            case TPrimitiveKind::Line:
                item.PenWidth = r.F64(0, 1000);
                item.Color = r.U32();
                break;
            case TPrimitiveKind::Rect:
                item.PenWidth = r.F64(0, 1000);
                item.Color = r.U32();
                item.Fill = r.U32();
                break;
            case TPrimitiveKind::Image:
                item.Image = int(r.U32());
                if (quint32(item.Image) >= images)
                    r.Fail(QStringLiteral("image %1 is not in the image table").arg(quint32(item.Image)));
                break;
            }
            page.Items.push_back(std::move(item));
        }
        rep.Pages.push_back(std::move(page));
    }
    r.Place(QStringLiteral("end"));
    // Bytes left after the last page make the stream invalid, so padding and streams joined
    // together are rejected.
    if (!r.AtEnd())
        r.Fail(QStringLiteral("unexpected bytes after the last page"));
    return rep;
}

TPreparedReport TPreparedReport::LoadFromStream(QIODevice& device)
{
    // Reads everything the device has left and parses it as one stream; an empty read fails on the
    // mark check.
    return LoadFromBytes(device.readAll());
}

void PaintPage(QPainter& painter, const TPreparedReport& report, int pageIndex, double pixelsPerMm,
               const TFamilyMap& familyMap)
{
    // An index outside the pages paints nothing and raises no error.
    if (pageIndex < 0 || pageIndex >= report.PageCount())
        return;
    const TPreparedPage& page = report.Pages[std::size_t(pageIndex)];
    // k converts millimetres to device pixels, and every coordinate below is multiplied by it.
    const double k = pixelsPerMm;
    auto rect = [k](const QRectF& r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    // Point sizes are resolved by the device's resolution; scale them so that a point is
    // always 25.4/72 mm of the page whatever device and zoom.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // For example, a 300 dpi printer at k = 300/25.4 gives fontScale 1, so 10 pt stays 10 pt. A 96
    // dpi preview zoomed twice has k = 7.56 and fontScale 2, so 10 pt is set as 20 pt.
    const double fontScale = k * 25.4 / double(dpi);
    // Holds decoded pictures for this call only, keyed by image index, so an image placed many
    // times is decoded once; a failed decode is kept as a null image too.
    QHash<int, QImage> images;
    // The save and restore around the loop keep the render hints, pen, brush and font set here
    // from reaching the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TPrimitive& item : page.Items) {
        switch (item.Kind) {
        case TPrimitiveKind::Text: {
            const TPreparedFont& pf = report.Fonts[std::size_t(item.Font)];
            QFont font(familyMap ? familyMap(pf) : pf.Family);
            font.setPointSizeF(std::max(0.1, pf.SizePt * fontScale));
            font.setBold(pf.Bold);
            font.setItalic(pf.Italic);
            font.setUnderline(pf.Underline);
            font.setHintingPreference(QFont::PreferNoHinting);
            // Shaping would give digits in Latin runs glyphs outside the character map, and
            // a PDF would then lose them from its text.
            font.setStyleStrategy(QFont::PreferNoShaping);
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(item.Color));
            const QStringList lines = item.Text.split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                // Each line gets its own box, LineHeight tall, stacked down from the top of
                // Bounds: with y = 20 and LineHeight 5, the lines sit at 20, 25 and 30 mm.
                const QRectF line(item.Bounds.x(), item.Bounds.y() + i * item.LineHeight, item.Bounds.width(),
                                  item.LineHeight);
                // Each line is centred vertically in its box, and TextDontClip lets glyphs wider
                // than the box still draw.
                painter.drawText(rect(line),
                                 item.Align | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine,
                                 lines[i]);
            }
            break;
        }
        case TPrimitiveKind::Line:
            // The pen is at least half a device pixel wide, so a zero-width line still shows; flat
            // caps end the stroke exactly at the end points.
            painter.setPen(QPen(QColor::fromRgba(item.Color), std::max(item.PenWidth * k, 0.5), Qt::SolidLine,
                                Qt::FlatCap));
            painter.drawLine(QPointF(item.Bounds.left() * k, item.Bounds.top() * k),
                             QPointF(item.Bounds.right() * k, item.Bounds.bottom() * k));
            break;
        case TPrimitiveKind::Rect:
            // A border is drawn only when it has width and a colour that is not fully transparent.
            if (item.PenWidth > 0 && qAlpha(item.Color) > 0)
                painter.setPen(QPen(QColor::fromRgba(item.Color), std::max(item.PenWidth * k, 0.5)));
            else
                painter.setPen(Qt::NoPen);
            // The fill is likewise skipped when its alpha is zero, which includes the default Fill
            // of 0.
            painter.setBrush(qAlpha(item.Fill) ? QBrush(QColor::fromRgba(item.Fill)) : QBrush(Qt::NoBrush));
            painter.drawRect(rect(item.Bounds));
            painter.setBrush(Qt::NoBrush);
            break;
        case TPrimitiveKind::Image: {
            auto it = images.find(item.Image);
            if (it == images.end())
                it = images.insert(item.Image, QImage::fromData(report.Images[std::size_t(item.Image)]));
            // Data QImage cannot decode is skipped without an error.
            if (!it->isNull())
                painter.drawImage(rect(item.Bounds), *it);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace report
