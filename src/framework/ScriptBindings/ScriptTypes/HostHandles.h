#pragma once
// Small helpers the binding units share: checked casts of script handles to the C++ objects
// behind them, wrapping an object under the script class a declaration names, script event
// handlers as C++ callbacks, and the error of a member this client does not have.

#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace scriptbind {

// "<Class>.<Member> is not available in this client": for the few members whose counterpart
// (a paint callback of the original component library, say) this client does not have.
[[noreturn]] inline void NotAvailable(const QString& member)
{
    throw rtl::ENotSupportedException(QStringLiteral("%1 is not available in this client").arg(member));
}

inline pascal::HostBox* LiveHost(const pascal::Value& v)
{
    if (v.kind != pascal::ValueKind::Host || !v.box)
        return nullptr;
    pascal::HostBox* box = v.Host();
    if (!box->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                        .arg(box->cls ? box->cls->name : QString()));
    return box;
}

// The QObject behind a handle as T (nullptr for nil); EInvalidCast when it is no T.
template <class T> T* ObjectArg(const pascal::Value& v)
{
    pascal::HostBox* box = LiveHost(v);
    if (!box)
        return nullptr;
    T* object = box->isQObject ? qobject_cast<T*>(box->qobject.data()) : nullptr;
    if (!object)
        throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast: %1 is no %2")
                                    .arg(box->cls ? box->cls->name : QStringLiteral("?"),
                                         QString::fromLatin1(T::staticMetaObject.className())));
    return object;
}

// The object behind a handle of a class that is no QObject, checked against the script class
// it must be (or derive from); nullptr for nil.
template <class T> T* HostArg(const pascal::Value& v, const pascal::Registry& reg, const char* scriptClass)
{
    pascal::HostBox* box = LiveHost(v);
    if (!box)
        return nullptr;
    const pascal::ClassInfo* wanted = reg.FindClass(QString::fromLatin1(scriptClass));
    if (box->isQObject || !box->cls || !wanted || !box->cls->inheritsFrom(wanted))
        throw rtl::EInvalidCast(
            QStringLiteral("Invalid class typecast: %1 is no %2")
                .arg(box->cls ? box->cls->name : QStringLiteral("?"), QString::fromLatin1(scriptClass)));
    return static_cast<T*>(box->ptr);
}

// The objects of an open array of handles.
template <class T> QList<T*> ObjectListArg(const pascal::Value& v)
{
    QList<T*> out;
    if (v.kind == pascal::ValueKind::List && v.box)
        for (const pascal::Value& item : v.List()->items)
            out << ObjectArg<T>(item);
    return out;
}

// A QObject under the script class a declaration names (its C++ class is named otherwise);
// the most derived registered class when that one is not registered.
inline pascal::Value WrapAs(pascal::Registry& reg, QObject* object, const char* scriptClass)
{
    if (!object)
        return pascal::Value::Nil();
    if (pascal::ClassInfo* cls = reg.FindClass(QString::fromLatin1(scriptClass)))
        return reg.Wrap(object, cls, true);
    return reg.WrapQObject(object);
}

inline bool IsNoHandler(const pascal::Value& v)
{
    switch (v.kind) {
    case pascal::ValueKind::Empty:
        return true;
    case pascal::ValueKind::Proc:
        return v.address == nullptr;
    default:
        return v.box == nullptr;
    }
}

// A script's event handler as a C++ callback; an empty function for nil. Called from the
// script (an action run by script code) an exception goes back to the script; called from
// the event loop (a click) it is reported as any unhandled exception, because it must not
// unwind through Qt. The handler's code lives in the program that set it: once that program
// is reset, compiled again or destroyed, the handler is dropped.
inline std::function<void(QObject*)>
ScriptNotifyEvent(pascal::Program* program, const pascal::Value& handler,
                  std::function<void(QObject*, const std::exception&)> report)
{
    if (!program || IsNoHandler(handler))
        return {};
    return [program, alive = program->Lifetime(), handler, report](QObject* sender) {
        if (alive.expired())
            return;
        if (pascal::Program::ScriptRunning()) {
            program->Invoke(handler, {program->GetRegistry().WrapQObject(sender)});
            return;
        }
        try {
            program->Invoke(handler, {program->GetRegistry().WrapQObject(sender)});
        } catch (const std::exception& e) {
            if (report)
                report(sender, e);
        }
    };
}

} // namespace scriptbind
