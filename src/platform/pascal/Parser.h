/*
 * Declares the parser that turns a lexer's token vector into the tree of a whole module, or of one
 * header, property, variable list, expression or type text supplied by the host. Parsing walks
 * m_toks with the cursor m_pos through cur, peek, accept and expect. The final token is a
 * sentinel: next never steps past it and peek clamps to it. Errors go into the caller's
 * SyntaxError vector, and ParseAbort unwinds to a recovery point. DepthGuard counts recursive
 * entries in m_depth, so deeply nested input fails at MaxDepth before it can exhaust the stack.
 */
#pragma once
// Recursive-descent parser for the script dialect and for the declaration texts of the host API.

#include "platform/pascal/Ast.h"
#include "platform/pascal/Diagnostics.h"

namespace pascal {

// Carries no data; it only unwinds the parser to the nearest recovery point, such as the catch in
// parseStatementList.
struct ParseAbort
{
};

class Parser
{
public:
    static constexpr int MaxDepth = 200;
    Parser(std::vector<Token> tokens, std::vector<SyntaxError>& errors);

    Module parseModule();
    // Host declaration texts: a routine header or a property declaration.
    std::unique_ptr<RoutineHeader> parseHeaderText();
    PropertyDecl parsePropertyText();
    std::vector<std::pair<QString, TypeExprP>> parseVarText(); // "Name: Type;"
    ExprP parseExpressionText();
    TypeExprP parseTypeText();

private:
    // declarations
    void parseDeclSection(std::vector<DeclP>& out, bool allowRoutines);
    void parseConstSection(std::vector<DeclP>& out);
    void parseTypeSection(std::vector<DeclP>& out);
    void parseVarSection(std::vector<DeclP>& out);
    DeclP parseRoutine();
    std::unique_ptr<RoutineHeader> parseHeader(bool inClass);
    void parseParams(std::vector<ParamDecl>& out);
    void parseDirectives(RoutineHeader& h, bool inClass);
    TypeExprP parseType();
    TypeExprP parseClassBody(int line, int col, bool isInterface);
    void parseRecordFields(TypeExpr& t);
    PropertyDecl parseProperty();
    // statements
    StmtP parseStatement();
    StmtP parseCompound();
    void parseStatementList(std::vector<StmtP>& out, TokenKind end1, TokenKind end2 = TokenKind::Eof);
    StmtP parseTry();
    StmtP parseCase();
    // expressions
    ExprP parseExpr();
    ExprP parseSimple();
    ExprP parseTerm();
    ExprP parseFactor();
    ExprP parsePostfix(ExprP e);
    ExprP parseSetCtor();
    void parseArgs(std::vector<ExprP>& out, TokenKind close);
    // The value of a typed constant or initialised variable: an expression or a
    // parenthesised array or record initialiser.
    ExprP parseInitValue();
    bool initListAhead() const;
    // Write/WriteLn arguments may carry ":width" and ":width:decimals".
    void parseWriteArgs(std::vector<ExprP>& out);

    const Token& cur() const { return m_toks[m_pos]; }
    // Clamped to the last token, so looking beyond the end keeps returning that token.
    const Token& peek(int k = 1) const { return m_toks[std::min<size_t>(m_pos + k, m_toks.size() - 1)]; }
    bool is(TokenKind t) const { return cur().kind == t; }
    bool accept(TokenKind t)
    {
        if (is(t)) {
            next();
            return true;
        }
        return false;
    }
    void next()
    {
        // Staying on the last token lets loops that test for Eof end even after a failed expect.
        if (m_pos + 1 < m_toks.size())
            ++m_pos;
    }
    void expect(TokenKind t);
    QString ident();
    bool isIdent(const char* word) const;
    [[noreturn]] void fail(const QString& msg);
    [[noreturn]] void failAt(const Token& t, const QString& msg);
    void syncTo(std::initializer_list<TokenKind> stops);
    struct DepthGuard
    {
        Parser& p;
        explicit DepthGuard(Parser& pp) : p(pp)
        {
            // The counter is restored here because a constructor that throws never runs its
            // destructor.
            if (++p.m_depth > MaxDepth) {
                --p.m_depth;
                p.fail(QStringLiteral("Nesting too deep"));
            }
        }
        ~DepthGuard() { --p.m_depth; }
    };

    std::vector<Token> m_toks;
    size_t m_pos = 0;
    int m_depth = 0;
    // Owned by the caller, which must keep it alive as long as the parser.
    std::vector<SyntaxError>& m_errors;
};

} // namespace pascal
