#pragma once
// What the App_Class binding files share: script events as C++ callbacks reported through the
// application core, handles of members that die with their owner, and the class parts.

#include "framework/ScriptBindings/ScriptTypes/HostHandles.h"

#include "platform/pascal/HostBind.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QObject>

#include <functional>

namespace classbind {

// A script's TNotifyEvent as the framework's callback; failures outside script code go to
// the application core's exception handling.
std::function<void(QObject*)> NotifyEvent(pascal::HostCall& hc, int index);

// A handle of an object that lives inside AOwner (a member list, say): it reads as freed once
// AOwner is destroyed.
pascal::Value WrapMember(pascal::Registry& reg, QObject* AOwner, void* AMember, const char* scriptClass);

// The classes of the namespace, with their members, in the order the declarations list them.
void RegisterClassMembers(pascal::Registry& reg);

} // namespace classbind
