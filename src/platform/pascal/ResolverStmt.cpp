#include "platform/pascal/Resolver.h"

namespace pascal {

void Resolver::stmt(StmtP& s)
{
    if (!s)
        return;
    switch (s->kind) {
    case SK::Compound:
        for (auto& x : s->list)
            stmt(x);
        if (s->list.size() == 1) { // a block of one statement is that statement
            StmtP only = std::move(s->list.front());
            s = std::move(only);
        }
        break;
    case SK::Assign:
        stmtAssign(*s);
        break;
    case SK::Call:
        stmtCall(s);
        break;
    case SK::If: {
        if (expr(s->a, m_reg.booleanType()) != m_err)
            coerce(s->a, m_reg.booleanType());
        stmt(s->s1);
        stmt(s->s2);
        break;
    }
    case SK::While:
    case SK::Repeat: {
        if (expr(s->a, m_reg.booleanType()) != m_err)
            coerce(s->a, m_reg.booleanType());
        ++m_ctx.loops;
        stmt(s->s1);
        for (auto& x : s->list)
            stmt(x);
        --m_ctx.loops;
        break;
    }
    case SK::For:
        stmtFor(*s);
        break;
    case SK::ForIn:
        stmtForIn(*s);
        break;
    case SK::Case:
        stmtCase(*s);
        break;
    case SK::TryExcept:
    case SK::TryFinally:
        stmtTry(*s);
        break;
    case SK::Raise:
        if (s->a) {
            Type* t = expr(s->a);
            if (t != m_err && t->kind != TK::Class)
                error(s->a.get(), QStringLiteral("Class type required"));
        } else if (m_handlers == 0) {
            error(s->line, s->col,
                  QStringLiteral("Re-raising an exception only allowed in exception handler"));
        }
        break;
    case SK::With:
        stmtWith(s);
        break;
    case SK::Break:
    case SK::Continue:
        if (m_ctx.loops == 0)
            error(s->line, s->col, QStringLiteral("BREAK or CONTINUE outside of loop"));
        break;
    case SK::Exit:
    case SK::Empty:
        break;
    }
}

void Resolver::stmtCall(StmtP& s)
{
    // Exit / Exit(value)
    Expr* callee = s->a.get();
    Expr* nameExpr = callee->kind == EK::Call ? callee->a.get() : callee;
    if (nameExpr->kind == EK::Name &&
        nameExpr->name.compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0) {
        Symbol sym;
        Scope* sc = nullptr;
        if (lookup(nameExpr->name, sym, &sc) && !sc && sym.kind == SymKind::Routines &&
            sym.routines.front()->builtin == int(BI::Exit)) {
            auto ex = std::make_unique<Stmt>(SK::Exit, s->line, s->col);
            if (callee->kind == EK::Call && !callee->args.empty()) {
                if (callee->args.size() > 1 || !m_ctx.routine || m_ctx.routine->resultSlot < 0) {
                    error(s->line, s->col, QStringLiteral("Too many actual parameters"));
                } else {
                    ex->a = std::move(callee->args[0]);
                    Type* rt = m_ctx.routine->sig.result;
                    if (expr(ex->a, rt) != m_err)
                        coerce(ex->a, rt);
                    ex->slot = m_ctx.routine->resultSlot;
                }
            }
            s = std::move(ex);
            return;
        }
    }
    Type* t = expr(s->a);
    if (t == m_err)
        return;
    switch (s->a->op) {
    case Op::CallScript:
    case Op::CallVirtual:
    case Op::CallHost:
    case Op::CallBuiltin:
    case Op::CallProcVar:
    case Op::Construct:
    case Op::CallDynamic:
        break;
    case Op::Const:
        if (t == m_reg.voidType())
            break; // bare inherited without ancestor method
        [[fallthrough]];
    default:
        error(s->a.get(), QStringLiteral("Statement expected, but expression found"));
    }
}

void Resolver::stmtAssign(Stmt& s)
{
    Type* lt;
    if (s.a->kind == EK::Name || s.a->kind == EK::Member) {
        lt = designator(s.a, nullptr, false, nullptr, false, false);
        s.a->resolved = true;
        s.a->type = lt;
    } else {
        lt = expr(s.a);
    }
    Type* rt = expr(s.b, lt);
    if (lt == m_err || rt == m_err)
        return;
    Expr* a = s.a.get();
    if (a->op == Op::PropGet) {
        if (!a->prop->setter && a->prop->writeField < 0) {
            error(a, QStringLiteral("Cannot assign to a read-only property"));
            return;
        }
    } else if (a->op == Op::HostVar) {
        auto* hv = static_cast<HostVariable*>(a->cval.p);
        if (!hv->set) {
            error(a, QStringLiteral("Cannot assign to a read-only variable"));
            return;
        }
    } else if (!isLvalue(a)) {
        error(a, QStringLiteral("Left side cannot be assigned to"));
        return;
    }
    if (a->op == Op::Local && m_ctx.routine && a->slot == m_ctx.routine->selfSlot && m_ctx.selfClass) {
        error(a, QStringLiteral("Left side cannot be assigned to"));
        return;
    }
    coerce(s.b, lt);
}

void Resolver::stmtFor(Stmt& s)
{
    Type* vt = expr(s.a);
    if (vt != m_err) {
        Op op = s.a->op;
        if (op != Op::Local && op != Op::Global && op != Op::Outer)
            error(s.a.get(), QStringLiteral("For loop control variable must be simple local variable"));
        else if (!vt->isOrdinal())
            error(s.a.get(), QStringLiteral("Ordinal type required"));
    }
    if (expr(s.b, vt) != m_err)
        coerce(s.b, vt);
    if (expr(s.c, vt) != m_err)
        coerce(s.c, vt);
    // the final value is evaluated once, into a hidden slot
    s.slot = allocTemp(nullptr);
    s.hasElse = !m_ctx.routine;
    ++m_ctx.loops;
    stmt(s.s1);
    --m_ctx.loops;
}

void Resolver::stmtForIn(Stmt& s)
{
    Type* vt = expr(s.a);
    Type* ct = expr(s.b);
    if (vt != m_err && ct != m_err) {
        Type* elem = nullptr;
        switch (ct->kind) {
        case TK::Array:
        case TK::DynArray:
        case TK::OpenArray:
            elem = ct->elem;
            break;
        case TK::ArrayOfConst:
            elem = m_reg.variantType();
            break;
        case TK::String:
            elem = m_reg.charType();
            break;
        case TK::Set:
            elem = ct->elem;
            break;
        default:
            error(s.b.get(), QStringLiteral("For-in loops need an array, a string or a set"));
        }
        if (elem && !assignable(elem, vt))
            error(s.a.get(),
                  QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(vt), typeName(elem)));
        Op op = s.a->op;
        if (op != Op::Local && op != Op::Global && op != Op::Outer)
            error(s.a.get(), QStringLiteral("For loop control variable must be simple local variable"));
        s.op = int(ct->kind);
    }
    s.withSlots = {allocTemp(nullptr), allocTemp(nullptr), m_ctx.routine ? 0 : 1};
    ++m_ctx.loops;
    stmt(s.s1);
    --m_ctx.loops;
}

void Resolver::stmtCase(Stmt& s)
{
    Type* t = expr(s.a);
    if (t != m_err && !t->isOrdinal() && t->kind != TK::String && t->kind != TK::Variant) {
        error(s.a.get(), QStringLiteral("Ordinal type required"));
        t = m_err;
    }
    for (auto& b : s.branches) {
        for (auto& l : b.labels) {
            if (l->kind == EK::Range) {
                Value lo = constValue(l->a, t == m_err ? nullptr : t);
                Value hi = constValue(l->b, t == m_err ? nullptr : t);
                l->a = makeConst(lo, t, l->line, l->col);
                l->b = makeConst(hi, t, l->line, l->col);
                l->resolved = true;
            } else {
                Value v = constValue(l, t == m_err ? nullptr : t);
                l = makeConst(v, t, l->line, l->col);
            }
        }
        stmt(b.body);
    }
    stmt(s.s2);
}

void Resolver::stmtTry(Stmt& s)
{
    stmt(s.s1);
    if (s.kind == SK::TryFinally) {
        stmt(s.s2);
        return;
    }
    ++m_handlers;
    for (auto& h : s.handlers) {
        Type* ct = typeOfName(h.className);
        if (!ct || ct->kind != TK::Class) {
            error(h.line, h.col, QStringLiteral("Class type required: '%1'").arg(h.className));
            h.cls = m_reg.exceptionClass();
        } else {
            h.cls = ct->cls;
        }
        h.global = !m_ctx.routine;
        h.slot = allocTemp(nullptr);
        Scope sc;
        if (!h.varName.isEmpty()) {
            Symbol sym;
            sym.kind = SymKind::Var;
            sym.type = h.cls->type;
            sym.slot = h.slot;
            sym.level = m_ctx.routine ? m_ctx.level : 0;
            sc.syms.insert(lower(h.varName), sym);
        }
        m_scopes.push_back(sc);
        stmt(h.body);
        m_scopes.pop_back();
    }
    stmt(s.s2);
    --m_handlers;
}

void Resolver::stmtWith(StmtP& s)
{
    const size_t before = m_scopes.size();
    for (auto& o : s->withObjects) {
        Type* t = expr(o);
        if (t == m_err)
            continue;
        if (t->kind != TK::Class && t->kind != TK::Record && t->kind != TK::Interface) {
            error(o.get(), QStringLiteral("Record, object or class type required"));
            continue;
        }
        Scope sc;
        sc.kind = Scope::With;
        sc.withType = t;
        sc.withSlot = allocTemp(nullptr);
        sc.withGlobal = !m_ctx.routine;
        sc.withLevel = m_ctx.level;
        s->withSlots.push_back(sc.withSlot);
        m_scopes.push_back(sc);
    }
    s->hasElse = !m_ctx.routine;
    stmt(s->s1);
    m_scopes.resize(before);
}

void Resolver::resolveStandaloneExpr(ExprP& e)
{
    m_ctx = Ctx{};
    if (expr(e, m_reg.variantType()) != m_err)
        coerce(e, m_reg.variantType());
}

} // namespace pascal
