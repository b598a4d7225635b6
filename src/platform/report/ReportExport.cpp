/*
 * Writes a prepared report as PDF, as one picture per page, or as CSV, plain text, HTML or an
 * Excel workbook. PDF and pictures repaint the pages through PaintPage. CSV, text and Excel keep
 * only the text runs, which RowsOf groups into rows by their top edge and orders by their left
 * edge. HTML rebuilds each page from SVG for graphics and positioned boxes for text. Write
 * failures become EReportError naming the file.
 */
#include "platform/report/ReportExport.h"

#include "platform/gui/FontSubstitutions.h"
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr double RowTolerance = 1.0; // millimetres: runs whose tops differ less share a row

// One text run in a row: X is its left edge in millimetres, used to order the runs and to place
// columns.
struct Cell
{
    double X;
    QString Text;
};
using Row = std::vector<Cell>;

// The text runs of a page grouped into rows from top to bottom, each row left to right.
std::vector<Row> RowsOf(const TPreparedPage& page)
{
    std::vector<const TPrimitive*> runs;
    for (const TPrimitive& p : page.Items)
        if (p.Kind == TPrimitiveKind::Text && !p.Text.isEmpty())
            runs.push_back(&p);
    // The stable sort keeps the page's item order for runs with equal tops.
    std::stable_sort(runs.begin(), runs.end(), [](const TPrimitive* a, const TPrimitive* b) {
        return a->Bounds.top() < b->Bounds.top();
    });
    std::vector<Row> rows;
    double rowTop = -1e9;
    for (const TPrimitive* p : runs) {
        // A run opens a new row when its top lies more than RowTolerance below the first run of
        // the current row, not below the previous run: tops 10.0, 10.6 and 11.2 give the rows
        // {10.0, 10.6} and {11.2}.
        if (rows.empty() || p->Bounds.top() - rowTop > RowTolerance) {
            rows.emplace_back();
            rowTop = p->Bounds.top();
        }
        rows.back().push_back({p->Bounds.left(), p->Text});
    }
    for (Row& r : rows)
        std::stable_sort(r.begin(), r.end(), [](const Cell& a, const Cell& b) { return a.X < b.X; });
    return rows;
}

void WriteFile(const QString& fileName, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EReportError(QStringLiteral("export %1 cannot be written: %2").arg(fileName, f.errorString()));
}

QString CsvField(const QString& text)
{
    // Only text holding the separator, a quote or a line break is quoted, and inner quotes are
    // doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Display columns: CJK and other wide characters take two.
int TextWidth(const QString& s)
{
    // Every UTF-16 unit at or above U+1100 counts as two columns, and every other unit as one.
    int w = 0;
    for (QChar c : s)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return w;
}

QString HtmlEscape(const QString& s)
{
    return s.toHtmlEscaped();
}

QString CssColor(QRgb c)
{
    // Alpha is scaled to CSS's range of 0 to 1: 255 gives 1, and 128 gives about 0.5.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(qRed(c))
        .arg(qGreen(c))
        .arg(qBlue(c))
        .arg(qAlpha(c) / 255.0);
}

} // namespace

TFamilyMap PdfFamilyMap(const TPreparedReport& report)
{
    // Keyed by family and boldness only, so italic and underline fonts share the mapping of their
    // family and weight.
    QHash<QString, QString> families;
    for (const TPreparedFont& f : report.Fonts) {
        const QString key = f.Family + QLatin1Char('|') + QString::number(int(f.Bold));
        // Each distinct family and weight is resolved once here, not once for every text item
        // painted.
        if (!families.contains(key))
            families.insert(key, gui::TextExtractableFamily(f.Family, f.Bold));
    }
    return [families](const TPreparedFont& f) {
        // Fonts missing from the map keep their own family.
        return families.value(f.Family + QLatin1Char('|') + QString::number(int(f.Bold)), f.Family);
    };
}

void ExportPdf(const TPreparedReport& report, const QString& fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(report.Name);
    writer.setCreator(QStringLiteral("Ozy report"));
    // With no margins the painter's origin is the page's top left corner, which PaintPage expects.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    auto pageSize = [](const TPreparedPage& p) {
        return QPageSize(QSizeF(p.Width, p.Height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    // The first page's size is set before painting begins, and later pages set theirs before
    // newPage, so pages of mixed sizes each keep their own.
    if (!report.Pages.empty())
        writer.setPageSize(pageSize(report.Pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EReportError(QStringLiteral("export %1 cannot be written").arg(fileName));
    // Device pixels per millimetre at the writer's resolution; PaintPage scales fonts by the
    // device's dpi, so text keeps its size in points.
    const double pxPerMm = writer.resolution() / 25.4;
    const TFamilyMap familyMap = PdfFamilyMap(report);
    for (int i = 0; i < report.PageCount(); ++i) {
        if (i > 0) {
            writer.setPageSize(pageSize(report.Pages[std::size_t(i)]));
            writer.newPage();
        }
        PaintPage(painter, report, i, pxPerMm, familyMap);
    }
    painter.end();
    // A file missing after painting is taken as a failed write.
    if (!QFileInfo::exists(fileName))
        throw EReportError(QStringLiteral("export %1 cannot be written").arg(fileName));
}

bool ImageFormatAvailable(const QByteArray& format)
{
    // The format is compared in lower case, as QImageWriter lists its formats.
    return QImageWriter::supportedImageFormats().contains(format.toLower());
}

QStringList ExportImages(const TPreparedReport& report, const QString& fileName, const QByteArray& format,
                         int dotsPerInch)
{
    if (!ImageFormatAvailable(format))
        throw EReportError(QStringLiteral("export %1: the picture format %2 is not available")
                               .arg(fileName, QString::fromLatin1(format)));
    if (dotsPerInch < 10 || dotsPerInch > 1200)
        throw EReportError(
            QStringLiteral("export %1: %2 dots per inch is out of range").arg(fileName).arg(dotsPerInch));
    QStringList files;
    const QFileInfo info(fileName);
    const double pxPerMm = dotsPerInch / 25.4;
    for (int i = 0; i < report.PageCount(); ++i) {
        const TPreparedPage& page = report.Pages[std::size_t(i)];
        // Sizes round up so the page is never cut off: A4's 210 mm at 150 dpi is 1240.2 pixels, so
        // 1241.
        QImage image(int(std::ceil(page.Width * pxPerMm)), int(std::ceil(page.Height * pxPerMm)),
                     QImage::Format_RGB32);
        // The resolution stored in the picture, in dots per metre: 150 dpi gives 5906.
        const int dpm = int(std::lround(dotsPerInch / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        // RGB32 has no alpha and a new QImage is not cleared, so the page is filled white before
        // painting.
        image.fill(Qt::white);
        {
            // The painter's scope ends it before the image is written.
            QPainter painter(&image);
            PaintPage(painter, report, i, pxPerMm);
        }
        // A single page keeps the given name; with several, the page number goes before the
        // suffix, so report.png becomes report-1.png, report-2.png and so on.
        const QString name = report.PageCount() == 1
                                 ? fileName
                                 : info.path() + QLatin1Char('/') + info.completeBaseName() +
                                       QStringLiteral("-%1.").arg(i + 1) + info.suffix();
        QImageWriter writer(name, format);
        if (!writer.write(image))
            throw EReportError(
                QStringLiteral("export %1 cannot be written: %2").arg(name, writer.errorString()));
        files << name;
    }
    return files;
}

QString ReportToCsv(const TPreparedReport& report)
{
    QString out;
    // The rows of all pages follow one another with no page break, their fields separated by
    // semicolons.
    for (const TPreparedPage& page : report.Pages)
        for (const Row& row : RowsOf(page)) {
            QStringList cells;
            for (const Cell& c : row)
                cells << CsvField(c.Text);
            out += cells.join(QLatin1Char(';')) + QLatin1Char('\n');
        }
    return out;
}

QString ReportToText(const TPreparedReport& report)
{
    constexpr double MmPerColumn = 2.0; // about one narrow letter at the default size
    QString out;
    for (int i = 0; i < report.PageCount(); ++i) {
        // A form feed separates pages.
        if (i > 0)
            out += QLatin1Char('\f');
        for (const Row& row : RowsOf(report.Pages[std::size_t(i)])) {
            QString line;
            int width = 0;
            for (const Cell& c : row) {
                // Runs are placed on a grid of 2 mm columns: a left edge at 10 mm starts column 5.
                const int column = int(std::lround(c.X / MmPerColumn));
                const QString text = QString(c.Text).replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (width > 0 || column > 0) {
                    // Pads to the run's column but puts at least one space after earlier text, so
                    // overlapping runs stay apart: "abc" at column 5 ends at width 8, and a run
                    // meant for column 7 starts one space later, at 9.
                    const int pad = std::max(width > 0 ? 1 : 0, column - width);
                    line += QString(pad, QLatin1Char(' '));
                    width += pad;
                }
                line += text;
                width += TextWidth(text);
            }
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

QString ReportToHtml(const TPreparedReport& report)
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                 "<style>.page{position:relative;background:#fff;margin:8px auto;"
                                 "box-shadow:0 0 4px #888;overflow:hidden}"
                                 ".t{position:absolute;white-space:pre;margin:0}</style></head>\n"
                                 "<body style=\"background:#ddd\">\n")
                      .arg(HtmlEscape(report.Name));
    for (const TPreparedPage& page : report.Pages) {
        out += QStringLiteral("<div class=\"page\" style=\"width:%1mm;height:%2mm\">\n")
                   .arg(page.Width)
                   .arg(page.Height);
        // The viewBox spans the page in millimetres, so the SVG uses the report's own coordinates.
        out += QStringLiteral("<svg width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\" "
                              "style=\"position:absolute;left:0;top:0\">\n")
                   .arg(page.Width)
                   .arg(page.Height);
        // Lines, rectangles and images go into the SVG; pictures are embedded as base64 PNG data,
        // so the page needs no separate files.
        for (const TPrimitive& p : page.Items) {
            if (p.Kind == TPrimitiveKind::Line)
                out +=
                    QStringLiteral(
                        "<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n")
                        .arg(p.Bounds.left())
                        .arg(p.Bounds.top())
                        .arg(p.Bounds.right())
                        .arg(p.Bounds.bottom())
                        .arg(CssColor(p.Color))
                        .arg(p.PenWidth);
            else if (p.Kind == TPrimitiveKind::Rect)
                out +=
                    QStringLiteral(
                        "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"%6\" "
                        "stroke-width=\"%7\"/>\n")
                        .arg(p.Bounds.x())
                        .arg(p.Bounds.y())
                        .arg(p.Bounds.width())
                        .arg(p.Bounds.height())
                        .arg(qAlpha(p.Fill) ? CssColor(p.Fill) : QStringLiteral("none"))
                        .arg(p.PenWidth > 0 && qAlpha(p.Color) ? CssColor(p.Color) : QStringLiteral("none"))
                        .arg(p.PenWidth);
            else if (p.Kind == TPrimitiveKind::Image)
                out += QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                      "preserveAspectRatio=\"none\" href=\"data:image/png;base64,%5\"/>\n")
                           .arg(p.Bounds.x())
                           .arg(p.Bounds.y())
                           .arg(p.Bounds.width())
                           .arg(p.Bounds.height())
                           .arg(QString::fromLatin1(report.Images[std::size_t(p.Image)].toBase64()));
        }
        out += QStringLiteral("</svg>\n");
        // Text comes after the SVG, so it is drawn above the lines, rectangles and images.
        for (const TPrimitive& p : page.Items) {
            if (p.Kind != TPrimitiveKind::Text)
                continue;
            const TPreparedFont& f = report.Fonts[std::size_t(p.Font)];
            // white-space:pre keeps the runs' line breaks, and line-height spaces the lines by
            // LineHeight as the report does.
            out +=
                QStringLiteral("<div class=\"t\" style=\"left:%1mm;top:%2mm;width:%3mm;line-height:%4mm;"
                               "font-family:'%5';font-size:%6pt;color:%7;text-align:%8%9%10%11\">%12</div>\n")
                    .arg(p.Bounds.x())
                    .arg(p.Bounds.y())
                    .arg(p.Bounds.width())
                    .arg(p.LineHeight)
                    .arg(HtmlEscape(f.Family))
                    .arg(f.SizePt)
                    .arg(CssColor(p.Color))
                    .arg(p.Align == Qt::AlignRight     ? QStringLiteral("right")
                         : p.Align == Qt::AlignHCenter ? QStringLiteral("center")
                                                       : QStringLiteral("left"))
                    .arg(f.Bold ? QStringLiteral(";font-weight:bold") : QString())
                    .arg(f.Italic ? QStringLiteral(";font-style:italic") : QString())
                    .arg(f.Underline ? QStringLiteral(";text-decoration:underline") : QString())
                    .arg(HtmlEscape(p.Text));
        }
        out += QStringLiteral("</div>\n");
    }
    out += QStringLiteral("</body></html>\n");
    return out;
}

void ExportCsv(const TPreparedReport& report, const QString& fileName)
{
    WriteFile(fileName, ReportToCsv(report).toUtf8());
}

void ExportText(const TPreparedReport& report, const QString& fileName)
{
    WriteFile(fileName, ReportToText(report).toUtf8());
}

void ExportHtml(const TPreparedReport& report, const QString& fileName)
{
    WriteFile(fileName, ReportToHtml(report).toUtf8());
}

void ExportXlsx(const TPreparedReport& report, const QString& fileName)
{
    // Columns: the distinct left edges of all text runs, to the millimetre.
    QMap<int, int> columns;
    for (const TPreparedPage& page : report.Pages)
        for (const Row& row : RowsOf(page))
            for (const Cell& c : row)
                columns.insert(int(std::lround(c.X)), 0);
    // Numbers the distinct edges from left to right, since QMap keeps its keys in ascending order:
    // edges 10, 40 and 95 become columns 0, 1 and 2.
    int index = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        it.value() = index++;

    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* workbook = workbook_new(path.constData());
    if (!workbook)
        throw EReportError(QStringLiteral("export %1 cannot be written").arg(fileName));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // A number is an optional minus, an integer part of up to 15 digits with no leading zero, and
    // an optional fraction; "007", "1,5" and "+3" stay text.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
    lxw_row_t rowIndex = 0;
    // All pages go into one sheet, their rows one after another.
    for (const TPreparedPage& page : report.Pages)
        for (const Row& row : RowsOf(page)) {
            for (const Cell& c : row) {
                const lxw_col_t col = lxw_col_t(columns.value(int(std::lround(c.X))));
                if (number.match(c.Text).hasMatch()) {
                    worksheet_write_number(sheet, rowIndex, col, c.Text.toDouble(), nullptr);
                } else {
                    const QByteArray utf8 = c.Text.toUtf8();
                    worksheet_write_string(sheet, rowIndex, col, utf8.constData(), nullptr);
                }
            }
            ++rowIndex;
        }
    // Widths follow the distance to the next column (about 2 mm per character).
    const QList<int> lefts = columns.keys();
    // The last column keeps its default width, and the others are at least 4: edges 10 and 40 give
    // 15, and edges 10 and 14 give 4.
    for (int i = 0; i + 1 < lefts.size(); ++i)
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i),
                             std::max(4.0, (lefts[i + 1] - lefts[i]) / 2.0), nullptr);
    // The file is written when the workbook closes, so failures of the write itself show up here.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw EReportError(QStringLiteral("export %1 cannot be written").arg(fileName));
}

} // namespace report
