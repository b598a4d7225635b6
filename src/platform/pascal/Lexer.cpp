#include "platform/pascal/Lexer.h"

#include <QHash>

namespace pascal {

namespace {
const QHash<QString, Tok>& keywords()
{
    static const QHash<QString, Tok> k = {
        {"and", Tok::KwAnd},
        {"array", Tok::KwArray},
        {"as", Tok::KwAs},
        {"begin", Tok::KwBegin},
        {"case", Tok::KwCase},
        {"class", Tok::KwClass},
        {"const", Tok::KwConst},
        {"constructor", Tok::KwConstructor},
        {"destructor", Tok::KwDestructor},
        {"div", Tok::KwDiv},
        {"do", Tok::KwDo},
        {"downto", Tok::KwDownto},
        {"else", Tok::KwElse},
        {"end", Tok::KwEnd},
        {"except", Tok::KwExcept},
        {"finally", Tok::KwFinally},
        {"for", Tok::KwFor},
        {"function", Tok::KwFunction},
        {"if", Tok::KwIf},
        {"implementation", Tok::KwImplementation},
        {"in", Tok::KwIn},
        {"inherited", Tok::KwInherited},
        {"interface", Tok::KwInterface},
        {"is", Tok::KwIs},
        {"mod", Tok::KwMod},
        {"nil", Tok::KwNil},
        {"not", Tok::KwNot},
        {"of", Tok::KwOf},
        {"or", Tok::KwOr},
        {"out", Tok::KwOut},
        {"procedure", Tok::KwProcedure},
        {"program", Tok::KwProgram},
        {"property", Tok::KwProperty},
        {"raise", Tok::KwRaise},
        {"record", Tok::KwRecord},
        {"repeat", Tok::KwRepeat},
        {"set", Tok::KwSet},
        {"shl", Tok::KwShl},
        {"shr", Tok::KwShr},
        {"then", Tok::KwThen},
        {"to", Tok::KwTo},
        {"try", Tok::KwTry},
        {"type", Tok::KwType},
        {"unit", Tok::KwUnit},
        {"until", Tok::KwUntil},
        {"uses", Tok::KwUses},
        {"var", Tok::KwVar},
        {"while", Tok::KwWhile},
        {"with", Tok::KwWith},
        {"xor", Tok::KwXor},
        {"string", Tok::KwString},
        {"file", Tok::KwFile},
        {"packed", Tok::KwPacked},
        {"label", Tok::KwLabel},
        {"goto", Tok::KwGoto},
        {"resourcestring", Tok::KwResourcestring},
        {"threadvar", Tok::KwThreadvar},
        {"initialization", Tok::KwInitialization},
        {"finalization", Tok::KwFinalization},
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

QString tokenName(Tok t)
{
    switch (t) {
    case Tok::Eof:
        return QStringLiteral("end of file");
    case Tok::Ident:
        return QStringLiteral("identifier");
    case Tok::IntLit:
    case Tok::FloatLit:
        return QStringLiteral("number");
    case Tok::StrLit:
        return QStringLiteral("string");
    case Tok::Plus:
        return "'+'";
    case Tok::Minus:
        return "'-'";
    case Tok::Star:
        return "'*'";
    case Tok::Slash:
        return "'/'";
    case Tok::Eq:
        return "'='";
    case Tok::NotEq:
        return "'<>'";
    case Tok::Less:
        return "'<'";
    case Tok::Greater:
        return "'>'";
    case Tok::LessEq:
        return "'<='";
    case Tok::GreaterEq:
        return "'>='";
    case Tok::Assign:
        return "':='";
    case Tok::LParen:
        return "'('";
    case Tok::RParen:
        return "')'";
    case Tok::LBracket:
        return "'['";
    case Tok::RBracket:
        return "']'";
    case Tok::Comma:
        return "','";
    case Tok::Semi:
        return "';'";
    case Tok::Colon:
        return "':'";
    case Tok::Dot:
        return "'.'";
    case Tok::DotDot:
        return "'..'";
    case Tok::Caret:
        return "'^'";
    case Tok::At:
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
        if (c.isNull() && m_pos >= m_src.size())
            return;
        if (c.isSpace() || c == QChar(0xFEFF) || c.isNull()) {
            advance();
        } else if (c == u'/' && at(1) == u'/') {
            while (m_pos < m_src.size() && at() != u'\n')
                advance();
        } else if (c == u'{') {
            int l = m_line, cl = m_col;
            while (m_pos < m_src.size() && at() != u'}')
                advance();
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
    if (at() == u'$') {
        advance();
        QString digits;
        while (at().isDigit() || (at().toLower() >= u'a' && at().toLower() <= u'f'))
            digits += at(), advance();
        bool ok = false;
        t.ival = qint64(digits.toULongLong(&ok, 16));
        if (!ok || digits.size() > 16)
            error(t.line, t.col, QStringLiteral("Invalid hexadecimal number"));
        t.kind = Tok::IntLit;
        return t;
    }
    while (at().isDigit())
        advance();
    bool isFloat = false;
    if (at() == u'.' && at(1).isDigit()) {
        isFloat = true;
        advance();
        while (at().isDigit())
            advance();
    }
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
        t.kind = Tok::FloatLit;
        t.fval = text.toDouble(&ok);
        if (!ok)
            error(t.line, t.col, QStringLiteral("Invalid number"));
    } else {
        t.kind = Tok::IntLit;
        t.ival = text.toLongLong(&ok);
        if (!ok) {
            // Integers beyond Int64 become reals, as the compiler does for constants.
            t.kind = Tok::FloatLit;
            t.fval = text.toDouble(&ok);
            if (!ok || text.size() > 400)
                error(t.line, t.col, QStringLiteral("Number too large"));
        }
    }
    return t;
}

Token Lexer::stringLit()
{
    Token t;
    t.kind = Tok::StrLit;
    t.line = m_line;
    t.col = m_col;
    QString s;
    for (;;) {
        if (at() == u'\'') {
            advance();
            for (;;) {
                if (m_pos >= m_src.size() || at() == u'\n') {
                    error(t.line, t.col, QStringLiteral("Unterminated string"));
                    break;
                }
                if (at() == u'\'') {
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
            auto it = keywords().constFind(t.text.toLower());
            t.kind = it == keywords().constEnd() ? Tok::Ident : it.value();
            if (t.text.size() > 255)
                error(t.line, t.col, QStringLiteral("Identifier too long"));
        } else if (c.isDigit() || (c == u'$' && at(1).isLetterOrNumber())) {
            t = number();
        } else if (c == u'\'' || c == u'#') {
            t = stringLit();
        } else {
            auto two = [&](QChar n) { return at(1) == n; };
            Tok k = Tok::Eof;
            int len = 1;
            switch (c.unicode()) {
            case '+':
                k = Tok::Plus;
                break;
            case '-':
                k = Tok::Minus;
                break;
            case '*':
                k = Tok::Star;
                break;
            case '/':
                k = Tok::Slash;
                break;
            case '=':
                k = Tok::Eq;
                break;
            case '<':
                k = two(u'>') ? (len = 2, Tok::NotEq) : two(u'=') ? (len = 2, Tok::LessEq) : Tok::Less;
                break;
            case '>':
                k = two(u'=') ? (len = 2, Tok::GreaterEq) : Tok::Greater;
                break;
            case ':':
                k = two(u'=') ? (len = 2, Tok::Assign) : Tok::Colon;
                break;
            case '(':
                k = Tok::LParen;
                break;
            case ')':
                k = Tok::RParen;
                break;
            case '[':
                k = Tok::LBracket;
                break;
            case ']':
                k = Tok::RBracket;
                break;
            case ',':
                k = Tok::Comma;
                break;
            case ';':
                k = Tok::Semi;
                break;
            case '.':
                k = two(u'.') ? (len = 2, Tok::DotDot) : two(u')') ? (len = 2, Tok::RBracket) : Tok::Dot;
                break;
            case '^':
                k = Tok::Caret;
                break;
            case '@':
                k = Tok::At;
                break;
            default:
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
