#pragma once
// Binding helpers shared by the platform member units: the object of a call is checked
// against the class that declares the method, so a hard cast to the wrong class raises
// EInvalidCast instead of reinterpreting memory.

#include "platform/pascal/HostBind.h"
#include "platform/rtl/Exceptions.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QObject>

#include <type_traits>
#include <utility>

namespace scripting::detail {

// The live host object of a method call, of the method's class: nil, freed and foreign
// objects raise.
pascal::HostBox* CheckedBox(pascal::HostCall& hc);
QObject* CheckedQObject(pascal::HostCall& hc);

template <class T> T* SelfOf(pascal::HostCall& hc)
{
    if constexpr (std::is_base_of_v<QObject, T>) {
        QObject* o = CheckedQObject(hc);
        T* t = qobject_cast<T*>(o);
        if (!t)
            throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast: the object is not a %1")
                                        .arg(QString::fromLatin1(T::staticMetaObject.className())));
        return t;
    } else {
        pascal::HostBox* b = CheckedBox(hc);
        if (b->isQObject)
            throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast"));
        return static_cast<T*>(b->ptr);
    }
}

// Like pascal::BindMethod, with the object checked by SelfOf.
template <class F> pascal::HostFn Bind(F f)
{
    using Args = typename pascal::detail::Traits<F>::Args;
    using Self = std::remove_pointer_t<pascal::detail::Bare<std::tuple_element_t<0, Args>>>;
    return [f](pascal::HostCall& hc) mutable -> pascal::Value {
        Self* self = SelfOf<Self>(hc);
        return pascal::detail::callRest<F, Args>(f, self, hc,
                                                 std::make_index_sequence<std::tuple_size_v<Args> - 1>{});
    };
}

// An object parameter, checked as the object of a call is: nil gives nullptr, a freed
// object or one of another class raises. Lambdas take Checked<T> where they would take T*.
template <class T> struct Checked
{
    T* ptr = nullptr;
    T* operator->() const { return ptr; }
};

template <class T> T* CheckedArg(pascal::Value& v, pascal::Registry& reg)
{
    if (v.kind == pascal::ValueKind::Obj && !v.box)
        return nullptr;
    if (v.kind != pascal::ValueKind::Host || !v.box)
        throw rtl::EInvalidCast(
            QStringLiteral("Invalid class typecast: a script object is not a host object"));
    pascal::HostBox* b = v.Host();
    if (!b->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                        .arg(b->cls ? b->cls->name : QString()));
    if constexpr (std::is_base_of_v<QObject, T>) {
        T* t = b->isQObject ? qobject_cast<T*>(static_cast<QObject*>(b->ptr)) : nullptr;
        if (!t)
            throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast: a %1 is not a %2")
                                        .arg(b->cls ? b->cls->name : QString(),
                                             QString::fromLatin1(T::staticMetaObject.className())));
        return t;
    } else {
        const pascal::ClassInfo* expected = reg.ClassFor(std::type_index(typeid(T)));
        if (b->isQObject || !expected || !b->cls || !b->cls->inheritsFrom(expected))
            throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast: a %1 is not a %2")
                                        .arg(b->cls ? b->cls->name : QString(),
                                             expected ? expected->name : QStringLiteral("host object")));
        return static_cast<T*>(b->ptr);
    }
}

// A constructor result: the new object wrapped as the class the script called, marked as the
// script's (ScriptOwnership.h).
pascal::Value WrapCreated(pascal::HostCall& hc, QObject* object);
pascal::Value WrapCreated(pascal::HostCall& hc, void* object);

// Registration of each group of members.
void RegisterComponentMembers(pascal::Registry& reg);
void RegisterListAndLockMembers(pascal::Registry& reg);
void RegisterIniFileMembers(pascal::Registry& reg);
void RegisterStreamMembers(pascal::Registry& reg);
void RegisterDataMembers(pascal::Registry& reg);

} // namespace scripting::detail

namespace pascal {
template <class T> struct HostConv<scripting::detail::Checked<T>>
{
    static scripting::detail::Checked<T> From(Value& v, Registry& reg)
    {
        return {scripting::detail::CheckedArg<T>(v, reg)};
    }
};
} // namespace pascal
