/*
 * Checks TJson, a JSON tree that keeps members in the order they were given and number literals as
 * their text. A parsed document must write back byte for byte. Documents built with Set must come
 * out in the order members were added. Malformed text, bad number literals, nesting deeper than
 * 256 and Set on an array must raise EJsonError.
 */
#include "platform/rtl/Json.h"

#include <gtest/gtest.h>

using rtl::TJson;

namespace {

TEST(JsonTest, KeepsMemberOrderNumberLiteralsAndNonAscii)
{
    // Members deliberately out of alphabetical order; amounts with trailing zeros and exponents.
    const QString text = QStringLiteral(
        R"({"infcode":0,"output":{"setlinfo":{"psn_name":"张三","fund_pay_sumamt":120.50,"acct_pay":1E2},)"
        R"("setldetail":[{"z":-0.0},{"a":null,"b":true}]},"err_msg":"a\"b\\u"})");
    const TJson doc = TJson::Parse(text);
    ASSERT_TRUE(doc.IsObject());
    QStringList names;
    for (const TJson::TMember& m : doc.Members())
        names << m.first;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("infcode"), QStringLiteral("output"), QStringLiteral("err_msg")}));
    // The chained lookups return const references into doc.
    const TJson& setl = doc[QStringLiteral("output")][QStringLiteral("setlinfo")];
    EXPECT_EQ(setl.Members().at(1).first, QStringLiteral("fund_pay_sumamt"));
    // Text gives the literal as written, "120.50" and not 120.5.
    EXPECT_EQ(setl[QStringLiteral("fund_pay_sumamt")].Text(), QStringLiteral("120.50"));
    EXPECT_EQ(setl[QStringLiteral("acct_pay")].Text(), QStringLiteral("1E2"));
    EXPECT_EQ(doc[QStringLiteral("infcode")].Text(), QStringLiteral("0"));
    EXPECT_EQ(doc[QStringLiteral("err_msg")].Text(), QStringLiteral("a\"b\\u"));
    const TJson& detail = doc[QStringLiteral("output")][QStringLiteral("setldetail")];
    ASSERT_EQ(detail.Count(), 2);
    EXPECT_TRUE(detail.At(1)[QStringLiteral("a")].IsNull());
    // Has tells a member holding null apart from a missing one.
    EXPECT_TRUE(detail.At(1).Has(QStringLiteral("a")));
    EXPECT_FALSE(detail.At(1).Has(QStringLiteral("c")));
    // An index past the end gives a null value instead of an error.
    EXPECT_TRUE(detail.At(5).IsNull());
    // Written back byte for byte: order, literals, and 张三 as itself (no \u escapes).
    EXPECT_EQ(doc.ToString(), text);
    EXPECT_FALSE(doc.ToString().contains(QStringLiteral("\\u5f20")));
    // An object's text is its compact JSON.
    EXPECT_EQ(detail.At(0).Text(), QStringLiteral(R"({"z":-0.0})"));
}

TEST(JsonTest, BuildsInAddedOrder)
{
    TJson input;
    // Set returns the stored member, so the chained Set fills signIn itself.
    input.Set(QStringLiteral("signIn"), TJson::Object()).Set(QStringLiteral("opter_no"), QStringLiteral("1"));
    input.Set(QStringLiteral("feedetail"), TJson::Array());
    TJson env;
    env.Set(QStringLiteral("infno"), QStringLiteral("9001"));
    env.Set(QStringLiteral("msgid"), QStringLiteral("H1"));
    env.Set(QStringLiteral("input"), input);
    env.Set(QStringLiteral("infno"), QStringLiteral("9002")); // replaced in its place
    // Number keeps the literal, trailing zeros included.
    env.Set(QStringLiteral("n"), TJson::Number(QStringLiteral("-12.300")));
    EXPECT_EQ(
        env.ToString(),
        QStringLiteral(
            R"({"infno":"9002","msgid":"H1","input":{"signIn":{"opter_no":"1"},"feedetail":[]},"n":-12.300})"));
    env.Remove(QStringLiteral("msgid"));
    EXPECT_FALSE(env.Has(QStringLiteral("msgid")));
}

TEST(JsonTest, RefusesWhatIsNotJson)
{
    // The bad inputs are empty text, unclosed text, a trailing comma, free text before JSON, a
    // leading zero, two top-level values and an unknown escape.
    const char* bad[] = {"", "{", "{\"a\":1,}", "OZY入参：{", "{\"a\":01}", "[1] [2]", "{\"a\":\"\\x\"}"};
    for (const char* text : bad)
        EXPECT_THROW(TJson::Parse(QString::fromUtf8(text)), rtl::EJsonError) << text;
    for (const char* literal : {"", "01", "1.", ".5", "+1", "0x10", "1e", "NaN"})
        EXPECT_THROW(TJson::Number(QString::fromLatin1(literal)), rtl::EJsonError) << literal;
    // Nesting is bounded (writing and freeing recurse); the bound itself is fine.
    const QByteArray deep = QByteArray(256, '[') + QByteArray(256, ']');
    // Exactly 256 levels parse and write back unchanged.
    EXPECT_EQ(TJson::Parse(deep).ToUtf8(), deep);
    EXPECT_THROW(TJson::Parse(QByteArray(257, '[') + QByteArray(257, ']')), rtl::EJsonError);
    // A million unclosed brackets must fail, whether through the depth bound or the missing
    // closers.
    EXPECT_THROW(TJson::Parse(QByteArray(1000000, '[')), rtl::EJsonError);
    // A byte order mark is no error.
    EXPECT_EQ(TJson::Parse(QByteArray("\xEF\xBB\xBF[1]")).Count(), 1);
    // Setting a member of an array is refused, not silently dropped.
    TJson array = TJson::Array();
    EXPECT_THROW(array.Set(QStringLiteral("a"), QStringLiteral("b")), rtl::EJsonError);
}

} // namespace
