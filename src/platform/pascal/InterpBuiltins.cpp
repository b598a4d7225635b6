// The interpreter side of the intrinsics (Inc, Length, SetLength, Ord, ...), whose checking
// depends on their argument types.
#include "platform/pascal/Builtins.h"
#include "platform/pascal/Interp.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"

namespace pascal {

// Runs the intrinsic calls that the checker marks with a builtin number, dispatching on that
// number in evalBuiltin. Intrinsics that change a variable (Inc, Dec, SetLength, Include, Exclude,
// FreeAndNil) reach its storage through ref, and the others evaluate their arguments through eval.
// The declared type of an argument or result picks string or array behaviour for High, Low,
// SetLength and Copy. Length goes by the runtime value kind.
Value convert(const Value& v, const Type* to);

namespace {
// Cuts the value to 32-bit two's complement when the target type has size 4, so Inc on a 4-byte
// variable holding 2147483647 gives -2147483648. Values of other sizes are returned unchanged.
std::int64_t wrapTo(std::int64_t v, const Type* t)
{
    return t->size == 4 ? std::int64_t(std::int32_t(std::uint32_t(v))) : v;
}

// Copy on a string with a 1-based index. An index below 1 counts as 1, and an index past the end
// or a count of zero or less gives an empty string. Example: 'hello', index 2, count 3 gives
// mid(1, 3) = 'ell'.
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
    switch (Intrinsic(e->builtin)) {
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        // The step is evaluated before the storage of the variable is taken. Without a second
        // argument the step is 1.
        std::int64_t n = args.size() > 1 ? eval(args[1].get()).intValue : 1;
        Value* v = ref(args[0].get());
        v->intValue = wrapTo(Intrinsic(e->builtin) == Intrinsic::Inc ? v->intValue + n : v->intValue - n,
                             args[0]->type);
        return Value();
    }
    case Intrinsic::Length:
    case Intrinsic::High:
    case Intrinsic::Low: {
        Value v = eval(args[0].get());
        std::int64_t len = 0;
        // Strings and chars are 1-based, so Low is 1 and High equals the length. Arrays are
        // 0-based, so three items give Low 0 and High 2, and an empty array (null box) gives
        // Length 0 and High -1.
        const bool str = args[0]->type->kind == TypeKind::String || args[0]->type->kind == TypeKind::Char;
        if (v.kind == ValueKind::Str)
            len = v.Str().size();
        else if (v.kind == ValueKind::Char)
            len = 1;
        else if (v.kind == ValueKind::List)
            len = v.box ? std::int64_t(v.List()->items.size()) : 0;
        if (Intrinsic(e->builtin) == Intrinsic::Length)
            return Value::Integer(len);
        if (Intrinsic(e->builtin) == Intrinsic::Low)
            return Value::Integer(str ? 1 : 0);
        return Value::Integer(str ? len : len - 1);
    }
    case Intrinsic::SetLength: {
        // A negative length becomes 0. More than 100000000 raises EOutOfMemory before the target
        // is touched.
        std::int64_t n = eval(args[1].get()).intValue;
        if (n < 0)
            n = 0;
        if (n > 100000000)
            throw rtl::EOutOfMemory(QStringLiteral("Out of memory"));
        Value* v = ref(args[0].get());
        if (args[0]->type->kind == TypeKind::String) {
            QString& s = UniqueStr(*v);
            const qsizetype old = s.size();
            s.resize(qsizetype(n));
            // Characters past the old length are filled with spaces.
            for (qsizetype k = old; k < s.size(); ++k)
                s[k] = QChar(u' ');
        } else {
            // Arrays are rebuilt in a new box: the old items are copied, then cut or padded with
            // the default value of the element type. The old box itself is never changed.
            Value def = m_prog.DefaultValue(args[0]->type->elementType);
            auto* box = new ListBox;
            if (v->kind == ValueKind::List && v->box)
                box->items = v->List()->items;
            box->items.resize(size_t(n), def);
            *v = Value::Boxed(ValueKind::List, box);
        }
        return Value();
    }
    case Intrinsic::Ord: {
        Value v = eval(args[0].get());
        // Ordinal kinds already hold their ordinal in intValue. Any other kind is converted to
        // Int64.
        if (v.kind == ValueKind::Int || v.kind == ValueKind::Bool || v.kind == ValueKind::Char)
            return Value::Integer(v.intValue);
        return convert(v, m_prog.GetRegistry().Int64Type());
    }
    case Intrinsic::Chr:
        // The value is cut to 16 bits, so 65601 gives the same char as 65.
        return Value::Char(char16_t(eval(args[0].get()).intValue));
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        Value v = eval(args[0].get());
        // Only intValue moves by one and the kind is kept, so Succ of a Char gives the next Char.
        v.intValue += Intrinsic(e->builtin) == Intrinsic::Succ ? 1 : -1;
        return v;
    }
    case Intrinsic::Assigned: {
        Value v = eval(args[0].get());
        // Kinds that keep a box test the box pointer, and kinds that keep an address test that.
        // Empty and Null are unassigned, and every other kind counts as assigned.
        switch (v.kind) {
        case ValueKind::Obj:
        case ValueKind::Host:
        case ValueKind::Method:
        case ValueKind::List:
            return Value::Boolean(v.box != nullptr);
        case ValueKind::Proc:
        case ValueKind::ClassRef:
        case ValueKind::Ptr:
            return Value::Boolean(v.address != nullptr);
        case ValueKind::Empty:
        case ValueKind::Null:
            return Value::Boolean(false);
        default:
            return Value::Boolean(true);
        }
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
        std::int64_t k = eval(args[1].get()).intValue;
        Value* v = ref(args[0].get());
        SetBox* s = UniqueSet(*v);
        // Elements outside 0..255 leave the set unchanged.
        if (k >= 0 && k < 256)
            s->bits.set(size_t(k), Intrinsic(e->builtin) == Intrinsic::Include);
        return Value();
    }
    case Intrinsic::FreeAndNil: {
        Value* v = ref(args[0].get());
        // The variable holds nil before the destructor runs, so the destructor never finds the
        // variable still naming the object.
        Value old = *v;
        *v = Value::Nil();
        destroyObject(old);
        return Value();
    }
    case Intrinsic::CopyArray: {
        Value v = eval(args[0].get());
        std::int64_t index = args.size() > 1 ? eval(args[1].get()).intValue : 0;
        std::int64_t count = args.size() > 2 ? eval(args[2].get()).intValue : INT32_MAX;
        // The result type decides. A string result copies characters 1-based, with a Char argument
        // acting as a one-character string. Otherwise at most count array items are copied,
        // 0-based, starting at index. The defaults are index 0 and count INT32_MAX.
        if (e->type->kind == TypeKind::String)
            return Value::String(copyString(
                v.kind == ValueKind::Char ? QString(QChar(char16_t(v.intValue))) : v.Str(), index, count));
        auto* box = new ListBox;
        Value r = Value::Boxed(ValueKind::List, box);
        // A nil or non-list source gives an empty array, and a negative index starts at 0.
        if (v.kind == ValueKind::List && v.box) {
            const auto& src = v.List()->items;
            if (index < 0)
                index = 0;
            for (std::int64_t k = index; k < std::int64_t(src.size()) && k - index < count; ++k)
                box->items.push_back(src[size_t(k)]);
        }
        return r;
    }
    default:
        break;
    }
    // Reached by any intrinsic number that is not handled above.
    throw rtl::Exception(QStringLiteral("Internal error: bad built-in"));
}

} // namespace pascal
