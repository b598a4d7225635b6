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
    return v.kind == ValueKind::Str || v.kind == ValueKind::Char;
}
// A Char holds its UTF-16 code unit in intValue, so it becomes a one-character string, e.g. 65
// gives "A".
QString asStr(const Value& v)
{
    return v.kind == ValueKind::Char ? QString(QChar(char16_t(v.intValue))) : v.Str();
}
// arith uses this test to decide whether a string on the left is read as a floating-point number.
bool isNum(const Value& v)
{
    return v.kind == ValueKind::Int || v.kind == ValueKind::Float || v.kind == ValueKind::Cur ||
           v.kind == ValueKind::Bool;
}
// Kinds that arith sends to refOp, which compares them by identity, not by value.
bool isRefLike(const Value& v)
{
    return v.kind == ValueKind::Obj || v.kind == ValueKind::Host || v.kind == ValueKind::Ptr ||
           v.kind == ValueKind::ClassRef || v.kind == ValueKind::Proc || v.kind == ValueKind::Method;
}

// A Cur holds a value scaled by 10000 in intValue, so raw 12345 converts to 1.2345; kinds without
// a case here fall back to rtl::VarToFloat on their Variant form.
double toF(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Int:
    case ValueKind::Bool:
        return double(v.intValue);
    case ValueKind::Float:
        return v.floatValue;
    case ValueKind::Cur:
        return double(v.intValue) / 10000.0;
    case ValueKind::Empty:
        return 0;
    default:
        return rtl::VarToFloat(ToVariant(v));
    }
}

// Unlike toF, this keeps Currency exact: an Int becomes a whole amount, and a Cur is rebuilt from
// its raw scaled value without passing through double.
rtl::Currency toC(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Int:
    case ValueKind::Bool:
        return rtl::Currency(std::int64_t(v.intValue));
    case ValueKind::Float:
        return rtl::Currency::FromDouble(v.floatValue);
    case ValueKind::Cur:
        return rtl::Currency::FromRaw(v.intValue);
    case ValueKind::Empty:
        return rtl::Currency();
    default:
        return rtl::VarToCurr(ToVariant(v));
    }
}

// A Char is read as its code unit, so 'A' gives 65; Float, Cur and strings go through the Variant
// conversion.
std::int64_t toI(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Int:
    case ValueKind::Bool:
    case ValueKind::Char:
        return v.intValue;
    case ValueKind::Empty:
        return 0;
    default:
        return rtl::VarToInt64(ToVariant(v));
    }
}

// Turns a three-way result c (negative, zero or positive) into the Boolean that the comparison
// asks for; any other operator gives false.
Value compareResult(TokenKind op, int c)
{
    switch (op) {
    case TokenKind::Eq:
        return Value::Boolean(c == 0);
    case TokenKind::NotEq:
        return Value::Boolean(c != 0);
    case TokenKind::Less:
        return Value::Boolean(c < 0);
    case TokenKind::LessEq:
        return Value::Boolean(c <= 0);
    case TokenKind::Greater:
        return Value::Boolean(c > 0);
    case TokenKind::GreaterEq:
        return Value::Boolean(c >= 0);
    default:
        return Value::Boolean(false);
    }
}

bool isCmp(TokenKind op)
{
    return op == TokenKind::Eq || op == TokenKind::NotEq || op == TokenKind::Less ||
           op == TokenKind::LessEq || op == TokenKind::Greater || op == TokenKind::GreaterEq;
}

// Always throws, so callers can end a switch or a function with it instead of a return.
[[noreturn]] void badOp(const Value& a, const Value& b)
{
    throw rtl::EVariantTypeCastError(
        QStringLiteral("Invalid variant operation (%1, %2)")
            .arg(rtl::VarTypeAsText(ToVariant(a)), rtl::VarTypeAsText(ToVariant(b))));
}

// Null propagates through arithmetic; comparisons follow the class library.
Value nullOp(TokenKind op, const Value& a, const Value& b)
{
    // Arithmetic or logical operators with a Null operand give Null; Null equals only Null, and
    // every ordering comparison is false, e.g. both Null < 5 and Null >= Null give false.
    if (!isCmp(op))
        return Value::Null();
    const bool both = a.kind == ValueKind::Null && b.kind == ValueKind::Null;
    if (op == TokenKind::Eq)
        return Value::Boolean(both);
    if (op == TokenKind::NotEq)
        return Value::Boolean(!both);
    return Value::Boolean(false);
}

Value setOp(TokenKind op, const Value& a, const Value& b)
{
    // An operand that is not a set, or a set without a box, counts as the empty set, so [] + s
    // gives s.
    std::bitset<256> x = a.kind == ValueKind::Set && a.box ? a.Set()->bits : std::bitset<256>();
    std::bitset<256> y = b.kind == ValueKind::Set && b.box ? b.Set()->bits : std::bitset<256>();
    switch (op) {
    case TokenKind::Plus:
    case TokenKind::Minus:
    case TokenKind::Star: {
        auto* s = new SetBox;
        // Plus is union, Minus is difference (in x but not in y), and Star is intersection; each
        // gives a newly boxed set.
        s->bits = op == TokenKind::Plus ? (x | y) : op == TokenKind::Minus ? (x & ~y) : (x & y);
        return Value::Boxed(ValueKind::Set, s);
    }
    case TokenKind::Eq:
        return Value::Boolean(x == y);
    case TokenKind::NotEq:
        return Value::Boolean(x != y);
    case TokenKind::LessEq:
        // <= is a subset test: no element of x lies outside y. Strict < and > are not handled here
        // and reach badOp.
        return Value::Boolean((x & ~y).none());
    case TokenKind::GreaterEq:
        return Value::Boolean((y & ~x).none());
    default:
        badOp(a, b);
    }
}

// References compare by identity only.
Value refOp(TokenKind op, const Value& a, const Value& b)
{
    // Identity for each kind: a Host by its host pointer, a Method by its routine pointer alone,
    // Empty as a null pointer, and every other kind by its address field.
    auto ptr = [](const Value& v) -> const void* {
        if (v.kind == ValueKind::Host)
            return v.box ? v.Host()->ptr : nullptr;
        if (v.kind == ValueKind::Method)
            return v.box ? static_cast<const void*>(v.Method()->routine) : nullptr;
        if (v.kind == ValueKind::Empty)
            return nullptr;
        return v.address;
    };
    if (op == TokenKind::Eq)
        return Value::Boolean(ptr(a) == ptr(b));
    if (op == TokenKind::NotEq)
        return Value::Boolean(ptr(a) != ptr(b));
    badOp(a, b);
}

Value strOp(TokenKind op, const Value& a, const Value& b)
{
    // Plus concatenates, with Char operands widened to one-character strings; the comparisons use
    // QString::compare, which is case-sensitive and goes by UTF-16 code unit.
    if (op == TokenKind::Plus)
        return Value::String(asStr(a) + asStr(b));
    if (isCmp(op))
        return compareResult(op, asStr(a).compare(asStr(b)));
    badOp(a, b);
}

// Logical operators and comparisons on two Booleans; anything else falls through to numbers.
bool boolOp(TokenKind op, const Value& a, const Value& b, Value& out)
{
    switch (op) {
    case TokenKind::KwAnd:
        out = Value::Boolean(a.intValue && b.intValue);
        return true;
    case TokenKind::KwOr:
        out = Value::Boolean(a.intValue || b.intValue);
        return true;
    case TokenKind::KwXor:
        out = Value::Boolean(bool(a.intValue) != bool(b.intValue));
        return true;
    default:
        if (!isCmp(op))
            return false;
        // Ordering by subtraction of the stored integers, so False < True because 0 - 1 is
        // negative.
        out = compareResult(op, int(a.intValue) - int(b.intValue));
        return true;
    }
}

// Floating-point arithmetic; returns false for operators it leaves to the integer rules.
bool floatOp(TokenKind op, const Value& a, const Value& b, Value& out)
{
    // Both operands are widened through toF before the operator is examined, so a string operand
    // is converted to a number even for an operator that is then declined.
    const double x = toF(a), y = toF(b);
    switch (op) {
    case TokenKind::Plus:
        out = Value::Real(x + y);
        return true;
    case TokenKind::Minus:
        out = Value::Real(x - y);
        return true;
    case TokenKind::Star:
        out = Value::Real(x * y);
        return true;
    case TokenKind::Slash:
        // 0/0 raises EInvalidOp, and any other x/0 raises EZeroDivide, e.g. 5.0/0 raises
        // EZeroDivide.
        if (y == 0) {
            if (x == 0)
                throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
            throw rtl::EZeroDivide(QStringLiteral("Floating point division by zero"));
        }
        out = Value::Real(x / y);
        return true;
    default:
        if (!isCmp(op))
            return false;
        out = compareResult(op, x < y ? -1 : x > y ? 1 : 0);
        return true;
    }
}

Value currencyOp(TokenKind op, const Value& a, const Value& b)
{
    const rtl::Currency x = toC(a);
    switch (op) {
    case TokenKind::Plus:
        return Value::Currency((x + toC(b)).Raw());
    case TokenKind::Minus:
        return Value::Currency((x - toC(b)).Raw());
    case TokenKind::Star:
        // An Int factor uses the integer overload, e.g. 2.5000 * 3 gives 7.5000 without turning 3
        // into a Currency; both sides are checked.
        if (b.kind == ValueKind::Int)
            return Value::Currency((x * std::int64_t(b.intValue)).Raw());
        if (a.kind == ValueKind::Int)
            return Value::Currency((toC(b) * std::int64_t(a.intValue)).Raw());
        return Value::Currency((x * toC(b)).Raw());
    case TokenKind::Slash: {
        const rtl::Currency y = toC(b);
        // The zero test uses the raw scaled value, so any nonzero amount, even 0.0001, is accepted
        // as a divisor.
        if (y.Raw() == 0)
            throw rtl::EZeroDivide(QStringLiteral("Floating point division by zero"));
        return Value::Currency((x / y).Raw());
    }
    default:
        if (isCmp(op)) {
            const rtl::Currency y = toC(b);
            return compareResult(op, x < y ? -1 : x > y ? 1 : 0);
        }
    }
    badOp(a, b);
}

Value integerOp(TokenKind op, const Value& a, const Value& b)
{
    const std::int64_t x = toI(a), y = toI(b);
    switch (op) {
    case TokenKind::Plus:
        return Value::Integer(x + y);
    case TokenKind::Minus:
        return Value::Integer(x - y);
    case TokenKind::Star:
        return Value::Integer(x * y);
    case TokenKind::KwDiv:
    case TokenKind::KwMod:
        if (y == 0)
            throw rtl::EDivByZero(QStringLiteral("Division by zero"));
        // div and mod follow C++ truncation: -7 div 2 is -3 and -7 mod 2 is -1, so mod takes the
        // sign of the dividend.
        return Value::Integer(op == TokenKind::KwDiv ? x / y : x % y);
    case TokenKind::KwAnd:
        return Value::Integer(x & y);
    case TokenKind::KwOr:
        return Value::Integer(x | y);
    case TokenKind::KwXor:
        return Value::Integer(x ^ y);
    case TokenKind::KwShl:
        // Shifts work on the unsigned form, so shr fills with zeros, e.g. -1 shr 60 gives 15; a
        // count of 64 or more gives 0.
        return Value::Integer(y >= 64 ? 0 : std::int64_t(std::uint64_t(x) << y));
    case TokenKind::KwShr:
        return Value::Integer(y >= 64 ? 0 : std::int64_t(std::uint64_t(x) >> y));
    default:
        if (isCmp(op))
            return compareResult(op, x < y ? -1 : x > y ? 1 : 0);
    }
    badOp(a, b);
}

} // namespace

// Picks the rule by operand kinds, in precedence order; a few rules decline an operator and
// leave it to the next.
Value arith(TokenKind op, const Value& a, const Value& b)
{
    // Null is tested first, so Null + 'x' and Null = Null reach nullOp and never the string or
    // number rules.
    if (a.kind == ValueKind::Null || b.kind == ValueKind::Null)
        return nullOp(op, a, b);
    // not uses only a: a Bool is inverted, and any other kind gets a bitwise complement of toI,
    // e.g. not 5 gives -6.
    if (op == TokenKind::KwNot) {
        if (a.kind == ValueKind::Bool)
            return Value::Boolean(!a.intValue);
        return Value::Integer(~toI(a));
    }
    // The order of these tests sets the priority: sets before references, references before
    // strings, strings before numbers.
    if (a.kind == ValueKind::Set || b.kind == ValueKind::Set)
        return setOp(op, a, b);
    // Lists join the reference kinds, so two lists compare by identity, not by contents.
    if (isRefLike(a) || isRefLike(b) || a.kind == ValueKind::List || b.kind == ValueKind::List)
        return refOp(op, a, b);
    // Empty beside a string or Char takes the string rules, so it is concatenated and compared as
    // text.
    const bool sa = isStrLike(a) || (a.kind == ValueKind::Empty && isStrLike(b));
    const bool sb = isStrLike(b) || (b.kind == ValueKind::Empty && isStrLike(a));
    if (sa && sb)
        return strOp(op, a, b);
    Value out;
    if (a.kind == ValueKind::Bool && b.kind == ValueKind::Bool && boolOp(op, a, b, out))
        return out;
    if (a.kind == ValueKind::Char && b.kind == ValueKind::Char && isCmp(op))
        return compareResult(op, a.intValue < b.intValue ? -1 : a.intValue > b.intValue ? 1 : 0);
    // numbers (a string in a Variant converts to a number here)
    const bool fa = a.kind == ValueKind::Float || (isStrLike(a) && !isNum(b)),
               fb = b.kind == ValueKind::Float;
    // Slash always counts as floating, so 7 / 2 gives 3.5 even for two Ints, while div keeps
    // integers.
    const bool floating =
        op == TokenKind::Slash || fa || fb ||
        ((isStrLike(a) || isStrLike(b)) && (a.kind == ValueKind::Float || b.kind == ValueKind::Float));
    // When a Cur meets anything but a Float, the currency rule runs instead, even for '/', so Cur
    // / Int stays Currency rather than Real.
    const bool currencyFirst = (a.kind == ValueKind::Cur && b.kind != ValueKind::Float) ||
                               (b.kind == ValueKind::Cur && a.kind != ValueKind::Float);
    // floatOp declines div, mod, the shifts and and/or/xor, which then fall through to the
    // currency or integer rules.
    if (floating && !currencyFirst && floatOp(op, a, b, out))
        return out;
    if (a.kind == ValueKind::Cur || b.kind == ValueKind::Cur)
        return currencyOp(op, a, b);
    // What remains here, e.g. Int with Int, Bool with Int, or Bool with Bool under +, uses 64-bit
    // integer arithmetic.
    return integerOp(op, a, b);
}

// Conversion to a static type: implicit widening, explicit casts and Variant unboxing.
Value convert(const Value& v, const Type* to)
{
    switch (to->kind) {
    case TypeKind::Integer:
    case TypeKind::Enum:
        switch (v.kind) {
        case ValueKind::Int:
        case ValueKind::Bool:
        case ValueKind::Char:
            return Value::Integer(v.intValue);
        case ValueKind::Float:
            // A Float rounds through rtl::Round instead of being truncated, so 2.7 becomes 3.
            return Value::Integer(rtl::Round(v.floatValue));
        case ValueKind::Cur:
            return Value::Integer(rtl::Currency::FromRaw(v.intValue).Round());
        case ValueKind::Empty:
            return Value::Integer(0);
        default:
            return Value::Integer(rtl::VarToInt64(ToVariant(v)));
        }
    case TypeKind::Float:
        return Value::Real(toF(v));
    case TypeKind::Currency:
        return Value::Currency(toC(v).Raw());
    case TypeKind::String:
        switch (v.kind) {
        case ValueKind::Str:
            return v;
        case ValueKind::Char:
            return Value::String(QString(QChar(char16_t(v.intValue))));
        case ValueKind::Empty:
            return Value::String(QString());
        default:
            return Value::String(rtl::VarToStr(ToVariant(v)));
        }
    case TypeKind::Char:
        switch (v.kind) {
        case ValueKind::Int:
        case ValueKind::Char:
            return Value::Char(char16_t(v.intValue));
        case ValueKind::Str:
            // A string converts to Char only when it has exactly one character; an empty or longer
            // string raises EVariantTypeCastError.
            if (v.Str().size() == 1)
                return Value::Char(v.Str().at(0).unicode());
            throw rtl::EVariantTypeCastError(
                QStringLiteral("Could not convert variant of type (String) into type (Char)"));
        default:
            // Other kinds go through toI and keep only the low 16 bits, e.g. 65601 becomes 'A'.
            return Value::Char(char16_t(toI(v)));
        }
    case TypeKind::Boolean:
        switch (v.kind) {
        case ValueKind::Bool:
            return v;
        case ValueKind::Int:
            return Value::Boolean(v.intValue != 0);
        default:
            return Value::Boolean(rtl::VarToBool(ToVariant(v)));
        }
    case TypeKind::Class:
    case TypeKind::Interface:
        // Empty and Null both become Nil for class and interface targets; any other value passes
        // through unchanged.
        if (v.kind == ValueKind::Empty || v.kind == ValueKind::Null)
            return Value::Nil();
        return v;
    case TypeKind::Variant:
        // A Char stored into a Variant becomes a one-character string, so the Variant holds a
        // string rather than the Char kind.
        if (v.kind == ValueKind::Char)
            return Value::String(QString(QChar(char16_t(v.intValue))));
        return v;
    default:
        return v;
    }
}

} // namespace pascal
