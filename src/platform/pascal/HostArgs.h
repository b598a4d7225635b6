#pragma once
// Checked conversions of host-routine arguments for the binding units: host objects of an
// expected class (a freed object or one of another class raises, never a bad cast) and
// rectangles.

#include "platform/pascal/Interp.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <type_traits>
#include <typeindex>

namespace pascal {

// The host box of an object argument; nullptr for nil. Raises for a freed object and for a
// value that is no host object.
HostBox* HostArg(Value& v, const QString& what);

// A QObject argument of C++ class T (checked with qobject_cast); nullptr for nil.
template <class T> T* QObjectArg(Value& v, const QString& what)
{
    static_assert(std::is_base_of_v<QObject, T>);
    HostBox* box = HostArg(v, what);
    if (!box)
        return nullptr;
    T* object = box->isQObject ? qobject_cast<T*>(box->qobject.data()) : nullptr;
    if (!object)
        throw rtl::EInvalidCast(QStringLiteral("%1: the %2 object is not of the expected class")
                                    .arg(what, box->cls ? box->cls->name : QStringLiteral("?")));
    return object;
}

// A plain C++ object argument of the script class scriptClass (or derived), which the
// registry maps to T; nullptr for nil.
void* PlainObjectArg(Value& v, Registry& reg, const QString& scriptClass, std::type_index type,
                     const QString& what);
template <class T> T* PlainArg(Value& v, Registry& reg, const QString& scriptClass, const QString& what)
{
    return static_cast<T*>(PlainObjectArg(v, reg, scriptClass, std::type_index(typeid(T)), what));
}

// TRect (Left, Top, Right, Bottom) as a QRect of that position and size.
QRect RectArg(const Value& v);

} // namespace pascal
