// Splits a script or a declaration text into tokens.
#include "platform/pascal/Lexer.h"

#include <QHash>

namespace pascal {

namespace {
// Turns source text into a token vector, tracking the line and column of each token and reporting
// problems through error at the position where the bad token or comment starts. tokenize skips
// blanks and the three comment forms, then uses the first character to choose between an
// identifier or keyword, a number, a string literal and a symbol; the list ends with an Eof token.
// Keywords are matched case-insensitively through one static table, which tokenName also searches
// in reverse to name a keyword in messages.
const QHash<QString, TokenKind>& keywords()
{
    static const QHash<QString, TokenKind> k = {
        {"and", TokenKind::KwAnd},
        {"array", TokenKind::KwArray},
        {"as", TokenKind::KwAs},
        {"begin", TokenKind::KwBegin},
        {"case", TokenKind::KwCase},
        {"class", TokenKind::KwClass},
        {"const", TokenKind::KwConst},
        {"constructor", TokenKind::KwConstructor},
        {"destructor", TokenKind::KwDestructor},
        {"div", TokenKind::KwDiv},
        {"do", TokenKind::KwDo},
        {"downto", TokenKind::KwDownto},
        {"else", TokenKind::KwElse},
        {"end", TokenKind::KwEnd},
        {"except", TokenKind::KwExcept},
        {"finally", TokenKind::KwFinally},
        {"for", TokenKind::KwFor},
        {"function", TokenKind::KwFunction},
        {"if", TokenKind::KwIf},
        {"implementation", TokenKind::KwImplementation},
        {"in", TokenKind::KwIn},
        {"inherited", TokenKind::KwInherited},
        {"interface", TokenKind::KwInterface},
        {"is", TokenKind::KwIs},
        {"mod", TokenKind::KwMod},
        {"nil", TokenKind::KwNil},
        {"not", TokenKind::KwNot},
        {"of", TokenKind::KwOf},
        {"or", TokenKind::KwOr},
        {"out", TokenKind::KwOut},
        {"procedure", TokenKind::KwProcedure},
        {"program", TokenKind::KwProgram},
        {"property", TokenKind::KwProperty},
        {"raise", TokenKind::KwRaise},
        {"record", TokenKind::KwRecord},
        {"repeat", TokenKind::KwRepeat},
        {"set", TokenKind::KwSet},
        {"shl", TokenKind::KwShl},
        {"shr", TokenKind::KwShr},
        {"then", TokenKind::KwThen},
        {"to", TokenKind::KwTo},
        {"try", TokenKind::KwTry},
        {"type", TokenKind::KwType},
        {"unit", TokenKind::KwUnit},
        {"until", TokenKind::KwUntil},
        {"uses", TokenKind::KwUses},
        {"var", TokenKind::KwVar},
        {"while", TokenKind::KwWhile},
        {"with", TokenKind::KwWith},
        {"xor", TokenKind::KwXor},
        {"string", TokenKind::KwString},
        {"file", TokenKind::KwFile},
        {"packed", TokenKind::KwPacked},
        {"label", TokenKind::KwLabel},
        {"goto", TokenKind::KwGoto},
        {"resourcestring", TokenKind::KwResourcestring},
        {"threadvar", TokenKind::KwThreadvar},
        {"initialization", TokenKind::KwInitialization},
        {"finalization", TokenKind::KwFinalization},
    };
    return k;
}
bool isIdStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isIdChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
} // namespace

// Fixed wording for literals and symbols; a keyword is named by searching the keyword table and
// shown in upper case and quotes, e.g. 'BEGIN'.
QString tokenName(TokenKind t)
{
    switch (t) {
    case TokenKind::Eof:
        return QStringLiteral("end of file");
    case TokenKind::Ident:
        return QStringLiteral("identifier");
    case TokenKind::IntLit:
    case TokenKind::FloatLit:
        return QStringLiteral("number");
    case TokenKind::StrLit:
        return QStringLiteral("string");
    case TokenKind::Plus:
        return "'+'";
    case TokenKind::Minus:
        return "'-'";
    case TokenKind::Star:
        return "'*'";
    case TokenKind::Slash:
        return "'/'";
    case TokenKind::Eq:
        return "'='";
    case TokenKind::NotEq:
        return "'<>'";
    case TokenKind::Less:
        return "'<'";
    case TokenKind::Greater:
        return "'>'";
    case TokenKind::LessEq:
        return "'<='";
    case TokenKind::GreaterEq:
        return "'>='";
    case TokenKind::Assign:
        return "':='";
    case TokenKind::LParen:
        return "'('";
    case TokenKind::RParen:
        return "')'";
    case TokenKind::LBracket:
        return "'['";
    case TokenKind::RBracket:
        return "']'";
    case TokenKind::Comma:
        return "','";
    case TokenKind::Semi:
        return "';'";
    case TokenKind::Colon:
        return "':'";
    case TokenKind::Dot:
        return "'.'";
    case TokenKind::DotDot:
        return "'..'";
    case TokenKind::Caret:
        return "'^'";
    case TokenKind::At:
        return "'@'";
    default:
        break;
    }
    for (auto it = keywords().begin(); it != keywords().end(); ++it)
        if (it.value() == t)
            return QLatin1Char('\'') + it.key().toUpper() + QLatin1Char('\'');
    return QStringLiteral("token");
}

Lexer::Lexer(const QString& source) : m_src(source) {}

// Moves one character forward, starting a new line after a newline; past the end it does nothing.
void Lexer::advance()
{
    if (m_pos < m_src.size()) {
        if (m_src[m_pos] == u'\n') {
            ++m_line;
            m_col = 1;
        } else {
            ++m_col;
        }
        ++m_pos;
    }
}

void Lexer::skipBlanks()
{
    for (;;) {
        QChar c = at();
        // at() yields a null character past the end, so a null only ends the scan when the
        // position really is at the end.
        if (c.isNull() && m_pos >= m_src.size())
            return;
        // The byte order mark U+FEFF and embedded null characters are skipped like whitespace.
        if (c.isSpace() || c == QChar(0xFEFF) || c.isNull()) {
            advance();
        } else if (c == u'/' && at(1) == u'/') {
            while (m_pos < m_src.size() && at() != u'\n')
                advance();
        } else if (c == u'{') {
            int l = m_line, cl = m_col;
            while (m_pos < m_src.size() && at() != u'}')
                advance();
            // An unterminated comment is reported at the position where the comment started.
            if (m_pos >= m_src.size())
                error(l, cl, QStringLiteral("Unterminated comment"));
            advance();
        } else if (c == u'(' && at(1) == u'*') {
            int l = m_line, cl = m_col;
            advance();
            advance();
            while (m_pos < m_src.size() && !(at() == u'*' && at(1) == u')'))
                advance();
            if (m_pos >= m_src.size())
                error(l, cl, QStringLiteral("Unterminated comment"));
            advance();
            advance();
        } else {
            return;
        }
    }
}

Token Lexer::number()
{
    Token t;
    t.line = m_line;
    t.col = m_col;
    int start = m_pos;
    // Hexadecimal literals begin with $; more than 16 digits or no digits at all are an error.
    if (at() == u'$') {
        advance();
        QString digits;
        while (at().isDigit() || (at().toLower() >= u'a' && at().toLower() <= u'f'))
            digits += at(), advance();
        bool ok = false;
        t.intValue = qint64(digits.toULongLong(&ok, 16));
        if (!ok || digits.size() > 16)
            error(t.line, t.col, QStringLiteral("Invalid hexadecimal number"));
        t.kind = TokenKind::IntLit;
        return t;
    }
    while (at().isDigit())
        advance();
    bool isFloat = false;
    // A dot starts a fraction only when a digit follows, so `1..5` lexes as an integer followed by
    // a range.
    if (at() == u'.' && at(1).isDigit()) {
        isFloat = true;
        advance();
        while (at().isDigit())
            advance();
    }
    // An exponent needs a digit after e, optionally after a sign; the two advances consume the e
    // and then the sign or first digit.
    if (at().toLower() == u'e' &&
        (at(1).isDigit() || ((at(1) == u'+' || at(1) == u'-') && at(2).isDigit()))) {
        isFloat = true;
        advance();
        advance();
        while (at().isDigit())
            advance();
    }
    const QString text = m_src.mid(start, m_pos - start);
    t.text = text;
    bool ok = false;
    if (isFloat) {
        t.kind = TokenKind::FloatLit;
        t.floatValue = text.toDouble(&ok);
        if (!ok)
            error(t.line, t.col, QStringLiteral("Invalid number"));
    } else {
        t.kind = TokenKind::IntLit;
        t.intValue = text.toLongLong(&ok);
        if (!ok) {
            // Integers beyond Int64 become reals, as the compiler does for constants.
            t.kind = TokenKind::FloatLit;
            t.floatValue = text.toDouble(&ok);
            // Texts longer than 400 characters are rejected even when they parse as a double.
            if (!ok || text.size() > 400)
                error(t.line, t.col, QStringLiteral("Number too large"));
        }
    }
    return t;
}

Token Lexer::stringLit()
{
    Token t;
    t.kind = TokenKind::StrLit;
    t.line = m_line;
    t.col = m_col;
    QString s;
    // A literal is a run of quoted parts and #codes joined together, e.g. 'ab'#13#10'c' gives one
    // string.
    for (;;) {
        if (at() == u'\'') {
            advance();
            for (;;) {
                // A string may not span lines; reaching a newline or the end of the text is an
                // error.
                if (m_pos >= m_src.size() || at() == u'\n') {
                    error(t.line, t.col, QStringLiteral("Unterminated string"));
                    break;
                }
                if (at() == u'\'') {
                    // A doubled quote inside a quoted part stands for one quote character.
                    if (at(1) == u'\'') {
                        s += u'\'';
                        advance();
                        advance();
                        continue;
                    }
                    advance();
                    break;
                }
                s += at();
                advance();
            }
        } else if (at() == u'#') {
            advance();
            // #$ gives a hexadecimal code; codes above 0xFFFF, or more than 6 digits, are an error
            // and become character 0.
            bool hex = at() == u'$';
            if (hex)
                advance();
            QString digits;
            while (hex ? (at().isDigit() || (at().toLower() >= u'a' && at().toLower() <= u'f'))
                       : at().isDigit())
                digits += at(), advance();
            bool ok = false;
            uint code = digits.toUInt(&ok, hex ? 16 : 10);
            if (!ok || code > 0xFFFF || digits.size() > 6) {
                error(t.line, t.col, QStringLiteral("Invalid character code"));
                code = 0;
            }
            s += QChar(char16_t(code));
        } else {
            break;
        }
        // Once the text exceeds MaxLiteralLength, the rest of the line is skipped so lexing
        // resumes on the next line.
        if (s.size() > MaxLiteralLength) {
            error(t.line, t.col, QStringLiteral("String literal too long"));
            while (m_pos < m_src.size() && at() != u'\n')
                advance();
            break;
        }
    }
    t.text = s;
    return t;
}

std::vector<Token> Lexer::tokenize()
{
    std::vector<Token> out;
    for (;;) {
        skipBlanks();
        Token t;
        t.line = m_line;
        t.col = m_col;
        // At the end of the text an Eof token carrying the final position is appended and the list
        // returned.
        if (m_pos >= m_src.size()) {
            out.push_back(t);
            return out;
        }
        QChar c = at();
        if (isIdStart(c)) {
            int start = m_pos;
            while (isIdChar(at()))
                advance();
            t.text = m_src.mid(start, m_pos - start);
            // Keyword lookup uses the lowercased text, while the token keeps the text as written.
            auto it = keywords().constFind(t.text.toLower());
            t.kind = it == keywords().constEnd() ? TokenKind::Ident : it.value();
            if (t.text.size() > 255)
                error(t.line, t.col, QStringLiteral("Identifier too long"));
        } else if (c.isDigit() || (c == u'$' && at(1).isLetterOrNumber())) {
            t = number();
        } else if (c == u'\'' || c == u'#') {
            t = stringLit();
        } else {
            auto two = [&](QChar n) { return at(1) == n; };
            TokenKind k = TokenKind::Eof;
            int len = 1;
            switch (c.unicode()) {
            case '+':
                k = TokenKind::Plus;
                break;
            case '-':
                k = TokenKind::Minus;
                break;
            case '*':
                k = TokenKind::Star;
                break;
            case '/':
                k = TokenKind::Slash;
                break;
            case '=':
                k = TokenKind::Eq;
                break;
            case '<':
                k = two(u'>')   ? (len = 2, TokenKind::NotEq)
                    : two(u'=') ? (len = 2, TokenKind::LessEq)
                                : TokenKind::Less;
                break;
            case '>':
                k = two(u'=') ? (len = 2, TokenKind::GreaterEq) : TokenKind::Greater;
                break;
            case ':':
                k = two(u'=') ? (len = 2, TokenKind::Assign) : TokenKind::Colon;
                break;
            case '(':
                k = TokenKind::LParen;
                break;
            case ')':
                k = TokenKind::RParen;
                break;
            case '[':
                k = TokenKind::LBracket;
                break;
            case ']':
                k = TokenKind::RBracket;
                break;
            case ',':
                k = TokenKind::Comma;
                break;
            case ';':
                k = TokenKind::Semi;
                break;
            case '.':
                // `.)` is read as a closing bracket.
                k = two(u'.')   ? (len = 2, TokenKind::DotDot)
                    : two(u')') ? (len = 2, TokenKind::RBracket)
                                : TokenKind::Dot;
                break;
            case '^':
                k = TokenKind::Caret;
                break;
            case '@':
                k = TokenKind::At;
                break;
            default:
                // An illegal character is reported and skipped without producing a token.
                error(t.line, t.col, QStringLiteral("Illegal character '%1'").arg(c));
                advance();
                continue;
            }
            for (int i = 0; i < len; ++i)
                advance();
            t.kind = k;
        }
        out.push_back(std::move(t));
    }
}

} // namespace pascal
