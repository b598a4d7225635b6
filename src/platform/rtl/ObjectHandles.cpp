/*
 * Maps QObjects to numeric handles and back through one process-wide table guarded by a mutex.
 * Register issues increasing handles and records both directions. Find and Resolve read the table,
 * and Resolve raises EInvalidHandle for unknown, stale or wrong-class handles. The Variant
 * functions wrap these for values passed as integers or as ObjectRef. A freed object leaves a null
 * entry under its handle, so a stale handle stays recognisable, while address entries of freed
 * objects are swept from time to time.
 */
#include "platform/rtl/ObjectHandles.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

namespace rtl {

namespace {

struct HandleTable
{
    QMutex mutex;
    // Starts at 1, so 0 (returned for nullptr and for unregistered objects) never names an object;
    // values are never given back.
    ObjectHandles::Handle next = 1;
    // Entries are never removed: a QPointer that reads null marks a stale handle, which Resolve
    // tells apart from an unknown one.
    QHash<ObjectHandles::Handle, QPointer<QObject>> objects;
    // Address to handle, so registering the same live object again gives the same handle;
    // ForgetDead prunes entries of freed objects.
    QHash<const QObject*, ObjectHandles::Handle> handles;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

// Drops the entries of freed objects; called with the mutex held. Entries of objects that
// died stay in `objects` as null pointers so that their handles are known to be stale.
void ForgetDead(HandleTable& t)
{
    for (auto it = t.handles.begin(); it != t.handles.end();) {
        // Register inserts into both maps together, so every value here has an entry in objects
        // and operator[] adds nothing.
        const QPointer<QObject>& p = t.objects[it.value()];
        if (p.isNull())
            it = t.handles.erase(it);
        else
            ++it;
    }
}

} // namespace

ObjectHandles::Handle ObjectHandles::Register(QObject* object)
{
    if (!object)
        return 0;
    HandleTable& t = Table();
    QMutexLocker lock(&t.mutex);
    auto it = t.handles.constFind(object);
    if (it != t.handles.constEnd()) {
        // A known address keeps its handle only while the QPointer still reaches a live object.
        if (!t.objects.value(it.value()).isNull())
            return it.value();
        // A new object at the address of a freed one: it gets a handle of its own.
        t.handles.erase(it);
    }
    const Handle handle = t.next++;
    t.objects.insert(handle, QPointer<QObject>(object));
    t.handles.insert(object, handle);
    // Sweeps only once more than 64 addresses are held, and then only when next reaches a multiple
    // of 64 (128, 192, ...), so most calls skip the scan.
    if (t.handles.size() > 64 && (t.next & 63) == 0)
        ForgetDead(t);
    return handle;
}

ObjectHandles::Handle ObjectHandles::Find(const QObject* object)
{
    if (!object)
        return 0;
    HandleTable& t = Table();
    QMutexLocker lock(&t.mutex);
    const Handle handle = t.handles.value(object, 0);
    // An address entry of a freed object may remain until the next sweep, so liveness is checked
    // through the QPointer.
    return handle && !t.objects.value(handle).isNull() ? handle : 0;
}

QObject* ObjectHandles::Resolve(Handle handle, const QMetaObject& expected)
{
    QObject* object = nullptr;
    {
        HandleTable& t = Table();
        QMutexLocker lock(&t.mutex);
        auto it = t.objects.constFind(handle);
        // Handle 0 and negative numbers are never inserted, so they raise here.
        if (it == t.objects.constEnd())
            throw EInvalidHandle(QStringLiteral("%1 is not an object handle").arg(handle));
        object = it->data();
        if (!object)
            throw EInvalidHandle(QStringLiteral("Object handle %1 is stale: its %2 was freed")
                                     .arg(handle)
                                     .arg(QLatin1String(expected.className())));
    }
    // The class check runs after the mutex is released, on the pointer read under it; inherits
    // also accepts the expected class itself.
    if (!object->metaObject()->inherits(&expected))
        throw EInvalidHandle(
            QStringLiteral("Object handle %1 refers to a %2, not a %3")
                .arg(handle)
                .arg(QLatin1String(object->metaObject()->className()), QLatin1String(expected.className())));
    return object;
}

Variant ObjectHandles::ToVariant(QObject* object)
{
    if (!object)
        return Null();
    return Variant(qlonglong(Register(object)));
}

QObject* ObjectHandles::FromVariant(const Variant& value, const QMetaObject& expected)
{
    if (VarIsEmptyOrNull(value))
        return nullptr;
    // An ObjectRef carries the object rather than a handle, so it is checked for life and class
    // directly, without the table.
    if (value.metaType() == QMetaType::fromType<ObjectRef>()) {
        QObject* object = value.value<ObjectRef>().object;
        if (!object)
            throw EInvalidHandle(QStringLiteral("The object reference is stale: its %1 was freed")
                                     .arg(QLatin1String(expected.className())));
        if (!object->metaObject()->inherits(&expected))
            throw EInvalidHandle(QStringLiteral("The object reference refers to a %1, not a %2")
                                     .arg(QLatin1String(object->metaObject()->className()),
                                          QLatin1String(expected.className())));
        return object;
    }
    // Only integer types count as handles; a double or a string holding a number raises.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Resolve(value.toLongLong(), expected);
    default:
        throw EInvalidHandle(
            QStringLiteral("A %1 value is not an object handle").arg(QLatin1String(value.metaType().name())));
    }
}

int ObjectHandles::LiveCount()
{
    HandleTable& t = Table();
    QMutexLocker lock(&t.mutex);
    // Sweeps first, so objects freed since the last sweep are not counted.
    ForgetDead(t);
    return int(t.handles.size());
}

} // namespace rtl
