#pragma once
// The engine's share of the rule of what a script may free: the plain (non-QObject) objects a
// script made, such as the lists of TStringList.Create. platform/scripting/ScriptOwnership.h
// keeps the QObjects and reads its plain objects from here, so there is one registry and the
// engine's own destroy operations (TStrings) can apply the rule without depending on it.

#include <QString>

namespace pascal {

// Records an object a script made (nullptr is ignored).
void MarkScriptMade(const void* object);
bool IsScriptMade(const void* object);
// Forgets an object; false when it was not recorded.
bool ReleaseScriptMade(const void* object);

// Raises EInvalidOperation "<Class>.Destroy: the object belongs to the application and cannot
// be freed by a script".
[[noreturn]] void RaiseNotScriptMade(const QString& className);

} // namespace pascal
