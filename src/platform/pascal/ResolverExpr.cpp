#include "platform/pascal/Resolver.h"

namespace pascal {

namespace {
bool isIntOp(Tok t)
{
    return t == Tok::Plus || t == Tok::Minus || t == Tok::Star;
}
bool isCompare(Tok t)
{
    return t == Tok::Eq || t == Tok::NotEq || t == Tok::Less || t == Tok::Greater || t == Tok::LessEq ||
           t == Tok::GreaterEq;
}
bool isStringy(const Type* t)
{
    return t->kind == TK::String || t->kind == TK::Char;
}
} // namespace

bool Resolver::isLvalue(Expr* e) const
{
    switch (e->op) {
    case Op::Local:
    case Op::Outer:
    case Op::Global:
    case Op::Field:
    case Op::RecField:
    case Op::ListIndex:
    case Op::DynIndex:
    case Op::StrIndex:
    case Op::Deref:
        return true;
    default:
        return false;
    }
}

Type* Resolver::common(Type* a, Type* b)
{
    if (a->kind == TK::Variant || b->kind == TK::Variant)
        return m_reg.variantType();
    if (a->kind == TK::Float || b->kind == TK::Float)
        return a->kind == TK::Float ? a : b;
    if (a->kind == TK::Currency || b->kind == TK::Currency)
        return m_reg.currencyType();
    if (a == m_reg.int64Type() || b == m_reg.int64Type())
        return m_reg.int64Type();
    return m_reg.integerType();
}

bool Resolver::assignable(const Type* from, const Type* to, Expr* e) const
{
    if (!from || !to || from == to || from == m_err || to == m_err)
        return true;
    if (e && e->kind == EK::SetCtor) {
        if (to->kind == TK::ArrayOfConst)
            return true;
        if (to->kind == TK::OpenArray || to->kind == TK::DynArray) {
            for (auto& x : e->args)
                if (x->kind == EK::Range || !assignable(x->type, to->elem, x.get()))
                    return false;
            return true;
        }
        if (to->kind == TK::Set) {
            for (auto& x : e->args) {
                const Type* xt = x->kind == EK::Range ? x->a->type : x->type;
                if (!assignable(xt, to->elem, nullptr))
                    return false;
            }
            return true;
        }
        if (to->kind == TK::Variant)
            return true;
        return false;
    }
    switch (to->kind) {
    case TK::Variant:
        return from->kind != TK::Record && from->kind != TK::Array && from->kind != TK::Void;
    case TK::Integer:
        return from->kind == TK::Integer || from->kind == TK::Variant;
    case TK::Float:
        return from->isNumeric() || from->kind == TK::Variant;
    case TK::Currency:
        return from->isNumeric() || from->kind == TK::Variant;
    case TK::String:
        return isStringy(from) || from->kind == TK::Variant ||
               (from->kind == TK::Nil && to->name.compare(QLatin1String("PChar"), Qt::CaseInsensitive) == 0);
    case TK::Char:
        if (from->kind == TK::Char || from->kind == TK::Variant)
            return true;
        return e && e->op == Op::Const && e->cval.t == VT::Str && e->cval.str().size() == 1;
    case TK::Boolean:
        return from->kind == TK::Boolean || from->kind == TK::Variant;
    case TK::Enum:
        return (from->kind == TK::Enum && from->members == to->members) || from->kind == TK::Variant;
    case TK::Set:
        return from->kind == TK::Set && (!from->elem || !to->elem || from->elem->kind == to->elem->kind) &&
               (!from->elem || from->elem->kind != TK::Enum || from->elem->members == to->elem->members);
    case TK::Class:
        if (from->kind == TK::Nil || from->kind == TK::Variant)
            return true;
        return from->kind == TK::Class && from->cls->inheritsFrom(to->cls);
    case TK::Interface:
        if (from->kind == TK::Nil || from->kind == TK::Variant)
            return true;
        if (from->kind == TK::Interface)
            return from->cls->inheritsFrom(to->cls);
        if (from->kind == TK::Class) {
            if (from->cls->isHost)
                return true; // host objects may implement any interface
            for (auto* c = from->cls; c; c = c->parent)
                for (auto* i : c->interfaces)
                    if (i->inheritsFrom(to->cls))
                        return true;
        }
        return false;
    case TK::ClassRef:
        if (from->kind == TK::Nil)
            return true;
        return from->kind == TK::ClassRef && from->cls->inheritsFrom(to->cls);
    case TK::Pointer:
        return from->kind == TK::Pointer || from->kind == TK::Nil || from->kind == TK::Class ||
               from->kind == TK::Variant;
    case TK::Proc: {
        if (from->kind == TK::Nil)
            return true;
        if (from->kind != TK::Proc || !from->sig || !to->sig)
            return false;
        const Signature& a = *from->sig;
        const Signature& b = *to->sig;
        if (a.ofObject != b.ofObject || a.params.size() != b.params.size() ||
            (a.result == nullptr) != (b.result == nullptr))
            return false;
        for (size_t i = 0; i < a.params.size(); ++i)
            if (a.params[i].byRef() != b.params[i].byRef())
                return false;
        return true;
    }
    case TK::OpenArray:
        if (from->kind == TK::Array || from->kind == TK::DynArray || from->kind == TK::OpenArray)
            return from->elem == to->elem ||
                   (from->elem && to->elem && from->elem->kind == to->elem->kind &&
                    from->elem->kind != TK::Record && from->elem->kind != TK::Class);
        return false;
    case TK::DynArray:
        if (from->kind == TK::Nil || from->kind == TK::Variant)
            return true;
        if (from->kind == TK::DynArray || from->kind == TK::OpenArray)
            return from->elem == to->elem ||
                   (from->elem && to->elem && from->elem->kind == to->elem->kind &&
                    from->elem->kind != TK::Record && from->elem->kind != TK::Class);
        return false;
    case TK::ArrayOfConst:
        return from->kind == TK::ArrayOfConst || from->kind == TK::OpenArray || from->kind == TK::DynArray;
    case TK::Record:
    case TK::Array:
        return from == to || (from->kind == to->kind && from->name == to->name && !from->name.isEmpty() &&
                              from->fields.size() == to->fields.size());
    default:
        return false;
    }
}

void Resolver::wrapConv(ExprP& e, Type* to)
{
    auto c = std::make_unique<Expr>(EK::Unary, e->line, e->col);
    c->op = Op::Conv;
    c->castType = e->type;
    c->type = to;
    c->a = std::move(e);
    c->resolved = true;
    e = std::move(c);
}

bool Resolver::coerce(ExprP& e, Type* to, const QString& context)
{
    Type* from = e->type;
    if (!to || from == m_err || to == m_err)
        return true;
    if (!assignable(from, to, e.get())) {
        error(e.get(), QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(from)));
        return false;
    }
    if (e->kind == EK::SetCtor && e->op != Op::Const) {
        if (to->kind == TK::Set) {
            for (auto& x : e->args) {
                if (x->kind == EK::Range) {
                    coerce(x->a, to->elem);
                    coerce(x->b, to->elem);
                } else {
                    coerce(x, to->elem);
                }
            }
            e->op = Op::SetCtor;
            e->type = to;
            return true;
        }
        if (to->kind == TK::Variant) {
            e->op = Op::ArrayCtor;
            e->type = arrayOf(m_reg.variantType(), TK::DynArray);
            return true;
        }
        e->op = Op::ArrayCtor;
        Type* elem = to->kind == TK::ArrayOfConst ? m_reg.variantType() : to->elem;
        for (auto& x : e->args)
            coerce(x, elem);
        e->type = to->kind == TK::ArrayOfConst ? to : arrayOf(to->elem, TK::DynArray);
        return true;
    }
    if (from == to)
        return true;
    const TK f = from->kind, t = to->kind;
    bool conv = false;
    if (t == TK::Float && (f == TK::Integer || f == TK::Currency || f == TK::Variant))
        conv = true;
    else if (t == TK::Currency && f != TK::Currency)
        conv = true;
    else if (t == TK::String && f != TK::String)
        conv = true;
    else if (t == TK::Char && f != TK::Char)
        conv = true;
    else if (f == TK::Variant && t != TK::Variant)
        conv = true;
    else if (t == TK::Variant && f == TK::Char)
        conv = true; // a Variant holds a character as a string
    if (conv) {
        if (e->op == Op::Const && e->cval.t != VT::Empty && f != TK::Variant) {
            // fold constant conversions
            Value v = e->cval;
            if (t == TK::Float && v.t == VT::Int)
                v = Value::real(double(v.i));
            else if (t == TK::Float && v.t == VT::Cur)
                v = Value::real(double(v.i) / 10000.0);
            else if (t == TK::Currency && v.t == VT::Int)
                v = Value::currency(v.i * 10000);
            else if (t == TK::String && v.t == VT::Char)
                v = Value::string(QString(QChar(char16_t(v.i))));
            else if (t == TK::Char && v.t == VT::Str)
                v = Value::chr(v.str().at(0).unicode());
            else if (t == TK::Variant && v.t == VT::Char)
                v = Value::string(QString(QChar(char16_t(v.i))));
            else {
                wrapConv(e, to);
                return true;
            }
            e->cval = v;
            e->type = to;
            return true;
        }
        wrapConv(e, to);
    }
    return true;
}

ExprP Resolver::selfExpr(int line, int col)
{
    auto s = std::make_unique<Expr>(EK::Name, line, col);
    s->name = QStringLiteral("Self");
    s->op = Op::Local;
    s->slot = m_ctx.routine ? m_ctx.routine->selfSlot : 0;
    s->level = 0;
    s->type = m_ctx.classMethod ? m_ctx.selfClass->refType : m_ctx.selfClass->type;
    s->resolved = true;
    // Self of an enclosing method seen from a nested routine
    if (m_ctx.routine && m_ctx.routine->selfSlot < 0) {
        int up = 0;
        for (Routine* r = m_ctx.routine; r; r = r->parent, ++up)
            if (r->selfSlot >= 0) {
                s->op = Op::Outer;
                s->level = up;
                s->slot = r->selfSlot;
                break;
            }
    }
    return s;
}

ExprP Resolver::withObjExpr(const Scope& sc, int line, int col)
{
    auto s = std::make_unique<Expr>(EK::Name, line, col);
    s->resolved = true;
    s->type = sc.withType;
    s->slot = sc.withSlot;
    if (sc.withGlobal) {
        s->op = Op::Global;
    } else if (sc.withLevel == m_ctx.level) {
        s->op = Op::Local;
    } else {
        s->op = Op::Outer;
        s->level = m_ctx.level - sc.withLevel;
    }
    return s;
}

Type* Resolver::expr(ExprP& e, Type* expected)
{
    if (e->resolved)
        return e->type;
    e->resolved = true;
    Type* t = m_err;
    switch (e->kind) {
    case EK::IntLit:
        e->op = Op::Const;
        t = (e->cval.i > INT32_MAX || e->cval.i < INT32_MIN) ? m_reg.int64Type() : m_reg.integerType();
        break;
    case EK::FloatLit:
        e->op = Op::Const;
        t = m_reg.doubleType();
        break;
    case EK::StrLit:
        e->op = Op::Const;
        if (e->name.size() == 1 && !(expected && expected->kind == TK::String)) {
            e->cval = Value::chr(e->name.at(0).unicode());
            t = m_reg.charType();
        } else {
            e->cval = Value::string(e->name);
            t = m_reg.stringType();
        }
        break;
    case EK::Nil:
        e->op = Op::Const;
        e->cval = Value::nil();
        t = m_reg.nilType();
        break;
    case EK::Name:
    case EK::Member:
        e->resolved = false;
        t = designator(e, nullptr, false, expected);
        e->resolved = true;
        e->type = t;
        return t;
    case EK::Call: {
        std::vector<ExprP> args = std::move(e->args);
        ExprP callee = std::move(e->a);
        const int l = e->line, c = e->col;
        if (callee->kind == EK::Name || callee->kind == EK::Member) {
            t = designator(callee, &args, true, expected);
            e = std::move(callee);
        } else if (callee->kind == EK::Inherited) {
            callee->args = std::move(args);
            callee->hasArgs = true;
            e = std::move(callee);
            t = inherited(e);
        } else {
            Type* ct = expr(callee, nullptr);
            if (ct->kind == TK::Proc) {
                auto call = std::make_unique<Expr>(EK::Call, l, c);
                call->a = std::move(callee);
                call->args = std::move(args);
                t = procCall(call, ct);
                e = std::move(call);
            } else {
                if (ct != m_err)
                    error(l, c, QStringLiteral("Method, function or procedure expected"));
                e = std::move(callee);
                t = m_err;
            }
        }
        e->resolved = true;
        e->type = t;
        return t;
    }
    case EK::Index:
        t = index(e);
        break;
    case EK::Unary:
        t = unary(e);
        break;
    case EK::Binary:
        t = binary(e);
        break;
    case EK::SetCtor:
        t = setCtor(e, expected);
        break;
    case EK::Range:
        error(e.get(), QStringLiteral("Range is only allowed in sets and case labels"));
        break;
    case EK::Inherited:
        t = inherited(e);
        break;
    case EK::AddrOf: {
        ExprP inner = std::move(e->a);
        if (inner->kind == EK::Name || inner->kind == EK::Member) {
            t = designator(inner, nullptr, false, expected, true);
            e = std::move(inner);
            e->resolved = true;
            e->type = t;
            return t;
        }
        error(e.get(), QStringLiteral("Pointers to variables are not supported"));
        break;
    }
    case EK::Deref:
        error(e.get(), QStringLiteral("Pointer dereference is not supported"));
        break;
    }
    e->type = t;
    return t;
}

Type* Resolver::unary(ExprP& e)
{
    Type* t = expr(e->a);
    if (t == m_err)
        return m_err;
    if (e->optok == Tok::KwNot) {
        if (t->kind == TK::Boolean || t->kind == TK::Integer || t->kind == TK::Variant) {
            e->op = Op::Not;
            return t;
        }
    } else if (e->optok == Tok::Minus) {
        if (t->isNumeric() || t->kind == TK::Variant) {
            e->op = Op::Neg;
            if (e->a->op == Op::Const && (e->a->cval.t == VT::Int || e->a->cval.t == VT::Float)) {
                Value v = e->a->cval;
                if (v.t == VT::Int)
                    v.i = -v.i;
                else
                    v.f = -v.f;
                e = makeConst(v, t, e->line, e->col);
            }
            return t;
        }
    } else if (e->optok == Tok::Plus) {
        if (t->isNumeric() || t->kind == TK::Variant) {
            ExprP inner = std::move(e->a);
            e = std::move(inner);
            return t;
        }
    }
    error(e.get(), QStringLiteral("Operator not applicable to this operand type"));
    return m_err;
}

namespace {
// Integer operations whose right operand is a constant get their own operation: one tree
// level less in the hottest loops.
void specialise(Expr* e)
{
    e->wrap32 = e->type && e->type->kind == TK::Integer && e->type->size == 4;
    if (!e->b || e->b->op != Op::Const ||
        (e->b->cval.t != VT::Int && e->b->cval.t != VT::Char && e->b->cval.t != VT::Bool))
        return;
    const std::int64_t k = e->b->cval.i;
    Op op = e->op;
    switch (e->op) {
    case Op::IntAdd:
        op = Op::IntAddK;
        break;
    case Op::IntSub:
        op = Op::IntSubK;
        break;
    case Op::IntMul:
        op = Op::IntMulK;
        break;
    case Op::IntLt:
        op = Op::IntLtK;
        break;
    case Op::IntLe:
        op = Op::IntLeK;
        break;
    case Op::IntGt:
        op = Op::IntGtK;
        break;
    case Op::IntGe:
        op = Op::IntGeK;
        break;
    case Op::IntEq:
        op = Op::IntEqK;
        break;
    case Op::IntNe:
        op = Op::IntNeK;
        break;
    case Op::IntDiv:
        if (k != 0 && k != -1 && e->a->type->kind == TK::Integer)
            op = Op::IntDivK;
        break;
    case Op::IntMod:
        if (k != 0 && k != -1 && e->a->type->kind == TK::Integer)
            op = Op::IntModK;
        break;
    default:
        break;
    }
    if (op != e->op) {
        e->op = op;
        e->cval = Value::integer(k);
    }
}
} // namespace

Type* Resolver::binary(ExprP& e)
{
    Type* t = binaryOp(e);
    if (t != m_err && e->kind == EK::Binary) {
        e->type = t;
        specialise(e.get());
    }
    return t;
}

Type* Resolver::binaryOp(ExprP& e)
{
    const Tok op = e->optok;
    if (op == Tok::KwIs || op == Tok::KwAs) {
        Type* lt = expr(e->a);
        Type* ct = nullptr;
        if (e->b->kind == EK::Name)
            ct = typeOfName(e->b->name);
        if (!ct || (ct->kind != TK::Class && ct->kind != TK::Interface)) {
            error(e->b.get(), QStringLiteral("Class type required"));
            return m_err;
        }
        if (lt != m_err && !lt->isObjectLike() && lt->kind != TK::Variant && lt->kind != TK::Nil) {
            error(e->a.get(), QStringLiteral("Operator not applicable to this operand type"));
            return m_err;
        }
        e->cls = ct->cls;
        e->b.reset();
        e->op = op == Tok::KwIs ? Op::Is : Op::As;
        return op == Tok::KwIs ? m_reg.booleanType() : ct;
    }
    Type* lt = expr(e->a);
    Type* rt = expr(e->b, (lt->kind == TK::String || lt->kind == TK::Set) ? lt : nullptr);
    if (e->a->kind == EK::SetCtor && rt->kind == TK::Set)
        coerce(e->a, rt);
    if (lt == m_err || rt == m_err)
        return m_err;
    auto bad = [&]() -> Type* {
        error(e.get(), QStringLiteral("Operator not applicable to this operand type"));
        return m_err;
    };
    const bool variant = lt->kind == TK::Variant || rt->kind == TK::Variant;
    if (op == Tok::KwIn) {
        if (rt->kind != TK::Set && !variant)
            return bad();
        if (!lt->isOrdinal() && !variant)
            return bad();
        if (e->b->kind == EK::SetCtor && e->b->op != Op::SetCtor && rt->kind == TK::Set) {
            Type* st = setOf(lt);
            coerce(e->b, st);
        }
        e->op = Op::In;
        return m_reg.booleanType();
    }
    e->castType = lt;
    if (op == Tok::KwAnd || op == Tok::KwOr) {
        if (lt->kind == TK::Boolean && rt->kind == TK::Boolean) {
            e->op = op == Tok::KwAnd ? Op::AndThen : Op::OrElse;
            return m_reg.booleanType();
        }
        if ((lt->kind == TK::Integer && rt->kind == TK::Integer) || variant) {
            e->op = Op::Arith;
            return variant ? m_reg.variantType() : common(lt, rt);
        }
        return bad();
    }
    if (op == Tok::KwXor) {
        if (lt->kind == TK::Boolean && rt->kind == TK::Boolean) {
            e->op = Op::Arith;
            return m_reg.booleanType();
        }
        if ((lt->kind == TK::Integer && rt->kind == TK::Integer) || variant) {
            e->op = Op::Arith;
            return variant ? m_reg.variantType() : common(lt, rt);
        }
        return bad();
    }
    if (isCompare(op)) {
        e->op = Op::Arith;
        if (variant)
            return m_reg.booleanType();
        if (lt->isOrdinal() && rt->isOrdinal()) {
            if (lt->kind != rt->kind && !(lt->kind == TK::Char && rt->kind == TK::String))
                return bad();
            if (lt->kind == TK::Enum && lt->members != rt->members)
                return bad();
            switch (op) {
            case Tok::Eq:
                e->op = Op::IntEq;
                break;
            case Tok::NotEq:
                e->op = Op::IntNe;
                break;
            case Tok::Less:
                e->op = Op::IntLt;
                break;
            case Tok::LessEq:
                e->op = Op::IntLe;
                break;
            case Tok::Greater:
                e->op = Op::IntGt;
                break;
            default:
                e->op = Op::IntGe;
                break;
            }
            return m_reg.booleanType();
        }
        if (lt->isNumeric() && rt->isNumeric()) {
            Type* c = common(lt, rt);
            coerce(e->a, c);
            coerce(e->b, c);
            return m_reg.booleanType();
        }
        if (isStringy(lt) && isStringy(rt)) {
            coerce(e->a, m_reg.stringType());
            coerce(e->b, m_reg.stringType());
            return m_reg.booleanType();
        }
        if (lt->kind == TK::Set && rt->kind == TK::Set && op != Tok::Less && op != Tok::Greater)
            return m_reg.booleanType();
        const bool refA = lt->isObjectLike() || lt->kind == TK::Nil || lt->kind == TK::ClassRef ||
                          lt->kind == TK::Pointer || lt->kind == TK::Proc;
        const bool refB = rt->isObjectLike() || rt->kind == TK::Nil || rt->kind == TK::ClassRef ||
                          rt->kind == TK::Pointer || rt->kind == TK::Proc;
        if (refA && refB && (op == Tok::Eq || op == Tok::NotEq))
            return m_reg.booleanType();
        if ((lt->kind == TK::DynArray && rt->kind == TK::Nil) && (op == Tok::Eq || op == Tok::NotEq))
            return m_reg.booleanType();
        return bad();
    }
    // arithmetic
    if (variant) {
        e->op = Op::Arith;
        return m_reg.variantType();
    }
    if (lt->kind == TK::Set && rt->kind == TK::Set &&
        (op == Tok::Plus || op == Tok::Minus || op == Tok::Star)) {
        e->op = Op::Arith;
        return lt->elem ? lt : rt;
    }
    if (op == Tok::Plus && isStringy(lt) && isStringy(rt)) {
        e->op = Op::Arith;
        return m_reg.stringType();
    }
    if (!lt->isNumeric() || !rt->isNumeric())
        return bad();
    if (op == Tok::KwDiv || op == Tok::KwMod || op == Tok::KwShl || op == Tok::KwShr) {
        if (lt->kind != TK::Integer || rt->kind != TK::Integer)
            return bad();
        e->op = op == Tok::KwDiv ? Op::IntDiv : op == Tok::KwMod ? Op::IntMod : Op::Arith;
        return common(lt, rt);
    }
    if (op == Tok::Slash) {
        Type* c = common(lt, rt);
        if (c->kind == TK::Integer)
            c = m_reg.doubleType();
        coerce(e->a, c);
        coerce(e->b, c);
        e->op = Op::Arith;
        return c;
    }
    if (lt->kind == TK::Integer && rt->kind == TK::Integer && isIntOp(op)) {
        e->op = op == Tok::Plus ? Op::IntAdd : op == Tok::Minus ? Op::IntSub : Op::IntMul;
        return common(lt, rt);
    }
    Type* c = common(lt, rt);
    if (c->kind == TK::Currency && op == Tok::Star && (lt->kind == TK::Integer || rt->kind == TK::Integer)) {
        e->op = Op::Arith; // currency times integer stays exact
        return c;
    }
    coerce(e->a, c);
    coerce(e->b, c);
    e->op = Op::Arith;
    return c;
}

Type* Resolver::setCtor(ExprP& e, Type* expected)
{
    Type* elemHint = nullptr;
    if (expected && expected->kind == TK::Set)
        elemHint = expected->elem;
    else if (expected && (expected->kind == TK::OpenArray || expected->kind == TK::DynArray))
        elemHint = expected->elem;
    Type* first = nullptr;
    bool ordinal = true;
    for (auto& x : e->args) {
        if (x->kind == EK::Range) {
            x->resolved = true;
            Type* a = expr(x->a, elemHint);
            expr(x->b, elemHint);
            x->type = a;
            if (!first)
                first = a;
            ordinal = ordinal && a->isOrdinal();
        } else {
            Type* a = expr(x, elemHint);
            if (!first)
                first = a;
            ordinal = ordinal && (a->isOrdinal() || a == m_err);
        }
    }
    if (expected && (expected->kind == TK::Set || expected->kind == TK::OpenArray ||
                     expected->kind == TK::DynArray || expected->kind == TK::ArrayOfConst)) {
        e->type = expected;
        e->op = Op::None;
        e->type = first && ordinal ? setOf(first) : expected;
        if (coerce(e, expected))
            return e->type;
        return m_err;
    }
    e->op = ordinal ? Op::SetCtor : Op::ArrayCtor;
    if (ordinal)
        return setOf(first);
    return arrayOf(first ? first : m_reg.variantType(), TK::DynArray);
}

Type* Resolver::index(ExprP& e)
{
    Type* t;
    if (e->a->kind == EK::Name || e->a->kind == EK::Member) {
        t = designator(e->a, nullptr, false, nullptr, false, true);
        e->a->resolved = true;
        e->a->type = t;
    } else {
        t = expr(e->a);
    }
    if (t == m_err)
        return m_err;
    // indexed property: obj.Items[i]
    if (e->a->op == Op::PropGet && e->a->prop && !e->a->prop->index.empty() && e->a->args.empty()) {
        ExprP p = std::move(e->a);
        PropertyInfo* pi = p->prop;
        if (e->args.size() != pi->index.size()) {
            error(e.get(), QStringLiteral("Wrong number of indexes for property '%1'").arg(pi->name));
            return m_err;
        }
        for (size_t i = 0; i < e->args.size(); ++i) {
            expr(e->args[i], pi->index[i].type);
            coerce(e->args[i], pi->index[i].type);
        }
        p->args = std::move(e->args);
        e = std::move(p);
        return e->type;
    }
    ExprP cur = std::move(e->a);
    Type* ct = t;
    std::vector<ExprP> args = std::move(e->args);
    const int line = e->line, col = e->col;
    for (size_t i = 0; i < args.size(); ++i) {
        auto n = std::make_unique<Expr>(EK::Index, line, col);
        n->resolved = true;
        if (ct->kind == TK::Class && ct->cls->findDefaultProperty()) {
            PropertyInfo* pi = ct->cls->findDefaultProperty();
            n->op = Op::PropGet;
            n->prop = pi;
            n->a = std::move(cur);
            size_t k = 0;
            for (; k < pi->index.size() && i < args.size(); ++k, ++i) {
                expr(args[i], pi->index[k].type);
                coerce(args[i], pi->index[k].type);
                n->args.push_back(std::move(args[i]));
            }
            --i;
            if (k != pi->index.size()) {
                error(line, col, QStringLiteral("Not enough parameters"));
                return m_err;
            }
            n->type = pi->type;
        } else {
            Type* it = expr(args[i]);
            if (it == m_err)
                return m_err;
            if (ct->kind == TK::String) {
                coerce(args[i], m_reg.integerType());
                n->op = Op::StrIndex;
                n->type = m_reg.charType();
            } else if (ct->kind == TK::Array) {
                if (!it->isOrdinal())
                    error(args[i].get(), QStringLiteral("Ordinal type required"));
                n->op = Op::ListIndex;
                n->castType = ct;
                n->type = ct->elem;
            } else if (ct->kind == TK::DynArray || ct->kind == TK::OpenArray ||
                       ct->kind == TK::ArrayOfConst) {
                coerce(args[i], m_reg.integerType());
                n->op = Op::DynIndex;
                n->type = ct->kind == TK::ArrayOfConst ? m_reg.variantType() : ct->elem;
            } else if (ct->kind == TK::Variant) {
                coerce(args[i], m_reg.integerType());
                n->op = Op::VariantIndex;
                n->type = m_reg.variantType();
            } else {
                error(line, col, QStringLiteral("Array type required"));
                return m_err;
            }
            n->a = std::move(cur);
            n->b = std::move(args[i]);
        }
        cur = std::move(n);
        ct = cur->type;
    }
    e = std::move(cur);
    return ct;
}

} // namespace pascal
