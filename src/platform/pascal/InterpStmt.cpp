// Statement execution: control flow, loops, case, exception handling and with.
#include "platform/pascal/Interp.h"

#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"

namespace pascal {

// Runs statement trees, with exec returning a Flow value that carries break, continue and exit
// outward until a loop or a routine consumes it. Loops call tick once per iteration and use
// shallowI for integer conditions, and an integer assignment to an Int-holding local or global
// skips full evaluation. Try handlers restore the saved frame, stack pointer and depth before
// running script code, and keep the caught exception on m_currentException while a handler runs so
// a bare raise can find it. This declaration makes arith available for the string comparisons in
// case labels.
Value arith(TokenKind op, const Value& a, const Value& b);

Flow Interp::exec(Stmt* s)
{
    switch (s->kind) {
    case StmtKind::Compound:
        // The first statement that ends with anything but Normal stops the sequence and passes its
        // flow outward.
        for (auto& x : s->list) {
            Flow f = exec(x.get());
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    case StmtKind::Assign: {
        Expr* t = s->expr.get();
        // Fast path: an Integer local or global that currently holds an Int gets the new value
        // written in place; a slot holding a Ref or another kind takes the general assign path.
        if ((t->op == Op::Local || t->op == Op::Global) && t->type->kind == TypeKind::Integer) {
            Value& d = t->op == Op::Local ? m_frame->base[t->slot] : globals[size_t(t->slot)];
            if (d.kind == ValueKind::Int) {
                d.intValue = shallowI(s->value.get());
                return Flow::Normal;
            }
        }
        Value v = eval(s->value.get());
        assign(s->expr.get(), std::move(v));
        return Flow::Normal;
    }
    case StmtKind::Call:
        eval(s->expr.get());
        return Flow::Normal;
    case StmtKind::If:
        if (shallowI(s->expr.get()))
            return exec(s->body.get());
        if (s->elseBody)
            return exec(s->elseBody.get());
        return Flow::Normal;
    case StmtKind::While:
        // Continue needs no handling here: it simply ends the body and the condition is tested
        // again.
        while (shallowI(s->expr.get())) {
            tick();
            Flow f = exec(s->body.get());
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        return Flow::Normal;
    case StmtKind::Repeat:
        for (;;) {
            tick();
            Flow f = Flow::Normal;
            // Break, Continue or Exit from a statement stops the rest of the body; Continue then
            // still tests the until condition.
            for (auto& x : s->list) {
                f = exec(x.get());
                if (f != Flow::Normal)
                    break;
            }
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            // Repeat runs until the condition becomes true, so the body always runs at least once.
            if (shallowI(s->expr.get()))
                break;
        }
        return Flow::Normal;
    case StmtKind::For:
        return execFor(s);
    case StmtKind::ForIn:
        return execForIn(s);
    case StmtKind::Case:
        return execCase(s);
    case StmtKind::TryExcept:
        return execTry(s);
    case StmtKind::TryFinally:
        return execTryFinally(s);
    case StmtKind::Raise:
        raiseStmt(s);
    case StmtKind::With: {
        for (size_t k = 0; k < s->withObjects.size(); ++k) {
            Expr* o = s->withObjects[k].get();
            // Each with-object is stored in its own hidden slot, global when hasElse is set;
            // records are stored as a Reference so field writes reach the original record, while
            // other values are copied.
            Value& slot = s->hasElse ? globals[size_t(s->withSlots[k])] : m_frame->base[s->withSlots[k]];
            if (o->type->kind == TypeKind::Record)
                slot = Value::Reference(ref(o));
            else
                slot = eval(o);
        }
        return exec(s->body.get());
    }
    case StmtKind::Break:
        return Flow::Break;
    case StmtKind::Continue:
        return Flow::Continue;
    case StmtKind::Exit:
        // An exit with a value stores it in the result slot before leaving the routine.
        if (s->expr)
            m_frame->base[s->slot] = eval(s->expr.get());
        return Flow::Exit;
    case StmtKind::Empty:
        return Flow::Normal;
    }
    return Flow::Normal;
}

Flow Interp::execFor(Stmt* s)
{
    // The start and limit are evaluated once, before the loop, and the control variable gets the
    // start value even when the loop body never runs.
    Value first = eval(s->value.get());
    const std::int64_t last = eval(s->limit.get()).intValue;
    Value* var = ref(s->expr.get());
    *var = first;
    std::int64_t i = first.intValue;
    // An empty range returns at once, e.g. `for i := 5 to 3` leaves i at 5.
    if (s->downto ? i < last : i > last)
        return Flow::Normal;
    // a local or global control variable stays where it is for the whole loop
    const bool fixed = s->expr->op == Op::Local || s->expr->op == Op::Global;
    Stmt* body = s->body.get();
    // the common body `local := integer expression` runs without the statement dispatch
    Value* quick = nullptr;
    // The quick path is chosen once: the body must be an Integer local assignment whose slot
    // already holds an Int.
    if (body->kind == StmtKind::Assign && body->expr->op == Op::Local &&
        body->expr->type->kind == TypeKind::Integer) {
        Value& d = m_frame->base[body->expr->slot];
        if (d.kind == ValueKind::Int)
            quick = &d;
    }
    for (;;) {
        tick();
        // Any other control variable is looked up again each iteration because its storage may
        // have moved.
        if (!fixed)
            var = ref(s->expr.get());
        var->intValue = i;
        if (quick) {
            quick->intValue = shallowI(body->value.get());
            // Exit is tested before stepping, so the counter never moves past last and cannot
            // overflow at the type's limit.
            if (i == last)
                break;
            s->downto ? --i : ++i;
            continue;
        }
        Flow f = exec(body);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        if (i == last)
            break;
        s->downto ? --i : ++i;
    }
    return Flow::Normal;
}

Flow Interp::execForIn(Stmt* s)
{
    // withSlots holds the hidden collection slot in entry 0 and a global flag in entry 2; keeping
    // the collection in a slot holds it for the whole loop.
    const bool global = s->withSlots[2] != 0;
    Value& coll = global ? globals[size_t(s->withSlots[0])] : m_frame->base[s->withSlots[0]];
    coll = eval(s->value.get());
    const Value c = coll;
    // The collection's type kind is stored in the statement's op field.
    const TypeKind kind = TypeKind(s->op);
    // Runs one iteration and maps the flow to 0 to go on, 1 for break and 2 for exit; continue
    // counts as going on.
    auto body = [&](Value v) -> int {
        tick();
        assign(s->expr.get(), std::move(v));
        Flow f = exec(s->body.get());
        if (f == Flow::Break)
            return 1;
        if (f == Flow::Exit)
            return 2;
        return 0;
    };
    int r = 0;
    if (kind == TypeKind::String) {
        // A Char collection iterates as a one-character string.
        const QString str = c.kind == ValueKind::Char ? QString(QChar(char16_t(c.intValue))) : c.Str();
        for (qsizetype k = 0; k < str.size() && !r; ++k)
            r = body(Value::Char(str.at(k).unicode()));
    } else if (kind == TypeKind::Set) {
        // Set members are visited in ascending order from 0 to 255, each converted to the loop
        // variable's type: Char, Boolean or Integer.
        for (size_t k = 0; k < 256 && !r; ++k)
            if (c.box && c.Set()->bits.test(k)) {
                Value v = s->expr->type->kind == TypeKind::Char      ? Value::Char(char16_t(k))
                          : s->expr->type->kind == TypeKind::Boolean ? Value::Boolean(k)
                                                                     : Value::Integer(std::int64_t(k));
                r = body(v);
            }
    } else if (c.kind == ValueKind::List && c.box) {
        // The list size is reread on each iteration; any other collection kind yields no
        // iterations.
        for (size_t k = 0; k < c.List()->items.size() && !r; ++k)
            r = body(c.List()->items[k]);
    }
    // Break ends only this loop, so only exit is passed outward.
    return r == 2 ? Flow::Exit : Flow::Normal;
}

Flow Interp::execCase(Stmt* s)
{
    Value v = eval(s->expr.get());
    const bool str = v.kind == ValueKind::Str;
    // Branches and labels are tried in order and the first match runs its body, so an earlier
    // overlapping label wins.
    for (auto& b : s->branches) {
        for (auto& l : b.labels) {
            bool hit;
            if (l->kind == ExprKind::Range) {
                // String ranges use QString ordering, which compares UTF-16 code units.
                if (str)
                    hit = v.Str() >= l->left->constValue.Str() && v.Str() <= l->right->constValue.Str();
                else
                    hit = v.intValue >= l->left->constValue.intValue &&
                          v.intValue <= l->right->constValue.intValue;
            } else if (str || l->constValue.kind == ValueKind::Str) {
                hit = arith(TokenKind::Eq, v, l->constValue).intValue != 0;
            } else {
                hit = v.intValue == l->constValue.intValue;
            }
            if (hit)
                return exec(b.body.get());
        }
    }
    if (s->elseBody)
        return exec(s->elseBody.get());
    return Flow::Normal;
}

void Interp::raiseStmt(Stmt* s)
{
    // A bare raise rethrows the innermost exception currently being handled and fails when none is
    // active.
    if (!s->expr) {
        if (m_currentException.empty())
            throw rtl::Exception(QStringLiteral("No exception to re-raise"));
        throw ScriptRaise{m_currentException.back()};
    }
    Value obj = eval(s->expr.get());
    // The raised object must be a live, non-nil object; checkedObj throws otherwise.
    checkedObj(obj);
    throw ScriptRaise{obj};
}

Flow Interp::execTry(Stmt* s)
{
    // The frame, stack pointer and depth are saved so a handler can restore them after an
    // exception unwinds out of nested calls.
    Frame* frame = m_frame;
    Value* sp = m_sp;
    int depth = m_depth;
    Value ex;
    try {
        return exec(s->body.get());
    } catch (const EScriptStopped&) {
        throw;
    } catch (const EStackOverflow&) {
        m_frame = frame;
        m_sp = sp;
        m_depth = depth;
        // Stack overflow and every other exception are turned into a script exception object after
        // the interpreter state is restored.
        ex = makeException(std::current_exception());
    } catch (...) {
        m_frame = frame;
        m_sp = sp;
        m_depth = depth;
        ex = makeException(std::current_exception());
    }
    // Keeps ex on m_currentException while the handlers run and pops it on every way out,
    // including a throw from a handler.
    struct Current
    {
        std::vector<Value>& v;
        Current(std::vector<Value>& vv, const Value& e) : v(vv) { v.push_back(e); }
        ~Current() { v.pop_back(); }
    } current(m_currentException, ex);
    // With no `on` handlers, elseBody holds the plain except block, which catches every exception.
    if (s->handlers.empty())
        return s->elseBody ? exec(s->elseBody.get()) : Flow::Normal;
    ClassInfo* cls = ex.Obj()->cls;
    for (auto& h : s->handlers) {
        // Handlers are tried in order and the first whose class the exception's class inherits
        // from wins, with the exception bound to that handler's variable.
        if (!cls->inheritsFrom(h.cls))
            continue;
        Value& slot = h.global ? globals[size_t(h.slot)] : m_frame->base[h.slot];
        slot = ex;
        return exec(h.body.get());
    }
    if (s->elseBody)
        return exec(s->elseBody.get());
    // With no matching handler and no else block, the same exception object is raised again.
    throw ScriptRaise{ex};
}

Flow Interp::execTryFinally(Stmt* s)
{
    Frame* frame = m_frame;
    Value* sp = m_sp;
    int depth = m_depth;
    Flow f;
    try {
        f = exec(s->body.get());
    } catch (...) {
        m_frame = frame;
        m_sp = sp;
        m_depth = depth;
        exec(s->elseBody.get());
        throw;
    }
    Flow g = exec(s->elseBody.get());
    // A break, continue or exit from the finally block overrides the body's flow, e.g. body Exit
    // plus finally Break gives Break.
    return g != Flow::Normal ? g : f;
}

} // namespace pascal
