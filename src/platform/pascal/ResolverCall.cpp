// Checker: calls, overload choice, intrinsics and type casts.
#include "platform/pascal/Resolver.h"

#include <iterator>

namespace pascal {

namespace {
Type* voidOf(Registry& reg)
{
    return reg.VoidType();
}
} // namespace

// Collects the candidate methods for a lowercased key, starting at cls and walking up through its
// ancestors. Classes without the key are skipped. Example: TDog.Speak overrides TAnimal.Speak, and
// both use vtable slot 3. TDog yields Speak, and because it is an override the walk goes on.
// TAnimal's Speak is then hidden by slot 3, so one routine is returned.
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
            // Two routines hide each other only when both have the same non-negative vtable slot,
            // so non-virtual overloads with equal names all stay.
            for (Routine* o : out)
                if (o->vtableSlot >= 0 && o->vtableSlot == r->vtableSlot)
                    hidden = true;
            if (!hidden)
                out.push_back(r);
            overloaded = overloaded || r->isOverload;
        }
        // Stops climbing at a class where no routine is marked overload. The exception is when the
        // first routine found anywhere is an override, so the walk continues to reach the
        // overridden method.
        if (!overloaded && !out.empty() && !out.front()->isOverride)
            break;
    }
    return out;
}

// Resolves a plain name or a dotted member, with or without call arguments. It replaces e with a
// resolved node: a variable access, a constant, a cast, a class reference or a call. It returns
// the node's type, or m_err after reporting an error.
Type* Resolver::designator(ExprP& e, std::vector<ExprP>* args, bool hasArgs, Type* expected, bool addressOf,
                           bool pendingIndex)
{
    std::vector<ExprP> none;
    // A null argument list becomes an empty local vector, so the later loops and moves need no
    // null checks.
    if (!args)
        args = &none;
    if (e->kind == ExprKind::Member) {
        Expr* a = e->left.get();
        if (a->kind == ExprKind::Name) {
            Symbol s;
            Scope* sc = nullptr;
            // Qualified forms are only tried when the left name is an ordinary symbol. A name that
            // is a member of a with-object or of Self falls to the general path below.
            if (lookup(a->name, s, &sc) && !sc) {
                // For Unit.X, the unit prefix is dropped and X is resolved like any plain name,
                // through the same lookup.
                if (s.kind == SymKind::Namespace) {
                    auto n = std::make_unique<Expr>(ExprKind::Name, e->line, e->col);
                    n->name = e->name;
                    e = std::move(n);
                    return designator(e, args, hasArgs, expected, addressOf, pendingIndex);
                }
                // TColor.Red folds to a constant of the member's position. The case-insensitive
                // loop overwrites idx, so the last match wins. With members [Red, Green], "green"
                // gives Integer(1) typed TColor.
                if (s.kind == SymKind::Type && s.type->kind == TypeKind::Enum) {
                    int idx = s.type->members.indexOf(e->name, 0);
                    for (int i = 0; i < s.type->members.size(); ++i)
                        if (s.type->members[i].compare(e->name, Qt::CaseInsensitive) == 0)
                            idx = i;
                    if (idx < 0) {
                        error(e.get(), QStringLiteral("Undeclared identifier: '%1'").arg(e->name));
                        return m_err;
                    }
                    e = makeConst(Value::Integer(idx), s.type, e->line, e->col);
                    return s.type;
                }
                // TClass.Member is resolved on a constant class reference. memberOfType then skips
                // fields and properties and looks only at methods.
                if (s.kind == SymKind::Type &&
                    (s.type->kind == TypeKind::Class || s.type->kind == TypeKind::Interface)) {
                    auto cc = std::make_unique<Expr>(ExprKind::Name, a->line, a->col);
                    cc->op = Op::Const;
                    cc->constValue = Value::ClassRef(s.type->cls);
                    cc->type = s.type->cls->refType;
                    cc->resolved = true;
                    const QString n = e->name;
                    return memberOfType(e, s.type->cls->refType, std::move(cc), n, hasArgs, args, expected,
                                        addressOf, pendingIndex);
                }
            }
        }
        // Any other left side is resolved as an expression, and its type decides where the member
        // is looked up.
        Type* ot = expr(e->left);
        if (ot == m_err)
            return m_err;
        ExprP obj = std::move(e->left);
        const QString n = e->name;
        return memberOfType(e, ot, std::move(obj), n, hasArgs, args, expected, addressOf, pendingIndex);
    }
    // a plain name
    const QString n = e->name;
    // Self is special only inside a method, where selfClass is set. Elsewhere it is looked up like
    // any other name.
    if (n.compare(QLatin1String("Self"), Qt::CaseInsensitive) == 0 && m_ctx.selfClass) {
        e = selfExpr(e->line, e->col);
        return e->type;
    }
    Symbol s;
    Scope* sc = nullptr;
    // The arguments are still resolved, so faults inside them are reported too.
    if (!lookup(n, s, &sc)) {
        error(e.get(), QStringLiteral("Undeclared identifier: '%1'").arg(n));
        for (auto& x : *args)
            expr(x);
        return m_err;
    }
    // A member of a with-object or of Self is rewritten as a member access on that object.
    if (sc) {
        ExprP obj = sc->kind == Scope::Self ? selfExpr(e->line, e->col) : withObjExpr(*sc, e->line, e->col);
        Type* ot = obj->type;
        return memberOfType(e, ot, std::move(obj), n, hasArgs, args, expected, addressOf, pendingIndex);
    }
    switch (s.kind) {
    case SymKind::Var: {
        e->type = s.type;
        e->slot = s.slot;
        // Example: a variable declared at level 1 and read at level 3 becomes Op::Outer with level
        // 2. Level 0 is always global.
        if (s.level == 0) {
            e->op = Op::Global;
        } else if (s.level == m_ctx.level) {
            e->op = Op::Local;
        } else {
            e->op = Op::Outer;
            e->level = m_ctx.level - s.level;
        }
        e->resolved = true;
        // Call syntax on a variable is only valid when the variable holds a procedure. The
        // variable node is wrapped in a Call node, and procCall checks the arguments.
        if (hasArgs) {
            if (s.type->kind == TypeKind::Proc) {
                auto call = std::make_unique<Expr>(ExprKind::Call, e->line, e->col);
                call->left = std::move(e);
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
        // The Name node becomes a constant holding the symbol's value, so nothing is looked up at
        // run time.
        e->op = Op::Const;
        e->constValue = s.constValue;
        return s.type;
    case SymKind::Type:
        // A type name with arguments is a type cast, such as Integer(x).
        if (hasArgs)
            return cast(e, s.type, args);
        // A bare class or interface name is a class-reference value, typed by the class's
        // reference type.
        if (s.type->kind == TypeKind::Class || s.type->kind == TypeKind::Interface) {
            e->op = Op::Const;
            e->constValue = Value::ClassRef(s.type->cls);
            return s.type->cls->refType;
        }
        error(e.get(), QStringLiteral("Expression expected but type '%1' found").arg(n));
        return m_err;
    // No object is passed here. callRoutines supplies the implicit Self if the chosen routine
    // turns out to be a method.
    case SymKind::Routines: {
        ExprP self;
        return callRoutines(e, s.routines, std::move(self), args, hasArgs, expected, false, addressOf);
    }
    case SymKind::HostVar:
        if (hasArgs) {
            error(e.get(), QStringLiteral("Method, function or procedure expected"));
            return m_err;
        }
        // The node carries a pointer to the host variable's record, and its type comes from that
        // record.
        e->op = Op::HostVar;
        e->constValue = Value::Pointer(s.hostVar);
        return s.hostVar->type;
    case SymKind::Namespace:
        error(e.get(), QStringLiteral("Expression expected but unit '%1' found").arg(n));
        return m_err;
    }
    return m_err;
}

// Resolves member n of an object of type ot. Records only offer fields. A class or interface
// instance is searched for a field, then a property, then methods. Through a class reference only
// methods are searched. The node lambda moves obj into the new node, so each path calls it at most
// once.
Type* Resolver::memberOfType(ExprP& e, Type* ot, ExprP obj, const QString& n, bool hasArgs,
                             std::vector<ExprP>* args, Type* expected, bool addressOf, bool pendingIndex)
{
    const int line = e->line, col = e->col;
    // Fields are looked up with the original spelling, while properties and methods use the
    // lowercased key.
    const QString key = lower(n);
    auto node = [&](Op op) {
        auto x = std::make_unique<Expr>(ExprKind::Member, line, col);
        x->op = op;
        x->name = n;
        x->left = std::move(obj);
        x->resolved = true;
        return x;
    };
    if (ot->kind == TypeKind::Record) {
        int fi = ot->fieldIndex(n);
        if (fi < 0) {
            error(line, col, QStringLiteral("Undeclared identifier: '%1'").arg(n));
            return m_err;
        }
        e = node(Op::RecField);
        e->slot = fi;
        e->type = ot->fields[size_t(fi)].type;
        // A procedure-typed field followed by arguments is called through its value.
        if (hasArgs && e->type->kind == TypeKind::Proc) {
            auto call = std::make_unique<Expr>(ExprKind::Call, line, col);
            call->left = std::move(e);
            call->args = std::move(*args);
            e = std::move(call);
            return procCall(e, e->left->type);
        }
        return e->type;
    }
    // Variants and all other non-class types have no members to resolve.
    if (ot->kind != TypeKind::Class && ot->kind != TypeKind::Interface && ot->kind != TypeKind::ClassRef) {
        if (ot->kind == TypeKind::Variant) {
            error(line, col, QStringLiteral("Late-bound calls on Variants are not supported"));
            return m_err;
        }
        error(line, col, QStringLiteral("Record, object or class type required"));
        return m_err;
    }
    ClassInfo* cls = ot->cls;
    const bool viaRef = ot->kind == TypeKind::ClassRef;
    if (!viaRef) {
        int fi = cls->findField(n);
        if (fi >= 0) {
            e = node(Op::Field);
            e->slot = fi;
            e->type = cls->fields[size_t(fi)].type;
            if (hasArgs && e->type->kind == TypeKind::Proc) {
                auto call = std::make_unique<Expr>(ExprKind::Call, line, col);
                call->left = std::move(e);
                call->args = std::move(*args);
                e = std::move(call);
                return procCall(e, e->left->type);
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
            // An indexed property is accepted only when an index follows and there is no call
            // syntax. It then returns the property type with the PropGet node not yet indexed.
            if (!p->index.empty()) {
                if (hasArgs || !pendingIndex) {
                    error(line, col, QStringLiteral("Property '%1' needs an index").arg(p->name));
                    return m_err;
                }
                return p->type;
            }
            if (hasArgs && p->type && p->type->kind == TypeKind::Proc) {
                auto call = std::make_unique<Expr>(ExprKind::Call, line, col);
                call->left = std::move(e);
                call->args = std::move(*args);
                e = std::move(call);
                return procCall(e, e->left->type);
            }
            return p->type;
        }
    }
    // The obj expression is still unused at this point, so it can be handed on as the call's Self.
    std::vector<Routine*> cands = overloadsOf(cls, key);
    if (cands.empty()) {
        error(line, col, QStringLiteral("Undeclared identifier: '%1'").arg(n));
        for (auto& x : *args)
            expr(x);
        return m_err;
    }
    // viaRef tells callRoutines that the call came through a class reference. This matters for
    // constructors and class methods.
    return callRoutines(e, cands, std::move(obj), args, hasArgs, expected, viaRef, addressOf);
}

// Turns routine r into a procedural value. Each call creates a fresh Proc type holding a copy of
// r's signature. A method becomes a MethodPtr bound to an object, and the signature is marked
// ofObject. A plain routine becomes a Const holding the routine.
Type* Resolver::procValue(ExprP& e, Routine* r, ExprP self)
{
    const int line = e->line, col = e->col;
    Type* pt = newType(TypeKind::Proc, r->name);
    pt->signature = std::make_shared<Signature>(r->signature);
    pt->signature->ofObject = r->owner != nullptr;
    auto x = std::make_unique<Expr>(ExprKind::Name, line, col);
    x->resolved = true;
    x->routine = r;
    x->type = pt;
    if (r->owner) {
        if (!self) {
            // Without an explicit object, a method value can only bind the current Self, and only
            // when Self's class descends from the method's class.
            if (!m_ctx.selfClass || !m_ctx.selfClass->inheritsFrom(r->owner)) {
                error(line, col, QStringLiteral("Method requires an object"));
                return m_err;
            }
            self = selfExpr(line, col);
        }
        x->op = Op::MethodPtr;
        x->left = std::move(self);
    } else {
        x->op = Op::Const;
        x->constValue = Value::Proc(r);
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
    // A var or out parameter needs nearly the same type. An equal basic kind costs 1, a descendant
    // class costs 2, and a static or dynamic array to an open array with the same element type
    // costs 1.
    if (p.byRef()) {
        if (from == to)
            return 0;
        if (from->kind == to->kind && (from->kind == TypeKind::Integer || from->kind == TypeKind::Float ||
                                       from->kind == TypeKind::String || from->kind == TypeKind::Variant ||
                                       from->kind == TypeKind::Boolean))
            return 1;
        if (from->kind == TypeKind::Class && to->kind == TypeKind::Class && from->cls->inheritsFrom(to->cls))
            return 2;
        if ((from->kind == TypeKind::DynArray || from->kind == TypeKind::Array) &&
            to->kind == TypeKind::OpenArray && from->elementType == to->elementType)
            return 1;
        return -1;
    }
    // Identical type objects are a perfect match.
    if (from == to)
        return 0;
    if (!assignable(from, to, arg))
        return -1;
    const TypeKind f = from->kind, t = to->kind;
    if (f == t) {
        // Widening to an integer type at least as large costs 1, and narrowing costs 2. Example:
        // 4-byte to 8-byte gives 1, and 8-byte to 4-byte gives 2.
        if (f == TypeKind::Integer)
            return (to->size >= from->size) ? 1 : 2;
        if (f == TypeKind::Class) {
            // The cost grows with the inheritance distance. A direct parent gives 2, because d
            // starts at 1 and gains 1 for the step from the child.
            int d = 1;
            for (auto* c = from->cls; c && c != to->cls; c = c->parent)
                ++d;
            return d;
        }
        return 1;
    }
    // Ranks the conversions: nil 1, Char to String 3, Integer to Float 4, Integer to Currency 5,
    // any other assignable pair 6, to Variant 8 and from Variant 9.
    if (f == TypeKind::Nil)
        return 1;
    if (f == TypeKind::Integer && t == TypeKind::Float)
        return 4;
    if (f == TypeKind::Integer && t == TypeKind::Currency)
        return 5;
    if (f == TypeKind::Char && t == TypeKind::String)
        return 3;
    if (t == TypeKind::Variant)
        return 8;
    if (f == TypeKind::Variant)
        return 9;
    return 6;
}

// Picks one routine from the candidates and builds the call. It resolves the arguments, scores
// every candidate whose parameter count fits, and keeps the lowest total. Then it coerces the
// value arguments, appends default values, adds the implicit Self and chooses the call operation.
// It also routes intrinsics to builtin() and produces procedural values for @F.
Type* Resolver::callRoutines(ExprP& e, const std::vector<Routine*>& cands, ExprP self,
                             std::vector<ExprP>* argsIn, bool hasArgs, Type* expected, bool viaClassRef,
                             bool addressOf, bool inheritedCall)
{
    const int line = e->line, col = e->col;
    const QString name = cands.front()->name;
    std::vector<ExprP> none;
    std::vector<ExprP>& args = argsIn ? *argsIn : none;
    // Only the first candidate is checked. If it is an intrinsic that is not a host routine,
    // builtin() handles the whole call.
    if (cands.front()->builtin >= 0 && !cands.front()->host)
        return builtin(e, Intrinsic(cands.front()->builtin), &args);
    // With @F, or a bare name assigned to a procedural target, the result is a procedure value.
    // Among overloads, the last one whose parameter count matches the target signature wins.
    if (addressOf || (!hasArgs && expected && expected->kind == TypeKind::Proc)) {
        Routine* pick = cands.front();
        if (expected && expected->kind == TypeKind::Proc && expected->signature)
            for (Routine* r : cands)
                if (r->signature.params.size() == expected->signature->params.size())
                    pick = r;
        return procValue(e, pick, std::move(self));
    }
    // resolve the arguments; a lone candidate gives them their expected types
    for (size_t i = 0; i < args.size(); ++i) {
        Type* hint = nullptr;
        for (Routine* r : cands) {
            if (i < r->signature.params.size() && r->signature.params[i].type) {
                Type* pt = r->signature.params[i].type;
                if (cands.size() == 1 || pt->kind == TypeKind::Proc || pt->kind == TypeKind::OpenArray ||
                    pt->kind == TypeKind::ArrayOfConst)
                    hint = pt;
                break;
            }
        }
        expr(args[i], hint);
    }
    // An argument that already failed stops the call without an overload message. The first
    // candidate's result type is returned so the enclosing expression can still be checked.
    for (auto& a : args)
        if (a->type == m_err)
            return cands.front()->signature.result ? cands.front()->signature.result : voidOf(m_reg);
    Routine* best = nullptr;
    int bestScore = INT32_MAX;
    for (Routine* r : cands) {
        // A variadic candidate is taken at once and ends the search, even if an earlier candidate
        // had already matched.
        if (r->variadic) {
            best = r;
            bestScore = 0;
            break;
        }
        const auto& ps = r->signature.params;
        // A candidate needs at least minArgs arguments and no more than its parameter count.
        // Missing trailing arguments are later filled from defaults.
        if (args.size() > ps.size() || int(args.size()) < r->signature.minArgs())
            continue;
        int total = 0;
        bool ok = true;
        for (size_t i = 0; i < args.size() && ok; ++i) {
            int sc = score(args[i].get(), args[i]->type, ps[i]);
            if (sc < 0)
                ok = false;
            total += sc;
        }
        // The strict comparison keeps the earlier candidate on a tie. For an Integer argument, a
        // wider Integer-kind parameter (cost 1) beats a Float one (cost 4).
        if (ok && total < bestScore) {
            best = r;
            bestScore = total;
        }
    }
    // With a single candidate the message is specific. Only the first bad argument is reported,
    // and for value parameters coerce writes the message.
    if (!best) {
        if (cands.size() == 1) {
            Routine* r = cands.front();
            if (args.size() > r->signature.params.size())
                error(line, col, QStringLiteral("Too many actual parameters"));
            else if (int(args.size()) < r->signature.minArgs())
                error(line, col, QStringLiteral("Not enough actual parameters"));
            else {
                for (size_t i = 0; i < args.size(); ++i) {
                    const Param& p = r->signature.params[i];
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
        return cands.front()->signature.result ? cands.front()->signature.result : voidOf(m_reg);
    }
    auto call = std::make_unique<Expr>(ExprKind::Call, line, col);
    call->resolved = true;
    call->routine = best;
    call->name = name;
    call->hasArgs = hasArgs;
    call->inheritedCall = inheritedCall;
    // Arguments are checked only for non-variadic routines. Var parameters need an assignable
    // expression, and value parameters are coerced, which may insert a conversion node.
    if (!best->variadic) {
        for (size_t i = 0; i < args.size(); ++i) {
            const Param& p = best->signature.params[i];
            if (p.byRef()) {
                if (!isLvalue(args[i].get()))
                    error(args[i].get(), QStringLiteral("Variable required"));
            } else if (p.type) {
                coerce(args[i], p.type);
            }
        }
        // Omitted trailing arguments become constants of their default values, so the call node
        // always carries the full parameter list.
        for (size_t i = args.size(); i < best->signature.params.size(); ++i)
            args.push_back(
                makeConst(best->signature.params[i].defaultValue, best->signature.params[i].type, line, col));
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
    // A constructor called through a class reference builds a new object. Its type is the class
    // named by a constant reference when there is one, so TDog.Create is typed TDog even if Create
    // is declared in TAnimal.
    if (best->kind == RoutineKind::Constructor && viaClassRef) {
        call->op = Op::Construct;
        call->isClassRefCall = true;
        if (best->owner && best->owner->isInterface)
            error(line, col, QStringLiteral("Cannot create an instance of an interface"));
        call->type = self ? self->type->cls->type : m_err;
        if (self && self->op == Op::Const && self->constValue.kind == ValueKind::ClassRef)
            call->type = static_cast<ClassInfo*>(self->constValue.address)->type;
        call->left = std::move(self);
        e = std::move(call);
        return e->type;
    }
    // Instance methods cannot be called through a class reference, unless they are host routines.
    if (viaClassRef && best->owner && !best->isClassMethod && best->kind != RoutineKind::Constructor &&
        !best->host) {
        error(line, col, QStringLiteral("This form of method call only allowed for class methods"));
    }
    // Host routines and intrinsics are called natively. A virtual method with an object is
    // dispatched through its vtable slot, except for an inherited call, which is bound statically.
    // Other methods and calls with an object use CallScript, and free routines use CallPlain.
    if (best->host || (best->builtin >= 0))
        call->op = Op::CallHost;
    else if (best->vtableSlot >= 0 && self && !inheritedCall)
        call->op = Op::CallVirtual;
    else if (self || best->owner)
        call->op = Op::CallScript;
    else
        call->op = Op::CallPlain;
    // Any method declared on an interface uses CallDynamic, whatever was chosen above.
    if (best->owner && best->owner->isInterface)
        call->op = Op::CallDynamic; // the implementing object decides
    call->left = std::move(self);
    call->type = best->signature.result ? best->signature.result : voidOf(m_reg);
    // A constructor called on an existing object, as with inherited Create, gives no value.
    if (best->kind == RoutineKind::Constructor && !viaClassRef)
        call->type = voidOf(m_reg);
    e = std::move(call);
    return e->type;
}

// Calls through a procedural value, which has one signature and no overloads, so nothing is
// scored. The argument count is checked before any argument is resolved, so a count error leaves
// the arguments unresolved. Each argument is resolved with its parameter type as the expected
// type. Var arguments must be assignable, value arguments are coerced, and defaults fill the rest.
Type* Resolver::procCall(ExprP& call, Type* pt)
{
    if (!pt->signature) {
        error(call.get(), QStringLiteral("Method, function or procedure expected"));
        return m_err;
    }
    const Signature& sig = *pt->signature;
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

// Checks an explicit cast T(x), which takes exactly one argument, and wraps the argument in a Conv
// node. castType holds the source type and type holds the target. Ordinal to ordinal is tried
// first, such as Char(65) or Boolean(1). No rule accepts a record, including a record cast to the
// same record kind.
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
    const TypeKind f = from->kind, t = to->kind;
    if (to->isOrdinal() && from->isOrdinal())
        ok = true;
    else if ((t == TypeKind::Class || t == TypeKind::Interface) &&
             (f == TypeKind::Class || f == TypeKind::Interface || f == TypeKind::Nil ||
              f == TypeKind::Pointer || f == TypeKind::Variant))
        ok = true;
    else if (t == TypeKind::Pointer && (f == TypeKind::Class || f == TypeKind::Pointer ||
                                        f == TypeKind::Nil || f == TypeKind::Interface))
        ok = true;
    else if (t == TypeKind::ClassRef && f == TypeKind::ClassRef)
        ok = true;
    else if (t == TypeKind::String &&
             (f == TypeKind::String || f == TypeKind::Char || f == TypeKind::Variant))
        ok = true;
    else if (t == TypeKind::Variant && assignable(from, to, arg.get()))
        ok = true;
    else if (f == TypeKind::Variant && (to->isOrdinal() || to->isNumeric() || t == TypeKind::String))
        ok = true;
    else if ((t == TypeKind::Float || t == TypeKind::Currency) && from->isNumeric())
        ok = true;
    else if (t == f && t != TypeKind::Record)
        ok = true;
    if (!ok) {
        error(e.get(), QStringLiteral("Invalid typecast"));
        return m_err;
    }
    const int line = e->line, col = e->col;
    auto c = std::make_unique<Expr>(ExprKind::Unary, line, col);
    c->op = Op::Conv;
    c->castType = from;
    c->type = to;
    c->left = std::move(arg);
    c->resolved = true;
    e = std::move(c);
    return to;
}

// Resolves inherited calls against the parent class's methods, with inheritedCall set so a virtual
// method is not re-dispatched. A bare inherited uses the current routine's name. If the parent has
// no such method it becomes a no-op constant, while a named inherited call to a missing method is
// an error.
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
        // A bare inherited forwards the current parameters from the local slots after Self. With
        // selfSlot 0 and parameters (A, B), these are slots 1 and 2.
        int slot = cur->selfSlot + 1;
        for (auto& p : cur->signature.params) {
            auto a = std::make_unique<Expr>(ExprKind::Name, e->line, e->col);
            a->op = Op::Local;
            a->slot = slot++;
            // An untyped parameter is forwarded as a Variant.
            a->type = p.type ? p.type : m_reg.VariantType();
            a->resolved = true;
            args.push_back(std::move(a));
        }
    }
    return callRoutines(e, cands, selfExpr(e->line, e->col), &args, true, nullptr, m_ctx.classMethod, false,
                        true);
}

namespace {

// How many arguments each intrinsic takes, indexed by Intrinsic; the ones that are rejected
// whatever their arguments accept any count.
struct Arity
{
    // Inclusive bounds on the argument count.
    size_t lo, hi;
};
constexpr size_t kAnyCount = size_t(-1);
// Rows must follow the order of the Intrinsic enumerators, because builtin() indexes this table
// with the enumerator's value.
constexpr Arity kIntrinsicArity[] = {
    {1, 2},         // Inc
    {1, 2},         // Dec
    {1, 1},         // Length
    {1, 1},         // High
    {1, 1},         // Low
    {2, 2},         // SetLength
    {1, 1},         // Ord
    {1, 1},         // Chr
    {1, 1},         // Succ
    {1, 1},         // Pred
    {1, 1},         // Assigned
    {2, 2},         // Include
    {2, 2},         // Exclude
    {1, 1},         // FreeAndNil
    {1, 3},         // CopyArray
    {0, kAnyCount}, // Exit
    {0, kAnyCount}, // SizeOf
    {0, kAnyCount}, // Default
};
// Checks only that the table's length matches the enumerator count, not that the rows are in the
// right order.
static_assert(std::size(kIntrinsicArity) == size_t(Intrinsic::Default) + 1);

} // namespace

// Replaces e with a CallBuiltin node that takes over the arguments, so args is left empty after
// this call.
Type* Resolver::finishBuiltin(ExprP& e, Intrinsic which, std::vector<ExprP>& args, Type* t)
{
    auto c = std::make_unique<Expr>(ExprKind::Call, e->line, e->col);
    c->op = Op::CallBuiltin;
    c->builtin = int(which);
    c->args = std::move(args);
    c->type = t;
    c->resolved = true;
    e = std::move(c);
    return t;
}

// High(T) and Low(T) of a type name fold to a constant.
Type* Resolver::builtinOfTypeName(ExprP& e, Intrinsic which, Type* t)
{
    const int line = e->line, col = e->col;
    // A static array gives its index bounds, typed by its index type, or Integer when it has none.
    // For array[1..10], High gives 10. Char bounds become Char values, and Boolean bounds become
    // Boolean values.
    if (t->kind == TypeKind::Integer || t->kind == TypeKind::Enum || t->kind == TypeKind::Char ||
        t->kind == TypeKind::Boolean || t->kind == TypeKind::Array) {
        std::int64_t v = which == Intrinsic::High ? t->hi : t->lo;
        Type* rt = t->kind == TypeKind::Array ? (t->indexType ? t->indexType : m_reg.IntegerType()) : t;
        Value cv = rt->kind == TypeKind::Char      ? Value::Char(char16_t(v))
                   : rt->kind == TypeKind::Boolean ? Value::Boolean(v)
                                                   : Value::Integer(v);
        e = makeConst(cv, rt, line, col);
        return rt;
    }
    error(line, col, QStringLiteral("Ordinal type required"));
    return m_err;
}

// High and Low of a value: static bounds fold to a constant, dynamic ones are computed at run time.
Type* Resolver::builtinHighLow(ExprP& e, Intrinsic which, std::vector<ExprP>& args)
{
    const int line = e->line, col = e->col;
    Type* t = args[0]->type;
    // Static array bounds are known at compile time and fold to a constant. Only a Char index type
    // gets a Char value here.
    if (t->kind == TypeKind::Array) {
        Type* rt = t->indexType ? t->indexType : m_reg.IntegerType();
        std::int64_t v = which == Intrinsic::High ? t->hi : t->lo;
        e = makeConst(rt->kind == TypeKind::Char ? Value::Char(char16_t(v)) : Value::Integer(v), rt, line,
                      col);
        return rt;
    }
    // Strings and dynamic, open or const arrays get their bounds at run time.
    if (t->kind == TypeKind::String || t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray ||
        t->kind == TypeKind::ArrayOfConst)
        return finishBuiltin(e, which, args, m_reg.IntegerType());
    // For an ordinal value, the result is the bounds of its type, not of its current value.
    if (t->isOrdinal()) {
        std::int64_t v = which == Intrinsic::High ? t->hi : t->lo;
        e = makeConst(t->kind == TypeKind::Char      ? Value::Char(char16_t(v))
                      : t->kind == TypeKind::Boolean ? Value::Boolean(v)
                                                     : Value::Integer(v),
                      t, line, col);
        return t;
    }
    error(args[0].get(), QStringLiteral("Incompatible types"));
    return m_err;
}

// Copy of a string (which needs an index) or of a dynamic or open array.
Type* Resolver::builtinCopy(ExprP& e, std::vector<ExprP>& args)
{
    Type* t = args[0]->type;
    // Every argument after the first is coerced to Integer.
    for (size_t i = 1; i < args.size(); ++i)
        coerce(args[i], m_reg.IntegerType());
    // String copies need at least a start index, and the source is coerced to String, so a Char
    // works as well.
    if (t->kind == TypeKind::String || t->kind == TypeKind::Char) {
        coerce(args[0], m_reg.StringType());
        if (args.size() < 2) {
            error(e->line, e->col, QStringLiteral("Not enough actual parameters"));
            return m_err;
        }
        return finishBuiltin(e, Intrinsic::CopyArray, args, m_reg.StringType());
    }
    // Copying an open array yields a dynamic array with the same element type.
    if (t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray)
        return finishBuiltin(e, Intrinsic::CopyArray, args,
                             t->kind == TypeKind::OpenArray ? arrayOf(t->elementType, TypeKind::DynArray)
                                                            : t);
    error(args[0].get(), QStringLiteral("Incompatible types"));
    return m_err;
}

// Checks and resolves a call to an intrinsic, replacing e with a constant or a CallBuiltin node.
// It handles the type-name form of High and Low, then resolves all arguments, then checks the
// arity from kIntrinsicArity, then applies each intrinsic's own rules.
Type* Resolver::builtin(ExprP& e, Intrinsic which, std::vector<ExprP>* argsP)
{
    std::vector<ExprP>& args = *argsP;
    const int line = e->line, col = e->col;
    // High(T) and Low(T) are handled before the arguments are resolved, because a type name is not
    // a valid expression. If typeOfName finds no type, the argument is treated as a value.
    if ((which == Intrinsic::High || which == Intrinsic::Low) && args.size() == 1 &&
        args[0]->kind == ExprKind::Name) {
        if (Type* t = typeOfName(args[0]->name))
            return builtinOfTypeName(e, which, t);
    }
    // The first argument that fails stops the check, because the later rules read each argument's
    // type.
    for (size_t i = 0; i < args.size(); ++i)
        if (expr(args[i]) == m_err)
            return m_err;
    const Arity arity = kIntrinsicArity[int(which)];
    if (args.size() < arity.lo) {
        error(line, col, QStringLiteral("Not enough actual parameters"));
        return m_err;
    }
    if (args.size() > arity.hi) {
        error(line, col, QStringLiteral("Too many actual parameters"));
        return m_err;
    }
    auto finish = [&](Type* t) { return finishBuiltin(e, which, args, t); };
    auto fail = [&](const char* message) {
        error(args[0].get(), QString::fromLatin1(message));
        return m_err;
    };
    // first is null only with no arguments. Every case that reads it needs at least one argument
    // by the arity table.
    const Type* first = args.empty() ? nullptr : args[0]->type;
    switch (which) {
    case Intrinsic::Inc:
    case Intrinsic::Dec:
        // A missing variable is reported, but the ordinal check still runs. The optional step is
        // coerced to Int64.
        if (!isLvalue(args[0].get()))
            error(args[0].get(), QStringLiteral("Variable required"));
        if (!first->isOrdinal())
            return fail("Ordinal type required");
        if (args.size() == 2)
            coerce(args[1], m_reg.Int64Type());
        return finish(voidOf(m_reg));
    case Intrinsic::Length: {
        const TypeKind k = first->kind;
        if (k != TypeKind::String && k != TypeKind::Char && k != TypeKind::Array && k != TypeKind::DynArray &&
            k != TypeKind::OpenArray && k != TypeKind::ArrayOfConst && k != TypeKind::Variant)
            return fail("Incompatible types");
        // The length of a static array folds to hi - lo + 1, so array[5..9] gives 5.
        if (k == TypeKind::Array) {
            e = makeConst(Value::Integer(first->hi - first->lo + 1), m_reg.IntegerType(), line, col);
            return m_reg.IntegerType();
        }
        return finish(m_reg.IntegerType());
    }
    case Intrinsic::High:
    case Intrinsic::Low:
        return builtinHighLow(e, which, args);
    case Intrinsic::SetLength:
        // Both a non-variable argument and a type other than String or a dynamic array give the
        // same message.
        if (!isLvalue(args[0].get()) ||
            (first->kind != TypeKind::String && first->kind != TypeKind::DynArray))
            return fail("Variable required");
        coerce(args[1], m_reg.IntegerType());
        return finish(voidOf(m_reg));
    case Intrinsic::Ord:
        if (!first->isOrdinal() && first->kind != TypeKind::Variant)
            return fail("Ordinal type required");
        return finish(m_reg.IntegerType());
    // No ordinal check is made here; coercing to Integer does the type checking.
    case Intrinsic::Chr:
        coerce(args[0], m_reg.IntegerType());
        return finish(m_reg.CharType());
    case Intrinsic::Succ:
    case Intrinsic::Pred:
        if (!first->isOrdinal())
            return fail("Ordinal type required");
        // Succ and Pred keep the argument's exact type, such as an enumeration type.
        return finish(args[0]->type);
    case Intrinsic::Assigned: {
        const TypeKind k = first->kind;
        if (k != TypeKind::Class && k != TypeKind::Interface && k != TypeKind::Pointer &&
            k != TypeKind::Proc && k != TypeKind::ClassRef && k != TypeKind::DynArray &&
            k != TypeKind::Variant)
            return fail("Incompatible types");
        return finish(m_reg.BooleanType());
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude:
        if (first->kind != TypeKind::Set || !isLvalue(args[0].get()))
            return fail("Variable required");
        // The element is coerced to the set's element type.
        coerce(args[1], first->elementType);
        return finish(voidOf(m_reg));
    case Intrinsic::FreeAndNil:
        // Needs an assignable variable of an object-like type.
        if (!isLvalue(args[0].get()) || !first->isObjectLike())
            return fail("Variable required");
        return finish(voidOf(m_reg));
    case Intrinsic::CopyArray:
        return builtinCopy(e, args);
    // Exit, SizeOf and Default pass the arity check with any count, and are rejected here instead.
    case Intrinsic::Exit:
        error(line, col, QStringLiteral("Exit cannot be used in an expression"));
        return m_err;
    case Intrinsic::SizeOf:
    case Intrinsic::Default:
        error(line, col, QStringLiteral("Not supported in scripts"));
        return m_err;
    }
    return m_err;
}

} // namespace pascal
