// The data-service structures on the wire: round trips, truncations and streams that lie.

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/remote/DAWire.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace da;

namespace {

// Builds the sample schema used by the schema tests. It holds one table with four fields, each set
// to its own mix of type, size, flags, label, default, alignment, precision and custom attributes.
// It also has one table parameter whose default is 3, table-level attributes given as name=value
// lines, and one command with an input and an output parameter whose defaults are Null. The
// round-trip test compares these values one by one, so each property set here is one the wire
// format must carry.
TDASchema SampleSchema()
{
    TDASchema s;
    TDASchemaTable t;
    t.Name = QStringLiteral("Sys_Script");
    TDASchemaField id;
    id.Name = QStringLiteral("ScriptID");
    id.DataType = TDADataType::datAutoInc;
    id.InPrimaryKey = true;
    id.ReadOnly = true;
    id.Alignment = TAlignment::taRightJustify;
    TDASchemaField name;
    name.Name = QStringLiteral("ScriptName");
    name.DataType = TDADataType::datWideString;
    name.Size = 60;
    name.Required = true;
    name.DisplayLabel = QStringLiteral("脚本名称");
    name.DefaultValue = QStringLiteral("新脚本");
    name.CustomAttributes.Add(QStringLiteral("FilterField=True"));
    TDASchemaField tick;
    tick.Name = QStringLiteral("Selected");
    tick.DataType = TDADataType::datBoolean;
    tick.LogChanges = false;
    tick.Visible = false;
    TDASchemaField fee;
    fee.Name = QStringLiteral("Fee");
    fee.DataType = TDADataType::datDecimal;
    fee.DecimalPrecision = 18;
    fee.DecimalScale = 4;
    t.Fields = {id, name, tick, fee};
    // The default value 3 is what the round-trip test reads back with toInt(); the 0 is passed
    // through as it stands.
    t.Params.push_back({QStringLiteral("QueryFlag"), TDADataType::datInteger, 0, TDAParamType::daptInput, 3});
    t.CustomAttributes.SetLines({QStringLiteral("Access=1010"), QStringLiteral("Description=脚本")});
    s.Tables.push_back(t);
    TDASchemaCommand c;
    c.Name = QStringLiteral("Pro_Demo_Calc");
    // Both command parameters default to Null, so the round trip shows that Null is kept as Null;
    // the second one is output-only, and its ParamType is checked after decoding.
    c.Params.push_back(
        {QStringLiteral("Price"), TDADataType::datFloat, 0, TDAParamType::daptInput, rtl::Null()});
    c.Params.push_back(
        {QStringLiteral("Total"), TDADataType::datFloat, 0, TDAParamType::daptOutput, rtl::Null()});
    s.Commands.push_back(c);
    return s;
}

// Every prefix of a valid stream must be refused, never read past its end.
template <typename Decode> void ExpectEveryTruncationRefused(const QByteArray& whole, Decode decode)
{
    // Tries every strict prefix, from the empty stream up to one byte short. A 10-byte stream is
    // decoded ten times, with 0 to 9 bytes. The whole stream is not decoded here.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_THROW(decode(whole.left(n)), EDAWireError) << "prefix of " << n << " bytes";
    // One trailing zero byte must also be refused, so each decoder has to use up exactly the bytes
    // it was given.
    EXPECT_THROW(decode(whole + '\0'), EDAWireError) << "a byte left over";
}

} // namespace

TEST(WireSchema, RoundTripKeepsEveryProperty)
{
    const TDASchema in = SampleSchema();
    // Encodes and decodes in one step, so each check below compares decoded output with the input
    // schema.
    const TDASchema out = DecodeSchema(EncodeSchema(in));
    ASSERT_EQ(out.Tables.size(), 1u);
    const TDASchemaTable& t = out.Tables[0];
    EXPECT_EQ(t.Name, QStringLiteral("Sys_Script"));
    ASSERT_EQ(t.Fields.size(), 4u);
    // Fields are compared by index, which relies on the encoding keeping field order.
    for (std::size_t i = 0; i < t.Fields.size(); ++i) {
        const auto& a = in.Tables[0].Fields[i];
        const auto& b = t.Fields[i];
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.DataType, a.DataType);
        EXPECT_EQ(b.Size, a.Size);
        EXPECT_EQ(b.InPrimaryKey, a.InPrimaryKey);
        EXPECT_EQ(b.Required, a.Required);
        EXPECT_EQ(b.ReadOnly, a.ReadOnly);
        EXPECT_EQ(b.LogChanges, a.LogChanges);
        EXPECT_EQ(b.Visible, a.Visible);
        EXPECT_EQ(b.DisplayLabel, a.DisplayLabel);
        EXPECT_EQ(b.DefaultValue, a.DefaultValue);
        EXPECT_EQ(b.Alignment, a.Alignment);
        EXPECT_EQ(b.DecimalPrecision, a.DecimalPrecision);
        EXPECT_EQ(b.DecimalScale, a.DecimalScale);
        EXPECT_EQ(b.CustomAttributes, a.CustomAttributes);
    }
    ASSERT_EQ(t.Params.size(), 1u);
    EXPECT_EQ(t.Params[0].DefaultValue.toInt(), 3);
    // Values looks up the value of the Access key from the "Access=1010" line set in SampleSchema.
    EXPECT_EQ(t.CustomAttributes.Values(QStringLiteral("Access")), QStringLiteral("1010"));
    ASSERT_EQ(out.Commands.size(), 1u);
    EXPECT_EQ(out.Commands[0].Params[1].ParamType, TDAParamType::daptOutput);
    EXPECT_TRUE(rtl::VarIsNull(out.Commands[0].Params[0].DefaultValue));
    // The same encoded bytes go through the truncation sweep, so no prefix of a valid schema may
    // decode.
    ExpectEveryTruncationRefused(EncodeSchema(in), [](const QByteArray& b) { return DecodeSchema(b); });
}

TEST(WireSchema, SchemaSetKeepsEachServiceAndRefusesLengthsThatLie)
{
    // The second service has an empty schema, which checks that a set can carry a schema with no
    // tables or commands.
    const std::vector<TDAServiceSchema> in{{QStringLiteral("OzyService_System"), SampleSchema()},
                                           {QStringLiteral("OzyService_Clinic"), TDASchema()}};
    const QByteArray bytes = EncodeSchemaSet(in);
    const auto out = DecodeSchemaSet(bytes);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Service, QStringLiteral("OzyService_System"));
    ASSERT_EQ(out[0].Schema.Tables.size(), 1u);
    EXPECT_EQ(out[0].Schema.Tables[0].Fields.size(), 4u);
    EXPECT_EQ(out[0].Schema.Commands.size(), 1u);
    EXPECT_EQ(out[1].Service, QStringLiteral("OzyService_Clinic"));
    EXPECT_TRUE(out[1].Schema.Tables.empty());
    // An empty set must round-trip to an empty vector and not throw.
    EXPECT_TRUE(DecodeSchemaSet(EncodeSchemaSet({})).empty());
    ExpectEveryTruncationRefused(bytes, [](const QByteArray& b) { return DecodeSchemaSet(b); });

    // The first schema's length sits after the magic, the version, the count and the name.
    const qsizetype at = 4 + 1 + 4 + 4 + QByteArrayView("OzyService_System").size();
    // With a 4-byte magic, 1-byte version, 4-byte count and 4-byte name length followed by the 17
    // bytes of "OzyService_System", the length sits at offset 30 and is read as little-endian.
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at);
    // A declared length one short, one long, or far past the end of the stream must each make the
    // whole set be refused.
    for (const quint32 lie : {length - 1, length + 1, 0xffffffffu}) {
        QByteArray b = bytes;
        qToLittleEndian(lie, b.data() + at);
        EXPECT_THROW(DecodeSchemaSet(b), EDAWireError) << "a schema length of " << lie;
    }
    // The output of EncodeSchema alone is not a schema set, so DecodeSchemaSet must reject it and
    // not read it as one.
    EXPECT_THROW(DecodeSchemaSet(EncodeSchema(SampleSchema())), EDAWireError) << "a lone schema";
}

TEST(WireRequests, WhereTreeTextAndParamsSurvive)
{
    TDATableRequest tree;
    tree.LogicalName = QStringLiteral("Dict");
    tree.MaxRecords = 0;
    // The parameter is added as "QueryValue" and later found as "queryvalue", so the test expects
    // FindParam to match names regardless of case.
    tree.Params.Add(QStringLiteral("QueryValue"), TDADataType::datString, QStringLiteral("张三"));
    using E = TDAWhereExpression;
    // The tree is (Code in (1, null)) and not QueryFlag. Its parts are a binary and, a binary in
    // with a field and a two-item list, and a unary not over a parameter. This covers each node
    // kind the checks below walk.
    tree.Where.SetExpression(
        E::NewBinary(TDABinaryOperator::dboAnd,
                     E::NewBinary(TDABinaryOperator::dboIn, E::NewField({}, QStringLiteral("Code")),
                                  E::NewList({E::NewConstant(1, TDADataType::datInteger), E::NewNull()})),
                     E::NewUnary(TDAUnaryOperator::duoNot, E::NewParameter(QStringLiteral("QueryFlag")))));
    // MaxRecords is left at its default here, and after decoding it reads -1 for this request. The
    // first request's 0 must stay 0.
    TDATableRequest text;
    text.LogicalName = QStringLiteral("Sys_Script");
    text.Where.SetText(QStringLiteral("ScriptName like '%a%'"));
    // Both requests go in one stream, so where one request ends and the next starts must survive
    // encoding.
    const QByteArray bytes = EncodeTableRequests({tree, text});
    const auto out = DecodeTableRequests(bytes);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].MaxRecords, 0);
    EXPECT_EQ(out[0].Params.FindParam(QStringLiteral("queryvalue"))->Value.toString(),
              QStringLiteral("张三"));
    const auto& root = *out[0].Where.Expression();
    EXPECT_EQ(root.BinaryOperator, TDABinaryOperator::dboAnd);
    // In the decoded and, Items[0] is the in node, and the in node's Items[1] is the list, whose
    // second item must still be Null.
    const auto& in = *root.Items[0];
    EXPECT_EQ(in.BinaryOperator, TDABinaryOperator::dboIn);
    EXPECT_EQ(in.Items[0]->FieldName, QStringLiteral("Code"));
    ASSERT_EQ(in.Items[1]->Items.size(), 2u);
    EXPECT_EQ(in.Items[1]->Items[1]->Kind, E::TKind::Null);
    // Items[1] of the root is the not node. Its only item is the parameter, whose name is read
    // through FieldName.
    EXPECT_EQ(root.Items[1]->Items[0]->FieldName, QStringLiteral("QueryFlag"));
    EXPECT_EQ(out[1].MaxRecords, -1);
    EXPECT_EQ(out[1].Where.Text(), QStringLiteral("ScriptName like '%a%'"));
    ExpectEveryTruncationRefused(bytes, [](const QByteArray& b) { return DecodeTableRequests(b); });
}

TEST(WireRequests, WhereTreeLengthThatLiesIsRefused)
{
    TDATableRequest q;
    q.LogicalName = QStringLiteral("T");
    q.Where.SetExpression(TDAWhereExpression::NewNull());
    QByteArray b = EncodeTableRequests({q});
    // The tree's length sits after magic, count, name, MaxRecords, parameter count and kind.
    const qsizetype at = 5 + 4 + 5 + 4 + 4 + 1;
    // A tree length of 0, 1000 or 0xffffffff written over the real one must each make the whole
    // request list be refused.
    for (const quint32 lie : {quint32(0), quint32(1000), quint32(0xffffffff)}) {
        QByteArray bad = b;
        const quint32 le = qToLittleEndian(lie);
        std::memcpy(bad.data() + at, &le, 4);
        EXPECT_THROW(DecodeTableRequests(bad), EDAWireError) << lie;
    }
    // The unpatched stream still decodes to a Null tree. This shows that the throws above come
    // from the patched length and not from a stream that was broken to begin with.
    EXPECT_EQ(DecodeTableRequests(b).at(0).Where.Expression()->Kind, TDAWhereExpression::TKind::Null);
}

namespace {

// One column per kind. The order matters, because SampleRows adds values in this order and the row
// tests read them back by index.
std::vector<TDARowStreamColumn> EveryKindColumns()
{
    return {{QStringLiteral("ID"), TDADataType::datInteger},
            {QStringLiteral("Name"), TDADataType::datWideString},
            {QStringLiteral("Flag"), TDADataType::datBoolean},
            {QStringLiteral("Amount"), TDADataType::datCurrency},
            {QStringLiteral("When"), TDADataType::datDateTime},
            {QStringLiteral("Ratio"), TDADataType::datFloat},
            {QStringLiteral("Exact"), TDADataType::datDecimal},
            {QStringLiteral("Photo"), TDADataType::datBlob},
            {QStringLiteral("Big"), TDADataType::datLargeInt}};
}

// Gives the table one field for each column, with the same name and type, then opens it so a row
// stream can be loaded into it.
std::unique_ptr<TDADataTable> TableFor(const std::vector<TDARowStreamColumn>& cols)
{
    auto t = std::make_unique<TDADataTable>();
    for (const auto& c : cols)
        t->AddField(c.Name, c.DataType);
    t->Open();
    return t;
}

// Each row r gets values derived from r. Rows where r % 3 == 2 hold Null in Name, Flag, When and
// Photo. For example, row 2 has Currency raw 24690, Ratio 0.5, Decimal parts (-2000002, 3) and
// Nulls in those four columns. Row 0's Photo is an empty byte array, not Null.
QByteArray SampleRows(int rows)
{
    TDARowStreamWriter w(EveryKindColumns());
    // The time has 7 milliseconds, so the DateTime checks also cover sub-second precision.
    const QDateTime when = rtl::WallClockDateTime(QDate(2026, 3, 8), QTime(2, 30, 5, 7));
    for (int r = 0; r < rows; ++r) {
        const bool null = r % 3 == 2;
        w.AddValue(r);
        w.AddValue(null ? rtl::Null() : Variant(QStringLiteral("病人%1").arg(r)));
        w.AddValue(null ? rtl::Null() : Variant(r % 2 == 0));
        w.AddValue(QVariant::fromValue(rtl::Currency::FromRaw(12345 * r)));
        w.AddValue(null ? rtl::Null() : Variant(when.addDays(r)));
        w.AddValue(r / 4.0);
        w.AddValue(QVariant::fromValue(rtl::Decimal::FromParts(-r * 1000001, 3)));
        w.AddValue(null ? rtl::Null() : Variant(QByteArray(r, char(r))));
        // 2^40 does not fit in 32 bits, so the LargeInt column must carry all 64.
        w.AddValue(qlonglong(1) << 40);
        w.EndRow();
    }
    return w.Finish();
}

} // namespace

TEST(WireRows, EveryKindLoadsIntoColumnsWithNulls)
{
    const QByteArray bytes = SampleRows(11);
    auto t = TableFor(EveryKindColumns());
    // LoadRowStream returns the number of rows it added. Loading does not count as a change, as
    // HasChanges shows.
    EXPECT_EQ(LoadRowStream(bytes, *t), 11);
    ASSERT_EQ(t->RecordCount(), 11);
    EXPECT_FALSE(t->HasChanges());
    const QDateTime when = rtl::WallClockDateTime(QDate(2026, 3, 8), QTime(2, 30, 5, 7));
    for (int r = 0; r < 11; ++r) {
        SCOPED_TRACE(r);
        const bool null = r % 3 == 2;
        // ViewValue reads a stored value by row and field position, without moving the current
        // record.
        auto v = [&](int f) { return t->ViewValue(r, f); };
        EXPECT_EQ(v(0).toInt(), r);
        EXPECT_EQ(rtl::VarIsNull(v(1)), null);
        if (!null) {
            EXPECT_EQ(v(1).toString(), QStringLiteral("病人%1").arg(r));
            EXPECT_EQ(v(2).toBool(), r % 2 == 0);
            EXPECT_EQ(v(4).toDateTime(), when.addDays(r));
            EXPECT_EQ(v(7).toByteArray(), QByteArray(r, char(r)));
        }
        EXPECT_EQ(v(3).value<rtl::Currency>().Raw(), 12345 * r);
        EXPECT_DOUBLE_EQ(v(5).toDouble(), r / 4.0);
        EXPECT_EQ(v(6).value<rtl::Decimal>(), rtl::Decimal::FromParts(-r * 1000001, 3));
        EXPECT_EQ(v(8).toLongLong(), qlonglong(1) << 40);
    }
    // A second load appends after the first, and editing a loaded record still works.
    LoadRowStream(bytes, *t);
    EXPECT_EQ(t->RecordCount(), 22);
    t->Last();
    t->Edit();
    t->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("改"));
    t->Post();
    EXPECT_EQ(t->ChangeCount(), 1);
}

// Texts given as UTF-8 (ASCII, Chinese, four-byte characters, empty, Null) arrive as the same
// text, also when a column holds more than one storage block of characters, loaded twice
// (the second load fills the room left in the first load's last block), and after an edit.
TEST(WireRows, Utf8TextsAcrossManyStorageBlocks)
{
    const std::vector<TDARowStreamColumn> cols = {{QStringLiteral("Name"), TDADataType::datWideString}};
    // Rows cycle through five kinds by r % 5: ASCII repeated 1 to 7 times, Chinese text, an empty
    // string, text with a character outside the BMP, and Null. The fifth kind is written with
    // AddNull, so text() is never compared for it.
    auto text = [](int r) -> QString {
        switch (r % 5) {
        case 0:
            return QStringLiteral("note %1 ").repeated(1 + r % 7);
        case 1:
            return QStringLiteral("湖北省武汉市%1号").arg(r);
        case 2:
            return QString();
        case 3:
            return QStringLiteral("x\U0001F600%1é").arg(r);
        default:
            return QString(); // Null
        }
    };
    // 9000 rows, loaded twice, gives 18000 records to check.
    constexpr int kRows = 9000; // about 100,000 characters: several blocks
    TDARowStreamWriter w(cols);
    for (int r = 0; r < kRows; ++r) {
        // Only r % 5 == 4 writes Null. Kind 2 writes a UTF-8 text of size 0, and it must come back
        // as an empty string that is not Null.
        if (r % 5 == 4) {
            w.AddNull();
        } else {
            const QByteArray utf8 = text(r).toUtf8();
            w.AddTextUtf8(utf8.constData(), utf8.size());
        }
        w.EndRow();
    }
    const QByteArray bytes = w.Finish();
    auto t = TableFor(cols);
    LoadRowStream(bytes, *t);
    LoadRowStream(bytes, *t);
    ASSERT_EQ(t->RecordCount(), 2 * kRows);
    // p % kRows maps each row of the second load back to the r it was written from.
    for (int p = 0; p < 2 * kRows; ++p) {
        const int r = p % kRows;
        const Variant v = t->ViewValue(p, 0);
        ASSERT_EQ(rtl::VarIsNull(v), r % 5 == 4) << "row " << p;
        if (r % 5 != 4) {
            ASSERT_EQ(v.toString(), text(r)) << "row " << p;
        }
    }
    // Rewriting the first row and then reading row 1 checks that an edit does not disturb the text
    // of the row next to it.
    t->First();
    t->Edit();
    t->Fields(0)->SetAsString(QStringLiteral("改过"));
    t->Post();
    EXPECT_EQ(t->ViewValue(0, 0).toString(), QStringLiteral("改过"));
    EXPECT_EQ(t->ViewValue(1, 0).toString(), text(1));
}

// The table's "name" is a String field, while the stream has a WideString "Name", and it still
// loads. Extra, which is not in the stream, stays Null, and stream columns with no matching field
// are not needed.
TEST(WireRows, ColumnsByNameAndTypeMismatchRefused)
{
    auto t = std::make_unique<TDADataTable>();
    t->AddField(QStringLiteral("name"), TDADataType::datString);
    t->AddField(QStringLiteral("Extra"), TDADataType::datInteger);
    t->Open();
    LoadRowStream(SampleRows(2), *t);
    EXPECT_EQ(t->ViewValue(1, 0).toString(), QStringLiteral("病人1"));
    EXPECT_TRUE(rtl::VarIsNull(t->ViewValue(1, 1)));

    auto wrong = std::make_unique<TDADataTable>();
    wrong->AddField(QStringLiteral("Flag"), TDADataType::datInteger); // Boolean in the stream
    wrong->Open();
    // Flag is Boolean in the stream but Integer in the table, so the load must throw and add no
    // rows.
    EXPECT_THROW(LoadRowStream(SampleRows(2), *wrong), EDAWireError);
    EXPECT_EQ(wrong->RecordCount(), 0);
}

TEST(WireRows, TruncatedStreamsLeaveTheTableAsItWas)
{
    const QByteArray bytes = SampleRows(5);
    auto t = TableFor(EveryKindColumns());
    LoadRowStream(bytes, *t);
    // The lambda captures the loaded table by reference. Each refused prefix, and the stream with
    // a byte added, must leave the 5 rows from the first load in place.
    ExpectEveryTruncationRefused(bytes, [&](const QByteArray& b) { return LoadRowStream(b, *t); });
    EXPECT_EQ(t->RecordCount(), 5);
    EXPECT_EQ(t->ViewValue(4, 1).toString(), QStringLiteral("病人4"));
}

TEST(WireRows, StreamsThatLieAreRefused)
{
    // Two rows, "ab" and then Null, give a small stream whose fields the cases below overwrite at
    // fixed offsets.
    const std::vector<TDARowStreamColumn> cols{{QStringLiteral("Name"), TDADataType::datWideString}};
    TDARowStreamWriter w(cols);
    w.AddText(u"ab");
    w.EndRow();
    w.AddNull();
    w.EndRow();
    const QByteArray good = w.Finish();
    // Layout: magic+version 5, count 4, name 4+4, type 1, rows 4, nulls 1, lengths 8, total 8, chars 4.
    const qsizetype rowsAt = 5 + 4 + 8 + 1;
    const qsizetype nullsAt = rowsAt + 4;
    const qsizetype lensAt = nullsAt + 1;
    const qsizetype totalAt = lensAt + 8;
    // Returns a copy of the good stream with a little-endian 32-bit value written at the given
    // offset.
    auto patched = [&](qsizetype at, quint32 v) {
        QByteArray b = good;
        v = qToLittleEndian(v);
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // lensAt + 4 is the length of the second row, which is Null, so giving it a length of 1 must
    // be refused.
    QByteArray nullWithLength = patched(lensAt + 4, 1);
    QByteArray bitPastEnd = good;
    // 0x06 sets bits 1 and 2. With two rows, bit 2 points past the last row.
    bitPastEnd[nullsAt] = char(0x06);
    const Case cases[] = {
        {"rows far beyond the bytes", patched(rowsAt, 0x7fffffff)},
        {"one row more than sent", patched(rowsAt, 3)},
        {"a length past the characters", patched(lensAt, 1000)},
        {"total larger than the stream", patched(totalAt, 0x40000000)},
        {"a Null cell with a length", nullWithLength},
        {"a null bit past the last row", bitPastEnd},
        {"column count beyond the bytes", patched(5, 1000000)},
        {"unknown data type",
         [&] {
             QByteArray b = good;
             // Offset 17 is the column's type byte, just after the magic, count and name; 200 is
             // not a known type.
             b[5 + 4 + 8] = char(200);
             return b;
         }()},
        {"not a row stream", QByteArray("XXXX\x01", 5)},
    };
    // The good stream must load first, so each refusal that follows comes from its patch. The
    // record count must stay at 2 after every case.
    auto t = TableFor(cols);
    EXPECT_EQ(LoadRowStream(good, *t), 2);
    for (const Case& c : cases) {
        EXPECT_THROW(LoadRowStream(c.bytes, *t), EDAWireError) << c.what;
        EXPECT_EQ(t->RecordCount(), 2) << c.what;
    }
}

// Insert carries only new values and delete only old ones. Update carries both, plus the names of
// the fields it changed, and has a Null new value for Name.
TEST(WireDelta, RoundTripOfEachChangeKind)
{
    TDADelta d;
    d.LogicalName = QStringLiteral("Charge");
    d.FieldNames = {QStringLiteral("ID"), QStringLiteral("Name")};
    d.KeyFieldNames = {QStringLiteral("ID")};
    d.Changes.push_back(
        {TDAChangeType::ctInsert, TBookmark{3}, {}, {Variant(7), Variant(QStringLiteral("新"))}, {}});
    d.Changes.push_back({TDAChangeType::ctUpdate,
                         TBookmark{1},
                         {Variant(1), Variant(QStringLiteral("旧"))},
                         {Variant(1), rtl::Null()},
                         {QStringLiteral("Name")}});
    d.Changes.push_back(
        {TDAChangeType::ctDelete, TBookmark{2}, {Variant(2), Variant(QStringLiteral("删"))}, {}, {}});
    const QByteArray bytes = EncodeDelta(d);
    const TDADelta out = DecodeDelta(bytes);
    EXPECT_EQ(out.LogicalName, d.LogicalName);
    EXPECT_EQ(out.FieldNames, d.FieldNames);
    EXPECT_EQ(out.KeyFieldNames, d.KeyFieldNames);
    ASSERT_EQ(out.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.Changes[i].ChangeType, d.Changes[i].ChangeType);
        EXPECT_EQ(out.Changes[i].RecID, d.Changes[i].RecID);
        EXPECT_EQ(out.Changes[i].OldValues.size(), d.Changes[i].OldValues.size());
        EXPECT_EQ(out.Changes[i].NewValues.size(), d.Changes[i].NewValues.size());
        EXPECT_EQ(out.Changes[i].ChangedFields, d.Changes[i].ChangedFields);
    }
    EXPECT_TRUE(rtl::VarIsNull(out.Changes[1].NewValues[1]));
    EXPECT_EQ(out.Changes[2].OldValues[1].toString(), QStringLiteral("删"));
    // Each prefix of the encoded delta must be refused, the same as for the other structures.
    ExpectEveryTruncationRefused(bytes, [](const QByteArray& b) { return DecodeDelta(b); });
}

// Each case is encoded and then decoded, and must throw. First a key field B that is not among the
// field names, then a changed field C that is not among them, then the field names A and a, which
// differ only in case.
TEST(WireDelta, NamesOutsideTheFieldListAreRefused)
{
    TDADelta d;
    d.LogicalName = QStringLiteral("T");
    d.FieldNames = {QStringLiteral("A")};
    d.KeyFieldNames = {QStringLiteral("B")};
    EXPECT_THROW(DecodeDelta(EncodeDelta(d)), EDAWireError);
    d.KeyFieldNames = {QStringLiteral("A")};
    d.Changes.push_back(
        {TDAChangeType::ctUpdate, TBookmark{1}, {Variant(1)}, {Variant(2)}, {QStringLiteral("C")}});
    EXPECT_THROW(DecodeDelta(EncodeDelta(d)), EDAWireError);
    d.FieldNames = {QStringLiteral("A"), QStringLiteral("a")};
    d.Changes.clear();
    EXPECT_THROW(DecodeDelta(EncodeDelta(d)), EDAWireError);
}

// One result succeeds and returns a generated ID. The other fails with a message and no values, so
// both shapes of a result are carried.
TEST(WireResults, RoundTripAndTruncation)
{
    std::vector<TDAChangeResult> in(2);
    in[0].RecID = TBookmark{5};
    in[0].FieldNames = {QStringLiteral("ID")};
    in[0].Values = {Variant(qlonglong(77))};
    in[1].RecID = TBookmark{6};
    in[1].Failed = true;
    in[1].Message = QStringLiteral("没有修改权限");
    const QByteArray bytes = EncodeChangeResults(in);
    const auto out = DecodeChangeResults(bytes);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Values[0].toLongLong(), 77);
    EXPECT_FALSE(out[0].Failed);
    EXPECT_TRUE(out[1].Failed);
    EXPECT_EQ(out[1].Message, QStringLiteral("没有修改权限"));
    ExpectEveryTruncationRefused(bytes, [](const QByteArray& b) { return DecodeChangeResults(b); });
}

TEST(WireParams, DataParameterArrayRoundTripAndMalformedEntries)
{
    // Price carries a double and OpID a Null. Converting the array to a Variant and back must keep
    // both names and values.
    const TDADataParameterArray in{{QStringLiteral("Price"), 12.5}, {QStringLiteral("OpID"), rtl::Null()}};
    const TDADataParameterArray out = FromDataParameterArray(ToDataParameterArray(in));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Name, QStringLiteral("Price"));
    EXPECT_DOUBLE_EQ(out[0].Value.toDouble(), 12.5);
    EXPECT_TRUE(rtl::VarIsNull(out[1].Value));
    // A plain string, and a list whose only entry is a bare integer, are not parameter arrays and
    // must be refused.
    EXPECT_THROW(FromDataParameterArray(Variant(QStringLiteral("x"))), EDAWireError);
    EXPECT_THROW(FromDataParameterArray(Variant(QVariantList{1})), EDAWireError);
}
