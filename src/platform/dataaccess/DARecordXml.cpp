/*
 * Converts between a table's visible records and one XML document. WriteRecordXml walks view
 * positions and writes each field as an element named after the field, marking Null with an
 * attribute; ValueText picks each type's text, and Escape makes it literal. Text that XML cannot
 * carry is written as base64 of its UTF-8, flagged by an enc attribute. ReadRecordXml parses with
 * QXmlStreamReader, rejecting DTDs and entity references, and gathers every row in memory first.
 * Only after the whole document parsed does it hand the data fields' values to LoadRecords, so an
 * error part way leaves the table untouched.
 */
#include "platform/dataaccess/DARecordXml.h"

#include "platform/dataaccess/DADataTable.h"

#include <QXmlStreamReader>

namespace da {

namespace {

// The Char production of XML 1.0: tab, LF and CR are the only controls allowed, and U+FFFE and
// U+FFFF are excluded.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Text that XML 1.0 can carry: no control characters and no lone surrogates.
bool XmlSafe(const QString& s)
{
    // Walks UTF-16 units. A surrogate pair is accepted only as a high half followed by a low half;
    // such a pair always encodes a code point from 0x10000 to 0x10FFFF, so it needs no range
    // check.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            // Skips the low half that was just checked.
            ++i;
            continue;
        }
        if (c.isLowSurrogate() || !IsXmlChar(c.unicode()))
            return false;
    }
    return true;
}

// Appends to out rather than replacing it. Both quote kinds are escaped as well, so the text would
// also be valid inside an attribute value.
void Escape(QString& out, const QString& s)
{
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break; // readers would turn CR LF into LF
        default:
            out += c;
            break;
        }
    }
}

// base64 comes back true only for text that fails XmlSafe; the result is then the base64 of its
// UTF-8 bytes, which ReadRecordXml decodes only for text fields. LargeUInt goes through the
// unsigned conversion so values above 2^63-1 keep their digits.
QString ValueText(const TDAField& f, const Variant& v, bool& base64)
{
    base64 = false;
    const TDADataType t = f.DataType();
    if (IsTextType(t)) {
        const QString s = v.toString();
        if (XmlSafe(s))
            return s;
        base64 = true;
        return QString::fromLatin1(s.toUtf8().toBase64());
    }
    if (IsIntegerType(t))
        return t == TDADataType::datLargeUInt ? QString::number(v.toULongLong())
                                              : QString::number(v.toLongLong());
    switch (t) {
    case TDADataType::datBoolean:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case TDADataType::datFloat:
    case TDADataType::datSingleFloat:
        // The shortest text that reads back as the same double.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case TDADataType::datCurrency:
        // Always four decimals, e.g. 12.5 is written as 12.5000.
        return v.value<rtl::Currency>().ToFixed(4);
    case TDADataType::datDecimal:
        return v.value<rtl::Decimal>().ToString();
    case TDADataType::datDateTime: {
        // The wall clock as given (rtl/DateTime.h), without a zone.
        const QDateTime dt = v.toDateTime();
        // A date-time that is not a wall clock is written as an empty element.
        if (!rtl::IsWallClock(dt))
            return QString();
        // The form DateTimeFromText recognises, e.g. 2026-12-28T23:58:58.000.
        return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
               dt.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    case TDADataType::datBlob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

// A date-time in the form ValueText writes is a wall clock: it is built through the rtl, so
// a time in a daylight-saving gap survives. Other forms (a date alone, a zone, 24:00) take
// the field's own text conversion.
Variant DateTimeFromText(const TDAField& f, const QString& text)
{
    // Only text shaped "yyyy-MM-ddT…" with more than 11 characters takes this path. For
    // "2026-12-28T23:58:58.000", left(10) gives the date and mid(11) the time with milliseconds.
    // Times starting with 24 are left to FromText because QTime cannot hold 24:00.
    const QString t = text.trimmed();
    if (t.size() > 11 && t[10] == QLatin1Char('T') && !t.mid(11).startsWith(QLatin1String("24"))) {
        const QDate date = QDate::fromString(t.left(10), Qt::ISODate);
        const QTime time = QTime::fromString(t.mid(11), Qt::ISODateWithMs);
        if (date.isValid() && time.isValid())
            return Variant(rtl::WallClockDateTime(date, time));
    }
    // Falls back to the field's own text conversion when the date or time did not parse.
    return f.FromText(text);
}

// Puts the reader's line and column into the message.
[[noreturn]] void ReadError(const QXmlStreamReader& r, const QString& what)
{
    throw rtl::EReadError(QStringLiteral("XML record text, line %1, column %2: %3")
                              .arg(r.lineNumber())
                              .arg(r.columnNumber())
                              .arg(what));
}

// "true" in any case or "1"; a missing attribute gives an empty value and so false.
bool AttrTrue(const QXmlStreamAttributes& a, const char* name)
{
    const QStringView v = a.value(QLatin1String(name));
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

} // namespace

// Letters (QChar::isLetter, so not only ASCII) or underscore first, then letters, digits, '_', '-'
// and '.'. No colon is accepted, so a name never has a namespace prefix.
bool IsXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool start = c.isLetter() || c == QLatin1Char('_');
        const bool rest = start || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (i == 0 ? !start : !rest)
            return false;
    }
    return true;
}

// Every field name is checked before any row is written.
QByteArray WriteRecordXml(const TDADataTable& table, int from, int maxRecords)
{
    std::vector<const TDAField*> fields;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TDAField* f = table.Fields(i);
        if (!IsXmlName(f->Name()))
            DatabaseErrorFmt("Field '%1' has a name that cannot be written as XML", f->Name());
        fields.push_back(f);
    }
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLData>");
    // An inactive table gives a document with an empty XMLData element.
    const int count = table.Active() ? table.ViewCount() : 0;
    int written = 0;
    // A negative from starts at 0, and maxRecords 0 writes no rows. Example: from 5, maxRecords 2,
    // ViewCount 6 writes only position 5.
    for (int pos = std::max(0, from); pos < count && (maxRecords < 0 || written < maxRecords);
         ++pos, ++written) {
        out += QLatin1String("<Row>");
        for (const TDAField* f : fields) {
            const Variant v = table.ViewValue(pos, f->Index());
            out += QLatin1Char('<') + f->Name();
            // Empty and Null values become a self-closing element with null="true".
            if (rtl::VarIsEmptyOrNull(v)) {
                out += QLatin1String(" null=\"true\"/>");
                continue;
            }
            bool base64 = false;
            const QString text = ValueText(*f, v, base64);
            out += base64 ? QLatin1String(" enc=\"base64\">") : QLatin1String(">");
            Escape(out, text);
            out += QLatin1String("</") + f->Name() + QLatin1Char('>');
        }
        out += QLatin1String("</Row>\n");
    }
    out += QLatin1String("</XMLData>\n");
    // UTF-8, as the declaration at the start says.
    return out.toUtf8();
}

void ReadRecordXml(TDADataTable& table, const QByteArray& document)
{
    table.CheckActive();
    QXmlStreamReader r(document);
    QStringList names;
    std::vector<int> fieldOfName;
    std::vector<QVector<Variant>> rows;
    bool rootSeen = false;
    while (!r.atEnd()) {
        const auto tok = r.readNext();
        // With no DTD there are no entity declarations, so no entity text is ever expanded into
        // values.
        if (tok == QXmlStreamReader::DTD)
            ReadError(r, QStringLiteral("document type declarations are not allowed"));
        if (tok == QXmlStreamReader::EntityReference)
            ReadError(r, QStringLiteral("entity references are not allowed"));
        if (tok != QXmlStreamReader::StartElement)
            continue;
        // Only one root element is read; any element after it is an error.
        if (rootSeen)
            ReadError(r, QStringLiteral("unexpected element '%1'").arg(r.name()));
        // The root, Row and field names are all matched ignoring case.
        if (r.name().compare(QLatin1String("XMLData"), Qt::CaseInsensitive) != 0)
            ReadError(r, QStringLiteral("the root element must be XMLData, not '%1'").arg(r.name()));
        rootSeen = true;
        // readNextStartElement returns false at the parent's end tag or on a parse error, so each
        // loop is followed by a hasError check.
        while (r.readNextStartElement()) {
            if (r.name().compare(QLatin1String("Row"), Qt::CaseInsensitive) != 0)
                ReadError(r, QStringLiteral("unexpected element '%1' (Row expected)").arg(r.name()));
            // Sized to all fields and filled with Null, so a field element missing from a row
            // loads as Null.
            QVector<Variant> row(table.FieldCount(), rtl::Null());
            // 1-based record number, used only in error messages.
            const int recordNo = int(rows.size()) + 1;
            while (r.readNextStartElement()) {
                const QString name = r.name().toString();
                const QXmlStreamAttributes attrs = r.attributes();
                const bool isNull = AttrTrue(attrs, "null");
                const bool base64 = attrs.value(QLatin1String("enc")) == QLatin1String("base64");
                // A field element that has child elements is a parse error, reported on the next
                // line.
                const QString text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (r.hasError())
                    ReadError(r, r.errorString());
                // The element text is read before an unknown or non-data name is skipped, so the
                // reader is already past that element.
                const TDAField* f = table.FindField(name);
                if (!f || f->FieldKind() != TFieldKind::fkData)
                    continue;
                // Conversion errors are raised again as EReadError, carrying the 1-based record
                // number.
                try {
                    if (isNull) {
                        row[f->Index()] = rtl::Null();
                    } else if (base64 && IsTextType(f->DataType())) {
                        // The enc flag is honoured only for text fields; for other types the text
                        // goes to the branches below as it stands.
                        const auto bytes = QByteArray::fromBase64Encoding(
                            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                        if (!bytes)
                            throw rtl::EConvertError(
                                QStringLiteral("'%1' is not valid base64 text for field '%2'")
                                    .arg(text, f->Name()));
                        // Decoded as UTF-8, the reverse of ValueText.
                        row[f->Index()] = f->FromText(QString::fromUtf8(*bytes));
                    } else if (f->DataType() == TDADataType::datDateTime) {
                        row[f->Index()] = DateTimeFromText(*f, text);
                    } else {
                        row[f->Index()] = f->FromText(text);
                    }
                } catch (const rtl::Exception& e) {
                    throw rtl::EReadError(
                        QStringLiteral("XML record text, record %1: %2").arg(recordNo).arg(e.Message()));
                }
            }
            if (r.hasError())
                ReadError(r, r.errorString());
            rows.push_back(std::move(row));
        }
        if (r.hasError())
            ReadError(r, r.errorString());
    }
    if (r.hasError())
        ReadError(r, r.errorString());
    if (!rootSeen)
        ReadError(r, QStringLiteral("no XMLData element"));
    // Built after parsing: the data fields in field order, with fieldOfName mapping each name to
    // its slot in a parsed row.
    for (int i = 0; i < table.FieldCount(); ++i)
        if (table.Fields(i)->FieldKind() == TFieldKind::fkData) {
            names << table.Fields(i)->Name();
            fieldOfName.push_back(i);
        }
    std::vector<QVector<Variant>> values;
    values.reserve(rows.size());
    for (const auto& row : rows) {
        QVector<Variant> v;
        for (int i : fieldOfName)
            v.append(row[i]);
        values.push_back(std::move(v));
    }
    // The only call that changes the table; every error is raised before it.
    table.LoadRecords(names, values);
}

} // namespace da
