#pragma once
// What a script may free: only the objects a script made. Every binding that lets Free,
// FreeAndNil or Destroy reach a host object goes through this one registry; freeing anything
// the application made (a window, a control of a view, a menu item of the main menu, the
// core's registries) raises EInvalidOperation naming the class, and the object stays as it was.
//
// Constructors mark what they return with MarkScriptCreated; destroy operations are made with
// ScriptFree, which checks first and forgets the object once its own destroy has run. A QObject
// leaves the registry when it is destroyed, by whoever; a plain object must be released with
// ReleaseScriptCreated when the host deletes it (or takes it over).

#include <QString>

#include <functional>

class QObject;

namespace pascal {
class Registry;
struct HostCall;
struct Value;
} // namespace pascal

namespace scripting {

using TDestroyOperation = std::function<void(void*)>;

// Records an object a script made (nullptr is ignored).
void MarkScriptCreated(QObject* object);
void MarkScriptCreated(const void* object);
bool IsScriptCreated(const void* object);
// Marks and gives back a constructor's new object: `return Wrap(MadeByScript(new T(...)))`.
template <class T> T* MadeByScript(T* object)
{
    MarkScriptCreated(object);
    return object;
}
// Forgets an object; false when no script made it (or a QObject it made is gone).
bool ReleaseScriptCreated(const void* object);

// "<Class>.Destroy: the object belongs to the application and cannot be freed by a script".
[[noreturn]] void RaiseNotScriptCreated(const QString& className);
// Raises as above unless a script made the object.
void CheckScriptCreated(const void* object, const QString& className);

// A destroy operation that runs `destroy` for an object a script made, then forgets it; for
// anything else it raises naming the class. `destroy` may itself refuse (raise): the object
// then stays the script's. The name function is asked only when refusing, for the object's
// own script class rather than the ancestor that holds the operation.
TDestroyOperation ScriptFree(const QString& className, TDestroyOperation destroy);
TDestroyOperation ScriptFree(std::function<QString(void*)> classNameOf, TDestroyOperation destroy);
// Sets the destroy operation of a registered class to ScriptFree(className, destroy); a class
// the registry does not have is skipped.
void SetScriptFree(pascal::Registry& reg, const QString& className, TDestroyOperation destroy);

// The host "destructor Destroy" of a class: frees the object through the destroy operation its
// class has (so the rule above applies to a direct Destroy call too) and invalidates the
// handles to it.
pascal::Value DestroyThroughClass(pascal::HostCall& hc);

} // namespace scripting
