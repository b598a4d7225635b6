/*
 * Converts script enumeration ordinals and sets into the C++ data-access and remoting types, hands
 * out handles to objects that another object owns, and keeps bookmarks as opaque numeric handles.
 * Ordinals are first checked against the script type's member list in the Registry. Where the
 * script order and the C++ order differ, the member's name, not its number, picks the C++ value.
 * WrapOwned records each (owner, object) pair once and tells the registry the object is gone when
 * the owner is destroyed or a named signal fires. Bookmarks live in one mutex-guarded table keyed
 * by a rising counter, so a handle works only for the data object that made it and only while that
 * object lives.
 */
#include "framework/App_DAModel/CustomData.h"
#include "framework/ScriptBindings/App_DAModel/DAModelBinding_p.h"

#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QSet>

#include <mutex>

namespace damodel_binding {

using namespace pascal;

namespace {

// Looks up the script enumeration by name and returns the member name at the ordinal. An unknown
// type, or an ordinal outside 0..members-1, raises ERangeError; for example, ordinal 5 of a type
// with five members fails.
QString MemberName(Registry& reg, const char* typeName, std::int64_t ordinal)
{
    const Type* t = reg.FindType(QString::fromLatin1(typeName));
    if (!t || ordinal < 0 || ordinal >= t->members.size())
        throw rtl::ERangeError(
            QStringLiteral("%1 value %2 is out of range").arg(QString::fromLatin1(typeName)).arg(ordinal));
    return t->members[int(ordinal)];
}

} // namespace

[[noreturn]] void NotAvailable(const QString& member)
{
    throw rtl::Exception(QStringLiteral("%1 is not available in this client").arg(member));
}

da::TDADataType DataTypeFromScript(Registry& reg, std::int64_t ordinal)
{
    // Matching by name and not by number, because the two orders differ; a name with no C++
    // counterpart raises instead of returning datUnknown.
    const QString name = MemberName(reg, "TDADataType", ordinal);
    da::TDADataType type = da::TDADataType::datUnknown;
    if (!da::DataTypeFromName(name, type))
        NotAvailable(QStringLiteral("TDADataType.%1").arg(name));
    return type;
}

da::TDABinaryOperator BinaryOperatorFromScript(Registry& reg, std::int64_t ordinal)
{
    // Same order on both sides (dboAdd is dboAddition, dboSubtract dboSubtraction).
    MemberName(reg, "TDABinaryOperator", ordinal);
    // The range check above only validates; the ordinal then passes through unchanged as the C++
    // value.
    return da::TDABinaryOperator(int(ordinal));
}

remoting::TRODataType RODataTypeFromScript(Registry& reg, std::int64_t ordinal)
{
    const QString name = MemberName(reg, "TRODataType", ordinal);
    // Tries every C++ code up to rtLastDataType and compares "rt" plus its DataTypeName with the
    // script member's name, ignoring case.
    for (int code = 0; code <= remoting::rtLastDataType; ++code) {
        const auto t = remoting::TRODataType(code);
        if (name.compare(QLatin1String("rt") + remoting::DataTypeName(t), Qt::CaseInsensitive) == 0)
            return t;
    }
    NotAvailable(QStringLiteral("TRODataType.%1").arg(name));
}

remoting::TRODLParamFlag ParamFlagFromScript(std::int64_t ordinal)
{
    // No Registry lookup here: IsValidParamFlag alone judges the raw ordinal.
    if (!remoting::IsValidParamFlag(int(ordinal)))
        throw rtl::ERangeError(QStringLiteral("TRODLParamFlag value %1 is out of range").arg(ordinal));
    return remoting::TRODLParamFlag(int(ordinal));
}

da::TLocateOptions LocateOptionsFromScript(const Value& set)
{
    da::TLocateOptions options;
    // A value that is not a boxed set gives empty options rather than an error.
    if (set.kind != ValueKind::Set || !set.box)
        return options;
    // Bit 0 maps to loCaseInsensitive and bit 1 to loPartialKey, and other bits are ignored, so a
    // set holding both bits gives both options.
    if (set.Set()->bits.test(0))
        options |= da::TLocateOption::loCaseInsensitive;
    if (set.Set()->bits.test(1))
        options |= da::TLocateOption::loPartialKey;
    return options;
}

QList<std::int64_t> Ordinals(const Value& list)
{
    QList<std::int64_t> out;
    // A value that is not a boxed list gives an empty result; each item's intValue is taken
    // without checking its kind.
    if (list.kind == ValueKind::List && list.box)
        for (const Value& v : list.List()->items)
            out << v.intValue;
    return out;
}

// Owned handles --------------------------------------------------------------------------

namespace {

// Which (owner, object) pairs are watched already, so reading a property in a loop does not
// pile up connections.
QSet<QPair<const QObject*, const void*>>& Watched()
{
    // Keyed by owner and object together, so the same object under two owners is watched twice.
    static QSet<QPair<const QObject*, const void*>> watched;
    return watched;
}

} // namespace

Value WrapOwned(Registry& reg, void* object, const QString& className, QObject* owner, const char* replaced)
{
    if (!object)
        return Value::Nil();
    const auto key = qMakePair(static_cast<const QObject*>(owner), static_cast<const void*>(object));
    // With a null owner nothing is watched, and the handle is wrapped without any invalidation.
    if (owner && !Watched().contains(key)) {
        Watched().insert(key);
        // Removing the pair lets a later WrapOwned for it connect again, and ObjectDestroyed makes
        // existing script handles to the object fail on use.
        auto drop = [key] {
            Watched().remove(key);
            Registry::ObjectDestroyed(const_cast<void*>(key.second));
        };
        QObject::connect(owner, &QObject::destroyed, drop);
        if (replaced) {
            // If the owner has no signal by that signature, only the owner's destruction
            // invalidates the handle.
            const int index = owner->metaObject()->indexOfSignal(replaced);
            if (index >= 0) {
                // A one-shot watcher: after a replacement the object is gone for good.
                auto* watcher = new QObject(owner);
                // The signal triggers the watcher's deleteLater, and the watcher's destroyed
                // signal then runs drop.
                QObject::connect(
                    owner, owner->metaObject()->method(index), watcher,
                    watcher->metaObject()->method(watcher->metaObject()->indexOfSlot("deleteLater()")));
                QObject::connect(watcher, &QObject::destroyed, drop);
            }
        }
    }
    return reg.Wrap(object, reg.FindClass(className), false);
}

// Bookmarks ------------------------------------------------------------------------------

namespace {

struct TBookmarkEntry
{
    // QPointer turns to null when the data object is destroyed, which marks the entry stale.
    QPointer<TCustomData> data;
    da::TBookmark bookmark;
};

struct TBookmarkTable
{
    std::mutex lock;
    QHash<quintptr, TBookmarkEntry> entries;
    quintptr next = 0x10000; // handles are never reused
};

TBookmarkTable& Bookmarks()
{
    static TBookmarkTable table;
    return table;
}

quintptr HandleOf(const Value& v)
{
    // Non-pointer values map to 0, which lies below every handle issued, so they fail lookup.
    return v.kind == ValueKind::Ptr ? reinterpret_cast<quintptr>(v.address) : 0;
}

[[noreturn]] void InvalidBookmark()
{
    throw rtl::EInvalidPointer(QStringLiteral("Invalid bookmark: it was freed or never made by this data"));
}

} // namespace

Value NewBookmarkHandle(TCustomData* data, const da::TBookmark& bookmark)
{
    TBookmarkTable& t = Bookmarks();
    std::lock_guard guard(t.lock);
    // Entries of data objects that are gone are dropped on the way.
    for (auto it = t.entries.begin(); it != t.entries.end();)
        it = it->data.isNull() ? t.entries.erase(it) : std::next(it);
    // The handle number itself becomes the pointer value the script holds.
    const quintptr handle = t.next++;
    t.entries.insert(handle, {data, bookmark});
    return Value::Pointer(reinterpret_cast<void*>(handle));
}

da::TBookmark BookmarkOfHandle(TCustomData* data, const Value& handle)
{
    TBookmarkTable& t = Bookmarks();
    std::lock_guard guard(t.lock);
    auto it = t.entries.constFind(HandleOf(handle));
    // An unknown handle and one whose data object is gone raise the same error.
    if (it == t.entries.constEnd() || it->data.isNull())
        InvalidBookmark();
    // A live handle made by another data object raises an error that names that data's
    // LogicalName.
    if (it->data != data)
        throw rtl::EInvalidPointer(
            QStringLiteral("Invalid bookmark: it belongs to the data \"%1\"").arg(it->data->LogicalName()));
    return it->bookmark;
}

void FreeBookmarkHandle(TCustomData* data, const Value& handle)
{
    // Validates first, so freeing another data object's bookmark raises instead of removing it.
    BookmarkOfHandle(data, handle);
    std::lock_guard guard(Bookmarks().lock);
    Bookmarks().entries.remove(HandleOf(handle));
}

} // namespace damodel_binding
