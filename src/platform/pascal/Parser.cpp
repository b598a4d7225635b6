// Parser: declarations, types and routine headers, and the host declaration texts.
#include "platform/pascal/Parser.h"

namespace pascal {

// The parser keeps a reference to the caller's error vector, so the errors stay with the caller
// after the parser is gone. An empty token list gets one default Token, whose kind is Eof, so
// cur() always has a token to read.
Parser::Parser(std::vector<Token> tokens, std::vector<SyntaxError>& errors)
    : m_toks(std::move(tokens)), m_errors(errors)
{
    if (m_toks.empty())
        m_toks.push_back(Token{});
}

// Records the error at the token's position, then throws ParseAbort. The recovery points in
// parseModule, parseDeclSection and the host-text entry points catch it, so one error abandons the
// construct being parsed.
void Parser::failAt(const Token& t, const QString& msg)
{
    m_errors.push_back({t.line, t.col, msg});
    throw ParseAbort{};
}

void Parser::fail(const QString& msg)
{
    failAt(cur(), msg);
}

void Parser::expect(TokenKind t)
{
    // When the current token is an identifier its text is quoted, e.g. "... expected but
    // identifier "Foo" found". Otherwise only the token's kind name is shown.
    if (!accept(t))
        fail(QStringLiteral("%1 expected but %2 found")
                 .arg(tokenName(t), is(TokenKind::Ident) ? QStringLiteral("identifier \"%1\"").arg(cur().text)
                                                         : tokenName(cur().kind)));
}

QString Parser::ident()
{
    // A few keywords double as names where Delphi allows it (string as a type is handled separately).
    if (!is(TokenKind::Ident))
        fail(QStringLiteral("Identifier expected but %1 found").arg(tokenName(cur().kind)));
    QString s = cur().text;
    next();
    return s;
}

// Contextual words such as read, write, private or default are plain identifiers to the lexer, so
// they are matched here by text, ignoring case.
bool Parser::isIdent(const char* word) const
{
    return is(TokenKind::Ident) && cur().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Skips tokens until one of the stop kinds or Eof is current, leaving that token unconsumed for
// the caller.
void Parser::syncTo(std::initializer_list<TokenKind> stops)
{
    int guard = 0;
    while (!is(TokenKind::Eof)) {
        for (TokenKind t : stops)
            if (is(t))
                return;
        next();
        if (++guard > 10000000)
            return;
    }
}

// Parses a program or unit: an optional header and uses clause, then declaration sections until a
// main block, an "end." or the end of the tokens. Errors are recorded and parsing resumes, so one
// call can report several errors and still return the declarations it managed to read.
Module Parser::parseModule()
{
    Module m;
    try {
        // The name, dotted parts included (e.g. "unit A.B.C;"), is read and not stored.
        if (accept(TokenKind::KwProgram) || accept(TokenKind::KwUnit)) {
            ident();
            while (accept(TokenKind::Dot))
                ident();
            expect(TokenKind::Semi);
        }
        accept(TokenKind::KwInterface);
        if (accept(TokenKind::KwUses)) {
            do {
                QString n = ident();
                while (accept(TokenKind::Dot))
                    n += QLatin1Char('.') + ident();
                // A "Name in 'path'" entry keeps only the unit name; the path string is checked
                // and dropped.
                if (accept(TokenKind::KwIn))
                    expect(TokenKind::StrLit);
                m.uses << n;
            } while (accept(TokenKind::Comma));
            expect(TokenKind::Semi);
        }
    } catch (const ParseAbort&) {
        // An error in the header or uses clause skips to the next ';', consumes it, and goes on to
        // the declarations.
        syncTo({TokenKind::Semi});
        accept(TokenKind::Semi);
    }
    for (;;) {
        // Accepting implementation on each pass lets it stand between declaration sections.
        accept(TokenKind::KwImplementation);
        parseDeclSection(m.decls, true);
        if (is(TokenKind::KwBegin) || is(TokenKind::KwInitialization)) {
            try {
                // An initialization section becomes the main block. A following finalization
                // section is parsed only to check its syntax, and its statements are discarded.
                if (accept(TokenKind::KwInitialization)) {
                    auto s = std::make_unique<Stmt>(StmtKind::Compound, cur().line, cur().col);
                    parseStatementList(s->list, TokenKind::KwEnd, TokenKind::KwFinalization);
                    m.main = std::move(s);
                    if (accept(TokenKind::KwFinalization)) {
                        std::vector<StmtP> ignored;
                        parseStatementList(ignored, TokenKind::KwEnd);
                    }
                    expect(TokenKind::KwEnd);
                } else {
                    m.main = parseCompound();
                }
                if (!accept(TokenKind::Dot))
                    fail(QStringLiteral("'.' expected but %1 found").arg(tokenName(cur().kind)));
            } catch (const ParseAbort&) {
            }
            // The error, if any, is already recorded; the loop stops after the main block either
            // way.
            break;
        }
        // A unit with no main block ends with "end."; a missing '.' is recorded without throwing.
        if (accept(TokenKind::KwEnd)) {
            if (!accept(TokenKind::Dot))
                m_errors.push_back({cur().line, cur().col, QStringLiteral("'.' expected")});
            break;
        }
        if (is(TokenKind::Eof))
            break;
        // A stray token is reported and skipped. Parsing resumes at the next keyword that can
        // start a declaration or the main block.
        m_errors.push_back({cur().line, cur().col,
                            QStringLiteral("Declaration expected but %1 found").arg(tokenName(cur().kind))});
        next();
        syncTo({TokenKind::KwConst, TokenKind::KwType, TokenKind::KwVar, TokenKind::KwProcedure,
                TokenKind::KwFunction, TokenKind::KwConstructor, TokenKind::KwDestructor, TokenKind::KwBegin,
                TokenKind::KwClass});
    }
    return m;
}

// Reads const, type and var sections and routines in any order. It returns at the first token that
// starts none of them, leaving that token for the caller. With allowRoutines false it also returns
// at a routine keyword.
void Parser::parseDeclSection(std::vector<DeclP>& out, bool allowRoutines)
{
    for (;;) {
        try {
            switch (cur().kind) {
            case TokenKind::KwConst:
            case TokenKind::KwResourcestring:
                next();
                parseConstSection(out);
                continue;
            case TokenKind::KwType:
                next();
                parseTypeSection(out);
                continue;
            case TokenKind::KwVar:
            case TokenKind::KwThreadvar:
                next();
                parseVarSection(out);
                continue;
            case TokenKind::KwLabel:
                fail(QStringLiteral("Labels are not supported"));
            case TokenKind::KwProcedure:
            case TokenKind::KwFunction:
            case TokenKind::KwConstructor:
            case TokenKind::KwDestructor:
                if (!allowRoutines)
                    return;
                out.push_back(parseRoutine());
                continue;
            // "class procedure" and "class function" start class routines; a lone class keyword
            // ends the section.
            case TokenKind::KwClass:
                if (allowRoutines &&
                    (peek().kind == TokenKind::KwProcedure || peek().kind == TokenKind::KwFunction)) {
                    out.push_back(parseRoutine());
                    continue;
                }
                return;
            default:
                return;
            }
        } catch (const ParseAbort&) {
            // After an error the section skips to the next ';' and continues with the next
            // declaration. On reaching begin it returns instead, so the caller can parse the
            // block.
            syncTo({TokenKind::Semi, TokenKind::KwBegin});
            if (is(TokenKind::Semi))
                next();
            else if (is(TokenKind::KwBegin))
                return;
        }
    }
}

void Parser::parseConstSection(std::vector<DeclP>& out)
{
    while (is(TokenKind::Ident)) {
        auto d = std::make_unique<Decl>(DeclKind::Const, cur().line, cur().col);
        d->names << ident();
        if (accept(TokenKind::Colon))
            d->type = parseType();
        expect(TokenKind::Eq);
        // Typed constants, e.g. "C: Integer = 5", take their value from parseInitValue; untyped
        // ones, e.g. "C = 5", take it from parseExpr.
        d->value = d->type ? parseInitValue() : parseExpr();
        expect(TokenKind::Semi);
        out.push_back(std::move(d));
    }
}

void Parser::parseTypeSection(std::vector<DeclP>& out)
{
    while (is(TokenKind::Ident)) {
        auto d = std::make_unique<Decl>(DeclKind::Type, cur().line, cur().col);
        d->names << ident();
        expect(TokenKind::Eq);
        accept(TokenKind::KwType); // "type X = type Integer"
        d->type = parseType();
        expect(TokenKind::Semi);
        out.push_back(std::move(d));
    }
}

// "a, b: Integer = 0;" becomes a single Decl with names a and b, one type tree and one
// initializer.
void Parser::parseVarSection(std::vector<DeclP>& out)
{
    while (is(TokenKind::Ident)) {
        auto d = std::make_unique<Decl>(DeclKind::Var, cur().line, cur().col);
        d->names << ident();
        while (accept(TokenKind::Comma))
            d->names << ident();
        expect(TokenKind::Colon);
        d->type = parseType();
        if (accept(TokenKind::Eq))
            d->value = parseInitValue();
        expect(TokenKind::Semi);
        out.push_back(std::move(d));
    }
}

// Without '(', or with "()", no parameters are added. Groups are split by ';', and a ';' just
// before ')' ends the list.
void Parser::parseParams(std::vector<ParamDecl>& out)
{
    if (!accept(TokenKind::LParen))
        return;
    if (accept(TokenKind::RParen))
        return;
    do {
        ParamDecl p;
        p.line = cur().line;
        p.col = cur().col;
        if (accept(TokenKind::KwVar))
            p.mode = ParamMode::Var;
        else if (accept(TokenKind::KwConst))
            p.mode = ParamMode::Const;
        else if (accept(TokenKind::KwOut))
            p.mode = ParamMode::Out;
        p.names << ident();
        while (accept(TokenKind::Comma))
            p.names << ident();
        // A group without ':' is untyped and leaves p.type null, e.g. "var X".
        if (accept(TokenKind::Colon)) {
            // "array of const" sets arrayOfConst and gets a DynArray with no element type; the
            // three next() calls skip array, of and const.
            if (is(TokenKind::KwArray) && peek().kind == TokenKind::KwOf &&
                peek(2).kind == TokenKind::KwConst) {
                next();
                next();
                next();
                p.arrayOfConst = true;
                p.type = std::make_unique<TypeExpr>(TypeExprKind::DynArray, p.line, p.col);
                p.type->name = QStringLiteral("array of const");
            } else if (is(TokenKind::KwArray) && peek().kind == TokenKind::KwOf) {
                int l = cur().line, c = cur().col;
                next();
                next();
                auto t = std::make_unique<TypeExpr>(TypeExprKind::DynArray, l, c);
                t->name = QStringLiteral("open");
                t->elementType = parseType();
                p.type = std::move(t);
            } else {
                p.type = parseType();
            }
            // A default value, e.g. "n: Integer = 0", is kept as an expression.
            if (accept(TokenKind::Eq))
                p.def = parseExpr();
        }
        out.push_back(std::move(p));
    } while (accept(TokenKind::Semi) && !is(TokenKind::RParen));
    expect(TokenKind::RParen);
}

// Consumes directive words after a header, each followed by an optional ';', and stops at the
// first word it does not know. Only virtual or dynamic, override, abstract, overload and forward
// set flags; the other listed words are consumed with no effect. E.g. "procedure P; virtual;
// abstract;" sets isVirtual and isAbstract.
void Parser::parseDirectives(RoutineHeader& h, bool inClass)
{
    for (;;) {
        if (!is(TokenKind::Ident))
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
        // Inside a class, or when the tokens run out, a directive may end without ';'; elsewhere
        // the ';' is required.
        if (!accept(TokenKind::Semi)) {
            if (inClass || is(TokenKind::Eof))
                return;
            expect(TokenKind::Semi);
        }
    }
}

// Reads one routine header: an optional class, the routine keyword, a name or Class.Name, the
// parameters and, for functions, the result type, then the directives.
std::unique_ptr<RoutineHeader> Parser::parseHeader(bool inClass)
{
    auto h = std::make_unique<RoutineHeader>();
    h->line = cur().line;
    h->col = cur().col;
    if (accept(TokenKind::KwClass))
        h->isClassMethod = true;
    switch (cur().kind) {
    case TokenKind::KwProcedure:
        h->kind = RoutineKind::Procedure;
        break;
    case TokenKind::KwFunction:
        h->kind = RoutineKind::Function;
        break;
    case TokenKind::KwConstructor:
        h->kind = RoutineKind::Constructor;
        break;
    case TokenKind::KwDestructor:
        h->kind = RoutineKind::Destructor;
        break;
    default:
        fail(QStringLiteral("Routine header expected"));
    }
    next();
    // The position is taken again so it points at the routine's name rather than at class or the
    // keyword.
    h->line = cur().line;
    h->col = cur().col;
    h->name = ident();
    // "TFoo.Bar" stores TFoo as className and Bar as name; only one dot is read.
    if (accept(TokenKind::Dot)) {
        h->className = h->name;
        h->name = ident();
    }
    parseParams(h->params);
    if (h->kind == RoutineKind::Function) {
        // A function header without a result type is allowed only for a qualified name followed by
        // ';', e.g. "function TFoo.Bar;".
        if (accept(TokenKind::Colon))
            h->result = parseType();
        else if (!(!h->className.isEmpty() && is(TokenKind::Semi)))
            fail(QStringLiteral("':' expected but %1 found").arg(tokenName(cur().kind)));
    }
    // Outside a class the header must end with ';' unless the tokens run out; in a class the ';'
    // is optional.
    if (!accept(TokenKind::Semi) && !is(TokenKind::Eof) && !inClass)
        expect(TokenKind::Semi);
    parseDirectives(*h, inClass);
    return h;
}

// Parses a routine declaration: the header, then, for a routine that is not forward, its local
// sections (which may hold nested routines) and the begin...end body followed by ';'.
DeclP Parser::parseRoutine()
{
    DepthGuard g(*this);
    auto d = std::make_unique<Decl>(DeclKind::Routine, cur().line, cur().col);
    d->header = parseHeader(false);
    d->line = d->header->line;
    d->col = d->header->col;
    if (d->header->isForward)
        return d;
    parseDeclSection(d->locals, true);
    if (!is(TokenKind::KwBegin))
        fail(QStringLiteral("'BEGIN' expected but %1 found").arg(tokenName(cur().kind)));
    d->body = parseCompound();
    expect(TokenKind::Semi);
    return d;
}

// Parses "property Name[index params]: Type" followed by its specifiers; without ':' Type the type
// stays empty.
PropertyDecl Parser::parseProperty()
{
    PropertyDecl p;
    p.line = cur().line;
    p.col = cur().col;
    expect(TokenKind::KwProperty);
    p.name = ident();
    if (accept(TokenKind::LBracket)) {
        do {
            ParamMode mode = ParamMode::Value;
            if (accept(TokenKind::KwConst))
                mode = ParamMode::Const;
            else if (accept(TokenKind::KwVar))
                mode = ParamMode::Var;
            QStringList names{ident()};
            while (accept(TokenKind::Comma))
                names << ident();
            expect(TokenKind::Colon);
            TypeExprP t = parseType();
            for (int i = 0; i < names.size(); ++i) {
                Param pr;
                pr.name = names[i];
                pr.mode = mode;
                p.indexParams.push_back(pr);
                // Each index name gets its own TypeExpr holding the group type's kind, position
                // and name; other parts of that type tree are not carried over.
                auto copy = std::make_unique<TypeExpr>(t->kind, t->line, t->col);
                copy->name = t->name;
                p.indexTypes.push_back(std::move(copy));
            }
        } while (accept(TokenKind::Semi));
        expect(TokenKind::RBracket);
    }
    if (accept(TokenKind::Colon))
        p.type = parseType();
    // read and write keep the accessor names. stored, index and default expressions are parsed and
    // dropped, and a bare default or nodefault before ';' is accepted.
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
            if (!is(TokenKind::Semi))
                parseExpr();
        } else
            break;
    }
    accept(TokenKind::Semi);
    // A default after the ';', e.g. "property Items[i: Integer]: T read Get; default;", marks the
    // property as the default one.
    if (isIdent("default")) {
        next();
        p.isDefault = true;
        accept(TokenKind::Semi);
    }
    return p;
}

// Parses a class or interface body after its keyword: the parent, the interfaces, an optional
// interface GUID, then the members until end. Visibility words are skipped, so visibility is not
// recorded.
TypeExprP Parser::parseClassBody(int line, int col, bool isInterface)
{
    auto t =
        std::make_unique<TypeExpr>(isInterface ? TypeExprKind::Interface : TypeExprKind::Class, line, col);
    // In "(TBase, IFoo, IBar)" the first name is the parent and the rest are interfaces; a dotted
    // parent keeps only its last part.
    if (accept(TokenKind::LParen)) {
        t->name = ident();
        while (accept(TokenKind::Dot))
            t->name = ident();
        while (accept(TokenKind::Comma))
            t->interfaces << ident();
        expect(TokenKind::RParen);
    }
    // "TFoo = class;" has no parent and is marked forward, while "TFoo = class(TBase);" is a
    // complete class with no members. The ';' is left for the type section.
    if (is(TokenKind::Semi)) { // forward declaration or "class(TParent);"
        t->forward = t->name.isEmpty();
        return t;
    }
    // The token inside the brackets is skipped whatever it is, and it is kept as guid only when it
    // is a string literal.
    if (accept(TokenKind::LBracket)) {
        if (is(TokenKind::StrLit))
            t->guid = cur().text;
        next();
        expect(TokenKind::RBracket);
    }
    for (;;) {
        if (isIdent("private") || isIdent("protected") || isIdent("public") || isIdent("published") ||
            isIdent("strict")) {
            next();
            continue;
        }
        if (is(TokenKind::KwEnd) || is(TokenKind::Eof))
            break;
        if (is(TokenKind::KwProcedure) || is(TokenKind::KwFunction) || is(TokenKind::KwConstructor) ||
            is(TokenKind::KwDestructor) ||
            (is(TokenKind::KwClass) &&
             (peek().kind == TokenKind::KwProcedure || peek().kind == TokenKind::KwFunction))) {
            t->methods.push_back(parseHeader(true));
        } else if (is(TokenKind::KwProperty)) {
            t->properties.push_back(parseProperty());
        } else if (is(TokenKind::KwVar)) {
            next();
        } else if (is(TokenKind::Ident)) {
            // A field line such as "a, b: Integer;" becomes one FieldDecl, and each field line
            // needs its own ';'.
            FieldDecl f;
            f.line = cur().line;
            f.col = cur().col;
            f.names << ident();
            while (accept(TokenKind::Comma))
                f.names << ident();
            expect(TokenKind::Colon);
            f.type = parseType();
            expect(TokenKind::Semi);
            t->fields.push_back(std::move(f));
        } else {
            fail(QStringLiteral("'END' expected but %1 found").arg(tokenName(cur().kind)));
        }
    }
    expect(TokenKind::KwEnd);
    return t;
}

// Reads record fields up to end. private and public are skipped, and the ';' after the last field
// may be left out, e.g. "record x, y: Integer end".
void Parser::parseRecordFields(TypeExpr& t)
{
    while (!is(TokenKind::KwEnd) && !is(TokenKind::Eof)) {
        if (isIdent("private") || isIdent("public")) {
            next();
            continue;
        }
        if (is(TokenKind::KwCase))
            fail(QStringLiteral("Variant records are not supported"));
        FieldDecl f;
        f.line = cur().line;
        f.col = cur().col;
        f.names << ident();
        while (accept(TokenKind::Comma))
            f.names << ident();
        expect(TokenKind::Colon);
        f.type = parseType();
        t.fields.push_back(std::move(f));
        if (!accept(TokenKind::Semi))
            break;
    }
    expect(TokenKind::KwEnd);
}

// Parses one type expression, choosing by its first token; a leading packed is accepted and
// ignored.
TypeExprP Parser::parseType()
{
    DepthGuard g(*this);
    const int l = cur().line, c = cur().col;
    accept(TokenKind::KwPacked);
    switch (cur().kind) {
    case TokenKind::KwString: {
        next();
        auto t = std::make_unique<TypeExpr>(TypeExprKind::Named, l, c);
        t->name = QStringLiteral("string");
        if (accept(TokenKind::LBracket)) { // ShortString length: kept as a plain string
            parseExpr();
            expect(TokenKind::RBracket);
        }
        return t;
    }
    case TokenKind::LParen: {
        next();
        auto t = std::make_unique<TypeExpr>(TypeExprKind::Enum, l, c);
        // Enumerations list names only; an explicit "= value" is an error.
        do {
            t->members << ident();
            if (accept(TokenKind::Eq))
                fail(QStringLiteral("Enumeration values are not supported"));
        } while (accept(TokenKind::Comma));
        expect(TokenKind::RParen);
        return t;
    }
    case TokenKind::KwSet: {
        next();
        expect(TokenKind::KwOf);
        auto t = std::make_unique<TypeExpr>(TypeExprKind::Set, l, c);
        t->elementType = parseType();
        return t;
    }
    case TokenKind::KwArray: {
        next();
        // Static arrays accept several index ranges. E.g. "array[0..9, TColor] of Integer" gives
        // ranges (0,9) and (null,null), and rangeTypes null and a Named TColor.
        if (accept(TokenKind::LBracket)) {
            auto t = std::make_unique<TypeExpr>(TypeExprKind::Array, l, c);
            do {
                ExprP lo = parseSimple();
                if (accept(TokenKind::DotDot)) {
                    t->ranges.emplace_back(std::move(lo), parseSimple());
                } else {
                    // array [TEnum] or array [Byte]
                    if (lo->kind != ExprKind::Name)
                        fail(QStringLiteral("'..' expected"));
                    // An index given as a type name is recorded in rangeTypes at the same index as
                    // its empty range pair.
                    auto nt = std::make_unique<TypeExpr>(TypeExprKind::Named, lo->line, lo->col);
                    nt->name = lo->name;
                    t->ranges.emplace_back(nullptr, nullptr);
                    t->rangeTypes.resize(t->ranges.size());
                    t->rangeTypes.back() = std::move(nt);
                }
            } while (accept(TokenKind::Comma));
            // Padding keeps rangeTypes as long as ranges, so entries for explicit "lo..hi" ranges
            // stay null.
            t->rangeTypes.resize(t->ranges.size());
            expect(TokenKind::RBracket);
            expect(TokenKind::KwOf);
            t->elementType = parseType();
            return t;
        }
        expect(TokenKind::KwOf);
        auto t = std::make_unique<TypeExpr>(TypeExprKind::DynArray, l, c);
        if (is(TokenKind::KwConst)) {
            next();
            t->name = QStringLiteral("array of const");
            return t;
        }
        t->elementType = parseType();
        return t;
    }
    case TokenKind::KwRecord: {
        next();
        auto t = std::make_unique<TypeExpr>(TypeExprKind::Record, l, c);
        parseRecordFields(*t);
        return t;
    }
    // "class of TFoo" is a class reference naming TFoo; any other class starts a class body.
    case TokenKind::KwClass: {
        next();
        if (accept(TokenKind::KwOf)) {
            auto t = std::make_unique<TypeExpr>(TypeExprKind::ClassOf, l, c);
            t->name = ident();
            return t;
        }
        return parseClassBody(l, c, false);
    }
    case TokenKind::KwInterface:
        next();
        return parseClassBody(l, c, true);
    case TokenKind::KwProcedure:
    case TokenKind::KwFunction: {
        auto t = std::make_unique<TypeExpr>(TypeExprKind::Proc, l, c);
        auto h = std::make_unique<RoutineHeader>();
        h->kind = is(TokenKind::KwFunction) ? RoutineKind::Function : RoutineKind::Procedure;
        next();
        parseParams(h->params);
        if (h->kind == RoutineKind::Function) {
            expect(TokenKind::Colon);
            h->result = parseType();
        }
        // "procedure(...) of object" sets ofObject; any word other than object after of is an
        // error.
        if (accept(TokenKind::KwOf)) {
            if (!isIdent("object"))
                fail(QStringLiteral("'OBJECT' expected"));
            next();
            t->ofObject = true;
        }
        t->procSig = std::move(h);
        return t;
    }
    case TokenKind::Caret: {
        next();
        auto t = std::make_unique<TypeExpr>(TypeExprKind::Pointer, l, c);
        t->elementType = parseType();
        return t;
    }
    case TokenKind::KwFile:
        fail(QStringLiteral("File types are not supported"));
    default:
        break;
    }
    // An identifier not followed by '..' is a type name, and "Unit.TName" keeps only TName.
    // Anything else, e.g. "1..10" or "Low..High", is read as a subrange of two simple expressions.
    if (is(TokenKind::Ident) && !(peek().kind == TokenKind::DotDot)) {
        auto t = std::make_unique<TypeExpr>(TypeExprKind::Named, l, c);
        t->name = ident();
        while (accept(TokenKind::Dot))
            t->name = ident(); // unit-qualified type name
        return t;
    }
    auto t = std::make_unique<TypeExpr>(TypeExprKind::Subrange, l, c);
    ExprP lo = parseSimple();
    expect(TokenKind::DotDot);
    ExprP hi = parseSimple();
    t->ranges.emplace_back(std::move(lo), std::move(hi));
    return t;
}

// --- host declaration texts -------------------------------------------------------------

std::unique_ptr<RoutineHeader> Parser::parseHeaderText()
{
    // Parses one host header text such as "function Foo(x: Integer): Integer; overload". The
    // trailing ';' and the directives are optional, and leftover tokens are an error. On failure
    // it returns nullptr and leaves the error in the error vector.
    try {
        auto h = parseHeader(true);
        accept(TokenKind::Semi);
        parseDirectives(*h, true);
        if (!is(TokenKind::Eof))
            fail(QStringLiteral("Unexpected %1 after the declaration").arg(tokenName(cur().kind)));
        return h;
    } catch (const ParseAbort&) {
        return nullptr;
    }
}

// Parses one host property text; on failure it returns a default PropertyDecl and the error stays
// recorded.
PropertyDecl Parser::parsePropertyText()
{
    try {
        PropertyDecl p = parseProperty();
        if (!is(TokenKind::Eof))
            fail(QStringLiteral("Unexpected %1 after the property").arg(tokenName(cur().kind)));
        return p;
    } catch (const ParseAbort&) {
        return {};
    }
}

// Parses a host variable text such as "a, b: array of Integer" into one (name, type) pair per
// name.
std::vector<std::pair<QString, TypeExprP>> Parser::parseVarText()
{
    std::vector<std::pair<QString, TypeExprP>> out;
    try {
        QStringList names{ident()};
        while (accept(TokenKind::Comma))
            names << ident();
        expect(TokenKind::Colon);
        // Every name gets a whole type tree of its own: parse the type text once per name.
        const size_t typeStart = m_pos;
        for (const QString& name : names) {
            // After the last pass m_pos is just past the type, where the optional ';' and the Eof
            // check continue.
            m_pos = typeStart;
            out.emplace_back(name, parseType());
        }
        accept(TokenKind::Semi);
        if (!is(TokenKind::Eof))
            fail(QStringLiteral("Unexpected %1 after the variable").arg(tokenName(cur().kind)));
    } catch (const ParseAbort&) {
        // On any error no pair is returned, not even those parsed before the failure.
        out.clear();
    }
    return out;
}

// The whole text must be one expression; on failure it returns nullptr.
ExprP Parser::parseExpressionText()
{
    try {
        ExprP e = parseExpr();
        if (!is(TokenKind::Eof))
            fail(QStringLiteral("Unexpected %1 after the expression").arg(tokenName(cur().kind)));
        return e;
    } catch (const ParseAbort&) {
        return nullptr;
    }
}

// A trailing ';' is optional; on failure it returns nullptr.
TypeExprP Parser::parseTypeText()
{
    try {
        TypeExprP t = parseType();
        accept(TokenKind::Semi);
        return t;
    } catch (const ParseAbort&) {
        return nullptr;
    }
}

} // namespace pascal
