/*
 * Encodes and decodes the binary remoting wire format: requests, the three kinds of reply, and
 * single values. Writer appends little-endian fields to a growing byte array. Reader walks a
 * borrowed buffer by position, checks each length against the bytes that remain, and charges an
 * estimate of decoded memory against DecodeLimits before it allocates. A message is a header
 * (version, kind, session id) followed by a body that depends on its kind; each parameter carries
 * a name, a data type, a flag, a complex type name and a tagged value. Complex types are resolved
 * through the ComplexTypes registry on both sides, and a large binary at the end of a reply can
 * share the message buffer instead of being copied in either direction.
 */
#include "platform/remoting/Codec.h"

#include "platform/remoting/ComplexTypes.h"
#include "platform/remoting/Errors.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace remoting {

namespace {

// A tag byte comes before every value; tagFits accepts any tag up to tVarArray for a variant, so
// the scalar tags must stay below tVarArray and the complex tags above it.
enum Tag : quint8 {
    tEmpty = 0,
    tNull = 1,
    tBool = 2,
    tInt32 = 3,
    tInt64 = 4,
    tDouble = 5,
    tCurrency = 6,
    tDecimal = 7,
    tDateTime = 8,
    tString = 9,
    tBinary = 10,
    tGuid = 11,
    tVarArray = 12,
    tStruct = 13,
    tTypedArray = 14,
};

// readHeader accepts only kRequest..kLoginNeeded as a range, so these values must stay contiguous.
enum Kind : quint8 { kRequest = 1, kResult = 2, kException = 3, kLoginNeeded = 4 };

[[noreturn]] void fail(const QString& why)
{
    throw EROProtocolError(why);
}

// ---------------------------------------------------------------- writer

class Writer
{
public:
    // A small message is made in one allocation instead of growing through several.
    explicit Writer(qsizetype reserve = 0) { out.reserve(reserve); }
    QByteArray out;

    void u8(quint8 v) { out.append(char(v)); }
    // Writes T in little-endian order whatever the host order is, e.g. u32(5) appends 05 00 00 00.
    template <typename T> void fixed(T v)
    {
        T le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), sizeof le);
    }
    void u32(quint32 v) { fixed(v); }
    // A byte string is a 32-bit length followed by the raw bytes; sizes above 0x7fffffff are
    // refused, so the length fits in 31 bits.
    void bytes(const QByteArray& b)
    {
        if (b.size() > 0x7fffffff)
            fail(QStringLiteral("value too large"));
        u32(quint32(b.size()));
        out.append(b);
    }
    // The length counts UTF-8 bytes, not characters, so "é" is written with length 2.
    void str(const QString& s) { bytes(s.toUtf8()); }

    void value(const QVariant& v, TRODataType type, const QString& typeName, int depth);
    void natural(const QVariant& v, int depth);
    // A date-time that rtl::IsWallClock rejects is sent as Null instead of failing; otherwise it
    // is sent as signed 64-bit milliseconds.
    void dateTime(const QDateTime& dt)
    {
        if (!rtl::IsWallClock(dt)) {
            u8(tNull);
            return;
        }
        u8(tDateTime);
        fixed<qint64>(rtl::DateTimeToWallClockMs(dt));
    }
    // The 128-bit mantissa goes low half first, then high half, then one scale byte; the unsigned
    // casts keep the two's-complement bits, so a mantissa of -1 gives two halves of all ones.
    void decimal(const rtl::Decimal& d)
    {
        u8(tDecimal);
        const __int128 m = d.Mantissa();
        fixed<quint64>(quint64(static_cast<unsigned __int128>(m)));
        fixed<quint64>(quint64(static_cast<unsigned __int128>(m) >> 64));
        u8(quint8(d.Scale()));
    }
    // A QUuid variant is sent as it is, even when null, while any other variant must parse as a
    // GUID string; the 16 bytes are in RFC 4122 order, with no length prefix.
    void guid(const QVariant& v)
    {
        QUuid id =
            v.metaType() == QMetaType::fromType<QUuid>() ? v.toUuid() : QUuid::fromString(rtl::VarToStr(v));
        if (id.isNull() && !(v.metaType() == QMetaType::fromType<QUuid>()))
            fail(QStringLiteral("'%1' is not a GUID").arg(rtl::VarToStr(v)));
        u8(tGuid);
        out.append(id.toRfc4122());
    }
    void complex(const QVariant& v, const QString& typeName, int depth);
};

// Encodes by the declared type, not the variant's own type: Invalid becomes tEmpty and Null
// becomes tNull for any type. Otherwise a case uses the variant directly when it already holds the
// target type and converts through the rtl helpers when it does not; those helpers may throw. A
// type value outside the enum reaches fail.
void Writer::value(const QVariant& v, TRODataType type, const QString& typeName, int depth)
{
    // The writer bounds nesting at a fixed 32 levels, independently of the reader's
    // DecodeLimits::MaxDepth.
    if (depth > 32)
        fail(QStringLiteral("value nested too deeply"));
    if (!v.isValid()) {
        u8(tEmpty);
        return;
    }
    if (rtl::VarIsNull(v)) {
        u8(tNull);
        return;
    }
    const QMetaType mt = v.metaType();
    switch (type) {
    case rtInteger:
    case rtEnum:
        u8(tInt32);
        fixed<qint32>(mt.id() == QMetaType::Int ? v.toInt() : rtl::VarToInt(v));
        return;
    case rtInt64:
        u8(tInt64);
        fixed<qint64>(mt.id() == QMetaType::LongLong ? v.toLongLong() : rtl::VarToInt64(v));
        return;
    // The IEEE bit pattern is copied into an integer so that it takes the same little-endian path
    // as the integers.
    case rtDouble: {
        const double d = mt.id() == QMetaType::Double ? v.toDouble() : rtl::VarToFloat(v);
        u8(tDouble);
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        fixed(bits);
        return;
    }
    case rtCurrency:
        u8(tCurrency);
        // The currency's raw 64-bit representation is sent, not a converted floating-point amount.
        fixed<qint64>(
            (mt == QMetaType::fromType<rtl::Currency>() ? v.value<rtl::Currency>() : rtl::VarToCurr(v))
                .Raw());
        return;
    case rtDecimal:
        decimal(mt == QMetaType::fromType<rtl::Decimal>() ? v.value<rtl::Decimal>() : rtl::VarToDecimal(v));
        return;
    case rtDateTime:
        // A QDate is sent as midnight wall-clock time on that day.
        dateTime(mt.id() == QMetaType::QDateTime ? v.toDateTime()
                 : mt.id() == QMetaType::QDate   ? rtl::WallClockDateTime(v.toDate(), QTime(0, 0))
                                                 : rtl::VarToDateTime(v));
        return;
    case rtBoolean:
        u8(tBool);
        u8((mt.id() == QMetaType::Bool ? v.toBool() : rtl::VarToBool(v)) ? 1 : 0);
        return;
    case rtString:
    case rtWidestring:
    case rtUTF8String:
    case rtXML:
        u8(tString);
        str(mt.id() == QMetaType::QString ? v.toString() : rtl::VarToStr(v));
        return;
    case rtBinary:
        u8(tBinary);
        bytes(mt.id() == QMetaType::QByteArray ? v.toByteArray() : rtl::VarToBytes(v));
        return;
    case rtGuid:
        guid(v);
        return;
    case rtVariant:
        natural(v, depth);
        return;
    case rtStruct:
    case rtArray:
    case rtUserDefined:
        complex(v, typeName, depth);
        return;
    }
    fail(QStringLiteral("unknown data type %1").arg(int(type)));
}

// Used for rtVariant: the tag is chosen from the variant's own meta type. Lists recurse as
// tVarArray, one level deeper per list. Maps and other types are rejected, so a struct cannot
// travel inside a variant.
void Writer::natural(const QVariant& v, int depth)
{
    if (!v.isValid()) {
        u8(tEmpty);
        return;
    }
    const QMetaType mt = v.metaType();
    if (rtl::VarIsNull(v)) {
        u8(tNull);
        return;
    }
    switch (mt.id()) {
    case QMetaType::Bool:
        value(v, rtBoolean, {}, depth);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        u8(tInt32);
        fixed<qint32>(v.toInt());
        return;
    // UInt is included here because values up to 4294967295 do not fit a qint32.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        u8(tInt64);
        fixed<qint64>(v.toLongLong());
        return;
    case QMetaType::ULongLong:
        // 2^63 - 1 passes; 2^63 and above fail because they have no qint64 form.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            fail(QStringLiteral("unsigned value out of range"));
        u8(tInt64);
        fixed<qint64>(qint64(v.toULongLong()));
        return;
    // Float is widened to double first, so the rtDouble case takes its direct path.
    case QMetaType::Double:
    case QMetaType::Float:
        value(v.toDouble(), rtDouble, {}, depth);
        return;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        value(v, rtDateTime, {}, depth);
        return;
    case QMetaType::QString:
        value(v, rtUTF8String, {}, depth);
        return;
    case QMetaType::QByteArray:
        value(v, rtBinary, {}, depth);
        return;
    case QMetaType::QUuid:
        guid(v);
        return;
    // A QStringList converts through toList(), so each item is a QString and is written as
    // tString.
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList items = v.toList();
        u8(tVarArray);
        u32(quint32(items.size()));
        for (const QVariant& item : items)
            natural(item, depth + 1);
        return;
    }
    default:
        break;
    }
    // Currency and Decimal are registered custom meta types with no fixed id to switch on, so they
    // are tested after the switch.
    if (mt == QMetaType::fromType<rtl::Currency>()) {
        value(v, rtCurrency, {}, depth);
        return;
    }
    if (mt == QMetaType::fromType<rtl::Decimal>()) {
        value(v, rtDecimal, {}, depth);
        return;
    }
    fail(QStringLiteral("a value of type %1 cannot be sent").arg(QString::fromLatin1(mt.name())));
}

// An array needs a list variant and writes tTypedArray, the type name, a count, then each element
// by the element definition. A struct needs a QVariantMap: keys it does not declare are an error
// rather than being dropped. Every declared field is written in definition order, and an absent
// key becomes an invalid QVariant, i.e. tEmpty. Example: for fields A and B, {A:1} writes count 2,
// then A with 1, then B with tEmpty.
void Writer::complex(const QVariant& v, const QString& typeName, int depth)
{
    const auto def = ComplexTypes::Find(typeName);
    if (!def)
        fail(QStringLiteral("unknown complex type '%1'").arg(typeName));
    if (def->TypeKind == ComplexTypeDef::Array) {
        if (v.metaType().id() != QMetaType::QVariantList && v.metaType().id() != QMetaType::QStringList)
            fail(QStringLiteral("a value of type %1 is not a %2")
                     .arg(QString::fromLatin1(v.metaType().name()), typeName));
        const QVariantList items = v.toList();
        u8(tTypedArray);
        str(typeName);
        u32(quint32(items.size()));
        for (const QVariant& item : items)
            value(item, def->Element.DataType, def->Element.TypeName, depth + 1);
        return;
    }
    if (v.metaType().id() != QMetaType::QVariantMap)
        fail(QStringLiteral("a value of type %1 is not a %2")
                 .arg(QString::fromLatin1(v.metaType().name()), typeName));
    const QVariantMap fields = v.toMap();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const bool known = std::any_of(def->Fields.cbegin(), def->Fields.cend(),
                                       [&](const FieldDef& f) { return f.Name == it.key(); });
        if (!known)
            fail(QStringLiteral("%1 has no field '%2'").arg(typeName, it.key()));
    }
    u8(tStruct);
    str(typeName);
    u32(quint32(def->Fields.size()));
    for (const FieldDef& f : def->Fields) {
        str(f.Name);
        value(fields.value(f.Name), f.DataType, f.TypeName, depth + 1);
    }
}

// Per parameter: name, type byte, flag byte, type name and value. An rtl::Exception raised while
// the value is written is raised again as EROProtocolError naming the parameter and its type.
void writeParams(Writer& w, const ParamList& params)
{
    w.u32(quint32(params.size()));
    for (const Param& p : params) {
        if (!IsValidDataType(p.DataType) || !IsValidParamFlag(p.Flag))
            fail(QStringLiteral("parameter '%1' has an invalid type or flag").arg(p.Name));
        w.str(p.Name);
        w.u8(quint8(p.DataType));
        w.u8(quint8(p.Flag));
        // readParams requires an empty type name for a type that is not complex, so the name is
        // blanked here.
        w.str(IsComplexDataType(p.DataType) ? p.TypeName : QString());
        try {
            w.value(p.Value, p.DataType, p.TypeName, 0);
        } catch (const rtl::Exception& e) {
            throw EROProtocolError(
                QStringLiteral("parameter '%1' (%2): %3").arg(p.Name, DataTypeName(p.DataType), e.Message()));
        }
    }
}

// Header: version byte, kind byte, one session-length byte, then the session bytes. The session
// must be empty or exactly SessionIdSize bytes long.
void writeHeader(Writer& w, Kind kind, const QByteArray& session)
{
    if (!session.isEmpty() && session.size() != SessionIdSize)
        fail(QStringLiteral("invalid session id"));
    w.out.reserve(256);
    w.u8(ProtocolVersion);
    w.u8(kind);
    w.u8(quint8(session.size()));
    w.out.append(session);
}

// ---------------------------------------------------------------- reader

// What the decoder charges for the objects it makes: a list slot per array element, a map node
// per struct field, a heap header per string or byte array.
constexpr qint64 ObjectOverhead = 32;
// Per-element and per-field cost estimates fed to charge(); they bound memory and are not exact
// sizes.
constexpr qint64 ListSlot = sizeof(QVariant);
constexpr qint64 MapNode = sizeof(QString) + sizeof(QVariant) + 48;

class Reader
{
public:
    // The Reader borrows the buffer without copying it, so the QByteArray must outlive the Reader.
    // A message over MaxMessageSize is refused before any byte is read.
    Reader(const QByteArray& b, const DecodeLimits& l) : data(b.constData()), size(b.size()), limits(l)
    {
        if (b.size() > l.MaxMessageSize)
            fail(QStringLiteral("message too large"));
    }
    const char* data;
    qint64 size;
    qint64 pos = 0;
    // Held by reference: the caller's DecodeLimits must outlive the Reader.
    const DecodeLimits& limits;
    // The decoded message when the caller hands it over (its data stays where it is).
    QByteArray* owner = nullptr;
    // Only a binary at least this large is worth taking over from the owner buffer.
    static constexpr qint64 LargeBinary = 64 * 1024;

    qint64 used = 0; // decoded bytes charged against limits.MaxDecodedSize

    qint64 remaining() const { return size - pos; }
    // Counts `n` bytes of decoded objects before they are allocated (or, with allocates false,
    // objects made by an earlier decoding that this one stands for).
    void charge(qint64 n, bool allocates = true)
    {
        // The test is written as n > Max - used so that used + n cannot overflow. Example: Max
        // 1000 and used 900, then n 200 fails. OnAllocate is told only about real allocations.
        if (n > limits.MaxDecodedSize - used)
            fail(QStringLiteral("request too large: its values would take more than %1 bytes")
                     .arg(limits.MaxDecodedSize));
        used += n;
        if (allocates && limits.OnAllocate)
            limits.OnAllocate(n);
    }
    void need(qint64 n)
    {
        // A negative n is refused as well, so a bad size cannot move pos backwards.
        if (n < 0 || n > remaining())
            fail(QStringLiteral("truncated message"));
    }
    quint8 u8()
    {
        need(1);
        return quint8(data[pos++]);
    }
    template <typename T> T fixed()
    {
        need(sizeof(T));
        T v;
        // memcpy reads the field from any alignment in the buffer.
        std::memcpy(&v, data + pos, sizeof v);
        pos += sizeof v;
        return qFromLittleEndian(v);
    }
    quint32 u32() { return fixed<quint32>(); }
    // A count of items of at least `minItemSize` bytes each: bounded by what remains.
    quint32 count(qint64 minItemSize)
    {
        // A count of 1000 items of at least 5 bytes needs 5000 remaining bytes, so a few input
        // bytes cannot make the decoder reserve a huge list.
        const quint32 n = u32();
        if (qint64(n) * minItemSize > remaining())
            fail(QStringLiteral("count exceeds the message"));
        return n;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        need(n);
        charge(qint64(n) + ObjectOverhead);
        // Four conditions apply: the owner is available, the value ends the message, it is at
        // least LargeBinary, and no other QByteArray shares the buffer. After the move, `data`
        // points into storage that the returned array owns and that remove() alters, so nothing
        // may be read afterwards; this holds only because the value is the last one in the
        // message.
        if (owner && pos + n == size && n >= LargeBinary && owner->isDetached()) {
            // The message's last value, and a large one (a table's rows): the message's own
            // array becomes the value, its front dropped without moving a byte.
            QByteArray b = std::move(*owner);
            // Cleared so that the buffer can be handed out only once.
            owner = nullptr;
            b.remove(0, qsizetype(pos));
            pos += n;
            return b;
        }
        QByteArray b(data + pos, qsizetype(n));
        pos += n;
        return b;
    }
    // Passes over a string, charged as str() charges it.
    void skipStr()
    {
        const quint32 n = u32();
        need(n);
        // The string is charged as if it were decoded, but allocates is false, so MaxDecodedSize
        // also counts names that an earlier header decoding already allocated, and OnAllocate is
        // not called again.
        charge(2 * qint64(n) + ObjectOverhead, false);
        pos += n;
    }
    QString str()
    {
        const quint32 n = u32();
        need(n);
        charge(2 * qint64(n) + ObjectOverhead); // UTF-16: at most two bytes per UTF-8 byte
        // Malformed UTF-8 is not an error here; QString::fromUtf8 substitutes replacement
        // characters.
        QString s = QString::fromUtf8(data + pos, qsizetype(n));
        pos += n;
        return s;
    }

    QVariant value(TRODataType type, const QString& typeName, int depth);
    QVariant tagged(quint8 tag, int depth);
    QVariant complexBody(quint8 tag, const QString& typeName, int depth);
};

// The declared type must match the tag exactly. A variant accepts any scalar tag or tVarArray but
// not the complex tags; the complex types accept either complex tag, and complexBody then checks
// that the tag suits the definition.
bool tagFits(quint8 tag, TRODataType type)
{
    switch (type) {
    case rtInteger:
    case rtEnum:
        return tag == tInt32;
    case rtInt64:
        return tag == tInt64;
    case rtDouble:
        return tag == tDouble;
    case rtCurrency:
        return tag == tCurrency;
    case rtDecimal:
        return tag == tDecimal;
    case rtDateTime:
        return tag == tDateTime;
    case rtBoolean:
        return tag == tBool;
    case rtString:
    case rtWidestring:
    case rtUTF8String:
    case rtXML:
        return tag == tString;
    case rtBinary:
        return tag == tBinary;
    case rtGuid:
        return tag == tGuid;
    case rtVariant:
        return tag <= tVarArray;
    case rtStruct:
    case rtArray:
    case rtUserDefined:
        return tag == tStruct || tag == tTypedArray;
    }
    return false;
}

// Empty and Null are accepted before the type check, for any declared type; Null decodes as a
// QVariant that holds nullptr.
QVariant Reader::value(TRODataType type, const QString& typeName, int depth)
{
    if (depth > limits.MaxDepth)
        fail(QStringLiteral("value nested too deeply"));
    const quint8 tag = u8();
    if (tag == tEmpty)
        return QVariant();
    if (tag == tNull)
        return QVariant::fromValue(nullptr);
    if (!tagFits(tag, type))
        fail(QStringLiteral("value tag %1 does not fit data type %2").arg(tag).arg(DataTypeName(type)));
    if (tag == tStruct || tag == tTypedArray)
        return complexBody(tag, typeName, depth);
    return tagged(tag, depth);
}

// Reads one value body after its tag. tEmpty and tNull are handled here too because variant-array
// items come straight here, without passing through value().
QVariant Reader::tagged(quint8 tag, int depth)
{
    switch (tag) {
    case tEmpty:
        return QVariant();
    case tNull:
        return QVariant::fromValue(nullptr);
    case tBool: {
        const quint8 b = u8();
        // Only 0 and 1 are valid, so each Boolean has exactly one encoding.
        if (b > 1)
            fail(QStringLiteral("invalid Boolean"));
        return QVariant(b == 1);
    }
    case tInt32:
        return QVariant(fixed<qint32>());
    case tInt64:
        return QVariant(qlonglong(fixed<qint64>()));
    case tDouble: {
        const quint64 bits = fixed<quint64>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return QVariant(d);
    }
    case tCurrency:
        return QVariant::fromValue(rtl::Currency::FromRaw(fixed<qint64>()));
    case tDecimal: {
        const quint64 lo = fixed<quint64>();
        const quint64 hi = fixed<quint64>();
        const quint8 scale = u8();
        // Scales above 18 are refused; any other rejection by FromParts is raised as a protocol
        // error.
        if (scale > 18)
            fail(QStringLiteral("invalid decimal scale"));
        // Rebuilds the signed mantissa from hi << 64 | lo, mirroring Writer::decimal.
        const __int128 m = static_cast<__int128>((static_cast<unsigned __int128>(hi) << 64) | lo);
        try {
            return QVariant::fromValue(rtl::Decimal::FromParts(m, scale));
        } catch (const rtl::Exception&) {
            fail(QStringLiteral("invalid decimal"));
        }
    }
    case tDateTime: {
        const QDateTime dt = rtl::WallClockMsToDateTime(fixed<qint64>()); // null outside -9999..9999
        if (!dt.isValid())
            fail(QStringLiteral("invalid date-time"));
        return QVariant(dt);
    }
    case tString:
        return QVariant(str());
    case tBinary:
        return QVariant(bytes());
    case tGuid: {
        // A GUID is a fixed 16 bytes with no length prefix.
        need(16);
        const QUuid id = QUuid::fromRfc4122(QByteArrayView(data + pos, 16));
        pos += 16;
        return QVariant::fromValue(id);
    }
    case tVarArray: {
        // Only this case recurses inside tagged(), which does no depth check of its own, so nested
        // variant arrays are bounded here.
        if (depth + 1 > limits.MaxDepth)
            fail(QStringLiteral("value nested too deeply"));
        // Each item needs at least its tag byte, hence a minimum size of 1. Items cannot be
        // tStruct or tTypedArray: tagged() has no case for those tags and fails.
        const quint32 n = count(1);
        charge(qint64(n) * ListSlot + ObjectOverhead);
        QVariantList items;
        items.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            items.append(tagged(u8(), depth + 1));
        return items;
    }
    default:
        fail(QStringLiteral("unknown value tag %1").arg(tag));
    }
}

// The type name in the message must equal the expected one, e.g. a parameter declared "Point"
// whose body names "Rect" fails. Struct fields may come in any order and may be a subset of the
// definition; unknown or repeated fields fail.
QVariant Reader::complexBody(quint8 tag, const QString& typeName, int depth)
{
    const QString name = str();
    if (name != typeName)
        fail(QStringLiteral("complex type '%1' where '%2' was expected").arg(name, typeName));
    const auto def = ComplexTypes::Find(name);
    if (!def)
        fail(QStringLiteral("unknown complex type '%1'").arg(name));
    if (tag == tTypedArray) {
        if (def->TypeKind != ComplexTypeDef::Array)
            fail(QStringLiteral("'%1' is not an array type").arg(name));
        const quint32 n = count(1);
        // Only the registered name "StringArray" is returned as a QStringList; every other array
        // type is returned as a QVariantList.
        const bool strings = name == QLatin1String("StringArray");
        // A string array is built twice: as variants, then as the string list handed out.
        charge(qint64(n) * (ListSlot + (strings ? qint64(sizeof(QString)) : 0)) + ObjectOverhead);
        QVariantList items;
        items.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            items.append(value(def->Element.DataType, def->Element.TypeName, depth + 1));
        if (strings) {
            QStringList list;
            list.reserve(items.size());
            for (const QVariant& item : items)
                list.append(item.toString());
            return list;
        }
        return items;
    }
    if (def->TypeKind != ComplexTypeDef::Struct)
        fail(QStringLiteral("'%1' is not a struct type").arg(name));
    // The minimum of 5 bytes per field is a 4-byte name length plus a value tag.
    const quint32 n = count(5);
    charge(qint64(n) * MapNode + ObjectOverhead);
    QVariantMap fields;
    for (quint32 i = 0; i < n; ++i) {
        const QString field = str();
        auto f = std::find_if(def->Fields.cbegin(), def->Fields.cend(),
                              [&](const FieldDef& fd) { return fd.Name == field; });
        if (f == def->Fields.cend())
            fail(QStringLiteral("%1 has no field '%2'").arg(name, field));
        if (fields.contains(field))
            fail(QStringLiteral("field '%1' repeated").arg(field));
        fields.insert(field, value(f->DataType, f->TypeName, depth + 1));
    }
    return fields;
}

ParamList readParams(Reader& r)
{
    // The 11-byte minimum per parameter is: name length 4, type 1, flag 1, type-name length 4,
    // value tag 1.
    const quint32 n = r.count(4 + 1 + 1 + 4 + 1);
    if (n > quint32(r.limits.MaxParams))
        fail(QStringLiteral("too many parameters"));
    r.charge(qint64(n) * qint64(sizeof(Param)) + ObjectOverhead);
    ParamList params;
    params.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        Param p;
        p.Name = r.str();
        const quint8 type = r.u8();
        const quint8 flag = r.u8();
        if (!IsValidDataType(type))
            fail(QStringLiteral("unknown data type %1").arg(type));
        if (!IsValidParamFlag(flag))
            fail(QStringLiteral("unknown parameter flag %1").arg(flag));
        p.DataType = TRODataType(type);
        p.Flag = TRODLParamFlag(flag);
        p.TypeName = r.str();
        // A complex type needs a registered type name; every other type needs an empty one.
        if (IsComplexDataType(p.DataType) ? !ComplexTypes::IsRegistered(p.TypeName) : !p.TypeName.isEmpty())
            fail(QStringLiteral("parameter '%1' names an unknown complex type").arg(p.Name));
        p.Value = r.value(p.DataType, p.TypeName, 0);
        params.append(std::move(p));
    }
    return params;
}

Kind readHeader(Reader& r, QByteArray& session)
{
    const quint8 version = r.u8();
    // Only an exact version match is accepted; there is no negotiation.
    if (version != ProtocolVersion)
        fail(QStringLiteral("unsupported protocol version %1").arg(version));
    const quint8 kind = r.u8();
    if (kind < kRequest || kind > kLoginNeeded)
        fail(QStringLiteral("unknown message kind %1").arg(kind));
    const quint8 len = r.u8();
    if (len != 0 && len != SessionIdSize)
        fail(QStringLiteral("invalid session id"));
    // The session is either absent or exactly SessionIdSize bytes, as on the writer side.
    r.need(len);
    session = QByteArray(r.data + r.pos, len);
    r.pos += len;
    return Kind(kind);
}

void expectEnd(const Reader& r)
{
    // A buffer must hold exactly one message, with no trailing bytes.
    if (r.remaining() != 0)
        fail(QStringLiteral("trailing bytes after the message"));
}

constexpr qsizetype MessageReserve = 256;

} // namespace

// Request body: library, service and method names, then the parameters.
QByteArray EncodeRequest(const Request& request)
{
    Writer w(MessageReserve);
    writeHeader(w, kRequest, request.SessionId);
    w.str(request.Library);
    w.str(request.Service);
    w.str(request.Method);
    writeParams(w, request.Params);
    return std::move(w.out);
}

QByteArray EncodeReply(const Reply& reply)
{
    Writer w(MessageReserve);
    switch (reply.Kind) {
    // A result carries parameters, an exception carries its class and message, and a login-needed
    // reply carries only a message.
    case ReplyKind::Result:
        writeHeader(w, kResult, reply.SessionId);
        writeParams(w, reply.Params);
        break;
    case ReplyKind::Exception:
        writeHeader(w, kException, reply.SessionId);
        w.str(reply.ExceptionClass);
        w.str(reply.Message);
        break;
    case ReplyKind::LoginNeeded:
        writeHeader(w, kLoginNeeded, reply.SessionId);
        w.str(reply.Message);
        break;
    }
    return std::move(w.out);
}

// Avoids copying a large binary that is the last parameter of a result. A value under 64 KiB or
// over 0x7fffffff bytes is put back and encoded normally. Otherwise the front is encoded with an
// empty binary, its final 4-byte length is patched, and the front is prepended to the value's own
// array. Example: 100000 bytes patch 00 00 00 00 to A0 86 01 00.
QByteArray EncodeReply(Reply&& reply)
{
    constexpr qsizetype LargeBinary = 64 * 1024;
    if (reply.Kind != ReplyKind::Result || reply.Params.isEmpty())
        return EncodeReply(std::as_const(reply));
    Param& last = reply.Params.last();
    if (last.DataType != rtBinary || last.Value.metaType().id() != QMetaType::QByteArray)
        return EncodeReply(std::as_const(reply));
    // Moved out of the variant's storage; each path below assigns last.Value again.
    QByteArray bytes = std::move(*static_cast<QByteArray*>(last.Value.data()));
    if (bytes.size() < LargeBinary || bytes.size() > 0x7fffffff) {
        last.Value = QVariant(std::move(bytes));
        return EncodeReply(std::as_const(reply));
    }
    // Everything before the value's bytes: the heading of an empty (not Null) Binary, whose
    // length is then the real one.
    last.Value = QVariant(QByteArray("", 0));
    QByteArray front = EncodeReply(std::as_const(reply));
    const quint32 length = qToLittleEndian(quint32(bytes.size()));
    // The empty binary is the last thing written, so the final four bytes of front are exactly its
    // length field.
    std::memcpy(front.data() + front.size() - 4, &length, 4);
    bytes.prepend(front);
    return bytes;
}

// The session and the method a request names, before its parameters.
static Request readRequestHeader(Reader& r)
{
    // Any kind other than kRequest is refused here, so a reply cannot be read as a request.
    Request req;
    if (readHeader(r, req.SessionId) != kRequest)
        fail(QStringLiteral("not a request"));
    req.Library = r.str();
    req.Service = r.str();
    req.Method = r.str();
    return req;
}

Request DecodeRequest(const QByteArray& bytes, const DecodeLimits& limits)
{
    Reader r(bytes, limits);
    // Full decode: names, then parameters, then a check that nothing trails.
    Request req = readRequestHeader(r);
    req.Params = readParams(r);
    expectEnd(r);
    return req;
}

Request DecodeRequestHeader(const QByteArray& bytes, const DecodeLimits& limits)
{
    // Stops after the method name and does no trailing-byte check, so a caller can learn the
    // target before paying for the parameters.
    Reader r(bytes, limits);
    return readRequestHeader(r);
}

void DecodeRequestParams(const QByteArray& bytes, Request& head, const DecodeLimits& limits)
{
    // A fresh Reader reads the header again; the session is read into a local and discarded, and
    // head keeps its names.
    Reader r(bytes, limits);
    QByteArray session;
    if (readHeader(r, session) != kRequest)
        fail(QStringLiteral("not a request"));
    // Skipped with skipStr, which still charges the names against MaxDecodedSize.
    for (int i = 0; i < 3; ++i) // library, service, method
        r.skipStr();
    head.Params = readParams(r);
    expectEnd(r);
}

Reply DecodeReply(const QByteArray& bytes, const DecodeLimits& limits)
{
    // A QByteArray copy shares the caller's data, so isDetached() is false while the caller keeps
    // its array and the large-binary takeover does not happen.
    QByteArray copy = bytes;
    return DecodeReply(std::move(copy), limits);
}

Reply DecodeReply(QByteArray&& bytes, const DecodeLimits& limits)
{
    Reader r(bytes, limits);
    // Lets bytes() take over this buffer for a large final binary.
    r.owner = &bytes;
    Reply reply;
    switch (readHeader(r, reply.SessionId)) {
    // fail does not return, so this case does not fall through.
    case kRequest:
        fail(QStringLiteral("not a reply"));
    case kResult:
        reply.Kind = ReplyKind::Result;
        reply.Params = readParams(r);
        break;
    case kException:
        reply.Kind = ReplyKind::Exception;
        reply.ExceptionClass = r.str();
        reply.Message = r.str();
        break;
    case kLoginNeeded:
        reply.Kind = ReplyKind::LoginNeeded;
        reply.Message = r.str();
        break;
    }
    expectEnd(r);
    return reply;
}

QByteArray EncodeValue(const rtl::Variant& value, TRODataType type, const QString& typeName)
{
    // A bare value with no message header, for storing or nesting outside a call.
    Writer w;
    w.value(value, type, typeName, 0);
    return std::move(w.out);
}

rtl::Variant DecodeValue(const QByteArray& bytes, TRODataType type, const QString& typeName,
                         const DecodeLimits& limits)
{
    Reader r(bytes, limits);
    // The buffer must hold exactly this one value; expectEnd rejects trailing bytes.
    QVariant v = r.value(type, typeName, 0);
    expectEnd(r);
    return v;
}

} // namespace remoting
