// The XML record text: exact form, round trip of every type, and bad documents.
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DARecordXml.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace da;

namespace {

// Abbreviated field names paired with each data type. AllTypesTable creates its columns in this
// order, the value lists in EveryTypeRoundTrips follow it position by position, and failure
// messages use it to name field f by index.
const std::pair<const char*, TDADataType> kAllTypes[] = {
    {"S", TDADataType::datString},         {"WS", TDADataType::datWideString},
    {"FC", TDADataType::datFixedChar},     {"M", TDADataType::datMemo},
    {"WM", TDADataType::datWideMemo},      {"I", TDADataType::datInteger},
    {"SI", TDADataType::datSmallInt},      {"TI", TDADataType::datShortInt},
    {"B8", TDADataType::datByte},          {"W", TDADataType::datWord},
    {"C", TDADataType::datCardinal},       {"LI", TDADataType::datLargeInt},
    {"LU", TDADataType::datLargeUInt},     {"AI", TDADataType::datAutoInc},
    {"LAI", TDADataType::datLargeAutoInc}, {"BO", TDADataType::datBoolean},
    {"F", TDADataType::datFloat},          {"SF", TDADataType::datSingleFloat},
    {"CU", TDADataType::datCurrency},      {"DE", TDADataType::datDecimal},
    {"DT", TDADataType::datDateTime},      {"G", TDADataType::datGuid},
    {"BL", TDADataType::datBlob},
};

// Builds an open table with one field per kAllTypes entry, each with size 50. Two calls give two
// tables with the same schema, so a document written from one can be read into the other.
std::unique_ptr<TDADataTable> AllTypesTable()
{
    auto t = std::make_unique<TDADataTable>();
    for (const auto& [name, type] : kAllTypes)
        t->AddField(QString::fromLatin1(name), type, 50);
    t->Open();
    return t;
}

// Every byte value from 0 to 255 once, so the blob round trip covers zero bytes, control bytes and
// bytes above 127.
QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace

TEST(RecordXml, DocumentForm)
{
    TDADataTable t;
    t.AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t.AddField(QStringLiteral("Name"), TDADataType::datWideString, 20);
    t.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
    t.AddField(QStringLiteral("Day"), TDADataType::datDateTime);
    t.AddField(QStringLiteral("Note"), TDADataType::datString, 20);
    t.Open();
    // An open table with no records writes only the declaration and an empty XMLData root.
    EXPECT_EQ(WriteRecordXml(t),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLData></XMLData>\n"));
    // Only four of the five fields are loaded, so Note stays Null and is written as an empty
    // element with null="true". The expected text shows the markup characters escaped as entities
    // while the Chinese character passes through as UTF-8. Currency is written with four decimals
    // (1234.5 becomes 1234.5000), and the date-time is written with milliseconds padded to three
    // digits (7 ms becomes .007).
    t.LoadRecords(
        {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Fee"), QStringLiteral("Day")},
        {{1, QStringLiteral("张<&\"'>"), QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("1234.5"))),
          QDateTime(QDate(2024, 2, 29), QTime(8, 5, 3, 7))}});
    EXPECT_EQ(QString::fromUtf8(WriteRecordXml(t)),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLData><Row><ID>1</ID>"
                             "<Name>张&lt;&amp;&quot;&apos;&gt;</Name><Fee>1234.5000</Fee>"
                             "<Day>2024-02-29T08:05:03.007</Day><Note null=\"true\"/></Row>\n</XMLData>\n"));
}

TEST(RecordXml, EveryTypeRoundTrips)
{
    auto src = AllTypesTable();
    // The first row holds extremes: the minimum and maximum of each integer width (-2147483647 - 1
    // is the 32-bit minimum, written that way because 2147483648 does not fit an int), 2^40 for
    // the large auto-increment, and a float exactly representable in single precision. Its text
    // covers markup characters, CR/LF, tab, control characters and surrounding spaces, plus an
    // upper-case braced GUID.
    const QVariantList full = {
        QStringLiteral("<&\"'> a"),
        QStringLiteral("中文 text\r\nline2\t"),
        QStringLiteral("FIX"),
        QStringLiteral("ctrl \x01\x1f end"),
        QStringLiteral("  spaces kept  "),
        -2147483647 - 1,
        -32768,
        -128,
        255,
        65535,
        4294967295U,
        qlonglong(-9223372036854775807LL - 1),
        qulonglong(18446744073709551615ULL),
        42,
        qlonglong(1) << 40,
        true,
        0.1,
        double(float(3.25)),
        QVariant::fromValue(rtl::Currency::Parse(QStringLiteral("1234.5678"))),
        QVariant::fromValue(rtl::Decimal::Parse(QStringLiteral("-123456789012345678.4500"))),
        QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999)),
        QUuid::createUuid().toString(QUuid::WithBraces).toUpper(),
        AllBytes(),
    };
    // The second row holds zero and empty values per type, which must come back as values rather
    // than Null; 1e300 tests a large Float magnitude.
    QVariantList empty = {QString(""),
                          QString(""),
                          QString(""),
                          QString(""),
                          QString(""),
                          0,
                          0,
                          0,
                          0,
                          0,
                          0U,
                          qlonglong(0),
                          qulonglong(0),
                          0,
                          qlonglong(0),
                          false,
                          1e300,
                          0.0,
                          QVariant::fromValue(rtl::Currency()),
                          QVariant::fromValue(rtl::Decimal()),
                          QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                          QString(""),
                          QByteArray()};
    // The third row is all Null, one entry per field.
    QVariantList nulls;
    for (int i = 0; i < full.size(); ++i)
        nulls.append(rtl::Null());
    QStringList names;
    for (const auto& [name, type] : kAllTypes)
        names << QString::fromLatin1(name);
    // Loads the three rows in one call, each list mapped onto the columns in the order of names.
    src->LoadRecords(names, {QVector<Variant>(full.begin(), full.end()),
                             QVector<Variant>(empty.begin(), empty.end()),
                             QVector<Variant>(nulls.begin(), nulls.end())});

    auto dst = AllTypesTable();
    // Writes the source and reads the text into a fresh table of the same schema.
    ReadRecordXml(*dst, WriteRecordXml(*src));
    ASSERT_EQ(dst->RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        for (int f = 0; f < src->FieldCount(); ++f) {
            // Each cell must match in three ways: its Null state, CompareValues for the field's
            // type, and, for text types, the exact string, so whitespace, CR/LF and control
            // characters are checked character by character.
            const Variant a = src->ViewValue(row, f), b = dst->ViewValue(row, f);
            EXPECT_EQ(rtl::VarIsNull(a), rtl::VarIsNull(b))
                << "row " << row << " field " << kAllTypes[f].first;
            EXPECT_EQ(CompareValues(src->Fields(f)->DataType(), a, b), 0)
                << "row " << row << " field " << kAllTypes[f].first << ": " << a.toString().toStdString()
                << " / " << b.toString().toStdString();
            if (IsTextType(src->Fields(f)->DataType())) {
                EXPECT_EQ(a.toString(), b.toString()) << kAllTypes[f].first;
            }
        }
    }
    // Records read from XML are not counted as pending changes.
    EXPECT_EQ(dst->ChangeCount(), 0);
}

TEST(RecordXml, NamesIgnoreCaseAndUnknownFieldsAreSkipped)
{
    TDADataTable t;
    t.AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t.AddField(QStringLiteral("Name"), TDADataType::datWideString, 20);
    t.Open();
    // Element names match field names regardless of case (row, id, NAME). The unknown element
    // Extra is skipped even with CDATA content, and null="1" marks Null just as null="true" does.
    // The second Row has no ID element, so its ID is Null.
    ReadRecordXml(t, QByteArray("<XMLData><row><id>7</id><NAME>x</NAME><Extra><![CDATA[?]]></Extra></row>"
                                "<Row><Name null=\"1\"/></Row></XMLData>"));
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.ViewValue(0, 0).toInt(), 7);
    EXPECT_EQ(t.ViewValue(0, 1).toString(), QStringLiteral("x"));
    EXPECT_TRUE(rtl::VarIsNull(t.ViewValue(1, 0)));
    EXPECT_TRUE(rtl::VarIsNull(t.ViewValue(1, 1)));
}

TEST(RecordXml, BadDocumentsRaiseAndLeaveTheTableAlone)
{
    TDADataTable t;
    t.AddField(QStringLiteral("ID"), TDADataType::datInteger);
    t.AddField(QStringLiteral("Day"), TDADataType::datDateTime);
    t.AddField(QStringLiteral("Pic"), TDADataType::datBlob);
    t.AddField(QStringLiteral("G"), TDADataType::datGuid);
    t.Open();
    // One record is loaded first. Each bad document must raise EReadError and leave the count at
    // 1, including a document that fails only at its second Row.
    t.LoadRecords({QStringLiteral("ID")}, {{1}});
    struct Case
    {
        const char* doc;
        const char* mention;
    };
    // The mention is text the message must contain. "line" covers malformed XML: an unclosed root,
    // content after the root, empty input, a nested element inside a field, or an undeclared
    // entity. An element name covers a wrong root or row element. A quoted field name covers an
    // unconvertible value, such as an ID too large for an integer or a date not in ISO form. Any
    // DOCTYPE is refused, whatever it declares.
    const Case cases[] = {
        {"<XMLData><Row><ID>1</ID></Row>", "line"},
        {"<XMLData><Row><ID>2</ID></Row></XMLData><Again/>", "line"},
        {"", "line"},
        {"<Other/>", "XMLData"},
        {"<XMLData><Record/></XMLData>", "Row"},
        {"<XMLData><Row><ID>2</ID></Row><Row><ID>x2</ID></Row></XMLData>", "'ID'"},
        {"<XMLData><Row><ID>99999999999</ID></Row></XMLData>", "'ID'"},
        {"<XMLData><Row><Day>31/12/2024</Day></Row></XMLData>", "'Day'"},
        {"<XMLData><Row><Pic>@@@</Pic></Row></XMLData>", "'Pic'"},
        {"<XMLData><Row><G>not-a-guid</G></Row></XMLData>", "'G'"},
        {"<XMLData><Row><ID><b>1</b></ID></Row></XMLData>", "line"},
        {"<!DOCTYPE XMLData [<!ENTITY x \"1\">]><XMLData><Row><ID>&x;</ID></Row></XMLData>", "document type"},
        {"<!DOCTYPE XMLData SYSTEM \"file:///etc/passwd\"><XMLData/>", "document type"},
        {"<XMLData><Row><ID>&ext;</ID></Row></XMLData>", "line"},
    };
    for (const auto& c : cases) {
        try {
            ReadRecordXml(t, QByteArray(c.doc));
            // Reached only when ReadRecordXml returns without throwing.
            ADD_FAILURE() << "accepted: " << c.doc;
        } catch (const rtl::EReadError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.mention))) << c.doc << " -> " << e.what();
        }
        EXPECT_EQ(t.RecordCount(), 1) << c.doc;
    }
}

TEST(RecordXml, NamesThatCannotBeElementsAreRefused)
{
    TDADataTable t;
    t.AddField(QStringLiteral("1st"), TDADataType::datInteger);
    t.Open();
    // A name starting with a digit cannot be an XML element name, so writing raises
    // EDatabaseError. IsXmlName accepts non-Latin letters and underscore, but not a space.
    EXPECT_THROW(WriteRecordXml(t), rtl::EDatabaseError);
    EXPECT_TRUE(IsXmlName(QStringLiteral("病人_ID")));
    EXPECT_FALSE(IsXmlName(QStringLiteral("a b")));
}
