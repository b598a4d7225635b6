#pragma once
// Shared pieces of the App_Common bindings: checked self and argument conversion, script event
// handlers kept by host objects, handles to parts of host objects, what a script may free, and the
// class library's shortcut numbers.

#include "framework/App_Common/Subject.h"

#include "platform/pascal/HostBind.h"
#include "platform/rtl/Strings.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QKeySequence>
#include <QObject>

#include <memory>

namespace commonbind {

// The object a method is called on; a nil or freed handle raises.
template <class T> T* Self(pascal::HostCall& hc)
{
    T* self = pascal::HostConv<T*>::From(hc.self, hc.program->GetRegistry());
    if (!self)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return self;
}

template <class T> T* Arg(pascal::HostCall& hc, int index)
{
    return pascal::HostConv<T*>::From(hc.Arg(index), hc.program->GetRegistry());
}

// Any QObject behind a handle (script objects and nil give nullptr).
QObject* QObjectArg(const pascal::Value& v);

// A script procedure or method kept by the host and called back later. The program that
// compiled it may have been reset or freed meanwhile; the call checks that first.
class TScriptHandler
{
public:
    TScriptHandler(pascal::HostCall& hc, const pascal::Value& procedure);
    bool Assigned() const;
    // Whether the program that made the handler still holds its code.
    bool Alive() const { return !m_lifetime.expired(); }
    // Raises when the program is gone.
    pascal::Value Call(std::vector<pascal::Value> args) const;
    pascal::Registry& Registry() const { return *m_registry; }

private:
    pascal::Program* m_program;
    pascal::Registry* m_registry;
    std::weak_ptr<const void> m_lifetime;
    pascal::Value m_procedure;
};

// A TNotifyEvent for the host. Once the program is gone the handler does nothing: the script
// that installed it is unloaded and its handlers with it. Empty for a nil argument.
TNotifyEvent NotifyEventArg(pascal::HostCall& hc, int index);

// Handles to a part of an object (a subject, a list, the logger of the core) read as freed once
// the owner goes. A QObject owner is watched; any other owner reports through Forget.
pascal::Value WrapPart(pascal::Registry& reg, const void* owner, void* part, const QString& className);
void WatchOwner(QObject* owner);
// Invalidates every handle to the object and to its parts.
void Forget(const void* object);

// A string list kept for the owner's lifetime, for properties that give a script a copy of
// something that is not a string list (or must not be read unlocked).
rtl::TStringList* SnapshotFor(const void* owner);

// An object a script constructor made: recorded as the script's (scripting::MarkScriptCreated,
// the only ones a script may free), and a QObject watched so that handles to its parts go with it.
void ScriptMade(const void* object);
void ScriptMade(QObject* object);

// Frees a script-made host object and invalidates the handles to it.
template <class T> void FreeHostObject(void* p, const QString& className)
{
    scripting::CheckScriptCreated(p, className);
    scripting::ReleaseScriptCreated(p);
    if constexpr (std::is_base_of_v<QObject, T>) {
        delete static_cast<QObject*>(p);
    } else {
        delete static_cast<T*>(p);
        Forget(p);
    }
}

// "destructor Destroy" of a host class.
template <class T> pascal::HostFn DestroyMethod(const QString& className)
{
    return [className](pascal::HostCall& hc) -> pascal::Value {
        pascal::Value& self = hc.self;
        if (self.kind != pascal::ValueKind::Host || !self.box)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        pascal::HostBox* box = self.Host();
        if (!box->Valid())
            throw rtl::EAccessViolation(
                QStringLiteral("Access violation: the %1 object was freed").arg(className));
        FreeHostObject<T>(box->ptr, className);
        return {};
    };
}

// Lets Free (and FreeAndNil) free a script-made object of the class.
template <class T> void SetFreeOperation(pascal::Registry& reg, const QString& className)
{
    if (pascal::ClassInfo* cls = reg.FindClass(className))
        cls->ops.destroy = [className](void* p) { FreeHostObject<T>(p, className); };
}

// "<Class>.<Member> is not available in this client".
[[noreturn]] void NotAvailable(const QString& member);

// The class library's shortcut number (key code plus scShift $2000, scCtrl $4000, scAlt $8000).
int ShortCutToWord(const QKeySequence& key);
QKeySequence WordToShortCut(int shortCut);

} // namespace commonbind

// The registration parts, in the namespace's order.
void RegisterAppCommonCore(pascal::Registry& reg);  // TObserver .. TLogger
void RegisterAppCommonViews(pascal::Registry& reg); // TBaseView .. TViewOperation
void RegisterAppCommonRest(pascal::Registry& reg);  // TOperations .. TAppCore
