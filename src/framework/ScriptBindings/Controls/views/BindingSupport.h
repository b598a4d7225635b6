#pragma once
// Shared pieces of the visual bindings: the checked cast of a handle's object, the property
// writer that registers accessors and property in one line, and colour conversion.

#include "platform/pascal/HostBind.h"
#include "platform/rtl/Exceptions.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace scripting::detail {

// The handle's object as T; a handle of another kind raises (a script passed a TLabel where
// the binding needs a TEdit) instead of reinterpreting memory.
template <class T> T* As(QObject* object, const char* scriptClass)
{
    if (auto* t = qobject_cast<T*>(object))
        return t;
    throw rtl::EInvalidCast(QStringLiteral("The object is no %1").arg(QLatin1String(scriptClass)));
}

// Registers "function C_GetP: T;", "procedure C_PutP(const Value: T);" and the property.
class PropertyWriter
{
public:
    PropertyWriter(pascal::Registry& reg, const QString& className) : m_binder(reg.ExtendClass(className)) {}
    PropertyWriter& ReadWrite(const QString& name, const QString& type, pascal::HostFn get,
                              pascal::HostFn put);
    PropertyWriter& ReadOnly(const QString& name, const QString& type, pascal::HostFn get);
    // An indexed read-only property "P[Index: Integer]: T".
    PropertyWriter& Indexed(const QString& name, const QString& type, pascal::HostFn get,
                            bool isDefault = false);
    PropertyWriter& Method(const QString& declaration, pascal::HostFn fn);

private:
    pascal::ClassBinder m_binder;
};

// TColor ($00BBGGRR, or a system colour with the top bit set) and QColor.
QColor ColorFromTColor(qint64 color);
int TColorFromColor(const QColor& color);

} // namespace scripting::detail
