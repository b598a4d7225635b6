/*
 * Reads a report template from XML into a TReportTemplate and checks it as it goes. TemplateReader
 * walks the document with one QXmlStreamReader. Read() takes the <report> children in any order,
 * and helpers read each page, font, data set, variable, band and object from the element the
 * reader stands on. Each check goes through Fail, which throws EReportError with the reader's
 * current line and column, so a caller gets a whole template or an exception. CheckNames runs last
 * over the finished template because its rules span elements: data band names are unique, data set
 * names are unique, and each master is declared before its detail. LoadTemplate adds a size limit
 * and takes the picture folder from the file's location.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/dataaccess/DAWhereText.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>

namespace report {

namespace {

// Default bound for coordinates and box sizes read by Number; pages, margins, bands and pens pass
// tighter bounds of their own.
constexpr double MaxCoordinate = 10000; // millimetres; ten metres is no paper

// Holds the reader, the template name for messages, the picture folder and the current default
// font; one instance reads one template, through one call to Read.
class TemplateReader
{
public:
    TemplateReader(const QByteArray& xml, const QString& name, const QString& baseDir)
        : m_xml(xml), m_name(name), m_baseDir(baseDir)
    {
    }

    TReportTemplate Read()
    {
        // Name and BaseDir are set before parsing so pictures read inside bands already see the
        // folder.
        TReportTemplate t;
        t.Name = m_name;
        t.BaseDir = m_baseDir;
        // Skips the prolog to the first element; an empty or malformed document fails here with
        // the reader's own message when there is one.
        if (!m_xml.readNextStartElement())
            Fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("no <report> element"));
        if (m_xml.name() != QLatin1String("report"))
            Fail(QStringLiteral("the root element is <%1>, not <report>").arg(m_xml.name()));
        // Unknown attributes fail even on the root, so a misspelt attribute is reported rather
        // than ignored.
        Allow({"version", "name"});
        // A missing version counts as "1"; any other text, even "1.0", is refused.
        const QString version = Attr("version", QStringLiteral("1"));
        if (version != QLatin1String("1"))
            Fail(QStringLiteral("template format version %1 is not supported (this program reads version 1)")
                     .arg(version));
        bool seenPage = false;
        // Children may come in any order; only <page> and the single bands refuse a second copy,
        // while data sets, variables and <data> masters may repeat.
        while (Next()) {
            const auto tag = m_xml.name();
            if (tag == QLatin1String("page")) {
                if (seenPage)
                    Fail(QStringLiteral("a second <page>"));
                seenPage = true;
                // ReadPage writes straight into t.Page, so attributes it does not set keep the
                // TPageSetup defaults.
                ReadPage(t.Page);
            } else if (tag == QLatin1String("font")) {
                Allow({"family", "size", "bold", "italic", "underline", "color"});
                ReadFontAttrs(t.DefaultFont);
                // Kept in the reader so each object read from here on starts from this font;
                // objects read before the <font> element keep the font that was current when they
                // were read.
                m_defaultFont = t.DefaultFont;
                SkipEmpty();
            } else if (tag == QLatin1String("dataset")) {
                // Data sets keep their document order, which CheckNames relies on when it tests
                // that masters are declared first.
                t.DataSets.push_back(ReadDataSet());
            } else if (tag == QLatin1String("variable")) {
                Allow({"name", "default"});
                TVariableDecl v;
                v.Name = Identifier("name");
                // Kept as raw text; an absent attribute gives an empty string.
                v.Default = Attr("default");
                t.Variables.push_back(v);
                SkipEmpty();
            } else if (tag == QLatin1String("reportTitle")) {
                Single(t.ReportTitle, TBandKind::ReportTitle);
            } else if (tag == QLatin1String("pageHeader")) {
                Single(t.PageHeader, TBandKind::PageHeader);
            } else if (tag == QLatin1String("columnHeader")) {
                Single(t.ColumnHeader, TBandKind::ColumnHeader);
            } else if (tag == QLatin1String("data")) {
                // Depth 0 marks a top-level data band; nested <data> elements raise it by one per
                // level.
                t.Masters.push_back(ReadData(0));
            } else if (tag == QLatin1String("reportSummary")) {
                Single(t.ReportSummary, TBandKind::ReportSummary);
            } else if (tag == QLatin1String("pageFooter")) {
                Single(t.PageFooter, TBandKind::PageFooter);
            } else {
                Fail(QStringLiteral("unknown element <%1> in <report>").arg(tag));
            }
        }
        // Runs only after the whole document is read, since these rules compare elements that may
        // appear anywhere in it.
        CheckNames(t);
        return t;
    }

private:
    // Every parse error leaves through here; the position is wherever the reader stands at the
    // time, usually just past the element or attribute at fault.
    [[noreturn]] void Fail(const QString& message) const
    {
        throw EReportError(QStringLiteral("template %1, line %2, column %3: %4")
                               .arg(m_name)
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.columnNumber())
                               .arg(message));
    }

    // The next child element of the current one; false at its end.
    bool Next()
    {
        // Comments and processing instructions are skipped; whitespace between elements is
        // allowed, but any other text fails.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
            // The end element belongs to the element whose children are being walked, so a loop
            // over Next() stops at exactly its own closing tag.
            if (m_xml.isEndElement())
                return false;
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                Fail(QStringLiteral("unexpected text \"%1\"").arg(m_xml.text().left(40)));
        }
        // Reaching the end of input without a closing tag means either a reader error or a
        // truncated document; both fail, so Next never returns normally here.
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        Fail(QStringLiteral("the template ends inside an element"));
    }

    // For elements that take no children: consumes up to their end tag and fails on any child
    // element.
    void SkipEmpty()
    {
        if (Next())
            Fail(QStringLiteral("unexpected element <%1>").arg(m_xml.name()));
    }

    // Tests every attribute on the current start element against the list, so it must be called
    // while the reader stands on that element, before Next moves it.
    void Allow(std::initializer_list<const char*> names)
    {
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            bool known = false;
            for (const char* n : names)
                known = known || a.name() == QLatin1String(n);
            if (!known)
                Fail(QStringLiteral("unknown attribute \"%1\" on <%2>").arg(a.name(), m_xml.name()));
        }
    }

    bool Has(const char* name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }
    // An attribute that is present but empty returns the empty string, not def; only absence gives
    // def.
    QString Attr(const char* name, const QString& def = QString()) const
    {
        return Has(name) ? m_xml.attributes().value(QLatin1String(name)).toString() : def;
    }
    // Trims first, so an attribute holding only spaces counts as missing.
    QString Required(const char* name) const
    {
        const QString v = Attr(name).trimmed();
        if (v.isEmpty())
            Fail(QStringLiteral("<%1> needs the attribute \"%2\"").arg(m_xml.name(), QLatin1String(name)));
        return v;
    }
    QString Identifier(const char* name) const
    {
        const QString v = Required(name);
        // ASCII letters, digits and underscores, not starting with a digit: "_x2" passes, "2x" and
        // "a-b" fail.
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!ident.match(v).hasMatch())
            Fail(QStringLiteral("\"%1\" is not a name").arg(v));
        return v;
    }
    // Absent gives def unchecked; a present value must parse fully and lie within lo..hi
    // inclusive, and NaN or infinity fails.
    double Number(const char* name, double def, double lo = -MaxCoordinate, double hi = MaxCoordinate) const
    {
        if (!Has(name))
            return def;
        bool ok = false;
        const double v = Attr(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < lo || v > hi)
            Fail(QStringLiteral("attribute \"%1\" is not a number from %2 to %3: \"%4\"")
                     .arg(QLatin1String(name))
                     .arg(lo)
                     .arg(hi)
                     .arg(Attr(name)));
        return v;
    }
    bool Bool(const char* name, bool def) const
    {
        if (!Has(name))
            return def;
        // Case-insensitive, so "TRUE" and "1" are both true; any other word fails rather than
        // falling back to def.
        const QString v = Attr(name).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0"))
            return false;
        Fail(QStringLiteral("attribute \"%1\" is not true or false: \"%2\"").arg(QLatin1String(name), v));
    }
    QColor Color(const char* name, const QColor& def) const
    {
        if (!Has(name))
            return def;
        const QString v = Attr(name).trimmed();
        // "none" gives a fully transparent colour, which fills and frames use to mean nothing is
        // drawn.
        if (v == QLatin1String("none"))
            return Qt::transparent;
        // Accepts exactly six or eight hex digits after '#'; short forms such as "#fff" and colour
        // names fail.
        static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
        if (!hex.match(v).hasMatch())
            Fail(QStringLiteral("attribute \"%1\" is not a colour #rrggbb: \"%2\"")
                     .arg(QLatin1String(name), v));
        return QColor::fromString(v);
    }
    // Maps an attribute to one of a fixed set of enum values; matching is case-sensitive after
    // trimming, and the error message lists every accepted word.
    template <class E>
    E Choice(const char* name, E def, std::initializer_list<std::pair<const char*, E>> choices) const
    {
        if (!Has(name))
            return def;
        const QString v = Attr(name).trimmed();
        QStringList names;
        for (const auto& c : choices) {
            if (v == QLatin1String(c.first))
                return c.second;
            names << QLatin1String(c.first);
        }
        Fail(QStringLiteral("attribute \"%1\" is \"%2\", not one of %3")
                 .arg(QLatin1String(name), v, names.join(QStringLiteral(", "))));
    }

    void ReadPage(TPageSetup& p)
    {
        Allow({"paper", "width", "height", "orientation", "left", "top", "right", "bottom"});
        // The paper sets the starting width and height; "custom" keeps the current values, which
        // the width and height attributes can then replace.
        const QString paper = Attr("paper", QStringLiteral("A4"));
        if (paper == QLatin1String("A4")) {
            p.Width = 210, p.Height = 297;
        } else if (paper == QLatin1String("A5")) {
            p.Width = 148, p.Height = 210;
        } else if (paper == QLatin1String("B5")) {
            p.Width = 176, p.Height = 250;
        } else if (paper != QLatin1String("custom")) {
            Fail(QStringLiteral("unknown paper \"%1\" (A4, A5, B5 or custom)").arg(paper));
        }
        // Width and height override the named paper even when it is not custom.
        p.Width = Number("width", p.Width, 10, 2000);
        p.Height = Number("height", p.Height, 10, 2000);
        p.Landscape = Choice("orientation", false, {{"portrait", false}, {"landscape", true}});
        p.LeftMargin = Number("left", 10, 0, 500);
        p.TopMargin = Number("top", 10, 0, 500);
        p.RightMargin = Number("right", 10, 0, 500);
        p.BottomMargin = Number("bottom", 10, 0, 500);
        // Margins are checked against the paper as turned by the orientation and must leave more
        // than 1 mm: on A5 landscape the paper is 148 mm high, so top plus bottom must stay under
        // 147.
        if (p.LeftMargin + p.RightMargin >= p.PaperWidth() - 1 ||
            p.TopMargin + p.BottomMargin >= p.PaperHeight() - 1)
            Fail(QStringLiteral("the margins leave no room on the page"));
        SkipEmpty();
    }

    // Changes only the attributes present, so a text object inherits each font setting it does not
    // name from the default font.
    void ReadFontAttrs(TReportFont& f) const
    {
        if (Has("family")) {
            f.Family = Attr("family").trimmed();
            if (f.Family.isEmpty())
                Fail(QStringLiteral("an empty font family"));
        }
        if (Has("size")) {
            QString s = Attr("size").trimmed();
            double factor = 1;
            // A "px" size is taken at 96 dots per inch: "13px" becomes 13 × 72/96 = 9.75 pt; "pt"
            // or no unit is read as points.
            if (s.endsWith(QLatin1String("px"))) {
                factor = 72.0 / 96.0;
                s.chop(2);
            } else if (s.endsWith(QLatin1String("pt"))) {
                s.chop(2);
            }
            bool ok = false;
            const double v = s.toDouble(&ok);
            // The 1 to 500 range applies to the number as written, before the pixel conversion.
            if (!ok || !std::isfinite(v) || v < 1 || v > 500)
                Fail(QStringLiteral("font size \"%1\" is not a size such as 9pt or 13px").arg(Attr("size")));
            f.SizePt = v * factor;
        }
        f.Bold = Bool("bold", f.Bold);
        f.Italic = Bool("italic", f.Italic);
        f.Underline = Bool("underline", f.Underline);
        f.Color = Color("color", f.Color);
    }

    TDataSetDecl ReadDataSet()
    {
        Allow({"name", "service", "table", "where", "master", "link"});
        TDataSetDecl d;
        // Kept because CheckNames reports duplicates after parsing, when the reader's position no
        // longer points at this element.
        d.Line = int(m_xml.lineNumber());
        d.Name = Identifier("name");
        d.Service = Attr("service").trimmed();
        d.Table = Attr("table").trimmed();
        d.Where = Attr("where").trimmed();
        if (!d.Where.isEmpty() && d.Table.isEmpty())
            Fail(QStringLiteral("data set %1 has a where clause but no table").arg(d.Name));
        try {
            // The where text is parsed even when empty; a parse error is re-raised as a template
            // error at this element.
            d.WhereTree = da::ParseWhereText(d.Where);
        } catch (const da::EDAWhereError& e) {
            Fail(QStringLiteral("where clause of data set %1: %2").arg(d.Name, e.Message()));
        }
        d.Master = Attr("master").trimmed();
        const QString link = Attr("link").trimmed();
        if (!d.Master.isEmpty() && link.isEmpty())
            Fail(QStringLiteral("data set %1 names a master but no link \"MasterField=DetailField\"")
                     .arg(d.Name));
        if (!link.isEmpty()) {
            if (d.Master.isEmpty())
                Fail(QStringLiteral("data set %1 has a link but no master").arg(d.Name));
            // "A=B;C=D" gives MasterFields A, C and DetailFields B, D in matching order; empty
            // pieces from ";;" are dropped, while "A" or "A=B=C" fails.
            for (const QString& pair : link.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QStringList sides = pair.split(QLatin1Char('='));
                if (sides.size() != 2 || sides[0].trimmed().isEmpty() || sides[1].trimmed().isEmpty())
                    Fail(QStringLiteral("link \"%1\" is not \"MasterField=DetailField\"").arg(pair));
                d.MasterFields << sides[0].trimmed();
                d.DetailFields << sides[1].trimmed();
            }
        }
        SkipEmpty();
        return d;
    }

    // Loads one of the template-level bands into its slot; a second copy of the same element fails
    // instead of replacing the first.
    void Single(std::unique_ptr<TReportBand>& slot, TBandKind kind)
    {
        if (slot)
            Fail(QStringLiteral("a second <%1>").arg(m_xml.name()));
        slot = std::make_unique<TReportBand>(ReadBand(kind));
    }

    // Only header bands pass allowRepeat, so "repeat" on any other band is rejected by Allow and
    // RepeatOnNewPage stays false there.
    TReportBand ReadBand(TBandKind kind, bool allowRepeat = false)
    {
        if (allowRepeat)
            Allow({"name", "height", "repeat"});
        else
            Allow({"name", "height"});
        TReportBand b;
        b.Kind = kind;
        b.Line = int(m_xml.lineNumber());
        // Without a name attribute the band is named after its tag, such as "pageHeader".
        b.Name = Attr("name", m_xml.name().toString());
        b.Height = Number("height", 0, 0, 2000);
        b.RepeatOnNewPage = Bool("repeat", false);
        // Every child element is taken as an object of this band; ReadObject consumes each one
        // through its end tag.
        while (Next())
            b.Objects.push_back(ReadObject(b));
        return b;
    }

    TDataBand ReadData(int depth)
    {
        // A <data> at depth 9, the tenth level counting the top as 0, fails.
        if (depth > 8)
            Fail(QStringLiteral("data bands nest deeper than eight levels"));
        Allow({"name", "dataset", "height"});
        TDataBand d;
        d.Line = int(m_xml.lineNumber());
        d.Name = Identifier("name");
        d.DataSet = Identifier("dataset");
        d.Row.Kind = TBandKind::Data;
        d.Row.Name = d.Name;
        d.Row.Line = d.Line;
        // The <data> element's height is the row height used when no <row> gives a positive height
        // of its own.
        d.Row.Height = Number("height", 0, 0, 2000);
        bool seenRow = false;
        while (Next()) {
            const auto tag = m_xml.name();
            if (tag == QLatin1String("group")) {
                // Groups must come before the header and the row; a group placed after either
                // fails.
                if (seenRow || d.Header)
                    Fail(QStringLiteral("<group> comes before the header and the row"));
                Allow({"condition"});
                TGroup g;
                g.Line = int(m_xml.lineNumber());
                g.Condition = Required("condition");
                while (Next()) {
                    // Inside a group, header and footer may come in either order, but each only
                    // once; a repeat falls to the error branch.
                    if (m_xml.name() == QLatin1String("header") && !g.Header)
                        g.Header = std::make_unique<TReportBand>(ReadBand(TBandKind::GroupHeader, true));
                    else if (m_xml.name() == QLatin1String("footer") && !g.Footer)
                        g.Footer = std::make_unique<TReportBand>(ReadBand(TBandKind::GroupFooter));
                    else
                        Fail(QStringLiteral("<group> holds one <header> and one <footer>, not <%1>")
                                 .arg(m_xml.name()));
                }
                d.Groups.push_back(std::move(g));
            } else if (tag == QLatin1String("header") && !d.Header) {
                d.Header = std::make_unique<TReportBand>(ReadBand(TBandKind::DataHeader, true));
            } else if (tag == QLatin1String("row") && !seenRow) {
                seenRow = true;
                TReportBand row = ReadBand(TBandKind::Data);
                // The row always takes the data band's name, whatever its own name attribute says,
                // so expressions reach it by that name.
                row.Name = d.Name;
                if (row.Height <= 0)
                    row.Height = d.Row.Height;
                d.Row = std::move(row);
            } else if (tag == QLatin1String("footer") && !d.Footer) {
                d.Footer = std::make_unique<TReportBand>(ReadBand(TBandKind::DataFooter));
            } else if (tag == QLatin1String("data")) {
                // Nested data bands are details printed after each row of this one.
                d.Details.push_back(ReadData(depth + 1));
            } else {
                Fail(QStringLiteral("unexpected <%1> in <data> %2").arg(tag, d.Name));
            }
        }
        return d;
    }

    TReportObject ReadObject(const TReportBand& band)
    {
        TReportObject o;
        o.Line = int(m_xml.lineNumber());
        // Starts from the default font so that font attributes on a text object change only what
        // they name.
        o.Font = m_defaultFont;
        const auto tag = m_xml.name();
        // Position may be negative within the coordinate bound, but width and height must be from
        // 0 upward.
        auto box = [&] {
            o.Bounds = QRectF(Number("x", 0), Number("y", 0), Number("width", 0, 0), Number("height", 0, 0));
        };
        // An unnamed object gets its tag and template line, as "text@42", so messages can still
        // point at it.
        o.Name = Attr("name", QStringLiteral("%1@%2").arg(tag).arg(o.Line));
        if (tag == QLatin1String("text")) {
            Allow({"name",    "x",      "y",          "width",      "height", "family", "size",
                   "bold",    "italic", "underline",  "color",      "align",  "valign", "wrap",
                   "stretch", "frame",  "frameWidth", "frameColor", "fill",   "format", "picture"});
            o.Kind = TObjectKind::Text;
            box();
            ReadFontAttrs(o.Font);
            o.HAlign =
                Choice("align", THAlign::Left,
                       {{"left", THAlign::Left}, {"center", THAlign::Center}, {"right", THAlign::Right}});
            o.VAlign =
                Choice("valign", TVAlign::Top,
                       {{"top", TVAlign::Top}, {"center", TVAlign::Center}, {"bottom", TVAlign::Bottom}});
            o.WordWrap = Bool("wrap", false);
            o.Stretch =
                Choice("stretch", TStretch::None,
                       {{"none", TStretch::None}, {"content", TStretch::Content}, {"band", TStretch::Band}});
            const QString frame = Attr("frame").trimmed();
            if (frame == QLatin1String("all")) {
                o.Frame = FrameAll;
            } else {
                // Letters of "ltrb" in any order, each adding its side: "lb" gives 1 | 8 = 9;
                // repeating a letter changes nothing, and an empty attribute leaves no frame.
                for (QChar c : frame) {
                    const int side = c == QLatin1Char('l')   ? FrameLeft
                                     : c == QLatin1Char('t') ? FrameTop
                                     : c == QLatin1Char('r') ? FrameRight
                                     : c == QLatin1Char('b') ? FrameBottom
                                                             : 0;
                    if (!side)
                        Fail(QStringLiteral("frame \"%1\" is not \"all\" or letters of \"ltrb\"").arg(frame));
                    o.Frame |= side;
                }
            }
            o.PenWidth = Number("frameWidth", 0.2, 0, 20);
            o.PenColor = Color("frameColor", Qt::black);
            o.Fill = Color("fill", Qt::transparent);
            o.FormatKind = Choice("format", TFormatKind::None,
                                  {{"none", TFormatKind::None},
                                   {"number", TFormatKind::Number},
                                   {"currency", TFormatKind::Currency},
                                   {"datetime", TFormatKind::DateTime}});
            o.FormatPicture = Attr("picture");
            // Any format other than none needs a picture string telling how to format the value.
            if (o.FormatKind != TFormatKind::None && o.FormatPicture.isEmpty())
                Fail(QStringLiteral("format \"%1\" needs a picture").arg(Attr("format")));
            // Reads the text through the end tag, so no SkipEmpty is needed; a child element
            // inside the text is an error.
            o.Text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError())
                Fail(m_xml.errorString());
        } else if (tag == QLatin1String("line")) {
            Allow({"name", "x1", "y1", "x2", "y2", "width", "color"});
            o.Kind = TObjectKind::Line;
            const QPointF a(Number("x1", 0), Number("y1", 0)), b(Number("x2", 0), Number("y2", 0));
            // The rectangle is built from the two points as given, so a line from (50,0) to (0,10)
            // keeps a negative width and its direction.
            o.Bounds = QRectF(a, b);
            o.PenWidth = Number("width", 0.2, 0, 20);
            o.PenColor = Color("color", Qt::black);
            SkipEmpty();
        } else if (tag == QLatin1String("rect")) {
            Allow({"name", "x", "y", "width", "height", "penWidth", "color", "fill"});
            o.Kind = TObjectKind::Rect;
            box();
            o.PenWidth = Number("penWidth", 0.2, 0, 20);
            o.PenColor = Color("color", Qt::black);
            o.Fill = Color("fill", Qt::transparent);
            SkipEmpty();
        } else if (tag == QLatin1String("picture")) {
            Allow({"name", "x", "y", "width", "height", "file", "source"});
            o.Kind = TObjectKind::Picture;
            box();
            o.PictureFile = Attr("file").trimmed();
            o.Source = Attr("source").trimmed();
            const QString data = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            if (m_xml.hasError())
                Fail(m_xml.errorString());
            // A picture bound to a field carries no fixed image, so it returns before any image is
            // loaded; giving both a field and inline data or a file fails.
            if (!o.Source.isEmpty()) {
                if (!data.isEmpty() || !o.PictureFile.isEmpty())
                    Fail(
                        QStringLiteral("picture %1 has a source field and a picture of its own").arg(o.Name));
                return o;
            }
            // Inline base64 data wins over a file; with neither, the image stays null and fails
            // below.
            if (!data.isEmpty())
                o.Picture = QImage::fromData(QByteArray::fromBase64(data.toLatin1()));
            else if (!o.PictureFile.isEmpty())
                o.Picture = QImage(m_baseDir.isEmpty() ? o.PictureFile
                                                       : m_baseDir + QLatin1Char('/') + o.PictureFile);
            if (o.Picture.isNull())
                Fail(QStringLiteral("picture %1 cannot be read%2")
                         .arg(o.Name, o.PictureFile.isEmpty() ? QString()
                                                              : QStringLiteral(" from ") + o.PictureFile));
        } else if (tag == QLatin1String("barcode")) {
            Allow({"name", "x", "y", "width", "height", "type"});
            o.Kind = TObjectKind::Barcode;
            box();
            o.Barcode = Choice("type", TBarcodeType::Code128,
                               {{"code128", TBarcodeType::Code128}, {"qr", TBarcodeType::QR}});
            // The bar code data is the element's text, kept with its bracketed expression parts
            // unevaluated.
            o.Text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError())
                Fail(m_xml.errorString());
        } else {
            Fail(QStringLiteral("unknown object <%1> on band %2").arg(tag, band.Name));
        }
        return o;
    }

    // Band and data names are how expressions and aggregates refer to bands.
    void CheckNames(const TReportTemplate& t)
    {
        QSet<QString> names;
        // Data band names are compared case-insensitively across the whole nesting tree, so
        // "Orders" under one master clashes with "orders" under another.
        std::function<void(const TDataBand&)> visit = [&](const TDataBand& d) {
            // Throws directly instead of calling Fail: the reader now stands at the end of the
            // document, so the stored element line is used in place of the reader position.
            if (names.contains(d.Name.toLower()))
                throw EReportError(QStringLiteral("template %1, line %2: a second data band named %3")
                                       .arg(m_name)
                                       .arg(d.Line)
                                       .arg(d.Name));
            names.insert(d.Name.toLower());
            for (const TDataBand& c : d.Details)
                visit(c);
        };
        for (const TDataBand& d : t.Masters)
            visit(d);
        QSet<QString> sets;
        for (const TDataSetDecl& d : t.DataSets) {
            if (sets.contains(d.Name.toLower()))
                throw EReportError(QStringLiteral("template %1, line %2: a second data set named %3")
                                       .arg(m_name)
                                       .arg(d.Line)
                                       .arg(d.Name));
            // Because sets only holds the data sets seen so far, a master must appear earlier in
            // the document than its detail; a later or missing master fails here,
            // case-insensitively.
            if (!d.Master.isEmpty() && !sets.contains(d.Master.toLower()))
                throw EReportError(
                    QStringLiteral(
                        "template %1, line %2: data set %3 names master %4, which is not declared before it")
                        .arg(m_name)
                        .arg(d.Line)
                        .arg(d.Name, d.Master));
            sets.insert(d.Name.toLower());
        }
    }

    QXmlStreamReader m_xml;
    QString m_name;
    QString m_baseDir;
    TReportFont m_defaultFont;
};

} // namespace

// Builds a one-off reader; name appears in every error message and baseDir is used for picture
// files.
TReportTemplate ReadTemplate(const QByteArray& xml, const QString& name, const QString& baseDir)
{
    return TemplateReader(xml, name, baseDir).Read();
}

TReportTemplate LoadTemplate(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("template %1 cannot be opened: %2").arg(fileName, f.errorString()));
    // Files over 64 MB are refused before anything is read into memory.
    if (f.size() > 64 * 1024 * 1024)
        throw EReportError(QStringLiteral("template %1 is larger than 64 MB").arg(fileName));
    // The file name doubles as the template name in messages, and the file's absolute folder
    // becomes the base for picture files.
    return ReadTemplate(f.readAll(), fileName, QFileInfo(fileName).absolutePath());
}

} // namespace report
