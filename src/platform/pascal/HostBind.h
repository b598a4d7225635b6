/*
 * Bridges C++ callables and script routines. HostConv specialisations convert each supported C++
 * type from and to a script Value. BindFunction and BindMethod use Traits to learn a lambda's
 * parameter and result types. The HostFn they return converts each hc.Arg with HostConv::From,
 * calls the lambda, and converts its result with HostConv::To, returning an empty Value for a void
 * result. A lambda whose only parameter is HostCall& is stored unchanged, and every conversion
 * uses the Registry of the call's program.
 */
#pragma once
// Helpers that turn a C++ lambda into a bound routine, so each binding is a line or two:
//
//   reg.AddRoutine("function IntToStr(Value: Int64): string;",
//                  BindFunction([](qint64 v) { return QString::number(v); }));
//   cls.AddMethod("function IndexOf(const S: string): Integer;",
//                 BindMethod([](Foo* self, QString s) { return self->IndexOf(s); }));
//
// Parameters and results convert between script values and int, qint64, double, bool, QString,
// QChar, rtl::Currency, QDateTime, QVariant, QVariantList, QStringList, pointers to registered
// host classes and pascal::Value. A lambda taking HostCall& gets the raw call (var parameters).

#include "platform/pascal/Interp.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Variant.h"

#include <tuple>
#include <type_traits>
#include <typeindex>

namespace pascal {

// The primary template is left undefined, so a parameter or result type with no matching
// specialisation fails to compile; the second parameter lets enable_if select the integral and
// pointer specialisations.
template <class T, class = void> struct HostConv;

template <class T> struct HostConv<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
{
    static T From(Value& v, Registry&)
    {
        // A Float is truncated toward zero through int64 (2.9 gives 2, -2.9 gives -2) and then
        // narrowed to T; every other kind is read from intValue.
        return T(v.kind == ValueKind::Float ? std::int64_t(v.floatValue) : v.intValue);
    }
    static Value To(T x, Registry&) { return Value::Integer(std::int64_t(x)); }
};
template <> struct HostConv<bool>
{
    // Reads intValue whatever the value's kind, so any nonzero integer counts as true.
    static bool From(Value& v, Registry&) { return v.intValue != 0; }
    static Value To(bool x, Registry&) { return Value::Boolean(x); }
};
template <> struct HostConv<double>
{
    static double From(Value& v, Registry&)
    {
        // Currency values are scaled by 10,000: a raw 12345 becomes 1.2345.
        return v.kind == ValueKind::Float ? v.floatValue
               : v.kind == ValueKind::Cur ? double(v.intValue) / 10000.0
                                          : double(v.intValue);
    }
    static Value To(double x, Registry&) { return Value::Real(x); }
};
template <> struct HostConv<QString>
{
    static QString From(Value& v, Registry&)
    {
        return v.kind == ValueKind::Char ? QString(QChar(char16_t(v.intValue))) : v.Str();
    }
    static Value To(const QString& x, Registry&) { return Value::String(x); }
};
template <> struct HostConv<QChar>
{
    static QChar From(Value& v, Registry&)
    {
        // A string passes its first character, and an empty string passes a null QChar.
        return v.kind == ValueKind::Str ? (v.Str().isEmpty() ? QChar() : v.Str().at(0))
                                        : QChar(char16_t(v.intValue));
    }
    static Value To(QChar x, Registry&) { return Value::Char(x.unicode()); }
};
template <> struct HostConv<rtl::Currency>
{
    static rtl::Currency From(Value& v, Registry&)
    {
        if (v.kind == ValueKind::Cur)
            return rtl::Currency::FromRaw(v.intValue);
        if (v.kind == ValueKind::Float)
            return rtl::Currency::FromDouble(v.floatValue);
        // Every kind other than Cur and Float passes its intValue to the Currency constructor.
        return rtl::Currency(std::int64_t(v.intValue));
    }
    static Value To(rtl::Currency x, Registry&) { return Value::Currency(x.Raw()); }
};
template <> struct HostConv<QDateTime>
{
    static QDateTime From(Value& v, Registry&)
    {
        return rtl::SerialToDateTime(v.kind == ValueKind::Float ? v.floatValue : double(v.intValue));
    }
    static Value To(const QDateTime& x, Registry&) { return Value::Real(rtl::DateTimeToSerial(x)); }
};
template <> struct HostConv<QDate>
{
    static QDate From(Value& v, Registry&)
    {
        // Converts through the full date-time serial and keeps only the date part.
        return rtl::SerialToDateTime(v.kind == ValueKind::Float ? v.floatValue : double(v.intValue)).date();
    }
    static Value To(const QDate& x, Registry&) { return Value::Real(rtl::DateToSerial(x)); }
};
template <> struct HostConv<QVariant>
{
    static QVariant From(Value& v, Registry&) { return ToVariant(v); }
    static Value To(const QVariant& x, Registry& r) { return FromVariant(x, nullptr, r); }
};
template <> struct HostConv<QVariantList>
{
    static QVariantList From(Value& v, Registry&) { return ToVariant(v).toList(); }
    static Value To(const QVariantList& x, Registry& r) { return FromVariant(QVariant(x), nullptr, r); }
};
template <> struct HostConv<QStringList>
{
    static QStringList From(Value& v, Registry&)
    {
        QStringList out;
        // A non-list value, or a list without a box, gives an empty list; Char elements become
        // one-character strings.
        if (v.kind == ValueKind::List && v.box)
            for (auto& x : v.List()->items)
                out << (x.kind == ValueKind::Char ? QString(QChar(char16_t(x.intValue))) : x.Str());
        return out;
    }
    static Value To(const QStringList& x, Registry&)
    {
        auto* box = new ListBox;
        for (auto& s : x)
            box->items.push_back(Value::String(s));
        return Value::Boxed(ValueKind::List, box);
    }
};
template <> struct HostConv<Value>
{
    static Value From(Value& v, Registry&) { return v; }
    static Value To(const Value& x, Registry&) { return x; }
};

// Host objects: checked handles.
template <class T> struct HostConv<T*, std::enable_if_t<std::is_class_v<T>>>
{
    // Unlike HostArg, a non-host value gives nullptr instead of raising, and the pointer is cast
    // without any class check; only a freed object raises.
    static T* From(Value& v, Registry&)
    {
        if (v.kind != ValueKind::Host || !v.box)
            return nullptr;
        HostBox* b = v.Host();
        if (!b->Valid())
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                            .arg(b->cls ? b->cls->name : QString()));
        return static_cast<T*>(b->ptr);
    }
    static Value To(T* x, Registry& r)
    {
        // QObject-derived types are wrapped through WrapQObject; other types are wrapped with the
        // class the registry maps typeid(T) to.
        if constexpr (std::is_base_of_v<QObject, T>)
            return r.WrapQObject(x);
        else
            return r.Wrap(x, r.ClassFor(std::type_index(typeid(T))), false);
    }
};

namespace detail {
// A functor's types come from its operator(); the specialisations below read the result and
// argument tuple of const and non-const member functions and of plain function pointers.
template <class F> struct Traits : Traits<decltype(&F::operator())>
{
};
template <class C, class R, class... A> struct Traits<R (C::*)(A...) const>
{
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A> struct Traits<R (C::*)(A...)>
{
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A> struct Traits<R (*)(A...)>
{
    using Ret = R;
    using Args = std::tuple<A...>;
};

// Strips const and reference, so a const QString& parameter converts through HostConv<QString>.
template <class T> using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class Tuple> struct IsRaw : std::false_type
{
};
// True only for a single parameter whose bare type is HostCall; such a lambda gets the raw call.
template <class A> struct IsRaw<std::tuple<A>> : std::is_same<Bare<A>, HostCall>
{
};

template <class F, class Tuple, size_t... I>
Value invoke(F& f, HostCall& hc, int first, std::index_sequence<I...>)
{
    Registry& reg = hc.program->GetRegistry();
    using R = typename Traits<F>::Ret;
    if constexpr (std::is_void_v<R>) {
        f(HostConv<Bare<std::tuple_element_t<I, Tuple>>>::From(hc.Arg(int(I) - first), reg)...);
        return Value();
    } else {
        return HostConv<Bare<R>>::To(
            f(HostConv<Bare<std::tuple_element_t<I, Tuple>>>::From(hc.Arg(int(I) - first), reg)...), reg);
    }
}
} // namespace detail

// A free routine.
template <class F> HostFn BindFunction(F f)
{
    using Args = typename detail::Traits<F>::Args;
    if constexpr (detail::IsRaw<Args>::value) {
        // Stored directly, so the lambda handles its own arguments, including var parameters.
        return HostFn(std::move(f));
    } else {
        // Mutable so a lambda with state can change its copy of f between calls.
        return [f](HostCall& hc) mutable {
            return detail::invoke<F, Args>(f, hc, 0, std::make_index_sequence<std::tuple_size_v<Args>>{});
        };
    }
}

namespace detail {
template <class F, class Args, class Self, size_t... I>
Value callRest(F& f, Self self, HostCall& hc, std::index_sequence<I...>)
{
    Registry& reg = hc.program->GetRegistry();
    using R = typename detail::Traits<F>::Ret;
    if constexpr (std::is_void_v<R>) {
        f(self, HostConv<detail::Bare<std::tuple_element_t<I + 1, Args>>>::From(hc.Arg(int(I)), reg)...);
        return Value();
    } else {
        return HostConv<detail::Bare<R>>::To(
            f(self, HostConv<detail::Bare<std::tuple_element_t<I + 1, Args>>>::From(hc.Arg(int(I)), reg)...),
            reg);
    }
}
} // namespace detail

// A method: the first parameter receives the object.
template <class F> HostFn BindMethod(F f)
{
    using Args = typename detail::Traits<F>::Args;
    using Self = detail::Bare<std::tuple_element_t<0, Args>>;
    return [f](HostCall& hc) mutable -> Value {
        Registry& reg = hc.program->GetRegistry();
        // Converted through the pointer HostConv, so a non-host self becomes nullptr and a freed
        // object raises.
        Self self = HostConv<Self>::From(hc.self, reg);
        // A nil self raises before any argument is converted.
        if (!self)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        // The sequence covers the parameters after self: for (Foo*, QString) it is {0}, and
        // hc.Arg(0) becomes the QString.
        return detail::callRest<F, Args>(f, self, hc,
                                         std::make_index_sequence<std::tuple_size_v<Args> - 1>{});
    };
}

} // namespace pascal
