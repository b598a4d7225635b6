/*
 * Parses a filter text once into a tree of TFilterNode and then tests records against that tree.
 * TParser is a recursive-descent parser that looks one token ahead in m_tok: Advance lexes the
 * next token, and each Parse level consumes the tokens it recognises. Field names are resolved to
 * field indexes against the table while parsing. In a field-versus-literal comparison, Unify
 * converts the literal to the field's type. Eval walks the tree for each record through
 * TFilterRecord, so the record's storage stays hidden from the filter.
 */
#include "platform/dataaccess/DAFilterExpr.h"
#include "platform/rtl/DateTime.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DAStorage.h"

#include <vector>

namespace da {

enum class TNodeKind { Or, And, Not, Compare, Like, IsNull, Field, Literal };
enum class TCmp { Eq, Ne, Lt, Gt, Le, Ge };

// Or, And, Compare and Like use both children; Not and IsNull use only a. Field nodes carry the
// field index and type, and Literal nodes carry the literal and its type. Eval uses type to choose
// between comparing texts and comparing values.
struct TFilterNode
{
    TNodeKind kind;
    TCmp cmp = TCmp::Eq;
    bool negate = false;
    // Field index in the table; it stays -1 on nodes that are not Field nodes.
    int field = -1;
    TDADataType type = TDADataType::datUnknown;
    Variant literal;
    QString numberText; // a number as written, for comparing with a text field
    std::unique_ptr<TFilterNode> a, b;
};

namespace {

// Reduces any signed difference to -1, 0 or 1.
int Sign(qint64 x)
{
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

struct TToken
{
    enum Kind { End, Ident, Str, Num, Op, LParen, RParen } kind = End;
    QString text;
    // Zero-based offset of the token's first character; Fail reports it plus one.
    int pos = 0;
};

// m_text is held by reference, so the parser must not outlive the text it was given; the
// constructor already lexes the first token, so a lexing error can be thrown from it.
class TParser
{
public:
    TParser(const QString& text, const TDADataTable& table) : m_text(text), m_table(table) { Advance(); }

    std::unique_ptr<TFilterNode> Parse()
    {
        auto n = ParseOr();
        if (m_tok.kind != TToken::End)
            Fail(QStringLiteral("unexpected '%1'").arg(m_tok.text));
        return n;
    }

private:
    [[noreturn]] void Fail(const QString& what) const
    {
        throw rtl::EDatabaseError(QStringLiteral("Filter expression error at position %1: %2 in \"%3\"")
                                      .arg(m_tok.pos + 1)
                                      .arg(what, m_text));
    }

    // Keywords are plain identifiers matched case-insensitively, so OR, Or and or all act as the
    // operator.
    bool IsWord(const char* w) const
    {
        return m_tok.kind == TToken::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // Skips whitespace, then classifies the token by its first character. The token start is
    // recorded before the end check, so the End token knows where the text ended.
    void Advance()
    {
        const QString& s = m_text;
        while (m_pos < s.size() && s[m_pos].isSpace())
            ++m_pos;
        m_tok = TToken();
        m_tok.pos = int(m_pos);
        if (m_pos >= s.size())
            return;
        const QChar c = s[m_pos];
        // Inside a string a doubled quote stands for one quote: 'O''Neil' gives the text O'Neil.
        if (c == QLatin1Char('\'')) {
            QString v;
            ++m_pos;
            for (;;) {
                if (m_pos >= s.size())
                    Fail(QStringLiteral("unterminated string"));
                if (s[m_pos] == QLatin1Char('\'')) {
                    if (m_pos + 1 < s.size() && s[m_pos + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                v += s[m_pos++];
            }
            m_tok.kind = TToken::Str;
            m_tok.text = v;
        } else if (c.isDigit() || ((c == QLatin1Char('.') || c == QLatin1Char('-')) && m_pos + 1 < s.size() &&
                                   (s[m_pos + 1].isDigit() || s[m_pos + 1] == QLatin1Char('.')))) {
            const qsizetype start = m_pos++;
            while (m_pos < s.size() && (s[m_pos].isDigit() || s[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_tok.kind = TToken::Num;
            m_tok.text = s.mid(start, m_pos - start);
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = s.indexOf(QLatin1Char(']'), m_pos);
            if (close < 0)
                Fail(QStringLiteral("missing ']'"));
            m_tok.kind = TToken::Ident;
            m_tok.text = s.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            m_bracketed = true;
            // Returns early so m_bracketed stays true for this token only; every other path resets
            // it at the end.
            return;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < s.size() && (s[m_pos].isLetterOrNumber() || s[m_pos] == QLatin1Char('_')))
                ++m_pos;
            m_tok.kind = TToken::Ident;
            m_tok.text = s.mid(start, m_pos - start);
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_tok.kind = c == QLatin1Char('(') ? TToken::LParen : TToken::RParen;
            m_tok.text = QString(c);
            ++m_pos;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            QString op(c);
            ++m_pos;
            // '<' may be followed by '=' or '>', and '>' by '='; '=' always stands alone, so "=="
            // becomes two tokens.
            if (m_pos < s.size() && c != QLatin1Char('=') &&
                (s[m_pos] == QLatin1Char('=') || (c == QLatin1Char('<') && s[m_pos] == QLatin1Char('>'))))
                op += s[m_pos++];
            m_tok.kind = TToken::Op;
            m_tok.text = op;
        } else {
            m_tok.text = QString(c);
            Fail(QStringLiteral("unexpected '%1'").arg(c));
        }
        m_bracketed = false;
    }

    // For a unary node such as Not, b stays null.
    std::unique_ptr<TFilterNode> Binary(TNodeKind k, std::unique_ptr<TFilterNode> a,
                                        std::unique_ptr<TFilterNode> b)
    {
        auto n = std::make_unique<TFilterNode>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // Precedence comes from this call chain: or calls and, and calls not, and not calls
    // comparison. Repeated operators build left-deep trees, so a or b or c is (a or b) or c.
    std::unique_ptr<TFilterNode> ParseOr()
    {
        auto n = ParseAnd();
        while (IsWord("or")) {
            Advance();
            n = Binary(TNodeKind::Or, std::move(n), ParseAnd());
        }
        return n;
    }

    std::unique_ptr<TFilterNode> ParseAnd()
    {
        auto n = ParseNot();
        while (IsWord("and")) {
            Advance();
            n = Binary(TNodeKind::And, std::move(n), ParseNot());
        }
        return n;
    }

    std::unique_ptr<TFilterNode> ParseNot()
    {
        if (IsWord("not")) {
            Advance();
            // Recurses, so "not not X = 1" nests two Not nodes.
            return Binary(TNodeKind::Not, ParseNot(), nullptr);
        }
        return ParseComparison();
    }

    // A bare operand is never a condition: X alone fails with "comparison expected", and so does X
    // followed by an operand.
    std::unique_ptr<TFilterNode> ParseComparison()
    {
        if (m_tok.kind == TToken::LParen) {
            Advance();
            auto n = ParseOr();
            if (m_tok.kind != TToken::RParen)
                Fail(QStringLiteral("missing ')'"));
            Advance();
            return n;
        }
        auto left = ParseOperand();
        if (m_tok.kind == TToken::Op) {
            static const std::pair<const char*, TCmp> ops[] = {{"=", TCmp::Eq},  {"<>", TCmp::Ne},
                                                               {"<", TCmp::Lt},  {">", TCmp::Gt},
                                                               {"<=", TCmp::Le}, {">=", TCmp::Ge}};
            TCmp cmp = TCmp::Eq;
            // Advance yields only these six operator texts, so every Op token finds its entry
            // here.
            for (const auto& [t, c] : ops)
                if (m_tok.text == QLatin1String(t))
                    cmp = c;
            Advance();
            auto n = Binary(TNodeKind::Compare, std::move(left), ParseOperand());
            n->cmp = cmp;
            // Unify runs after both operands exist, so the field may stand on either side of the
            // operator.
            Unify(*n);
            return n;
        }
        bool negate = false;
        // After an operand, "not" is accepted only as part of "not like", as in Name not like
        // 'A%'.
        if (IsWord("not")) {
            negate = true;
            Advance();
            if (!IsWord("like"))
                Fail(QStringLiteral("'like' expected"));
        }
        if (IsWord("like")) {
            Advance();
            auto n = Binary(TNodeKind::Like, std::move(left), ParseOperand());
            n->negate = negate;
            return n;
        }
        if (IsWord("is")) {
            Advance();
            auto n = Binary(TNodeKind::IsNull, std::move(left), nullptr);
            if (IsWord("not")) {
                n->negate = true;
                Advance();
            }
            if (!IsWord("null"))
                Fail(QStringLiteral("'null' expected"));
            Advance();
            return n;
        }
        Fail(QStringLiteral("comparison expected"));
    }

    // Builds one leaf and consumes its token. A number is tried as a 64-bit integer first, then as
    // a double: "42" becomes LargeInt 42 and "4.5" becomes Float 4.5.
    std::unique_ptr<TFilterNode> ParseOperand()
    {
        auto n = std::make_unique<TFilterNode>();
        if (m_tok.kind == TToken::Str) {
            n->kind = TNodeKind::Literal;
            n->literal = Variant(m_tok.text);
            n->type = TDADataType::datWideString;
        } else if (m_tok.kind == TToken::Num) {
            n->kind = TNodeKind::Literal;
            n->numberText = m_tok.text;
            bool ok = false;
            const qlonglong i = m_tok.text.toLongLong(&ok);
            if (ok) {
                n->literal = Variant(i);
                n->type = TDADataType::datLargeInt;
            } else {
                const double d = m_tok.text.toDouble(&ok);
                if (!ok)
                    Fail(QStringLiteral("bad number '%1'").arg(m_tok.text));
                n->literal = Variant(d);
                n->type = TDADataType::datFloat;
            }
        } else if (m_tok.kind == TToken::Ident && !m_bracketed &&
                   (IsWord("and") || IsWord("or") || IsWord("not") || IsWord("like"))) {
            Fail(QStringLiteral("operand expected"));
        } else if (m_tok.kind == TToken::Ident) {
            const TDAField* f = m_table.FindField(m_tok.text);
            if (!f)
                throw rtl::EDatabaseError(QStringLiteral("Field '%1' not found").arg(m_tok.text));
            n->kind = TNodeKind::Field;
            n->field = f->Index();
            n->type = f->DataType();
        } else {
            Fail(m_tok.kind == TToken::End ? QStringLiteral("operand expected at end")
                                           : QStringLiteral("operand expected"));
        }
        Advance();
        return n;
    }

    // A literal compared with a field takes the field's type, so the comparison is exact.
    void Unify(TFilterNode& n)
    {
        // Acts only when one side is a Field and the other a Literal. Two fields, or two literals,
        // keep their own types, and Eval then compares them with VarCompareValue if the types
        // differ. Coerce can throw for a literal that does not fit the field, such as Amount =
        // 'abc'.
        TFilterNode* f =
            n.a->kind == TNodeKind::Field ? n.a.get() : (n.b->kind == TNodeKind::Field ? n.b.get() : nullptr);
        TFilterNode* l = n.a->kind == TNodeKind::Literal
                             ? n.a.get()
                             : (n.b->kind == TNodeKind::Literal ? n.b.get() : nullptr);
        if (!f || !l)
            return;
        const TDAField* field = m_table.Fields(f->field);
        // OfficeID = 0301 on a text field means the text "0301", not the number 301.
        l->literal = field->Coerce(
            IsTextType(field->DataType()) && !l->numberText.isEmpty() ? Variant(l->numberText) : l->literal);
        l->type = field->DataType();
    }

    const QString& m_text;
    const TDADataTable& m_table;
    qsizetype m_pos = 0;
    bool m_bracketed = false;
    TToken m_tok;
};

bool Eval(const TFilterNode& n, const TFilterRecord& r, bool ci);

// A field reads the record's value and a literal returns its stored value.
Variant ValueOf(const TFilterNode& n, const TFilterRecord& r)
{
    return n.kind == TNodeKind::Field ? r.Value(n.field) : n.literal;
}

// Text fields are read without copying. Any other node is converted into tmp, which must stay
// alive as long as out is used. Returns false for Null or Empty, so the caller can treat the test
// as not matching.
bool TextOf(const TFilterNode& n, const TFilterRecord& r, QStringView& out, QString& tmp)
{
    if (n.kind == TNodeKind::Field && IsTextType(n.type))
        return r.Text(n.field, out);
    const Variant v = ValueOf(n, r);
    if (rtl::VarIsEmptyOrNull(v))
        return false;
    tmp = v.toString();
    out = tmp;
    return true;
}

bool Eval(const TFilterNode& n, const TFilterRecord& r, bool ci)
{
    switch (n.kind) {
    case TNodeKind::Or:
        return Eval(*n.a, r, ci) || Eval(*n.b, r, ci);
    case TNodeKind::And:
        return Eval(*n.a, r, ci) && Eval(*n.b, r, ci);
    case TNodeKind::Not:
        return !Eval(*n.a, r, ci);
    case TNodeKind::IsNull:
        // XOR with negate: "is not null" inverts the plain test.
        return rtl::VarIsEmptyOrNull(ValueOf(*n.a, r)) != n.negate;
    case TNodeKind::Like: {
        QStringView text, pattern;
        QString t1, t2;
        // A Null on either side makes both "like" and "not like" false, so Null never matches
        // either of them.
        if (!TextOf(*n.a, r, text, t1) || !TextOf(*n.b, r, pattern, t2))
            return false;
        return LikeMatch(text, pattern, ci) != n.negate;
    }
    case TNodeKind::Compare: {
        int c = 0;
        // Two text types compare as text, honouring the filter's case setting. Mixed or non-text
        // types compare as values.
        if (IsTextType(n.a->type) && IsTextType(n.b->type)) {
            QStringView x, y;
            QString t1, t2;
            if (!TextOf(*n.a, r, x, t1) || !TextOf(*n.b, r, y, t2))
                return false;
            c = x.compare(y, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        } else {
            const Variant x = ValueOf(*n.a, r), y = ValueOf(*n.b, r);
            // A Null operand fails every operator, including <>.
            if (rtl::VarIsEmptyOrNull(x) || rtl::VarIsEmptyOrNull(y))
                return false;
            // Field-literal pairs share a type after Unify and go through CompareValues; the
            // remaining pairs fall back to VarCompareValue.
            c = n.a->type == n.b->type ? CompareValues(n.a->type, x, y) : int(rtl::VarCompareValue(x, y));
        }
        switch (n.cmp) {
        case TCmp::Eq:
            return c == 0;
        case TCmp::Ne:
            return c != 0;
        case TCmp::Lt:
            return c < 0;
        case TCmp::Gt:
            return c > 0;
        case TCmp::Le:
            return c <= 0;
        case TCmp::Ge:
            return c >= 0;
        }
        return false;
    }
    // Field and Literal nodes are not conditions on their own; they evaluate to false.
    case TNodeKind::Field:
    case TNodeKind::Literal:
        break;
    }
    return false;
}

// Case folding applies only when the match is case-insensitive.
inline QChar Fold(QChar c, bool ci)
{
    return ci ? c.toCaseFolded() : c;
}

} // namespace

// A greedy match that can backtrack. starP remembers the pattern index after the last %, and starT
// the text position that % began absorbing. On a mismatch the % takes one more character and
// matching retries. For text "abcb" and pattern "%cb", starT moves 0→1→2, 'c' matches at 2 and 'b'
// at 3, and the match succeeds. No escape exists for % or _.
bool LikeMatch(QStringView text, QStringView pattern, bool ci)
{
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('_') || Fold(pattern[p], ci) == Fold(text[t], ci))) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing % signs may match nothing, so "ab" matches "ab%".
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

// Null sorts before any value: (Null, 5) gives -1 and (Null, Null) gives 0. Text always compares
// case-sensitively here, whatever the filter's setting. Booleans compare as integers, so false <
// true. LargeUInt compares unsigned, so values above the signed 64-bit maximum keep their order.
// Date-times compare as wall-clock milliseconds and blobs byte by byte.
int CompareValues(TDADataType type, const Variant& a, const Variant& b)
{
    const bool na = rtl::VarIsEmptyOrNull(a), nb = rtl::VarIsEmptyOrNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (IsTextType(type))
        return Sign(QString::compare(a.toString(), b.toString(), Qt::CaseSensitive));
    if (IsIntegerType(type) || type == TDADataType::datBoolean) {
        if (type == TDADataType::datLargeUInt) {
            const quint64 x = a.toULongLong(), y = b.toULongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    switch (type) {
    case TDADataType::datFloat:
    case TDADataType::datSingleFloat: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TDADataType::datCurrency: {
        const auto x = a.value<rtl::Currency>(), y = b.value<rtl::Currency>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TDADataType::datDecimal: {
        const auto o = a.value<rtl::Decimal>() <=> b.value<rtl::Decimal>();
        return o < 0 ? -1 : (o > 0 ? 1 : 0);
    }
    case TDADataType::datDateTime: {
        const qint64 x = rtl::DateTimeToWallClockMs(a.toDateTime()),
                     y = rtl::DateTimeToWallClockMs(b.toDateTime());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TDADataType::datBlob:
        return Sign(qint64(a.toByteArray().compare(b.toByteArray())));
    default:
        return int(rtl::VarCompareValue(a, b));
    }
}

// Parses at once, so a syntax error or unknown field is thrown from the constructor and no filter
// object is created.
TDAFilterExpr::TDAFilterExpr(const QString& text, const TDADataTable& table, bool caseInsensitive)
    : m_caseInsensitive(caseInsensitive)
{
    m_root = TParser(text, table).Parse();
}

TDAFilterExpr::~TDAFilterExpr() = default;
TDAFilterExpr::TDAFilterExpr(TDAFilterExpr&&) noexcept = default;
TDAFilterExpr& TDAFilterExpr::operator=(TDAFilterExpr&&) noexcept = default;

// Evaluates the tree built by the constructor against one record.
bool TDAFilterExpr::Matches(const TFilterRecord& record) const
{
    return Eval(*m_root, record, m_caseInsensitive);
}

} // namespace da
