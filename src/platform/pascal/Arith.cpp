// Operators on run-time values: used for Variants and for the operand kinds that the
// checker does not give a dedicated operation.
#include "platform/pascal/Interp.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <cmath>

namespace pascal {

namespace {

bool isStrLike(const Value& v)
{
    return v.t == VT::Str || v.t == VT::Char;
}
QString asStr(const Value& v)
{
    return v.t == VT::Char ? QString(QChar(char16_t(v.i))) : v.str();
}
bool isNum(const Value& v)
{
    return v.t == VT::Int || v.t == VT::Float || v.t == VT::Cur || v.t == VT::Bool;
}
bool isRefLike(const Value& v)
{
    return v.t == VT::Obj || v.t == VT::Host || v.t == VT::Ptr || v.t == VT::ClassRef || v.t == VT::Proc ||
           v.t == VT::Method;
}

double toF(const Value& v)
{
    switch (v.t) {
    case VT::Int:
    case VT::Bool:
        return double(v.i);
    case VT::Float:
        return v.f;
    case VT::Cur:
        return double(v.i) / 10000.0;
    case VT::Empty:
        return 0;
    default:
        return rtl::VarToFloat(toVariant(v));
    }
}

rtl::Currency toC(const Value& v)
{
    switch (v.t) {
    case VT::Int:
    case VT::Bool:
        return rtl::Currency(std::int64_t(v.i));
    case VT::Float:
        return rtl::Currency::FromDouble(v.f);
    case VT::Cur:
        return rtl::Currency::FromRaw(v.i);
    case VT::Empty:
        return rtl::Currency();
    default:
        return rtl::VarToCurr(toVariant(v));
    }
}

std::int64_t toI(const Value& v)
{
    switch (v.t) {
    case VT::Int:
    case VT::Bool:
    case VT::Char:
        return v.i;
    case VT::Empty:
        return 0;
    default:
        return rtl::VarToInt64(toVariant(v));
    }
}

Value compareResult(Tok op, int c)
{
    switch (op) {
    case Tok::Eq:
        return Value::boolean(c == 0);
    case Tok::NotEq:
        return Value::boolean(c != 0);
    case Tok::Less:
        return Value::boolean(c < 0);
    case Tok::LessEq:
        return Value::boolean(c <= 0);
    case Tok::Greater:
        return Value::boolean(c > 0);
    case Tok::GreaterEq:
        return Value::boolean(c >= 0);
    default:
        return Value::boolean(false);
    }
}

bool isCmp(Tok op)
{
    return op == Tok::Eq || op == Tok::NotEq || op == Tok::Less || op == Tok::LessEq || op == Tok::Greater ||
           op == Tok::GreaterEq;
}

[[noreturn]] void badOp(const Value& a, const Value& b)
{
    throw rtl::EVariantTypeCastError(
        QStringLiteral("Invalid variant operation (%1, %2)")
            .arg(rtl::VarTypeAsText(toVariant(a)), rtl::VarTypeAsText(toVariant(b))));
}

} // namespace

Value arith(Tok op, const Value& a, const Value& b)
{
    // Null propagates through arithmetic; comparisons follow the class library.
    if (a.t == VT::Null || b.t == VT::Null) {
        if (isCmp(op)) {
            const bool both = a.t == VT::Null && b.t == VT::Null;
            if (op == Tok::Eq)
                return Value::boolean(both);
            if (op == Tok::NotEq)
                return Value::boolean(!both);
            return Value::boolean(false);
        }
        return Value::null();
    }
    if (op == Tok::KwNot) {
        if (a.t == VT::Bool)
            return Value::boolean(!a.i);
        return Value::integer(~toI(a));
    }
    if (a.t == VT::Set || b.t == VT::Set) {
        std::bitset<256> x = a.t == VT::Set && a.h ? a.set()->bits : std::bitset<256>();
        std::bitset<256> y = b.t == VT::Set && b.h ? b.set()->bits : std::bitset<256>();
        switch (op) {
        case Tok::Plus:
        case Tok::Minus:
        case Tok::Star: {
            auto* s = new SetBox;
            s->bits = op == Tok::Plus ? (x | y) : op == Tok::Minus ? (x & ~y) : (x & y);
            return Value::heap(VT::Set, s);
        }
        case Tok::Eq:
            return Value::boolean(x == y);
        case Tok::NotEq:
            return Value::boolean(x != y);
        case Tok::LessEq:
            return Value::boolean((x & ~y).none());
        case Tok::GreaterEq:
            return Value::boolean((y & ~x).none());
        default:
            badOp(a, b);
        }
    }
    if (isRefLike(a) || isRefLike(b) || a.t == VT::List || b.t == VT::List) {
        auto ptr = [](const Value& v) -> const void* {
            if (v.t == VT::Host)
                return v.h ? v.host()->ptr : nullptr;
            if (v.t == VT::Method)
                return v.h ? static_cast<const void*>(v.method()->routine) : nullptr;
            if (v.t == VT::Empty)
                return nullptr;
            return v.p;
        };
        if (op == Tok::Eq)
            return Value::boolean(ptr(a) == ptr(b));
        if (op == Tok::NotEq)
            return Value::boolean(ptr(a) != ptr(b));
        badOp(a, b);
    }
    const bool sa = isStrLike(a) || (a.t == VT::Empty && isStrLike(b));
    const bool sb = isStrLike(b) || (b.t == VT::Empty && isStrLike(a));
    if (sa && sb) {
        if (op == Tok::Plus)
            return Value::string(asStr(a) + asStr(b));
        if (isCmp(op))
            return compareResult(op, asStr(a).compare(asStr(b)));
        badOp(a, b);
    }
    if (a.t == VT::Bool && b.t == VT::Bool) {
        switch (op) {
        case Tok::KwAnd:
            return Value::boolean(a.i && b.i);
        case Tok::KwOr:
            return Value::boolean(a.i || b.i);
        case Tok::KwXor:
            return Value::boolean(bool(a.i) != bool(b.i));
        default:
            if (isCmp(op))
                return compareResult(op, int(a.i) - int(b.i));
        }
    }
    if (a.t == VT::Char && b.t == VT::Char && isCmp(op))
        return compareResult(op, a.i < b.i ? -1 : a.i > b.i ? 1 : 0);
    // numbers (a string in a Variant converts to a number here)
    const bool fa = a.t == VT::Float || (isStrLike(a) && !isNum(b)), fb = b.t == VT::Float;
    if (op == Tok::Slash || fa || fb ||
        ((isStrLike(a) || isStrLike(b)) && (a.t == VT::Float || b.t == VT::Float))) {
        if (!(a.t == VT::Cur && b.t != VT::Float) && !(b.t == VT::Cur && a.t != VT::Float)) {
            const double x = toF(a), y = toF(b);
            switch (op) {
            case Tok::Plus:
                return Value::real(x + y);
            case Tok::Minus:
                return Value::real(x - y);
            case Tok::Star:
                return Value::real(x * y);
            case Tok::Slash:
                if (y == 0) {
                    if (x == 0)
                        throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
                    throw rtl::EZeroDivide(QStringLiteral("Floating point division by zero"));
                }
                return Value::real(x / y);
            default:
                if (isCmp(op))
                    return compareResult(op, x < y ? -1 : x > y ? 1 : 0);
            }
        }
    }
    if (a.t == VT::Cur || b.t == VT::Cur) {
        const rtl::Currency x = toC(a);
        switch (op) {
        case Tok::Plus:
            return Value::currency((x + toC(b)).Raw());
        case Tok::Minus:
            return Value::currency((x - toC(b)).Raw());
        case Tok::Star:
            if (b.t == VT::Int)
                return Value::currency((x * std::int64_t(b.i)).Raw());
            if (a.t == VT::Int)
                return Value::currency((toC(b) * std::int64_t(a.i)).Raw());
            return Value::currency((x * toC(b)).Raw());
        case Tok::Slash: {
            const rtl::Currency y = toC(b);
            if (y.Raw() == 0)
                throw rtl::EZeroDivide(QStringLiteral("Floating point division by zero"));
            return Value::currency((x / y).Raw());
        }
        default:
            if (isCmp(op)) {
                const rtl::Currency y = toC(b);
                return compareResult(op, x < y ? -1 : x > y ? 1 : 0);
            }
        }
        badOp(a, b);
    }
    const std::int64_t x = toI(a), y = toI(b);
    switch (op) {
    case Tok::Plus:
        return Value::integer(x + y);
    case Tok::Minus:
        return Value::integer(x - y);
    case Tok::Star:
        return Value::integer(x * y);
    case Tok::KwDiv:
    case Tok::KwMod:
        if (y == 0)
            throw rtl::EDivByZero(QStringLiteral("Division by zero"));
        return Value::integer(op == Tok::KwDiv ? x / y : x % y);
    case Tok::KwAnd:
        return Value::integer(x & y);
    case Tok::KwOr:
        return Value::integer(x | y);
    case Tok::KwXor:
        return Value::integer(x ^ y);
    case Tok::KwShl:
        return Value::integer(y >= 64 ? 0 : std::int64_t(std::uint64_t(x) << y));
    case Tok::KwShr:
        return Value::integer(y >= 64 ? 0 : std::int64_t(std::uint64_t(x) >> y));
    default:
        if (isCmp(op))
            return compareResult(op, x < y ? -1 : x > y ? 1 : 0);
    }
    badOp(a, b);
}

// Conversion to a static type: implicit widening, explicit casts and Variant unboxing.
Value convert(const Value& v, const Type* to)
{
    switch (to->kind) {
    case TK::Integer:
    case TK::Enum:
        switch (v.t) {
        case VT::Int:
        case VT::Bool:
        case VT::Char:
            return Value::integer(v.i);
        case VT::Float:
            return Value::integer(rtl::Round(v.f));
        case VT::Cur:
            return Value::integer(rtl::Currency::FromRaw(v.i).Round());
        case VT::Empty:
            return Value::integer(0);
        default:
            return Value::integer(rtl::VarToInt64(toVariant(v)));
        }
    case TK::Float:
        return Value::real(toF(v));
    case TK::Currency:
        return Value::currency(toC(v).Raw());
    case TK::String:
        switch (v.t) {
        case VT::Str:
            return v;
        case VT::Char:
            return Value::string(QString(QChar(char16_t(v.i))));
        case VT::Empty:
            return Value::string(QString());
        default:
            return Value::string(rtl::VarToStr(toVariant(v)));
        }
    case TK::Char:
        switch (v.t) {
        case VT::Int:
        case VT::Char:
            return Value::chr(char16_t(v.i));
        case VT::Str:
            if (v.str().size() == 1)
                return Value::chr(v.str().at(0).unicode());
            throw rtl::EVariantTypeCastError(
                QStringLiteral("Could not convert variant of type (String) into type (Char)"));
        default:
            return Value::chr(char16_t(toI(v)));
        }
    case TK::Boolean:
        switch (v.t) {
        case VT::Bool:
            return v;
        case VT::Int:
            return Value::boolean(v.i != 0);
        default:
            return Value::boolean(rtl::VarToBool(toVariant(v)));
        }
    case TK::Class:
    case TK::Interface:
        if (v.t == VT::Empty || v.t == VT::Null)
            return Value::nil();
        return v;
    case TK::Variant:
        if (v.t == VT::Char)
            return Value::string(QString(QChar(char16_t(v.i))));
        return v;
    default:
        return v;
    }
}

} // namespace pascal
