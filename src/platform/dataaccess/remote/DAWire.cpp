/*
 * Reads and writes the binary formats used by the data service: schemas, schema sets, table
 * requests, columnar row streams, deltas and change results, plus conversion of parameter arrays
 * to and from variant lists. Every stream starts with a four-byte tag and a version byte, stores
 * integers little-endian, and length-prefixes its texts, lists and values. Writer only appends
 * bytes. Reader walks a borrowed byte view, checks every length against the bytes left and against
 * TDAWireLimits, and reports any malformed input as EDAWireError. Each decoder ends with End(), so
 * trailing bytes are rejected. TDARowStreamWriter gathers cells row by row into per-column buffers
 * and emits the whole stream on Finish. LoadRowStream maps the stream's columns onto table fields
 * and reads them column by column.
 */
#include "platform/dataaccess/remote/DAWire.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAWhereText.h"
#include "platform/remoting/Codec.h"
#include "platform/remoting/Types.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeapTuning.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QVariantMap>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace da {

namespace {

// Written by every Writer::Header and demanded by every Reader::Header; a stream carrying any
// other version byte is refused.
constexpr quint8 kVersion = 1;
// Only the first four characters of each tag go on the wire: Header writes four bytes, not the
// terminating NUL.
constexpr char kSchemaMagic[] = "OZSC";
constexpr char kSchemaSetMagic[] = "OZSS";
constexpr char kRequestMagic[] = "OZRQ";
constexpr char kRowsMagic[] = "OZRS";
constexpr char kDeltaMagic[] = "OZDL";
constexpr char kResultMagic[] = "OZUR";

// [[noreturn]] is what lets Reader::Value end its catch block without a return statement.
[[noreturn]] void Fail(const QString& why)
{
    throw EDAWireError(why);
}

// Callers append to and take the result from the public out member directly, for example when
// splicing a nested schema or where tree.
class Writer
{
public:
    QByteArray out;

    void Raw(const void* p, qsizetype n) { out.append(static_cast<const char*>(p), n); }
    void U8(quint8 v) { out.append(char(v)); }
    // Converting to little-endian before the copy makes the bytes independent of the host's byte
    // order.
    template <typename T> void Fixed(T v)
    {
        const T le = qToLittleEndian(v);
        Raw(&le, sizeof le);
    }
    void U32(quint32 v) { Fixed(v); }
    void I32(qint32 v) { Fixed(v); }
    // The 0x7fffffff ceiling keeps every count within a signed 32-bit range. A reader's int counts
    // therefore never see a value that would wrap.
    void Count(qsizetype n)
    {
        if (n > 0x7fffffff)
            Fail(QStringLiteral("too many items"));
        U32(quint32(n));
    }
    // The prefix counts UTF-8 bytes, not QChars. For example, "é" is one QChar but is written as a
    // length of 2 followed by two bytes.
    void Str(const QString& s)
    {
        const QByteArray b = s.toUtf8();
        Count(b.size());
        out.append(b);
    }
    // Five bytes in all: the tag, then the version.
    void Header(const char* magic)
    {
        Raw(magic, 4);
        U8(kVersion);
    }
    // The codec's output is wrapped in a byte length. The reader can then hand the decoder exactly
    // that slice, and a bad value cannot consume its neighbours.
    void Value(const Variant& v)
    {
        const QByteArray b = remoting::EncodeValue(v, remoting::rtVariant);
        Count(b.size());
        out.append(b);
    }
    void Strings(const QStringList& list)
    {
        Count(list.size());
        for (const QString& s : list)
            Str(s);
    }
    void Attributes(const TDAAttributes& a) { Strings(a.Lines()); }
};

// Borrows the bytes and the limits without copying either. Both must outlive the Reader, and any
// pointer returned by Take points into the caller's buffer.
class Reader
{
public:
    Reader(QByteArrayView bytes, const TDAWireLimits& limits)
        : m_p(bytes.data()), m_end(bytes.data() + bytes.size()), m_limits(limits)
    {
    }

    qsizetype Left() const { return m_end - m_p; }
    // Every read goes through this single bounds check. A negative n or one past the end fails
    // rather than moving the cursor.
    const char* Take(qsizetype n)
    {
        if (n < 0 || n > Left())
            Fail(QStringLiteral("the stream ends early"));
        const char* at = m_p;
        m_p += n;
        return at;
    }
    quint8 U8() { return quint8(*Take(1)); }
    // memcpy reads through a possibly unaligned stream pointer without alignment assumptions.
    template <typename T> T Fixed()
    {
        T v;
        std::memcpy(&v, Take(sizeof v), sizeof v);
        return qFromLittleEndian(v);
    }
    quint32 U32() { return Fixed<quint32>(); }
    qint32 I32() { return Fixed<qint32>(); }
    // An item count, each item taking at least minBytes of what is left.
    int Count(int max, qsizetype minBytes)
    {
        const quint32 n = U32();
        if (n > quint32(max))
            Fail(QStringLiteral("a count of %1 is above the limit of %2").arg(n).arg(max));
        // Checked in 64 bits so that n * minBytes cannot overflow. This runs before any caller
        // reserves space, so a claimed count cannot allocate more than the bytes could hold. For
        // example, n=1000 with minBytes=4 and 100 bytes left gives 4000 > 100, and the read fails.
        if (qint64(n) * minBytes > Left())
            Fail(QStringLiteral("a count of %1 is more than the stream holds").arg(n));
        return int(n);
    }
    QString Str()
    {
        const quint32 n = U32();
        if (qint64(n) > Left())
            Fail(QStringLiteral("a text of %1 bytes is more than the stream holds").arg(n));
        return QString::fromUtf8(Take(qsizetype(n)), qsizetype(n));
    }
    void Header(const char* magic, const char* what)
    {
        // Five bytes are required before memcmp runs, so the comparison never reads past the end.
        if (Left() < 5 || std::memcmp(m_p, magic, 4) != 0)
            Fail(QStringLiteral("not a %1").arg(QLatin1String(what)));
        Take(4);
        const quint8 v = U8();
        if (v != kVersion)
            Fail(QStringLiteral("%1 version %2 is not supported").arg(QLatin1String(what)).arg(v));
    }
    void End()
    {
        if (Left() != 0)
            Fail(QStringLiteral("%1 bytes left over after the end").arg(Left()));
    }
    Variant Value()
    {
        const quint32 n = U32();
        // A zero length is refused along with one longer than the remaining bytes.
        if (n == 0 || qint64(n) > Left())
            Fail(QStringLiteral("a value of %1 bytes does not fit the stream").arg(n));
        const QByteArray b(Take(qsizetype(n)), qsizetype(n));
        try {
            return remoting::DecodeValue(b, remoting::rtVariant);
        } catch (const rtl::Exception& e) {
            Fail(QStringLiteral("bad value: %1").arg(e.Message()));
        }
    }
    QStringList Strings()
    {
        // Four bytes per item is the length prefix every string carries even when empty.
        const int n = Count(m_limits.MaxItems, 4);
        QStringList out;
        out.reserve(n);
        for (int i = 0; i < n; ++i)
            out << Str();
        return out;
    }
    TDADataType DataType()
    {
        const quint8 t = U8();
        // Accepts byte values from 0 up to datBlob's; any larger byte fails.
        if (t > quint8(TDADataType::datBlob))
            Fail(QStringLiteral("unknown data type %1").arg(t));
        return TDADataType(t);
    }
    // Accepts 0 through last, where last is the enum's final value passed by the caller.
    template <typename E> E Enum(int last, const char* what)
    {
        const quint8 v = U8();
        if (v > last)
            Fail(QStringLiteral("unknown %1 %2").arg(QLatin1String(what)).arg(v));
        return E(v);
    }
    const TDAWireLimits& Limits() const { return m_limits; }

private:
    const char* m_p;
    const char* m_end;
    const TDAWireLimits& m_limits;
};

// ------------------------------------------------------------------------- schema

void WriteParam(Writer& w, const TDASchemaParam& p)
{
    // The order here must match ReadParam field for field. At its smallest a parameter is name
    // length 4, type 1, size 4, direction 1, and a value length 4 plus at least one byte: 15
    // bytes, the minimum used in the parameter counts below.
    w.Str(p.Name);
    w.U8(quint8(p.DataType));
    w.I32(p.Size);
    w.U8(quint8(p.ParamType));
    w.Value(p.DefaultValue);
}

TDASchemaParam ReadParam(Reader& r)
{
    TDASchemaParam p;
    p.Name = r.Str();
    p.DataType = r.DataType();
    p.Size = r.I32();
    p.ParamType = r.Enum<TDAParamType>(int(TDAParamType::daptResult), "parameter direction");
    p.DefaultValue = r.Value();
    return p;
}

// Five independent bits packed into one byte per field. The decoder rejects any byte with a bit
// above these.
enum FieldFlag : quint8 {
    ffInPrimaryKey = 1,
    ffRequired = 2,
    ffReadOnly = 4,
    ffLogChanges = 8,
    ffVisible = 16,
};

// ------------------------------------------------------------------------- row stream

// Bytes per row of a column's fixed part.
qsizetype FixedWidth(TStoreKind k)
{
    // Decimal is 17 bytes: a 128-bit mantissa as two 64-bit halves, then one scale byte. Text and
    // Bytes store only a 32-bit length here, with their contents in a separate variable part. None
    // has no fixed part.
    switch (k) {
    case TStoreKind::Int:
    case TStoreKind::Float:
        return 8;
    case TStoreKind::Decimal:
        return 17;
    case TStoreKind::Text:
    case TStoreKind::Bytes:
        return 4;
    case TStoreKind::None:
        break;
    }
    return 0;
}

} // namespace

// ------------------------------------------------------------------------- schema

QByteArray EncodeSchema(const TDASchema& schema)
{
    // The write order must stay in step with DecodeSchema; any field added on one side must be
    // added on the other.
    Writer w;
    w.Header(kSchemaMagic);
    w.Count(qsizetype(schema.Tables.size()));
    for (const TDASchemaTable& t : schema.Tables) {
        w.Str(t.Name);
        w.Count(qsizetype(t.Fields.size()));
        for (const TDASchemaField& f : t.Fields) {
            w.Str(f.Name);
            w.U8(quint8(f.DataType));
            w.I32(f.Size);
            // Packed into one byte with the FieldFlag bits.
            w.U8(quint8((f.InPrimaryKey ? ffInPrimaryKey : 0) | (f.Required ? ffRequired : 0) |
                        (f.ReadOnly ? ffReadOnly : 0) | (f.LogChanges ? ffLogChanges : 0) |
                        (f.Visible ? ffVisible : 0)));
            w.Str(f.DisplayLabel);
            w.Str(f.DefaultValue);
            w.U8(quint8(f.Alignment));
            w.I32(f.DecimalPrecision);
            w.I32(f.DecimalScale);
            w.Attributes(f.CustomAttributes);
        }
        w.Count(qsizetype(t.Params.size()));
        for (const TDASchemaParam& p : t.Params)
            WriteParam(w, p);
        w.Attributes(t.CustomAttributes);
    }
    w.Count(qsizetype(schema.Commands.size()));
    for (const TDASchemaCommand& c : schema.Commands) {
        w.Str(c.Name);
        w.Count(qsizetype(c.Params.size()));
        for (const TDASchemaParam& p : c.Params)
            WriteParam(w, p);
    }
    return w.out;
}

TDASchema DecodeSchema(const QByteArray& bytes, const TDAWireLimits& limits)
{
    Reader r(bytes, limits);
    r.Header(kSchemaMagic, "schema");
    TDASchema schema;
    // A table needs at least 16 bytes: a name length, a field count, a parameter count and an
    // attribute-line count, four bytes each.
    const int tables = r.Count(limits.MaxItems, 16);
    for (int i = 0; i < tables; ++i) {
        TDASchemaTable t;
        t.Name = r.Str();
        // A field's minimum of 31 bytes is 4+1+4+1+4+4+1+4+4+4: the name, type, size, flags,
        // label, default, alignment, precision, scale and attribute count.
        const int fields = r.Count(limits.MaxColumns, 31);
        for (int k = 0; k < fields; ++k) {
            TDASchemaField f;
            f.Name = r.Str();
            f.DataType = r.DataType();
            f.Size = r.I32();
            const quint8 flags = r.U8();
            // 31 covers exactly the five FieldFlag bits.
            if (flags & ~quint8(31))
                Fail(QStringLiteral("unknown field flags %1").arg(flags));
            f.InPrimaryKey = flags & ffInPrimaryKey;
            f.Required = flags & ffRequired;
            f.ReadOnly = flags & ffReadOnly;
            f.LogChanges = flags & ffLogChanges;
            f.Visible = flags & ffVisible;
            f.DisplayLabel = r.Str();
            f.DefaultValue = r.Str();
            f.Alignment = r.Enum<TAlignment>(int(TAlignment::taCenter), "alignment");
            f.DecimalPrecision = r.I32();
            f.DecimalScale = r.I32();
            f.CustomAttributes.SetLines(r.Strings());
            t.Fields.push_back(std::move(f));
        }
        const int params = r.Count(limits.MaxItems, 15);
        for (int k = 0; k < params; ++k)
            t.Params.push_back(ReadParam(r));
        t.CustomAttributes.SetLines(r.Strings());
        schema.Tables.push_back(std::move(t));
    }
    // A command needs at least its name length and its parameter count: 8 bytes.
    const int commands = r.Count(limits.MaxItems, 8);
    for (int i = 0; i < commands; ++i) {
        TDASchemaCommand c;
        c.Name = r.Str();
        const int params = r.Count(limits.MaxItems, 15);
        for (int k = 0; k < params; ++k)
            c.Params.push_back(ReadParam(r));
        schema.Commands.push_back(std::move(c));
    }
    r.End();
    return schema;
}

QByteArray EncodeSchemaSet(const std::vector<TDAServiceSchema>& schemas)
{
    Writer w;
    w.Header(kSchemaSetMagic);
    w.Count(qsizetype(schemas.size()));
    for (const TDAServiceSchema& s : schemas) {
        w.Str(s.Service);
        // Each schema is embedded as a complete schema stream with its own header, preceded by its
        // byte length.
        const QByteArray schema = EncodeSchema(s.Schema);
        w.Count(schema.size());
        w.out.append(schema);
    }
    return w.out;
}

std::vector<TDAServiceSchema> DecodeSchemaSet(const QByteArray& bytes, const TDAWireLimits& limits)
{
    Reader r(bytes, limits);
    r.Header(kSchemaSetMagic, "schema set");
    // Eight bytes per entry: the service-name length and the schema length.
    const int count = r.Count(limits.MaxItems, 8);
    std::vector<TDAServiceSchema> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        TDAServiceSchema s;
        s.Service = r.Str();
        const quint32 length = r.U32();
        if (qint64(length) > r.Left())
            Fail(QStringLiteral("a schema of %1 bytes is more than the stream holds").arg(length));
        const char* at = r.Take(qsizetype(length));
        // fromRawData avoids a copy; the slice lives inside bytes for the whole call. The nested
        // DecodeSchema's own End() makes the schema fill exactly length bytes.
        s.Schema = DecodeSchema(QByteArray::fromRawData(at, qsizetype(length)), limits);
        out.push_back(std::move(s));
    }
    r.End();
    return out;
}

// ------------------------------------------------------------------------- requests

QByteArray EncodeTableRequests(const std::vector<TDATableRequest>& requests)
{
    Writer w;
    w.Header(kRequestMagic);
    w.Count(qsizetype(requests.size()));
    for (const TDATableRequest& q : requests) {
        w.Str(q.LogicalName);
        w.I32(q.MaxRecords);
        w.Count(q.Params.Count());
        for (int i = 0; i < q.Params.Count(); ++i) {
            const TDAParam& p = q.Params.Items(i);
            w.Str(p.Name);
            w.U8(quint8(p.DataType));
            w.Value(p.Value);
        }
        // The where kind byte is 2 for a tree, 1 for text and 0 for none. An expression wins over
        // text when both are set.
        if (q.Where.Expression()) {
            w.U8(2);
            const QByteArray tree = EncodeWhere(q.Where.Expression());
            w.Count(tree.size());
            w.out.append(tree);
        } else if (!q.Where.Text().isEmpty()) {
            w.U8(1);
            w.Str(q.Where.Text());
        } else {
            w.U8(0);
        }
    }
    return w.out;
}

std::vector<TDATableRequest> DecodeTableRequests(const QByteArray& bytes, const TDAWireLimits& limits)
{
    Reader r(bytes, limits);
    r.Header(kRequestMagic, "table request");
    std::vector<TDATableRequest> out;
    // A request needs at least 13 bytes: a name length, MaxRecords and a parameter count at 4
    // each, plus the where kind byte.
    const int n = r.Count(limits.MaxItems, 13);
    // Declared once outside the loop and handed to every DecodeWhere call, rather than reset per
    // request.
    int whereNodes = limits.MaxWhereNodes;
    for (int i = 0; i < n; ++i) {
        TDATableRequest q;
        q.LogicalName = r.Str();
        q.MaxRecords = r.I32();
        // Accepts -1 or any non-negative count; -2 and below fail.
        if (q.MaxRecords < -1)
            Fail(QStringLiteral("MaxRecords %1 is neither -1 nor a count").arg(q.MaxRecords));
        // Nine bytes per parameter: a name length, a type byte and a value length.
        const int params = r.Count(limits.MaxItems, 9);
        for (int k = 0; k < params; ++k) {
            // Name and type are read in separate statements because C++ leaves the evaluation
            // order of function arguments unspecified. Reading all three inside the Add call could
            // take the bytes in the wrong order.
            const QString name = r.Str();
            const TDADataType t = r.DataType();
            q.Params.Add(name, t, r.Value());
        }
        switch (r.U8()) {
        case 0:
            break;
        case 1:
            q.Where.SetText(r.Str());
            break;
        case 2: {
            // This n shadows the request count of the outer loop; it is the tree's byte length.
            const quint32 n = r.U32();
            if (qint64(n) > r.Left())
                Fail(QStringLiteral("a where tree of %1 bytes is more than the stream holds").arg(n));
            // A second ceiling, independent of the bytes left: the tree must also fit
            // WhereTreeMaxBytes.
            if (n > quint32(WhereTreeMaxBytes))
                Fail(QStringLiteral("a where tree of %1 bytes is above the limit of %2")
                         .arg(n)
                         .arg(WhereTreeMaxBytes));
            try {
                // The request outlives the decoding: the tree is read in place.
                const QByteArray tree = QByteArray::fromRawData(r.Take(qsizetype(n)), qsizetype(n));
                q.Where.SetExpression(DecodeWhere(tree, whereNodes));
            } catch (const EDAWhereError& e) {
                Fail(QStringLiteral("bad where tree: %1").arg(e.Message()));
            }
            // A tree that decodes without error but yields no expression is still refused.
            if (!q.Where.Expression())
                Fail(QStringLiteral("an empty where tree"));
            break;
        }
        default:
            // Any kind byte other than 0, 1 or 2 fails.
            Fail(QStringLiteral("unknown where kind"));
        }
        out.push_back(std::move(q));
    }
    r.End();
    return out;
}

// ------------------------------------------------------------------------- row stream

namespace {

// A column's bytes while the rows come in. Two appends per cell are the hot path of a large
// read, so an append is a capacity check and a copy, and growth is geometric.
class TCellBuffer
{
public:
    TCellBuffer() = default;
    // Memory comes from realloc, so it is released with free.
    ~TCellBuffer() { std::free(m_data); }
    // The source is left empty, with a null pointer and zero sizes, so its destructor frees
    // nothing twice.
    TCellBuffer(TCellBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    TCellBuffer(const TCellBuffer&) = delete;
    TCellBuffer& operator=(const TCellBuffer&) = delete;
    TCellBuffer& operator=(TCellBuffer&&) = delete;

    qsizetype size() const { return m_size; }
    const char* data() const { return m_data; }
    // Precondition: size() > 0. Callers use it only after Next has appended a null byte for the
    // current group of eight rows.
    char& back() { return m_data[m_size - 1]; }
    // Room for n more bytes, counted in; the caller fills them.
    char* Grow(qsizetype n)
    {
        // Written as n > capacity - size so that adding m_size + n cannot overflow during the
        // comparison.
        if (n > m_capacity - m_size)
            Reserve(m_size + n);
        char* at = m_data + m_size;
        m_size += n;
        return at;
    }
    void Append(const void* bytes, qsizetype n)
    {
        if (n > 0)
            std::memcpy(Grow(n), bytes, std::size_t(n));
    }
    void AppendZeros(qsizetype n)
    {
        if (n > 0)
            std::memset(Grow(n), 0, std::size_t(n));
    }
    // Drops bytes counted in by Grow and not filled.
    void Truncate(qsizetype size) { m_size = size; }

private:
    void Reserve(qsizetype need)
    {
        // Growth is to at least double the capacity, with a floor of 256. For example, capacity
        // 256, size 250 and a request for 10 more gives max(260, 512, 256) = 512.
        const qsizetype capacity = std::max<qsizetype>({need, m_capacity * 2, 256});
        void* grown = std::realloc(m_data, std::size_t(capacity));
        // On failure realloc leaves the old block untouched, so the buffer stays valid when
        // bad_alloc is thrown.
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
    }

    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// Converts to little-endian first, so cell bytes match the stream's byte order on any host.
template <typename T> void AppendFixed(TCellBuffer& b, T v)
{
    const T le = qToLittleEndian(v);
    b.Append(&le, sizeof le);
}

} // namespace

// One entry per stream column, parallel to m_columns. nulls is a bitmap with one bit per row;
// fixed holds each row's fixed-width part; var holds text or byte contents.
struct TDARowStreamWriter::Column
{
    TStoreKind kind = TStoreKind::None;
    TDADataType type = TDADataType::datUnknown;
    TCellBuffer nulls;
    TCellBuffer fixed;
    TCellBuffer var;
};

TDARowStreamWriter::TDARowStreamWriter(std::vector<TDARowStreamColumn> columns)
    : m_columns(std::move(columns))
{
    // m_data is sized once here and indexed by m_cell afterwards.
    m_data.resize(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        m_data[i].type = m_columns[i].DataType;
        m_data[i].kind = StoreKindOf(m_columns[i].DataType);
    }
}

TDARowStreamWriter::~TDARowStreamWriter() = default;

// m_cell counts cells within the current row. At rows 0, 8, 16 and so on, each column starts a
// fresh zeroed null byte, so only null cells need a bit set. For example, row 9 uses bit 1 of the
// second byte.
TDARowStreamWriter::Column& TDARowStreamWriter::Next()
{
    if (m_cell >= m_data.size())
        Fail(QStringLiteral("a row has more cells than the stream has columns"));
    Column& c = m_data[m_cell++];
    if ((m_rows & 7) == 0)
        c.nulls.AppendZeros(1);
    return c;
}

void TDARowStreamWriter::AddNull()
{
    Column& c = Next();
    c.nulls.back() = char(quint8(c.nulls.back()) | (1u << (m_rows & 7)));
    // A null still takes its column's fixed width, so row i's fixed part stays at offset i times
    // the width. Texts and bytes get a zero length, which the reader requires of every null cell.
    switch (c.kind) {
    case TStoreKind::Decimal:
        c.fixed.AppendZeros(17);
        break;
    case TStoreKind::None:
        break;
    default:
        c.fixed.AppendZeros(FixedWidth(c.kind));
        break;
    }
}

void TDARowStreamWriter::AddInt(std::int64_t v)
{
    Column& c = Next();
    if (c.kind != TStoreKind::Int)
        Fail(QStringLiteral("column %1 takes no integer").arg(m_columns[m_cell - 1].Name));
    AppendFixed<qint64>(c.fixed, v);
}

void TDARowStreamWriter::AddFloat(double v)
{
    Column& c = Next();
    if (c.kind != TStoreKind::Float)
        Fail(QStringLiteral("column %1 takes no float").arg(m_columns[m_cell - 1].Name));
    // The double's bit pattern is written as a 64-bit integer, so the reader can copy the bytes
    // back unchanged on a little-endian host.
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    AppendFixed(c.fixed, bits);
}

void TDARowStreamWriter::AddDecimal(const rtl::Decimal& v)
{
    Column& c = Next();
    if (c.kind != TStoreKind::Decimal)
        Fail(QStringLiteral("column %1 takes no decimal").arg(m_columns[m_cell - 1].Name));
    // The low 64 bits come first, then the high 64, then the scale byte: 17 bytes, matching
    // FixedWidth.
    const auto m = static_cast<unsigned __int128>(v.Mantissa());
    AppendFixed<quint64>(c.fixed, quint64(m));
    AppendFixed<quint64>(c.fixed, quint64(m >> 64));
    const char scale = char(v.Scale());
    c.fixed.Append(&scale, 1);
}

void TDARowStreamWriter::AddText(QStringView v)
{
    Column& c = Next();
    if (c.kind != TStoreKind::Text)
        Fail(QStringLiteral("column %1 takes no text").arg(m_columns[m_cell - 1].Name));
    // The length is in UTF-16 units. On a little-endian host the QString's own buffer is already
    // in wire order and is copied as is.
    AppendFixed<quint32>(c.fixed, quint32(v.size()));
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        c.var.Append(v.utf16(), v.size() * 2);
    } else {
        for (QChar ch : v)
            AppendFixed<quint16>(c.var, ch.unicode());
    }
}

void TDARowStreamWriter::AddTextUtf8(const char* data, qsizetype size)
{
    // On a big-endian host the text goes through QString and AddText's per-unit swap.
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        AddText(QString::fromUtf8(data, size));
        return;
    }
    Column& c = Next();
    if (c.kind != TStoreKind::Text)
        Fail(QStringLiteral("column %1 takes no text").arg(m_columns[m_cell - 1].Name));
    // A UTF-8 text never has more UTF-16 units than bytes.
    const qsizetype at = c.var.size();
    // out is taken only after Grow, because Grow may move the buffer with realloc.
    auto* out = reinterpret_cast<char16_t*>(c.var.Grow(size * 2));
    qsizetype units = 0;
    // An ASCII prefix is copied byte for byte as UTF-16 units. The decoder handles only what
    // remains from the first byte at or above 0x80.
    while (units < size && quint8(data[units]) < 0x80) {
        out[units] = char16_t(data[units]);
        ++units;
    }
    if (units < size) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out + units),
                                                  QByteArrayView(data + units, size - units));
        units = end - reinterpret_cast<const QChar*>(out);
    }
    // Gives back the reserved bytes the text did not use. For example, "ab" followed by the two
    // bytes of "é" reserves 8 bytes, fills 3 units, and is cut to 6 bytes.
    c.var.Truncate(at + units * 2);
    // The fixed length is written after the contents because the unit count is known only once
    // decoding is done.
    AppendFixed<quint32>(c.fixed, quint32(units));
}

void TDARowStreamWriter::AddBytes(const QByteArray& v)
{
    Column& c = Next();
    if (c.kind != TStoreKind::Bytes)
        Fail(QStringLiteral("column %1 takes no bytes").arg(m_columns[m_cell - 1].Name));
    // For bytes the length counts bytes, not UTF-16 units.
    AppendFixed<quint32>(c.fixed, quint32(v.size()));
    c.var.Append(v.constData(), v.size());
}

void TDARowStreamWriter::AddValue(const Variant& v)
{
    // Checked here as well as in Next, because m_data[m_cell] is read below before any Add method
    // calls Next.
    if (m_cell >= m_data.size())
        Fail(QStringLiteral("a row has more cells than the stream has columns"));
    if (rtl::VarIsEmptyOrNull(v)) {
        AddNull();
        return;
    }
    const Column& c = m_data[m_cell];
    switch (c.kind) {
    case TStoreKind::Int:
        // Int storage serves four kinds of column. Booleans are stored as 0 or 1, currency as its
        // raw value from Raw(), date-times as milliseconds from DateTimeToWallClockMs, and other
        // types through VarToInt64.
        switch (c.type) {
        case TDADataType::datBoolean:
            AddInt(rtl::VarToBool(v) ? 1 : 0);
            return;
        case TDADataType::datCurrency:
            AddInt(rtl::VarToCurr(v).Raw());
            return;
        case TDADataType::datDateTime: {
            const QDateTime dt =
                v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : rtl::VarToDateTime(v);
            // An invalid date-time is stored as a null rather than failing the row.
            if (!dt.isValid()) {
                AddNull();
                return;
            }
            AddInt(rtl::DateTimeToWallClockMs(dt));
            return;
        }
        default:
            AddInt(rtl::VarToInt64(v));
            return;
        }
    case TStoreKind::Float:
        AddFloat(rtl::VarToFloat(v));
        return;
    case TStoreKind::Decimal:
        AddDecimal(rtl::VarToDecimal(v));
        return;
    case TStoreKind::Text:
        // A variant that already holds a QString is read in place, without going through VarToStr.
        if (v.metaType().id() == QMetaType::QString)
            AddText(*static_cast<const QString*>(v.constData()));
        else
            AddText(rtl::VarToStr(v));
        return;
    case TStoreKind::Bytes:
        AddBytes(rtl::VarToBytes(v));
        return;
    case TStoreKind::None:
        AddNull();
        return;
    }
}

void TDARowStreamWriter::EndRow()
{
    // Each row must supply exactly one cell per column before the next row starts.
    if (m_cell != m_data.size())
        Fail(QStringLiteral("a row has %1 cells for %2 columns").arg(m_cell).arg(m_data.size()));
    m_cell = 0;
    ++m_rows;
}

QByteArray TDARowStreamWriter::Finish() const
{
    QByteArray out;
    FinishInto(out);
    return out;
}

// Whatever out already holds is kept, and the stream is appended after it. Swapping in and out
// avoids copying the buffer.
void TDARowStreamWriter::FinishInto(QByteArray& out) const
{
    if (m_cell != 0)
        Fail(QStringLiteral("the last row is not complete"));
    if (m_rows > 0x7fffffff)
        Fail(QStringLiteral("too many rows"));
    Writer w;
    w.out.swap(out);
    // A size estimate: 64 bytes of slack for the header, then per column up to 3 UTF-8 bytes per
    // name unit plus 5 for the name length and type. Each column's data is added, plus 8 for the
    // variable part's total.
    qsizetype size = 64;
    for (const TDARowStreamColumn& c : m_columns)
        size += c.Name.size() * 3 + 5;
    for (const Column& c : m_data)
        size += c.nulls.size() + c.fixed.size() + c.var.size() + 8;
    w.out.reserve(w.out.size() + size);
    // Passes the reserved, still unwritten tail to rtl::AdviseHugePages.
    rtl::AdviseHugePages(w.out.data() + w.out.size(), std::size_t(w.out.capacity() - w.out.size()));
    w.Header(kRowsMagic);
    w.Count(qsizetype(m_columns.size()));
    for (const TDARowStreamColumn& c : m_columns) {
        w.Str(c.Name);
        w.U8(quint8(c.DataType));
    }
    // The row count follows the column list. m_rows was already checked against 0x7fffffff above.
    w.U32(quint32(m_rows));
    // Columns follow one after another, each as its null bitmap, then its fixed part, then for
    // texts and bytes a 64-bit unit count and the contents.
    for (const Column& c : m_data) {
        w.out.append(c.nulls.data(), c.nulls.size());
        w.out.append(c.fixed.data(), c.fixed.size());
        if (c.kind == TStoreKind::Text || c.kind == TStoreKind::Bytes) {
            // Counted in cells' units: UTF-16 units for texts, bytes for bytes.
            w.Fixed<quint64>(quint64(c.kind == TStoreKind::Text ? c.var.size() / 2 : c.var.size()));
            w.out.append(c.var.data(), c.var.size());
        }
    }
    out.swap(w.out);
}

namespace {

std::vector<TDARowStreamColumn> ReadColumns(Reader& r)
{
    r.Header(kRowsMagic, "row stream");
    // Five bytes per column: a name length and a type byte.
    const int n = r.Count(r.Limits().MaxColumns, 5);
    std::vector<TDARowStreamColumn> cols;
    cols.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        TDARowStreamColumn c;
        c.Name = r.Str();
        c.DataType = r.DataType();
        // A type with no store kind could not be laid out in the stream, so such a column fails
        // here.
        if (StoreKindOf(c.DataType) == TStoreKind::None)
            Fail(QStringLiteral("column %1 has no storable type").arg(c.Name));
        cols.push_back(std::move(c));
    }
    return cols;
}

// Reads one column's cells into rows first.. of the target (nullptr: checked and skipped).
void ReadColumn(Reader& r, TStoreKind kind, quint32 rows, TDAColumn* target, std::size_t first)
{
    // The bitmap takes one bit per row, rounded up to whole bytes. For example, 10 rows give 2
    // bytes, and bits 2 to 7 of the second byte must be zero.
    const qsizetype nullBytes = (qsizetype(rows) + 7) / 8;
    const auto* nulls = reinterpret_cast<const quint8*>(r.Take(nullBytes));
    if (rows % 8 && (nulls[nullBytes - 1] >> (rows % 8)) != 0)
        Fail(QStringLiteral("null bits set past the last row"));
    auto isNull = [&](quint32 i) { return (nulls[i >> 3] >> (i & 7)) & 1u; };
    const qsizetype width = FixedWidth(kind);
    // Checked in 64 bits before Take, so that rows times width cannot overflow.
    if (qint64(rows) * width > r.Left())
        Fail(QStringLiteral("a column of %1 rows is more than the stream holds").arg(rows));
    const char* fixed = r.Take(qsizetype(rows) * width);
    switch (kind) {
    case TStoreKind::None:
        return;
    case TStoreKind::Int:
    case TStoreKind::Float:
        // Without a target the bytes have already been consumed and checked, so nothing more is
        // needed.
        if (!target)
            break;
        if (kind == TStoreKind::Int) {
            for (quint32 i = 0; i < rows; ++i)
                target->SetInt(first + i, qFromLittleEndian<qint64>(fixed + qsizetype(i) * 8));
        } else if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            // On little-endian hosts the fixed part is already an array of doubles and is handed
            // over in one call.
            target->SetFloats(first, rows, fixed);
        } else {
            for (quint32 i = 0; i < rows; ++i) {
                const quint64 raw = qFromLittleEndian<quint64>(fixed + qsizetype(i) * 8);
                double d;
                std::memcpy(&d, &raw, sizeof d);
                target->SetFloats(first + i, 1, &d);
            }
        }
        break;
    case TStoreKind::Decimal:
        for (quint32 i = 0; i < rows; ++i) {
            const char* p = fixed + qsizetype(i) * 17;
            const int scale = quint8(p[16]);
            // The scale byte is checked for every row, null or not and with or without a target,
            // so a bad stream fails the same way whether or not the column is loaded.
            if (scale > 18)
                Fail(QStringLiteral("a decimal scale of %1 is above 18").arg(scale));
            if (target && !isNull(i)) {
                const auto lo = qFromLittleEndian<quint64>(p);
                const auto hi = qFromLittleEndian<quint64>(p + 8);
                // The two halves are joined and read as a signed 128-bit mantissa, reversing
                // AddDecimal.
                const auto m = static_cast<__int128>((static_cast<unsigned __int128>(hi) << 64) | lo);
                target->SetDecimal(first + i, rtl::Decimal::FromParts(m, scale));
            }
        }
        break;
    case TStoreKind::Text:
    case TStoreKind::Bytes: {
        const quint64 total = r.Fixed<quint64>();
        const quint64 unit = kind == TStoreKind::Text ? 2 : 1;
        // The remaining bytes are divided by the unit size rather than multiplying total by it, so
        // a huge total cannot overflow. For example, a text total of 10 needs 20 bytes.
        if (total > quint64(r.Left()) / unit)
            Fail(QStringLiteral("a column of %1 characters is more than the stream holds").arg(total));
        std::vector<std::uint32_t> lengths(rows);
        quint64 sum = 0;
        for (quint32 i = 0; i < rows; ++i) {
            lengths[i] = qFromLittleEndian<quint32>(fixed + qsizetype(i) * 4);
            // A null cell must have length zero, as AddNull writes it.
            if (lengths[i] != 0 && isNull(i))
                Fail(QStringLiteral("a Null cell has a length"));
            sum += lengths[i];
        }
        // The per-cell lengths must add up to the total, so the slices cover the contents exactly
        // with no gap or overrun.
        if (sum != total)
            Fail(QStringLiteral("cell lengths add up to %1, not %2").arg(sum).arg(total));
        const char* data = r.Take(qsizetype(total * unit));
        if (target) {
            if (kind == TStoreKind::Bytes) {
                target->SetBytes(first, rows, lengths.data(), data, std::size_t(total));
            } else if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                target->SetTexts(first, rows, lengths.data(), data, std::size_t(total));
            } else {
                std::vector<char16_t> chars;
                chars.resize(std::size_t(total));
                for (quint64 i = 0; i < total; ++i)
                    chars[i] = qFromLittleEndian<quint16>(data + i * 2);
                target->SetTexts(first, rows, lengths.data(), chars.data(), std::size_t(total));
            }
        }
        break;
    }
    }
    // Cells are marked non-null only after their values have been stored; rows with a null bit are
    // left as they are.
    if (target)
        for (quint32 i = 0; i < rows; ++i)
            if (!isNull(i))
                target->SetNotNull(first + i);
}

} // namespace

// Reads only the header and the column list. There is no End(), so the rest of the stream is
// ignored.
std::vector<TDARowStreamColumn> DecodeRowStreamColumns(const QByteArray& bytes, const TDAWireLimits& limits)
{
    Reader r(bytes, limits);
    return ReadColumns(r);
}

qint64 LoadRowStream(const QByteArray& bytes, TDADataTable& table, const TDAWireLimits& limits)
{
    Reader r(bytes, limits);
    const std::vector<TDARowStreamColumn> cols = ReadColumns(r);
    const quint32 rows = r.U32();
    if (qint64(rows) > limits.MaxRows)
        Fail(QStringLiteral("%1 rows are above the limit of %2").arg(rows).arg(limits.MaxRows));
    // Every row takes its fixed part in every column: a claim beyond that is a lie.
    qint64 rowBytes = 0;
    for (const auto& c : cols)
        rowBytes += FixedWidth(StoreKindOf(c.DataType));
    // Each row needs at least the sum of its columns' fixed widths. For example, an Int and a Text
    // column take 12 bytes per row, so 1000 rows need 12000 bytes. Rows with no columns are
    // refused, since no byte count could vouch for them.
    if ((rows > 0 && cols.empty()) || qint64(rows) * rowBytes > r.Left())
        Fail(QStringLiteral("%1 rows are more than the stream holds").arg(rows));
    // -1 marks a stream column with no matching data field. Its cells are still read and checked,
    // then dropped.
    std::vector<int> target(cols.size(), -1);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const TDAField* f = table.FindField(cols[i].Name);
        if (!f || f->FieldKind() != TFieldKind::fkData)
            continue;
        // Storage kinds must agree. Boolean, currency and date-time all use Int storage with
        // different meanings, so any of them must match the other side exactly. For example, a
        // stream datDateTime column loaded into an integer field fails.
        if (StoreKindOf(f->DataType()) != StoreKindOf(cols[i].DataType) ||
            (f->DataType() != cols[i].DataType &&
             (f->DataType() == TDADataType::datBoolean || f->DataType() == TDADataType::datCurrency ||
              f->DataType() == TDADataType::datDateTime || cols[i].DataType == TDADataType::datBoolean ||
              cols[i].DataType == TDADataType::datCurrency || cols[i].DataType == TDADataType::datDateTime)))
            Fail(QStringLiteral("column %1 is %2 in the stream but %3 in the table")
                     .arg(cols[i].Name, DataTypeName(cols[i].DataType), DataTypeName(f->DataType())));
        target[i] = f->Index();
    }
    // The callback reads every column and then calls End(), so trailing bytes fail inside the
    // load.
    table.LoadColumns(rows, [&](std::uint32_t first) {
        for (std::size_t i = 0; i < cols.size(); ++i)
            ReadColumn(r, StoreKindOf(cols[i].DataType), rows,
                       target[i] >= 0 ? &table.BulkColumn(target[i]) : nullptr, first);
        r.End();
    });
    return rows;
}

// ------------------------------------------------------------------------- delta

QByteArray EncodeDelta(const TDADelta& delta)
{
    Writer w;
    w.Header(kDeltaMagic);
    w.Str(delta.LogicalName);
    w.Strings(delta.FieldNames);
    w.Strings(delta.KeyFieldNames);
    // The change count comes from delta.Count(), while the loop walks delta.Changes.
    w.Count(delta.Count());
    const qsizetype width = delta.FieldNames.size();
    for (const TDADeltaChange& c : delta.Changes) {
        w.U8(quint8(c.ChangeType));
        w.U32(c.RecID.id);
        // An insert carries only new values, a delete only old values, and an update both.
        const bool hasOld = c.ChangeType != TDAChangeType::ctInsert;
        const bool hasNew = c.ChangeType != TDAChangeType::ctDelete;
        // Every value list that is present must hold exactly one value per field name.
        if ((hasOld && c.OldValues.size() != width) || (hasNew && c.NewValues.size() != width))
            Fail(QStringLiteral("a change has not one value per field"));
        if (hasOld)
            for (const Variant& v : c.OldValues)
                w.Value(v);
        if (hasNew)
            for (const Variant& v : c.NewValues)
                w.Value(v);
        w.Strings(c.ChangedFields);
    }
    return w.out;
}

TDADelta DecodeDelta(const QByteArray& bytes, const TDAWireLimits& limits)
{
    Reader r(bytes, limits);
    r.Header(kDeltaMagic, "delta");
    TDADelta d;
    d.LogicalName = r.Str();
    d.FieldNames = r.Strings();
    // The limit is applied after the names are read, because Strings bounds lists by MaxItems
    // rather than MaxColumns.
    if (d.FieldNames.size() > limits.MaxColumns)
        Fail(QStringLiteral("too many fields"));
    // Names are compared without case, so "Id" and "ID" clash. The pairwise check stays small
    // because of the MaxColumns limit above.
    for (int i = 0; i < d.FieldNames.size(); ++i)
        for (int k = 0; k < i; ++k)
            if (d.FieldNames[i].compare(d.FieldNames[k], Qt::CaseInsensitive) == 0)
                Fail(QStringLiteral("field %1 twice").arg(d.FieldNames[i]));
    d.KeyFieldNames = r.Strings();
    // Each key name must be one that IndexOfField finds among the field names.
    for (const QString& k : d.KeyFieldNames)
        if (d.IndexOfField(k) < 0)
            Fail(QStringLiteral("key field %1 is not a field of the delta").arg(k));
    // Nine bytes per change: a type byte, a RecID and a changed-field count.
    const int n = r.Count(limits.MaxItems, 9);
    const int width = int(d.FieldNames.size());
    d.Changes.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        TDADeltaChange c;
        c.ChangeType = r.Enum<TDAChangeType>(int(TDAChangeType::ctDelete), "change type");
        c.RecID = TBookmark{r.U32()};
        // Each value takes at least five bytes: checked before the vectors grow.
        const int values = (c.ChangeType == TDAChangeType::ctUpdate ? 2 : 1) * width;
        if (qint64(values) * 5 > r.Left())
            Fail(QStringLiteral("a change is more than the stream holds"));
        if (c.ChangeType != TDAChangeType::ctInsert) {
            c.OldValues.reserve(width);
            for (int k = 0; k < width; ++k)
                c.OldValues.append(r.Value());
        }
        if (c.ChangeType != TDAChangeType::ctDelete) {
            c.NewValues.reserve(width);
            for (int k = 0; k < width; ++k)
                c.NewValues.append(r.Value());
        }
        c.ChangedFields = r.Strings();
        // A changed-field name must also name a field of the delta.
        for (const QString& f : c.ChangedFields)
            if (d.IndexOfField(f) < 0)
                Fail(QStringLiteral("changed field %1 is not a field of the delta").arg(f));
        d.Changes.push_back(std::move(c));
    }
    r.End();
    return d;
}

QByteArray EncodeChangeResults(const std::vector<TDAChangeResult>& results)
{
    Writer w;
    w.Header(kResultMagic);
    w.Count(qsizetype(results.size()));
    for (const TDAChangeResult& c : results) {
        w.U32(c.RecID.id);
        w.U8(c.Failed ? 1 : 0);
        w.Str(c.Message);
        // Names and values are written in pairs, so the two lists must have the same length.
        if (c.FieldNames.size() != c.Values.size())
            Fail(QStringLiteral("refreshed names and values differ in number"));
        w.Count(c.FieldNames.size());
        for (int i = 0; i < c.FieldNames.size(); ++i) {
            w.Str(c.FieldNames[i]);
            w.Value(c.Values[i]);
        }
    }
    return w.out;
}

std::vector<TDAChangeResult> DecodeChangeResults(const QByteArray& bytes, const TDAWireLimits& limits)
{
    Reader r(bytes, limits);
    r.Header(kResultMagic, "update result");
    std::vector<TDAChangeResult> out;
    // Thirteen bytes per result: a RecID, a status byte, a message length and a pair count.
    const int n = r.Count(limits.MaxItems, 13);
    for (int i = 0; i < n; ++i) {
        TDAChangeResult c;
        c.RecID = TBookmark{r.U32()};
        const quint8 failed = r.U8();
        if (failed > 1)
            Fail(QStringLiteral("bad status %1").arg(failed));
        c.Failed = failed;
        c.Message = r.Str();
        // Nine bytes per pair: a name length, a value length, and at least one value byte.
        const int k = r.Count(limits.MaxColumns, 9);
        for (int j = 0; j < k; ++j) {
            c.FieldNames << r.Str();
            c.Values << r.Value();
        }
        out.push_back(std::move(c));
    }
    r.End();
    return out;
}

// ------------------------------------------------------------------------- parameters

Variant ToDataParameterArray(const TDADataParameterArray& params)
{
    // Each parameter becomes the remoting codec's data-parameter item, and the array travels as
    // one variant list.
    QVariantList list;
    list.reserve(qsizetype(params.size()));
    for (const TDADataParameter& p : params)
        list.append(remoting::MakeDataParameter(p.Name, p.Value));
    return list;
}

TDADataParameterArray FromDataParameterArray(const Variant& value)
{
    TDADataParameterArray out;
    // An empty or null variant gives an empty array rather than an error.
    if (rtl::VarIsEmptyOrNull(value))
        return out;
    if (value.metaType().id() != QMetaType::QVariantList)
        Fail(QStringLiteral("a parameter array is not an array"));
    for (const QVariant& item : value.toList()) {
        if (item.metaType().id() != QMetaType::QVariantMap)
            Fail(QStringLiteral("a parameter is not a name and value"));
        const QVariantMap m = item.toMap();
        // A missing key gives QVariantMap's default: an empty name or an invalid value.
        out.push_back(
            TDADataParameter{m.value(QStringLiteral("Name")).toString(), m.value(QStringLiteral("Value"))});
    }
    return out;
}

} // namespace da
