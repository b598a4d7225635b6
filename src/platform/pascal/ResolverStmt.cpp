// Checker: statements.
#include "platform/pascal/Resolver.h"

namespace pascal {

// Resolves a statement in place and can replace it, which is why it takes the owning pointer by
// reference: a one-statement block collapses into that statement, and a call to the built-in Exit
// becomes an Exit statement. A null statement is skipped.
void Resolver::stmt(StmtP& s)
{
    if (!s)
        return;
    switch (s->kind) {
    case StmtKind::Compound:
        for (auto& x : s->list)
            stmt(x);
        // Children are resolved first, so the statement lifted out is already resolved or already
        // replaced. For example, a block holding only "x := 1" becomes that assignment.
        if (s->list.size() == 1) { // a block of one statement is that statement
            StmtP only = std::move(s->list.front());
            s = std::move(only);
        }
        break;
    case StmtKind::Assign:
        stmtAssign(*s);
        break;
    case StmtKind::Call:
        stmtCall(s);
        break;
    case StmtKind::If: {
        // The condition is resolved with Boolean as the expected type. It is coerced only when
        // resolution succeeded, so a failed condition produces no second error.
        if (expr(s->expr, m_reg.BooleanType()) != m_err)
            coerce(s->expr, m_reg.BooleanType());
        stmt(s->body);
        stmt(s->elseBody);
        break;
    }
    case StmtKind::While:
    case StmtKind::Repeat: {
        if (expr(s->expr, m_reg.BooleanType()) != m_err)
            coerce(s->expr, m_reg.BooleanType());
        // The loop depth is raised only after the condition is resolved and covers both the body
        // and the statement list. A Break or Continue in either is accepted, but not one inside
        // the condition.
        ++m_ctx.loops;
        stmt(s->body);
        for (auto& x : s->list)
            stmt(x);
        --m_ctx.loops;
        break;
    }
    case StmtKind::For:
        stmtFor(*s);
        break;
    case StmtKind::ForIn:
        stmtForIn(*s);
        break;
    case StmtKind::Case:
        stmtCase(*s);
        break;
    case StmtKind::TryExcept:
    case StmtKind::TryFinally:
        stmtTry(*s);
        break;
    case StmtKind::Raise:
        // A raise with an operand needs a class type. A bare re-raise is allowed only while
        // m_handlers is nonzero, which stmtTry keeps raised across except handlers and the else
        // part, but not across the try body.
        if (s->expr) {
            Type* t = expr(s->expr);
            if (t != m_err && t->kind != TypeKind::Class)
                error(s->expr.get(), QStringLiteral("Class type required"));
        } else if (m_handlers == 0) {
            error(s->line, s->col,
                  QStringLiteral("Re-raising an exception only allowed in exception handler"));
        }
        break;
    case StmtKind::With:
        stmtWith(s);
        break;
    case StmtKind::Break:
    case StmtKind::Continue:
        if (m_ctx.loops == 0)
            error(s->line, s->col, QStringLiteral("BREAK or CONTINUE outside of loop"));
        break;
    case StmtKind::Exit:
    case StmtKind::Empty:
        break;
    }
}

// Treats a call named Exit (in any letter case) specially, but only when lookup finds the built-in
// Exit routine with no scope reported. Any other Exit falls through to ordinary call checking.
void Resolver::stmtCall(StmtP& s)
{
    // Exit / Exit(value)
    Expr* callee = s->expr.get();
    Expr* nameExpr = callee->kind == ExprKind::Call ? callee->left.get() : callee;
    if (nameExpr->kind == ExprKind::Name &&
        nameExpr->name.compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0) {
        Symbol sym;
        Scope* sc = nullptr;
        if (lookup(nameExpr->name, sym, &sc) && !sc && sym.kind == SymKind::Routines &&
            sym.routines.front()->builtin == int(Intrinsic::Exit)) {
            auto ex = std::make_unique<Stmt>(StmtKind::Exit, s->line, s->col);
            if (callee->kind == ExprKind::Call && !callee->args.empty()) {
                // An Exit argument is rejected in three cases: more than one argument, no
                // enclosing routine, or a routine without a result slot.
                if (callee->args.size() > 1 || !m_ctx.routine || m_ctx.routine->resultSlot < 0) {
                    error(s->line, s->col, QStringLiteral("Too many actual parameters"));
                } else {
                    ex->expr = std::move(callee->args[0]);
                    Type* rt = m_ctx.routine->signature.result;
                    if (expr(ex->expr, rt) != m_err)
                        coerce(ex->expr, rt);
                    // The Exit statement records the result slot so the value is stored there.
                    ex->slot = m_ctx.routine->resultSlot;
                }
            }
            // The call is replaced even after an error, so later stages always see an Exit
            // statement rather than a call.
            s = std::move(ex);
            return;
        }
    }
    Type* t = expr(s->expr);
    if (t == m_err)
        return;
    // A call statement must resolve to one of these call or construct operations. A constant of
    // Void type is also accepted, since that is how a bare inherited call with no ancestor method
    // resolves.
    switch (s->expr->op) {
    case Op::CallScript:
    case Op::CallPlain:
    case Op::CallVirtual:
    case Op::CallHost:
    case Op::CallBuiltin:
    case Op::CallProcVar:
    case Op::Construct:
    case Op::CallDynamic:
        break;
    case Op::Const:
        if (t == m_reg.VoidType())
            break; // bare inherited without ancestor method
        [[fallthrough]];
    default:
        error(s->expr.get(), QStringLiteral("Statement expected, but expression found"));
    }
}

// The target is resolved first so its type can serve as the expected type for the value. A plain
// name or member is resolved as a designator and then marked resolved with that type.
void Resolver::stmtAssign(Stmt& s)
{
    Type* lt;
    if (s.expr->kind == ExprKind::Name || s.expr->kind == ExprKind::Member) {
        lt = designator(s.expr, nullptr, false, nullptr, false, false);
        s.expr->resolved = true;
        s.expr->type = lt;
    } else {
        lt = expr(s.expr);
    }
    Type* rt = expr(s.value, lt);
    if (lt == m_err || rt == m_err)
        return;
    Expr* a = s.expr.get();
    // Properties need a setter or a write field, and host variables need a set function.
    // Everything else must pass isLvalue.
    if (a->op == Op::PropGet) {
        if (!a->prop->setter && a->prop->writeField < 0) {
            error(a, QStringLiteral("Cannot assign to a read-only property"));
            return;
        }
    } else if (a->op == Op::HostVar) {
        auto* hv = static_cast<HostVariable*>(a->constValue.address);
        if (!hv->set) {
            error(a, QStringLiteral("Cannot assign to a read-only variable"));
            return;
        }
    } else if (!isLvalue(a)) {
        error(a, QStringLiteral("Left side cannot be assigned to"));
        return;
    }
    // Inside a method, the routine's self slot cannot be assigned. For example, "Self := nil" is
    // rejected even though it is a local.
    if (a->op == Op::Local && m_ctx.routine && a->slot == m_ctx.routine->selfSlot && m_ctx.selfClass) {
        error(a, QStringLiteral("Left side cannot be assigned to"));
        return;
    }
    coerce(s.value, lt);
}

// The control variable must be a Local, Global or Outer variable of ordinal type. The start and
// limit values are resolved and coerced against that type.
void Resolver::stmtFor(Stmt& s)
{
    Type* vt = expr(s.expr);
    if (vt != m_err) {
        Op op = s.expr->op;
        if (op != Op::Local && op != Op::Global && op != Op::Outer)
            error(s.expr.get(), QStringLiteral("For loop control variable must be simple local variable"));
        else if (!vt->isOrdinal())
            error(s.expr.get(), QStringLiteral("Ordinal type required"));
    }
    if (expr(s.value, vt) != m_err)
        coerce(s.value, vt);
    if (expr(s.limit, vt) != m_err)
        coerce(s.limit, vt);
    // the final value is evaluated once, into a hidden slot
    s.slot = allocTemp(nullptr);
    // hasElse is reused here to record that the loop sits outside any routine.
    s.hasElse = !m_ctx.routine;
    ++m_ctx.loops;
    stmt(s.body);
    --m_ctx.loops;
}

// Works out the element type from the container's kind: arrays give their element type, array of
// const gives Variant, strings give Char and sets give their element type. The control variable
// must accept that element type.
void Resolver::stmtForIn(Stmt& s)
{
    Type* vt = expr(s.expr);
    Type* ct = expr(s.value);
    if (vt != m_err && ct != m_err) {
        Type* elem = nullptr;
        switch (ct->kind) {
        case TypeKind::Array:
        case TypeKind::DynArray:
        case TypeKind::OpenArray:
            elem = ct->elementType;
            break;
        case TypeKind::ArrayOfConst:
            elem = m_reg.VariantType();
            break;
        case TypeKind::String:
            elem = m_reg.CharType();
            break;
        case TypeKind::Set:
            elem = ct->elementType;
            break;
        default:
            error(s.value.get(), QStringLiteral("For-in loops need an array, a string or a set"));
        }
        if (elem && !assignable(elem, vt))
            error(s.expr.get(),
                  QStringLiteral("Incompatible types: '%1' and '%2'").arg(TypeName(vt), TypeName(elem)));
        Op op = s.expr->op;
        if (op != Op::Local && op != Op::Global && op != Op::Outer)
            error(s.expr.get(), QStringLiteral("For loop control variable must be simple local variable"));
        // The container's TypeKind is stored as an int so a later stage can choose how to iterate.
        s.op = int(ct->kind);
    }
    // Two temporary slots and a flag are allocated even when the types failed. The flag is 0
    // inside a routine and 1 at top level.
    s.withSlots = {allocTemp(nullptr), allocTemp(nullptr), m_ctx.routine ? 0 : 1};
    ++m_ctx.loops;
    stmt(s.body);
    --m_ctx.loops;
}

// A selector that is not ordinal, string or Variant is reported once. t is then set to m_err, so
// the labels are evaluated with no expected type instead of producing further errors.
void Resolver::stmtCase(Stmt& s)
{
    Type* t = expr(s.expr);
    if (t != m_err && !t->isOrdinal() && t->kind != TypeKind::String && t->kind != TypeKind::Variant) {
        error(s.expr.get(), QStringLiteral("Ordinal type required"));
        t = m_err;
    }
    for (auto& b : s.branches) {
        for (auto& l : b.labels) {
            // A range label keeps its Range node but both ends are folded to constants. For
            // example, 'a'..'z' gets two constants of the selector type; a single label is
            // replaced outright.
            if (l->kind == ExprKind::Range) {
                Value lo = constValue(l->left, t == m_err ? nullptr : t);
                Value hi = constValue(l->right, t == m_err ? nullptr : t);
                l->left = makeConst(lo, t, l->line, l->col);
                l->right = makeConst(hi, t, l->line, l->col);
                l->resolved = true;
            } else {
                Value v = constValue(l, t == m_err ? nullptr : t);
                l = makeConst(v, t, l->line, l->col);
            }
        }
        stmt(b.body);
    }
    stmt(s.elseBody);
}

void Resolver::stmtTry(Stmt& s)
{
    stmt(s.body);
    // A finally part is resolved like plain code and does not count as a handler, so a bare raise
    // there is rejected.
    if (s.kind == StmtKind::TryFinally) {
        stmt(s.elseBody);
        return;
    }
    ++m_handlers;
    for (auto& h : s.handlers) {
        Type* ct = typeOfName(h.className);
        if (!ct || ct->kind != TypeKind::Class) {
            error(h.line, h.col, QStringLiteral("Class type required: '%1'").arg(h.className));
            // When the class name is invalid, the handler falls back to the exception base class,
            // so h.cls is never left unset for later use.
            h.cls = m_reg.ExceptionClass();
        } else {
            h.cls = ct->cls;
        }
        h.global = !m_ctx.routine;
        h.slot = allocTemp(nullptr);
        // A scope is pushed even when the handler names no variable. The named variable is stored
        // under its lowercased name, bound to the handler's temporary slot.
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
    stmt(s.elseBody);
    --m_handlers;
}

// Each valid object gets its own With scope and slot, pushed before the next object is resolved.
// Later objects therefore resolve inside earlier ones.
void Resolver::stmtWith(StmtP& s)
{
    const size_t before = m_scopes.size();
    for (auto& o : s->withObjects) {
        Type* t = expr(o);
        if (t == m_err)
            continue;
        if (t->kind != TypeKind::Class && t->kind != TypeKind::Record && t->kind != TypeKind::Interface) {
            error(o.get(), QStringLiteral("Record, object or class type required"));
            continue;
        }
        Scope sc;
        sc.kind = Scope::With;
        sc.withType = t;
        sc.withSlot = allocTemp(nullptr);
        sc.withGlobal = !m_ctx.routine;
        sc.withLevel = m_ctx.level;
        // Only accepted objects get a slot, so withSlots can be shorter than withObjects.
        s->withSlots.push_back(sc.withSlot);
        m_scopes.push_back(sc);
    }
    s->hasElse = !m_ctx.routine;
    stmt(s->body);
    // Truncating to the saved size removes every scope pushed here, however many objects failed.
    m_scopes.resize(before);
}

void Resolver::resolveStandaloneExpr(ExprP& e)
{
    // The context is reset to its default, with no routine and no loops, before the expression is
    // resolved against Variant.
    m_ctx = Ctx{};
    if (expr(e, m_reg.VariantType()) != m_err)
        coerce(e, m_reg.VariantType());
}

} // namespace pascal
