#pragma once
// Checked object handles: objects that travel as Variants through untyped interfaces
// (plug-in commands, scripts) are passed as a number, never as a pointer cast to an
// integer. Register gives an object its handle; resolving a handle checks that the object
// is still alive and of the expected class, and raises EInvalidHandle otherwise. Handles
// are never reused, so a stale one cannot reach a newer object at the same address.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <QMetaObject>
#include <QObject>

namespace rtl {

RTL_DECLARE_EXCEPTION(EInvalidHandle, Exception)

class ObjectHandles
{
public:
    using Handle = qint64;

    // The object's handle (the same one each time it is asked for); 0 for nullptr.
    static Handle Register(QObject* object);
    // The handle of a registered, live object; 0 when it has none.
    static Handle Find(const QObject* object);
    // The live object of the handle, of class `expected` or derived from it. Raises
    // EInvalidHandle for 0, an unknown or stale handle, or an object of another class.
    static QObject* Resolve(Handle handle, const QMetaObject& expected);
    template <class T> static T* Resolve(Handle handle)
    {
        return static_cast<T*>(Resolve(handle, T::staticMetaObject));
    }

    // The object's handle as an Int64 Variant (Null for nullptr).
    static Variant ToVariant(QObject* object);
    // Resolves a Variant holding a handle (any integer type) or an object reference.
    // Empty and Null give nullptr; anything else that does not resolve raises EInvalidHandle.
    static QObject* FromVariant(const Variant& value, const QMetaObject& expected);
    template <class T> static T* FromVariant(const Variant& value)
    {
        return static_cast<T*>(FromVariant(value, T::staticMetaObject));
    }

    // How many registered objects are still alive (tests).
    static int LiveCount();
};

} // namespace rtl
