/*
 * Writes a grid's rows to xlsx, tab-separated text, HTML or XML files. Every writer reads the same
 * IExportSource: first column captions, widths and alignment, then RowCount rows. Each row has
 * display texts, optional typed values, a kind (data, group, group summary or footer) and an
 * outline level. TItemModelExportSource adapts a QAbstractItemModel by flattening its tree into
 * that row list, with any footer last. The text, HTML and XML writers build the whole file in
 * memory and pass it to WriteWhole, while the spreadsheet writer leaves the writing to the xlsx
 * library at workbook close.
 */
#include "platform/gui/GridExport.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/Decimal.h"
#include "platform/rtl/Variant.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

namespace gui {

// ---------------------------------------------------------------------------------------------
// Item model source

TItemModelExportSource::TItemModelExportSource(const QAbstractItemModel* model, QString caption)
    : m_model(model), m_caption(std::move(caption))
{
}

int TItemModelExportSource::ColumnCount() const
{
    // A null model gives no columns.
    return m_model ? m_model->columnCount() : 0;
}

TExportColumn TItemModelExportSource::Column(int column) const
{
    TExportColumn c;
    if (!m_model)
        return c;
    c.Caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QVariant align = m_model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    if (align.isValid())
        c.Alignment = Qt::Alignment(align.toInt());
    // Columns past the end of m_widths keep TExportColumn's default width.
    if (column < int(m_widths.size()))
        c.Width = m_widths[std::size_t(column)];
    return c;
}

// A depth-first walk: each row is listed before its children, which get level + 1, so a group row
// sits directly above the rows it holds. Only the column-0 index is stored.
void TItemModelExportSource::Collect(const QModelIndex& parent, int level) const
{
    const int rows = m_model->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = m_model->index(r, 0, parent);
        const bool group = m_model->hasChildren(index);
        m_rows.push_back({QPersistentModelIndex(index), level, group});
        if (group)
            Collect(index, level + 1);
    }
}

int TItemModelExportSource::RowCount() const
{
    // The flat list is built on the first call and reused on every call after that.
    if (!m_walked && m_model) {
        Collect(QModelIndex(), 0);
        m_walked = true;
    }
    // The footer, when set, is one extra row after the model rows.
    return int(m_rows.size()) + (m_footer.isEmpty() ? 0 : 1);
}

TExportRow TItemModelExportSource::Row(int row) const
{
    TExportRow out;
    // Called for its side effect, which is to build the row list if nothing has asked for the
    // count yet.
    RowCount();
    // The index just past the model rows is the footer. Its texts are padded with empty strings up
    // to the column count, and each gets an empty value.
    if (row == int(m_rows.size())) {
        out.Kind = TExportRowKind::Footer;
        out.Texts = m_footer;
        while (out.Texts.size() < ColumnCount())
            out.Texts.append(QString());
        for (int c = 0; c < out.Texts.size(); ++c)
            out.Values.append(QVariant());
        return out;
    }
    const Place& place = m_rows[std::size_t(row)];
    out.Kind = place.group ? TExportRowKind::Group : TExportRowKind::Data;
    out.Level = place.level;
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    for (int c = 0; c < ColumnCount(); ++c) {
        // Each cell is the sibling of the stored column-0 index in the same row.
        const QModelIndex cell = place.index.sibling(place.index.row(), c);
        const QString text = m_model->data(cell, Qt::DisplayRole).toString();
        out.Texts.append(text);
        // A value only where the text shows one: a masked or empty cell exports its text.
        out.Values.append(text.contains(digit) ? m_model->data(cell, Qt::EditRole) : QVariant());
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

namespace {

[[noreturn]] void Fail(const QString& fileName, const QString& reason)
{
    throw EGridExportError(QStringLiteral("Cannot write %1: %2").arg(fileName, reason));
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed export
// leaves any existing file as it was. A failure to open or commit throws EGridExportError with the
// system's reason.
void WriteWhole(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        Fail(fileName, file.errorString());
    file.write(bytes);
    if (!file.commit())
        Fail(fileName, file.errorString());
}

QString CellText(const TExportRow& row, int column)
{
    // QList::value gives an empty string for a column the row has no text for.
    return row.Texts.value(column);
}

bool IsNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    const int type = rtl::VarType(v);
    // Booleans are excluded so that a check box value is never written as 0 or 1.
    return type != rtl::varBoolean && rtl::VarIsNumeric(v);
}

bool IsBoolean(const QVariant& v)
{
    return v.isValid() && !v.isNull() && rtl::VarType(v) == rtl::varBoolean;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Spreadsheet

namespace {

// Writes one worksheet: a bold grey header row frozen at the top, then one spreadsheet row per
// source row, with outline levels for groups. Each cell becomes a Boolean, number, date or string.
// The writer holds the workbook and the formats it adds, and the destructor closes a workbook that
// Run left open because it threw.
class XlsxWriter
{
public:
    XlsxWriter(const IExportSource& source, const QString& fileName, const TExportOptions& options)
        : m_source(source), m_fileName(fileName), m_options(options)
    {
    }

    void Run()
    {
        const QByteArray path = QFile::encodeName(m_fileName);
        lxw_workbook_options wbOptions = {};
        // Not in constant-memory mode, so the library keeps the whole sheet in memory until close.
        wbOptions.constant_memory = LXW_FALSE;
        m_book = workbook_new_opt(path.constData(), &wbOptions);
        if (!m_book)
            Fail(m_fileName, QStringLiteral("cannot create the workbook"));
        m_sheet = workbook_add_worksheet(m_book, Utf8(SheetName()));
        // The +/- of a group sits on its group row, above the records it holds.
        worksheet_outline_settings(m_sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        format_set_bg_color(m_header, 0xD9D9D9);
        format_set_border(m_header, LXW_BORDER_THIN);
        m_group = workbook_add_format(m_book);
        format_set_bold(m_group);
        m_dateTime = workbook_add_format(m_book);
        format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-mm-dd");

        const int columns = m_source.ColumnCount();
        for (int c = 0; c < columns; ++c) {
            const TExportColumn column = m_source.Column(c);
            // Widths are pixels turned into character units at 7 pixels per character, with a
            // minimum of 8 pixels: 70 pixels gives 10.
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), std::max(column.Width, 8) / 7.0,
                                 nullptr);
            worksheet_write_string(m_sheet, 0, lxw_col_t(c), Utf8(column.Caption), m_header);
        }
        // Row 0 is the header, so source rows start at spreadsheet row 1 and the freeze keeps the
        // header in view.
        worksheet_freeze_panes(m_sheet, 1, 0);

        const int rows = m_source.RowCount();
        for (int r = 0; r < rows; ++r) {
            const TExportRow row = m_source.Row(r);
            const lxw_row_t at = lxw_row_t(r + 1);
            // The spreadsheet allows outline levels 0 to 7, so deeper levels are clamped to 7.
            const int level = std::clamp(row.Level, 0, 7);
            if (level > 0 || row.Kind == TExportRowKind::Group) {
                lxw_row_col_options opt = {};
                opt.level = uint8_t(level);
                // In a collapsed export, every row below level 0 starts hidden and group rows show
                // as collapsed. With ExpandGroups the levels are still set, but nothing is hidden.
                if (!m_options.ExpandGroups) {
                    opt.hidden = level > 0;
                    opt.collapsed = row.Kind == TExportRowKind::Group;
                }
                worksheet_set_row_opt(m_sheet, at, LXW_DEF_ROW_HEIGHT, nullptr, &opt);
            }
            for (int c = 0; c < columns; ++c)
                WriteCell(at, c, row);
        }
        // workbook_close is what writes the file, so its error is the write error. m_book is
        // cleared first so the destructor does not close the workbook a second time.
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            Fail(m_fileName, QString::fromUtf8(lxw_strerror(error)));
    }

    ~XlsxWriter()
    {
        // The workbook is still live here only when Run threw before its own close.
        if (m_book)
            workbook_close(m_book);
    }

private:
    const char* Utf8(const QString& text)
    {
        m_keep.push_back(text.toUtf8());
        return m_keep.back().constData();
    }

    QString SheetName() const
    {
        QString name = m_source.Caption();
        // Characters a sheet name may not contain become underscores, and the name is cut to 31
        // characters. An empty result becomes "Sheet1".
        static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
        name.replace(bad, QStringLiteral("_"));
        name = name.trimmed().left(31);
        return name.isEmpty() ? QStringLiteral("Sheet1") : name;
    }

    // "1,234.50" -> "#,##0.00": the spreadsheet shows a number as the grid did.
    lxw_format* NumberFormat(const QString& text)
    {
        // The text must be non-digits, an optional minus, digits and commas, an optional decimal
        // part (group 2), then non-digits. Anything else gets the default format.
        static const QRegularExpression shown(QStringLiteral("^[^0-9]*-?[0-9,]*(\\.([0-9]+))?[^0-9]*$"));
        const QRegularExpressionMatch m = shown.match(text);
        if (!m.hasMatch())
            return nullptr;
        // A comma anywhere selects a thousands separator, and the number of shown decimals sets
        // the zeros: "1,234.50" gives "#,##0.00" and "3.5" gives "0.0".
        QString code = text.contains(u',') ? QStringLiteral("#,##0") : QStringLiteral("0");
        const int decimals = int(m.capturedLength(2));
        if (decimals > 0)
            code += u'.' + QString(decimals, u'0');
        // A plain "0", as for "42", is what the default format already shows, so no format is
        // added.
        if (code == QLatin1String("0"))
            return nullptr;
        // Formats are cached by code, so each distinct code adds only one format to the workbook.
        lxw_format*& format = m_numberFormats[code];
        if (!format) {
            format = workbook_add_format(m_book);
            format_set_num_format(format, Utf8(code));
        }
        return format;
    }

    void WriteCell(lxw_row_t at, int c, const TExportRow& row)
    {
        const QString text = CellText(row, c);
        const QVariant value = row.Values.value(c);
        // Group, summary and footer rows are written as bold text even where they carry values.
        // Only data rows get typed cells, tried as Boolean, then number, then date-time.
        lxw_format* emphasis = row.Kind == TExportRowKind::Data ? nullptr : m_group;
        // A check box cell is a spreadsheet Boolean, not the word "False".
        if (row.Kind == TExportRowKind::Data && IsBoolean(value)) {
            worksheet_write_boolean(m_sheet, at, lxw_col_t(c), value.toBool() ? 1 : 0, nullptr);
            return;
        }
        // The number keeps the grid's look through NumberFormat. A nullptr format means the
        // default.
        if (row.Kind == TExportRowKind::Data && IsNumber(value)) {
            worksheet_write_number(m_sheet, at, lxw_col_t(c), rtl::VarToFloat(value), NumberFormat(text));
            return;
        }
        if (row.Kind == TExportRowKind::Data && rtl::VarIsDateTime(value)) {
            const QDateTime dt = rtl::VarToDateTime(value);
            lxw_datetime stamp = {dt.date().year(),   dt.date().month(),
                                  dt.date().day(),    dt.time().hour(),
                                  dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
            worksheet_write_datetime(m_sheet, at, lxw_col_t(c), &stamp,
                                     dt.time() == QTime(0, 0) ? m_date : m_dateTime);
            return;
        }
        // An empty data cell is left unwritten. An empty cell in a bold row is written blank so
        // that it still carries the bold format.
        if (!text.isEmpty())
            worksheet_write_string(m_sheet, at, lxw_col_t(c), Utf8(text), emphasis);
        else if (emphasis)
            worksheet_write_blank(m_sheet, at, lxw_col_t(c), emphasis);
    }

    const IExportSource& m_source;
    QString m_fileName;
    TExportOptions m_options;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_header = nullptr;
    lxw_format* m_group = nullptr;
    lxw_format* m_dateTime = nullptr;
    lxw_format* m_date = nullptr;
    QHash<QString, lxw_format*> m_numberFormats;
    std::vector<QByteArray> m_keep; // the library keeps pointers to the texts until close
};

} // namespace

void ExportToXlsx(const IExportSource& source, const QString& fileName, const TExportOptions& options)
{
    const QFileInfo info(fileName);
    // The folder is checked before any row is read, because the library only writes, and can only
    // fail, at close.
    if (!info.absoluteDir().exists())
        Fail(fileName, QStringLiteral("the folder does not exist"));
    XlsxWriter(source, fileName, options).Run();
}

// ---------------------------------------------------------------------------------------------
// Text, HTML, XML

void ExportToText(const IExportSource& source, const QString& fileName)
{
    // UTF-8 with a byte-order mark and CR LF, so Windows programs read the Chinese texts.
    QString out = QString(QChar(0xFEFF));
    const int columns = source.ColumnCount();
    QStringList line;
    for (int c = 0; c < columns; ++c)
        line << source.Column(c).Caption;
    out += line.join(u'\t') + QStringLiteral("\r\n");
    for (int r = 0; r < source.RowCount(); ++r) {
        const TExportRow row = source.Row(r);
        line.clear();
        for (int c = 0; c < columns; ++c) {
            QString text = CellText(row, c);
            // Tabs and line breaks inside a cell become spaces and carriage returns are dropped,
            // so each row stays one tab-separated line.
            text.replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
            line << text;
        }
        if (row.Kind == TExportRowKind::Group)
            line[0].prepend(QString(2 * row.Level, u' '));
        out += line.join(u'\t') + QStringLiteral("\r\n");
    }
    WriteWhole(fileName, out.toUtf8());
}

void ExportToHtml(const IExportSource& source, const QString& fileName)
{
    const int columns = source.ColumnCount();
    // Right wins over centre when both bits are set. Left and other alignments add no attribute.
    auto align = [](Qt::Alignment a) {
        if (a & Qt::AlignRight)
            return QStringLiteral(" align=\"right\"");
        if (a & Qt::AlignHCenter)
            return QStringLiteral(" align=\"center\"");
        return QString();
    };
    std::vector<QString> aligns;
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
        source.Caption().toHtmlEscaped() +
        QStringLiteral("</title>\n<style>table{border-collapse:collapse}td,th{border:1px solid #999;"
                       "padding:2px 4px}tr.group td{font-weight:bold;background:#eee}"
                       "tfoot td{font-weight:bold}</style>\n</head>\n<body>\n<table>\n<thead><tr>");
    for (int c = 0; c < columns; ++c) {
        const TExportColumn column = source.Column(c);
        aligns.push_back(align(column.Alignment));
        out += QStringLiteral("<th>") + column.Caption.toHtmlEscaped() + QStringLiteral("</th>");
    }
    out += QStringLiteral("</tr></thead>\n<tbody>\n");
    QString footer;
    for (int r = 0; r < source.RowCount(); ++r) {
        const TExportRow row = source.Row(r);
        QString tr;
        switch (row.Kind) {
        case TExportRowKind::Data:
            tr = QStringLiteral("<tr>");
            break;
        case TExportRowKind::Group:
            tr = QStringLiteral("<tr class=\"group\" data-level=\"%1\">").arg(row.Level);
            break;
        case TExportRowKind::GroupSummary:
            tr = QStringLiteral("<tr class=\"summary\" data-level=\"%1\">").arg(row.Level);
            break;
        case TExportRowKind::Footer:
            tr = QStringLiteral("<tr>");
            break;
        }
        for (int c = 0; c < columns; ++c) {
            QString attrs = aligns[std::size_t(c)];
            // The first cell is indented by 4 pixels plus 16 per level, so level 2 gets 36 pixels.
            if (c == 0 && row.Level > 0)
                attrs += QStringLiteral(" style=\"padding-left:%1px\"").arg(4 + 16 * row.Level);
            tr += QStringLiteral("<td") + attrs + u'>' + CellText(row, c).toHtmlEscaped() +
                  QStringLiteral("</td>");
        }
        tr += QStringLiteral("</tr>\n");
        // Footer rows are held back and written into tfoot after the body, wherever they came in
        // the source.
        if (row.Kind == TExportRowKind::Footer)
            footer += tr;
        else
            out += tr;
    }
    out += QStringLiteral("</tbody>\n");
    if (!footer.isEmpty())
        out += QStringLiteral("<tfoot>\n") + footer + QStringLiteral("</tfoot>\n");
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    WriteWhole(fileName, out.toUtf8());
}

void ExportToXml(const IExportSource& source, const QString& fileName)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("grid"));
    xml.writeAttribute(QStringLiteral("caption"), source.Caption());
    const int columns = source.ColumnCount();
    QStringList names;
    xml.writeStartElement(QStringLiteral("columns"));
    for (int c = 0; c < columns; ++c) {
        const TExportColumn column = source.Column(c);
        xml.writeStartElement(QStringLiteral("column"));
        xml.writeAttribute(QStringLiteral("index"), QString::number(c));
        xml.writeAttribute(QStringLiteral("caption"), column.Caption);
        xml.writeAttribute(QStringLiteral("width"), QString::number(column.Width));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    // Rows other than data rows skip empty cells. Data rows write every column, so each cell keeps
    // its column number.
    auto writeCells = [&](const TExportRow& row, int from) {
        for (int c = from; c < columns; ++c) {
            const QString text = CellText(row, c);
            if (text.isEmpty() && row.Kind != TExportRowKind::Data)
                continue;
            xml.writeStartElement(QStringLiteral("cell"));
            xml.writeAttribute(QStringLiteral("column"), QString::number(c));
            xml.writeCharacters(text);
            xml.writeEndElement();
        }
    };
    xml.writeStartElement(QStringLiteral("rows"));
    int open = 0; // group elements open
    for (int r = 0; r < source.RowCount(); ++r) {
        const TExportRow row = source.Row(r);
        // A group element stays open while the rows below it are deeper. A group at level 0 opens
        // one element, its level-1 rows go inside it, and the next level-0 row closes it first. A
        // footer counts as depth 0, so it closes every open group.
        const int depth = row.Kind == TExportRowKind::Footer ? 0 : std::max(row.Level, 0);
        while (open > depth) {
            xml.writeEndElement();
            --open;
        }
        switch (row.Kind) {
        case TExportRowKind::Group:
            xml.writeStartElement(QStringLiteral("group"));
            xml.writeAttribute(QStringLiteral("level"), QString::number(row.Level));
            // A group's first column becomes its text attribute, so its cells start at column 1.
            xml.writeAttribute(QStringLiteral("text"), CellText(row, 0));
            writeCells(row, 1);
            ++open;
            break;
        case TExportRowKind::Data:
            xml.writeStartElement(QStringLiteral("row"));
            writeCells(row, 0);
            xml.writeEndElement();
            break;
        case TExportRowKind::GroupSummary:
            xml.writeStartElement(QStringLiteral("summary"));
            writeCells(row, 0);
            xml.writeEndElement();
            break;
        case TExportRowKind::Footer:
            xml.writeStartElement(QStringLiteral("footer"));
            writeCells(row, 0);
            xml.writeEndElement();
            break;
        }
    }
    // Groups still open after the last row are closed before the rows and grid elements.
    while (open-- > 0)
        xml.writeEndElement();
    xml.writeEndElement(); // rows
    xml.writeEndElement(); // grid
    xml.writeEndDocument();
    WriteWhole(fileName, bytes);
}

void ExportTo(TExportFormat format, const IExportSource& source, const QString& fileName,
              const TExportOptions& options)
{
    switch (format) {
    case TExportFormat::Excel:
        ExportToXlsx(source, fileName, options);
        return;
    case TExportFormat::Text:
        ExportToText(source, fileName);
        return;
    case TExportFormat::Html:
        ExportToHtml(source, fileName);
        return;
    case TExportFormat::Xml:
        ExportToXml(source, fileName);
        return;
    }
}

bool ExportFormatOfFile(const QString& fileName, TExportFormat& format)
{
    // The suffix is compared case-insensitively. Both xls and xlsx choose the spreadsheet writer,
    // and an unknown suffix returns false with the format left unchanged.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx"))
        format = TExportFormat::Excel;
    else if (suffix == QLatin1String("txt"))
        format = TExportFormat::Text;
    else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        format = TExportFormat::Html;
    else if (suffix == QLatin1String("xml"))
        format = TExportFormat::Xml;
    else
        return false;
    return true;
}

QString ExportFileName(const QString& fileName, TExportFormat format)
{
    // The spreadsheet writer always produces xlsx, so "report.xls" becomes "report.xlsx". Other
    // names are returned as they are.
    if (format == TExportFormat::Excel &&
        QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return fileName + u'x';
    return fileName;
}

} // namespace gui
