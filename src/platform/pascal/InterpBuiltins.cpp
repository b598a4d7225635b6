#include "platform/pascal/Builtins.h"
#include "platform/pascal/Interp.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"

namespace pascal {

Value convert(const Value& v, const Type* to);

namespace {
std::int64_t wrapTo(std::int64_t v, const Type* t)
{
    return t->size == 4 ? std::int64_t(std::int32_t(std::uint32_t(v))) : v;
}

QString copyString(const QString& s, std::int64_t index, std::int64_t count)
{
    if (index < 1)
        index = 1;
    if (index > s.size() || count <= 0)
        return QString();
    return s.mid(qsizetype(index - 1), qsizetype(std::min<std::int64_t>(count, s.size())));
}
} // namespace

Value Interp::evalBuiltin(Expr* e)
{
    auto& args = e->args;
    switch (BI(e->builtin)) {
    case BI::Inc:
    case BI::Dec: {
        std::int64_t n = args.size() > 1 ? eval(args[1].get()).i : 1;
        Value* v = ref(args[0].get());
        v->i = wrapTo(BI(e->builtin) == BI::Inc ? v->i + n : v->i - n, args[0]->type);
        return Value();
    }
    case BI::Length:
    case BI::High:
    case BI::Low: {
        Value v = eval(args[0].get());
        std::int64_t len = 0;
        const bool str = args[0]->type->kind == TK::String || args[0]->type->kind == TK::Char;
        if (v.t == VT::Str)
            len = v.str().size();
        else if (v.t == VT::Char)
            len = 1;
        else if (v.t == VT::List)
            len = v.h ? std::int64_t(v.list()->v.size()) : 0;
        if (BI(e->builtin) == BI::Length)
            return Value::integer(len);
        if (BI(e->builtin) == BI::Low)
            return Value::integer(str ? 1 : 0);
        return Value::integer(str ? len : len - 1);
    }
    case BI::SetLength: {
        std::int64_t n = eval(args[1].get()).i;
        if (n < 0)
            n = 0;
        if (n > 100000000)
            throw rtl::EOutOfMemory(QStringLiteral("Out of memory"));
        Value* v = ref(args[0].get());
        if (args[0]->type->kind == TK::String) {
            QString& s = uniqueStr(*v);
            const qsizetype old = s.size();
            s.resize(qsizetype(n));
            for (qsizetype k = old; k < s.size(); ++k)
                s[k] = QChar(u' ');
        } else {
            Value def = m_prog.defaultValue(args[0]->type->elem);
            auto* box = new ListBox;
            if (v->t == VT::List && v->h)
                box->v = v->list()->v;
            box->v.resize(size_t(n), def);
            *v = Value::heap(VT::List, box);
        }
        return Value();
    }
    case BI::Ord: {
        Value v = eval(args[0].get());
        if (v.t == VT::Int || v.t == VT::Bool || v.t == VT::Char)
            return Value::integer(v.i);
        return convert(v, m_prog.registry().int64Type());
    }
    case BI::Chr:
        return Value::chr(char16_t(eval(args[0].get()).i));
    case BI::Succ:
    case BI::Pred: {
        Value v = eval(args[0].get());
        v.i += BI(e->builtin) == BI::Succ ? 1 : -1;
        return v;
    }
    case BI::Assigned: {
        Value v = eval(args[0].get());
        switch (v.t) {
        case VT::Obj:
        case VT::Host:
        case VT::Method:
        case VT::List:
            return Value::boolean(v.h != nullptr);
        case VT::Proc:
        case VT::ClassRef:
        case VT::Ptr:
            return Value::boolean(v.p != nullptr);
        case VT::Empty:
        case VT::Null:
            return Value::boolean(false);
        default:
            return Value::boolean(true);
        }
    }
    case BI::Include:
    case BI::Exclude: {
        std::int64_t k = eval(args[1].get()).i;
        Value* v = ref(args[0].get());
        SetBox* s = uniqueSet(*v);
        if (k >= 0 && k < 256)
            s->bits.set(size_t(k), BI(e->builtin) == BI::Include);
        return Value();
    }
    case BI::FreeAndNil: {
        Value* v = ref(args[0].get());
        Value old = *v;
        *v = Value::nil();
        destroyObject(old);
        return Value();
    }
    case BI::CopyArray: {
        Value v = eval(args[0].get());
        std::int64_t index = args.size() > 1 ? eval(args[1].get()).i : 0;
        std::int64_t count = args.size() > 2 ? eval(args[2].get()).i : INT32_MAX;
        if (e->type->kind == TK::String)
            return Value::string(
                copyString(v.t == VT::Char ? QString(QChar(char16_t(v.i))) : v.str(), index, count));
        auto* box = new ListBox;
        Value r = Value::heap(VT::List, box);
        if (v.t == VT::List && v.h) {
            const auto& src = v.list()->v;
            if (index < 0)
                index = 0;
            for (std::int64_t k = index; k < std::int64_t(src.size()) && k - index < count; ++k)
                box->v.push_back(src[size_t(k)]);
        }
        return r;
    }
    default:
        break;
    }
    throw rtl::Exception(QStringLiteral("Internal error: bad built-in"));
}

} // namespace pascal
