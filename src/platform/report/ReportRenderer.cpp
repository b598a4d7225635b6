/*
 * Turns a report template and its open data tables into a prepared report: pages of positioned
 * text, line, rectangle and image primitives. The renderer first compiles every bracketed
 * expression, group condition, aggregate argument and variable default into one script program of
 * numbered functions, reaching fields through __F and aggregates through __A. It then walks the
 * bands page by page. Data bands iterate their tables' records, with details filtered by master
 * link fields, and aggregates accumulate as rows pass. Each band is laid out with measured text,
 * then placed, moved or split at the foot of the page body. When any expression names TotalPages,
 * the whole rendering runs twice so the second pass knows the first pass's page count.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/gui/FontSubstitutions.h"
#include "platform/pascal/Interp.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportFunctions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Decimal.h"
#include "platform/rtl/DisplayFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Variant.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace report {

namespace {

// Padding inside a text object's frame: Layout subtracts twice PadX from the width it wraps to and
// adds twice PadY to the height a text needs.
constexpr double PadX = 0.5; // millimetres between a text's frame and its letters
constexpr double PadY = 0.3;
// At 720 dpi one measuring pixel is 25.4 / 720 ≈ 0.0353 mm, so a 50 mm wide text wraps at about
// 1417 pixels.
constexpr double MeasureDpi = 720; // fine enough that hinting does not distort widths
constexpr double MmPerMeasurePx = 25.4 / MeasureDpi;
// Bounds for templates that run away (the server renders whatever it is given).
constexpr qint64 StepsPerExpression = 1000000;
// Handed to the script program in CompileAll together with the step limit above.
constexpr qint64 MillisecondsPerExpression = 5000;
// Layout fails on a longer text before measuring it.
constexpr qsizetype MaxTextLength = 1000000;
// StartPage fails once this many pages exist and one more is wanted.
constexpr std::size_t MaxPages = 100000;

// Lays out text at a fixed resolution, so the result never depends on the screen.
class TextMeasurer
{
public:
    // The 1×1 image serves only as the paint device that fonts are measured against; 720 / 0.0254
    // rounds to 28346 dots per metre on both axes.
    TextMeasurer() : m_device(1, 1, QImage::Format_ARGB32)
    {
        const int dpm = int(std::lround(MeasureDpi / 0.0254));
        m_device.setDotsPerMeterX(dpm);
        m_device.setDotsPerMeterY(dpm);
    }

    // A font built once per distinct report font, holding its metrics at the measuring resolution
    // and the height of one line in millimetres.
    struct Face
    {
        QFont Font;
        std::unique_ptr<QFontMetricsF> Metrics;
        double LineHeight = 0; // millimetres
    };

    // Faces are cached by family, size and the three style flags; family Sans at 10 pt, bold only,
    // gives the key "Sans|10|100". The returned reference stays valid because each face lives in
    // its own heap block, even when the map rehashes.
    const Face& FaceOf(const TReportFont& f)
    {
        const QString key = QStringLiteral("%1|%2|%3%4%5")
                                .arg(f.Family)
                                .arg(f.SizePt)
                                .arg(int(f.Bold))
                                .arg(int(f.Italic))
                                .arg(int(f.Underline));
        auto it = m_faces.find(key);
        if (it != m_faces.end())
            return *it->second;
        auto face = std::make_unique<Face>();
        face->Font = QFont(f.Family);
        face->Font.setPointSizeF(f.SizePt);
        face->Font.setBold(f.Bold);
        face->Font.setItalic(f.Italic);
        face->Font.setUnderline(f.Underline);
        // Hinting off keeps measured widths from being bent toward the pixel grid of the measuring
        // device.
        face->Font.setHintingPreference(QFont::PreferNoHinting);
        face->Font.setStyleStrategy(QFont::PreferNoShaping); // as PaintPage draws it
        face->Metrics = std::make_unique<QFontMetricsF>(face->Font, &m_device);
        // Line height in millimetres is the metrics height in measuring pixels times about 0.0353.
        face->LineHeight = face->Metrics->height() * MmPerMeasurePx;
        const Face& ref = *face;
        m_faces.emplace(key, std::move(face));
        return ref;
    }

    // Each \n starts a paragraph, and a trailing \r is dropped from it. A paragraph that fits, or
    // that is not wrapped, stays one line however wide it is. A longer paragraph is broken by
    // QTextLayout at word boundaries, or inside a word wider than the line, and trailing spaces
    // are trimmed from each piece. An empty text gives one empty line.
    QStringList Lines(const Face& face, const QString& text, double widthMm, bool wrap)
    {
        QStringList out;
        // The width is in measuring pixels, with at least one pixel so that a zero or negative
        // width still produces lines.
        const double width = std::max(1.0, widthMm / MmPerMeasurePx);
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QString p = paragraph;
            if (p.endsWith(QLatin1Char('\r')))
                p.chop(1);
            if (!wrap || p.isEmpty() || face.Metrics->horizontalAdvance(p) <= width) {
                out << p;
                continue;
            }
            QTextLayout layout(p, face.Font, &m_device);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                QString part = p.mid(line.textStart(), line.textLength());
                while (part.endsWith(QLatin1Char(' ')))
                    part.chop(1);
                out << part;
            }
            layout.endLayout();
        }
        return out;
    }

private:
    QImage m_device;
    std::unordered_map<QString, std::unique_ptr<Face>> m_faces;
};

enum class AggKind { Sum, Count, Min, Max, Avg };
// Report totals reset only at the start of a pass. Page totals reset at each StartPage, group
// totals when a group of their owner opens, and run totals when their owner's data band starts a
// run.
enum class AggScope { Report, Page, Group, Run };

// One SUM, COUNT, MIN, MAX or AVG call in a template, together with its running state. Translate
// replaces the call with __A(n), where n is its index in m_aggs, and the script reads Value()
// through that routine.
struct Aggregate
{
    AggKind Kind = AggKind::Sum;
    int Inner = -1; // expression of the value; -1 counts rows
    const TDataBand* Source = nullptr;
    AggScope Scope = AggScope::Report;
    const TDataBand* Owner = nullptr; // group and run scopes
    // The owner's group level for group scope; -1 for every other scope.
    int Group = -1;
    // In a group or data header: summed over the group's (run's) rows before the header
    // prints, not as the rows go by.
    bool Ahead = false;

    // Rows added when Inner is -1, otherwise the non-null values added.
    qint64 Count = 0;
    // It only rises: after a currency value the sum reports as currency, and after a
    // floating-point value as a float.
    int NumKind = 0; // 0 integers, 1 currency, 2 floating point
    qint64 SumInt = 0;
    rtl::Currency SumCur;
    double SumDbl = 0;
    QVariant MinV, MaxV;

    void Reset()
    {
        Count = 0;
        NumKind = 0;
        SumInt = 0;
        SumCur = rtl::Currency();
        SumDbl = 0;
        MinV = MaxV = QVariant();
    }

    // With Inner at -1 each call counts one row, whatever value it is given. Otherwise null or
    // empty values are skipped entirely, so COUNT(expr) counts non-null values and AVG divides by
    // their number. MIN and MAX compare with VarCompareValue and keep the first value among
    // equals.
    void Add(const QVariant& v)
    {
        if (Inner < 0) {
            ++Count;
            return;
        }
        if (rtl::VarIsEmptyOrNull(v))
            return;
        ++Count;
        if (Kind == AggKind::Min || Kind == AggKind::Max) {
            QVariant& slot = Kind == AggKind::Min ? MinV : MaxV;
            if (!slot.isValid()) {
                slot = v;
            } else {
                const auto c = rtl::VarCompareValue(v, slot);
                if ((Kind == AggKind::Min && c == rtl::VarCompareResult::LessThan) ||
                    (Kind == AggKind::Max && c == rtl::VarCompareResult::GreaterThan))
                    slot = v;
            }
            return;
        }
        if (Kind == AggKind::Count)
            return;
        // Sums stay exact while every value is an integer or an amount.
        if (rtl::VarIsInteger(v) || v.typeId() == QMetaType::Bool) {
            // An integer feeds all three sums, so the result stays exact whichever kind is
            // reported in the end. For example, 2 then currency 1.50 gives a currency result of
            // 3.50, and a later float 0.25 switches it to SumDbl 3.75.
            const qint64 x = rtl::VarToInt64(v);
            SumInt += x;
            SumCur = SumCur + rtl::Currency::FromRaw(x * rtl::Currency::Scale);
            SumDbl += double(x);
        } else if (rtl::VarIsCurrency(v)) {
            const rtl::Currency c = rtl::VarToCurr(v);
            SumCur = SumCur + c;
            SumDbl += c.ToDouble();
            NumKind = std::max(NumKind, 1);
        } else {
            SumDbl += rtl::VarToFloat(v);
            NumKind = 2;
        }
    }

    // Sum reports in the widest kind seen. Min and Max with no values, and Avg with no values,
    // give Null. Avg divides by the count of non-null values: 1, null, 4 gives 5 / 2 = 2.5, and
    // integer sums reach it through SumCur.
    QVariant Value() const
    {
        switch (Kind) {
        case AggKind::Count:
            return QVariant(qlonglong(Count));
        case AggKind::Min:
            return MinV.isValid() ? MinV : rtl::Null();
        case AggKind::Max:
            return MaxV.isValid() ? MaxV : rtl::Null();
        case AggKind::Sum:
            if (NumKind == 0)
                return QVariant(qlonglong(SumInt));
            if (NumKind == 1)
                return rtl::VarFromCurrency(SumCur);
            return QVariant(SumDbl);
        case AggKind::Avg:
            if (Count == 0)
                return rtl::Null();
            return QVariant((NumKind == 2 ? SumDbl : SumCur.ToDouble()) / double(Count));
        }
        return QVariant();
    }
};

// Where an expression sits, for messages and for the scope of its aggregates.
struct Place
{
    // Object, band name and line go into FailAt messages; the band's kind picks an aggregate's
    // scope, and Data and Group pick its owner.
    QString Object;
    const TReportBand* Band = nullptr;
    QString BandName;
    int Line = 0;
    const TDataBand* Data = nullptr; // the data band the container belongs to
    int Group = -1;
};

// Source is the template text and Pascal the translated text compiled as function __E<index>; a
// bare field is read straight from the field, without the script engine.
struct Expression
{
    QString Source;
    QString Pascal;
    Place Where;
    int BareField = -1; // the expression is only this field
};

// One data set field used by expressions; __F(n) reads m_fields[n]. Table supplies the record
// number for picture errors.
struct FieldRef
{
    da::TDADataTable* Table = nullptr;
    da::TDAField* Field = nullptr;
};

// A piece of an object's text: a literal when Expr is -1, otherwise the index of an expression
// whose display text takes its place.
struct Segment
{
    QString Literal;
    int Expr = -1;
};

// A detail record belongs to the current master record when each detail field's string form equals
// that of its paired master field.
struct LinkInfo
{
    da::TDADataTable* Master = nullptr;
    std::vector<std::pair<da::TDAField*, da::TDAField*>> Fields; // master, detail
};

// Run moves the result out of the renderer, so each Renderer serves a single Run call.
class Renderer
{
public:
    Renderer(const TReportTemplate& t, const TReportDataSets& dataSets, const TReportVariables& variables)
        : m_t(t)
    {
        // Data set names are matched case-insensitively through lowercased keys, and a data set
        // given without a table fails at once.
        for (const TReportDataSet& d : dataSets) {
            if (!d.Table)
                Fail(QStringLiteral("data set %1 is not given a table").arg(d.Name));
            m_tables.insert(d.Name.toLower(), d.Table);
        }
        for (const TDataSetDecl& d : t.DataSets)
            m_decls.insert(d.Name.toLower(), &d);
        for (const TVariableDecl& v : t.Variables)
            m_varNames << v.Name;
        // A caller's variable becomes a script variable, so its name must be one word of letters,
        // digits or underscores that does not start with a digit. Names the template does not
        // declare are appended after the declared ones.
        static const QRegularExpression ident(QStringLiteral("^[\\w]+$"));
        for (const auto& [name, value] : variables) {
            if (!ident.match(name).hasMatch() || name.at(0).isDigit())
                Fail(QStringLiteral("variable name \"%1\" is not a name").arg(name));
            m_vars.insert(name.toLower(), value);
            if (!m_varNames.contains(name, Qt::CaseInsensitive))
                m_varNames << name;
        }
    }

    // Pass 1 lays out every page with TotalPages reading 0. When any expression mentions
    // TotalPages, pass 2 renders again with the page count from pass 1.
    TPreparedReport Run()
    {
        CompileAll();
        m_pass = 1;
        RenderPass();
        if (m_usesTotalPages) {
            m_totalPages = int(m_out.Pages.size());
            m_pass = 2;
            RenderPass();
        }
        return std::move(m_out);
    }

private:
    [[noreturn]] void Fail(const QString& message) const
    {
        throw EReportError(QStringLiteral("template %1: %2").arg(m_t.Name, message));
    }
    // Names the template, the object, the band and the template line of the place, for errors
    // found while compiling or rendering.
    [[noreturn]] void FailAt(const Place& p, const QString& message) const
    {
        throw EReportError(QStringLiteral("template %1, %2 on band %3 (line %4): %5")
                               .arg(m_t.Name, p.Object, p.BandName)
                               .arg(p.Line)
                               .arg(message));
    }

    // ---- Compiling -------------------------------------------------------------------------

    da::TDADataTable* TableOf(const QString& name) const { return m_tables.value(name.toLower(), nullptr); }

    // Depth-first search of the master bands and their details with names compared
    // case-insensitively; the first match wins, and the result is null when none matches.
    const TDataBand* FindDataBand(const QString& name) const
    {
        std::function<const TDataBand*(const std::vector<TDataBand>&)> find =
            [&](const std::vector<TDataBand>& list) -> const TDataBand* {
            for (const TDataBand& d : list) {
                if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                    return &d;
                if (const TDataBand* c = find(d.Details))
                    return c;
            }
            return nullptr;
        };
        return find(m_t.Masters);
    }

    static bool IdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool IdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // The position of the bracket that closes the one at `from` (quoted text skipped); the
    // text's length when it is not closed.
    static int ClosingBracket(const QString& s, int from, QChar open, QChar close)
    {
        // The bracket at `from` raises the depth to 1, so for "(a(b)c)" from 0 the result is 6.
        int depth = 0;
        bool quoted = false;
        for (int i = from; i < s.size(); ++i) {
            const QChar c = s.at(i);
            // Each quote toggles quoting, so brackets inside 'text' do not count; a doubled quote
            // toggles twice and leaves the state unchanged.
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && c == open)
                ++depth;
            else if (!quoted && c == close && --depth == 0)
                return i;
        }
        return int(s.size());
    }

    // Splits "a, (b, c), 'd,e'" at its top-level commas.
    static QStringList SplitArgs(const QString& s)
    {
        QStringList out;
        int depth = 0;
        bool quoted = false;
        int start = 0;
        // Quotes and both bracket kinds are tracked, and the pieces are not trimmed. "x, (a, b),
        // 'c,d'" gives "x", " (a, b)" and " 'c,d'", and an empty text gives one empty piece.
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && (c == QLatin1Char('(') || c == QLatin1Char('[')))
                ++depth;
            else if (!quoted && (c == QLatin1Char(')') || c == QLatin1Char(']')))
                --depth;
            else if (!quoted && depth == 0 && c == QLatin1Char(',')) {
                out << s.mid(start, i - start);
                start = i + 1;
            }
        }
        out << s.mid(start);
        return out;
    }

    // The report syntax in Pascal: DataSet."Field" becomes __F(n), an aggregate __A(n).
    QString Translate(const QString& src, const Place& place, bool allowAggregates)
    {
        QString out;
        out.reserve(src.size() + 16);
        int i = 0;
        const int n = int(src.size());
        // Scans word by word. Everything that is not a field, an aggregate call or a quoted string
        // is copied unchanged, so plain Pascal passes through.
        while (i < n) {
            const QChar c = src.at(i);
            // A quoted string is copied whole, so names and brackets inside it are not translated;
            // an unclosed quote runs to the end of the text.
            if (c == QLatin1Char('\'')) {
                int j = i + 1;
                while (j < n && src.at(j) != QLatin1Char('\''))
                    ++j;
                out += src.mid(i, j + 1 - i);
                i = j + 1;
                continue;
            }
            // Line breaks become spaces so each expression's function fits on one line of the
            // generated source. CompileAll relies on this to map a compile error's line back to
            // its expression.
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                out += QLatin1Char(' ');
                ++i;
                continue;
            }
            if (!IdentStart(c)) {
                // A double quote is valid only straight after "DataSet."; anywhere else it fails
                // compilation.
                if (c == QLatin1Char('"'))
                    FailAt(
                        place,
                        QStringLiteral("expression %1: a quoted name without a data set before it").arg(src));
                out += c;
                ++i;
                continue;
            }
            int j = i;
            while (j < n && IdentPart(src.at(j)))
                ++j;
            const QString word = src.mid(i, j - i);
            // A field: DataSet."Field"
            if (j + 1 < n && src.at(j) == QLatin1Char('.') && src.at(j + 1) == QLatin1Char('"')) {
                // For Orders."Total" the text between the quotes is looked up as a field of the
                // Orders table; an unknown table, an unknown field or a missing closing quote
                // fails compilation.
                const int close = src.indexOf(QLatin1Char('"'), j + 2);
                if (close < 0)
                    FailAt(place, QStringLiteral("expression %1: an unclosed field name").arg(src));
                const QString fieldName = src.mid(j + 2, close - j - 2);
                da::TDADataTable* table = TableOf(word);
                if (!table)
                    FailAt(place, QStringLiteral("expression %1: unknown data set %2").arg(src, word));
                da::TDAField* field = table->FindField(fieldName);
                if (!field)
                    FailAt(
                        place,
                        QStringLiteral("expression %1: unknown field %2.\"%3\"").arg(src, word, fieldName));
                // Fields are numbered once per field object, so every mention of the same field
                // shares one __F index.
                int index = -1;
                for (std::size_t k = 0; k < m_fields.size(); ++k)
                    if (m_fields[k].Field == field)
                        index = int(k);
                if (index < 0) {
                    m_fields.push_back({table, field});
                    index = int(m_fields.size()) - 1;
                }
                out += QStringLiteral("__F(%1)").arg(index);
                i = close + 1;
                continue;
            }
            // Aggregate names match in any case, and only when an opening bracket follows,
            // possibly after spaces; a bare Sum stays an ordinary word.
            const QString upper = word.toUpper();
            int k = j;
            while (k < n && src.at(k).isSpace())
                ++k;
            const bool call = k < n && src.at(k) == QLatin1Char('(');
            if (call && (upper == QLatin1String("SUM") || upper == QLatin1String("COUNT") ||
                         upper == QLatin1String("MIN") || upper == QLatin1String("MAX") ||
                         upper == QLatin1String("AVG"))) {
                const int e = ClosingBracket(src, k, QLatin1Char('('), QLatin1Char(')'));
                if (e >= n)
                    FailAt(place, QStringLiteral("expression %1: an unclosed %2(").arg(src, word));
                const QStringList args = SplitArgs(src.mid(k + 1, e - k - 1));
                const TDataBand* band = args.size() >= 2 ? FindDataBand(args[1].trimmed()) : nullptr;
                const bool isMinMax = upper == QLatin1String("MIN") || upper == QLatin1String("MAX");
                // MIN and MAX with two or more arguments are aggregates only when the second names
                // a data band. Max(x, 0) therefore stays the ordinary two-argument function, and
                // the scan goes on to translate its arguments.
                const bool aggregate = !isMinMax || args.size() == 1 || band;
                if (aggregate) {
                    // Aggregates are refused inside an aggregate's argument, a group condition, a
                    // picture source and a variable default, since all of these are compiled with
                    // aggregates disallowed.
                    if (!allowAggregates)
                        FailAt(place,
                               QStringLiteral("expression %1: an aggregate inside an aggregate or a group "
                                              "condition")
                                   .arg(src));
                    if (args.size() >= 2 && !band)
                        FailAt(place, QStringLiteral("expression %1: %2 is not a data band")
                                          .arg(src, args[1].trimmed()));
                    if (args.size() > 3 || args[0].trimmed().isEmpty())
                        FailAt(place,
                               QStringLiteral("expression %1: %2 takes (expression [, data band [, flags]])")
                                   .arg(src, upper));
                    // The aggregate's argument is compiled as its own expression, the call becomes
                    // __A(n), and the scan resumes after the closing bracket.
                    m_aggs.push_back(MakeAggregate(upper, args[0].trimmed(), band, place));
                    out += QStringLiteral("__A(%1)").arg(m_aggs.size() - 1);
                    i = e + 1;
                    continue;
                }
            }
            // The word TOTALPAGES in any case, even inside a longer expression, makes Run render
            // twice.
            if (upper == QLatin1String("TOTALPAGES"))
                m_usesTotalPages = true;
            out += word;
            i = j;
        }
        return out;
    }

    // The counted band is the explicit band argument if given. Otherwise, for COUNT, it is a band
    // named as the argument, which then counts rows. Failing both, it is the data band of the
    // container, then the first master band. Group bands give group scope; data header, row and
    // footer give run scope; page header, page footer and column header give page scope; anything
    // else gives report scope.
    Aggregate MakeAggregate(const QString& kind, const QString& inner, const TDataBand* band,
                            const Place& place)
    {
        Aggregate a;
        a.Kind = kind == QLatin1String("SUM")     ? AggKind::Sum
                 : kind == QLatin1String("COUNT") ? AggKind::Count
                 : kind == QLatin1String("MIN")   ? AggKind::Min
                 : kind == QLatin1String("MAX")   ? AggKind::Max
                                                  : AggKind::Avg;
        // A place without a band is treated as the report summary, which gives report scope.
        const TBandKind container = place.Band ? place.Band->Kind : TBandKind::ReportSummary;
        const TDataBand* countedBand = a.Kind == AggKind::Count ? FindDataBand(inner) : nullptr;
        a.Source = band ? band : countedBand ? countedBand : place.Data;
        if (!a.Source)
            a.Source = m_t.Masters.empty() ? nullptr : &m_t.Masters.front();
        if (!a.Source)
            FailAt(place, QStringLiteral("%1 needs a data band and the template has none").arg(kind));
        switch (container) {
        case TBandKind::GroupHeader:
        case TBandKind::GroupFooter:
            a.Scope = AggScope::Group;
            a.Owner = place.Data;
            a.Group = place.Group;
            break;
        case TBandKind::DataHeader:
        case TBandKind::DataFooter:
        case TBandKind::Data:
            a.Scope = AggScope::Run;
            a.Owner = place.Data;
            break;
        case TBandKind::PageHeader:
        case TBandKind::PageFooter:
        case TBandKind::ColumnHeader:
            a.Scope = AggScope::Page;
            break;
        default:
            a.Scope = AggScope::Report;
        }
        // Header aggregates are summed over the rows to come before the header prints, which works
        // only for the header's own band. SUM in the data header of band Lines that counts band
        // Orders fails.
        a.Ahead = container == TBandKind::GroupHeader || container == TBandKind::DataHeader;
        if (a.Ahead && a.Source != a.Owner)
            FailAt(place, QStringLiteral("%1 in a header counts the header's own data band, not %2")
                              .arg(kind, a.Source->Name));
        // COUNT(Band) has no value expression: Inner stays -1 and each row counts one.
        if (!countedBand) {
            Place innerPlace = place;
            a.Inner = AddExpression(inner, innerPlace, false);
        }
        return a;
    }

    // Returns the expression's index. The same number appears in its function name __E<index>, and
    // plus one it is the expression's line in the generated source.
    int AddExpression(const QString& source, const Place& place, bool allowAggregates = true)
    {
        if (source.trimmed().isEmpty())
            FailAt(place, QStringLiteral("an empty expression"));
        Expression e;
        e.Source = source;
        e.Where = place;
        e.Pascal = Translate(source, place, allowAggregates);
        // An expression that translated to nothing but __F(n) is marked so that Evaluate and
        // DisplayText read the field directly.
        static const QRegularExpression bare(QStringLiteral("^\\s*__F\\((\\d+)\\)\\s*$"));
        const auto m = bare.match(e.Pascal);
        if (m.hasMatch())
            e.BareField = m.captured(1).toInt();
        m_exprs.push_back(e);
        return int(m_exprs.size()) - 1;
    }

    // "[[" and "]]" give a literal bracket. A single [ opens an expression that ends at its
    // matching ], so nested brackets and quoted text can sit inside it. "Page [Page] of
    // [TotalPages]" gives four segments: "Page ", an expression, " of " and another expression.
    std::vector<Segment> ParseText(const QString& text, const Place& place)
    {
        std::vector<Segment> segs;
        QString literal;
        int i = 0;
        const int n = int(text.size());
        while (i < n) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('[') && i + 1 < n && text.at(i + 1) == QLatin1Char('[')) {
                literal += c;
                i += 2;
                continue;
            }
            if (c == QLatin1Char(']') && i + 1 < n && text.at(i + 1) == QLatin1Char(']')) {
                literal += c;
                i += 2;
                continue;
            }
            if (c != QLatin1Char('[')) {
                literal += c;
                ++i;
                continue;
            }
            const int j = ClosingBracket(text, i, QLatin1Char('['), QLatin1Char(']'));
            if (j >= n)
                FailAt(place, QStringLiteral("an unclosed [ in \"%1\"").arg(text));
            if (!literal.isEmpty())
                segs.push_back({literal, -1});
            literal.clear();
            segs.push_back({QString(), AddExpression(text.mid(i + 1, j - i - 1), place)});
            i = j + 1;
        }
        if (!literal.isEmpty())
            segs.push_back({literal, -1});
        return segs;
    }

    // Compiles the text of text and bar code objects and the field of a bound picture; a null band
    // is skipped. The data band and group go into each place so that aggregates in the band find
    // their owner.
    void CompileBand(const TReportBand* band, const TDataBand* data, int group)
    {
        if (!band)
            return;
        for (const TReportObject& o : band->Objects) {
            Place p{o.Name, band, band->Name, o.Line, data, group};
            if (o.Kind == TObjectKind::Text || o.Kind == TObjectKind::Barcode)
                m_segments[&o] = ParseText(o.Text, p);
            if (o.Kind == TObjectKind::Picture && !o.Source.isEmpty()) {
                const int e = AddExpression(o.Source, p, false);
                // A picture source must be a lone field, because FieldPicture reads the field's
                // bytes directly.
                if (m_exprs[std::size_t(e)].BareField < 0)
                    FailAt(
                        p,
                        QStringLiteral("picture source %1 is not a field DataSet.\"Field\"").arg(o.Source));
                m_pictureField[&o] = m_exprs[std::size_t(e)].BareField;
            }
        }
    }

    // Binds a data band to its table, which must be given and open, and builds a master link when
    // the band's data set declaration names a master. It then compiles each group's condition and
    // bands with that group's index, the band's header, row and footer, and finally its detail
    // bands recursively.
    void CompileData(const TDataBand& d, const TDataBand* master)
    {
        da::TDADataTable* table = TableOf(d.DataSet);
        if (!table)
            throw EReportError(QStringLiteral("template %1, data band %2 (line %3): data set %4 is not given")
                                   .arg(m_t.Name, d.Name)
                                   .arg(d.Line)
                                   .arg(d.DataSet));
        if (!table->Active())
            throw EReportError(QStringLiteral("template %1, data band %2: data set %3 is not open")
                                   .arg(m_t.Name, d.Name, d.DataSet));
        m_dataTables[&d] = table;
        if (const TDataSetDecl* decl = m_decls.value(d.DataSet.toLower(), nullptr);
            decl && !decl->Master.isEmpty()) {
            LinkInfo link;
            link.Master = TableOf(decl->Master);
            if (!link.Master)
                throw EReportError(
                    QStringLiteral("template %1, data set %2 (line %3): master data set %4 is not given")
                        .arg(m_t.Name, decl->Name)
                        .arg(decl->Line)
                        .arg(decl->Master));
            // Master and detail link fields pair up by position in the declaration.
            for (int k = 0; k < decl->MasterFields.size(); ++k) {
                da::TDAField* mf = link.Master->FindField(decl->MasterFields[k]);
                da::TDAField* df = table->FindField(decl->DetailFields[k]);
                if (!mf || !df)
                    throw EReportError(
                        QStringLiteral("template %1, data set %2 (line %3): unknown link field %4")
                            .arg(m_t.Name, decl->Name)
                            .arg(decl->Line)
                            .arg(!mf ? decl->Master + QLatin1Char('.') + decl->MasterFields[k]
                                     : decl->Name + QLatin1Char('.') + decl->DetailFields[k]));
                link.Fields.push_back({mf, df});
            }
            m_links[&d] = link;
        }
        Q_UNUSED(master);
        for (std::size_t g = 0; g < d.Groups.size(); ++g) {
            const TGroup& grp = d.Groups[g];
            Place p{QStringLiteral("group condition"), grp.Header.get(), d.Name, grp.Line, &d, int(g)};
            // A group condition's value, taken as a string, is the group key, so it may not
            // contain aggregates.
            m_groupExpr[&grp] = AddExpression(grp.Condition, p, false);
            CompileBand(grp.Header.get(), &d, int(g));
            CompileBand(grp.Footer.get(), &d, int(g));
        }
        CompileBand(d.Header.get(), &d, -1);
        CompileBand(&d.Row, &d, -1);
        CompileBand(d.Footer.get(), &d, -1);
        for (const TDataBand& c : d.Details)
            CompileData(c, &d);
    }

    // Compiles the bands in template order, then the variable defaults, then builds one program
    // from all the expressions and runs it once. Defaults are evaluated last in declaration order
    // and stored one by one, so a default can read a passed variable or any default declared
    // before it.
    void CompileAll()
    {
        CompileBand(m_t.ReportTitle.get(), nullptr, -1);
        CompileBand(m_t.PageHeader.get(), nullptr, -1);
        CompileBand(m_t.ColumnHeader.get(), nullptr, -1);
        for (const TDataBand& d : m_t.Masters)
            CompileData(d, nullptr);
        CompileBand(m_t.ReportSummary.get(), nullptr, -1);
        CompileBand(m_t.PageFooter.get(), nullptr, -1);
        // Declared defaults for variables the caller left out.
        std::vector<std::pair<QString, int>> defaults;
        for (const TVariableDecl& v : m_t.Variables)
            if (!m_vars.contains(v.Name.toLower()) && !v.Default.trimmed().isEmpty()) {
                Place p{
                    QStringLiteral("variable ") + v.Name, nullptr, QStringLiteral("(none)"), 0, nullptr, -1};
                defaults.push_back({v.Name.toLower(), AddExpression(v.Default, p, false)});
            }

        // Pure runtime routines plus the report hooks: data reaches expressions only through the
        // routines and variables registered below.
        m_registry = std::make_unique<pascal::Registry>(pascal::TRuntimeAccess::PureFunctions);
        InstallReportFunctions(*m_registry);
        pascal::Registry& reg = *m_registry;
        // __F(n) returns field n of its table's current record, with decimals as floats.
        reg.AddRoutine(QStringLiteral("function __F(I: Integer): Variant;"), [this](pascal::HostCall& hc) {
            return pascal::FromVariant(FieldValue(m_fields[std::size_t(hc.IntArg(0))].Field), nullptr,
                                       hc.program->GetRegistry());
        });
        reg.AddRoutine(QStringLiteral("function __A(I: Integer): Variant;"), [this](pascal::HostCall& hc) {
            return pascal::FromVariant(m_aggs[std::size_t(hc.IntArg(0))].Value(), nullptr,
                                       hc.program->GetRegistry());
        });
        // Page, TotalPages and Line read the renderer's counters at call time, and their setters
        // ignore writes, so expressions cannot change them.
        reg.AddVariable(
            QStringLiteral("Page: Integer"), [this] { return pascal::Value::Integer(m_pageNo); },
            [](const pascal::Value&) {});
        reg.AddVariable(
            QStringLiteral("TotalPages: Integer"), [this] { return pascal::Value::Integer(m_totalPages); },
            [](const pascal::Value&) {});
        reg.AddVariable(
            QStringLiteral("Line: Integer"), [this] { return pascal::Value::Integer(m_line); },
            [](const pascal::Value&) {});
        // Each declared or passed variable reads m_vars at call time; a declared variable with no
        // value and no default reads an empty QVariant.
        for (const QString& name : m_varNames) {
            const QString key = name.toLower();
            reg.AddVariable(
                name + QStringLiteral(": Variant"),
                [this, key] { return pascal::FromVariant(m_vars.value(key), nullptr, *m_registry); },
                [](const pascal::Value&) {});
        }
        // Each expression becomes one line of source; expression 3, for instance, gives "function
        // __E3: Variant; begin Result := __F(0) * 2; end;".
        QString source;
        for (std::size_t i = 0; i < m_exprs.size(); ++i)
            source += QStringLiteral("function __E%1: Variant; begin Result := %2; end;\n")
                          .arg(i)
                          .arg(m_exprs[i].Pascal);
        source += QStringLiteral("begin\nend.\n");
        m_program = std::make_unique<pascal::Program>(reg);
        if (!m_program->Compile(source, m_t.Name)) {
            const pascal::CompileError& e = m_program->Errors().front();
            // Line N of the source holds expression N-1, so the first compile error is reported at
            // that expression's place; an error on any other line reports the engine's full text.
            const int index = e.line - 1;
            if (index >= 0 && index < int(m_exprs.size()))
                FailAt(m_exprs[std::size_t(index)].Where,
                       QStringLiteral("expression %1: %2")
                           .arg(m_exprs[std::size_t(index)].Source.trimmed(), e.message));
            Fail(m_program->ErrorText());
        }
        m_program->SetStepLimit(StepsPerExpression);
        m_program->SetTimeLimit(MillisecondsPerExpression);
        m_program->Run();
        for (const auto& [key, expr] : defaults)
            m_vars.insert(key, Evaluate(expr));
    }

    // ---- Evaluating -------------------------------------------------------------------------

    static QVariant FieldValue(const da::TDAField* field)
    {
        // Values other than decimals pass through unchanged.
        QVariant v = field->Value();
        // The script engine knows amounts, not decimals.
        if (v.userType() == qMetaTypeId<rtl::Decimal>())
            return QVariant(rtl::VarToFloat(v));
        return v;
    }

    // A bare field skips the script. Otherwise the expression's function runs against the current
    // records and counters. Report errors raised during the call pass through unchanged, and
    // engine errors are reported at the expression's place.
    QVariant Evaluate(int index)
    {
        const Expression& e = m_exprs[std::size_t(index)];
        if (e.BareField >= 0)
            return FieldValue(m_fields[std::size_t(e.BareField)].Field);
        try {
            return m_program->Call(QStringLiteral("__E%1").arg(index));
        } catch (const EReportError&) {
            throw;
        } catch (const rtl::Exception& ex) {
            FailAt(e.Where, QStringLiteral("expression %1: %2").arg(e.Source.trimmed(), ex.Message()));
        }
    }

    // An unformatted bare field shows the field's own display text. Otherwise a null or empty
    // value shows nothing, and any other value is formatted by the object's format kind and
    // picture; a formatting error fails at the expression's place.
    QString DisplayText(int index, const TReportObject& o)
    {
        const Expression& e = m_exprs[std::size_t(index)];
        if (o.FormatKind == TFormatKind::None && e.BareField >= 0)
            return m_fields[std::size_t(e.BareField)].Field->DisplayText();
        const QVariant v = Evaluate(index);
        if (rtl::VarIsEmptyOrNull(v))
            return QString();
        try {
            switch (o.FormatKind) {
            case TFormatKind::None:
                return rtl::FormatDisplayValue(QString(), v); // amounts with two decimals
            case TFormatKind::Number:
                return rtl::FormatDisplayValue(o.FormatPicture, v, rtl::TDisplayKind::Number);
            case TFormatKind::Currency:
                return rtl::FormatDisplayValue(o.FormatPicture, v, rtl::TDisplayKind::Currency);
            case TFormatKind::DateTime:
                return rtl::FormatDisplayValue(o.FormatPicture, v, rtl::TDisplayKind::DateTime);
            }
        } catch (const rtl::Exception& ex) {
            FailAt(e.Where, QStringLiteral("expression %1: %2").arg(e.Source.trimmed(), ex.Message()));
        }
        return QString();
    }

    // Joins literals and expression display texts in order; an object without segments gives an
    // empty text.
    QString TextOf(const TReportObject& o)
    {
        QString out;
        for (const Segment& s : m_segments[&o])
            out += s.Expr < 0 ? s.Literal : DisplayText(s.Expr, o);
        return out;
    }

    // ---- Laying out bands -------------------------------------------------------------------

    struct LaidBand
    {
        // Height in millimetres after stretching. Primitive bounds are relative to the band's
        // top-left corner until Emit moves them onto the page.
        double Height = 0;
        std::vector<TPrimitive> Items;
    };

    // The font's index in the prepared report's font table, which is what a text primitive stores.
    int FontIndex(const TReportFont& f)
    {
        return m_out.AddFont(TPreparedFont{f.Family, f.SizePt, f.Bold, f.Italic, f.Underline});
    }

    // A full frame with a pen becomes one rectangle carrying both fill and pen. Otherwise a fill
    // becomes a rectangle without pen, drawn first, and each framed side a separate line over it.
    // A zero pen width or no frame bits draws no frame.
    void EmitFrame(LaidBand& out, const TReportObject& o, const QRectF& r)
    {
        const bool framed = o.Frame != 0 && o.PenWidth > 0;
        if (o.Frame == FrameAll && framed) {
            TPrimitive p;
            p.Kind = TPrimitiveKind::Rect;
            p.Bounds = r;
            p.PenWidth = o.PenWidth;
            p.Color = o.PenColor.rgba();
            p.Fill = o.Fill.alpha() ? o.Fill.rgba() : 0;
            out.Items.push_back(p);
            return;
        }
        if (o.Fill.alpha()) {
            TPrimitive p;
            p.Kind = TPrimitiveKind::Rect;
            p.Bounds = r;
            p.Fill = o.Fill.rgba();
            p.Color = 0;
            out.Items.push_back(p);
        }
        if (!framed)
            return;
        auto line = [&](QPointF a, QPointF b) {
            TPrimitive p;
            p.Kind = TPrimitiveKind::Line;
            p.Bounds = QRectF(a, b);
            p.PenWidth = o.PenWidth;
            p.Color = o.PenColor.rgba();
            out.Items.push_back(p);
        };
        if (o.Frame & FrameLeft)
            line(r.topLeft(), r.bottomLeft());
        if (o.Frame & FrameTop)
            line(r.topLeft(), r.topRight());
        if (o.Frame & FrameRight)
            line(r.topRight(), r.bottomRight());
        if (o.Frame & FrameBottom)
            line(r.bottomLeft(), r.bottomRight());
    }

    // The picture in the current record's field as an image of the report; -1 for an empty
    // field (the object stays an empty box); bytes that are no picture are an error.
    int FieldPicture(const TReportObject& o, const TReportBand& band)
    {
        const FieldRef& ref = m_fields[std::size_t(m_pictureField.value(&o))];
        const QVariant v = ref.Field->Value();
        const QByteArray bytes = rtl::VarIsEmptyOrNull(v) ? QByteArray() : v.toByteArray();
        if (bytes.isEmpty())
            return -1;
        // Pictures are keyed by the SHA-1 of their bytes, so a picture repeated across records is
        // stored once per pass; each new picture is re-encoded as PNG.
        const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        if (auto it = m_fieldImages.constFind(key); it != m_fieldImages.constEnd())
            return *it;
        QImage image;
        if (!image.loadFromData(bytes))
            FailAt(Place{o.Name, &band, band.Name, o.Line, nullptr, -1},
                   QStringLiteral("picture %1 in record %2 (%3 bytes) is not a picture this program reads")
                       .arg(o.Source)
                       .arg(ref.Table->RecNo())
                       .arg(bytes.size()));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const int index = m_out.AddImage(png);
        m_fieldImages.insert(key, index);
        return index;
    }

    // Works in two passes. First each object is measured, and the band's height becomes the
    // largest of its design height and every object's bottom. Then objects stretched to the band
    // reach its new bottom, and every object becomes primitives.
    LaidBand Layout(const TReportBand& band)
    {
        struct Laid
        {
            const TReportObject* Object;
            QStringList Lines;
            double LineHeight = 0;
            double Height = 0;
            QString Data;
        };
        std::vector<Laid> laid;
        laid.reserve(band.Objects.size());
        double height = band.Height;
        for (const TReportObject& o : band.Objects) {
            Laid l{&o, {}, 0, o.Bounds.height(), {}};
            if (o.Kind == TObjectKind::Text) {
                const auto& face = m_measurer.FaceOf(o.Font);
                l.LineHeight = face.LineHeight;
                const QString text = TextOf(o);
                if (text.size() > MaxTextLength)
                    FailAt(Place{o.Name, &band, band.Name, o.Line, nullptr, -1},
                           QStringLiteral("a text of %1 characters (at most %2)")
                               .arg(text.size())
                               .arg(MaxTextLength));
                l.Lines = m_measurer.Lines(face, text, o.Bounds.width() - 2 * PadX, o.WordWrap);
                // A content-stretched text grows to fit its lines: 3 lines of 4.2 mm need 3 × 4.2
                // + 0.6 = 13.2 mm, so a 10 mm box becomes 13.2 mm tall.
                const double need = double(l.Lines.size()) * l.LineHeight + 2 * PadY;
                if (o.Stretch == TStretch::Content && need > l.Height)
                    l.Height = need;
            } else if (o.Kind == TObjectKind::Barcode) {
                l.Data = TextOf(o);
            }
            // A line's bounds hold its two end points, so its lower end is the larger of top and
            // bottom.
            height =
                std::max(height, o.Kind == TObjectKind::Line ? std::max(o.Bounds.top(), o.Bounds.bottom())
                                                             : o.Bounds.y() + l.Height);
            laid.push_back(std::move(l));
        }
        LaidBand out;
        out.Height = height;
        for (Laid& l : laid) {
            const TReportObject& o = *l.Object;
            // Band-stretched objects reach the band's bottom but never shrink below their own
            // height.
            if (o.Stretch == TStretch::Band)
                l.Height = std::max(l.Height, height - o.Bounds.y());
            const QRectF r(o.Bounds.x(), o.Bounds.y(), o.Bounds.width(), l.Height);
            switch (o.Kind) {
            case TObjectKind::Text: {
                EmitFrame(out, o, r);
                const double room = std::max(0.0, l.Height - 2 * PadY);
                qsizetype count = l.Lines.size();
                // A box that does not grow shows only the lines that fit, but always at least one.
                // A 10 mm box with 4.2 mm lines leaves 9.4 mm of room, and floor(2.24) gives 2
                // lines.
                if (o.Stretch != TStretch::Content)
                    count =
                        std::clamp<qsizetype>(qsizetype(std::floor(room / l.LineHeight + 1e-6)), 1, count);
                // Trailing empty lines are not drawn, and an all-empty text leaves only its frame
                // and fill.
                while (count > 0 && l.Lines.at(count - 1).isEmpty())
                    --count;
                if (count == 0)
                    break;
                const double block = double(count) * l.LineHeight;
                double top = r.y() + PadY;
                // Centring uses the whole box height with padding ignored; top and bottom
                // alignment keep PadY.
                if (o.VAlign == TVAlign::Center)
                    top = r.y() + (r.height() - block) / 2;
                else if (o.VAlign == TVAlign::Bottom)
                    top = r.bottom() - PadY - block;
                TPrimitive p;
                p.Kind = TPrimitiveKind::Text;
                p.Bounds = QRectF(r.x() + PadX, top, std::max(0.0, r.width() - 2 * PadX), block);
                p.Font = FontIndex(o.Font);
                p.Color = o.Font.Color.rgba();
                p.Align = o.HAlign == THAlign::Left     ? int(Qt::AlignLeft)
                          : o.HAlign == THAlign::Center ? int(Qt::AlignHCenter)
                                                        : int(Qt::AlignRight);
                // The line height and the newline-joined lines let SplitBand cut a text between
                // its lines.
                p.LineHeight = l.LineHeight;
                p.Text = l.Lines.mid(0, count).join(QLatin1Char('\n'));
                out.Items.push_back(std::move(p));
                break;
            }
            case TObjectKind::Line: {
                TPrimitive p;
                p.Kind = TPrimitiveKind::Line;
                p.Bounds = o.Bounds;
                p.PenWidth = o.PenWidth;
                p.Color = o.PenColor.rgba();
                out.Items.push_back(p);
                break;
            }
            case TObjectKind::Rect: {
                TPrimitive p;
                p.Kind = TPrimitiveKind::Rect;
                p.Bounds = r;
                p.PenWidth = o.PenWidth;
                p.Color = o.PenColor.rgba();
                p.Fill = o.Fill.alpha() ? o.Fill.rgba() : 0;
                out.Items.push_back(p);
                break;
            }
            case TObjectKind::Picture: {
                if (!o.Source.isEmpty()) {
                    const int image = FieldPicture(o, band);
                    if (image >= 0) {
                        TPrimitive p;
                        p.Kind = TPrimitiveKind::Image;
                        p.Bounds = r;
                        p.Image = image;
                        out.Items.push_back(p);
                    }
                    break;
                }
                // A fixed picture is encoded once per pass, and its image index is reused for
                // every print of the object.
                auto it = m_imageIndex.find(&o);
                if (it == m_imageIndex.end()) {
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    o.Picture.save(&buffer, "PNG");
                    it = m_imageIndex.insert(&o, m_out.AddImage(png));
                }
                TPrimitive p;
                p.Kind = TPrimitiveKind::Image;
                p.Bounds = r;
                p.Image = *it;
                out.Items.push_back(p);
                break;
            }
            case TObjectKind::Barcode: {
                QString error;
                // Each rectangle that BarcodeBars returns is drawn as an opaque black fill without
                // pen, and any error text it sets fails the render.
                const std::vector<QRectF> bars = BarcodeBars(o.Barcode, l.Data, r, &error);
                if (!error.isEmpty()) {
                    Place p{o.Name, &band, band.Name, o.Line, nullptr, -1};
                    FailAt(p, QStringLiteral("bar code of \"%1\": %2").arg(l.Data, error));
                }
                for (const QRectF& b : bars) {
                    TPrimitive p;
                    p.Kind = TPrimitiveKind::Rect;
                    p.Bounds = b;
                    p.Fill = 0xff000000;
                    p.Color = 0;
                    out.Items.push_back(p);
                }
                break;
            }
            }
        }
        return out;
    }

    // ---- Pages ------------------------------------------------------------------------------

    double PaperHeight() const { return m_t.Page.PaperHeight(); }

    // Shifts band-relative primitives onto the page: right by the left margin and down to y.
    void Emit(const LaidBand& band, double y)
    {
        const double x = m_t.Page.LeftMargin;
        for (TPrimitive p : band.Items) {
            p.Bounds.translate(x, y);
            m_page->Items.push_back(std::move(p));
        }
    }

    // Places a band at the running position; with keepWith, the band moves to the next page
    // unless that much room stays below it (a header is not left alone at a page's foot).
    void PlaceBand(const TReportBand& band, double keepWith = 0)
    {
        LaidBand laid = Layout(band);
        // A band that does not fit moves whole to a new page, but only when the page already holds
        // body bands; bands placed while a page starts never move. With keepWith, the room for a
        // following row counts too. At y = 250 mm, a header of 8 mm plus a row of 6 mm reaches 264
        // mm, past a body bottom of 260 mm, so the header starts the next page.
        if (!m_inPageStart && m_pageHasBody && m_y + laid.Height + keepWith > m_bodyBottom + 1e-6) {
            EndPage();
            StartPage();
            laid = Layout(band); // [Page] and page aggregates see the new page
        }
        // A band taller than the room left on a fresh page (a long stretched text) continues
        // on the next pages.
        while (!m_inPageStart && m_y + laid.Height > m_bodyBottom + 1e-6) {
            const double room = m_bodyBottom - m_y;
            auto [head, tail] = SplitBand(laid, room);
            // When nothing fits above the cut and the tail is no shorter than the band, another
            // page would not help and the loop would never end, so rendering fails.
            if (head.Items.empty() && tail.Height >= laid.Height - 1e-6)
                throw EReportError(QStringLiteral("template %1, band %2 (line %3): a part of it taller than "
                                                  "the page body (%4 mm) cannot be split across pages")
                                       .arg(m_t.Name, band.Name)
                                       .arg(band.Line)
                                       .arg(room, 0, 'f', 1));
            Emit(head, m_y);
            EndPage();
            StartPage();
            laid = std::move(tail);
        }
        Emit(laid, m_y);
        m_y += laid.Height;
        // Bands placed while a page starts (the title and headers) do not count as body, so the
        // next band that does not fit is split there instead of being moved on.
        if (!m_inPageStart)
            m_pageHasBody = true;
    }

    // Cuts a laid band at `cut` millimetres from its top: what lies above stays, what lies
    // below moves up into the tail; a text keeps the lines that fit above the cut, a
    // rectangle or a vertical line across the cut is split in two, a picture or anything
    // else across it moves whole to the tail.
    static std::pair<LaidBand, LaidBand> SplitBand(const LaidBand& band, double cut)
    {
        constexpr double eps = 1e-6;
        LaidBand head, tail;
        head.Height = cut;
        // The tail is at least the part of the band below the cut, and it grows to hold every item
        // moved into it.
        double tailHeight = band.Height - cut;
        auto toTail = [&](TPrimitive p, double top) {
            // Moves an item so its top lands at `top` in the tail; normalizing lets lines drawn
            // bottom to top move correctly.
            p.Bounds.translate(0, top - p.Bounds.normalized().top());
            tailHeight = std::max(tailHeight, p.Bounds.normalized().bottom());
            tail.Items.push_back(std::move(p));
        };
        for (const TPrimitive& p : band.Items) {
            const QRectF b = p.Bounds.normalized();
            // Items ending at the cut stay, and items starting at or below it move up by the cut;
            // the tolerance keeps items that only touch the cut whole.
            if (b.bottom() <= cut + eps) {
                head.Items.push_back(p);
                continue;
            }
            if (b.top() >= cut - eps) {
                toTail(p, b.top() - cut);
                continue;
            }
            switch (p.Kind) {
            case TPrimitiveKind::Text: {
                const QStringList lines = p.Text.split(QLatin1Char('\n'));
                // A text keeps the lines that end above the cut. With the text at 5 mm, 4 mm lines
                // and a cut at 12 mm, floor(7 / 4) = 1 line stays and the rest start the tail at
                // 0.
                const qsizetype fit =
                    p.LineHeight > 0 ? qsizetype(std::floor((cut - b.top()) / p.LineHeight + eps)) : 0;
                if (fit <= 0) {
                    toTail(p, 0);
                    break;
                }
                TPrimitive first = p;
                first.Text = lines.mid(0, fit).join(QLatin1Char('\n'));
                first.Bounds.setHeight(double(fit) * p.LineHeight);
                head.Items.push_back(std::move(first));
                TPrimitive rest = p;
                rest.Text = lines.mid(fit).join(QLatin1Char('\n'));
                rest.Bounds =
                    QRectF(p.Bounds.x(), 0, p.Bounds.width(), double(lines.size() - fit) * p.LineHeight);
                toTail(std::move(rest), 0);
                break;
            }
            case TPrimitiveKind::Rect: {
                TPrimitive upper = p;
                upper.Bounds = QRectF(b.x(), b.y(), b.width(), cut - b.y());
                head.Items.push_back(std::move(upper));
                TPrimitive lower = p;
                lower.Bounds = QRectF(b.x(), 0, b.width(), b.bottom() - cut);
                toTail(std::move(lower), 0);
                break;
            }
            case TPrimitiveKind::Line:
                // A vertical line across the cut is split like a rectangle; any other line
                // crossing it moves whole.
                if (std::abs(p.Bounds.width()) < eps) {
                    TPrimitive upper = p;
                    upper.Bounds = QRectF(b.x(), b.y(), 0, cut - b.y());
                    head.Items.push_back(std::move(upper));
                    TPrimitive lower = p;
                    lower.Bounds = QRectF(b.x(), 0, 0, b.bottom() - cut);
                    toTail(std::move(lower), 0);
                } else {
                    toTail(p, 0);
                }
                break;
            case TPrimitiveKind::Image:
                toTail(p, 0);
                break;
            }
        }
        tail.Height = std::max(0.0, tailHeight);
        return {std::move(head), std::move(tail)};
    }

    // Resets the page aggregates, sets the body bottom and places the title (on the first page
    // only) and the page and column headers. On later pages it then repeats the marked headers of
    // running data bands and of their open groups, outer runs first.
    void StartPage()
    {
        if (m_out.Pages.size() >= MaxPages)
            Fail(QStringLiteral("more than %1 pages").arg(MaxPages));
        m_out.Pages.push_back(TPreparedPage{m_t.Page.PaperWidth(), PaperHeight(), {}});
        m_page = &m_out.Pages.back();
        m_pageNo = int(m_out.Pages.size());
        for (Aggregate& a : m_aggs)
            if (a.Scope == AggScope::Page)
                a.Reset();
        m_y = m_t.Page.TopMargin;
        // The page footer's design height is reserved here; EndPage draws the laid-out footer up
        // from the bottom margin.
        m_bodyBottom = PaperHeight() - m_t.Page.BottomMargin - (m_t.PageFooter ? m_t.PageFooter->Height : 0);
        m_pageHasBody = false;
        // While this is true, PlaceBand neither moves nor splits bands, so headers placed here
        // cannot start another page from inside StartPage.
        m_inPageStart = true;
        if (m_pageNo == 1 && m_t.ReportTitle)
            PlaceBand(*m_t.ReportTitle);
        if (m_t.PageHeader)
            PlaceBand(*m_t.PageHeader);
        if (m_t.ColumnHeader)
            PlaceBand(*m_t.ColumnHeader);
        // For each run, group headers come before the data header, and only for the groups opened
        // so far.
        if (m_pageNo > 1)
            for (const ActiveRun& run : m_active) {
                for (int g = 0; g < run.OpenGroups; ++g) {
                    const TGroup& grp = run.Data->Groups[std::size_t(g)];
                    if (grp.Header && grp.Header->RepeatOnNewPage)
                        PlaceBand(*grp.Header);
                }
                if (run.Data->Header && run.Data->Header->RepeatOnNewPage)
                    PlaceBand(*run.Data->Header);
            }
        m_inPageStart = false;
    }

    // The footer is laid out while its page is still current, so [Page] and page totals show that
    // page's values; it is drawn with its bottom at the bottom margin.
    void EndPage()
    {
        if (m_t.PageFooter) {
            const LaidBand laid = Layout(*m_t.PageFooter);
            Emit(laid, PaperHeight() - m_t.Page.BottomMargin - laid.Height);
        }
    }

    // Adds the current row to the band's aggregates that are not summed ahead: either the page
    // ones or all the others. RunData adds the others before placing the row, so the row's own
    // totals include it. It adds the page ones after, so a row moved to a new page counts on that
    // page after its totals were reset.
    void Accumulate(const TDataBand* source, bool pageScope)
    {
        for (Aggregate& a : m_aggs)
            if (a.Source == source && !a.Ahead && (a.Scope == AggScope::Page) == pageScope)
                a.Add(a.Inner >= 0 ? Evaluate(a.Inner) : QVariant(1));
    }

    // Group aggregates must also match the group level; other scopes ignore `group`.
    void ResetAggregates(AggScope scope, const TDataBand* owner, int group)
    {
        for (Aggregate& a : m_aggs)
            if (a.Scope == scope && a.Owner == owner && (scope != AggScope::Group || a.Group == group))
                a.Reset();
    }

    // Collects the matching records and their group keys, then goes through each record. For each
    // one it opens the groups that changed, prints the row and its details, and closes the groups
    // that end there. An empty run prints nothing, not even its header or footer.
    void RunData(const TDataBand& d)
    {
        da::TDADataTable* table = m_dataTables.value(&d);
        const auto linkIt = m_links.constFind(&d);
        const std::size_t groupCount = d.Groups.size();
        std::vector<int> records;
        std::vector<QStringList> keys;
        std::vector<QVariant> masterValues;
        // Master values are read once, while the master table stands on its current record.
        if (linkIt != m_links.constEnd())
            for (const auto& [mf, df] : linkIt->Fields)
                masterValues.push_back(mf->Value());
        for (table->First(); !table->Eof(); table->Next()) {
            if (linkIt != m_links.constEnd()) {
                bool match = true;
                // A detail record matches when every link field's string form equals that of its
                // master value.
                for (std::size_t k = 0; k < masterValues.size() && match; ++k)
                    match =
                        rtl::VarToStr(linkIt->Fields[k].second->Value()) == rtl::VarToStr(masterValues[k]);
                if (!match)
                    continue;
            }
            records.push_back(table->RecNo());
            QStringList key;
            // Group conditions are evaluated on each record during collection and kept as strings;
            // equal strings mean the same group.
            for (const TGroup& g : d.Groups)
                key << rtl::VarToStr(Evaluate(m_groupExpr.value(&g)));
            keys.push_back(key);
        }
        if (records.empty())
            return;
        // Saved so that a detail run leaves its master's Line as it was.
        const int savedLine = m_line;
        // Returns the lowest group level whose key differs between records a and b, or the number
        // of groups when none differs. With keys [A,x], [A,y], [B,y], records 0 and 1 first differ
        // at level 1, and records 1 and 2 at level 0.
        auto firstChange = [&](std::size_t a, std::size_t b) {
            for (std::size_t g = 0; g < groupCount; ++g)
                if (keys[a][int(g)] != keys[b][int(g)])
                    return g;
            return groupCount;
        };
        // Header totals: the rows of the run, or of the group starting at `from`, summed first.
        auto sumAhead = [&](AggScope scope, int group, std::size_t from) {
            auto ours = [&](const Aggregate& a) {
                return a.Ahead && a.Scope == scope && a.Owner == &d &&
                       (scope != AggScope::Group || a.Group == group);
            };
            if (std::none_of(m_aggs.begin(), m_aggs.end(), ours))
                return;
            // A group at level g runs on while the next change lies below level g. With the keys
            // above, group 0 starting at record 0 covers records 0 and 1, while group 1 covers
            // record 0 only.
            std::size_t to = from + 1;
            if (scope == AggScope::Run)
                to = records.size();
            else
                while (to < records.size() && firstChange(to - 1, to) > std::size_t(group))
                    ++to;
            for (std::size_t k = from; k < to; ++k) {
                table->SetRecNo(records[k]);
                m_line = int(k) + 1;
                for (Aggregate& a : m_aggs)
                    if (ours(a))
                        a.Add(a.Inner >= 0 ? Evaluate(a.Inner) : QVariant(1));
            }
            // The table and Line go back to the group's first record, where its header prints.
            table->SetRecNo(records[from]);
            m_line = int(from) + 1;
        };
        ResetAggregates(AggScope::Run, &d, -1);
        const double rowHeight = d.Row.Height;
        table->SetRecNo(records.front());
        sumAhead(AggScope::Run, -1, 0);
        // The header keeps one row's height with it, so it is not left alone at a page's foot.
        if (d.Header)
            PlaceBand(*d.Header, rowHeight);
        // Active only now, so a page break before the header does not print it twice.
        m_active.push_back({&d, 0});
        for (std::size_t i = 0; i < records.size(); ++i) {
            table->SetRecNo(records[i]);
            m_line = int(i) + 1;
            // Every group from the first changed level down opens, and on the first record all of
            // them do. OpenGroups is set to g before the header, so a page break inside it repeats
            // only the outer groups' headers.
            for (std::size_t g = i == 0 ? 0 : firstChange(i - 1, i); g < groupCount; ++g) {
                ResetAggregates(AggScope::Group, &d, int(g));
                sumAhead(AggScope::Group, int(g), i);
                m_active.back().OpenGroups = int(g);
                if (d.Groups[g].Header)
                    PlaceBand(*d.Groups[g].Header, rowHeight);
            }
            m_active.back().OpenGroups = int(groupCount);
            Accumulate(&d, false);
            PlaceBand(d.Row);
            Accumulate(&d, true);
            if (!d.Details.empty()) {
                for (const TDataBand& detail : d.Details)
                    RunData(detail);
                // Puts this band back on its record and Line before its group footers and the next
                // row print.
                table->SetRecNo(records[i]);
                m_line = int(i) + 1;
            }
            // Groups close from the innermost out to the first level that changes with the next
            // record; after the last record closeFrom is 0, so all of them close.
            const std::size_t closeFrom = i + 1 < records.size() ? firstChange(i, i + 1) : 0;
            for (std::size_t g = groupCount; g-- > closeFrom;) {
                if (d.Groups[g].Footer)
                    PlaceBand(*d.Groups[g].Footer);
                m_active.back().OpenGroups = int(g);
            }
        }
        if (d.Footer)
            PlaceBand(*d.Footer);
        m_active.pop_back();
        m_line = savedLine;
    }

    // Each pass starts from an empty report, and the image caches are cleared with it because
    // their indices point into the report being built.
    void RenderPass()
    {
        m_out = TPreparedReport();
        m_out.Name = m_t.Name;
        m_imageIndex.clear();
        m_fieldImages.clear();
        m_active.clear();
        for (Aggregate& a : m_aggs)
            a.Reset();
        m_line = 0;
        StartPage();
        for (const TDataBand& d : m_t.Masters)
            RunData(d);
        if (m_t.ReportSummary)
            PlaceBand(*m_t.ReportSummary);
        EndPage();
    }

    // A data band run in progress and how many of its group levels are open; StartPage reads this
    // to repeat headers.
    struct ActiveRun
    {
        const TDataBand* Data;
        int OpenGroups;
    };

    // Object, band and group pointers used as map keys point into this template.
    const TReportTemplate& m_t;
    QHash<QString, da::TDADataTable*> m_tables;
    QHash<QString, const TDataSetDecl*> m_decls;
    QStringList m_varNames;
    // Variable values by lowercased name: the caller's first, then the defaults computed in
    // CompileAll.
    QHash<QString, QVariant> m_vars;

    // Index n is compiled as function __En of the program.
    std::vector<Expression> m_exprs;
    std::vector<FieldRef> m_fields;
    std::vector<Aggregate> m_aggs;
    QHash<const TReportObject*, std::vector<Segment>> m_segments;
    QHash<const TGroup*, int> m_groupExpr;
    QHash<const TDataBand*, da::TDADataTable*> m_dataTables;
    QHash<const TDataBand*, LinkInfo> m_links;
    QHash<const TReportObject*, int> m_imageIndex;
    QHash<const TReportObject*, int> m_pictureField; // picture objects bound to a field
    QHash<QByteArray, int> m_fieldImages;            // image index by hash of the field's bytes
    bool m_usesTotalPages = false;
    std::unique_ptr<pascal::Registry> m_registry;
    std::unique_ptr<pascal::Program> m_program;

    TextMeasurer m_measurer;
    TPreparedReport m_out;
    // Set by StartPage to the page it has just appended.
    TPreparedPage* m_page = nullptr;
    std::vector<ActiveRun> m_active;
    int m_pass = 1;
    // One-based number of the current page, read by the Page variable.
    int m_pageNo = 0;
    int m_totalPages = 0;
    // One-based row number within the current run, read by the Line variable.
    int m_line = 0;
    // Running position in millimetres from the paper's top edge, where the next band goes.
    double m_y = 0;
    double m_bodyBottom = 0;
    bool m_pageHasBody = false;
    bool m_inPageStart = false;
};

} // namespace

// Installs the font substitutions before any font is measured, then renders. Report errors pass
// through as they are, and engine errors escaping the renderer are reported with the template's
// name.
TPreparedReport RenderReport(const TReportTemplate& report, const TReportDataSets& dataSets,
                             const TReportVariables& variables)
{
    gui::InstallFontSubstitutions();
    Renderer renderer(report, dataSets, variables);
    try {
        return renderer.Run();
    } catch (const EReportError&) {
        throw;
    } catch (const rtl::Exception& e) {
        throw EReportError(QStringLiteral("template %1: %2").arg(report.Name, e.Message()));
    }
}

} // namespace report
