#include "platform/pascal/Interp.h"

#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"

namespace pascal {

Value arith(Tok op, const Value& a, const Value& b);

Flow Interp::exec(Stmt* s)
{
    switch (s->kind) {
    case SK::Compound:
        for (auto& x : s->list) {
            Flow f = exec(x.get());
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    case SK::Assign: {
        Expr* t = s->a.get();
        if ((t->op == Op::Local || t->op == Op::Global) && t->type->kind == TK::Integer) {
            Value& d = t->op == Op::Local ? m_frame->base[t->slot] : globals[size_t(t->slot)];
            if (d.t == VT::Int) {
                d.i = evalI(s->b.get());
                return Flow::Normal;
            }
        }
        Value v = eval(s->b.get());
        assign(s->a.get(), std::move(v));
        return Flow::Normal;
    }
    case SK::Call:
        eval(s->a.get());
        return Flow::Normal;
    case SK::If:
        if (evalI(s->a.get()))
            return exec(s->s1.get());
        if (s->s2)
            return exec(s->s2.get());
        return Flow::Normal;
    case SK::While:
        while (evalI(s->a.get())) {
            tick();
            Flow f = exec(s->s1.get());
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        return Flow::Normal;
    case SK::Repeat:
        for (;;) {
            tick();
            Flow f = Flow::Normal;
            for (auto& x : s->list) {
                f = exec(x.get());
                if (f != Flow::Normal)
                    break;
            }
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            if (evalI(s->a.get()))
                break;
        }
        return Flow::Normal;
    case SK::For:
        return execFor(s);
    case SK::ForIn:
        return execForIn(s);
    case SK::Case:
        return execCase(s);
    case SK::TryExcept:
        return execTry(s);
    case SK::TryFinally:
        return execTryFinally(s);
    case SK::Raise:
        raiseStmt(s);
    case SK::With: {
        for (size_t k = 0; k < s->withObjects.size(); ++k) {
            Expr* o = s->withObjects[k].get();
            Value& slot = s->hasElse ? globals[size_t(s->withSlots[k])] : m_frame->base[s->withSlots[k]];
            if (o->type->kind == TK::Record)
                slot = Value::reference(ref(o));
            else
                slot = eval(o);
        }
        return exec(s->s1.get());
    }
    case SK::Break:
        return Flow::Break;
    case SK::Continue:
        return Flow::Continue;
    case SK::Exit:
        if (s->a)
            m_frame->base[s->slot] = eval(s->a.get());
        return Flow::Exit;
    case SK::Empty:
        return Flow::Normal;
    }
    return Flow::Normal;
}

Flow Interp::execFor(Stmt* s)
{
    Value first = eval(s->b.get());
    const std::int64_t last = eval(s->c.get()).i;
    Value* var = ref(s->a.get());
    *var = first;
    std::int64_t i = first.i;
    if (s->downto ? i < last : i > last)
        return Flow::Normal;
    // a local or global control variable stays where it is for the whole loop
    const bool fixed = s->a->op == Op::Local || s->a->op == Op::Global;
    Stmt* body = s->s1.get();
    // the common body `local := integer expression` runs without the statement dispatch
    Value* quick = nullptr;
    if (body->kind == SK::Assign && body->a->op == Op::Local && body->a->type->kind == TK::Integer) {
        Value& d = m_frame->base[body->a->slot];
        if (d.t == VT::Int)
            quick = &d;
    }
    for (;;) {
        tick();
        if (!fixed)
            var = ref(s->a.get());
        var->i = i;
        if (quick) {
            quick->i = evalI(body->b.get());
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
    const bool global = s->withSlots[2] != 0;
    Value& coll = global ? globals[size_t(s->withSlots[0])] : m_frame->base[s->withSlots[0]];
    coll = eval(s->b.get());
    const Value c = coll;
    const TK kind = TK(s->op);
    auto body = [&](Value v) -> int {
        tick();
        assign(s->a.get(), std::move(v));
        Flow f = exec(s->s1.get());
        if (f == Flow::Break)
            return 1;
        if (f == Flow::Exit)
            return 2;
        return 0;
    };
    int r = 0;
    if (kind == TK::String) {
        const QString str = c.t == VT::Char ? QString(QChar(char16_t(c.i))) : c.str();
        for (qsizetype k = 0; k < str.size() && !r; ++k)
            r = body(Value::chr(str.at(k).unicode()));
    } else if (kind == TK::Set) {
        for (size_t k = 0; k < 256 && !r; ++k)
            if (c.h && c.set()->bits.test(k)) {
                Value v = s->a->type->kind == TK::Char      ? Value::chr(char16_t(k))
                          : s->a->type->kind == TK::Boolean ? Value::boolean(k)
                                                            : Value::integer(std::int64_t(k));
                r = body(v);
            }
    } else if (c.t == VT::List && c.h) {
        for (size_t k = 0; k < c.list()->v.size() && !r; ++k)
            r = body(c.list()->v[k]);
    }
    return r == 2 ? Flow::Exit : Flow::Normal;
}

Flow Interp::execCase(Stmt* s)
{
    Value v = eval(s->a.get());
    const bool str = v.t == VT::Str;
    for (auto& b : s->branches) {
        for (auto& l : b.labels) {
            bool hit;
            if (l->kind == EK::Range) {
                if (str)
                    hit = v.str() >= l->a->cval.str() && v.str() <= l->b->cval.str();
                else
                    hit = v.i >= l->a->cval.i && v.i <= l->b->cval.i;
            } else if (str || l->cval.t == VT::Str) {
                hit = arith(Tok::Eq, v, l->cval).i != 0;
            } else {
                hit = v.i == l->cval.i;
            }
            if (hit)
                return exec(b.body.get());
        }
    }
    if (s->s2)
        return exec(s->s2.get());
    return Flow::Normal;
}

void Interp::raiseStmt(Stmt* s)
{
    if (!s->a) {
        if (m_currentException.empty())
            throw rtl::Exception(QStringLiteral("No exception to re-raise"));
        throw ScriptRaise{m_currentException.back()};
    }
    Value obj = eval(s->a.get());
    checkedObj(obj);
    throw ScriptRaise{obj};
}

Flow Interp::execTry(Stmt* s)
{
    Frame* frame = m_frame;
    Value* sp = m_sp;
    int depth = m_depth;
    Value ex;
    try {
        return exec(s->s1.get());
    } catch (const EScriptStopped&) {
        throw;
    } catch (const EStackOverflow&) {
        m_frame = frame;
        m_sp = sp;
        m_depth = depth;
        ex = makeException(std::current_exception());
    } catch (...) {
        m_frame = frame;
        m_sp = sp;
        m_depth = depth;
        ex = makeException(std::current_exception());
    }
    struct Current
    {
        std::vector<Value>& v;
        Current(std::vector<Value>& vv, const Value& e) : v(vv) { v.push_back(e); }
        ~Current() { v.pop_back(); }
    } current(m_currentException, ex);
    if (s->handlers.empty())
        return s->s2 ? exec(s->s2.get()) : Flow::Normal;
    ClassInfo* cls = ex.obj()->cls;
    for (auto& h : s->handlers) {
        if (!cls->inheritsFrom(h.cls))
            continue;
        Value& slot = h.global ? globals[size_t(h.slot)] : m_frame->base[h.slot];
        slot = ex;
        return exec(h.body.get());
    }
    if (s->s2)
        return exec(s->s2.get());
    throw ScriptRaise{ex};
}

Flow Interp::execTryFinally(Stmt* s)
{
    Frame* frame = m_frame;
    Value* sp = m_sp;
    int depth = m_depth;
    Flow f;
    try {
        f = exec(s->s1.get());
    } catch (...) {
        m_frame = frame;
        m_sp = sp;
        m_depth = depth;
        exec(s->s2.get());
        throw;
    }
    Flow g = exec(s->s2.get());
    return g != Flow::Normal ? g : f;
}

} // namespace pascal
