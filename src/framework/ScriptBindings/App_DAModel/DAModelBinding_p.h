#pragma once
// Shared by the App_DAModel binding files: conversions of the script's enumerations to the
// C++ ones (all in one place), checked handles for objects the framework owns, bookmarks as
// opaque handles. What a script may free is decided by
// platform/scripting/ScriptOwnership.h.

#include "platform/dataaccess/DATypes.h"
#include "platform/dataaccess/DAWhere.h"
#include "platform/pascal/HostBind.h"
#include "platform/remoting/Types.h"
#include "platform/scripting/ScriptOwnership.h"

#include <QObject>

class TCustomData;

namespace damodel_binding {

// Enumerations: the script's ordinals follow the original library's order, which is not the
// C++ order; members without a counterpart here raise a clear error.
da::TDADataType DataTypeFromScript(pascal::Registry& reg, std::int64_t ordinal);
da::TDABinaryOperator BinaryOperatorFromScript(pascal::Registry& reg, std::int64_t ordinal);
remoting::TRODataType RODataTypeFromScript(pascal::Registry& reg, std::int64_t ordinal);
remoting::TRODLParamFlag ParamFlagFromScript(std::int64_t ordinal);
da::TLocateOptions LocateOptionsFromScript(const pascal::Value& set);
// The list items of an open array argument as ordinals.
QList<std::int64_t> Ordinals(const pascal::Value& list);

// A handle to an object that `owner` owns (a field of a table, the message of a connection):
// it becomes invalid when the owner is destroyed, or when `replaced` (a signal of the owner
// without arguments) fires, so a script holding it gets an error instead of a dangling pointer.
pascal::Value WrapOwned(pascal::Registry& reg, void* object, const QString& className, QObject* owner,
                        const char* replaced = nullptr);

// Bookmarks: opaque handles tied to the data object that made them.
pascal::Value NewBookmarkHandle(TCustomData* data, const da::TBookmark& bookmark);
da::TBookmark BookmarkOfHandle(TCustomData* data, const pascal::Value& handle);
void FreeBookmarkHandle(TCustomData* data, const pascal::Value& handle);

// The classes' members, one function per file.
void RegisterConnectionMembers(pascal::Registry& reg);
void RegisterCustomDataMembers(pascal::Registry& reg);
void RegisterContainerMembers(pascal::Registry& reg);

// "<Class>.<Member>" for messages.
[[noreturn]] void NotAvailable(const QString& member);

} // namespace damodel_binding
