/*
 * Checks and unwraps host-routine arguments. HostArg turns an object value into its host box: it
 * returns nullptr for Empty or nil and raises for a value of another kind or a freed object.
 * PlainObjectArg builds on it and compares the box's script class with the class the registry maps
 * the C++ type to. RectArg reads a list value as left, top, right, bottom.
 */
#include "platform/pascal/HostArgs.h"

namespace pascal {

HostBox* HostArg(Value& v, const QString& what)
{
    if (v.kind == ValueKind::Empty || v.IsNilObject())
        return nullptr;
    if (v.kind != ValueKind::Host)
        throw rtl::EInvalidCast(QStringLiteral("%1: a host object is expected").arg(what));
    HostBox* box = v.Host();
    if (!box->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: %1: the %2 object was freed")
                                        .arg(what, box->cls ? box->cls->name : QStringLiteral("?")));
    return box;
}

void* PlainObjectArg(Value& v, Registry& reg, const QString& scriptClass, std::type_index type,
                     const QString& what)
{
    HostBox* box = HostArg(v, what);
    if (!box)
        return nullptr;
    // The class the registry maps the C++ type to when there is one, else the declared class.
    ClassInfo* want = reg.ClassFor(type);
    if (!want)
        want = reg.FindClass(scriptClass);
    // QObject boxes are rejected here and must go through QObjectArg; a subclass of the wanted
    // class passes through inheritsFrom.
    if (box->isQObject || !want || !box->cls || !box->cls->inheritsFrom(want))
        throw rtl::EInvalidCast(QStringLiteral("%1: a %2 object is expected").arg(what, scriptClass));
    return box->ptr;
}

QRect RectArg(const Value& v)
{
    if (v.kind != ValueKind::List || !v.box || v.List()->items.size() < 4)
        return QRect();
    const auto& f = v.List()->items;
    const int left = int(f[0].intValue), top = int(f[1].intValue);
    // Right and bottom become width and height: items (10, 20, 30, 50) give a QRect at 10,20 of
    // size 20 by 30.
    return QRect(left, top, int(f[2].intValue) - left, int(f[3].intValue) - top);
}

} // namespace pascal
