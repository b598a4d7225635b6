#include "platform/pascal/Parser.h"

namespace pascal {

StmtP Parser::parseCompound()
{
    DepthGuard g(*this);
    auto s = std::make_unique<Stmt>(SK::Compound, cur().line, cur().col);
    expect(Tok::KwBegin);
    parseStatementList(s->list, Tok::KwEnd);
    expect(Tok::KwEnd);
    return s;
}

void Parser::parseStatementList(std::vector<StmtP>& out, Tok end1, Tok end2)
{
    for (;;) {
        if (is(end1) || (end2 != Tok::Eof && is(end2)) || is(Tok::Eof))
            return;
        try {
            out.push_back(parseStatement());
            if (is(end1) || (end2 != Tok::Eof && is(end2)))
                return;
            if (!accept(Tok::Semi))
                fail(QStringLiteral("';' expected but %1 found").arg(tokenName(cur().kind)));
        } catch (const ParseAbort&) {
            // Skip to the end of the statement and go on, so later errors are reported too.
            int depth = 0;
            while (!is(Tok::Eof)) {
                if (is(Tok::KwBegin) || is(Tok::KwTry) || is(Tok::KwCase) || is(Tok::KwRecord))
                    ++depth;
                else if (is(Tok::KwEnd)) {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (is(Tok::Semi) && depth == 0) {
                    break;
                } else if ((is(end1) || (end2 != Tok::Eof && is(end2))) && depth == 0) {
                    break;
                }
                if ((is(Tok::KwProcedure) || is(Tok::KwFunction)) && depth == 0)
                    return;
                next();
            }
            if (is(Tok::Eof) || (m_depth > 0 && is(Tok::KwEnd) && end1 != Tok::KwEnd && end2 != Tok::KwEnd))
                throw;
            accept(Tok::Semi);
        }
    }
}

StmtP Parser::parseStatement()
{
    DepthGuard g(*this);
    const int l = cur().line, c = cur().col;
    switch (cur().kind) {
    case Tok::Semi:
    case Tok::KwEnd:
    case Tok::KwUntil:
    case Tok::KwExcept:
    case Tok::KwFinally:
    case Tok::KwElse:
        return std::make_unique<Stmt>(SK::Empty, l, c);
    case Tok::KwBegin:
        return parseCompound();
    case Tok::KwIf: {
        next();
        auto s = std::make_unique<Stmt>(SK::If, l, c);
        s->a = parseExpr();
        expect(Tok::KwThen);
        s->s1 = parseStatement();
        if (accept(Tok::KwElse))
            s->s2 = parseStatement();
        return s;
    }
    case Tok::KwWhile: {
        next();
        auto s = std::make_unique<Stmt>(SK::While, l, c);
        s->a = parseExpr();
        expect(Tok::KwDo);
        s->s1 = parseStatement();
        return s;
    }
    case Tok::KwRepeat: {
        next();
        auto s = std::make_unique<Stmt>(SK::Repeat, l, c);
        parseStatementList(s->list, Tok::KwUntil);
        expect(Tok::KwUntil);
        s->a = parseExpr();
        return s;
    }
    case Tok::KwFor: {
        next();
        const Token& vt = cur();
        auto v = std::make_unique<Expr>(EK::Name, vt.line, vt.col);
        v->name = ident();
        if (accept(Tok::KwIn)) {
            auto s = std::make_unique<Stmt>(SK::ForIn, l, c);
            s->a = std::move(v);
            s->b = parseExpr();
            expect(Tok::KwDo);
            s->s1 = parseStatement();
            return s;
        }
        auto s = std::make_unique<Stmt>(SK::For, l, c);
        s->a = std::move(v);
        expect(Tok::Assign);
        s->b = parseExpr();
        if (accept(Tok::KwDownto))
            s->downto = true;
        else
            expect(Tok::KwTo);
        s->c = parseExpr();
        expect(Tok::KwDo);
        s->s1 = parseStatement();
        return s;
    }
    case Tok::KwCase:
        return parseCase();
    case Tok::KwTry:
        return parseTry();
    case Tok::KwRaise: {
        next();
        auto s = std::make_unique<Stmt>(SK::Raise, l, c);
        if (!is(Tok::Semi) && !is(Tok::KwEnd) && !is(Tok::KwElse) && !is(Tok::KwExcept) &&
            !is(Tok::KwFinally) && !is(Tok::KwUntil)) {
            s->a = parseExpr();
            if (isIdent("at")) {
                next();
                parseExpr();
            }
        }
        return s;
    }
    case Tok::KwWith: {
        next();
        auto s = std::make_unique<Stmt>(SK::With, l, c);
        do
            s->withObjects.push_back(parseExpr());
        while (accept(Tok::Comma));
        expect(Tok::KwDo);
        s->s1 = parseStatement();
        return s;
    }
    case Tok::KwGoto:
        fail(QStringLiteral("GOTO is not supported"));
    default:
        break;
    }
    if (is(Tok::Ident) && peek().kind != Tok::Dot && peek().kind != Tok::LParen &&
        peek().kind != Tok::Assign && peek().kind != Tok::LBracket) {
        const QString w = cur().text.toLower();
        if (w == "break" || w == "continue") {
            next();
            return std::make_unique<Stmt>(w == "break" ? SK::Break : SK::Continue, l, c);
        }
    }
    ExprP target = parseFactor();
    if (accept(Tok::Assign)) {
        auto s = std::make_unique<Stmt>(SK::Assign, l, c);
        s->a = std::move(target);
        s->b = parseExpr();
        return s;
    }
    auto s = std::make_unique<Stmt>(SK::Call, l, c);
    s->a = std::move(target);
    return s;
}

StmtP Parser::parseCase()
{
    auto s = std::make_unique<Stmt>(SK::Case, cur().line, cur().col);
    expect(Tok::KwCase);
    s->a = parseExpr();
    expect(Tok::KwOf);
    while (!is(Tok::KwElse) && !is(Tok::KwEnd) && !is(Tok::Eof)) {
        CaseBranch b;
        do {
            ExprP lo = parseExpr();
            if (accept(Tok::DotDot)) {
                auto r = std::make_unique<Expr>(EK::Range, lo->line, lo->col);
                r->a = std::move(lo);
                r->b = parseExpr();
                b.labels.push_back(std::move(r));
            } else {
                b.labels.push_back(std::move(lo));
            }
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        b.body = parseStatement();
        s->branches.push_back(std::move(b));
        if (!accept(Tok::Semi))
            break;
    }
    if (accept(Tok::KwElse)) {
        auto e = std::make_unique<Stmt>(SK::Compound, cur().line, cur().col);
        parseStatementList(e->list, Tok::KwEnd);
        s->s2 = std::move(e);
        s->hasElse = true;
    }
    expect(Tok::KwEnd);
    return s;
}

StmtP Parser::parseTry()
{
    const int l = cur().line, c = cur().col;
    expect(Tok::KwTry);
    auto body = std::make_unique<Stmt>(SK::Compound, l, c);
    parseStatementList(body->list, Tok::KwExcept, Tok::KwFinally);
    if (accept(Tok::KwFinally)) {
        auto s = std::make_unique<Stmt>(SK::TryFinally, l, c);
        s->s1 = std::move(body);
        auto fin = std::make_unique<Stmt>(SK::Compound, cur().line, cur().col);
        parseStatementList(fin->list, Tok::KwEnd);
        s->s2 = std::move(fin);
        expect(Tok::KwEnd);
        return s;
    }
    expect(Tok::KwExcept);
    auto s = std::make_unique<Stmt>(SK::TryExcept, l, c);
    s->s1 = std::move(body);
    if (is(Tok::Ident) && cur().text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
        while (isIdent("on")) {
            ExceptHandler h;
            h.line = cur().line;
            h.col = cur().col;
            next();
            QString first = ident();
            if (accept(Tok::Colon)) {
                h.varName = first;
                h.className = ident();
            } else {
                h.className = first;
            }
            expect(Tok::KwDo);
            h.body = parseStatement();
            s->handlers.push_back(std::move(h));
            if (!accept(Tok::Semi))
                break;
        }
        if (accept(Tok::KwElse)) {
            auto e = std::make_unique<Stmt>(SK::Compound, cur().line, cur().col);
            parseStatementList(e->list, Tok::KwEnd);
            s->s2 = std::move(e);
        }
    } else {
        auto e = std::make_unique<Stmt>(SK::Compound, cur().line, cur().col);
        parseStatementList(e->list, Tok::KwEnd);
        s->s2 = std::move(e);
    }
    expect(Tok::KwEnd);
    return s;
}

// --- expressions ----------------------------------------------------------------------

ExprP Parser::parseExpr()
{
    DepthGuard g(*this);
    ExprP left = parseSimple();
    for (;;) {
        Tok t = cur().kind;
        if (t == Tok::Eq || t == Tok::NotEq || t == Tok::Less || t == Tok::Greater || t == Tok::LessEq ||
            t == Tok::GreaterEq || t == Tok::KwIn || t == Tok::KwIs) {
            auto e = std::make_unique<Expr>(EK::Binary, cur().line, cur().col);
            e->optok = t;
            next();
            e->a = std::move(left);
            e->b = parseSimple();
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
    if (is(Tok::Plus) || is(Tok::Minus)) {
        auto e = std::make_unique<Expr>(EK::Unary, cur().line, cur().col);
        e->optok = cur().kind;
        next();
        e->a = parseTerm();
        left = std::move(e);
    } else {
        left = parseTerm();
    }
    while (is(Tok::Plus) || is(Tok::Minus) || is(Tok::KwOr) || is(Tok::KwXor)) {
        auto e = std::make_unique<Expr>(EK::Binary, cur().line, cur().col);
        e->optok = cur().kind;
        next();
        e->a = std::move(left);
        e->b = parseTerm();
        left = std::move(e);
    }
    return left;
}

ExprP Parser::parseTerm()
{
    ExprP left = parseFactor();
    while (is(Tok::Star) || is(Tok::Slash) || is(Tok::KwDiv) || is(Tok::KwMod) || is(Tok::KwAnd) ||
           is(Tok::KwShl) || is(Tok::KwShr) || is(Tok::KwAs)) {
        auto e = std::make_unique<Expr>(EK::Binary, cur().line, cur().col);
        e->optok = cur().kind;
        next();
        e->a = std::move(left);
        e->b = parseFactor();
        left = std::move(e);
    }
    return left;
}

void Parser::parseArgs(std::vector<ExprP>& out, Tok close)
{
    if (accept(close))
        return;
    do
        out.push_back(parseExpr());
    while (accept(Tok::Comma));
    expect(close);
}

ExprP Parser::parseSetCtor()
{
    auto e = std::make_unique<Expr>(EK::SetCtor, cur().line, cur().col);
    expect(Tok::LBracket);
    if (accept(Tok::RBracket))
        return e;
    do {
        ExprP lo = parseExpr();
        if (accept(Tok::DotDot)) {
            auto r = std::make_unique<Expr>(EK::Range, lo->line, lo->col);
            r->a = std::move(lo);
            r->b = parseExpr();
            e->args.push_back(std::move(r));
        } else {
            e->args.push_back(std::move(lo));
        }
    } while (accept(Tok::Comma));
    expect(Tok::RBracket);
    return e;
}

ExprP Parser::parseFactor()
{
    DepthGuard g(*this);
    const Token& t = cur();
    const int l = t.line, c = t.col;
    ExprP e;
    switch (t.kind) {
    case Tok::IntLit:
        e = std::make_unique<Expr>(EK::IntLit, l, c);
        e->cval = Value::integer(t.ival);
        next();
        return e;
    case Tok::FloatLit:
        e = std::make_unique<Expr>(EK::FloatLit, l, c);
        e->cval = Value::real(t.fval);
        next();
        return e;
    case Tok::StrLit:
        e = std::make_unique<Expr>(EK::StrLit, l, c);
        e->name = t.text;
        next();
        return parsePostfix(std::move(e));
    case Tok::KwNil:
        next();
        return std::make_unique<Expr>(EK::Nil, l, c);
    case Tok::LParen:
        next();
        e = parseExpr();
        expect(Tok::RParen);
        return parsePostfix(std::move(e));
    case Tok::KwNot:
    case Tok::Minus:
    case Tok::Plus:
        e = std::make_unique<Expr>(EK::Unary, l, c);
        e->optok = t.kind;
        next();
        e->a = parseFactor();
        return e;
    case Tok::At:
        next();
        e = std::make_unique<Expr>(EK::AddrOf, l, c);
        e->a = parseFactor();
        return e;
    case Tok::LBracket:
        return parseSetCtor();
    case Tok::KwInherited:
        next();
        e = std::make_unique<Expr>(EK::Inherited, l, c);
        if (is(Tok::Ident)) {
            e->name = ident();
            if (accept(Tok::LParen)) {
                e->hasArgs = true;
                parseArgs(e->args, Tok::RParen);
            }
        }
        return parsePostfix(std::move(e));
    case Tok::KwString: // string(x) cast
        next();
        e = std::make_unique<Expr>(EK::Name, l, c);
        e->name = QStringLiteral("string");
        return parsePostfix(std::move(e));
    case Tok::Ident:
        e = std::make_unique<Expr>(EK::Name, l, c);
        e->name = t.text;
        next();
        return parsePostfix(std::move(e));
    default:
        fail(QStringLiteral("Expression expected but %1 found").arg(tokenName(t.kind)));
    }
}

ExprP Parser::parsePostfix(ExprP e)
{
    for (;;) {
        const int l = cur().line, c = cur().col;
        if (accept(Tok::Dot)) {
            auto m = std::make_unique<Expr>(EK::Member, l, c);
            m->a = std::move(e);
            if (is(Tok::KwString) || is(Tok::KwClass) || is(Tok::KwFile)) { // keyword-named members
                m->name = cur().text;
                next();
            } else {
                m->name = ident();
            }
            e = std::move(m);
        } else if (is(Tok::LParen)) {
            next();
            auto call = std::make_unique<Expr>(EK::Call, l, c);
            call->a = std::move(e);
            call->hasArgs = true;
            parseArgs(call->args, Tok::RParen);
            e = std::move(call);
        } else if (is(Tok::LBracket)) {
            next();
            auto ix = std::make_unique<Expr>(EK::Index, l, c);
            ix->a = std::move(e);
            parseArgs(ix->args, Tok::RBracket);
            if (ix->args.empty())
                fail(QStringLiteral("Index expected"));
            e = std::move(ix);
        } else if (accept(Tok::Caret)) {
            auto d = std::make_unique<Expr>(EK::Deref, l, c);
            d->a = std::move(e);
            e = std::move(d);
        } else {
            return e;
        }
    }
}

} // namespace pascal
