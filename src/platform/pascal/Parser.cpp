#include "platform/pascal/Parser.h"

namespace pascal {

Parser::Parser(std::vector<Token> tokens, std::vector<SyntaxError>& errors)
    : m_toks(std::move(tokens)), m_errors(errors)
{
    if (m_toks.empty())
        m_toks.push_back(Token{});
}

void Parser::failAt(const Token& t, const QString& msg)
{
    m_errors.push_back({t.line, t.col, msg});
    throw ParseAbort{};
}

void Parser::fail(const QString& msg)
{
    failAt(cur(), msg);
}

void Parser::expect(Tok t)
{
    if (!accept(t))
        fail(QStringLiteral("%1 expected but %2 found")
                 .arg(tokenName(t), is(Tok::Ident) ? QStringLiteral("identifier \"%1\"").arg(cur().text)
                                                   : tokenName(cur().kind)));
}

QString Parser::ident()
{
    // A few keywords double as names where Delphi allows it (string as a type is handled separately).
    if (!is(Tok::Ident))
        fail(QStringLiteral("Identifier expected but %1 found").arg(tokenName(cur().kind)));
    QString s = cur().text;
    next();
    return s;
}

bool Parser::isIdent(const char* word) const
{
    return is(Tok::Ident) && cur().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

void Parser::syncTo(std::initializer_list<Tok> stops)
{
    int guard = 0;
    while (!is(Tok::Eof)) {
        for (Tok t : stops)
            if (is(t))
                return;
        next();
        if (++guard > 10000000)
            return;
    }
}

Module Parser::parseModule()
{
    Module m;
    try {
        if (accept(Tok::KwProgram) || accept(Tok::KwUnit)) {
            ident();
            while (accept(Tok::Dot))
                ident();
            expect(Tok::Semi);
        }
        accept(Tok::KwInterface);
        if (accept(Tok::KwUses)) {
            do {
                QString n = ident();
                while (accept(Tok::Dot))
                    n += QLatin1Char('.') + ident();
                if (accept(Tok::KwIn))
                    expect(Tok::StrLit);
                m.uses << n;
            } while (accept(Tok::Comma));
            expect(Tok::Semi);
        }
    } catch (const ParseAbort&) {
        syncTo({Tok::Semi});
        accept(Tok::Semi);
    }
    for (;;) {
        accept(Tok::KwImplementation);
        parseDeclSection(m.decls, true);
        if (is(Tok::KwBegin) || is(Tok::KwInitialization)) {
            try {
                if (accept(Tok::KwInitialization)) {
                    auto s = std::make_unique<Stmt>(SK::Compound, cur().line, cur().col);
                    parseStatementList(s->list, Tok::KwEnd, Tok::KwFinalization);
                    m.main = std::move(s);
                    if (accept(Tok::KwFinalization)) {
                        std::vector<StmtP> ignored;
                        parseStatementList(ignored, Tok::KwEnd);
                    }
                    expect(Tok::KwEnd);
                } else {
                    m.main = parseCompound();
                }
                if (!accept(Tok::Dot))
                    fail(QStringLiteral("'.' expected but %1 found").arg(tokenName(cur().kind)));
            } catch (const ParseAbort&) {
            }
            break;
        }
        if (accept(Tok::KwEnd)) {
            if (!accept(Tok::Dot))
                m_errors.push_back({cur().line, cur().col, QStringLiteral("'.' expected")});
            break;
        }
        if (is(Tok::Eof))
            break;
        m_errors.push_back({cur().line, cur().col,
                            QStringLiteral("Declaration expected but %1 found").arg(tokenName(cur().kind))});
        next();
        syncTo({Tok::KwConst, Tok::KwType, Tok::KwVar, Tok::KwProcedure, Tok::KwFunction, Tok::KwConstructor,
                Tok::KwDestructor, Tok::KwBegin, Tok::KwClass});
    }
    return m;
}

void Parser::parseDeclSection(std::vector<DeclP>& out, bool allowRoutines)
{
    for (;;) {
        try {
            switch (cur().kind) {
            case Tok::KwConst:
            case Tok::KwResourcestring:
                next();
                parseConstSection(out);
                continue;
            case Tok::KwType:
                next();
                parseTypeSection(out);
                continue;
            case Tok::KwVar:
            case Tok::KwThreadvar:
                next();
                parseVarSection(out);
                continue;
            case Tok::KwLabel:
                fail(QStringLiteral("Labels are not supported"));
            case Tok::KwProcedure:
            case Tok::KwFunction:
            case Tok::KwConstructor:
            case Tok::KwDestructor:
                if (!allowRoutines)
                    return;
                out.push_back(parseRoutine());
                continue;
            case Tok::KwClass:
                if (allowRoutines && (peek().kind == Tok::KwProcedure || peek().kind == Tok::KwFunction)) {
                    out.push_back(parseRoutine());
                    continue;
                }
                return;
            default:
                return;
            }
        } catch (const ParseAbort&) {
            syncTo({Tok::Semi, Tok::KwBegin});
            if (is(Tok::Semi))
                next();
            else if (is(Tok::KwBegin))
                return;
        }
    }
}

void Parser::parseConstSection(std::vector<DeclP>& out)
{
    while (is(Tok::Ident)) {
        auto d = std::make_unique<Decl>(DK::Const, cur().line, cur().col);
        d->names << ident();
        if (accept(Tok::Colon))
            d->type = parseType();
        expect(Tok::Eq);
        d->value = parseExpr();
        expect(Tok::Semi);
        out.push_back(std::move(d));
    }
}

void Parser::parseTypeSection(std::vector<DeclP>& out)
{
    while (is(Tok::Ident)) {
        auto d = std::make_unique<Decl>(DK::Type, cur().line, cur().col);
        d->names << ident();
        expect(Tok::Eq);
        accept(Tok::KwType); // "type X = type Integer"
        d->type = parseType();
        expect(Tok::Semi);
        out.push_back(std::move(d));
    }
}

void Parser::parseVarSection(std::vector<DeclP>& out)
{
    while (is(Tok::Ident)) {
        auto d = std::make_unique<Decl>(DK::Var, cur().line, cur().col);
        d->names << ident();
        while (accept(Tok::Comma))
            d->names << ident();
        expect(Tok::Colon);
        d->type = parseType();
        if (accept(Tok::Eq))
            d->value = parseExpr();
        expect(Tok::Semi);
        out.push_back(std::move(d));
    }
}

void Parser::parseParams(std::vector<ParamDecl>& out)
{
    if (!accept(Tok::LParen))
        return;
    if (accept(Tok::RParen))
        return;
    do {
        ParamDecl p;
        p.line = cur().line;
        p.col = cur().col;
        if (accept(Tok::KwVar))
            p.mode = ParamMode::Var;
        else if (accept(Tok::KwConst))
            p.mode = ParamMode::Const;
        else if (accept(Tok::KwOut))
            p.mode = ParamMode::Out;
        p.names << ident();
        while (accept(Tok::Comma))
            p.names << ident();
        if (accept(Tok::Colon)) {
            if (is(Tok::KwArray) && peek().kind == Tok::KwOf && peek(2).kind == Tok::KwConst) {
                next();
                next();
                next();
                p.arrayOfConst = true;
                p.type = std::make_unique<TypeExpr>(TEK::DynArray, p.line, p.col);
                p.type->name = QStringLiteral("array of const");
            } else if (is(Tok::KwArray) && peek().kind == Tok::KwOf) {
                int l = cur().line, c = cur().col;
                next();
                next();
                auto t = std::make_unique<TypeExpr>(TEK::DynArray, l, c);
                t->name = QStringLiteral("open");
                t->elem = parseType();
                p.type = std::move(t);
            } else {
                p.type = parseType();
            }
            if (accept(Tok::Eq))
                p.def = parseExpr();
        }
        out.push_back(std::move(p));
    } while (accept(Tok::Semi) && !is(Tok::RParen));
    expect(Tok::RParen);
}

void Parser::parseDirectives(RoutineHeader& h, bool inClass)
{
    for (;;) {
        if (!is(Tok::Ident))
            return;
        const QString w = cur().text.toLower();
        if (w == "virtual" || w == "dynamic")
            h.isVirtual = true;
        else if (w == "override")
            h.isOverride = true;
        else if (w == "abstract")
            h.isAbstract = true;
        else if (w == "overload")
            h.isOverload = true;
        else if (w == "forward")
            h.isForward = true;
        else if (w == "reintroduce" || w == "static" || w == "stdcall" || w == "register" || w == "cdecl" ||
                 w == "pascal" || w == "safecall" || w == "inline" || w == "final") {
        } else
            return;
        next();
        if (!accept(Tok::Semi)) {
            if (inClass || is(Tok::Eof))
                return;
            expect(Tok::Semi);
        }
    }
}

std::unique_ptr<RoutineHeader> Parser::parseHeader(bool inClass)
{
    auto h = std::make_unique<RoutineHeader>();
    h->line = cur().line;
    h->col = cur().col;
    if (accept(Tok::KwClass))
        h->isClassMethod = true;
    switch (cur().kind) {
    case Tok::KwProcedure:
        h->kind = RoutineKind::Procedure;
        break;
    case Tok::KwFunction:
        h->kind = RoutineKind::Function;
        break;
    case Tok::KwConstructor:
        h->kind = RoutineKind::Constructor;
        break;
    case Tok::KwDestructor:
        h->kind = RoutineKind::Destructor;
        break;
    default:
        fail(QStringLiteral("Routine header expected"));
    }
    next();
    h->line = cur().line;
    h->col = cur().col;
    h->name = ident();
    if (accept(Tok::Dot)) {
        h->className = h->name;
        h->name = ident();
    }
    parseParams(h->params);
    if (h->kind == RoutineKind::Function) {
        if (accept(Tok::Colon))
            h->result = parseType();
        else if (!(!h->className.isEmpty() && is(Tok::Semi)))
            fail(QStringLiteral("':' expected but %1 found").arg(tokenName(cur().kind)));
    }
    if (!accept(Tok::Semi) && !is(Tok::Eof) && !inClass)
        expect(Tok::Semi);
    parseDirectives(*h, inClass);
    return h;
}

DeclP Parser::parseRoutine()
{
    DepthGuard g(*this);
    auto d = std::make_unique<Decl>(DK::Routine, cur().line, cur().col);
    d->header = parseHeader(false);
    d->line = d->header->line;
    d->col = d->header->col;
    if (d->header->isForward)
        return d;
    parseDeclSection(d->locals, true);
    if (!is(Tok::KwBegin))
        fail(QStringLiteral("'BEGIN' expected but %1 found").arg(tokenName(cur().kind)));
    d->body = parseCompound();
    expect(Tok::Semi);
    return d;
}

PropertyDecl Parser::parseProperty()
{
    PropertyDecl p;
    p.line = cur().line;
    p.col = cur().col;
    expect(Tok::KwProperty);
    p.name = ident();
    if (accept(Tok::LBracket)) {
        do {
            ParamMode mode = ParamMode::Value;
            if (accept(Tok::KwConst))
                mode = ParamMode::Const;
            else if (accept(Tok::KwVar))
                mode = ParamMode::Var;
            QStringList names{ident()};
            while (accept(Tok::Comma))
                names << ident();
            expect(Tok::Colon);
            TypeExprP t = parseType();
            for (int i = 0; i < names.size(); ++i) {
                Param pr;
                pr.name = names[i];
                pr.mode = mode;
                p.indexParams.push_back(pr);
                auto copy = std::make_unique<TypeExpr>(t->kind, t->line, t->col);
                copy->name = t->name;
                p.indexTypes.push_back(std::move(copy));
            }
        } while (accept(Tok::Semi));
        expect(Tok::RBracket);
    }
    if (accept(Tok::Colon))
        p.type = parseType();
    for (;;) {
        if (isIdent("read")) {
            next();
            p.readName = ident();
        } else if (isIdent("write")) {
            next();
            p.writeName = ident();
        } else if (isIdent("stored") || isIdent("index")) {
            next();
            parseExpr();
        } else if (isIdent("default") || isIdent("nodefault")) {
            next();
            if (!is(Tok::Semi))
                parseExpr();
        } else
            break;
    }
    accept(Tok::Semi);
    if (isIdent("default")) {
        next();
        p.isDefault = true;
        accept(Tok::Semi);
    }
    return p;
}

TypeExprP Parser::parseClassBody(int line, int col, bool isInterface)
{
    auto t = std::make_unique<TypeExpr>(isInterface ? TEK::Interface : TEK::Class, line, col);
    if (accept(Tok::LParen)) {
        t->name = ident();
        while (accept(Tok::Dot))
            t->name = ident();
        while (accept(Tok::Comma))
            t->interfaces << ident();
        expect(Tok::RParen);
    }
    if (is(Tok::Semi)) { // forward declaration or "class(TParent);"
        t->forward = t->name.isEmpty();
        return t;
    }
    if (accept(Tok::LBracket)) {
        if (is(Tok::StrLit))
            t->guid = cur().text;
        next();
        expect(Tok::RBracket);
    }
    for (;;) {
        if (isIdent("private") || isIdent("protected") || isIdent("public") || isIdent("published") ||
            isIdent("strict")) {
            next();
            continue;
        }
        if (is(Tok::KwEnd) || is(Tok::Eof))
            break;
        if (is(Tok::KwProcedure) || is(Tok::KwFunction) || is(Tok::KwConstructor) || is(Tok::KwDestructor) ||
            (is(Tok::KwClass) && (peek().kind == Tok::KwProcedure || peek().kind == Tok::KwFunction))) {
            t->methods.push_back(parseHeader(true));
        } else if (is(Tok::KwProperty)) {
            t->properties.push_back(parseProperty());
        } else if (is(Tok::KwVar)) {
            next();
        } else if (is(Tok::Ident)) {
            FieldDecl f;
            f.line = cur().line;
            f.col = cur().col;
            f.names << ident();
            while (accept(Tok::Comma))
                f.names << ident();
            expect(Tok::Colon);
            f.type = parseType();
            expect(Tok::Semi);
            t->fields.push_back(std::move(f));
        } else {
            fail(QStringLiteral("'END' expected but %1 found").arg(tokenName(cur().kind)));
        }
    }
    expect(Tok::KwEnd);
    return t;
}

void Parser::parseRecordFields(TypeExpr& t)
{
    while (!is(Tok::KwEnd) && !is(Tok::Eof)) {
        if (isIdent("private") || isIdent("public")) {
            next();
            continue;
        }
        if (is(Tok::KwCase))
            fail(QStringLiteral("Variant records are not supported"));
        FieldDecl f;
        f.line = cur().line;
        f.col = cur().col;
        f.names << ident();
        while (accept(Tok::Comma))
            f.names << ident();
        expect(Tok::Colon);
        f.type = parseType();
        t.fields.push_back(std::move(f));
        if (!accept(Tok::Semi))
            break;
    }
    expect(Tok::KwEnd);
}

TypeExprP Parser::parseType()
{
    DepthGuard g(*this);
    const int l = cur().line, c = cur().col;
    accept(Tok::KwPacked);
    switch (cur().kind) {
    case Tok::KwString: {
        next();
        auto t = std::make_unique<TypeExpr>(TEK::Named, l, c);
        t->name = QStringLiteral("string");
        if (accept(Tok::LBracket)) { // ShortString length: kept as a plain string
            parseExpr();
            expect(Tok::RBracket);
        }
        return t;
    }
    case Tok::LParen: {
        next();
        auto t = std::make_unique<TypeExpr>(TEK::Enum, l, c);
        do {
            t->members << ident();
            if (accept(Tok::Eq))
                fail(QStringLiteral("Enumeration values are not supported"));
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        return t;
    }
    case Tok::KwSet: {
        next();
        expect(Tok::KwOf);
        auto t = std::make_unique<TypeExpr>(TEK::Set, l, c);
        t->elem = parseType();
        return t;
    }
    case Tok::KwArray: {
        next();
        if (accept(Tok::LBracket)) {
            auto t = std::make_unique<TypeExpr>(TEK::Array, l, c);
            do {
                ExprP lo = parseSimple();
                if (accept(Tok::DotDot)) {
                    t->ranges.emplace_back(std::move(lo), parseSimple());
                } else {
                    // array [TEnum] or array [Byte]
                    if (lo->kind != EK::Name)
                        fail(QStringLiteral("'..' expected"));
                    auto nt = std::make_unique<TypeExpr>(TEK::Named, lo->line, lo->col);
                    nt->name = lo->name;
                    t->ranges.emplace_back(nullptr, nullptr);
                    t->rangeTypes.resize(t->ranges.size());
                    t->rangeTypes.back() = std::move(nt);
                }
            } while (accept(Tok::Comma));
            t->rangeTypes.resize(t->ranges.size());
            expect(Tok::RBracket);
            expect(Tok::KwOf);
            t->elem = parseType();
            return t;
        }
        expect(Tok::KwOf);
        auto t = std::make_unique<TypeExpr>(TEK::DynArray, l, c);
        if (is(Tok::KwConst)) {
            next();
            t->name = QStringLiteral("array of const");
            return t;
        }
        t->elem = parseType();
        return t;
    }
    case Tok::KwRecord: {
        next();
        auto t = std::make_unique<TypeExpr>(TEK::Record, l, c);
        parseRecordFields(*t);
        return t;
    }
    case Tok::KwClass: {
        next();
        if (accept(Tok::KwOf)) {
            auto t = std::make_unique<TypeExpr>(TEK::ClassOf, l, c);
            t->name = ident();
            return t;
        }
        return parseClassBody(l, c, false);
    }
    case Tok::KwInterface:
        next();
        return parseClassBody(l, c, true);
    case Tok::KwProcedure:
    case Tok::KwFunction: {
        auto t = std::make_unique<TypeExpr>(TEK::Proc, l, c);
        auto h = std::make_unique<RoutineHeader>();
        h->kind = is(Tok::KwFunction) ? RoutineKind::Function : RoutineKind::Procedure;
        next();
        parseParams(h->params);
        if (h->kind == RoutineKind::Function) {
            expect(Tok::Colon);
            h->result = parseType();
        }
        if (accept(Tok::KwOf)) {
            if (!isIdent("object"))
                fail(QStringLiteral("'OBJECT' expected"));
            next();
            t->ofObject = true;
        }
        t->procSig = std::move(h);
        return t;
    }
    case Tok::Caret: {
        next();
        auto t = std::make_unique<TypeExpr>(TEK::Pointer, l, c);
        t->elem = parseType();
        return t;
    }
    case Tok::KwFile:
        fail(QStringLiteral("File types are not supported"));
    default:
        break;
    }
    if (is(Tok::Ident) && !(peek().kind == Tok::DotDot)) {
        auto t = std::make_unique<TypeExpr>(TEK::Named, l, c);
        t->name = ident();
        while (accept(Tok::Dot))
            t->name = ident(); // unit-qualified type name
        return t;
    }
    auto t = std::make_unique<TypeExpr>(TEK::Subrange, l, c);
    ExprP lo = parseSimple();
    expect(Tok::DotDot);
    ExprP hi = parseSimple();
    t->ranges.emplace_back(std::move(lo), std::move(hi));
    return t;
}

// --- host declaration texts -------------------------------------------------------------

std::unique_ptr<RoutineHeader> Parser::parseHeaderText()
{
    try {
        auto h = parseHeader(true);
        accept(Tok::Semi);
        parseDirectives(*h, true);
        if (!is(Tok::Eof))
            fail(QStringLiteral("Unexpected %1 after the declaration").arg(tokenName(cur().kind)));
        return h;
    } catch (const ParseAbort&) {
        return nullptr;
    }
}

PropertyDecl Parser::parsePropertyText()
{
    try {
        PropertyDecl p = parseProperty();
        if (!is(Tok::Eof))
            fail(QStringLiteral("Unexpected %1 after the property").arg(tokenName(cur().kind)));
        return p;
    } catch (const ParseAbort&) {
        return {};
    }
}

std::vector<std::pair<QString, TypeExprP>> Parser::parseVarText()
{
    std::vector<std::pair<QString, TypeExprP>> out;
    try {
        QStringList names{ident()};
        while (accept(Tok::Comma))
            names << ident();
        expect(Tok::Colon);
        // Every name gets a whole type tree of its own: parse the type text once per name.
        const size_t typeStart = m_pos;
        for (const QString& name : names) {
            m_pos = typeStart;
            out.emplace_back(name, parseType());
        }
        accept(Tok::Semi);
        if (!is(Tok::Eof))
            fail(QStringLiteral("Unexpected %1 after the variable").arg(tokenName(cur().kind)));
    } catch (const ParseAbort&) {
        out.clear();
    }
    return out;
}

ExprP Parser::parseExpressionText()
{
    try {
        ExprP e = parseExpr();
        if (!is(Tok::Eof))
            fail(QStringLiteral("Unexpected %1 after the expression").arg(tokenName(cur().kind)));
        return e;
    } catch (const ParseAbort&) {
        return nullptr;
    }
}

TypeExprP Parser::parseTypeText()
{
    try {
        TypeExprP t = parseType();
        accept(Tok::Semi);
        return t;
    } catch (const ParseAbort&) {
        return nullptr;
    }
}

} // namespace pascal
