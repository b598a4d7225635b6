/*
 * Checks the remoting binary codec. Requests, replies and single values must survive encoding and
 * decoding for every data type, with an empty value (an invalid QVariant) kept apart from a null
 * one (a QVariant holding nullptr). Replies handed over by move must decode and encode to the same
 * values and bytes, and a large last Binary may reuse its buffer. Values must convert to the
 * declared type or fail naming the parameter, and registered complex types must be honored.
 * Truncated, lengthened, malformed or over-budget input must be refused with EROProtocolError.
 * everyType supplies shared edge values, and expectSame compares decoded values by meta type and
 * then by raw fields or element by element.
 */
#include "platform/remoting/Codec.h"
#include "platform/remoting/ComplexTypes.h"
#include "platform/remoting/Errors.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QUuid>
#include <QVariantMap>

using namespace remoting;

namespace {

// Null in these tests is a QVariant holding nullptr, which is distinct from an invalid QVariant;
// the tests treat the invalid one as empty.
QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

// typeName names the registered complex type for the array, struct and user-defined kinds, and
// stays empty for scalar ones.
struct TypedCase
{
    const char* label;
    TRODataType type;
    QVariant value;
    QString typeName;
};

QList<TypedCase> everyType()
{
    // The time carries milliseconds, so a DateTime round trip that lost them would fail the
    // EXPECT_EQ in expectSame.
    const QDateTime when(QDate(2023, 2, 7), QTime(13, 45, 12, 345));
    QVariantList nested{1, QStringLiteral("二"), QVariantList{qlonglong(3), true}, nullValue(), QVariant()};
    QVariantList params{
        MakeDataParameter(QStringLiteral("病人ID"), 42),
        MakeDataParameter(QStringLiteral("金额"), QVariant::fromValue(rtl::Currency::FromRaw(123456789))),
        MakeDataParameter(QStringLiteral("空"), nullValue())};
    // Edge values for each type. -2147483647 - 1 writes the smallest int without a literal that
    // overflows int. The DateTime falls before the epoch, the double is inexact, and Currency and
    // Int64 sit at their limits. The wide string holds a character outside the BMP, and the nested
    // variant list holds both a null and an empty element. The Binary has an explicit length of 8
    // because it starts with a zero byte. The Decimal mantissa, 2^100 + 7, needs more than 64
    // bits.
    return {
        {"Integer", rtInteger, -2147483647 - 1, {}},
        {"DateTime", rtDateTime, when, {}},
        {"DateTimeBeforeEpoch", rtDateTime, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), {}},
        {"Double", rtDouble, 0.1 + 0.2, {}},
        {"Currency",
         rtCurrency,
         QVariant::fromValue(rtl::Currency::FromRaw(std::numeric_limits<std::int64_t>::max())),
         {}},
        {"WideString", rtWidestring, QStringLiteral("门诊收费 ✓ \U0001F600"), {}},
        {"String", rtString, QStringLiteral("数组长度不一致"), {}},
        {"Int64", rtInt64, qlonglong(std::numeric_limits<qint64>::min()), {}},
        {"Boolean", rtBoolean, true, {}},
        {"VariantNested", rtVariant, nested, {}},
        {"VariantCurrency", rtVariant, QVariant::fromValue(rtl::Currency::FromRaw(-15)), {}},
        {"Binary", rtBinary, QByteArray("\0\x01\xff zero", 8), {}},
        {"XML", rtXML, QStringLiteral("<r a=\"名\"/>"), {}},
        {"Enum", rtEnum, 3, {}},
        {"StringArray", rtArray, QStringList{QStringLiteral("甲"), QString(), QStringLiteral("c")},
         QStringLiteral("StringArray")},
        {"DataParameter", rtStruct, MakeDataParameter(QStringLiteral("名"), QStringLiteral("值")),
         QStringLiteral("DataParameter")},
        {"DataParameterArray", rtUserDefined, params, QStringLiteral("DataParameterArray")},
        {"Decimal",
         rtDecimal,
         QVariant::fromValue(rtl::Decimal::FromParts((__int128(1) << 100) + 7, 18)),
         {}},
        {"UTF8String", rtUTF8String, QStringLiteral("医保 UTF-8"), {}},
        {"Guid",
         rtGuid,
         QVariant::fromValue(QUuid::fromString(QStringLiteral("{1FC9C29C-F27D-43EC-8457-A461CA435F00}"))),
         {}},
    };
}

void expectSame(const QVariant& expected, const QVariant& actual, const char* label)
{
    SCOPED_TRACE(label);
    // The meta types must match exactly, so a decoded value of another type fails even if it would
    // convert to an equal one.
    ASSERT_EQ(expected.metaType(), actual.metaType())
        << expected.metaType().name() << " vs " << actual.metaType().name();
    // Decimal is compared by mantissa and scale and Currency by raw value. Lists and maps are
    // compared element by element and key by key, recursively.
    if (expected.metaType() == QMetaType::fromType<rtl::Decimal>()) {
        EXPECT_EQ(expected.value<rtl::Decimal>().Mantissa(), actual.value<rtl::Decimal>().Mantissa());
        EXPECT_EQ(expected.value<rtl::Decimal>().Scale(), actual.value<rtl::Decimal>().Scale());
    } else if (expected.metaType() == QMetaType::fromType<rtl::Currency>()) {
        EXPECT_EQ(expected.value<rtl::Currency>().Raw(), actual.value<rtl::Currency>().Raw());
    } else if (expected.metaType().id() == QMetaType::QVariantList) {
        const QVariantList e = expected.toList(), a = actual.toList();
        ASSERT_EQ(e.size(), a.size());
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSame(e[i], a[i], label);
    } else if (expected.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap e = expected.toMap(), a = actual.toMap();
        ASSERT_EQ(e.keys(), a.keys());
        for (const QString& k : e.keys())
            expectSame(e[k], a[k], label);
    } else if (expected.isValid() && expected.metaType() != QMetaType::fromType<std::nullptr_t>()) {
        EXPECT_EQ(expected, actual);
    }
}

} // namespace

TEST(RemotingCodec, EveryDataTypeRoundTripsWithEmptyAndNullKeptApart)
{
    for (const TypedCase& c : everyType()) {
        Request req;
        req.Library = QStringLiteral("OzyLibrary");
        req.Service = QStringLiteral("服务");
        req.Method = QStringLiteral("方法");
        req.SessionId = QByteArray(16, '\x5a');
        // Each type travels in three slots: the value as fInOut, an empty value as fOut and a null
        // as fResult. Name, flag, data type and type name must all come back as sent.
        req.Params = {{QStringLiteral("v"), c.type, fInOut, c.value, c.typeName},
                      {QStringLiteral("e"), c.type, fOut, QVariant(), c.typeName},
                      {QStringLiteral("n"), c.type, fResult, nullValue(), c.typeName}};
        const Request back = DecodeRequest(EncodeRequest(req));
        SCOPED_TRACE(c.label);
        EXPECT_EQ(back.Library, req.Library);
        EXPECT_EQ(back.Service, req.Service);
        EXPECT_EQ(back.Method, req.Method);
        EXPECT_EQ(back.SessionId, req.SessionId);
        ASSERT_EQ(back.Params.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(back.Params[i].Name, req.Params[i].Name);
            EXPECT_EQ(back.Params[i].DataType, c.type);
            EXPECT_EQ(back.Params[i].Flag, req.Params[i].Flag);
            EXPECT_EQ(back.Params[i].TypeName, c.typeName);
        }
        expectSame(c.value, back.Params[0].Value, c.label);
        // The empty slot must stay invalid and the null slot must stay a nullptr QVariant; neither
        // may turn into the other or into a default value.
        EXPECT_FALSE(back.Params[1].Value.isValid());
        EXPECT_EQ(back.Params[2].Value.metaType(), QMetaType::fromType<std::nullptr_t>());
    }
}

TEST(RemotingCodec, EveryReplyKindRoundTrips)
{
    Reply result;
    result.SessionId = QByteArray(16, '\x01');
    // A result reply carries a session and an output array of DataParameter, which is compared
    // deeply.
    result.Params = {{QStringLiteral("Result"), rtString, fResult, QStringLiteral("OK\r\nUserName=张三"), {}},
                     {QStringLiteral("aOutputParameters"), rtArray, fOut,
                      QVariantList{MakeDataParameter(QStringLiteral("x"), 1)},
                      QStringLiteral("DataParameterArray")}};
    const Reply r = DecodeReply(EncodeReply(result));
    EXPECT_EQ(r.Kind, ReplyKind::Result);
    EXPECT_EQ(r.SessionId, result.SessionId);
    ASSERT_EQ(r.Params.size(), 2);
    EXPECT_EQ(r.Params[0].Value.toString(), QStringLiteral("OK\r\nUserName=张三"));
    expectSame(result.Params[1].Value, r.Params[1].Value, "output array");

    Reply exc;
    exc.Kind = ReplyKind::Exception;
    exc.ExceptionClass = QStringLiteral("EDatabaseError");
    exc.Message = QStringLiteral("当前命令无效");
    const Reply e = DecodeReply(EncodeReply(exc));
    EXPECT_EQ(e.Kind, ReplyKind::Exception);
    // An exception reply sent without a session decodes with an empty SessionId.
    EXPECT_TRUE(e.SessionId.isEmpty());
    EXPECT_EQ(e.ExceptionClass, exc.ExceptionClass);
    EXPECT_EQ(e.Message, exc.Message);

    Reply login;
    login.Kind = ReplyKind::LoginNeeded;
    login.Message = QStringLiteral("Session not found");
    const Reply l = DecodeReply(EncodeReply(login));
    EXPECT_EQ(l.Kind, ReplyKind::LoginNeeded);
    EXPECT_EQ(l.Message, login.Message);

    // A reply's bytes fed to the request decoder, and a request's bytes fed to the reply decoder,
    // must both be refused.
    EXPECT_THROW(DecodeRequest(EncodeReply(result)), EROProtocolError);
    Request req;
    EXPECT_THROW(DecodeReply(EncodeRequest(req)), EROProtocolError);
}

// A reply handed over whole may give its large last Binary without a copy: the value is the
// same whichever way it is decoded, and a Binary that is not last or small is copied as before.
TEST(RemotingCodec, HandedOverReplyGivesTheSameValues)
{
    // 300 KiB filled with char(i * 7), so a shifted or partial copy would not compare equal.
    QByteArray big(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    const struct
    {
        const char* name;
        QList<Param> params;
    } cases[] = {
        {"large last", {{QStringLiteral("Result"), rtBinary, fResult, big, {}}}},
        {"large first",
         {{QStringLiteral("Result"), rtBinary, fResult, big, {}},
          {QStringLiteral("Count"), rtInteger, fOut, 3, {}}}},
        {"small last",
         {{QStringLiteral("Count"), rtInteger, fOut, 3, {}},
          {QStringLiteral("Result"), rtBinary, fResult, QByteArray("abc"), {}}}},
    };
    // Only "large last" may be decoded without a copy. "Large first" and "small last" take the
    // copying path, and all three must give the same values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply;
        reply.SessionId = QByteArray(16, '\x02');
        reply.Params = c.params;
        const QByteArray encoded = EncodeReply(reply);
        // detach gives handed its own buffer, so the decoder that receives it by move is its only
        // owner, while encoded stays intact for the copying decode.
        QByteArray handed = encoded;
        handed.detach();
        const Reply moved = DecodeReply(std::move(handed));
        const Reply copied = DecodeReply(encoded);
        ASSERT_EQ(moved.Params.size(), c.params.size());
        EXPECT_EQ(moved.SessionId, reply.SessionId);
        for (qsizetype i = 0; i < c.params.size(); ++i) {
            EXPECT_EQ(moved.Params[i].Value, c.params[i].Value) << i;
            EXPECT_EQ(copied.Params[i].Value, c.params[i].Value) << i;
        }
        // Truncated or lengthened, a handed-over message is refused like any other.
        EXPECT_THROW(DecodeReply(encoded.left(encoded.size() - 1)), EROProtocolError);
        // A message with one extra zero byte must fail too, even though only its length changed.
        EXPECT_THROW(DecodeReply(QByteArray(encoded + '\0')), EROProtocolError);
    }
}

// Encoding a reply handed over gives the same bytes; a large last Binary with room at its
// front becomes the message without its bytes moving.
TEST(RemotingCodec, ReplyEncodedFromAHandedOverReplyIsTheSame)
{
    // A different fill, char(i * 13), from the decode test above.
    QByteArray big(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 13);
    // Prepends ReplyFrontRoom zero bytes and then removes them. The data ends up at an offset
    // inside its allocation with that much free space ahead of it: the room the encoder writes the
    // reply's front into.
    const auto withRoom = [&] {
        QByteArray b(ReplyFrontRoom, '\0');
        b.append(big);
        b.remove(0, ReplyFrontRoom);
        return b;
    };
    // Only "large last with room" is expected in place. Without room, in first position, small,
    // empty or null last, the encoder must take the ordinary path. Every case must produce the
    // same bytes.
    const struct
    {
        const char* name;
        QList<Param> params;
        bool inPlace;
    } cases[] = {
        {"large last with room",
         {{QStringLiteral("Count"), rtInteger, fOut, 3, {}},
          {QStringLiteral("Result"), rtBinary, fResult, withRoom(), {}}},
         true},
        {"large last without room",
         {{QStringLiteral("Result"), rtBinary, fResult, QByteArray(big), {}}},
         false},
        {"large first",
         {{QStringLiteral("Result"), rtBinary, fResult, withRoom(), {}},
          {QStringLiteral("Count"), rtInteger, fOut, 3, {}}},
         false},
        {"small last", {{QStringLiteral("Result"), rtBinary, fResult, QByteArray("abc"), {}}}, false},
        {"empty last", {{QStringLiteral("Result"), rtBinary, fResult, QByteArray(), {}}}, false},
        {"null last", {{QStringLiteral("Result"), rtBinary, fResult, rtl::Null(), {}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply;
        reply.SessionId = QByteArray(16, '\x03');
        reply.Params = c.params;
        // The bytes encoded from the const reply are the reference the moved reply must match.
        const QByteArray expected = EncodeReply(reply);
        Reply handed;
        handed.SessionId = reply.SessionId;
        for (const Param& p : c.params) {
            Param copy = p;
            if (p.Value.metaType().id() == QMetaType::QByteArray) // its own array, as a handler's
                copy.Value = QVariant(QByteArray(*static_cast<const QByteArray*>(p.Value.constData())));
            handed.Params.append(copy);
        }
        if (c.inPlace) {
            // The handler's array is the only reference, as when the dispatcher encodes.
            handed.Params.last().Value = QVariant(withRoom());
        }
        // Records where the last Binary's data lives before the move, or nullptr when the last
        // value is not a QByteArray, as in the null case.
        const char* last =
            handed.Params.last().Value.metaType().id() == QMetaType::QByteArray
                ? static_cast<const QByteArray*>(handed.Params.last().Value.constData())->constData()
                : nullptr;
        const QByteArray encoded = EncodeReply(std::move(handed));
        EXPECT_EQ(encoded, expected);
        if (c.inPlace) {
            // The message's last big.size() bytes must start at that recorded address. That shows
            // the Binary's bytes stayed where they were and the reply's front was written into the
            // room ahead of them.
            EXPECT_EQ(encoded.constData() + encoded.size() - big.size(), last) << "the rows were copied";
        }
    }
}

TEST(RemotingCodec, ValuesConvertToTheDeclaredTypeOrNameTheParameter)
{
    Request req;
    // Values of other types are converted on encoding: "42" becomes 42, "12.3456" becomes Currency
    // raw 123456 (12.3456 × 10000), 7 becomes "7" and "True" becomes true.
    req.Params = {{QStringLiteral("i"), rtInteger, fIn, QStringLiteral("42"), {}},
                  {QStringLiteral("c"), rtCurrency, fIn, QStringLiteral("12.3456"), {}},
                  {QStringLiteral("s"), rtString, fIn, 7, {}},
                  {QStringLiteral("b"), rtBoolean, fIn, QStringLiteral("True"), {}}};
    const Request back = DecodeRequest(EncodeRequest(req));
    EXPECT_EQ(back.Params[0].Value, QVariant(42));
    EXPECT_EQ(back.Params[1].Value.value<rtl::Currency>().Raw(), 123456);
    EXPECT_EQ(back.Params[2].Value, QVariant(QStringLiteral("7")));
    EXPECT_EQ(back.Params[3].Value, QVariant(true));

    Request bad;
    // "abc" cannot become an Integer, and the error must name the parameter "Amount".
    bad.Params = {{QStringLiteral("Amount"), rtInteger, fIn, QStringLiteral("abc"), {}}};
    try {
        EncodeRequest(bad);
        FAIL() << "no error";
    } catch (const EROProtocolError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Amount"))) << e.what();
    }
    // An array whose type name is not registered is refused.
    bad.Params = {{QStringLiteral("x"), rtArray, fIn, QVariantList{}, QStringLiteral("NoSuchType")}};
    EXPECT_THROW(EncodeRequest(bad), EROProtocolError);
    // The value is one field taken from a DataParameter rather than its map, so it cannot be
    // encoded as the struct.
    bad.Params = {{QStringLiteral("x"), rtStruct, fIn,
                   MakeDataParameter(QStringLiteral("a"), 1).toMap().value("Name"),
                   QStringLiteral("DataParameter")}};
    EXPECT_THROW(EncodeRequest(bad), EROProtocolError);
}

TEST(RemotingCodec, RegistryTakesNewComplexTypes)
{
    // Registers a struct with three fields, one of them itself a StringArray, and then an array
    // type of that struct.
    ComplexTypes::RegisterStruct(QStringLiteral("TestDelta"),
                                 {{QStringLiteral("Table"), rtUTF8String, {}},
                                  {QStringLiteral("Rows"), rtArray, QStringLiteral("StringArray")},
                                  {QStringLiteral("Amount"), rtCurrency, {}}});
    ComplexTypes::RegisterArray(QStringLiteral("TestDeltaArray"), rtStruct, QStringLiteral("TestDelta"));
    QVariantMap delta{{QStringLiteral("Table"), QStringLiteral("病人")},
                      {QStringLiteral("Rows"), QStringList{QStringLiteral("1"), QStringLiteral("2")}},
                      {QStringLiteral("Amount"), QVariant::fromValue(rtl::Currency::FromRaw(5))}};
    const QVariant value = QVariantList{delta, delta};
    // An array of two copies of delta encoded and decoded under the same registered name must come
    // back field for field.
    const QVariant back = DecodeValue(EncodeValue(value, rtArray, QStringLiteral("TestDeltaArray")), rtArray,
                                      QStringLiteral("TestDeltaArray"));
    // The first expected element spells the fields out literally and the second reuses delta, both
    // taken before Extra is added below.
    expectSame(
        QVariantList{
            QVariantMap{{QStringLiteral("Table"), QStringLiteral("病人")},
                        {QStringLiteral("Rows"), QStringList{QStringLiteral("1"), QStringLiteral("2")}},
                        {QStringLiteral("Amount"), QVariant::fromValue(rtl::Currency::FromRaw(5))}},
            delta},
        back, "delta array");
    // A struct field the type does not declare is refused.
    delta.insert(QStringLiteral("Extra"), 1);
    EXPECT_THROW(EncodeValue(delta, rtStruct, QStringLiteral("TestDelta")), EROProtocolError);
    // The declared name must match what arrives.
    EXPECT_THROW(DecodeValue(EncodeValue(QVariantList{}, rtArray, QStringLiteral("TestDeltaArray")), rtArray,
                             QStringLiteral("StringArray")),
                 EROProtocolError);
}

TEST(RemotingCodec, EveryTruncationOfAValidMessageIsRefused)
{
    Request req;
    req.Library = QStringLiteral("OzyLibrary");
    req.Service = QStringLiteral("OzyService_System");
    req.Method = QStringLiteral("ExecuteCommandEx");
    req.SessionId = QByteArray(16, '\x07');
    for (const TypedCase& c : everyType())
        req.Params.append({QString::fromLatin1(c.label), c.type, fIn, c.value, c.typeName});
    const QByteArray bytes = EncodeRequest(req);
    // Every prefix, from 0 bytes up to one byte short, must be refused. With every data type in
    // one request, some prefix cuts inside each type's encoding. The whole message plus one byte
    // must also be refused, and the untouched message must decode.
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(DecodeRequest(bytes.left(n)), EROProtocolError) << "prefix " << n;
    EXPECT_THROW(DecodeRequest(bytes + 'x'), EROProtocolError);
    EXPECT_NO_THROW(DecodeRequest(bytes));
}

TEST(RemotingCodec, MalformedInputsAreRefused)
{
    Request req;
    req.Params = {{QStringLiteral("p"), rtInteger, fIn, 5, {}}};
    // good has one Integer parameter p = 5, empty library, service and method strings, and no
    // session.
    const QByteArray good = EncodeRequest(req);
    // Layout: version, kind, session length, 3 empty strings (12 bytes), count (4), then the parameter:
    // name (4+1), type, flag, type name (4), tag, value.
    const int countAt = 3 + 12;
    // Tracing the layout: countAt = 3 + 12 = 15, typeAt = 15 + 4 + 5 = 24 (count, then name "p"
    // with its 4-byte length), and tagAt = 24 + 2 + 4 = 30 (type and flag, then an empty type
    // name).
    const int typeAt = countAt + 4 + 5;
    const int tagAt = typeAt + 2 + 4;
    // Overwrites with.size() bytes at offset at, so the message keeps its length and only the one
    // field is wrong.
    auto patched = [&](int at, QByteArray with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    struct Bad
    {
        const char* what;
        QByteArray bytes;
    };
    // Each case corrupts a single field of good. "Huge string length" patches offset 3, the length
    // of the first header string.
    const QList<Bad> cases = {
        {"empty", QByteArray()},
        {"version", patched(0, QByteArray(1, '\x09'))},
        {"kind", patched(1, QByteArray(1, '\x07'))},
        {"session length", patched(2, QByteArray(1, '\x05'))},
        {"huge parameter count", patched(countAt, QByteArray("\xff\xff\xff\xff", 4))},
        {"unknown data type", patched(typeAt, QByteArray(1, '\x63'))},
        {"unknown flag", patched(typeAt + 1, QByteArray(1, '\x09'))},
        {"unknown tag", patched(tagAt, QByteArray(1, '\x7f'))},
        {"tag of another type", patched(tagAt, QByteArray(1, '\x09'))},
        {"huge string length", patched(3, QByteArray("\xf0\xff\xff\x7f", 4))},
    };
    for (const Bad& c : cases)
        EXPECT_THROW(DecodeRequest(c.bytes), EROProtocolError) << c.what;

    QByteArray badBool = EncodeValue(true, rtBoolean);
    // A boolean encoding with its second byte set to 2 must be refused rather than read as true.
    badBool[1] = 2;
    EXPECT_THROW(DecodeValue(badBool, rtBoolean), EROProtocolError);

    // A variant array nested past the limit.
    QByteArray deep;
    // One 5-byte group repeated 100 times and closed by one final byte builds the nesting.
    for (int i = 0; i < 100; ++i)
        deep += QByteArray("\x0c\x01\x00\x00\x00", 5);
    deep += '\x00';
    EXPECT_THROW(DecodeValue(deep, rtVariant), EROProtocolError);

    DecodeLimits small;
    // A well-formed message larger than MaxMessageSize is still refused.
    small.MaxMessageSize = 8;
    EXPECT_THROW(DecodeRequest(good, small), EROProtocolError);
}

TEST(RemotingCodec, RequestBytesAreAsDocumented)
{
    Request req;
    req.Library = QStringLiteral("OzyLibrary");
    req.Service = QStringLiteral("OzyService_Login");
    req.Method = QStringLiteral("Login");
    req.Params = {{QStringLiteral("LoginText"), rtString, fIn, QStringLiteral("A"), {}}};
    // The exact bytes of a login request. Comparing hex with spaced bytes makes a failure show
    // which bytes differ.
    const QByteArray expected = QByteArray::fromHex("010100"
                                                    "0a000000") +
                                "OzyLibrary" + QByteArray::fromHex("10000000") + "OzyService_Login" +
                                QByteArray::fromHex("05000000") + "Login" +
                                QByteArray::fromHex("01000000"
                                                    "09000000") +
                                "LoginText" +
                                QByteArray::fromHex("0500"
                                                    "00000000"
                                                    "0901000000") +
                                "A";
    EXPECT_EQ(EncodeRequest(req).toHex(' '), expected.toHex(' '));
}

TEST(RemotingCodec, EmptyAndNullElementsOfAStringArrayArriveAsEmptyStrings)
{
    // A string list has no place for them; the document says so, and the tags stay valid.
    const QVariantList sent = {QStringLiteral("a"), QVariant(), QVariant::fromValue(nullptr), QString()};
    // An invalid element and a null element between strings both come back as empty QString, and
    // the decoded value is a QStringList, not a QVariantList.
    const QVariant got = DecodeValue(EncodeValue(sent, rtArray, QStringLiteral("StringArray")), rtArray,
                                     QStringLiteral("StringArray"));
    ASSERT_EQ(got.metaType().id(), QMetaType::QStringList);
    EXPECT_EQ(got.toStringList(), QStringList({QStringLiteral("a"), QString(), QString(), QString()}));
}

// A request decoded in two steps (the header, then its parameters) is the one DecodeRequest
// gives, and so is every budget: the same budgets pass and fail, by the header's strings too.
TEST(RemotingCodec, ParamsDecodedAfterTheHeaderMatchAWholeDecoding)
{
    Request req;
    req.Library = QStringLiteral("OzyLibrary");
    req.Service = QStringLiteral("OzyService_门诊");
    req.Method = QString(300, QLatin1Char('M')); // the header weighs in the budget
    req.SessionId = QByteArray(SessionIdSize, '\x07');
    for (const TypedCase& c : everyType())
        req.Params.append({QString::fromLatin1(c.label), c.type, fIn, c.value, c.typeName});
    const QByteArray bytes = EncodeRequest(req);

    // Decoding the header first and then the parameters into the same Request must equal one
    // DecodeRequest.
    Request split = DecodeRequestHeader(bytes);
    DecodeRequestParams(bytes, split);
    const Request whole = DecodeRequest(bytes);
    EXPECT_EQ(split.Method, whole.Method);
    EXPECT_EQ(split.SessionId, whole.SessionId);
    ASSERT_EQ(split.Params.size(), whole.Params.size());
    for (qsizetype i = 0; i < whole.Params.size(); ++i) {
        EXPECT_EQ(split.Params[i].Name, whole.Params[i].Name);
        EXPECT_EQ(split.Params[i].DataType, whole.Params[i].DataType);
        EXPECT_EQ(split.Params[i].Value, whole.Params[i].Value) << whole.Params[i].Name.toStdString();
    }

    // Decodes under a MaxDecodedSize budget and reports pass or fail. Only EROProtocolError counts
    // as failure; any other exception propagates.
    const auto fits = [&](auto decode, qint64 budget) {
        DecodeLimits limits;
        limits.MaxDecodedSize = budget;
        try {
            decode(limits);
            return true;
        } catch (const EROProtocolError&) {
            return false;
        }
    };
    const auto wholly = [&](const DecodeLimits& limits) { DecodeRequest(bytes, limits); };
    const auto inSteps = [&](const DecodeLimits& limits) {
        Request head = DecodeRequestHeader(bytes); // peeked with the server's full budget
        DecodeRequestParams(bytes, head, limits);
    };
    qint64 least = 0; // the smallest budget a whole decoding fits in
    // The search steps by 16, so least is a multiple of 16 at most 15 above the true smallest
    // budget. least must exceed 600, which shows the 300-character method name was charged.
    while (!fits(wholly, least))
        least += 16;
    EXPECT_GT(least, 2 * 300); // the long method name counts
    // The sweep from 64 below least to 16 above it covers budgets that fail and budgets that pass.
    // For each one the two-step decode must give the same verdict as the whole decode, which means
    // the params step also charges the header's strings.
    for (qint64 budget = least - 64; budget <= least + 16; ++budget)
        EXPECT_EQ(fits(inSteps, budget), fits(wholly, budget)) << budget;

    // Bytes that are not the request the header came from are refused as a whole decoding would.
    for (qsizetype n = 0; n < bytes.size(); n += 7) {
        Request head = split;
        EXPECT_THROW(DecodeRequestParams(bytes.left(n), head), EROProtocolError) << n;
    }
}
