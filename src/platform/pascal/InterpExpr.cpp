#include "platform/pascal/Interp.h"

#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Variant.h"

#include <cmath>

namespace pascal {

Value arith(Tok op, const Value& a, const Value& b);
Value convert(const Value& v, const Type* to);

namespace {
inline Value& deref(Value& v)
{
    return v.t == VT::Ref ? *v.ref : v;
}
[[noreturn]] void rangeError()
{
    throw rtl::ERangeError(QStringLiteral("Range check error"));
}
inline std::int64_t wrap(std::int64_t v, const Type* t)
{
    return t->size == 4 ? std::int64_t(std::int32_t(std::uint32_t(v))) : v;
}
inline std::int64_t wrapIf(std::int64_t v, const Expr* e)
{
    return e->wrap32 ? std::int64_t(std::int32_t(std::uint32_t(v))) : v;
}
} // namespace

ObjBox* Interp::checkedObj(const Value& v)
{
    if (v.t != VT::Obj || !v.h)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    ObjBox* o = v.obj();
    if (o->freed)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object was freed"));
    return o;
}

Value* Interp::frameSlot(Expr* e)
{
    switch (e->op) {
    case Op::Local:
        return &deref(m_frame->base[e->slot]);
    case Op::Global:
        return &deref(globals[size_t(e->slot)]);
    default: {
        Frame* f = m_frame;
        for (int k = e->level; k > 0 && f->link; --k)
            f = f->link;
        return &deref(f->base[e->slot]);
    }
    }
}

std::int64_t Interp::evalI(Expr* e)
{
    if (e->op == Op::Local) { // the most frequent leaf first
        const Value& v = m_frame->base[e->slot];
        return v.t == VT::Ref ? v.ref->i : v.i;
    }
    switch (e->op) {
    case Op::Const:
        return e->cval.i;
    case Op::Local: {
        const Value& v = m_frame->base[e->slot];
        return v.t == VT::Ref ? v.ref->i : v.i;
    }
    case Op::Global: {
        const Value& v = globals[size_t(e->slot)];
        return v.t == VT::Ref ? v.ref->i : v.i;
    }
    case Op::IntAdd: {
        std::int64_t a = evalI(e->a.get());
        return wrapIf(a + evalI(e->b.get()), e);
    }
    case Op::IntSub: {
        std::int64_t a = evalI(e->a.get());
        return wrapIf(a - evalI(e->b.get()), e);
    }
    case Op::IntMul: {
        std::int64_t a = evalI(e->a.get());
        return wrapIf(std::int64_t(std::uint64_t(a) * std::uint64_t(evalI(e->b.get()))), e);
    }
    case Op::IntAddK:
        return wrapIf(evalI(e->a.get()) + e->cval.i, e);
    case Op::IntSubK:
        return wrapIf(evalI(e->a.get()) - e->cval.i, e);
    case Op::IntMulK:
        return wrapIf(std::int64_t(std::uint64_t(evalI(e->a.get())) * std::uint64_t(e->cval.i)), e);
    case Op::IntLtK:
        return evalI(e->a.get()) < e->cval.i;
    case Op::IntLeK:
        return evalI(e->a.get()) <= e->cval.i;
    case Op::IntGtK:
        return evalI(e->a.get()) > e->cval.i;
    case Op::IntGeK:
        return evalI(e->a.get()) >= e->cval.i;
    case Op::IntEqK:
        return evalI(e->a.get()) == e->cval.i;
    case Op::IntNeK:
        return evalI(e->a.get()) != e->cval.i;
    case Op::CallScript:
        if (!e->a) // a plain routine: no object, no destructor bookkeeping
            return evalArgsAndRun(e->routine, Value(), e).i;
        return evalCall(e).i;
    case Op::IntDivK:
        return evalI(e->a.get()) / e->cval.i;
    case Op::IntModK:
        return evalI(e->a.get()) % e->cval.i;
    case Op::IntLt: {
        std::int64_t a = evalI(e->a.get());
        return a < evalI(e->b.get());
    }
    case Op::IntLe: {
        std::int64_t a = evalI(e->a.get());
        return a <= evalI(e->b.get());
    }
    case Op::IntGt: {
        std::int64_t a = evalI(e->a.get());
        return a > evalI(e->b.get());
    }
    case Op::IntGe: {
        std::int64_t a = evalI(e->a.get());
        return a >= evalI(e->b.get());
    }
    case Op::AndThen:
        return evalI(e->a.get()) && evalI(e->b.get());
    case Op::OrElse:
        return evalI(e->a.get()) || evalI(e->b.get());
    case Op::IntDiv:
    case Op::IntMod:
        if (e->a->type->kind == TK::Integer && e->b->type->kind == TK::Integer) {
            std::int64_t a = evalI(e->a.get());
            std::int64_t b = evalI(e->b.get());
            if (b == 0)
                throw rtl::EDivByZero(QStringLiteral("Division by zero"));
            if (b == -1)
                return e->op == Op::IntDiv ? wrap(-a, e->type) : 0;
            return e->op == Op::IntDiv ? a / b : a % b;
        }
        return eval(e).i;
    default:
        return eval(e).i;
    }
}

Value Interp::eval(Expr* e)
{
    switch (e->op) {
    case Op::Const:
        return e->cval;
    case Op::Local:
        return deref(m_frame->base[e->slot]);
    case Op::Global:
        return deref(globals[size_t(e->slot)]);
    case Op::Outer:
        return *frameSlot(e);
    case Op::Field: {
        Value o = eval(e->a.get());
        return checkedObj(o)->f[size_t(e->slot)];
    }
    case Op::RecField: {
        Value r = eval(e->a.get());
        return r.list()->v[size_t(e->slot)];
    }
    case Op::ListIndex:
    case Op::DynIndex:
    case Op::StrIndex:
    case Op::VariantIndex:
        return evalIndex(e);
    case Op::PropGet: {
        PropertyInfo* p = e->prop;
        Value o = eval(e->a.get());
        if (p->readField >= 0)
            return checkedObj(o)->f[size_t(p->readField)];
        if (!p->getter)
            throw rtl::EInvalidOperation(QStringLiteral("Property '%1' is write-only").arg(p->name));
        const Routine* g = p->getter;
        if (g->vslot >= 0 && o.t == VT::Obj && o.h)
            g = checkedObj(o)->cls->vtable[size_t(g->vslot)];
        return evalArgsAndRun(g, std::move(o), e);
    }
    case Op::CallScript:
    case Op::CallVirtual:
    case Op::CallHost:
    case Op::CallBuiltin:
    case Op::CallProcVar:
    case Op::Construct:
    case Op::CallDynamic:
        return evalCall(e);
    case Op::IntAdd:
    case Op::IntSub:
    case Op::IntMul:
    case Op::IntAddK:
    case Op::IntSubK:
    case Op::IntMulK:
    case Op::IntDivK:
    case Op::IntModK:
        return Value::integer(evalI(e));
    case Op::IntLtK:
    case Op::IntLeK:
    case Op::IntGtK:
    case Op::IntGeK:
    case Op::IntEqK:
    case Op::IntNeK:
        return Value::boolean(evalI(e) != 0);
    case Op::IntDiv:
    case Op::IntMod: {
        Value a = eval(e->a.get());
        Value b = eval(e->b.get());
        if (a.t != VT::Int || b.t != VT::Int)
            return arith(e->op == Op::IntDiv ? Tok::KwDiv : Tok::KwMod, a, b);
        if (b.i == 0)
            throw rtl::EDivByZero(QStringLiteral("Division by zero"));
        if (b.i == -1)
            return Value::integer(e->op == Op::IntDiv ? wrap(-a.i, e->type) : 0);
        return Value::integer(e->op == Op::IntDiv ? a.i / b.i : a.i % b.i);
    }
    case Op::IntLt:
    case Op::IntLe:
    case Op::IntGt:
    case Op::IntGe:
        return Value::boolean(evalI(e) != 0);
    case Op::IntEq: {
        Value a = eval(e->a.get());
        Value b = eval(e->b.get());
        if (a.t == VT::Str || b.t == VT::Str)
            return arith(Tok::Eq, a, b);
        return Value::boolean(a.i == b.i);
    }
    case Op::IntNe: {
        Value a = eval(e->a.get());
        Value b = eval(e->b.get());
        if (a.t == VT::Str || b.t == VT::Str)
            return arith(Tok::NotEq, a, b);
        return Value::boolean(a.i != b.i);
    }
    case Op::Arith: {
        Value a = eval(e->a.get());
        Value b = eval(e->b.get());
        Value r = arith(e->optok, a, b);
        if (r.t == VT::Int && e->type->kind == TK::Integer)
            r.i = wrap(r.i, e->type);
        return r;
    }
    case Op::AndThen:
    case Op::OrElse:
        return Value::boolean(evalI(e) != 0);
    case Op::Not: {
        Value a = eval(e->a.get());
        if (a.t == VT::Bool)
            return Value::boolean(!a.i);
        if (a.t == VT::Int)
            return Value::integer(wrap(~a.i, e->type));
        return arith(Tok::KwNot, a, Value());
    }
    case Op::Neg: {
        Value a = eval(e->a.get());
        switch (a.t) {
        case VT::Int:
            return Value::integer(-a.i);
        case VT::Float:
            return Value::real(-a.f);
        case VT::Cur:
            return Value::currency(-a.i);
        default:
            return arith(Tok::Minus, Value::integer(0), a);
        }
    }
    case Op::In: {
        Value x = eval(e->a.get());
        Value s = eval(e->b.get());
        if (s.t != VT::Set || !s.h)
            return Value::boolean(false);
        return Value::boolean(x.i >= 0 && x.i < 256 && s.set()->bits.test(size_t(x.i)));
    }
    case Op::Is:
    case Op::As: {
        Value o = eval(e->a.get());
        if (o.isNilObject() || o.t == VT::Empty || o.t == VT::Null)
            return e->op == Op::Is ? Value::boolean(false) : Value::nil();
        ClassInfo* c = nullptr;
        if (o.t == VT::Obj)
            c = checkedObj(o)->cls;
        else if (o.t == VT::Host)
            c = o.host()->cls;
        bool ok = false;
        for (auto* k = c; k && !ok; k = k->parent) {
            if (k == e->cls)
                ok = true;
            for (auto* i : k->interfaces)
                ok = ok || i->inheritsFrom(e->cls);
        }
        if (o.t == VT::Host && e->cls->isInterface)
            ok = true;
        if (e->op == Op::Is)
            return Value::boolean(ok);
        if (!ok)
            throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast"));
        return o;
    }
    case Op::Conv:
        return convert(eval(e->a.get()), e->type);
    case Op::SetCtor:
        return evalSetCtor(e);
    case Op::ArrayCtor: {
        auto* box = new ListBox;
        Value r = Value::heap(VT::List, box);
        box->v.reserve(e->args.size());
        for (auto& x : e->args)
            box->v.push_back(eval(x.get()));
        return r;
    }
    case Op::MethodPtr: {
        auto* m = new MethodBox;
        Value r = Value::heap(VT::Method, m);
        m->self = eval(e->a.get());
        m->routine = e->routine;
        return r;
    }
    case Op::HostVar: {
        auto* hv = static_cast<HostVariable*>(e->cval.p);
        return hv->get();
    }
    case Op::Self:
        return m_frame->base[0];
    default:
        throw rtl::Exception(QStringLiteral("Internal error: unresolved expression"));
    }
}

Value Interp::evalSetCtor(Expr* e)
{
    auto* s = new SetBox;
    Value r = Value::heap(VT::Set, s);
    for (auto& x : e->args) {
        if (x->kind == EK::Range) {
            std::int64_t lo = eval(x->a.get()).i, hi = eval(x->b.get()).i;
            for (std::int64_t k = std::max<std::int64_t>(lo, 0); k <= std::min<std::int64_t>(hi, 255); ++k)
                s->bits.set(size_t(k));
        } else {
            std::int64_t k = eval(x.get()).i;
            if (k < 0 || k > 255)
                rangeError();
            s->bits.set(size_t(k));
        }
    }
    return r;
}

Value Interp::evalIndex(Expr* e)
{
    Value a = eval(e->a.get());
    std::int64_t i = eval(e->b.get()).i;
    switch (e->op) {
    case Op::StrIndex: {
        const QString& s = a.str();
        if (a.t == VT::Char && i == 1)
            return Value::chr(char16_t(a.i));
        if (i < 1 || i > s.size())
            rangeError();
        return Value::chr(s.at(qsizetype(i - 1)).unicode());
    }
    case Op::ListIndex: {
        i -= e->castType->lo;
        if (i < 0 || !a.h || i >= std::int64_t(a.list()->v.size()))
            rangeError();
        return a.list()->v[size_t(i)];
    }
    default: {
        if (a.t != VT::List || !a.h || i < 0 || i >= std::int64_t(a.list()->v.size()))
            rangeError();
        return a.list()->v[size_t(i)];
    }
    }
}

Value* Interp::ref(Expr* e)
{
    switch (e->op) {
    case Op::Local:
        return &deref(m_frame->base[e->slot]);
    case Op::Global:
        return &deref(globals[size_t(e->slot)]);
    case Op::Outer:
        return frameSlot(e);
    case Op::Field: {
        Value o = eval(e->a.get());
        return &checkedObj(o)->f[size_t(e->slot)];
    }
    case Op::RecField: {
        Value* r = ref(e->a.get());
        return &uniqueList(*r)->v[size_t(e->slot)];
    }
    case Op::ListIndex: {
        std::int64_t i = eval(e->b.get()).i - e->castType->lo;
        Value* a = ref(e->a.get());
        ListBox* l = uniqueList(*a);
        if (i < 0 || i >= std::int64_t(l->v.size()))
            rangeError();
        return &l->v[size_t(i)];
    }
    case Op::DynIndex:
    case Op::VariantIndex: {
        std::int64_t i = eval(e->b.get()).i;
        Value* a = ref(e->a.get());
        if (a->t != VT::List || !a->h || i < 0 || i >= std::int64_t(a->list()->v.size()))
            rangeError();
        return &a->list()->v[size_t(i)];
    }
    default:
        break;
    }
    // not addressable: a temporary the caller may change without effect
    m_scratch = eval(e);
    return &m_scratch;
}

void Interp::assign(Expr* target, Value v)
{
    switch (target->op) {
    case Op::Local: {
        Value& slot = m_frame->base[target->slot];
        if (slot.t == VT::Ref)
            *slot.ref = std::move(v);
        else
            slot = std::move(v);
        return;
    }
    case Op::PropGet: {
        PropertyInfo* p = target->prop;
        Value o = eval(target->a.get());
        if (p->writeField >= 0) {
            checkedObj(o)->f[size_t(p->writeField)] = std::move(v);
            return;
        }
        const Routine* s = p->setter;
        if (s->vslot >= 0 && o.t == VT::Obj && o.h)
            s = checkedObj(o)->cls->vtable[size_t(s->vslot)];
        // setter arguments: the index values, then the new value
        const int n = int(target->args.size());
        Value* base = m_sp;
        if (m_sp + n + 1 >= m_stackEnd)
            throw EStackOverflow(QStringLiteral("Stack overflow"));
        for (int k = 0; k < n; ++k)
            base[k] = eval(target->args[size_t(k)].get());
        base[n] = std::move(v);
        m_sp += n + 1;
        struct Pop
        {
            Interp& in;
            Value* b;
            int n;
            ~Pop()
            {
                for (int k = 0; k < n; ++k)
                    b[k].release();
                in.m_sp = b;
            }
        } pop{*this, base, n + 1};
        call(s, std::move(o), base, n + 1);
        return;
    }
    case Op::HostVar: {
        auto* hv = static_cast<HostVariable*>(target->cval.p);
        hv->set(v);
        return;
    }
    case Op::StrIndex: {
        std::int64_t i = eval(target->b.get()).i;
        Value* s = ref(target->a.get());
        QString& str = uniqueStr(*s);
        if (i < 1 || i > str.size())
            rangeError();
        str[qsizetype(i - 1)] = QChar(char16_t(v.i));
        return;
    }
    default:
        *ref(target) = std::move(v);
    }
}

} // namespace pascal
