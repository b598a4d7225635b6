// Parser: statements and expressions.
#include "platform/pascal/Parser.h"

namespace pascal {

// Positioned at the begin keyword; the statements in between go through parseStatementList, so an
// error inside the block is recovered from there and the block still closes at its own end.
StmtP Parser::parseCompound()
{
    DepthGuard g(*this);
    auto s = std::make_unique<Stmt>(StmtKind::Compound, cur().line, cur().col);
    expect(TokenKind::KwBegin);
    parseStatementList(s->list, TokenKind::KwEnd);
    expect(TokenKind::KwEnd);
    return s;
}

// Parses statements separated by ';' until end1 or end2 (Eof means no second terminator), without
// consuming the terminator. The last statement needs no ';': in "begin a; b end" the check after b
// sees end and returns.
void Parser::parseStatementList(std::vector<StmtP>& out, TokenKind end1, TokenKind end2)
{
    for (;;) {
        // A trailing ';' before the terminator, as in "a; end", returns here without adding an
        // Empty statement.
        if (is(end1) || (end2 != TokenKind::Eof && is(end2)) || is(TokenKind::Eof))
            return;
        try {
            out.push_back(parseStatement());
            if (is(end1) || (end2 != TokenKind::Eof && is(end2)))
                return;
            if (!accept(TokenKind::Semi))
                fail(QStringLiteral("';' expected but %1 found").arg(tokenName(cur().kind)));
        } catch (const ParseAbort&) {
            // Skip to the end of the statement and go on, so later errors are reported too.
            int depth = 0;
            // depth counts begin, try, case and record opened inside the broken statement, so an
            // inner end is skipped rather than taken as this list's terminator; skipping stops at
            // a ';', end or terminator met at depth 0.
            while (!is(TokenKind::Eof)) {
                if (is(TokenKind::KwBegin) || is(TokenKind::KwTry) || is(TokenKind::KwCase) ||
                    is(TokenKind::KwRecord))
                    ++depth;
                else if (is(TokenKind::KwEnd)) {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (is(TokenKind::Semi) && depth == 0) {
                    break;
                } else if ((is(end1) || (end2 != TokenKind::Eof && is(end2))) && depth == 0) {
                    break;
                }
                // The broken statement ran into a routine declaration, so the list gives up and
                // its caller resumes at that keyword.
                if ((is(TokenKind::KwProcedure) || is(TokenKind::KwFunction)) && depth == 0)
                    return;
                next();
            }
            // At Eof nothing is left to resume. An end that belongs to an enclosing block, met
            // while this list waits for another terminator such as until or except, is left to the
            // enclosing list by rethrowing the ParseAbort.
            if (is(TokenKind::Eof) ||
                (m_depth > 0 && is(TokenKind::KwEnd) && end1 != TokenKind::KwEnd && end2 != TokenKind::KwEnd))
                throw;
            // Consumes the ';' that ended the broken statement, so the next pass starts at the
            // following statement.
            accept(TokenKind::Semi);
        }
    }
}

StmtP Parser::parseStatement()
{
    DepthGuard g(*this);
    const int l = cur().line, c = cur().col;
    switch (cur().kind) {
    // Tokens that can only follow a statement give an Empty statement without being consumed, as
    // in "begin ; end" or "if a then else b".
    case TokenKind::Semi:
    case TokenKind::KwEnd:
    case TokenKind::KwUntil:
    case TokenKind::KwExcept:
    case TokenKind::KwFinally:
    case TokenKind::KwElse:
        return std::make_unique<Stmt>(StmtKind::Empty, l, c);
    case TokenKind::KwBegin:
        return parseCompound();
    case TokenKind::KwIf: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::If, l, c);
        s->expr = parseExpr();
        expect(TokenKind::KwThen);
        s->body = parseStatement();
        // The innermost if takes the else: in "if a then if b then x else y" the nested
        // parseStatement sees else first.
        if (accept(TokenKind::KwElse))
            s->elseBody = parseStatement();
        return s;
    }
    case TokenKind::KwWhile: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::While, l, c);
        s->expr = parseExpr();
        expect(TokenKind::KwDo);
        s->body = parseStatement();
        return s;
    }
    case TokenKind::KwRepeat: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::Repeat, l, c);
        // The repeat body needs no begin because until closes its list.
        parseStatementList(s->list, TokenKind::KwUntil);
        expect(TokenKind::KwUntil);
        s->expr = parseExpr();
        return s;
    }
    case TokenKind::KwFor: {
        next();
        const Token& vt = cur();
        auto v = std::make_unique<Expr>(ExprKind::Name, vt.line, vt.col);
        v->name = ident();
        // "for x in coll" gives ForIn; otherwise the counting form "for i := a to b" or "downto"
        // follows.
        if (accept(TokenKind::KwIn)) {
            auto s = std::make_unique<Stmt>(StmtKind::ForIn, l, c);
            s->expr = std::move(v);
            s->value = parseExpr();
            expect(TokenKind::KwDo);
            s->body = parseStatement();
            return s;
        }
        auto s = std::make_unique<Stmt>(StmtKind::For, l, c);
        s->expr = std::move(v);
        expect(TokenKind::Assign);
        s->value = parseExpr();
        if (accept(TokenKind::KwDownto))
            s->downto = true;
        else
            expect(TokenKind::KwTo);
        s->limit = parseExpr();
        expect(TokenKind::KwDo);
        s->body = parseStatement();
        return s;
    }
    case TokenKind::KwCase:
        return parseCase();
    case TokenKind::KwTry:
        return parseTry();
    case TokenKind::KwRaise: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::Raise, l, c);
        // A raise followed directly by a statement end carries no expression.
        if (!is(TokenKind::Semi) && !is(TokenKind::KwEnd) && !is(TokenKind::KwElse) &&
            !is(TokenKind::KwExcept) && !is(TokenKind::KwFinally) && !is(TokenKind::KwUntil)) {
            s->expr = parseExpr();
            // The "at" operand is parsed so the syntax is accepted, but its value is not stored in
            // the tree.
            if (isIdent("at")) {
                next();
                parseExpr();
            }
        }
        return s;
    }
    case TokenKind::KwWith: {
        next();
        auto s = std::make_unique<Stmt>(StmtKind::With, l, c);
        do
            s->withObjects.push_back(parseExpr());
        while (accept(TokenKind::Comma));
        expect(TokenKind::KwDo);
        s->body = parseStatement();
        return s;
    }
    case TokenKind::KwGoto:
        // fail does not return, so this case never falls through.
        fail(QStringLiteral("GOTO is not supported"));
    default:
        break;
    }
    // Break and Continue are ordinary identifiers, recognised only when no '.', '(', ':=' or '['
    // follows, so "Break := 1" still parses as an assignment.
    if (is(TokenKind::Ident) && peek().kind != TokenKind::Dot && peek().kind != TokenKind::LParen &&
        peek().kind != TokenKind::Assign && peek().kind != TokenKind::LBracket) {
        const QString w = cur().text.toLower();
        if (w == "break" || w == "continue") {
            next();
            return std::make_unique<Stmt>(w == "break" ? StmtKind::Break : StmtKind::Continue, l, c);
        }
    }
    // parseFactor takes the postfix chain, so "a.b[1] := x" and "Obj.Run(1)" share this path.
    // Without ':=' the expression becomes a Call statement, even a bare name such as "Foo".
    ExprP target = parseFactor();
    if (accept(TokenKind::Assign)) {
        auto s = std::make_unique<Stmt>(StmtKind::Assign, l, c);
        s->expr = std::move(target);
        s->value = parseExpr();
        return s;
    }
    auto s = std::make_unique<Stmt>(StmtKind::Call, l, c);
    s->expr = std::move(target);
    return s;
}

// Branches are separated by ';', and a branch not followed by ';' ends the list, so the last
// branch may stand directly before else or end.
StmtP Parser::parseCase()
{
    auto s = std::make_unique<Stmt>(StmtKind::Case, cur().line, cur().col);
    expect(TokenKind::KwCase);
    s->expr = parseExpr();
    expect(TokenKind::KwOf);
    while (!is(TokenKind::KwElse) && !is(TokenKind::KwEnd) && !is(TokenKind::Eof)) {
        CaseBranch b;
        do {
            ExprP lo = parseExpr();
            // "1..5" becomes a Range label positioned at its low bound; "1, 3..5" gives two labels
            // on one branch.
            if (accept(TokenKind::DotDot)) {
                auto r = std::make_unique<Expr>(ExprKind::Range, lo->line, lo->col);
                r->left = std::move(lo);
                r->right = parseExpr();
                b.labels.push_back(std::move(r));
            } else {
                b.labels.push_back(std::move(lo));
            }
        } while (accept(TokenKind::Comma));
        expect(TokenKind::Colon);
        b.body = parseStatement();
        s->branches.push_back(std::move(b));
        if (!accept(TokenKind::Semi))
            break;
    }
    // The else part is a statement list up to end, held in a Compound; hasElse is set even when
    // that list is empty.
    if (accept(TokenKind::KwElse)) {
        auto e = std::make_unique<Stmt>(StmtKind::Compound, cur().line, cur().col);
        parseStatementList(e->list, TokenKind::KwEnd);
        s->elseBody = std::move(e);
        s->hasElse = true;
    }
    expect(TokenKind::KwEnd);
    return s;
}

// The protected statements form a Compound that ends at except or finally. A finally part is
// stored in elseBody of a TryFinally.
StmtP Parser::parseTry()
{
    const int l = cur().line, c = cur().col;
    expect(TokenKind::KwTry);
    auto body = std::make_unique<Stmt>(StmtKind::Compound, l, c);
    parseStatementList(body->list, TokenKind::KwExcept, TokenKind::KwFinally);
    if (accept(TokenKind::KwFinally)) {
        auto s = std::make_unique<Stmt>(StmtKind::TryFinally, l, c);
        s->body = std::move(body);
        auto fin = std::make_unique<Stmt>(StmtKind::Compound, cur().line, cur().col);
        parseStatementList(fin->list, TokenKind::KwEnd);
        s->elseBody = std::move(fin);
        expect(TokenKind::KwEnd);
        return s;
    }
    expect(TokenKind::KwExcept);
    auto s = std::make_unique<Stmt>(StmtKind::TryExcept, l, c);
    s->body = std::move(body);
    // "on E: EFoo do" sets both varName and className, while "on EFoo do" sets className only; a
    // handler not followed by ';' ends the handler list.
    if (is(TokenKind::Ident) && cur().text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
        while (isIdent("on")) {
            ExceptHandler h;
            h.line = cur().line;
            h.col = cur().col;
            next();
            QString first = ident();
            if (accept(TokenKind::Colon)) {
                h.varName = first;
                h.className = ident();
            } else {
                h.className = first;
            }
            expect(TokenKind::KwDo);
            h.body = parseStatement();
            s->handlers.push_back(std::move(h));
            if (!accept(TokenKind::Semi))
                break;
        }
        if (accept(TokenKind::KwElse)) {
            auto e = std::make_unique<Stmt>(StmtKind::Compound, cur().line, cur().col);
            parseStatementList(e->list, TokenKind::KwEnd);
            s->elseBody = std::move(e);
        }
    } else {
        // Without "on" handlers, the whole except part is one statement list held in elseBody.
        auto e = std::make_unique<Stmt>(StmtKind::Compound, cur().line, cur().col);
        parseStatementList(e->list, TokenKind::KwEnd);
        s->elseBody = std::move(e);
    }
    expect(TokenKind::KwEnd);
    return s;
}

// --- expressions ----------------------------------------------------------------------

ExprP Parser::parseExpr()
{
    // Relational operators bind loosest, then additive (parseSimple), then multiplicative
    // (parseTerm), then factors. "a + b * c = d" gives Binary(=, Binary(+, a, Binary(*, b, c)),
    // d), and "a < b < c" chains to the left.
    DepthGuard g(*this);
    ExprP left = parseSimple();
    for (;;) {
        TokenKind t = cur().kind;
        if (t == TokenKind::Eq || t == TokenKind::NotEq || t == TokenKind::Less || t == TokenKind::Greater ||
            t == TokenKind::LessEq || t == TokenKind::GreaterEq || t == TokenKind::KwIn ||
            t == TokenKind::KwIs) {
            auto e = std::make_unique<Expr>(ExprKind::Binary, cur().line, cur().col);
            e->operatorToken = t;
            next();
            e->left = std::move(left);
            e->right = parseSimple();
            left = std::move(e);
        } else {
            return left;
        }
    }
}

ExprP Parser::parseSimple()
{
    DepthGuard g(*this);
    ExprP left;
    // A leading sign covers the whole first term: "-a * b" becomes Unary(-, a * b).
    if (is(TokenKind::Plus) || is(TokenKind::Minus)) {
        auto e = std::make_unique<Expr>(ExprKind::Unary, cur().line, cur().col);
        e->operatorToken = cur().kind;
        next();
        e->left = parseTerm();
        left = std::move(e);
    } else {
        left = parseTerm();
    }
    while (is(TokenKind::Plus) || is(TokenKind::Minus) || is(TokenKind::KwOr) || is(TokenKind::KwXor)) {
        auto e = std::make_unique<Expr>(ExprKind::Binary, cur().line, cur().col);
        e->operatorToken = cur().kind;
        next();
        e->left = std::move(left);
        e->right = parseTerm();
        left = std::move(e);
    }
    return left;
}

ExprP Parser::parseTerm()
{
    // All operators on this level, including and, shl, shr and as, associate to the left: "a div b
    // * c" is (a div b) * c.
    ExprP left = parseFactor();
    while (is(TokenKind::Star) || is(TokenKind::Slash) || is(TokenKind::KwDiv) || is(TokenKind::KwMod) ||
           is(TokenKind::KwAnd) || is(TokenKind::KwShl) || is(TokenKind::KwShr) || is(TokenKind::KwAs)) {
        auto e = std::make_unique<Expr>(ExprKind::Binary, cur().line, cur().col);
        e->operatorToken = cur().kind;
        next();
        e->left = std::move(left);
        e->right = parseFactor();
        left = std::move(e);
    }
    return left;
}

void Parser::parseArgs(std::vector<ExprP>& out, TokenKind close)
{
    // An empty list such as "()" or "[]" is accepted here, and the closing token is always
    // consumed.
    if (accept(close))
        return;
    do
        out.push_back(parseExpr());
    while (accept(TokenKind::Comma));
    expect(close);
}

bool Parser::initListAhead() const
{
    // "(" starts an initialiser when its matching ")" ends the value: a parenthesised
    // expression goes on with an operator. A single "(x)" becomes x again when checked.
    int depth = 0;
    // Brackets of either kind share one counter. For "(1, 2);" the matching ')' is followed by
    // ';', giving true; for "(a + b) * 2;" it is followed by '*', giving false.
    for (size_t k = m_pos; k < m_toks.size(); ++k) {
        const TokenKind t = m_toks[k].kind;
        if (t == TokenKind::LParen || t == TokenKind::LBracket)
            ++depth;
        else if (t == TokenKind::RParen || t == TokenKind::RBracket) {
            if (--depth == 0) {
                const TokenKind after = k + 1 < m_toks.size() ? m_toks[k + 1].kind : TokenKind::Eof;
                return after == TokenKind::Semi || after == TokenKind::Comma || after == TokenKind::RParen;
            }
        } else if (t == TokenKind::Eof)
            return false;
    }
    return false;
}

ExprP Parser::parseInitValue()
{
    if (!is(TokenKind::LParen) || !initListAhead())
        return parseExpr();
    auto list = std::make_unique<Expr>(ExprKind::InitList, cur().line, cur().col);
    expect(TokenKind::LParen);
    // A name followed by ':' starts a record form such as "(X: 1; Y: 2)", with fields split by
    // ';'. Otherwise "(1, 2, 3)" lists array elements split by ','. Both forms recurse for nested
    // values.
    if (is(TokenKind::Ident) && peek().kind == TokenKind::Colon) {
        do {
            if (is(TokenKind::RParen))
                break; // a ";" before ")" is allowed
            auto field = std::make_unique<Expr>(ExprKind::InitField, cur().line, cur().col);
            field->name = ident();
            expect(TokenKind::Colon);
            field->left = parseInitValue();
            list->args.push_back(std::move(field));
        } while (accept(TokenKind::Semi));
    } else {
        do
            list->args.push_back(parseInitValue());
        while (accept(TokenKind::Comma));
    }
    expect(TokenKind::RParen);
    return list;
}

void Parser::parseWriteArgs(std::vector<ExprP>& out)
{
    if (accept(TokenKind::RParen))
        return;
    do {
        ExprP value = parseExpr();
        // "WriteLn(x:8:2)" becomes WriteLn(_WriteFormat(x, 8, 2)); next() consumes the first
        // colon.
        if (is(TokenKind::Colon)) {
            // X:W[:P] becomes the console's formatting routine, whose text is written
            auto call = std::make_unique<Expr>(ExprKind::Call, value->line, value->col);
            call->left = std::make_unique<Expr>(ExprKind::Name, value->line, value->col);
            call->left->name = QStringLiteral("_WriteFormat");
            call->hasArgs = true;
            call->args.push_back(std::move(value));
            next();
            call->args.push_back(parseExpr());
            if (accept(TokenKind::Colon))
                call->args.push_back(parseExpr());
            value = std::move(call);
        }
        out.push_back(std::move(value));
    } while (accept(TokenKind::Comma));
    expect(TokenKind::RParen);
}

ExprP Parser::parseSetCtor()
{
    auto e = std::make_unique<Expr>(ExprKind::SetCtor, cur().line, cur().col);
    expect(TokenKind::LBracket);
    // "[]" gives a SetCtor with no args, while "[1, 3..5]" gives the arg 1 and Range(3, 5).
    if (accept(TokenKind::RBracket))
        return e;
    do {
        ExprP lo = parseExpr();
        if (accept(TokenKind::DotDot)) {
            auto r = std::make_unique<Expr>(ExprKind::Range, lo->line, lo->col);
            r->left = std::move(lo);
            r->right = parseExpr();
            e->args.push_back(std::move(r));
        } else {
            e->args.push_back(std::move(lo));
        }
    } while (accept(TokenKind::Comma));
    expect(TokenKind::RBracket);
    return e;
}

// Every case except the literals, nil and the unary and @ forms goes on to parsePostfix. This lets
// "'abc'[1]" and "(obj as TFoo).Bar" chain postfix operators.
ExprP Parser::parseFactor()
{
    DepthGuard g(*this);
    const Token& t = cur();
    const int l = t.line, c = t.col;
    ExprP e;
    switch (t.kind) {
    case TokenKind::IntLit:
        e = std::make_unique<Expr>(ExprKind::IntLit, l, c);
        e->constValue = Value::Integer(t.intValue);
        next();
        return e;
    case TokenKind::FloatLit:
        e = std::make_unique<Expr>(ExprKind::FloatLit, l, c);
        e->constValue = Value::Real(t.floatValue);
        next();
        return e;
    case TokenKind::StrLit:
        e = std::make_unique<Expr>(ExprKind::StrLit, l, c);
        e->name = t.text;
        next();
        return parsePostfix(std::move(e));
    case TokenKind::KwNil:
        next();
        return std::make_unique<Expr>(ExprKind::Nil, l, c);
    case TokenKind::LParen:
        next();
        e = parseExpr();
        expect(TokenKind::RParen);
        return parsePostfix(std::move(e));
    // Handling the sign here allows "a * -b". Because not binds to one factor, "not a and b" is
    // Binary(and, Unary(not, a), b).
    case TokenKind::KwNot:
    case TokenKind::Minus:
    case TokenKind::Plus:
        e = std::make_unique<Expr>(ExprKind::Unary, l, c);
        e->operatorToken = t.kind;
        next();
        e->left = parseFactor();
        return e;
    case TokenKind::At:
        next();
        e = std::make_unique<Expr>(ExprKind::AddrOf, l, c);
        e->left = parseFactor();
        return e;
    case TokenKind::LBracket:
        return parseSetCtor();
    case TokenKind::KwInherited:
        next();
        e = std::make_unique<Expr>(ExprKind::Inherited, l, c);
        // A bare "inherited" has no name and no arguments.
        if (is(TokenKind::Ident)) {
            e->name = ident();
            if (accept(TokenKind::LParen)) {
                e->hasArgs = true;
                parseArgs(e->args, TokenKind::RParen);
            }
        }
        return parsePostfix(std::move(e));
    // Treating the keyword as a name lets "string(x)" take the call path in parsePostfix.
    case TokenKind::KwString: // string(x) cast
        next();
        e = std::make_unique<Expr>(ExprKind::Name, l, c);
        e->name = QStringLiteral("string");
        return parsePostfix(std::move(e));
    case TokenKind::Ident:
        e = std::make_unique<Expr>(ExprKind::Name, l, c);
        e->name = t.text;
        next();
        return parsePostfix(std::move(e));
    default:
        fail(QStringLiteral("Expression expected but %1 found").arg(tokenName(t.kind)));
    }
}

// Applies '.', call, index and '^' left to right in any mix, so "a.b[1]^.c(2)" nests each step
// around the one before. Each node is positioned at its postfix token.
ExprP Parser::parsePostfix(ExprP e)
{
    for (;;) {
        const int l = cur().line, c = cur().col;
        if (accept(TokenKind::Dot)) {
            auto m = std::make_unique<Expr>(ExprKind::Member, l, c);
            m->left = std::move(e);
            if (is(TokenKind::KwString) || is(TokenKind::KwClass) ||
                is(TokenKind::KwFile)) { // keyword-named members
                m->name = cur().text;
                next();
            } else {
                m->name = ident();
            }
            e = std::move(m);
        } else if (is(TokenKind::LParen)) {
            next();
            auto call = std::make_unique<Expr>(ExprKind::Call, l, c);
            // Only a plain Write or WriteLn name, in any letter case, gets ":width" parsing;
            // "Obj.Write(x:2)" goes through parseArgs instead.
            const bool write = e->kind == ExprKind::Name &&
                               (e->name.compare(QLatin1String("Write"), Qt::CaseInsensitive) == 0 ||
                                e->name.compare(QLatin1String("WriteLn"), Qt::CaseInsensitive) == 0);
            call->left = std::move(e);
            call->hasArgs = true;
            if (write)
                parseWriteArgs(call->args);
            else
                parseArgs(call->args, TokenKind::RParen);
            e = std::move(call);
        } else if (is(TokenKind::LBracket)) {
            next();
            auto ix = std::make_unique<Expr>(ExprKind::Index, l, c);
            ix->left = std::move(e);
            parseArgs(ix->args, TokenKind::RBracket);
            // parseArgs accepts "[]", so an empty index is rejected here.
            if (ix->args.empty())
                fail(QStringLiteral("Index expected"));
            e = std::move(ix);
        } else if (accept(TokenKind::Caret)) {
            auto d = std::make_unique<Expr>(ExprKind::Deref, l, c);
            d->left = std::move(e);
            e = std::move(d);
        } else {
            return e;
        }
    }
}

} // namespace pascal
