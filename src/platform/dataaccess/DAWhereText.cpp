/*
 * Converts filter conditions between three forms: a small text grammar, a tree of
 * TDAWhereExpression nodes, and a compact binary encoding. Text is first split into tokens by
 * Tokenize. TParser then builds the tree by recursive descent, refusing a value where a condition
 * belongs and the reverse. Print walks a tree back to text, adding parentheses only where an
 * operand's precedence level is below what its slot needs. EncodeWhere writes the tree in preorder
 * with TWriter and checks its own output. DecodeWhere runs TTreeScan to bound size, node count,
 * depth and estimated memory without allocating, and only then lets TReader build nodes.
 */
#include "platform/dataaccess/DAWhereText.h"

#include "platform/rtl/SysUtils.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace da {

using K = TDAWhereExpression::TKind;
using Op = TDABinaryOperator;

namespace {

// Every rejection raised in this file goes through here, so callers catch a single exception type
// for text, tree and binary problems alike.
[[noreturn]] void Refuse(const QString& message)
{
    throw EDAWhereError(message);
}

// The position is the 1-based character offset where the token starts, and the token is shown as
// it was read.
[[noreturn]] void RefuseToken(int position, const QString& token)
{
    Refuse(QStringLiteral("条件文本第 %1 个字符处无法识别: %2").arg(position).arg(token));
}

// ---- Tokens -------------------------------------------------------------------------

enum class TTok { End, Ident, String, Number, Param, Symbol };

struct TToken
{
    TTok Kind = TTok::End;
    QString Text;     // identifier, parameter name, string value, number text or symbol
    int Position = 0; // 1-based
};

// QChar::isLetter accepts letters of any script, so names need not be ASCII; digits are only
// allowed after the first character (see IsIdentPart).
bool IsIdentStart(QChar c)
{
    return c == u'_' || c.isLetter();
}
bool IsIdentPart(QChar c)
{
    return c == u'_' || c.isLetterOrNumber();
}

// A single left-to-right pass. The result always ends with one End token whose Position is one
// past the last character, so the parser can Peek anywhere without a bounds check and can report
// where the text ended.
std::vector<TToken> Tokenize(const QString& text)
{
    std::vector<TToken> out;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        TToken t;
        // Positions are 1-based so that error messages count characters the way a reader does.
        t.Position = i + 1;
        if (IsIdentStart(c)) {
            int j = i + 1;
            while (j < n && IsIdentPart(text[j]))
                ++j;
            t.Kind = TTok::Ident;
            t.Text = text.mid(i, j - i);
            i = j;
        } else if (c == u':') {
            int j = i + 1;
            if (j >= n || !IsIdentStart(text[j]))
                RefuseToken(t.Position, QStringLiteral(":"));
            while (j < n && IsIdentPart(text[j]))
                ++j;
            t.Kind = TTok::Param;
            t.Text = text.mid(i + 1, j - i - 1);
            i = j;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && text[j].isDigit())
                ++j;
            if (j + 1 < n && text[j] == u'.' && text[j + 1].isDigit()) {
                j += 1;
                while (j < n && text[j].isDigit())
                    ++j;
            }
            // The refused text includes the first offending character, so "12abc" is reported as
            // "12a".
            if (j < n && IsIdentPart(text[j])) // 1e5, 12abc
                RefuseToken(t.Position, text.mid(i, j - i + 1));
            t.Kind = TTok::Number;
            t.Text = text.mid(i, j - i);
            i = j;
        } else if (c == u'\'') {
            QString value;
            value.reserve(16);
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    Refuse(QStringLiteral("条件文本第 %1 个字符处的字符串没有结束").arg(t.Position));
                if (text[j] == u'\'') {
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        value += u'\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            t.Kind = TTok::String;
            t.Text = value;
            i = j;
        } else {
            const QString two = text.mid(i, 2);
            if (two == u"--" || two == u"/*")
                RefuseToken(t.Position, two);
            // Two-character symbols come before their one-character prefixes, so "<=" is matched
            // whole and not as "<" followed by "=".
            static const char* const symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(",
                                                  ")",  ",",  ".",  "+",  "-", "*", "/"};
            const QStringView rest = QStringView(text).mid(i);
            for (const char* s : symbols) {
                if (rest.startsWith(QLatin1String(s))) {
                    t.Kind = TTok::Symbol;
                    t.Text = QString::fromLatin1(s);
                    break;
                }
            }
            if (t.Kind != TTok::Symbol)
                RefuseToken(t.Position, QString(c));
            // Advances by the matched symbol's length, which is 1 or 2.
            i += int(t.Text.size());
        }
        out.push_back(std::move(t));
    }
    TToken end;
    end.Position = n + 1;
    out.push_back(end);
    return out;
}

// ---- Parser -------------------------------------------------------------------------

bool IsArithmetic(Op op)
{
    // The four operators whose result is a value; every other binary operator yields a condition.
    return op == Op::dboAddition || op == Op::dboSubtraction || op == Op::dboMultiply || op == Op::dboDivide;
}

// A node that is true or false (a condition), as opposed to a value.
bool IsCondition(const TDAWhereExpression& e)
{
    // Field, Constant, Null, Parameter, List, SubSelect and unary minus all count as values. Only
    // unary not is a condition among the unary forms.
    switch (e.Kind) {
    case K::Binary:
        return !IsArithmetic(e.BinaryOperator);
    case K::Unary:
        return e.UnaryOperator == TDAUnaryOperator::duoNot;
    case K::Between:
    case K::IsNull:
        return true;
    default:
        return false;
    }
}

// One method per precedence level, from Expression (or/xor) down to Primary. m_pos indexes
// m_tokens, and m_nesting counts parentheses, nots and minuses that are open on the call stack
// through TNest.
class TParser
{
public:
    // The whole text is tokenized up front, so lexical errors are thrown from the constructor
    // before any grammar is checked.
    explicit TParser(const QString& text) : m_tokens(Tokenize(text)) {}

    // Words, the end not counted: every node takes at least one.
    int Words() const { return int(m_tokens.size()) - 1; }

    // The whole token stream must be used up: in "a = 1 b" parsing stops at b, which is reported.
    // The result must also be a condition, so "a + 1" alone is refused at its first character.
    TDAWhereExpressionPtr ParseAll()
    {
        const int position = Peek().Position;
        auto e = Expression();
        if (Peek().Kind != TTok::End)
            Unexpected();
        return Cond(e, position);
    }

private:
    // Clamps to the End token, so looking past the end keeps returning End.
    const TToken& Peek(int ahead = 0) const
    {
        const std::size_t i = std::min(m_pos + std::size_t(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    // Never moves past End, so repeated calls at the end keep returning the End token.
    TToken Next()
    {
        TToken t = Peek();
        if (m_pos < m_tokens.size() - 1)
            ++m_pos;
        return t;
    }
    // Keywords match case-insensitively and only as identifiers; a string token 'and' is never a
    // keyword.
    bool IsKeyword(const TToken& t, const char* word) const
    {
        return t.Kind == TTok::Ident && t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool IsSymbol(const TToken& t, const char* sym) const
    {
        return t.Kind == TTok::Symbol && t.Text == QLatin1String(sym);
    }
    bool AcceptKeyword(const char* word)
    {
        if (!IsKeyword(Peek(), word))
            return false;
        Next();
        return true;
    }
    bool AcceptSymbol(const char* sym)
    {
        if (!IsSymbol(Peek(), sym))
            return false;
        Next();
        return true;
    }
    // A string token goes back through rtl::QuotedStr and a parameter gets its colon back, so the
    // message shows the token much as it was written.
    [[noreturn]] void Unexpected() const
    {
        const TToken& t = Peek();
        if (t.Kind == TTok::End)
            Refuse(QStringLiteral("条件文本第 %1 个字符处意外结束").arg(t.Position));
        QString shown = t.Text;
        if (t.Kind == TTok::String)
            shown = rtl::QuotedStr(t.Text);
        else if (t.Kind == TTok::Param)
            shown = u':' + t.Text;
        RefuseToken(t.Position, shown);
    }
    void ExpectKeyword(const char* word)
    {
        if (!AcceptKeyword(word))
            Unexpected();
    }
    void ExpectSymbol(const char* sym)
    {
        if (!AcceptSymbol(sym))
            Unexpected();
    }

    // Bounds how deep the parser itself recurses, since every nested construct is one more chain
    // of calls. Each construction pairs with one destructor decrement, and copying is deleted so
    // the pairing cannot double.
    struct TNest
    {
        explicit TNest(TParser& p, int position) : m_p(p)
        {
            if (++m_p.m_nesting > WhereMaxNesting)
                Refuse(QStringLiteral("条件文本第 %1 个字符处嵌套过深(最多 %2 层)")
                           .arg(position)
                           .arg(WhereMaxNesting));
        }
        ~TNest() { --m_p.m_nesting; }
        TNest(const TNest&) = delete;
        TNest& operator=(const TNest&) = delete;
        TParser& m_p;
    };

    // These words cannot be used as names. Because "null" is one of them, Primary checks for null
    // before calling Name.
    static bool IsReserved(const QString& word)
    {
        static const char* const words[] = {"and", "or",   "xor", "not",    "like", "between",
                                            "is",  "null", "in",  "select", "from", "where"};
        for (const char* w : words)
            if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    [[noreturn]] static void NotACondition(int position)
    {
        Refuse(QStringLiteral("条件文本第 %1 个字符处应为条件").arg(position));
    }
    // Returns the node unchanged when it is a condition; otherwise refuses at the position given
    // by the caller.
    static TDAWhereExpressionPtr Cond(TDAWhereExpressionPtr e, int position)
    {
        if (!IsCondition(*e))
            NotACondition(position);
        return e;
    }
    // A condition where a value belongs (a = (b = 1)) is refused: SQLite would take it,
    // PostgreSQL would not.
    static TDAWhereExpressionPtr Val(TDAWhereExpressionPtr e, int position)
    {
        if (IsCondition(*e))
            Refuse(QStringLiteral("条件文本第 %1 个字符处应为值").arg(position));
        return e;
    }

    // The whole text, a sub-select's where: must be a condition.
    TDAWhereExpressionPtr Condition()
    {
        const int position = Peek().Position;
        return Cond(Expression(), position);
    }

    // or / xor, then and, then not; chains are built to the left, as the client builds them.
    // Untyped, so that parentheses hold either a condition or a value; the operands of
    // and / or / xor / not must be conditions.
    TDAWhereExpressionPtr Expression()
    {
        // The start position is kept so that a non-condition left operand is reported where it
        // begins: in "a or b = 1" the bare field a is refused at character 1.
        const int position = Peek().Position;
        auto left = AndExpression();
        for (;;) {
            Op op;
            if (IsKeyword(Peek(), "or"))
                op = Op::dboOr;
            else if (IsKeyword(Peek(), "xor"))
                op = Op::dboXor;
            else
                return left;
            // The left side is checked only once an operator follows, so parentheses can still
            // return a plain value, as in "(a + 1) * 2".
            Cond(left, position);
            Next();
            const int rightPosition = Peek().Position;
            left = TDAWhereExpression::NewBinary(op, left, Cond(AndExpression(), rightPosition));
        }
    }
    // Binds tighter than or: "a = 1 or b = 2 and c = 3" becomes or(a = 1, and(b = 2, c = 3)).
    TDAWhereExpressionPtr AndExpression()
    {
        const int position = Peek().Position;
        auto left = NotExpression();
        while (IsKeyword(Peek(), "and")) {
            Cond(left, position);
            Next();
            const int rightPosition = Peek().Position;
            left = TDAWhereExpression::NewBinary(Op::dboAnd, left, Cond(NotExpression(), rightPosition));
        }
        return left;
    }
    TDAWhereExpressionPtr NotExpression()
    {
        // Each not counts toward nesting, because "not not not x" recurses once per not. The
        // operand must be a condition, so "not a" is refused.
        if (IsKeyword(Peek(), "not")) {
            TNest nest(*this, Peek().Position);
            Next();
            const int position = Peek().Position;
            return TDAWhereExpression::NewUnary(TDAUnaryOperator::duoNot, Cond(NotExpression(), position));
        }
        return Predicate();
    }

    // At most one comparison, like, between, in or is per predicate; there is no chaining. In "a =
    // b = c" the second "=" is left over and ParseAll reports it.
    TDAWhereExpressionPtr Predicate()
    {
        const int leftPosition = Peek().Position;
        auto left = Additive();
        const TToken& t = Peek();
        if (t.Kind == TTok::Symbol) {
            static const std::pair<const char*, Op> comparisons[] = {
                {"=", Op::dboEqual},          {"<>", Op::dboNotEqual},    {"!=", Op::dboNotEqual},
                {"<", Op::dboLess},           {"<=", Op::dboLessOrEqual}, {">", Op::dboGreater},
                {">=", Op::dboGreaterOrEqual}};
            for (const auto& [sym, op] : comparisons)
                if (t.Text == QLatin1String(sym)) {
                    Next();
                    Val(left, leftPosition);
                    return TDAWhereExpression::NewBinary(op, left, ValueOperand());
                }
            // Any other symbol, such as ")" or ",", ends the predicate, and the left value is
            // handed back to the caller unchanged.
            return left;
        }
        bool negated = false;
        // Not is taken here only when like, in or between follows; a not before anything else is
        // left for the callers to reject.
        if (IsKeyword(t, "not") &&
            (IsKeyword(Peek(1), "like") || IsKeyword(Peek(1), "in") || IsKeyword(Peek(1), "between"))) {
            Next();
            negated = true;
        }
        // Like and between are negated by wrapping them in a unary not. In instead uses its own
        // dboNotIn operator, and the printer turns both forms back into infix "not" text.
        auto negate = [negated](TDAWhereExpressionPtr e) {
            return negated ? TDAWhereExpression::NewUnary(TDAUnaryOperator::duoNot, std::move(e)) : e;
        };
        if (AcceptKeyword("like")) {
            Val(left, leftPosition);
            return negate(TDAWhereExpression::NewBinary(Op::dboLike, left, ValueOperand()));
        }
        if (AcceptKeyword("between")) {
            Val(left, leftPosition);
            auto low = ValueOperand();
            ExpectKeyword("and");
            auto high = ValueOperand();
            return negate(TDAWhereExpression::NewBetween(left, low, high));
        }
        if (AcceptKeyword("in")) {
            Val(left, leftPosition);
            return TDAWhereExpression::NewBinary(negated ? Op::dboNotIn : Op::dboIn, left, InTarget());
        }
        // "a is null" gives IsNull(a), and "a is not null" gives not(IsNull(a)). Anything other
        // than null after "is" is refused.
        if (AcceptKeyword("is")) {
            Val(left, leftPosition);
            const bool isNot = AcceptKeyword("not");
            ExpectKeyword("null");
            auto e = TDAWhereExpression::NewIsNull(left);
            return isNot ? TDAWhereExpression::NewUnary(TDAUnaryOperator::duoNot, e) : e;
        }
        return left;
    }

    // Parsed at the Additive level, so "a = 1 and b = 2" stops the right operand before "and". Val
    // then refuses any condition that arrives through parentheses.
    TDAWhereExpressionPtr ValueOperand()
    {
        const int position = Peek().Position;
        return Val(Additive(), position);
    }

    // The parentheses are required. Inside is either a sub-select or a non-empty comma list: "x in
    // (1, 2)" gives a List of two constants, and "x in ()" fails because ")" is not a value.
    TDAWhereExpressionPtr InTarget()
    {
        const int position = Peek().Position;
        ExpectSymbol("(");
        TNest nest(*this, position);
        if (IsKeyword(Peek(), "select")) {
            auto sub = SubSelectBody();
            ExpectSymbol(")");
            return sub;
        }
        std::vector<TDAWhereExpressionPtr> items;
        do
            items.push_back(ValueOperand());
        while (AcceptSymbol(","));
        ExpectSymbol(")");
        return TDAWhereExpression::NewList(std::move(items));
    }

    // After "(": select Column from LogicalTable [where condition]
    TDAWhereExpressionPtr SubSelectBody()
    {
        ExpectKeyword("select");
        QString qualifier;
        QString column = Name();
        if (AcceptSymbol(".")) {
            qualifier = column;
            column = Name();
        }
        ExpectKeyword("from");
        const int tablePosition = Peek().Position;
        const QString table = Name();
        // A column qualifier must name the same table, compared case-insensitively: "select t.c
        // from t" is accepted, while "select u.c from t" is reported at the table name.
        if (!qualifier.isEmpty() && qualifier.compare(table, Qt::CaseInsensitive) != 0)
            RefuseToken(tablePosition, table);
        TDAWhereExpressionPtr where;
        // The where part is optional, and when present it must be a condition, just like a whole
        // text.
        if (AcceptKeyword("where"))
            where = Condition();
        return TDAWhereExpression::NewSubSelect(table, column, where);
    }

    // Requires a non-reserved identifier that is not followed by "(". This means a call such as
    // "upper(a)" is refused at upper.
    QString Name()
    {
        const TToken& t = Peek();
        if (t.Kind != TTok::Ident || IsReserved(t.Text) || IsSymbol(Peek(1), "("))
            Unexpected();
        return Next().Text;
    }

    // Chains build to the left: "a - b - c" becomes sub(sub(a, b), c).
    TDAWhereExpressionPtr Additive()
    {
        const int position = Peek().Position;
        auto left = Multiplicative();
        for (;;) {
            Op op;
            if (IsSymbol(Peek(), "+"))
                op = Op::dboAddition;
            else if (IsSymbol(Peek(), "-"))
                op = Op::dboSubtraction;
            else
                return left;
            // Arithmetic operands must be values, so "(a = 1) + 2" is refused at the parenthesis.
            Val(left, position);
            Next();
            const int rightPosition = Peek().Position;
            left = TDAWhereExpression::NewBinary(op, left, Val(Multiplicative(), rightPosition));
        }
    }
    TDAWhereExpressionPtr Multiplicative()
    {
        const int position = Peek().Position;
        auto left = Unary();
        for (;;) {
            Op op;
            if (IsSymbol(Peek(), "*"))
                op = Op::dboMultiply;
            else if (IsSymbol(Peek(), "/"))
                op = Op::dboDivide;
            else
                return left;
            Val(left, position);
            Next();
            const int rightPosition = Peek().Position;
            left = TDAWhereExpression::NewBinary(op, left, Val(Unary(), rightPosition));
        }
    }
    TDAWhereExpressionPtr Unary()
    {
        // A minus directly before a number folds into a negative constant, so "-5" is a Constant
        // while "-x" is a unary minus. Each minus counts toward nesting because "- - - x"
        // recurses.
        if (IsSymbol(Peek(), "-")) {
            TNest nest(*this, Peek().Position);
            Next();
            if (Peek().Kind == TTok::Number)
                return NumberLiteral(Next(), true);
            const int position = Peek().Position;
            return TDAWhereExpression::NewUnary(TDAUnaryOperator::duoMinus, Val(Unary(), position));
        }
        return Primary();
    }

    // Text without '.' that fits int becomes datInteger; text that fits 64 bits becomes
    // datLargeInt; anything else becomes datDecimal. "3000000000" gives datLargeInt, and a
    // 20-digit integer fails toLongLong and becomes a decimal. The sign is added before parsing,
    // so "-2147483648" still fits int.
    static TDAWhereExpressionPtr NumberLiteral(const TToken& t, bool negative)
    {
        const QString text = negative ? u'-' + t.Text : t.Text;
        if (!t.Text.contains(u'.')) {
            bool ok = false;
            const qlonglong v = text.toLongLong(&ok);
            if (ok) {
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    return TDAWhereExpression::NewConstant(Variant(int(v)), TDADataType::datInteger);
                return TDAWhereExpression::NewConstant(Variant(v), TDADataType::datLargeInt);
            }
        }
        rtl::Decimal d;
        // If even the decimal parse refuses the text, the token itself is reported.
        if (!rtl::Decimal::TryParse(text, d))
            RefuseToken(t.Position, t.Text);
        return TDAWhereExpression::NewConstant(rtl::VarFromDecimal(d), TDADataType::datDecimal);
    }

    TDAWhereExpressionPtr Primary()
    {
        const TToken t = Peek();
        switch (t.Kind) {
        case TTok::Number:
            Next();
            return NumberLiteral(t, false);
        case TTok::String:
            Next();
            return TDAWhereExpression::NewConstant(Variant(t.Text), TDADataType::datString);
        case TTok::Param:
            Next();
            return TDAWhereExpression::NewParameter(t.Text);
        case TTok::Ident: {
            // Null is checked before Name because Name refuses reserved words.
            if (AcceptKeyword("null"))
                return TDAWhereExpression::NewNull();
            const QString first = Name();
            // At most one dot: "t.c" is a qualified field and the qualifier becomes TableName.
            if (AcceptSymbol("."))
                return TDAWhereExpression::NewField(first, Name());
            return TDAWhereExpression::NewField(QString(), first);
        }
        case TTok::Symbol:
            if (t.Text == u"(") {
                // The inner part may be a sub-select or any expression, condition or value. So "(a
                // + 1) * 2" and "(a = 1 or b = 2) and c = 3" both parse, and the caller checks
                // which kind it needs.
                TNest nest(*this, t.Position);
                Next();
                auto e = IsKeyword(Peek(), "select") ? SubSelectBody() : Expression();
                ExpectSymbol(")");
                return e;
            }
            Unexpected();
        case TTok::End:
            Unexpected();
        }
        Unexpected();
    }

    std::vector<TToken> m_tokens;
    // Index of the next token to read; Next keeps it at or before the End token.
    std::size_t m_pos = 0;
    // How many TNest guards are currently alive.
    int m_nesting = 0;
};

// ---- Printer ------------------------------------------------------------------------

enum TLevel { lvOr = 1, lvAnd, lvNot, lvPredicate, lvAdd, lvMul, lvUnary, lvPrimary };

// Returns a node's precedence on the same ladder the parser climbs, where a higher level binds
// tighter. Wrap compares this level with the minimum a slot requires.
int LevelOf(const TDAWhereExpression& e)
{
    switch (e.Kind) {
    case K::Binary:
        switch (e.BinaryOperator) {
        case Op::dboOr:
        case Op::dboXor:
            return lvOr;
        case Op::dboAnd:
            return lvAnd;
        case Op::dboAddition:
        case Op::dboSubtraction:
            return lvAdd;
        case Op::dboMultiply:
        case Op::dboDivide:
            return lvMul;
        default:
            return lvPredicate;
        }
    case K::Unary:
        if (e.UnaryOperator == TDAUnaryOperator::duoMinus)
            return lvUnary;
        // A not over like, between or is-null prints as infix text ("a not like b"), so it ranks
        // as a predicate, not as a prefix not.
        if (!e.Items.empty() && e.Items[0] &&
            ((e.Items[0]->Kind == K::Binary && e.Items[0]->BinaryOperator == Op::dboLike) ||
             e.Items[0]->Kind == K::Between || e.Items[0]->Kind == K::IsNull))
            return lvPredicate; // a not like b, a not between .., a is not null
        return lvNot;
    case K::Between:
    case K::IsNull:
        return lvPredicate;
    // A negative constant prints with a leading '-', so it ranks as unary. For example, "a * -5"
    // then needs no parentheses, because the right slot of * asks for lvUnary.
    case K::Constant: {
        const QString s = WhereLiteral(e.Value);
        return s.startsWith(u'-') ? lvUnary : lvPrimary;
    }
    default:
        return lvPrimary;
    }
}

// Logical operators, like and in are spelled out here; comparisons and arithmetic take their text
// from BinaryOperatorText, trimmed of surrounding spaces.
QString OperatorWord(Op op)
{
    switch (op) {
    case Op::dboAnd:
        return QStringLiteral("and");
    case Op::dboOr:
        return QStringLiteral("or");
    case Op::dboXor:
        return QStringLiteral("xor");
    case Op::dboLike:
        return QStringLiteral("like");
    case Op::dboIn:
        return QStringLiteral("in");
    case Op::dboNotIn:
        return QStringLiteral("not in");
    default:
        return BinaryOperatorText(op).trimmed();
    }
}

QString Print(const TDAWhereExpressionPtr& e, int minLevel);

// A missing child prints as "null". Parentheses are added when the node ranks below the slot's
// minimum: an or inside the right side of an and (minimum lvNot) prints as "(a = 1 or b = 2)".
QString Wrap(const TDAWhereExpressionPtr& e, int minLevel)
{
    if (!e)
        return QStringLiteral("null");
    QString s = Print(e, minLevel);
    if (LevelOf(*e) < minLevel)
        s = u'(' + s + u')';
    return s;
}

QString Print(const TDAWhereExpressionPtr& e, int)
{
    // Returns an empty pointer for a child the node does not have, which Wrap then prints as
    // "null" instead of reading out of range.
    auto item = [&e](std::size_t i) { return i < e->Items.size() ? e->Items[i] : TDAWhereExpressionPtr(); };
    switch (e->Kind) {
    case K::Field:
        return e->TableName.isEmpty() ? e->FieldName : e->TableName + u'.' + e->FieldName;
    case K::Constant:
        return WhereLiteral(e->Value);
    case K::Null:
        return QStringLiteral("null");
    case K::Parameter:
        return u':' + e->FieldName;
    case K::List: {
        QStringList parts;
        for (const auto& i : e->Items)
            parts << Wrap(i, lvAdd);
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    case K::SubSelect: {
        QString s = QStringLiteral("(select ") + e->FieldName + QStringLiteral(" from ") + e->TableName;
        if (item(0))
            s += QStringLiteral(" where ") + Wrap(item(0), lvOr);
        return s + u')';
    }
    case K::Between:
        return Wrap(item(0), lvAdd) + QStringLiteral(" between ") + Wrap(item(1), lvAdd) +
               QStringLiteral(" and ") + Wrap(item(2), lvAdd);
    case K::IsNull:
        return Wrap(item(0), lvAdd) + QStringLiteral(" is null");
    case K::Unary: {
        const auto operand = item(0);
        if (e->UnaryOperator == TDAUnaryOperator::duoMinus) {
            const QString s = Wrap(operand, lvUnary);
            // The space keeps minus over a negative constant from printing as "--", which the
            // tokenizer refuses as a comment opener.
            if (s.startsWith(u'-'))
                return QStringLiteral("- ") + s;
            // "-5" would read back as the constant -5, not as minus over 5.
            if (operand && operand->Kind == K::Constant && !s.isEmpty() && s[0].isDigit())
                return QStringLiteral("-(") + s + u')';
            return u'-' + s;
        }
        // These three restore the infix forms the parser built from "not like", "not between" and
        // "is not null".
        if (operand && operand->Kind == K::Binary && operand->BinaryOperator == Op::dboLike)
            return Wrap(operand->Items[0], lvAdd) + QStringLiteral(" not like ") +
                   Wrap(operand->Items[1], lvAdd);
        if (operand && operand->Kind == K::Between)
            return Wrap(operand->Items[0], lvAdd) + QStringLiteral(" not between ") +
                   Wrap(operand->Items[1], lvAdd) + QStringLiteral(" and ") + Wrap(operand->Items[2], lvAdd);
        if (operand && operand->Kind == K::IsNull)
            return Wrap(operand->Items[0], lvAdd) + QStringLiteral(" is not null");
        // The operand slot is lvNot, so "not (a = 1 and b = 2)" keeps its parentheses while "not a
        // = 1" needs none.
        return QStringLiteral("not ") + Wrap(operand, lvNot);
    }
    case K::Binary: {
        const Op op = e->BinaryOperator;
        const QString word = OperatorWord(op);
        // List and SubSelect print their own parentheses. Any other target is wrapped, so a
        // parameter prints as "in (:p)", which reads back as a one-item list.
        if (op == Op::dboIn || op == Op::dboNotIn) {
            const auto right = item(1);
            QString target;
            if (right && (right->Kind == K::List || right->Kind == K::SubSelect))
                target = Print(right, lvPrimary);
            else
                target = u'(' + Wrap(right, lvAdd) + u')';
            return Wrap(item(0), lvAdd) + u' ' + word + u' ' + target;
        }
        const int level = LevelOf(*e);
        // Operands of a comparison are values; chains go to the left.
        const int leftLevel = level == lvPredicate ? lvAdd : level;
        // The right side sits one level higher, so sub(a, sub(b, c)) prints "a - (b - c)" while
        // sub(sub(a, b), c) prints "a - b - c".
        const int rightLevel = level == lvPredicate ? lvAdd : level + 1;
        return Wrap(item(0), leftLevel) + u' ' + word + u' ' + Wrap(item(1), rightLevel);
    }
    }
    // Reached only for a kind that the switch above does not name.
    return QString();
}

// ---- Binary encoding ----------------------------------------------------------------

enum TValueTag : quint8 {
    // These numbers are written into the encoded bytes and read back by TReader and TTreeScan, so
    // each tag must keep its value.
    vtNull = 0,
    vtBoolean = 1,
    vtInt32 = 2,
    vtInt64 = 3,
    vtDouble = 4,
    vtString = 5,
    vtDateTime = 6,
    vtCurrency = 7,
    vtDecimal = 8,
    vtEmpty = 9,
};
// The first byte of every encoding; the version byte follows it.
constexpr char EncodingMagic = 'W';
constexpr quint8 EncodingVersion = 1;
// Marks an absent tree or child. It lies above every kind value, so a kind check refuses it where
// a child is required.
constexpr quint8 NoNode = 0xFF;

// Writes preorder: a kind byte, that kind's own fields, then its children in order. Child counts
// follow from the kind, except for List, which writes a count, and SubSelect, which writes a 0/1
// where flag.
class TWriter
{
public:
    QByteArray Bytes;
    void U8(quint8 v) { Bytes.append(char(v)); }
    // Always little-endian, whatever the host's byte order.
    void U32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        Bytes.append(b, 4);
    }
    void I64(qint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        Bytes.append(b, 8);
    }
    // A 32-bit byte length followed by the UTF-8 bytes, with no terminator.
    void Str(const QString& s)
    {
        const QByteArray u = s.toUtf8();
        U32(quint32(u.size()));
        Bytes.append(u);
    }
    // Empty and null have their own tags. Small integer types go as 32 bits, and UInt goes as 64
    // bits because it can exceed the int range. Types not handled below are refused.
    void Value(const Variant& v)
    {
        if (rtl::VarIsEmpty(v))
            return U8(vtEmpty);
        if (rtl::VarIsNull(v))
            return U8(vtNull);
        switch (v.typeId()) {
        case QMetaType::Bool:
            U8(vtBoolean);
            return U8(v.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::UShort:
            U8(vtInt32);
            // The signed int's bit pattern is stored; TReader casts it back through qint32.
            return U32(quint32(v.toInt()));
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            U8(vtInt64);
            return I64(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float: {
            U8(vtDouble);
            const double d = v.toDouble();
            quint64 raw;
            // The raw IEEE bits are copied, so the exact double, NaN included, comes back
            // unchanged.
            std::memcpy(&raw, &d, sizeof raw);
            return I64(qint64(raw));
        }
        case QMetaType::QString:
            U8(vtString);
            return Str(v.toString());
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            U8(vtDateTime);
            // A QDate is widened through VarToDateTime, then written as text with milliseconds,
            // which TReader parses with the same pattern.
            return Str(rtl::VarToDateTime(v).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")));
        default:
            break;
        }
        if (v.typeId() == qMetaTypeId<rtl::Currency>()) {
            U8(vtCurrency);
            // Currency travels as its raw 64-bit value and decimal as its text, so neither passes
            // through double.
            return I64(v.value<rtl::Currency>().Raw());
        }
        if (v.typeId() == qMetaTypeId<rtl::Decimal>()) {
            U8(vtDecimal);
            return Str(v.value<rtl::Decimal>().ToString());
        }
        Refuse(QStringLiteral("条件中的值无法编码: %1").arg(rtl::VarTypeAsText(v)));
    }
    void Node(const TDAWhereExpressionPtr& e)
    {
        if (!e)
            return U8(NoNode);
        U8(quint8(e->Kind));
        switch (e->Kind) {
        case K::Field:
            Str(e->TableName);
            Str(e->FieldName);
            break;
        case K::Constant:
            U8(quint8(e->DataType));
            Value(e->Value);
            break;
        case K::Null:
            break;
        case K::Parameter:
            Str(e->FieldName);
            break;
        case K::List:
            U32(quint32(e->Items.size()));
            break;
        case K::Unary:
            U8(quint8(e->UnaryOperator));
            break;
        case K::Binary:
            U8(quint8(e->BinaryOperator));
            break;
        case K::Between:
        case K::IsNull:
            break;
        case K::SubSelect:
            Str(e->TableName);
            Str(e->FieldName);
            // The flag tells the reader whether one child, the where condition, follows.
            U8(e->Items.empty() ? 0 : 1);
            break;
        }
        // Children follow the node's own fields; a null child is written as NoNode.
        for (const auto& i : e->Items)
            Node(i);
    }
};

// Reads an encoded tree's structure without building anything: its size, node count, depth
// and an upper estimate of the memory its nodes would take are checked here, so input over
// a bound is refused before a single node is allocated.
class TTreeScan
{
public:
    // The node limit is capped at WhereMaxNodes. A limit of zero or less refuses any tree that has
    // a node.
    TTreeScan(const QByteArray& bytes, int maxNodes = WhereMaxNodes)
        : m_bytes(bytes), m_maxNodes(std::min(maxNodes, WhereMaxNodes))
    {
    }

    // The nodes counted by Check().
    int NodeCount() const { return m_nodes; }

    // The order matters: raw size is checked first, then the memory budget is derived from that
    // size, then magic and version are read. A NoNode right after the header is an empty tree.
    // Every byte must be consumed.
    void Check()
    {
        if (m_bytes.size() > WhereTreeMaxBytes)
            Refuse(QStringLiteral("条件数据过大: %1 字节(最多 %2 字节)")
                       .arg(m_bytes.size())
                       .arg(WhereTreeMaxBytes));
        m_budget = WhereTreeMemoryBudget(m_bytes.size());
        if (U8() != quint8(EncodingMagic))
            Malformed(0);
        if (U8() != EncodingVersion)
            Malformed(1);
        // Guards the direct byte read below, so an input that ends right after the header is
        // reported as truncated.
        Need(1);
        if (quint8(m_bytes[m_pos]) == NoNode)
            ++m_pos;
        else
            Nodes();
        if (m_pos != m_bytes.size())
            Malformed(m_pos);
    }

    // What a node costs when built: the node and its shared-pointer control block, one slot
    // per child, and the UTF-16 copy of each text. Null nodes are one shared node.
    static constexpr std::size_t kNodeBytes = sizeof(TDAWhereExpression) + 32;
    static constexpr std::size_t kSlotBytes = sizeof(TDAWhereExpressionPtr);
    static constexpr std::size_t kTextBytes = 32; // a text's header, before its characters

private:
    [[noreturn]] void Truncated() const { Refuse(QStringLiteral("条件数据不完整")); }
    [[noreturn]] void Malformed(qsizetype at) const
    {
        Refuse(QStringLiteral("条件数据第 %1 字节处无效").arg(at + 1));
    }
    // Compares against the bytes that remain instead of adding n to m_pos, so a huge length cannot
    // overflow the sum.
    void Need(qsizetype n) const
    {
        if (n > m_bytes.size() - m_pos)
            Truncated();
    }
    quint8 U8()
    {
        Need(1);
        return quint8(m_bytes[m_pos++]);
    }
    quint32 U32()
    {
        Need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    void Skip(qsizetype n)
    {
        Need(n);
        m_pos += n;
    }
    // Checks that the bytes are present and skips them. Only non-empty texts are charged: a
    // 10-byte text costs 32 + 20 = 52 bytes of budget.
    void Str()
    {
        const quint32 n = U32();
        Skip(qsizetype(n));
        if (n > 0)
            Spend(kTextBytes + 2 * std::size_t(n)); // a UTF-8 byte is at most one UTF-16 unit
    }
    // Costs add up over the whole tree, and the scan is refused as soon as the total passes the
    // budget derived from the input size.
    void Spend(std::size_t bytes)
    {
        m_memory += bytes;
        if (m_memory > m_budget)
            Refuse(QStringLiteral("条件数据展开后过大: 超过 %1 字节(收到 %2 字节)")
                       .arg(m_budget)
                       .arg(m_bytes.size()));
    }
    // Accepts the same tags as TReader::Value but does not parse contents; date and decimal texts
    // are checked only when TReader reads them.
    void Value()
    {
        const qsizetype at = m_pos;
        switch (U8()) {
        case vtNull:
        case vtEmpty:
            break;
        case vtBoolean:
            if (U8() > 1)
                Malformed(at + 1);
            break;
        case vtInt32:
            Skip(4);
            break;
        case vtInt64:
        case vtDouble:
        case vtCurrency:
            Skip(8);
            break;
        case vtString:
        case vtDateTime:
            Str();
            break;
        case vtDecimal:
            Str();
            Spend(kNodeBytes); // a decimal may live outside the variant
            break;
        default:
            Malformed(at);
        }
    }
    // The nodes of a whole tree, depth first, without recursion: open holds how many
    // children are still to come at each level above the node being read.
    void Nodes()
    {
        std::vector<quint32> open;
        bool sharedNull = false;
        for (;;) {
            // open.size() counts the levels above this node, so the root is at depth 1, the same
            // convention WhereDepth uses.
            if (open.size() + 1 > std::size_t(WhereMaxDepth))
                Refuse(QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth));
            if (++m_nodes > m_maxNodes)
                Refuse(QStringLiteral("条件节点过多(最多 %1 个)").arg(std::max(m_maxNodes, 0)));
            const qsizetype at = m_pos;
            const quint8 kind = U8();
            if (kind > quint8(K::SubSelect)) // a missing child (NoNode) included
                Malformed(at);
            quint32 children = 0;
            switch (K(kind)) {
            case K::Field:
                Str();
                Str();
                break;
            case K::Constant: {
                const qsizetype typeAt = m_pos;
                // Any data type above datBlob is refused.
                if (U8() > quint8(TDADataType::datBlob))
                    Malformed(typeAt);
                Value();
                break;
            }
            case K::Null:
                break;
            case K::Parameter:
                Str();
                break;
            case K::List:
                children = U32();
                // Each item takes at least one byte: a larger count cannot be honest.
                if (qsizetype(children) > m_bytes.size() - m_pos)
                    Truncated();
                break;
            case K::Unary: {
                const qsizetype opAt = m_pos;
                if (U8() > quint8(TDAUnaryOperator::duoMinus))
                    Malformed(opAt);
                children = 1;
                break;
            }
            case K::Binary: {
                const qsizetype opAt = m_pos;
                if (U8() > quint8(Op::dboNotIn))
                    Malformed(opAt);
                children = 2;
                break;
            }
            case K::Between:
                children = 3;
                break;
            case K::IsNull:
                children = 1;
                break;
            case K::SubSelect: {
                Str();
                Str();
                const qsizetype flagAt = m_pos;
                const quint8 hasWhere = U8();
                if (hasWhere > 1)
                    Malformed(flagAt);
                children = hasWhere;
                break;
            }
            }
            // Only the first Null is charged, matching TReader, which shares one Null node per
            // tree.
            if (K(kind) != K::Null || !sharedNull)
                Spend(kNodeBytes + children * kSlotBytes);
            sharedNull = sharedNull || K(kind) == K::Null;
            // A node with children pushes its count, and the next loop pass reads its first child.
            if (children > 0) {
                open.push_back(children);
                continue;
            }
            // After a leaf, finished parents are closed. A Binary pushes 2; its first leaf leaves
            // 1, and its second leaf leaves 0, so it is popped. An empty List has no children and
            // is handled like a leaf.
            while (!open.empty() && --open.back() == 0)
                open.pop_back();
            // Returns once the root is complete; Check then refuses any bytes left over.
            if (open.empty())
                return;
        }
    }

    // Only a reference is held, so the scan must not outlive the array it reads.
    const QByteArray& m_bytes;
    const int m_maxNodes;
    qsizetype m_pos = 0;
    int m_nodes = 0;
    std::size_t m_memory = 0;
    std::size_t m_budget = 0;
};

// Builds nodes recursively in the order TWriter wrote them. It relies on TTreeScan for the bounds
// on count and memory, but still checks every tag, operator and length it reads.
class TReader
{
public:
    explicit TReader(const QByteArray& bytes) : m_bytes(bytes) {}

    // Call after the bytes passed a TTreeScan.
    TDAWhereExpressionPtr ReadAll()
    {
        if (U8() != quint8(EncodingMagic))
            Malformed(0);
        const quint8 version = U8();
        if (version != EncodingVersion)
            Malformed(1);
        // The root starts at depth 1. A NoNode root returns an empty pointer, meaning an empty
        // clause.
        auto e = Node(1);
        if (m_pos != m_bytes.size())
            Malformed(m_pos);
        return e;
    }

private:
    [[noreturn]] void Truncated() const { Refuse(QStringLiteral("条件数据不完整")); }
    [[noreturn]] void Malformed(qsizetype at) const
    {
        Refuse(QStringLiteral("条件数据第 %1 字节处无效").arg(at + 1));
    }
    void Need(qsizetype n) const
    {
        if (n > m_bytes.size() - m_pos)
            Truncated();
    }
    quint8 U8()
    {
        Need(1);
        return quint8(m_bytes[m_pos++]);
    }
    quint32 U32()
    {
        Need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    qint64 I64()
    {
        Need(8);
        const qint64 v = qFromLittleEndian<qint64>(m_bytes.constData() + m_pos);
        m_pos += 8;
        return v;
    }
    QString Str()
    {
        const quint32 n = U32();
        Need(qsizetype(n));
        const QString s = QString::fromUtf8(m_bytes.constData() + m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return s;
    }
    Variant Value()
    {
        const qsizetype at = m_pos;
        switch (U8()) {
        case vtNull:
            return rtl::Null();
        case vtEmpty:
            return rtl::Unassigned();
        case vtBoolean: {
            const quint8 b = U8();
            if (b > 1)
                Malformed(at + 1);
            return Variant(b == 1);
        }
        case vtInt32:
            // Reinterprets the stored bits as signed, so 0xFFFFFFFF reads back as -1.
            return Variant(int(qint32(U32())));
        case vtInt64:
            return Variant(qlonglong(I64()));
        case vtDouble: {
            const quint64 raw = quint64(I64());
            double d;
            std::memcpy(&d, &raw, sizeof d);
            return Variant(d);
        }
        case vtString:
            return Variant(Str());
        case vtDateTime: {
            // Text that does not match the writer's pattern is refused at the value's tag.
            const QDateTime dt = QDateTime::fromString(Str(), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
            if (!dt.isValid())
                Malformed(at);
            return Variant(dt);
        }
        case vtCurrency:
            return rtl::VarFromCurrency(rtl::Currency::FromRaw(I64()));
        case vtDecimal: {
            rtl::Decimal d;
            if (!rtl::Decimal::TryParse(Str(), d))
                Malformed(at);
            return rtl::VarFromDecimal(d);
        }
        default:
            Malformed(at);
        }
    }
    TDAWhereExpressionPtr Node(int depth)
    {
        if (depth > WhereMaxDepth)
            Refuse(QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth));
        const qsizetype at = m_pos;
        const quint8 kind = U8();
        if (kind == NoNode)
            return nullptr;
        if (kind > quint8(K::SubSelect))
            Malformed(at);
        if (K(kind) == K::Null) {
            // Nodes are immutable: every Null of a tree is the same node.
            if (!m_null)
                m_null = TDAWhereExpression::NewNull();
            return m_null;
        }
        // A fresh node for each kind except Null, whose shared node was returned above.
        auto e = std::make_shared<TDAWhereExpression>();
        e->Kind = K(kind);
        std::size_t items = 0;
        switch (e->Kind) {
        case K::Field:
            e->TableName = Str();
            e->FieldName = Str();
            break;
        case K::Constant: {
            const qsizetype typeAt = m_pos;
            const quint8 type = U8();
            if (type > quint8(TDADataType::datBlob))
                Malformed(typeAt);
            e->DataType = TDADataType(type);
            e->Value = Value();
            break;
        }
        case K::Null:
            break;
        case K::Parameter:
            e->FieldName = Str();
            break;
        case K::List: {
            const quint32 n = U32();
            // Each item takes at least one byte: a larger count cannot be honest.
            if (qsizetype(n) > m_bytes.size() - m_pos)
                Truncated();
            items = n;
            break;
        }
        case K::Unary: {
            const qsizetype opAt = m_pos;
            const quint8 op = U8();
            if (op > quint8(TDAUnaryOperator::duoMinus))
                Malformed(opAt);
            e->UnaryOperator = TDAUnaryOperator(op);
            items = 1;
            break;
        }
        case K::Binary: {
            const qsizetype opAt = m_pos;
            const quint8 op = U8();
            if (op > quint8(Op::dboNotIn))
                Malformed(opAt);
            e->BinaryOperator = Op(op);
            items = 2;
            break;
        }
        case K::Between:
            items = 3;
            break;
        case K::IsNull:
            items = 1;
            break;
        case K::SubSelect: {
            e->TableName = Str();
            e->FieldName = Str();
            const qsizetype flagAt = m_pos;
            const quint8 hasWhere = U8();
            if (hasWhere > 1)
                Malformed(flagAt);
            items = hasWhere;
            break;
        }
        }
        // The count is already bounded by the remaining bytes, so this reservation cannot exceed
        // the input size.
        e->Items.reserve(items);
        for (std::size_t i = 0; i < items; ++i) {
            const qsizetype itemAt = m_pos;
            auto item = Node(depth + 1);
            if (!item) // only a whole clause may be empty
                Malformed(itemAt);
            e->Items.push_back(std::move(item));
        }
        return e;
    }

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    // Created lazily on the first Null and then returned for every later Null in the tree.
    TDAWhereExpressionPtr m_null;
};

} // namespace

TDAWhereExpressionPtr ParseWhereText(const QString& text)
{
    // Uses the global WhereMaxNodes as the word limit.
    return ParseWhereText(text, WhereMaxNodes);
}

TDAWhereExpressionPtr ParseWhereText(const QString& text, int maxNodes)
{
    // The length cap is applied before tokenizing, so oversized text is never scanned.
    if (text.size() > WhereTextMaxLength)
        Refuse(
            QStringLiteral("条件文本过长: %1 个字符(最多 %2 个)").arg(text.size()).arg(WhereTextMaxLength));
    // Text that is blank or only whitespace means no condition, and the result is an empty
    // pointer.
    if (rtl::Trim(text).isEmpty())
        return nullptr;
    TParser parser(text);
    // Each node needs at least one token, so a token count over the limit cannot fit. With
    // maxNodes 10, "a = 1 and b = 2 and c = 3" has 11 tokens and is refused before any parsing.
    if (parser.Words() > maxNodes)
        Refuse(QStringLiteral("条件文本过长: %1 个词(最多 %2 个)")
                   .arg(parser.Words())
                   .arg(std::max(maxNodes, 0)));
    auto e = parser.ParseAll();
    // TNest bounds only nesting. A left chain such as "a = 1 and b = 2 and ..." deepens the tree
    // by one level per "and" without any nesting, so depth is checked separately.
    if (WhereDepth(e) > WhereMaxDepth)
        Refuse(QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth));
    return e;
}

QString WhereToText(const TDAWhereExpressionPtr& expression)
{
    if (!expression)
        return QString();
    // Print recurses once per level, so depth is bounded before printing starts.
    if (WhereDepth(expression) > WhereMaxDepth)
        Refuse(QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth));
    // At lvOr no level ranks lower, so the top node never gets parentheses.
    return Print(expression, lvOr);
}

QString WhereClauseText(const TDAWhereClause& clause)
{
    // The tree is preferred when present; the stored text is used only when there is no tree.
    return clause.Expression() ? WhereToText(clause.Expression()) : clause.Text();
}

QString WhereLiteral(const Variant& value)
{
    // Produces literals in the parser's own grammar. Bool becomes 1 or 0, since the grammar has no
    // true or false.
    if (rtl::VarIsEmptyOrNull(value))
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Unsigned 64-bit values are converted as unsigned, so values above the largest qint64
        // keep their digits.
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            Refuse(QStringLiteral("条件中的值无法写成文本: %1").arg(d));
        // Plain digits: the grammar has no exponent.
        QString s = QString::number(d, 'f', 15);
        // Trims trailing zeros and then the dot, but only when a dot is present: 2.5 prints as
        // "2.500000000000000" and ends as "2.5", 3.0 ends as "3", and "100" keeps its zeros.
        while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
            s.chop(1);
        // Negative zero would print as "-0", so it is written as "0".
        return s == u"-0" ? QStringLiteral("0") : s;
    }
    case QMetaType::QString:
        return rtl::QuotedStr(value.toString());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // Dates are written as quoted text without milliseconds; the parser reads them back as
        // string constants.
        return rtl::QuotedStr(rtl::VarToDateTime(value).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    default:
        break;
    }
    if (value.typeId() == qMetaTypeId<rtl::Currency>())
        return rtl::Decimal(value.value<rtl::Currency>()).ToString();
    if (value.typeId() == qMetaTypeId<rtl::Decimal>())
        return value.value<rtl::Decimal>().ToString();
    Refuse(QStringLiteral("条件中的值无法写成文本: %1").arg(rtl::VarTypeAsText(value)));
}

QByteArray EncodeWhere(const TDAWhereExpressionPtr& expression)
{
    // TWriter::Node recurses once per level, so depth is bounded before writing starts.
    if (WhereDepth(expression) > WhereMaxDepth)
        Refuse(QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth));
    TWriter w;
    w.U8(quint8(EncodingMagic));
    w.U8(EncodingVersion);
    w.Node(expression);
    // A tree the decoder would refuse is refused here, before it is sent.
    TTreeScan(w.Bytes).Check();
    return w.Bytes;
}

TDAWhereExpressionPtr DecodeWhere(const QByteArray& bytes)
{
    // The scan runs first so that nothing is allocated for input it would refuse.
    TTreeScan(bytes).Check();
    return TReader(bytes).ReadAll();
}

// Lets several decodes share one node budget: each call may use at most what is left and subtracts
// what it used. An empty tree counts zero nodes and always passes.
TDAWhereExpressionPtr DecodeWhere(const QByteArray& bytes, int& nodeBudget)
{
    TTreeScan scan(bytes, nodeBudget);
    scan.Check();
    nodeBudget -= scan.NodeCount();
    return TReader(bytes).ReadAll();
}

int WhereNodeBudget(qint64 maxDecodedBytes)
{
    // The byte allowance divided by WhereNodeCost, then clamped between WhereMinNodeBudget and
    // WhereMaxNodes.
    return int(
        std::clamp(maxDecodedBytes / WhereNodeCost, qint64(WhereMinNodeBudget), qint64(WhereMaxNodes)));
}

std::size_t WhereTreeMemoryBudget(qsizetype encodedBytes)
{
    // A fixed base plus an allowance per encoded byte; a negative size counts as zero.
    return WhereTreeMemoryBase + WhereTreeMemoryPerByte * std::size_t(std::max<qsizetype>(encodedBytes, 0));
}

// Uses an explicit stack instead of recursion, so very deep trees cannot exhaust the call stack.
// Null children are skipped, and a node reached twice is counted twice. For example, and(a = 1, b
// = 2) has 7 nodes.
int WhereNodeCount(const TDAWhereExpressionPtr& expression)
{
    int nodes = 0;
    std::vector<const TDAWhereExpression*> pending;
    if (expression)
        pending.push_back(expression.get());
    while (!pending.empty()) {
        const TDAWhereExpression* e = pending.back();
        pending.pop_back();
        ++nodes;
        for (const auto& i : e->Items)
            if (i)
                pending.push_back(i.get());
    }
    return nodes;
}

// The root is at depth 1 and an empty pointer gives 0, so "a = 1" has depth 2. It uses an explicit
// stack for the same reason as WhereNodeCount.
int WhereDepth(const TDAWhereExpressionPtr& expression)
{
    int deepest = 0;
    std::vector<std::pair<const TDAWhereExpression*, int>> pending;
    if (expression)
        pending.emplace_back(expression.get(), 1);
    while (!pending.empty()) {
        const auto [e, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& i : e->Items)
            if (i)
                pending.emplace_back(i.get(), depth + 1);
    }
    return deepest;
}

} // namespace da
