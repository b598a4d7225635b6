#pragma once
// The parts of RegisterPlatformWidgets, one per group of classes, and what they share.

#include "framework/ScriptBindings/Controls/views/BindingSupport.h"
#include "framework/ScriptBindings/Controls/views/ScriptEvents.h"
#include "platform/pascal/HostBind.h"

#include <QObject>
#include <QString>

namespace scripting::detail {

void RegisterControls(pascal::Registry& reg);
void RegisterControlConstants(pascal::Registry& reg);
void RegisterGraphics(pascal::Registry& reg);
void RegisterActions(pascal::Registry& reg);
void RegisterSuite(pascal::Registry& reg);

// The object of a method call; nil raises.
QObject* SelfObject(pascal::HostCall& hc);

// A constant, unless a unit registered the name already.
inline void AddConstantOnce(pascal::Registry& reg, const QString& name, const QVariant& value)
{
    if (!reg.Symbols().contains(name.toLower()))
        reg.AddConstant(name, value);
}

// The getter of an event property: the handler the calling program assigned (else nil).
inline pascal::HostFn EventGetter(const QString& event)
{
    return [event](pascal::HostCall& hc) {
        return TScriptEventLink::HandlerValue(SelfObject(hc), event, *hc.program);
    };
}

// The setter of an event property fired by a Qt signal of T.
template <class T, class Signal>
pascal::HostFn EventSetter(const QString& event, const char* scriptClass, Signal signal)
{
    return [event, scriptClass, signal](pascal::HostCall& hc) {
        T* target = As<T>(SelfObject(hc), scriptClass);
        if (TScriptEventLink* link = TScriptEventLink::Assign(target, event, *hc.program, hc.Arg(0)))
            QObject::connect(target, signal, link, [link] { link->Fire(); });
        return pascal::Value();
    };
}

} // namespace scripting::detail
