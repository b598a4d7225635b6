#pragma once
// Tree-walking interpreter over the checked tree: slots are resolved, no name is looked up.

#include "platform/pascal/Ast.h"

#include "platform/rtl/Exceptions.h"

#include <QElapsedTimer>

#include <atomic>
#include <functional>

namespace pascal {

class Program;

// Raised when the host stops a script or its budget runs out; script handlers cannot catch it.
class EScriptStopped : public rtl::Exception
{
public:
    using rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EScriptStopped"); }
    [[noreturn]] void Raise() const override { throw *this; }
};

class EStackOverflow : public rtl::Exception
{
public:
    using rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EStackOverflow"); }
    [[noreturn]] void Raise() const override { throw *this; }
};

// A script exception that reached the host: keeps the script's class name.
class EScriptError : public rtl::Exception
{
public:
    EScriptError(QString className, QString message)
        : rtl::Exception(std::move(message)), m_class(std::move(className))
    {
    }
    QString ClassName() const override { return m_class; }
    [[noreturn]] void Raise() const override { throw *this; }

private:
    QString m_class;
};

// A script `raise`: carries the exception object.
struct ScriptRaise
{
    Value obj;
};

enum class Flow : std::uint8_t { Normal, Break, Continue, Exit };

struct Frame
{
    Value* base = nullptr;
    Frame* link = nullptr; // frame of the enclosing routine (nested routines)
    const Routine* routine = nullptr;
    int level = 0;
};

struct HostCall
{
    Value self;               // object (method), class reference (constructor) or empty
    ClassInfo* cls = nullptr; // runtime class of a constructor call
    Value* args = nullptr;
    int argc = 0;
    Program* program = nullptr;
    const Routine* routine = nullptr;

    // The argument at index, through the reference of a var parameter.
    Value& Arg(int index) { return args[index].kind == ValueKind::Ref ? *args[index].ref : args[index]; }
    std::int64_t IntArg(int index) { return Arg(index).intValue; }
    double FloatArg(int index);
    bool BoolArg(int index) { return Arg(index).intValue != 0; }
    QString StringArg(int index);
    void SetArg(int index, Value v) { Arg(index) = std::move(v); } // var/out parameters
};

class Interp
{
public:
    explicit Interp(Program& p);
    ~Interp();

    Value eval(Expr* e);
    std::int64_t evalI(Expr* e); // ordinal-valued expressions without a Value temporary
    Value* ref(Expr* e);         // storage of an assignable expression
    Flow exec(Stmt* s);
    Value call(const Routine* r, Value self, Value* args, int argc, ClassInfo* runtimeClass = nullptr);
    Value callValue(const Value& procOrMethod, Value* args, int argc);
    void assign(Expr* target, Value v);
    Value construct(ClassInfo* cls, const Routine* ctor, Value* args, int argc);
    void destroyObject(const Value& obj);
    Value makeException(std::exception_ptr e);

    std::vector<Value> globals;
    std::atomic<bool> stopRequested{false};
    qint64 stepLimit = 0;                 // 0: unlimited
    qint64 timeLimitMs = 0;               // 0: unlimited
    std::function<QString()> budgetCheck; // non-empty answer: stop with that message
    void startBudget();
    void requestStop()
    {
        stopRequested = true;
        m_countdown = 1;
    }

private:
    friend struct InterpCalls;
    Value evalCall(Expr* e);
    Value runScript(const Routine* r, Value* base);
    Value evalArgsAndRun(const Routine* r, Value self, Expr* e);
    // A script routine without an object, called from an expression: the frame is filled
    // straight from the argument expressions and no self value is passed around.
    Value callPlain(const Routine* r, Expr* e);
    std::int64_t callPlainI(const Routine* r, Expr* e);
    template <class Read> auto runPlain(const Routine* r, Expr* e, Read read);
    [[noreturn]] static void noBody(const Routine* r);
    Value runCall(const Routine* r, Value self, Expr* e, bool destroying);
    ObjBox* checkedObj(const Value& v);
    // Fields and class of a script object: a plain one or one derived from a host class.
    Value& objField(const Value& v, int slot);
    ClassInfo* objClass(const Value& v);
    const Routine* virtualOf(const Value& self, const Routine* r);
    static const Routine* scriptOverride(const ClassInfo* cls, const Routine* r);
    // Objects of script classes derived from host classes.
    Value newDerived(ClassInfo* cls);
    void finishDerived(const Value& obj);
    Value constructHostPart(const Routine* ctor, const Value& self, Expr* e);
    Value evalSetCtor(Expr* e);
    Value evalPropGet(Expr* e);
    Value evalIntDivMod(Expr* e);
    Value evalIntEquality(Expr* e);
    Value evalArith(Expr* e);
    Value evalNot(Expr* e);
    Value evalNeg(Expr* e);
    Value evalIn(Expr* e);
    Value evalClassTest(Expr* e);
    Value evalArrayCtor(Expr* e);
    Value evalMethodPtr(Expr* e);
    Value evalIndex(Expr* e);
    Value evalBuiltin(Expr* e);
    Flow execFor(Stmt* s);
    Flow execForIn(Stmt* s);
    Flow execCase(Stmt* s);
    Flow execTry(Stmt* s);
    Flow execTryFinally(Stmt* s);
    [[noreturn]] void raiseStmt(Stmt* s);
    Value* frameSlot(Expr* e);
    // An ordinal operand: a local read in place, a plain call run directly, else through evalI.
    [[gnu::always_inline]] std::int64_t operandI(Expr* e)
    {
        if (e->op == Op::Local) {
            const Value& v = m_frame->base[e->slot];
            return v.kind == ValueKind::Ref ? v.ref->intValue : v.intValue;
        }
        if (e->op == Op::CallPlain)
            return callPlainI(e->routine, e);
        return evalI(e);
    }
    // evalI with one level done in place: an operation with a constant right operand (`N - 1`,
    // `i < 10`, `x mod 7`) on an operand. For conditions, arguments and assigned values.
    [[gnu::always_inline]] std::int64_t shallowI(Expr* e)
    {
        if (e->op < Op::IntAddK || e->op > Op::IntModK)
            return operandI(e);
        const std::int64_t a = operandI(e->left.get());
        const std::int64_t k = e->constValue.intValue;
        switch (e->op) {
        case Op::IntAddK:
            return wrap32If(a + k, e);
        case Op::IntSubK:
            return wrap32If(a - k, e);
        case Op::IntMulK:
            return wrap32If(std::int64_t(std::uint64_t(a) * std::uint64_t(k)), e);
        case Op::IntLtK:
            return a < k;
        case Op::IntLeK:
            return a <= k;
        case Op::IntGtK:
            return a > k;
        case Op::IntGeK:
            return a >= k;
        case Op::IntEqK:
            return a == k;
        case Op::IntNeK:
            return a != k;
        case Op::IntDivK: // the checker keeps 0 and -1 out of the constant forms
            return a / k;
        default: // IntModK, the last of the range
            return a % k;
        }
    }
    static std::int64_t wrap32If(std::int64_t v, const Expr* e)
    {
        return e->wrap32 ? std::int64_t(std::int32_t(std::uint32_t(v))) : v;
    }
    void tick()
    {
        if (--m_countdown <= 0)
            checkBudget();
    }
    void checkBudget();

    Program& m_prog;
    Value* m_stack = nullptr; // zeroed memory: all slots start Empty, pages are touched on use
    Value* m_sp = nullptr;
    Value* m_stackEnd = nullptr;
    Frame* m_frame = nullptr;
    int m_depth = 0;
    std::vector<Value> m_currentException; // for bare `raise`
    int m_countdown = 10000;
    qint64 m_steps = 0;
    QElapsedTimer m_timer;
    Value m_scratch;

public:
    static constexpr int MaxDepth = 4000;
};

} // namespace pascal
