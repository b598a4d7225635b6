// The where text grammar: what it reads, how it prints back, what it refuses, its bounds,
// the literal quoting helper and the binary encoding of trees.

#include "platform/dataaccess/DAWhereText.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

using namespace da;
using K = TDAWhereExpression::TKind;

namespace {

// Checks the where text grammar: each accepted text prints back in canonical form and reads back
// to the same tree, the tree has the expected shape, and literals keep their kinds. It also checks
// that text outside the grammar is refused with a 1-based position, and that nesting, depth and
// length are bounded. The remaining tests cover the literal writer for values and the binary
// encoding. RoundTrips serves both the text tests and the encoding tests. ParseWhereText,
// WhereToText, SameWhere, EncodeWhere and DecodeWhere are checked against each other, so each
// round trip has to give back both the tree and the exact text or bytes.
std::string Std(const QString& s)
{
    return s.toStdString();
}

// Returns the parse error's message, or "(accepted)" when the text parses.
QString ErrorOf(const QString& text)
{
    try {
        ParseWhereText(text);
    } catch (const EDAWhereError& e) {
        return e.Message();
    }
    return QStringLiteral("(accepted)");
}

struct TRoundTrip
{
    const char* Text;
    // Keywords print in lower case, spacing is normalised, and parentheses are kept only where the
    // tree needs them.
    const char* Printed; // the canonical text
};

// Parentheses follow precedence: "not (A = 1)" prints as "not A = 1", and an and inside an or
// loses its parentheses. A right-nested or keeps them because chains are built to the left. The
// qualifier in "SELECT Clin_Recipe.RecipeID" is dropped in the printed sub-select.
const TRoundTrip RoundTrips[] = {
    {"OfficeID='0301' and (Name like '%x%' or Code like '%x%')",
     "OfficeID = '0301' and (Name like '%x%' or Code like '%x%')"},
    {"ClinID=(select ClinID from Clin_RecMaster where ItemApplyID='A1')",
     "ClinID = (select ClinID from Clin_RecMaster where ItemApplyID = 'A1')"},
    {"RecipeID in (select RecipeID from Clin_Recipe where State = 1 and OfficeID = '03')",
     "RecipeID in (select RecipeID from Clin_Recipe where State = 1 and OfficeID = '03')"},
    {"RecipeID NOT IN (SELECT Clin_Recipe.RecipeID FROM Clin_Recipe)",
     "RecipeID not in (select RecipeID from Clin_Recipe)"},
    {"PayID between '20260101' and '20261231'", "PayID between '20260101' and '20261231'"},
    {"PayID not between 1 and 2", "PayID not between 1 and 2"},
    {"hpd.HospID = 'H01'", "hpd.HospID = 'H01'"},
    {"1=0", "1 = 0"},
    {"Sys_Script.Disabled = 0", "Sys_Script.Disabled = 0"},
    {"Name is null", "Name is null"},
    {"Name IS NOT NULL", "Name is not null"},
    {"not (A = 1)", "not A = 1"},
    {"not (A = 1 or B = 2)", "not (A = 1 or B = 2)"},
    {"Code in ('a','b')", "Code in ('a', 'b')"},
    {"Code not in (1)", "Code not in (1)"},
    {"Amount >= 10.5", "Amount >= 10.5"},
    {"A <> B", "A <> B"},
    {"A != B", "A <> B"},
    {"A<=1 AND A>=0 and A<2 and A>-1", "A <= 1 and A >= 0 and A < 2 and A > -1"},
    {"Name not like 'x%'", "Name not like 'x%'"},
    {"(A + 1) * 2 > B / 3 - -1", "(A + 1) * 2 > B / 3 - -1"},
    {"A - (B - C) = 0", "A - (B - C) = 0"},
    {"- -A = - 5", "- -A = -5"},
    {"A = 1 xor B = 2", "A = 1 xor B = 2"},
    {"(A = 1 or B = 2) and C = 3", "(A = 1 or B = 2) and C = 3"},
    {"A = 1 or (B = 2 and C = 3)", "A = 1 or B = 2 and C = 3"},
    {"A = 1 or (B = 2 or C = 3)", "A = 1 or (B = 2 or C = 3)"},
    {"Name = 'it''s'", "Name = 'it''s'"},
    {"Name like :FilterText", "Name like :FilterText"},
    {"NAME LIKE '%张三%' AND 停用 = 0", "NAME like '%张三%' and 停用 = 0"},
    {"Name = null", "Name = null"},
    {"Big = 3000000000", "Big = 3000000000"},
    {"  \t\nA\n=\r\n1  ", "A = 1"},
};

} // namespace

TEST(WhereText, ReadsAndPrintsTheModulesTexts)
{
    for (const auto& c : RoundTrips) {
        SCOPED_TRACE(c.Text);
        const auto tree = ParseWhereText(QString::fromUtf8(c.Text));
        ASSERT_TRUE(tree);
        // Printing only normalises the text; the second parse and print below must reach a fixed
        // point.
        const QString printed = WhereToText(tree);
        EXPECT_EQ(Std(printed), c.Printed);
        // The printed text reads back to the same tree, which prints the same.
        const auto again = ParseWhereText(printed);
        EXPECT_TRUE(SameWhere(tree, again));
        EXPECT_EQ(Std(WhereToText(again)), c.Printed);
    }
}

TEST(WhereText, TreeShapes)
{
    // and binds tighter than or; chains go to the left as the client builds them.
    auto e = ParseWhereText(QStringLiteral("A = 1 or B = 2 and C = 3 or D = 4"));
    ASSERT_EQ(e->Kind, K::Binary);
    EXPECT_EQ(e->BinaryOperator, TDABinaryOperator::dboOr);
    EXPECT_EQ(e->Items[0]->BinaryOperator, TDABinaryOperator::dboOr);
    EXPECT_EQ(e->Items[0]->Items[1]->BinaryOperator, TDABinaryOperator::dboAnd);
    EXPECT_EQ(e->Items[1]->Items[0]->FieldName, QStringLiteral("D"));

    // not like is a not node wrapped around a like node, not an operator of its own.
    e = ParseWhereText(QStringLiteral("Name not like 'x'"));
    ASSERT_EQ(e->Kind, K::Unary);
    EXPECT_EQ(e->UnaryOperator, TDAUnaryOperator::duoNot);
    EXPECT_EQ(e->Items[0]->BinaryOperator, TDABinaryOperator::dboLike);

    // not in, unlike not like, is a single binary operator with a List on the right.
    e = ParseWhereText(QStringLiteral("A not in ('x')"));
    EXPECT_EQ(e->BinaryOperator, TDABinaryOperator::dboNotIn);
    EXPECT_EQ(e->Items[1]->Kind, K::List);

    // A sub-select node holds its table and field names; Items is empty when it has no where part.
    e = ParseWhereText(QStringLiteral("X.A in (select B from T)"));
    EXPECT_EQ(e->Items[0]->TableName, QStringLiteral("X"));
    EXPECT_EQ(e->Items[1]->Kind, K::SubSelect);
    EXPECT_EQ(e->Items[1]->TableName, QStringLiteral("T"));
    EXPECT_EQ(e->Items[1]->FieldName, QStringLiteral("B"));
    EXPECT_TRUE(e->Items[1]->Items.empty());

    // Literals keep their kinds: text, int, large int, exact decimal, negative numbers folded.
    struct TLiteral
    {
        const char* Text;
        TDADataType Type;
        Variant Value;
    };
    // 3000000000 does not fit a 32-bit int, so it becomes a large int, and numbers with a decimal
    // point are exact decimals rather than floats.
    const TLiteral literals[] = {
        {"A = '0301'", TDADataType::datString, Variant(QStringLiteral("0301"))},
        {"A = 5", TDADataType::datInteger, Variant(5)},
        {"A = -5", TDADataType::datInteger, Variant(-5)},
        {"A = 3000000000", TDADataType::datLargeInt, Variant(qlonglong(3000000000))},
        {"A = 10.50", TDADataType::datDecimal,
         rtl::VarFromDecimal(rtl::Decimal::Parse(QStringLiteral("10.50")))},
        {"A = 123456789012345678901234567890", TDADataType::datDecimal,
         rtl::VarFromDecimal(rtl::Decimal::Parse(QStringLiteral("123456789012345678901234567890")))},
    };
    for (const auto& l : literals) {
        SCOPED_TRACE(l.Text);
        const auto c = ParseWhereText(QString::fromLatin1(l.Text))->Items[1];
        ASSERT_EQ(c->Kind, K::Constant);
        EXPECT_EQ(c->DataType, l.Type);
        EXPECT_TRUE(rtl::VarSameValue(c->Value, l.Value));
    }
    EXPECT_EQ(ParseWhereText(QStringLiteral("A = null"))->Items[1]->Kind, K::Null);
    EXPECT_EQ(ParseWhereText(QStringLiteral("A = :P"))->Items[1]->Kind, K::Parameter);
    // Text of only blanks is no condition at all: a null tree, not an error.
    EXPECT_EQ(ParseWhereText(QStringLiteral("   ")), nullptr);
}

TEST(WhereText, RefusesWhatIsNotInTheGrammar)
{
    struct TCase
    {
        const char* Text;
        const char* Message;
    };
    // Positions are 1-based. An unexpected end is reported one past the last character: "(A = 1"
    // has 6 characters, so the end is at 7.
    const TCase cases[] = {
        {"A = 1; drop table Sys_Op", "条件文本第 6 个字符处无法识别: ;"},
        {"A = 1 -- comment", "条件文本第 7 个字符处无法识别: --"},
        {"A = 1 /* comment */", "条件文本第 7 个字符处无法识别: /*"},
        {"A = 1 union select B from T", "条件文本第 7 个字符处无法识别: union"},
        {"lower(Name) = 'x'", "条件文本第 1 个字符处无法识别: lower"},
        {"A = 1 and exists(select B from T)", "条件文本第 11 个字符处无法识别: exists"},
        {"\"Name\" = 1", "条件文本第 1 个字符处无法识别: \""},
        {"A = [B]", "条件文本第 5 个字符处无法识别: ["},
        {"A = @x", "条件文本第 5 个字符处无法识别: @"},
        {"A = 'a' || 'b'", "条件文本第 9 个字符处无法识别: |"},
        {"A.B.C = 1", "条件文本第 4 个字符处无法识别: ."},
        {"A = 1e5", "条件文本第 5 个字符处无法识别: 1e"},
        {"select A from T", "条件文本第 1 个字符处无法识别: select"},
        {"A = 1)", "条件文本第 6 个字符处无法识别: )"},
        {"(A = 1", "条件文本第 7 个字符处意外结束"},
        {"A = 1 and", "条件文本第 10 个字符处意外结束"},
        {"A in ()", "条件文本第 7 个字符处无法识别: )"},
        {"A = 'abc", "条件文本第 5 个字符处的字符串没有结束"},
        {"A", "条件文本第 1 个字符处应为条件"},
        {"A = 1 and 5", "条件文本第 11 个字符处应为条件"},
        {"not A", "条件文本第 5 个字符处应为条件"},
        {"A = (B = 1)", "条件文本第 5 个字符处应为值"},
        {"(A = 1) + 2 = 3", "条件文本第 1 个字符处应为值"},
        {"A = : P", "条件文本第 5 个字符处无法识别: :"},
        {"A between 1 or 2", "条件文本第 13 个字符处无法识别: or"},
        {"A = (select B.C from T)", "条件文本第 22 个字符处无法识别: T"},
        {"A in (select B from T where C)", "条件文本第 29 个字符处应为条件"},
        {"A is 5", "条件文本第 6 个字符处无法识别: 5"},
        {"A = and", "条件文本第 5 个字符处无法识别: and"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Std(ErrorOf(QString::fromUtf8(c.Text))), c.Message);
    }
}

TEST(WhereText, BoundsDepthAndLength)
{
    // n is far above the nesting bound, so each text below must be refused early rather than
    // overflow the stack.
    const int n = 10000;
    // Nested parentheses, not and minus are refused past the nesting bound, without recursing deeper.
    const QString parens = QString(n, u'(') + QStringLiteral("A = 1") + QString(n, u')');
    EXPECT_TRUE(ErrorOf(parens).contains(QStringLiteral("嵌套过深"))) << Std(ErrorOf(parens));
    EXPECT_TRUE(ErrorOf(QStringLiteral("not ").repeated(n) + QStringLiteral("A = 1"))
                    .contains(QStringLiteral("嵌套过深")));
    EXPECT_TRUE(ErrorOf(QStringLiteral("A = ") + QStringLiteral("- ").repeated(n) + u'1')
                    .contains(QStringLiteral("嵌套过深")));

    // Just inside the bound reads.
    const int inside = WhereMaxNesting - 1;
    EXPECT_NO_THROW(ParseWhereText(QString(inside, u'(') + QStringLiteral("A = 1") + QString(inside, u')')));

    // A long chain is as deep as it is long: refused past the tree bound, read below it.
    QStringList terms;
    // Ten terms more than WhereMaxDepth: a left chain of ors is one level deeper per term.
    for (int i = 0; i < WhereMaxDepth + 10; ++i)
        terms << QStringLiteral("A = %1").arg(i);
    EXPECT_TRUE(ErrorOf(terms.join(QStringLiteral(" or "))).contains(QStringLiteral("条件层次过深")));
    terms.resize(500);
    const auto chain = ParseWhereText(terms.join(QStringLiteral(" or ")));
    // 500 terms make 499 nested or nodes; the comparison and its leaf add two more levels, giving
    // 501.
    EXPECT_EQ(WhereDepth(chain), 501);
    EXPECT_EQ(WhereToText(chain), terms.join(QStringLiteral(" or ")));

    // A long in-list is flat.
    QStringList items;
    for (int i = 0; i < 20000; ++i)
        items << QString::number(i);
    // The in node, the list and the items give depth 3, however many items there are.
    EXPECT_EQ(WhereDepth(ParseWhereText(QStringLiteral("A in (") + items.join(u',') + u')')), 3);

    // The quotes and "A = " push the text past WhereTextMaxLength.
    const QString tooLong = QStringLiteral("A = '") + QString(WhereTextMaxLength, u'x') + u'\'';
    EXPECT_TRUE(ErrorOf(tooLong).startsWith(QStringLiteral("条件文本过长")));
}

TEST(WhereText, LiteralsOfValues)
{
    struct TCase
    {
        Variant Value;
        const char* Literal;
    };
    // Booleans print as 1 and 0, date-times as quoted text, and Null and Unassigned both as null.
    // The raw currency 123400 holds four decimals and prints as 12.3400.
    const TCase cases[] = {
        {Variant(QStringLiteral("it's")), "'it''s'"},
        {Variant(QStringLiteral("张三")), "'张三'"},
        {Variant(QString()), "''"},
        {Variant(5), "5"},
        {Variant(qlonglong(-9000000000)), "-9000000000"},
        {Variant(-2.5), "-2.5"},
        {Variant(0.1), "0.1"},
        {Variant(1e20), "100000000000000000000"},
        {Variant(true), "1"},
        {Variant(false), "0"},
        {Variant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), "'2026-01-02 03:04:05'"},
        {rtl::VarFromCurrency(rtl::Currency::FromRaw(123400)), "12.3400"},
        {rtl::VarFromDecimal(rtl::Decimal::Parse(QStringLiteral("-1.50"))), "-1.50"},
        {rtl::Null(), "null"},
        {rtl::Unassigned(), "null"},
    };
    for (const auto& c : cases) {
        const QString literal = WhereLiteral(c.Value);
        EXPECT_EQ(Std(literal), c.Literal);
        // Every literal reads back in a where text.
        const auto e = ParseWhereText(QStringLiteral("A = ") + literal);
        ASSERT_TRUE(e);
        // The literal survives a parse and print unchanged, so it is already in canonical form.
        EXPECT_EQ(Std(WhereToText(e)), "A = " + std::string(c.Literal));
    }
    // Byte arrays and NaN have no literal form and are refused.
    EXPECT_THROW(WhereLiteral(Variant(QByteArray("\x01\x02", 2))), EDAWhereError);
    EXPECT_THROW(WhereLiteral(Variant(std::nan(""))), EDAWhereError);
}

TEST(WhereText, StructuredTreesPrintAsText)
{
    // What BuildDynamicWhere makes: (C0 and C1) or C2 over qualified fields with typed constants.
    using E = TDAWhereExpression;
    const auto c0 = E::NewBinary(TDABinaryOperator::dboEqual,
                                 E::NewField(QStringLiteral("Sys_Script"), QStringLiteral("Category")),
                                 E::NewConstant(Variant(QStringLiteral("门诊")), TDADataType::datString));
    const auto c1 = E::NewBinary(
        TDABinaryOperator::dboGreater, E::NewField(QString(), QStringLiteral("ModifyTime")),
        E::NewConstant(Variant(QDateTime(QDate(2026, 2, 1), QTime(0, 0))), TDADataType::datDateTime));
    const auto c2 = E::NewBinary(TDABinaryOperator::dboEqual,
                                 E::NewField(QString(), QStringLiteral("ScriptID")), E::NewNull());
    const auto tree =
        E::NewBinary(TDABinaryOperator::dboOr, E::NewBinary(TDABinaryOperator::dboAnd, c0, c1), c2);
    // and binds tighter than or, so a tree built by hand prints without parentheses; the date-time
    // constant is quoted at seconds precision.
    EXPECT_EQ(Std(WhereToText(tree)),
              "Sys_Script.Category = '门诊' and ModifyTime > '2026-02-01 00:00:00' or ScriptID = null");
    TDAWhereClause clause;
    clause.SetExpression(tree);
    // A clause built from a tree returns that tree's printed text.
    EXPECT_EQ(WhereClauseText(clause), WhereToText(tree));
    clause.SetText(QStringLiteral("A=1"));
    // Once text is set, the clause returns it as written, not in canonical form.
    EXPECT_EQ(WhereClauseText(clause), QStringLiteral("A=1"));

    // Right-nested chains keep their parentheses.
    const auto right = E::NewBinary(
        TDABinaryOperator::dboSubtraction, E::NewField(QString(), QStringLiteral("A")),
        E::NewBinary(TDABinaryOperator::dboSubtraction, E::NewConstant(Variant(1), TDADataType::datInteger),
                     E::NewConstant(Variant(-2), TDADataType::datInteger)));
    // The inner subtraction sits on the right, so its parentheses stay, and -2 prints as a folded
    // negative literal.
    EXPECT_EQ(Std(WhereToText(E::NewBinary(TDABinaryOperator::dboEqual, right,
                                           E::NewField(QString(), QStringLiteral("B"))))),
              "A - (1 - -2) = B");
}

TEST(WhereEncoding, RoundTripsEveryKindAndValue)
{
    using E = TDAWhereExpression;
    std::vector<TDAWhereExpressionPtr> trees;
    for (const auto& c : RoundTrips)
        trees.push_back(ParseWhereText(QString::fromUtf8(c.Text)));
    const Variant values[] = {rtl::Null(),
                              rtl::Unassigned(),
                              Variant(true),
                              Variant(-7),
                              Variant(qlonglong(1) << 40),
                              Variant(2.75),
                              Variant(QStringLiteral("张'三")),
                              Variant(QDateTime(QDate(2026, 12, 14), QTime(22, 45, 1, 250))),
                              rtl::VarFromCurrency(rtl::Currency::FromRaw(-15)),
                              rtl::VarFromDecimal(rtl::Decimal::Parse(QStringLiteral("3.14159")))};
    std::vector<TDAWhereExpressionPtr> constants;
    for (const auto& v : values)
        constants.push_back(E::NewConstant(v, TDADataType::datFloat));
    trees.push_back(
        E::NewBinary(TDABinaryOperator::dboIn, E::NewParameter(QStringLiteral("P")), E::NewList(constants)));
    // The empty clause must also encode and decode.
    trees.push_back(nullptr);

    for (const auto& tree : trees) {
        const QByteArray bytes = EncodeWhere(tree);
        const auto back = DecodeWhere(bytes);
        EXPECT_TRUE(SameWhere(tree, back)) << Std(WhereToText(tree));
        // Encoding the decoded tree gives the same bytes, so equal trees always encode the same
        // way.
        EXPECT_EQ(EncodeWhere(back), bytes);
    }
}

TEST(WhereEncoding, RefusesTruncatedAndMalformedInput)
{
    const auto tree = ParseWhereText(QString::fromUtf8(RoundTrips[0].Text));
    const QByteArray bytes = EncodeWhere(tree);
    // Every proper prefix is incomplete.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        try {
            DecodeWhere(bytes.left(n));
            ADD_FAILURE() << "prefix of " << n << " bytes accepted";
        } catch (const EDAWhereError& e) {
            EXPECT_TRUE(e.Message() == QStringLiteral("条件数据不完整") ||
                        e.Message().contains(QStringLiteral("无效")))
                << Std(e.Message());
        }
    }
    auto messageOf = [](const QByteArray& b) {
        try {
            DecodeWhere(b);
        } catch (const EDAWhereError& e) {
            return e.Message();
        }
        return QStringLiteral("(accepted)");
    };
    QByteArray wrongMagic = bytes;
    wrongMagic[0] = 'X';
    // Byte offsets in messages are 1-based, so the change at index 0 is reported at byte 1.
    EXPECT_EQ(messageOf(wrongMagic), QStringLiteral("条件数据第 1 字节处无效"));
    QByteArray wrongKind = bytes;
    wrongKind[2] = char(0x40);
    EXPECT_EQ(messageOf(wrongKind), QStringLiteral("条件数据第 3 字节处无效"));
    // Data after a complete tree is refused at the first extra byte, size + 1.
    EXPECT_EQ(messageOf(bytes + 'x'), QStringLiteral("条件数据第 %1 字节处无效").arg(bytes.size() + 1));
    // A list that claims more items than bytes remain is not believed.
    QByteArray hugeList("W\x01\x04\xff\xff\xff\x7f\x02", 8);
    EXPECT_EQ(messageOf(hugeList), QStringLiteral("条件数据不完整"));
    // A null item inside a node is malformed; only the whole clause may be empty.
    EXPECT_EQ(messageOf(QByteArray("W\x01\x08\xff", 4)), QStringLiteral("条件数据第 4 字节处无效"));
    // Depth is bounded while decoding: a chain of nots deeper than the bound.
    QByteArray deep("W\x01", 2);
    for (int i = 0; i < 100000; ++i)
        deep += QByteArray("\x05\x00", 2);
    deep += '\x02';
    EXPECT_EQ(messageOf(deep), QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth));
}
