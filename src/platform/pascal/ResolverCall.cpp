#include "platform/pascal/Resolver.h"

namespace pascal {

namespace {
Type* voidOf(Registry& reg)
{
    return reg.voidType();
}
} // namespace

std::vector<Routine*> Resolver::overloadsOf(ClassInfo* cls, const QString& key)
{
    std::vector<Routine*> out;
    for (auto* c = cls; c; c = c->parent) {
        auto it = c->methods.constFind(key);
        if (it == c->methods.constEnd())
            continue;
        bool overloaded = false;
        for (Routine* r : it.value()) {
            // an override stands for the method it overrides
            bool hidden = false;
            for (Routine* o : out)
                if (o->vslot >= 0 && o->vslot == r->vslot)
                    hidden = true;
            if (!hidden)
                out.push_back(r);
            overloaded = overloaded || r->isOverload;
        }
        if (!overloaded && !out.empty() && !out.front()->isOverride)
            break;
    }
    return out;
}

Type* Resolver::designator(ExprP& e, std::vector<ExprP>* args, bool hasArgs, Type* expected, bool addressOf,
                           bool pendingIndex)
{
    std::vector<ExprP> none;
    if (!args)
        args = &none;
    if (e->kind == EK::Member) {
        Expr* a = e->a.get();
        if (a->kind == EK::Name) {
            Symbol s;
            Scope* sc = nullptr;
            if (lookup(a->name, s, &sc) && !sc) {
                if (s.kind == SymKind::Namespace) {
                    auto n = std::make_unique<Expr>(EK::Name, e->line, e->col);
                    n->name = e->name;
                    e = std::move(n);
                    return designator(e, args, hasArgs, expected, addressOf, pendingIndex);
                }
                if (s.kind == SymKind::Type && s.type->kind == TK::Enum) {
                    int idx = s.type->members.indexOf(e->name, 0);
                    for (int i = 0; i < s.type->members.size(); ++i)
                        if (s.type->members[i].compare(e->name, Qt::CaseInsensitive) == 0)
                            idx = i;
                    if (idx < 0) {
                        error(e.get(), QStringLiteral("Undeclared identifier: '%1'").arg(e->name));
                        return m_err;
                    }
                    e = makeConst(Value::integer(idx), s.type, e->line, e->col);
                    return s.type;
                }
                if (s.kind == SymKind::Type && (s.type->kind == TK::Class || s.type->kind == TK::Interface)) {
                    auto cc = std::make_unique<Expr>(EK::Name, a->line, a->col);
                    cc->op = Op::Const;
                    cc->cval = Value::classRef(s.type->cls);
                    cc->type = s.type->cls->refType;
                    cc->resolved = true;
                    const QString n = e->name;
                    return memberOfType(e, s.type->cls->refType, std::move(cc), n, hasArgs, args, expected,
                                        addressOf, pendingIndex);
                }
            }
        }
        Type* ot = expr(e->a);
        if (ot == m_err)
            return m_err;
        ExprP obj = std::move(e->a);
        const QString n = e->name;
        return memberOfType(e, ot, std::move(obj), n, hasArgs, args, expected, addressOf, pendingIndex);
    }
    // a plain name
    const QString n = e->name;
    if (n.compare(QLatin1String("Self"), Qt::CaseInsensitive) == 0 && m_ctx.selfClass) {
        e = selfExpr(e->line, e->col);
        return e->type;
    }
    Symbol s;
    Scope* sc = nullptr;
    if (!lookup(n, s, &sc)) {
        error(e.get(), QStringLiteral("Undeclared identifier: '%1'").arg(n));
        for (auto& x : *args)
            expr(x);
        return m_err;
    }
    if (sc) {
        ExprP obj = sc->kind == Scope::Self ? selfExpr(e->line, e->col) : withObjExpr(*sc, e->line, e->col);
        Type* ot = obj->type;
        return memberOfType(e, ot, std::move(obj), n, hasArgs, args, expected, addressOf, pendingIndex);
    }
    switch (s.kind) {
    case SymKind::Var: {
        e->type = s.type;
        e->slot = s.slot;
        if (s.level == 0) {
            e->op = Op::Global;
        } else if (s.level == m_ctx.level) {
            e->op = Op::Local;
        } else {
            e->op = Op::Outer;
            e->level = m_ctx.level - s.level;
        }
        e->resolved = true;
        if (hasArgs) {
            if (s.type->kind == TK::Proc) {
                auto call = std::make_unique<Expr>(EK::Call, e->line, e->col);
                call->a = std::move(e);
                call->args = std::move(*args);
                e = std::move(call);
                return procCall(e, s.type);
            }
            error(e.get(), QStringLiteral("Method, function or procedure expected"));
            return m_err;
        }
        return s.type;
    }
    case SymKind::Const:
        if (hasArgs) {
            error(e.get(), QStringLiteral("Method, function or procedure expected"));
            return m_err;
        }
        e->op = Op::Const;
        e->cval = s.cval;
        return s.type;
    case SymKind::Type:
        if (hasArgs)
            return cast(e, s.type, args);
        if (s.type->kind == TK::Class || s.type->kind == TK::Interface) {
            e->op = Op::Const;
            e->cval = Value::classRef(s.type->cls);
            return s.type->cls->refType;
        }
        error(e.get(), QStringLiteral("Expression expected but type '%1' found").arg(n));
        return m_err;
    case SymKind::Routines: {
        ExprP self;
        return callRoutines(e, s.routines, std::move(self), args, hasArgs, expected, false, addressOf);
    }
    case SymKind::HostVar:
        if (hasArgs) {
            error(e.get(), QStringLiteral("Method, function or procedure expected"));
            return m_err;
        }
        e->op = Op::HostVar;
        e->cval = Value::pointer(s.hostVar);
        return s.hostVar->type;
    case SymKind::Namespace:
        error(e.get(), QStringLiteral("Expression expected but unit '%1' found").arg(n));
        return m_err;
    }
    return m_err;
}

Type* Resolver::memberOfType(ExprP& e, Type* ot, ExprP obj, const QString& n, bool hasArgs,
                             std::vector<ExprP>* args, Type* expected, bool addressOf, bool pendingIndex)
{
    const int line = e->line, col = e->col;
    const QString key = lower(n);
    auto node = [&](Op op) {
        auto x = std::make_unique<Expr>(EK::Member, line, col);
        x->op = op;
        x->name = n;
        x->a = std::move(obj);
        x->resolved = true;
        return x;
    };
    if (ot->kind == TK::Record) {
        int fi = ot->fieldIndex(n);
        if (fi < 0) {
            error(line, col, QStringLiteral("Undeclared identifier: '%1'").arg(n));
            return m_err;
        }
        e = node(Op::RecField);
        e->slot = fi;
        e->type = ot->fields[size_t(fi)].type;
        if (hasArgs && e->type->kind == TK::Proc) {
            auto call = std::make_unique<Expr>(EK::Call, line, col);
            call->a = std::move(e);
            call->args = std::move(*args);
            e = std::move(call);
            return procCall(e, e->a->type);
        }
        return e->type;
    }
    if (ot->kind != TK::Class && ot->kind != TK::Interface && ot->kind != TK::ClassRef) {
        if (ot->kind == TK::Variant) {
            error(line, col, QStringLiteral("Late-bound calls on Variants are not supported"));
            return m_err;
        }
        error(line, col, QStringLiteral("Record, object or class type required"));
        return m_err;
    }
    ClassInfo* cls = ot->cls;
    const bool viaRef = ot->kind == TK::ClassRef;
    if (!viaRef) {
        int fi = cls->findField(n);
        if (fi >= 0) {
            e = node(Op::Field);
            e->slot = fi;
            e->type = cls->fields[size_t(fi)].type;
            if (hasArgs && e->type->kind == TK::Proc) {
                auto call = std::make_unique<Expr>(EK::Call, line, col);
                call->a = std::move(e);
                call->args = std::move(*args);
                e = std::move(call);
                return procCall(e, e->a->type);
            }
            return e->type;
        }
        if (PropertyInfo* p = cls->findProperty(key)) {
            e = node(Op::PropGet);
            e->prop = p;
            e->type = p->type;
            if (!p->getter && p->readField < 0) {
                // write-only: only the assignment may use it
                e->cls = nullptr;
            }
            if (!p->index.empty()) {
                if (hasArgs || !pendingIndex) {
                    error(line, col, QStringLiteral("Property '%1' needs an index").arg(p->name));
                    return m_err;
                }
                return p->type;
            }
            if (hasArgs && p->type && p->type->kind == TK::Proc) {
                auto call = std::make_unique<Expr>(EK::Call, line, col);
                call->a = std::move(e);
                call->args = std::move(*args);
                e = std::move(call);
                return procCall(e, e->a->type);
            }
            return p->type;
        }
    }
    std::vector<Routine*> cands = overloadsOf(cls, key);
    if (cands.empty()) {
        error(line, col, QStringLiteral("Undeclared identifier: '%1'").arg(n));
        for (auto& x : *args)
            expr(x);
        return m_err;
    }
    return callRoutines(e, cands, std::move(obj), args, hasArgs, expected, viaRef, addressOf);
}

Type* Resolver::procValue(ExprP& e, Routine* r, ExprP self)
{
    const int line = e->line, col = e->col;
    Type* pt = newType(TK::Proc, r->name);
    pt->sig = std::make_shared<Signature>(r->sig);
    pt->sig->ofObject = r->owner != nullptr;
    auto x = std::make_unique<Expr>(EK::Name, line, col);
    x->resolved = true;
    x->routine = r;
    x->type = pt;
    if (r->owner) {
        if (!self) {
            if (!m_ctx.selfClass || !m_ctx.selfClass->inheritsFrom(r->owner)) {
                error(line, col, QStringLiteral("Method requires an object"));
                return m_err;
            }
            self = selfExpr(line, col);
        }
        x->op = Op::MethodPtr;
        x->a = std::move(self);
    } else {
        x->op = Op::Const;
        x->cval = Value::proc(r);
    }
    e = std::move(x);
    return pt;
}

int Resolver::score(Expr* arg, const Type* from, const Param& p) const
{
    const Type* to = p.type;
    if (!to)
        return 0;
    if (from == m_err)
        return 0;
    if (p.byRef()) {
        if (from == to)
            return 0;
        if (from->kind == to->kind &&
            (from->kind == TK::Integer || from->kind == TK::Float || from->kind == TK::String ||
             from->kind == TK::Variant || from->kind == TK::Boolean))
            return 1;
        if (from->kind == TK::Class && to->kind == TK::Class && from->cls->inheritsFrom(to->cls))
            return 2;
        if ((from->kind == TK::DynArray || from->kind == TK::Array) && to->kind == TK::OpenArray &&
            from->elem == to->elem)
            return 1;
        return -1;
    }
    if (from == to)
        return 0;
    if (!assignable(from, to, arg))
        return -1;
    const TK f = from->kind, t = to->kind;
    if (f == t) {
        if (f == TK::Integer)
            return (to->size >= from->size) ? 1 : 2;
        if (f == TK::Class) {
            int d = 1;
            for (auto* c = from->cls; c && c != to->cls; c = c->parent)
                ++d;
            return d;
        }
        return 1;
    }
    if (f == TK::Nil)
        return 1;
    if (f == TK::Integer && t == TK::Float)
        return 4;
    if (f == TK::Integer && t == TK::Currency)
        return 5;
    if (f == TK::Char && t == TK::String)
        return 3;
    if (t == TK::Variant)
        return 8;
    if (f == TK::Variant)
        return 9;
    return 6;
}

Type* Resolver::callRoutines(ExprP& e, const std::vector<Routine*>& cands, ExprP self,
                             std::vector<ExprP>* argsIn, bool hasArgs, Type* expected, bool viaClassRef,
                             bool addressOf, bool inheritedCall)
{
    const int line = e->line, col = e->col;
    const QString name = cands.front()->name;
    std::vector<ExprP> none;
    std::vector<ExprP>& args = argsIn ? *argsIn : none;
    if (cands.front()->builtin >= 0 && !cands.front()->host)
        return builtin(e, BI(cands.front()->builtin), &args);
    if (addressOf || (!hasArgs && expected && expected->kind == TK::Proc)) {
        Routine* pick = cands.front();
        if (expected && expected->kind == TK::Proc && expected->sig)
            for (Routine* r : cands)
                if (r->sig.params.size() == expected->sig->params.size())
                    pick = r;
        return procValue(e, pick, std::move(self));
    }
    // resolve the arguments; a lone candidate gives them their expected types
    for (size_t i = 0; i < args.size(); ++i) {
        Type* hint = nullptr;
        for (Routine* r : cands) {
            if (i < r->sig.params.size() && r->sig.params[i].type) {
                Type* pt = r->sig.params[i].type;
                if (cands.size() == 1 || pt->kind == TK::Proc || pt->kind == TK::OpenArray ||
                    pt->kind == TK::ArrayOfConst)
                    hint = pt;
                break;
            }
        }
        expr(args[i], hint);
    }
    for (auto& a : args)
        if (a->type == m_err)
            return cands.front()->sig.result ? cands.front()->sig.result : voidOf(m_reg);
    Routine* best = nullptr;
    int bestScore = INT32_MAX;
    for (Routine* r : cands) {
        if (r->variadic) {
            best = r;
            bestScore = 0;
            break;
        }
        const auto& ps = r->sig.params;
        if (args.size() > ps.size() || int(args.size()) < r->sig.minArgs())
            continue;
        int total = 0;
        bool ok = true;
        for (size_t i = 0; i < args.size() && ok; ++i) {
            int sc = score(args[i].get(), args[i]->type, ps[i]);
            if (sc < 0)
                ok = false;
            total += sc;
        }
        if (ok && total < bestScore) {
            best = r;
            bestScore = total;
        }
    }
    if (!best) {
        if (cands.size() == 1) {
            Routine* r = cands.front();
            if (args.size() > r->sig.params.size())
                error(line, col, QStringLiteral("Too many actual parameters"));
            else if (int(args.size()) < r->sig.minArgs())
                error(line, col, QStringLiteral("Not enough actual parameters"));
            else {
                for (size_t i = 0; i < args.size(); ++i) {
                    const Param& p = r->sig.params[i];
                    if (p.byRef() && score(args[i].get(), args[i]->type, p) < 0) {
                        error(args[i].get(),
                              QStringLiteral("Types of actual and formal var parameters must be identical"));
                        break;
                    }
                    if (!p.byRef() && !assignable(args[i]->type, p.type, args[i].get())) {
                        coerce(args[i], p.type);
                        break;
                    }
                }
            }
        } else {
            error(line, col,
                  QStringLiteral(
                      "There is no overloaded version of '%1' that can be called with these arguments")
                      .arg(name));
        }
        return cands.front()->sig.result ? cands.front()->sig.result : voidOf(m_reg);
    }
    auto call = std::make_unique<Expr>(EK::Call, line, col);
    call->resolved = true;
    call->routine = best;
    call->name = name;
    call->hasArgs = hasArgs;
    call->inheritedCall = inheritedCall;
    if (!best->variadic) {
        for (size_t i = 0; i < args.size(); ++i) {
            const Param& p = best->sig.params[i];
            if (p.byRef()) {
                if (!isLvalue(args[i].get()))
                    error(args[i].get(), QStringLiteral("Variable required"));
            } else if (p.type) {
                coerce(args[i], p.type);
            }
        }
        for (size_t i = args.size(); i < best->sig.params.size(); ++i)
            args.push_back(makeConst(best->sig.params[i].defaultValue, best->sig.params[i].type, line, col));
    }
    call->args = std::move(args);
    // the object
    if (best->owner && !self) {
        if (!m_ctx.selfClass || !m_ctx.selfClass->inheritsFrom(best->owner)) {
            error(line, col, QStringLiteral("Method '%1' requires an object").arg(name));
        } else {
            self = selfExpr(line, col);
            if (m_ctx.classMethod)
                viaClassRef = true;
        }
    }
    if (best->kind == RoutineKind::Constructor && viaClassRef) {
        call->op = Op::Construct;
        call->isClassRefCall = true;
        if (best->owner && best->owner->isInterface)
            error(line, col, QStringLiteral("Cannot create an instance of an interface"));
        call->type = self ? self->type->cls->type : m_err;
        if (self && self->op == Op::Const && self->cval.t == VT::ClassRef)
            call->type = static_cast<ClassInfo*>(self->cval.p)->type;
        call->a = std::move(self);
        e = std::move(call);
        return e->type;
    }
    if (viaClassRef && best->owner && !best->isClassMethod && best->kind != RoutineKind::Constructor &&
        !best->host) {
        error(line, col, QStringLiteral("This form of method call only allowed for class methods"));
    }
    if (best->host || (best->builtin >= 0))
        call->op = Op::CallHost;
    else if (best->vslot >= 0 && self && !inheritedCall)
        call->op = Op::CallVirtual;
    else
        call->op = Op::CallScript;
    if (best->owner && best->owner->isInterface)
        call->op = Op::CallDynamic; // the implementing object decides
    call->a = std::move(self);
    call->type = best->sig.result ? best->sig.result : voidOf(m_reg);
    if (best->kind == RoutineKind::Constructor && !viaClassRef)
        call->type = voidOf(m_reg);
    e = std::move(call);
    return e->type;
}

Type* Resolver::procCall(ExprP& call, Type* pt)
{
    if (!pt->sig) {
        error(call.get(), QStringLiteral("Method, function or procedure expected"));
        return m_err;
    }
    const Signature& sig = *pt->sig;
    auto& args = call->args;
    if (args.size() > sig.params.size() || int(args.size()) < sig.minArgs()) {
        error(call.get(), args.size() > sig.params.size() ? QStringLiteral("Too many actual parameters")
                                                          : QStringLiteral("Not enough actual parameters"));
        return m_err;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        expr(args[i], sig.params[i].type);
        if (sig.params[i].byRef()) {
            if (!isLvalue(args[i].get()))
                error(args[i].get(), QStringLiteral("Variable required"));
        } else {
            coerce(args[i], sig.params[i].type);
        }
    }
    for (size_t i = args.size(); i < sig.params.size(); ++i)
        args.push_back(makeConst(sig.params[i].defaultValue, sig.params[i].type, call->line, call->col));
    call->op = Op::CallProcVar;
    call->resolved = true;
    call->type = sig.result ? sig.result : voidOf(m_reg);
    return call->type;
}

Type* Resolver::cast(ExprP& e, Type* to, std::vector<ExprP>* args)
{
    if (!args || args->size() != 1) {
        error(e.get(), QStringLiteral("Invalid typecast"));
        return m_err;
    }
    ExprP arg = std::move((*args)[0]);
    Type* from = expr(arg);
    if (from == m_err)
        return m_err;
    bool ok = false;
    const TK f = from->kind, t = to->kind;
    if (to->isOrdinal() && from->isOrdinal())
        ok = true;
    else if ((t == TK::Class || t == TK::Interface) &&
             (f == TK::Class || f == TK::Interface || f == TK::Nil || f == TK::Pointer || f == TK::Variant))
        ok = true;
    else if (t == TK::Pointer && (f == TK::Class || f == TK::Pointer || f == TK::Nil || f == TK::Interface))
        ok = true;
    else if (t == TK::ClassRef && f == TK::ClassRef)
        ok = true;
    else if (t == TK::String && (f == TK::String || f == TK::Char || f == TK::Variant))
        ok = true;
    else if (t == TK::Variant && assignable(from, to, arg.get()))
        ok = true;
    else if (f == TK::Variant && (to->isOrdinal() || to->isNumeric() || t == TK::String))
        ok = true;
    else if ((t == TK::Float || t == TK::Currency) && from->isNumeric())
        ok = true;
    else if (t == f && t != TK::Record)
        ok = true;
    if (!ok) {
        error(e.get(), QStringLiteral("Invalid typecast"));
        return m_err;
    }
    const int line = e->line, col = e->col;
    auto c = std::make_unique<Expr>(EK::Unary, line, col);
    c->op = Op::Conv;
    c->castType = from;
    c->type = to;
    c->a = std::move(arg);
    c->resolved = true;
    e = std::move(c);
    return to;
}

Type* Resolver::inherited(ExprP& e)
{
    Routine* cur = m_ctx.routine;
    if (!cur || !cur->owner) {
        error(e.get(), QStringLiteral("'inherited' is only allowed in methods"));
        return m_err;
    }
    const bool bare = e->name.isEmpty();
    const QString n = bare ? cur->name : e->name;
    ClassInfo* parent = cur->owner->parent;
    std::vector<Routine*> cands = parent ? overloadsOf(parent, lower(n)) : std::vector<Routine*>{};
    if (cands.empty()) {
        if (bare) { // nothing to call
            e = makeConst(Value(), voidOf(m_reg), e->line, e->col);
            return voidOf(m_reg);
        }
        error(e.get(), QStringLiteral("Undeclared identifier: '%1'").arg(n));
        return m_err;
    }
    std::vector<ExprP> args = std::move(e->args);
    if (bare) {
        args.clear();
        int slot = cur->selfSlot + 1;
        for (auto& p : cur->sig.params) {
            auto a = std::make_unique<Expr>(EK::Name, e->line, e->col);
            a->op = Op::Local;
            a->slot = slot++;
            a->type = p.type ? p.type : m_reg.variantType();
            a->resolved = true;
            args.push_back(std::move(a));
        }
    }
    return callRoutines(e, cands, selfExpr(e->line, e->col), &args, true, nullptr, m_ctx.classMethod, false,
                        true);
}

Type* Resolver::builtin(ExprP& e, BI which, std::vector<ExprP>* argsP)
{
    std::vector<ExprP>& args = *argsP;
    const int line = e->line, col = e->col;
    auto need = [&](size_t lo, size_t hi) {
        if (args.size() < lo) {
            error(line, col, QStringLiteral("Not enough actual parameters"));
            return false;
        }
        if (args.size() > hi) {
            error(line, col, QStringLiteral("Too many actual parameters"));
            return false;
        }
        return true;
    };
    auto finish = [&](Type* t) {
        auto c = std::make_unique<Expr>(EK::Call, line, col);
        c->op = Op::CallBuiltin;
        c->builtin = int(which);
        c->args = std::move(args);
        c->type = t;
        c->resolved = true;
        e = std::move(c);
        return t;
    };
    // High/Low/SizeOf of a type name
    if ((which == BI::High || which == BI::Low) && args.size() == 1 && args[0]->kind == EK::Name) {
        if (Type* t = typeOfName(args[0]->name)) {
            if (t->kind == TK::Integer || t->kind == TK::Enum || t->kind == TK::Char ||
                t->kind == TK::Boolean || t->kind == TK::Array) {
                std::int64_t v = which == BI::High ? t->hi : t->lo;
                Type* rt = t->kind == TK::Array ? (t->indexType ? t->indexType : m_reg.integerType()) : t;
                Value cv = rt->kind == TK::Char      ? Value::chr(char16_t(v))
                           : rt->kind == TK::Boolean ? Value::boolean(v)
                                                     : Value::integer(v);
                e = makeConst(cv, rt, line, col);
                return rt;
            }
            error(line, col, QStringLiteral("Ordinal type required"));
            return m_err;
        }
    }
    for (size_t i = 0; i < args.size(); ++i)
        if (expr(args[i]) == m_err)
            return m_err;
    switch (which) {
    case BI::Inc:
    case BI::Dec: {
        if (!need(1, 2))
            return m_err;
        if (!isLvalue(args[0].get()))
            error(args[0].get(), QStringLiteral("Variable required"));
        if (!args[0]->type->isOrdinal()) {
            error(args[0].get(), QStringLiteral("Ordinal type required"));
            return m_err;
        }
        if (args.size() == 2)
            coerce(args[1], m_reg.int64Type());
        return finish(voidOf(m_reg));
    }
    case BI::Length: {
        if (!need(1, 1))
            return m_err;
        TK k = args[0]->type->kind;
        if (k != TK::String && k != TK::Char && k != TK::Array && k != TK::DynArray && k != TK::OpenArray &&
            k != TK::ArrayOfConst && k != TK::Variant) {
            error(args[0].get(), QStringLiteral("Incompatible types"));
            return m_err;
        }
        if (k == TK::Array) {
            Type* t = args[0]->type;
            e = makeConst(Value::integer(t->hi - t->lo + 1), m_reg.integerType(), line, col);
            return m_reg.integerType();
        }
        return finish(m_reg.integerType());
    }
    case BI::High:
    case BI::Low: {
        if (!need(1, 1))
            return m_err;
        Type* t = args[0]->type;
        if (t->kind == TK::Array) {
            Type* rt = t->indexType ? t->indexType : m_reg.integerType();
            std::int64_t v = which == BI::High ? t->hi : t->lo;
            e = makeConst(rt->kind == TK::Char ? Value::chr(char16_t(v)) : Value::integer(v), rt, line, col);
            return rt;
        }
        if (t->kind == TK::String || t->kind == TK::DynArray || t->kind == TK::OpenArray ||
            t->kind == TK::ArrayOfConst)
            return finish(m_reg.integerType());
        if (t->isOrdinal()) {
            std::int64_t v = which == BI::High ? t->hi : t->lo;
            e = makeConst(t->kind == TK::Char      ? Value::chr(char16_t(v))
                          : t->kind == TK::Boolean ? Value::boolean(v)
                                                   : Value::integer(v),
                          t, line, col);
            return t;
        }
        error(args[0].get(), QStringLiteral("Incompatible types"));
        return m_err;
    }
    case BI::SetLength: {
        if (!need(2, 2))
            return m_err;
        TK k = args[0]->type->kind;
        if (!isLvalue(args[0].get()) || (k != TK::String && k != TK::DynArray)) {
            error(args[0].get(), QStringLiteral("Variable required"));
            return m_err;
        }
        coerce(args[1], m_reg.integerType());
        return finish(voidOf(m_reg));
    }
    case BI::Ord: {
        if (!need(1, 1))
            return m_err;
        if (!args[0]->type->isOrdinal() && args[0]->type->kind != TK::Variant) {
            error(args[0].get(), QStringLiteral("Ordinal type required"));
            return m_err;
        }
        return finish(m_reg.integerType());
    }
    case BI::Chr: {
        if (!need(1, 1))
            return m_err;
        coerce(args[0], m_reg.integerType());
        return finish(m_reg.charType());
    }
    case BI::Succ:
    case BI::Pred: {
        if (!need(1, 1))
            return m_err;
        if (!args[0]->type->isOrdinal()) {
            error(args[0].get(), QStringLiteral("Ordinal type required"));
            return m_err;
        }
        return finish(args[0]->type);
    }
    case BI::Assigned: {
        if (!need(1, 1))
            return m_err;
        TK k = args[0]->type->kind;
        if (k != TK::Class && k != TK::Interface && k != TK::Pointer && k != TK::Proc && k != TK::ClassRef &&
            k != TK::DynArray && k != TK::Variant) {
            error(args[0].get(), QStringLiteral("Incompatible types"));
            return m_err;
        }
        return finish(m_reg.booleanType());
    }
    case BI::Include:
    case BI::Exclude: {
        if (!need(2, 2))
            return m_err;
        if (args[0]->type->kind != TK::Set || !isLvalue(args[0].get())) {
            error(args[0].get(), QStringLiteral("Variable required"));
            return m_err;
        }
        coerce(args[1], args[0]->type->elem);
        return finish(voidOf(m_reg));
    }
    case BI::FreeAndNil: {
        if (!need(1, 1))
            return m_err;
        if (!isLvalue(args[0].get()) || !args[0]->type->isObjectLike()) {
            error(args[0].get(), QStringLiteral("Variable required"));
            return m_err;
        }
        return finish(voidOf(m_reg));
    }
    case BI::CopyArray: {
        if (!need(1, 3))
            return m_err;
        Type* t = args[0]->type;
        for (size_t i = 1; i < args.size(); ++i)
            coerce(args[i], m_reg.integerType());
        if (t->kind == TK::String || t->kind == TK::Char) {
            coerce(args[0], m_reg.stringType());
            if (args.size() < 2) {
                error(line, col, QStringLiteral("Not enough actual parameters"));
                return m_err;
            }
            return finish(m_reg.stringType());
        }
        if (t->kind == TK::DynArray || t->kind == TK::OpenArray)
            return finish(t->kind == TK::OpenArray ? arrayOf(t->elem, TK::DynArray) : t);
        error(args[0].get(), QStringLiteral("Incompatible types"));
        return m_err;
    }
    case BI::Exit:
        error(line, col, QStringLiteral("Exit cannot be used in an expression"));
        return m_err;
    case BI::SizeOf:
    case BI::Default:
        error(line, col, QStringLiteral("Not supported in scripts"));
        return m_err;
    }
    return m_err;
}

} // namespace pascal
