// Expression evaluation: one case per operation the checker chose.
#include "platform/pascal/Interp.h"

#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Variant.h"

#include <cmath>

namespace pascal {

// Evaluates checked expression trees by switching on the operation stored in each node. evalI is
// an integer-only path that returns a plain int64 for leaf loads, integer arithmetic and
// comparisons, and falls back to eval for anything else. eval returns a full Value and hands
// compound cases to the eval* helpers. ref yields the address of an assignable location, and
// assign stores into one, calling property setters with arguments pushed on the interpreter stack.
// Object access goes through checkedObj, objField and objClass, which reject nil and freed
// objects, while wrap and wrapIf truncate 4-byte Integer results to 32 bits.
Value arith(TokenKind op, const Value& a, const Value& b);
Value convert(const Value& v, const Type* to);

namespace {
// Follows a Ref value (a var parameter or with-record alias) to the value it points at; any other
// kind is returned as is.
inline Value& deref(Value& v)
{
    return v.kind == ValueKind::Ref ? *v.ref : v;
}
[[noreturn]] void rangeError()
{
    throw rtl::ERangeError(QStringLiteral("Range check error"));
}
[[noreturn]] void divByZero()
{
    throw rtl::EDivByZero(QStringLiteral("Division by zero"));
}
// Kept out of evalI so that its frame has no Value temporary to set up on every call.
[[gnu::noinline]] std::int64_t intOfValue(Interp& in, Expr* e)
{
    return in.eval(e).intValue;
}
// Truncates to the 32-bit two's complement range when the static type is 4 bytes wide, e.g.
// 2147483647 + 1 = 2147483648 becomes -2147483648; wider types pass through.
inline std::int64_t wrap(std::int64_t v, const Type* t)
{
    return t->size == 4 ? std::int64_t(std::int32_t(std::uint32_t(v))) : v;
}
// Same truncation as wrap, but decided by the node's wrap32 flag so the hot evalI path need not
// look at the type.
inline std::int64_t wrapIf(std::int64_t v, const Expr* e)
{
    return e->wrap32 ? std::int64_t(std::int32_t(std::uint32_t(v))) : v;
}
} // namespace

// Returns the live box of a script object, throwing an access violation for a non-object, a nil
// box or an object already marked freed.
ObjBox* Interp::checkedObj(const Value& v)
{
    if (v.kind != ValueKind::Obj || !v.box)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    ObjBox* o = v.Obj();
    if (o->freed)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object was freed"));
    return o;
}

// Host objects are checked for validity and their slot is bounds-checked, because a host object
// can be cast to a script class whose field layout it lacks; script objects go through checkedObj
// with the slot index used unchecked.
Value& Interp::objField(const Value& v, int slot)
{
    if (v.kind == ValueKind::Host && v.box) {
        HostBox* h = v.Host();
        if (!h->Valid())
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object was freed"));
        // a host object cast to a script class it is not
        if (size_t(slot) >= h->fields.size())
            throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast"));
        return h->fields[size_t(slot)];
    }
    return checkedObj(v)->fields[size_t(slot)];
}

// Host objects report the class stored in their box once they are known to be valid; everything
// else must pass checkedObj.
ClassInfo* Interp::objClass(const Value& v)
{
    if (v.kind == ValueKind::Host && v.box) {
        if (!v.Host()->Valid())
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object was freed"));
        return v.Host()->cls;
    }
    return checkedObj(v)->cls;
}

// The override of a virtual method for the object's class.
const Routine* Interp::virtualOf(const Value& self, const Routine* r)
{
    // The class comes from a live object, a host object or a non-null class reference; for any
    // other self, such as nil, the static routine r is called unchanged.
    const ClassInfo* c = nullptr;
    if (self.kind == ValueKind::Obj)
        c = checkedObj(self)->cls;
    else if (self.kind == ValueKind::Host && self.box)
        c = objClass(self);
    else if (self.kind == ValueKind::ClassRef && self.address)
        c = static_cast<const ClassInfo*>(self.address);
    if (!c)
        return r;
    // A vtable shorter than the routine's slot means the object's class is not a descendant of the
    // routine's class, so it is reported as a bad typecast.
    if (size_t(r->vtableSlot) >= c->vtable.size())
        throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast"));
    return c->vtable[size_t(r->vtableSlot)];
}

// Locates the storage of a variable: a local in the current frame, a global, or an outer local
// reached by following static links e->level times.
Value* Interp::frameSlot(Expr* e)
{
    switch (e->op) {
    case Op::Local:
        return &deref(m_frame->base[e->slot]);
    case Op::Global:
        return &deref(globals[size_t(e->slot)]);
    default: {
        Frame* f = m_frame;
        // Stops early at a frame without a link, so an excess level resolves to the outermost
        // frame reached instead of a null frame.
        for (int k = e->level; k > 0 && f->link; --k)
            f = f->link;
        return &deref(f->base[e->slot]);
    }
    }
}

// Integer fast path: returns int64 directly without building a Value, and treats booleans as 0 or
// 1.
std::int64_t Interp::evalI(Expr* e)
{
    if (e->op == Op::Local) { // the most frequent leaf first
        const Value& v = m_frame->base[e->slot];
        return v.kind == ValueKind::Ref ? v.ref->intValue : v.intValue;
    }
    switch (e->op) {
    case Op::Const:
        return e->constValue.intValue;
    case Op::Local: {
        const Value& v = m_frame->base[e->slot];
        return v.kind == ValueKind::Ref ? v.ref->intValue : v.intValue;
    }
    case Op::Global: {
        const Value& v = globals[size_t(e->slot)];
        return v.kind == ValueKind::Ref ? v.ref->intValue : v.intValue;
    }
    case Op::IntAdd: {
        // The left operand is read into a before the right one is evaluated, fixing the
        // left-to-right evaluation order of any side effects.
        std::int64_t a = operandI(e->left.get());
        return wrapIf(a + operandI(e->right.get()), e);
    }
    case Op::IntSub: {
        std::int64_t a = operandI(e->left.get());
        return wrapIf(a - operandI(e->right.get()), e);
    }
    case Op::IntMul: {
        std::int64_t a = operandI(e->left.get());
        // Multiplication is done on unsigned values so overflow wraps modulo 2^64 instead of being
        // undefined signed overflow; wrapIf then narrows it to 32 bits if needed.
        return wrapIf(std::int64_t(std::uint64_t(a) * std::uint64_t(operandI(e->right.get()))), e);
    }
    case Op::IntAddK:
        return wrapIf(operandI(e->left.get()) + e->constValue.intValue, e);
    case Op::IntSubK:
        return wrapIf(operandI(e->left.get()) - e->constValue.intValue, e);
    case Op::IntMulK:
        return wrapIf(
            std::int64_t(std::uint64_t(operandI(e->left.get())) * std::uint64_t(e->constValue.intValue)), e);
    case Op::IntLtK:
        return operandI(e->left.get()) < e->constValue.intValue;
    case Op::IntLeK:
        return operandI(e->left.get()) <= e->constValue.intValue;
    case Op::IntGtK:
        return operandI(e->left.get()) > e->constValue.intValue;
    case Op::IntGeK:
        return operandI(e->left.get()) >= e->constValue.intValue;
    case Op::IntEqK:
        return operandI(e->left.get()) == e->constValue.intValue;
    case Op::IntNeK:
        return operandI(e->left.get()) != e->constValue.intValue;
    case Op::CallPlain:
        return callPlainI(e->routine, e);
    case Op::IntDivK:
        return operandI(e->left.get()) / e->constValue.intValue;
    case Op::IntModK:
        return operandI(e->left.get()) % e->constValue.intValue;
    case Op::IntLt: {
        std::int64_t a = operandI(e->left.get());
        return a < operandI(e->right.get());
    }
    case Op::IntLe: {
        std::int64_t a = operandI(e->left.get());
        return a <= operandI(e->right.get());
    }
    case Op::IntGt: {
        std::int64_t a = operandI(e->left.get());
        return a > operandI(e->right.get());
    }
    case Op::IntGe: {
        std::int64_t a = operandI(e->left.get());
        return a >= operandI(e->right.get());
    }
    // C++ && and || short-circuit, so the right operand is not evaluated when the left one decides
    // the result, matching and-then and or-else semantics.
    case Op::AndThen:
        return operandI(e->left.get()) && operandI(e->right.get());
    case Op::OrElse:
        return operandI(e->left.get()) || operandI(e->right.get());
    case Op::IntDiv:
    case Op::IntMod:
        // Only when both static operand types are Integer can the raw intValue fields be trusted;
        // other operand types, such as variants, go through eval and evalIntDivMod.
        if (e->left->type->kind == TypeKind::Integer && e->right->type->kind == TypeKind::Integer) {
            std::int64_t a = operandI(e->left.get());
            std::int64_t b = operandI(e->right.get());
            if (b == 0)
                divByZero();
            // A divisor of -1 is special-cased because INT64_MIN / -1 overflows; negation plus
            // wrap gives the wrapped quotient, e.g. -2147483648 div -1 on a 4-byte type wraps back
            // to -2147483648, and any value mod -1 is 0.
            if (b == -1)
                return e->op == Op::IntDiv ? wrap(-a, e->type) : 0;
            return e->op == Op::IntDiv ? a / b : a % b;
        }
        return intOfValue(*this, e);
    // Any operation without an integer case is evaluated as a full Value and its intValue field
    // taken.
    default:
        return intOfValue(*this, e);
    }
}

// General evaluator: every operation yields a Value, with integer and comparison operations routed
// through evalI and wrapped back into Integer or Boolean values.
Value Interp::eval(Expr* e)
{
    switch (e->op) {
    case Op::Const:
        return e->constValue;
    case Op::Local:
        return deref(m_frame->base[e->slot]);
    case Op::Global:
        return deref(globals[size_t(e->slot)]);
    case Op::Outer:
        return *frameSlot(e);
    // The object expression is evaluated into a local Value first and the field is then copied out
    // of it.
    case Op::Field: {
        Value o = eval(e->left.get());
        return objField(o, e->slot);
    }
    case Op::RecField: {
        Value r = eval(e->left.get());
        // Records are stored as lists, so a record field is the item at its slot index.
        return r.List()->items[size_t(e->slot)];
    }
    case Op::ListIndex:
    case Op::DynIndex:
    case Op::StrIndex:
    case Op::VariantIndex:
        return evalIndex(e);
    case Op::PropGet:
        return evalPropGet(e);
    case Op::CallPlain:
        return callPlain(e->routine, e);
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
        return Value::Integer(evalI(e));
    case Op::IntLtK:
    case Op::IntLeK:
    case Op::IntGtK:
    case Op::IntGeK:
    case Op::IntEqK:
    case Op::IntNeK:
    case Op::IntLt:
    case Op::IntLe:
    case Op::IntGt:
    case Op::IntGe:
    case Op::AndThen:
    case Op::OrElse:
        return Value::Boolean(evalI(e) != 0);
    case Op::IntDiv:
    case Op::IntMod:
        return evalIntDivMod(e);
    case Op::IntEq:
    case Op::IntNe:
        return evalIntEquality(e);
    case Op::Arith:
        return evalArith(e);
    case Op::Not:
        return evalNot(e);
    case Op::Neg:
        return evalNeg(e);
    case Op::In:
        return evalIn(e);
    case Op::Is:
    case Op::As:
        return evalClassTest(e);
    case Op::Conv:
        return convert(eval(e->left.get()), e->type);
    case Op::SetCtor:
        return evalSetCtor(e);
    case Op::ArrayCtor:
        return evalArrayCtor(e);
    case Op::MethodPtr:
        return evalMethodPtr(e);
    case Op::HostVar: {
        // A host variable node keeps its HostVariable pointer in the address field of its
        // constant.
        auto* hv = static_cast<HostVariable*>(e->constValue.address);
        return hv->get();
    }
    case Op::Self:
        // Slot 0 of a method's frame holds Self.
        return m_frame->base[0];
    default:
        throw rtl::Exception(QStringLiteral("Internal error: unresolved expression"));
    }
}

// A property read uses its backing field directly when readField is set, otherwise it calls the
// getter, dispatched virtually when the getter has a vtable slot and the object is a non-nil
// script or host object.
Value Interp::evalPropGet(Expr* e)
{
    PropertyInfo* p = e->prop;
    Value o = eval(e->left.get());
    if (p->readField >= 0)
        return objField(o, p->readField);
    if (!p->getter)
        throw rtl::EInvalidOperation(QStringLiteral("Property '%1' is write-only").arg(p->name));
    const Routine* g = p->getter;
    if (g->vtableSlot >= 0 && (o.kind == ValueKind::Obj || o.kind == ValueKind::Host) && o.box)
        g = virtualOf(o, g);
    return evalArgsAndRun(g, std::move(o), e);
}

// Division for operands that evalI could not trust: non-Integer values such as variants go to the
// generic arith routine, and Int pairs get the same zero and -1 handling as evalI.
Value Interp::evalIntDivMod(Expr* e)
{
    Value a = eval(e->left.get());
    Value b = eval(e->right.get());
    if (a.kind != ValueKind::Int || b.kind != ValueKind::Int)
        return arith(e->op == Op::IntDiv ? TokenKind::KwDiv : TokenKind::KwMod, a, b);
    if (b.intValue == 0)
        throw rtl::EDivByZero(QStringLiteral("Division by zero"));
    if (b.intValue == -1)
        return Value::Integer(e->op == Op::IntDiv ? wrap(-a.intValue, e->type) : 0);
    return Value::Integer(e->op == Op::IntDiv ? a.intValue / b.intValue : a.intValue % b.intValue);
}

// Ordinal equality; a Char compared with a string goes through the string comparison.
Value Interp::evalIntEquality(Expr* e)
{
    Value a = eval(e->left.get());
    Value b = eval(e->right.get());
    const bool equal = e->op == Op::IntEq;
    // A Str on either side routes through arith's string equality, so a Char compared with a
    // string compares text rather than raw codes.
    if (a.kind == ValueKind::Str || b.kind == ValueKind::Str)
        return arith(equal ? TokenKind::Eq : TokenKind::NotEq, a, b);
    return Value::Boolean((a.intValue == b.intValue) == equal);
}

// Generic binary operation through arith, with an Int result narrowed to 32 bits when the
// expression's type is a 4-byte Integer.
Value Interp::evalArith(Expr* e)
{
    Value a = eval(e->left.get());
    Value b = eval(e->right.get());
    Value r = arith(e->operatorToken, a, b);
    if (r.kind == ValueKind::Int && e->type->kind == TypeKind::Integer)
        r.intValue = wrap(r.intValue, e->type);
    return r;
}

// Logical not for booleans, bitwise not for integers (not 0 on a 4-byte type gives -1), and arith
// for any other kind such as variants.
Value Interp::evalNot(Expr* e)
{
    Value a = eval(e->left.get());
    if (a.kind == ValueKind::Bool)
        return Value::Boolean(!a.intValue);
    if (a.kind == ValueKind::Int)
        return Value::Integer(wrap(~a.intValue, e->type));
    return arith(TokenKind::KwNot, a, Value());
}

Value Interp::evalNeg(Expr* e)
{
    Value a = eval(e->left.get());
    // Currency keeps its scaled amount in intValue, so negation flips that field just like an
    // integer.
    switch (a.kind) {
    case ValueKind::Int:
        return Value::Integer(-a.intValue);
    case ValueKind::Float:
        return Value::Real(-a.floatValue);
    case ValueKind::Cur:
        return Value::Currency(-a.intValue);
    default:
        // Other kinds, such as variants, are negated as 0 - a through arith.
        return arith(TokenKind::Minus, Value::Integer(0), a);
    }
}

// Membership is false for a non-set or empty set box, and for any left value outside 0..255, the
// bit range a set holds.
Value Interp::evalIn(Expr* e)
{
    Value x = eval(e->left.get());
    Value s = eval(e->right.get());
    if (s.kind != ValueKind::Set || !s.box)
        return Value::Boolean(false);
    return Value::Boolean(x.intValue >= 0 && x.intValue < 256 && s.Set()->bits.test(size_t(x.intValue)));
}

// `is` and `as`: a class matches itself, its ancestors and the interfaces they implement.
Value Interp::evalClassTest(Expr* e)
{
    Value o = eval(e->left.get());
    // Nil, Empty and Null never match: `is` answers false and `as` yields nil without raising.
    if (o.IsNilObject() || o.kind == ValueKind::Empty || o.kind == ValueKind::Null)
        return e->op == Op::Is ? Value::Boolean(false) : Value::Nil();
    ClassInfo* c = nullptr;
    if (o.kind == ValueKind::Obj)
        c = checkedObj(o)->cls;
    else if (o.kind == ValueKind::Host)
        c = o.Host()->cls;
    bool ok = false;
    // Walks from the object's class up through its ancestors, matching the class itself or any
    // interface that inherits from the target; the loop stops at the first match.
    for (auto* k = c; k && !ok; k = k->parent) {
        if (k == e->cls)
            ok = true;
        for (auto* i : k->interfaces)
            ok = ok || i->inheritsFrom(e->cls);
    }
    // Any host object is accepted for an interface target without checking its class.
    if (o.kind == ValueKind::Host && e->cls->isInterface)
        ok = true;
    if (e->op == Op::Is)
        return Value::Boolean(ok);
    // A failed `as` raises an invalid cast; a successful one returns the original value unchanged.
    if (!ok)
        throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast"));
    return o;
}

Value Interp::evalArrayCtor(Expr* e)
{
    auto* box = new ListBox;
    // The new list is wrapped in r before elements are evaluated, and the elements are appended in
    // source order.
    Value r = Value::Boxed(ValueKind::List, box);
    box->items.reserve(e->args.size());
    for (auto& x : e->args)
        box->items.push_back(eval(x.get()));
    return r;
}

Value Interp::evalMethodPtr(Expr* e)
{
    // Captures the evaluated object together with the routine, forming a method pointer value.
    auto* m = new MethodBox;
    Value r = Value::Boxed(ValueKind::Method, m);
    m->self = eval(e->left.get());
    m->routine = e->routine;
    return r;
}

Value Interp::evalSetCtor(Expr* e)
{
    auto* s = new SetBox;
    Value r = Value::Boxed(ValueKind::Set, s);
    for (auto& x : e->args) {
        // Range elements are clamped to 0..255 without error, e.g. [250..300] sets bits 250 to 255
        // and a range with lo greater than hi sets nothing.
        if (x->kind == ExprKind::Range) {
            std::int64_t lo = eval(x->left.get()).intValue, hi = eval(x->right.get()).intValue;
            for (std::int64_t k = std::max<std::int64_t>(lo, 0); k <= std::min<std::int64_t>(hi, 255); ++k)
                s->bits.set(size_t(k));
        } else {
            std::int64_t k = eval(x.get()).intValue;
            // Single elements outside 0..255 raise a range error.
            if (k < 0 || k > 255)
                rangeError();
            s->bits.set(size_t(k));
        }
    }
    return r;
}

Value Interp::evalIndex(Expr* e)
{
    Value a = eval(e->left.get());
    std::int64_t i = eval(e->right.get()).intValue;
    switch (e->op) {
    // String indices are 1-based; a Char value counts as a one-character string, so only index 1
    // is valid for it.
    case Op::StrIndex: {
        const QString& s = a.Str();
        if (a.kind == ValueKind::Char && i == 1)
            return Value::Char(char16_t(a.intValue));
        if (i < 1 || i > s.size())
            rangeError();
        return Value::Char(s.at(qsizetype(i - 1)).unicode());
    }
    case Op::ListIndex: {
        // Static arrays are indexed from their declared lower bound, e.g. for array[5..9] index 7
        // reads item 2.
        i -= e->castType->lo;
        if (i < 0 || !a.box || i >= std::int64_t(a.List()->items.size()))
            rangeError();
        return a.List()->items[size_t(i)];
    }
    default: {
        // Dynamic arrays and variant arrays are indexed from 0 and must hold a list.
        if (a.kind != ValueKind::List || !a.box || i < 0 || i >= std::int64_t(a.List()->items.size()))
            rangeError();
        return a.List()->items[size_t(i)];
    }
    }
}

// Returns the address of an assignable location so callers can write in place; RecField and
// ListIndex obtain their list through UniqueList before handing out an element address.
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
        Value o = eval(e->left.get());
        return &objField(o, e->slot);
    }
    case Op::RecField: {
        Value* r = ref(e->left.get());
        return &UniqueList(*r)->items[size_t(e->slot)];
    }
    case Op::ListIndex: {
        // The index is evaluated before the array's address is taken, so any script code it runs
        // cannot move the storage behind the returned pointer.
        std::int64_t i = eval(e->right.get()).intValue - e->castType->lo;
        Value* a = ref(e->left.get());
        ListBox* l = UniqueList(*a);
        if (i < 0 || i >= std::int64_t(l->items.size()))
            rangeError();
        return &l->items[size_t(i)];
    }
    case Op::DynIndex:
    case Op::VariantIndex: {
        std::int64_t i = eval(e->right.get()).intValue;
        Value* a = ref(e->left.get());
        if (a->kind != ValueKind::List || !a->box || i < 0 || i >= std::int64_t(a->List()->items.size()))
            rangeError();
        return &a->List()->items[size_t(i)];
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
        // A local holding a Ref is a var parameter, so the store goes through it to the caller's
        // variable.
        Value& slot = m_frame->base[target->slot];
        if (slot.kind == ValueKind::Ref)
            *slot.ref = std::move(v);
        else
            slot = std::move(v);
        return;
    }
    case Op::PropGet: {
        PropertyInfo* p = target->prop;
        Value o = eval(target->left.get());
        // A property with a write field stores straight into the object; otherwise its setter is
        // called, dispatched virtually in the same cases as a getter.
        if (p->writeField >= 0) {
            objField(o, p->writeField) = std::move(v);
            return;
        }
        const Routine* s = p->setter;
        if (s->vtableSlot >= 0 && (o.kind == ValueKind::Obj || o.kind == ValueKind::Host) && o.box)
            s = virtualOf(o, s);
        // setter arguments: the index values, then the new value
        const int n = int(target->args.size());
        Value* base = m_sp;
        // The index arguments plus the new value occupy n + 1 stack slots, which must fit below
        // m_stackEnd.
        if (m_sp + n + 1 >= m_stackEnd)
            throw EStackOverflow(QStringLiteral("Stack overflow"));
        for (int k = 0; k < n; ++k)
            base[k] = eval(target->args[size_t(k)].get());
        base[n] = std::move(v);
        m_sp += n + 1;
        // Releases the pushed arguments and restores m_sp when the scope ends, whether the setter
        // returns or throws.
        struct Pop
        {
            Interp& in;
            Value* b;
            int n;
            ~Pop()
            {
                for (int k = 0; k < n; ++k)
                    b[k].Release();
                in.m_sp = b;
            }
        } pop{*this, base, n + 1};
        call(s, std::move(o), base, n + 1);
        return;
    }
    case Op::HostVar: {
        auto* hv = static_cast<HostVariable*>(target->constValue.address);
        hv->set(v);
        return;
    }
    case Op::StrIndex: {
        // As in ref, the index is evaluated before the string's address is taken; the character is
        // then written into the string returned by UniqueStr, 1-based.
        std::int64_t i = eval(target->right.get()).intValue;
        Value* s = ref(target->left.get());
        QString& str = UniqueStr(*s);
        if (i < 1 || i > str.size())
            rangeError();
        str[qsizetype(i - 1)] = QChar(char16_t(v.intValue));
        return;
    }
    default:
        *ref(target) = std::move(v);
    }
}

} // namespace pascal
