/*
 * Declares the token vocabulary of the script dialect and a lexer that turns a whole source text
 * into a vector of Token values for the parser. Each Token carries its kind, the line and column
 * where it starts, and whichever payload applies: text for identifiers and strings, intValue or
 * floatValue for numbers. The Lexer walks the source it holds with a position plus line and column
 * counters, and records each problem as a LexError that errors() returns after tokenize().
 */
#pragma once
// Tokens of the script dialect. Identifiers and keywords are case-insensitive.

#include <QString>
#include <vector>

namespace pascal {

enum class TokenKind : unsigned char {
    Eof,
    Ident,
    IntLit,
    FloatLit,
    StrLit,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    NotEq,
    Less,
    Greater,
    LessEq,
    GreaterEq,
    Assign,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semi,
    Colon,
    Dot,
    DotDot,
    Caret,
    At,
    // keywords
    KwAnd,
    KwArray,
    KwAs,
    KwBegin,
    KwCase,
    KwClass,
    KwConst,
    KwConstructor,
    KwDestructor,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwFinally,
    KwFor,
    KwFunction,
    KwIf,
    KwImplementation,
    KwIn,
    KwInherited,
    KwInterface,
    KwIs,
    KwMod,
    KwNil,
    KwNot,
    KwOf,
    KwOr,
    KwOut,
    KwProcedure,
    KwProgram,
    KwProperty,
    KwRaise,
    KwRecord,
    KwRepeat,
    KwSet,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTry,
    KwType,
    KwUnit,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwWith,
    KwXor,
    KwString,
    KwFile,
    KwPacked,
    KwLabel,
    KwGoto,
    KwResourcestring,
    KwThreadvar,
    KwInitialization,
    KwFinalization,
};

struct Token
{
    TokenKind kind = TokenKind::Eof;
    int line = 1;
    int col = 1;
    QString text; // identifier as written, or the decoded string literal
    qint64 intValue = 0;
    double floatValue = 0;
};

struct LexError
{
    int line, col;
    QString message;
};

// Splits the whole source at once; errors are collected and the bad characters skipped.
class Lexer
{
public:
    // 1 << 20 is 1,048,576 characters.
    static constexpr int MaxLiteralLength = 1 << 20;
    explicit Lexer(const QString& source);
    std::vector<Token> tokenize();
    const std::vector<LexError>& errors() const { return m_errors; }

private:
    void skipBlanks();
    Token number();
    Token stringLit();
    // Reads k characters past the cursor and yields QChar(0) beyond the end, so lookahead never
    // indexes out of range.
    QChar at(int k = 0) const { return m_pos + k < m_src.size() ? m_src[m_pos + k] : QChar(0); }
    void advance();
    void error(int line, int col, const QString& msg) { m_errors.push_back({line, col, msg}); }

    QString m_src;
    int m_pos = 0, m_line = 1, m_col = 1;
    std::vector<LexError> m_errors;
};

QString tokenName(TokenKind t);

} // namespace pascal
