// Calls: script routines on the frame stack, host routines, virtual dispatch, construction and
// destruction of objects, and the step and time budget.
#include "platform/pascal/Interp.h"

#include "platform/pascal/Builtins.h"
#include "platform/pascal/Ownership.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"

#include <cstdlib>
#include <cstring>

namespace pascal {

// Carries out calls for the interpreter. A script routine gets a frame of Value slots taken from
// one preallocated stack, a host routine gets a HostCall that points at its evaluated arguments,
// and each ends in runScript or in the routine's host function. evalCall picks the path from the
// call's op: static, virtual through the class vtable or virtualOf, dynamic by name, procedure
// variable, construction, or plain. An object of a script class with a host ancestor lives in a
// HostBox whose host part comes from a host constructor and is adopted, and finishDerived then
// requires that part. FrameScope guards hand slots back and restore m_sp even when an exception
// passes, and checkBudget runs whenever the tick countdown runs out.
Value convert(const Value& v, const Type* to);

// Currency is a scaled integer with four decimals: intValue 12345 reads as 1.2345. Any kind other
// than Float and Currency reads intValue.
double HostCall::FloatArg(int index)
{
    const Value& v = Arg(index);
    return v.kind == ValueKind::Float ? v.floatValue
           : v.kind == ValueKind::Cur ? double(v.intValue) / 10000.0
                                      : double(v.intValue);
}

// Chars and strings are read directly. Any other kind goes through ToVariant and
// QVariant::toString.
QString HostCall::StringArg(int index)
{
    const Value& v = Arg(index);
    if (v.kind == ValueKind::Char)
        return QString(QChar(char16_t(v.intValue)));
    if (v.kind == ValueKind::Str)
        return v.Str();
    return ToVariant(v).toString();
}

Interp::Interp(Program& p) : m_prog(p)
{
    // 2^18 = 262144 slots are allocated once with calloc. Because Empty is 0, the zeroed memory is
    // already a stack of Empty values and no constructor runs.
    constexpr size_t slots = 1 << 18;
    static_assert(int(ValueKind::Empty) == 0, "zeroed memory must read as Empty values");
    m_stack = static_cast<Value*>(std::calloc(slots, sizeof(Value)));
    if (!m_stack)
        throw std::bad_alloc();
    m_sp = m_stack;
    m_stackEnd = m_stack + slots;
}

Interp::~Interp()
{
    // Only slots below m_sp can hold live values.
    for (Value* v = m_stack; v < m_sp; ++v)
        v->Release();
    std::free(m_stack);
}

void Interp::startBudget()
{
    // Clears the step count and any pending stop, rearms the countdown and starts the clock. The
    // time limit applies only after this has run, since checkBudget requires m_timer to be valid.
    m_steps = 0;
    m_countdown = 10000;
    stopRequested = false;
    m_timer.start();
}

void Interp::checkBudget()
{
    // Adds the ticks since the last check, 10000 minus what is left of the countdown, then rearms
    // it. Checks therefore come every 10000 ticks: with stepLimit 25000 the stop happens at the
    // third check, at 30000. A stop request is tested first, then the step limit, the time limit
    // and budgetCheck.
    m_steps += 10000 - m_countdown;
    m_countdown = 10000;
    if (stopRequested)
        throw EScriptStopped(QStringLiteral("Script stopped"));
    if (stepLimit > 0 && m_steps >= stepLimit)
        throw EScriptStopped(QStringLiteral("Script stopped: step limit reached"));
    if (timeLimitMs > 0 && m_timer.isValid() && m_timer.elapsed() > timeLimitMs)
        throw EScriptStopped(QStringLiteral("Script stopped: time limit reached"));
    if (budgetCheck) {
        const QString reason = budgetCheck();
        if (!reason.isEmpty())
            throw EScriptStopped(reason);
    }
}

namespace {
// Releases a frame's slots and restores the stack, also when an exception leaves the call.
struct FrameScope
{
    // sp refers to the interpreter's stack pointer, so the destructor can reset it. base..end are
    // the slots this call reserved.
    Value*& sp;
    Value* base;
    Value* end;
    // Runs on return and during unwinding. It releases the slots, so the next frame finds them
    // Empty.
    ~FrameScope()
    {
        for (Value* v = base; v < end; ++v)
            v->Release();
        sp = base;
    }
};
} // namespace

// base[0..frameSize) holds self, the arguments, Result and locals; m_sp is already past it.
Value Interp::runScript(const Routine* r, Value* base)
{
    // The body check comes before the depth check. The depth is lowered again before the throw, so
    // the count stays balanced.
    if (!r->body)
        noBody(r);
    if (++m_depth > MaxDepth) {
        --m_depth;
        throw EStackOverflow(QStringLiteral("Stack overflow"));
    }
    Frame frame;
    frame.base = base;
    frame.routine = r;
    frame.level = r->level;
    // static link: the frame of the enclosing routine
    Frame* link = m_frame;
    // Walks the frame chain up to the nearest frame running the routine's parent, so a nested
    // routine reaches the locals of the latest activation of its enclosing routine. If no such
    // frame exists the link is null. A routine without a parent gets the caller's frame.
    if (r->parent)
        while (link && link->routine != r->parent)
            link = link->link;
    frame.link = link;
    Frame* saved = m_frame;
    m_frame = &frame;
    // Puts the caller's frame back and lowers the depth, also when the body throws.
    struct Restore
    {
        Interp& in;
        Frame* f;
        ~Restore()
        {
            in.m_frame = f;
            --in.m_depth;
        }
    } restore{*this, saved};
    // Each script call counts one tick toward the budget.
    tick();
    exec(r->body);
    // Result is read before the caller's FrameScope releases the slots. A Result slot that holds a
    // reference yields a copy of the referenced value, and any other Result is moved out.
    if (r->resultSlot >= 0) {
        Value& res = base[r->resultSlot];
        return res.kind == ValueKind::Ref ? *res.ref : std::move(res);
    }
    return Value();
}

void Interp::noBody(const Routine* r)
{
    // An abstract routine raises 'Abstract error'. Any other routine without a body raises an
    // error that names it.
    if (r->isAbstract)
        throw rtl::Exception(QStringLiteral("Abstract error"));
    throw rtl::Exception(QStringLiteral("Routine '%1' has no body").arg(r->name));
}

// evalArgsAndRun and runScript in one for the common call: no self, no host part, and the
// result read in place by `read` before the frame is released. Same checks, same order.
template <class Read> auto Interp::runPlain(const Routine* r, Expr* e, Read read)
{
    const int size = r->frameSize;
    Value* base = m_sp;
    // Reserves frameSize slots and keeps one spare before the end. With size 3 and base at
    // m_stackEnd - 4, base + 4 reaches the end and the call throws.
    if (base + size + 1 >= m_stackEnd)
        throw EStackOverflow(QStringLiteral("Stack overflow"));
    m_sp += size;
    FrameScope scope{m_sp, base, base + size};
    // free slots are always Empty (released when their frame ends), so copy without releasing
    const Value* init = r->frameInit.data();
    // plainFrameInit selects a raw byte copy of the initial values. Otherwise each slot is
    // copy-constructed.
    if (r->plainFrameInit)
        for (int k = 0; k < size; ++k)
            std::memcpy(static_cast<void*>(base + k), init + k, sizeof(Value));
    else
        for (int k = 0; k < size; ++k)
            new (&base[k]) Value(init[k]);
    const Param* params = r->signature.params.data();
    const int n = int(e->args.size());
    const ExprP* args = e->args.data();
    // A plain routine has no self slot, so argument k goes to slot k. A var parameter gets a
    // reference to the argument's storage, an Integer parameter is computed through shallowI, and
    // any other is evaluated. The frame is already reserved, so calls inside the arguments use
    // slots above it.
    for (int k = 0; k < n; ++k) {
        Expr* a = args[k].get();
        const Param& p = params[k];
        if (p.byRef()) {
            base[k] = Value::Reference(ref(a));
        } else if (p.type && p.type->kind == TypeKind::Integer) {
            const std::int64_t v = shallowI(a); // the slot is Empty: no release needed
            base[k].kind = ValueKind::Int;
            base[k].intValue = v;
        } else {
            base[k] = eval(a);
        }
    }
    // These are runScript's checks, run here after the arguments are evaluated, as in
    // evalArgsAndRun followed by runScript.
    if (!r->body)
        noBody(r);
    if (++m_depth > MaxDepth) {
        --m_depth;
        throw EStackOverflow(QStringLiteral("Stack overflow"));
    }
    Frame frame;
    frame.base = base;
    frame.routine = r;
    frame.level = r->level;
    Frame* link = m_frame;
    if (r->parent)
        while (link && link->routine != r->parent)
            link = link->link;
    frame.link = link;
    // The caller's frame is captured before m_frame changes.
    struct Restore
    {
        Interp& in;
        Frame* f;
        ~Restore()
        {
            in.m_frame = f;
            --in.m_depth;
        }
    } restore{*this, m_frame};
    m_frame = &frame;
    tick();
    exec(r->body);
    // read runs while the frame is still reserved, and FrameScope releases the frame afterwards.
    return read(base);
}

Value Interp::callPlain(const Routine* r, Expr* e)
{
    return runPlain(r, e, [r](Value* base) {
        if (r->resultSlot < 0)
            return Value();
        Value& res = base[r->resultSlot];
        return res.kind == ValueKind::Ref ? *res.ref : std::move(res);
    });
}

std::int64_t Interp::callPlainI(const Routine* r, Expr* e)
{
    // Reads the ordinal straight from the Result slot, following a reference. A routine without
    // Result gives 0.
    return runPlain(r, e, [r](Value* base) -> std::int64_t {
        if (r->resultSlot < 0)
            return 0;
        const Value& res = base[r->resultSlot];
        return res.kind == ValueKind::Ref ? res.ref->intValue : res.intValue;
    });
}

// Runs the call; after a destructor the object is marked freed and its fields dropped, so a
// later use raises instead of reading stale state.
Value Interp::runCall(const Routine* r, Value self, Expr* e, bool destroying)
{
    // self is moved into the call, so keep holds the handle that reaches the object after the
    // destructor returns.
    Value keep = destroying ? self : Value();
    Value result = evalArgsAndRun(r, std::move(self), e);
    if (destroying) {
        keep.Obj()->freed = true;
        keep.Obj()->fields.clear();
    }
    return result;
}

Value Interp::evalArgsAndRun(const Routine* r, Value self, Expr* e)
{
    const int n = int(e->args.size());
    // A streaming host routine is called once per argument, each time with argc 1 and the value in
    // the single reserved slot, then once more with argc 0. The last call gives the result, so
    // f(a, b) makes three host calls.
    if (r->streaming) {
        Value* base = m_sp;
        if (base + 2 >= m_stackEnd)
            throw EStackOverflow(QStringLiteral("Stack overflow"));
        m_sp += 1;
        FrameScope scope{m_sp, base, base + 1};
        HostCall hc;
        hc.self = std::move(self);
        hc.args = base;
        hc.program = &m_prog;
        hc.routine = r;
        for (int k = 0; k < n; ++k) {
            base[0] = eval(e->args[size_t(k)].get());
            hc.argc = 1;
            r->host(hc);
        }
        hc.argc = 0;
        return r->host(hc);
    }
    // Host routines, and routines with a builtin number, get their arguments in n consecutive
    // slots. For a non-variadic routine, a var parameter within the declared count gets a
    // reference, and every other argument is evaluated. A class-reference self also supplies
    // hc.cls.
    if (r->host || r->builtin >= 0) {
        Value* base = m_sp;
        if (base + n + 1 >= m_stackEnd)
            throw EStackOverflow(QStringLiteral("Stack overflow"));
        m_sp += n;
        FrameScope scope{m_sp, base, base + n};
        for (int k = 0; k < n; ++k) {
            Expr* a = e->args[size_t(k)].get();
            if (!r->variadic && size_t(k) < r->signature.params.size() &&
                r->signature.params[size_t(k)].byRef())
                base[k] = Value::Reference(ref(a));
            else
                base[k] = eval(a);
        }
        HostCall hc;
        hc.self = std::move(self);
        hc.args = base;
        hc.argc = n;
        hc.program = &m_prog;
        hc.routine = r;
        if (hc.self.kind == ValueKind::ClassRef)
            hc.cls = static_cast<ClassInfo*>(hc.self.address);
        return r->host(hc);
    }
    const int size = r->frameSize;
    Value* base = m_sp;
    if (base + size + 1 >= m_stackEnd)
        throw EStackOverflow(QStringLiteral("Stack overflow"));
    m_sp += size;
    FrameScope scope{m_sp, base, base + size};
    // free slots are always Empty (released when their frame ends), so copy without releasing
    const Value* init = r->frameInit.data();
    for (int k = 0; k < size; ++k)
        new (&base[k]) Value(init[k]);
    // self goes first when the routine has a self slot, so argument k lands in slot k + 1 for a
    // method and in slot k otherwise.
    int slot = 0;
    if (r->selfSlot >= 0)
        base[slot++] = std::move(self);
    const Param* params = r->signature.params.data();
    for (int k = 0; k < n; ++k, ++slot) {
        Expr* a = e->args[size_t(k)].get();
        const Param& p = params[k];
        if (p.byRef()) {
            base[slot] = Value::Reference(ref(a));
        } else if (p.type && p.type->kind == TypeKind::Integer) {
            // Unlike runPlain, Integer arguments are computed in full through evalI.
            const std::int64_t v = evalI(a); // the slot is Empty: no release needed
            base[slot].kind = ValueKind::Int;
            base[slot].intValue = v;
        } else {
            base[slot] = eval(a);
        }
    }
    return runScript(r, base);
}

Value Interp::call(const Routine* r, Value self, Value* args, int argc, ClassInfo* runtimeClass)
{
    // A host routine gets the caller's array as it stands, with no slots reserved and no
    // conversion.
    if (r->host) {
        HostCall hc;
        hc.self = std::move(self);
        hc.args = args;
        hc.argc = argc;
        hc.program = &m_prog;
        hc.routine = r;
        hc.cls = runtimeClass;
        return r->host(hc);
    }
    const int size = r->frameSize;
    Value* base = m_sp;
    if (base + size + 1 >= m_stackEnd)
        throw EStackOverflow(QStringLiteral("Stack overflow"));
    m_sp += size;
    FrameScope scope{m_sp, base, base + size};
    for (int k = 0; k < size; ++k)
        base[k] = r->frameInit[size_t(k)];
    int slot = 0;
    if (r->selfSlot >= 0)
        base[slot++] = std::move(self);
    // Arguments beyond the declared parameters are ignored. A var parameter reuses a reference the
    // caller passed, or points at the caller's array element. A by-value argument is read through
    // any reference and converted to the parameter type.
    for (int k = 0; k < argc && size_t(k) < r->signature.params.size(); ++k, ++slot) {
        const Param& p = r->signature.params[size_t(k)];
        if (p.byRef())
            base[slot] = args[k].kind == ValueKind::Ref ? args[k] : Value::Reference(&args[k]);
        else
            base[slot] =
                p.type ? convert(args[k].kind == ValueKind::Ref ? *args[k].ref : args[k], p.type) : args[k];
    }
    // Missing trailing arguments take their parameter's default value. With three parameters and
    // argc 1, the second and third slots get their defaults.
    for (size_t k = size_t(argc); k < r->signature.params.size(); ++k, ++slot)
        base[slot] = r->signature.params[k].defaultValue;
    return runScript(r, base);
}

Value Interp::callValue(const Value& pv, Value* args, int argc)
{
    // A procedure value calls its routine without self. A method value re-dispatches a virtual
    // routine on its bound object, so an override runs. Any other value, nil included, raises an
    // access violation.
    if (pv.kind == ValueKind::Proc && pv.address)
        return call(static_cast<const Routine*>(pv.address), Value(), args, argc);
    if (pv.kind == ValueKind::Method && pv.box) {
        MethodBox* m = pv.Method();
        const Routine* r = m->routine;
        if (r->vtableSlot >= 0 && (m->self.kind == ValueKind::Obj || m->self.kind == ValueKind::Host) &&
            m->self.box)
            r = virtualOf(m->self, r);
        return call(r, m->self, args, argc);
    }
    throw rtl::EAccessViolation(QStringLiteral("Access violation: the procedure variable is nil"));
}

Value Interp::evalCall(Expr* e)
{
    switch (e->op) {
    case Op::CallScript:
    case Op::CallHost: {
        const Routine* r = e->routine;
        Value self;
        // self is evaluated only when the call has an object expression. Otherwise it stays Empty.
        if (e->left)
            self = eval(e->left.get());
        // `inherited Create(...)` in the constructor of a class derived from a host class
        if (self.kind == ValueKind::Host && self.box && self.Host()->derived) {
            // A host constructor on a derived object whose host part is not yet made builds that
            // part instead of running as a method.
            if (r->kind == RoutineKind::Constructor && r->host && !self.Host()->ptr)
                return constructHostPart(r, self, e);
            // a script override of a host virtual method
            if ((r->isVirtual || r->isOverride) && r->vtableSlot < 0 && !e->inheritedCall &&
                r->kind != RoutineKind::Constructor)
                if (const Routine* o = scriptOverride(self.Host()->cls, r))
                    r = o;
        }
        // TObject's Destroy is empty; called on a host object it frees as Free does, under the
        // same rule of what the script may free, instead of quietly freeing nothing
        if (r->kind == RoutineKind::Destructor && !e->inheritedCall &&
            r->owner == m_prog.GetRegistry().ObjectClass() && self.kind == ValueKind::Host && self.box) {
            destroyObject(self);
            return Value();
        }
        // Only a direct call to the destructor on a script object marks the object freed. An
        // inherited Destroy leaves the marking to the outer call.
        const bool destroying = r->kind == RoutineKind::Destructor && !e->inheritedCall &&
                                self.kind == ValueKind::Obj && self.box;
        return runCall(r, std::move(self), e, destroying);
    }
    case Op::CallVirtual: {
        Value self = eval(e->left.get());
        const Routine* r = e->routine;
        // A script object dispatches through its class vtable at the routine's slot, after
        // checkedObj. Host objects and class references go through virtualOf, and other kinds keep
        // the static routine.
        if (self.kind == ValueKind::Obj)
            r = checkedObj(self)->cls->vtable[size_t(r->vtableSlot)];
        else if ((self.kind == ValueKind::Host && self.box) ||
                 (self.kind == ValueKind::ClassRef && self.address))
            r = virtualOf(self, r);
        // destroyObject does both parts, so the call yields no value.
        if (r->kind == RoutineKind::Destructor && self.kind == ValueKind::Host && self.box) {
            destroyObject(self); // the script destructor, then the host object
            return Value();
        }
        return runCall(r, std::move(self), e,
                       r->kind == RoutineKind::Destructor && self.kind == ValueKind::Obj);
    }
    case Op::CallDynamic: {
        Value self = eval(e->left.get());
        ClassInfo* cls = nullptr;
        if (self.kind == ValueKind::Obj)
            cls = checkedObj(self)->cls;
        else if (self.kind == ValueKind::Host && self.box)
            cls = self.Host()->cls;
        else
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the interface is nil"));
        // Looks up the lowercase name in the object's class and takes the last method with the
        // same parameter count. If none matches, a host routine named by the call is used. A match
        // with a vtable slot is still dispatched virtually.
        const std::vector<Routine*>* ms = cls->findMethods(e->routine->name.toLower());
        const Routine* r = nullptr;
        if (ms)
            for (Routine* m : *ms)
                if (m->signature.params.size() == e->routine->signature.params.size())
                    r = m;
        if (!r && e->routine->host)
            r = e->routine;
        if (!r)
            throw rtl::Exception(QStringLiteral("The object does not implement '%1'").arg(e->routine->name));
        if (r->vtableSlot >= 0 && (self.kind == ValueKind::Obj || self.kind == ValueKind::Host))
            r = virtualOf(self, r);
        return evalArgsAndRun(r, std::move(self), e);
    }
    case Op::CallProcVar: {
        Value pv = eval(e->left.get());
        const int n = int(e->args.size());
        // The signature of the procedure type tells which arguments go by reference. Without a
        // signature every argument is evaluated.
        const Signature* sig = e->left->type->signature.get();
        Value* base = m_sp;
        if (base + n + 1 >= m_stackEnd)
            throw EStackOverflow(QStringLiteral("Stack overflow"));
        m_sp += n;
        FrameScope scope{m_sp, base, base + n};
        for (int k = 0; k < n; ++k) {
            Expr* a = e->args[size_t(k)].get();
            base[k] = sig && sig->params[size_t(k)].byRef() ? Value::Reference(ref(a)) : eval(a);
        }
        return callValue(pv, base, n);
    }
    case Op::Construct: {
        Value cref = eval(e->left.get());
        // The class comes from the class-reference value at run time, so it can be a descendant of
        // the class named in the source.
        auto* cls = static_cast<ClassInfo*>(cref.address);
        if (!cls)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the class reference is nil"));
        const Routine* ctor = e->routine;
        // A virtual constructor is taken from the vtable of the runtime class when that slot
        // exists there. Host classes keep the named constructor.
        if (ctor->vtableSlot >= 0 && !cls->isHost && size_t(ctor->vtableSlot) < cls->vtable.size())
            ctor = cls->vtable[size_t(ctor->vtableSlot)];
        // A host class is made entirely by its host constructor.
        if (ctor->host && cls->isHost)
            return evalArgsAndRun(ctor, cref, e);
        // A script class with a host ancestor becomes a derived HostBox. A script override of a
        // host constructor replaces that constructor, and finishDerived raises if the host part is
        // still missing.
        if (cls->hostBase) {
            Value obj = newDerived(cls);
            if (const Routine* o = ctor->host ? scriptOverride(cls, ctor) : nullptr)
                ctor = o;
            if (ctor->host)
                constructHostPart(ctor, obj, e);
            else
                evalArgsAndRun(ctor, obj, e);
            finishDerived(obj);
            return obj;
        }
        // A host constructor inherited by a script class without a host base makes the object
        // itself from the class reference.
        if (ctor->host && ctor->owner->isHost)
            return evalArgsAndRun(ctor, cref, e);
        // A plain script object starts from the class's field initial values before the
        // constructor runs on it. The constructor's result is ignored.
        auto* box = new ObjBox;
        Value obj = Value::Boxed(ValueKind::Obj, box);
        box->cls = cls;
        box->fields = cls->fieldInit;
        evalArgsAndRun(ctor, obj, e);
        return obj;
    }
    case Op::CallBuiltin:
        return evalBuiltin(e);
    case Op::CallPlain:
        return callPlain(e->routine, e);
    default:
        break;
    }
    throw rtl::Exception(QStringLiteral("Internal error: bad call"));
}

const Routine* Interp::scriptOverride(const ClassInfo* cls, const Routine* r)
{
    const QString key = r->name.toLower();
    // Searches the class and its script ancestors, stopping at the first host class. A match must
    // be a script override with no vtable slot, of the same routine kind and parameter count. The
    // nearest class wins.
    for (const ClassInfo* c = cls; c && !c->isHost; c = c->parent) {
        auto it = c->methods.constFind(key);
        if (it == c->methods.constEnd())
            continue;
        for (const Routine* m : it.value())
            if (m->isOverride && m->vtableSlot < 0 && !m->host && m->kind == r->kind &&
                m->signature.params.size() == r->signature.params.size())
                return m;
    }
    return nullptr;
}

Value Interp::newDerived(ClassInfo* cls)
{
    // A derived object starts with its script fields only. AdoptHostObject attaches the host part
    // later.
    auto* box = new HostBox;
    box->cls = cls;
    box->derived = true;
    box->fields = cls->fieldInit;
    return Value::Boxed(ValueKind::Host, box);
}

// The host constructor makes the host part: through the class reference of the script class,
// so that the factory of the nearest host ancestor that has one makes the object.
Value Interp::constructHostPart(const Routine* ctor, const Value& self, Expr* e)
{
    // The host constructor receives the script class as self, so hc.cls is that class. Its result
    // is then attached to self.
    Value made = evalArgsAndRun(ctor, Value::ClassRef(self.Host()->cls), e);
    Registry::AdoptHostObject(self, made);
    return self;
}

void Interp::finishDerived(const Value& obj)
{
    const HostBox* h = obj.Host();
    if (!h->ptr)
        throw rtl::EInvalidOperation(
            QStringLiteral("%1: a constructor must call the inherited constructor of the host class %2")
                .arg(h->cls->name, h->cls->hostBase->name));
}

Value Interp::construct(ClassInfo* cls, const Routine* ctor, Value* args, int argc)
{
    // Follows the construction rules of the Construct case in evalCall, for callers that already
    // hold the argument values.
    if (cls->hostBase) {
        Value obj = newDerived(cls);
        if (const Routine* o = ctor->host ? scriptOverride(cls, ctor) : nullptr)
            ctor = o;
        if (ctor->host)
            Registry::AdoptHostObject(obj, call(ctor, Value::ClassRef(cls), args, argc, cls));
        else
            call(ctor, obj, args, argc);
        finishDerived(obj);
        return obj;
    }
    if (ctor->host && (cls->isHost || ctor->owner->isHost))
        return call(ctor, Value::ClassRef(cls), args, argc, cls);
    auto* box = new ObjBox;
    Value obj = Value::Boxed(ValueKind::Obj, box);
    box->cls = cls;
    box->fields = cls->fieldInit;
    call(ctor, obj, args, argc);
    return obj;
}

Value Interp::makeException(std::exception_ptr ep)
{
    Registry& reg = m_prog.GetRegistry();
    // Builds an object of cls that keeps the original exception_ptr. If the class has fields, the
    // first one holds the message.
    auto make = [&](ClassInfo* cls, const QString& msg) {
        auto* box = new ObjBox;
        Value v = Value::Boxed(ValueKind::Obj, box);
        box->cls = cls;
        box->fields = cls->fieldInit;
        if (!box->fields.empty())
            box->fields[0] = Value::String(msg);
        box->hostException = ep;
        return v;
    };
    try {
        // Rethrowing sorts the exception by type. A script raise gives back its own object. An rtl
        // exception maps to the registered class of the same name, or to the base exception class
        // if there is none. bad_alloc maps to EOutOfMemory, and any other exception maps to the
        // base class.
        std::rethrow_exception(ep);
    } catch (const ScriptRaise& r) {
        return r.obj;
    } catch (const rtl::Exception& e) {
        ClassInfo* cls = reg.ClassForName(e.ClassName());
        return make(cls ? cls : reg.ExceptionClass(), e.Message());
    } catch (const std::bad_alloc&) {
        return make(reg.ClassForName(QStringLiteral("EOutOfMemory")), QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        return make(reg.ExceptionClass(), QString::fromUtf8(e.what()));
    } catch (...) {
        return make(reg.ExceptionClass(), QStringLiteral("Unknown exception"));
    }
}

void Interp::destroyObject(const Value& obj)
{
    // For a script object, the destructor in slot 0 runs only if it is a script routine. The
    // object is then marked freed and its fields are dropped. Values of other kinds are left
    // alone.
    if (obj.kind == ValueKind::Obj && obj.box) {
        ObjBox* o = checkedObj(obj);
        // the virtual destructor of TObject is slot 0
        const Routine* d = o->cls->vtable.empty() ? nullptr : o->cls->vtable[0];
        if (d && !d->host)
            call(d, obj, nullptr, 0);
        o->freed = true;
        o->fields.clear();
    } else if (obj.kind == ValueKind::Host && obj.box) {
        HostBox* hb = obj.Host();
        // Destroying a host object that is no longer valid raises an access violation.
        if (!hb->Valid())
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object was freed"));
        if (hb->derived && !hb->cls->vtable.empty()) {
            // the script part's destructor first, as its `inherited Destroy` expects
            const Routine* d = hb->cls->vtable[0];
            if (d && !d->host)
                call(d, obj, nullptr, 0);
            // The script destructor may already have freed the host part, and then nothing more is
            // done.
            if (!hb->Valid())
                return;
        }
        // The nearest class in the chain with a destroy operation frees the host pointer, and the
        // registry is told the address is gone. A chain without one ends in RaiseNotScriptMade.
        for (ClassInfo* c = hb->cls; c; c = c->parent)
            if (c->ops.destroy) {
                void* p = hb->ptr;
                c->ops.destroy(p);
                Registry::ObjectDestroyed(p);
                return;
            }
        RaiseNotScriptMade(hb->cls->name);
    }
}

} // namespace pascal
