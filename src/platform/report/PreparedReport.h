#pragma once
// A prepared report: pages of positioned primitives (text, lines, rectangles, images) in
// millimetres from the page's top left. The server sends it as a stream, the client
// previews, prints and exports it; every output paints the same primitives.

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;
class QPainter;

namespace report {

struct TPreparedFont
{
    QString Family;
    double SizePt = 9.75;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const TPreparedFont&) const = default;
};

enum class TPrimitiveKind : quint8 { Text = 1, Line = 2, Rect = 3, Image = 4 };

struct TPrimitive
{
    TPrimitiveKind Kind = TPrimitiveKind::Text;
    // Text: the block of its lines; Rect and Image: the box; Line: from top left to bottom right.
    QRectF Bounds;
    QRgb Color = 0xff000000; // text, line and border colour
    QRgb Fill = 0;           // rectangles; 0 is no fill
    double PenWidth = 0;     // lines and borders, millimetres
    int Font = 0;            // index into Fonts
    int Align = 0;           // Qt::AlignLeft, AlignHCenter or AlignRight
    double LineHeight = 0;   // text: distance between lines
    int Image = -1;          // index into Images
    QString Text;            // text: the lines as laid out, separated by '\n'
    bool operator==(const TPrimitive&) const = default;
};

struct TPreparedPage
{
    double Width = 210;
    double Height = 297;
    std::vector<TPrimitive> Items;
    bool operator==(const TPreparedPage&) const = default;
};

class TPreparedReport
{
public:
    QString Name;
    std::vector<TPreparedFont> Fonts;
    std::vector<QByteArray> Images; // PNG data
    std::vector<TPreparedPage> Pages;

    int PageCount() const { return int(Pages.size()); }
    int AddFont(const TPreparedFont& font);
    int AddImage(const QByteArray& png);
    bool operator==(const TPreparedReport&) const = default;

    // The stream format of docs/report-format.md, version 1.
    static constexpr quint32 StreamVersion = 1;
    QByteArray SaveToBytes() const;
    void SaveToStream(QIODevice& device) const;
    // Strict and bounded: a truncated, damaged or other-version stream raises EReportError
    // naming the place (page, item, byte offset).
    static TPreparedReport LoadFromBytes(const QByteArray& data);
    static TPreparedReport LoadFromStream(QIODevice& device);
};

// The family a font is drawn with; without one, the font's own family.
using TFamilyMap = std::function<QString(const TPreparedFont&)>;

// Paints one page onto any painter (preview, printer, PDF, picture) at a scale of
// pixelsPerMm device pixels per millimetre, the page's top left at the painter's origin.
void PaintPage(QPainter& painter, const TPreparedReport& report, int pageIndex, double pixelsPerMm,
               const TFamilyMap& familyMap = {});

} // namespace report
