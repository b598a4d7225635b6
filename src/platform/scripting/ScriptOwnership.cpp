/*
 * Keeps the set of objects a script made and checks it on every destroy path a script can reach.
 * QObjects are tracked here in a mutex-guarded table of QPointer values; any other pointer is
 * recorded by the engine. Queries look in the QObject table first and fall back to the engine.
 * ScriptFree wraps a class's destroy operation with the check and the release, and
 * DestroyThroughClass sends a direct Destroy call to the nearest such operation.
 */
#include "platform/scripting/ScriptOwnership.h"

#include "platform/pascal/HostBind.h"
#include "platform/pascal/Ownership.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>

namespace scripting {

namespace {

// Bindings run on the script's thread, but scripts of the server side run on several. Plain
// objects are kept by the engine (platform/pascal/Ownership.h), whose string lists need them.
struct TScriptMade
{
    QMutex lock;
    // QPointer: a QObject deleted behind the registry's back never reads as the script's, even
    // when a new object takes its address before the destroyed signal is handled.
    QHash<const void*, QPointer<QObject>> qobjects;
};

TScriptMade& Made()
{
    // A function-local static is built on first use, and C++11 makes that initialization
    // thread-safe, so the first binding on any thread may create it.
    static TScriptMade made;
    return made;
}

} // namespace

void MarkScriptCreated(QObject* object)
{
    if (!object)
        return;
    {
        QMutexLocker guard(&Made().lock);
        Made().qobjects.insert(object, object);
    }
    // The lambda erases only an entry whose pointer has gone null, so an entry inserted meanwhile
    // for a live object at the same address is kept.
    QObject::connect(object, &QObject::destroyed, [object] {
        QMutexLocker guard(&Made().lock);
        auto it = Made().qobjects.find(object);
        if (it != Made().qobjects.end() && it->isNull())
            Made().qobjects.erase(it);
    });
}

void MarkScriptCreated(const void* object)
{
    pascal::MarkScriptMade(object);
}

bool IsScriptCreated(const void* object)
{
    {
        QMutexLocker guard(&Made().lock);
        auto it = Made().qobjects.constFind(object);
        // A QObject entry decides the answer even when its object is gone; the engine is asked
        // only about addresses never marked as QObjects.
        if (it != Made().qobjects.constEnd())
            return !it->isNull();
    }
    return pascal::IsScriptMade(object);
}

bool ReleaseScriptCreated(const void* object)
{
    {
        QMutexLocker guard(&Made().lock);
        auto it = Made().qobjects.find(object);
        if (it != Made().qobjects.end()) {
            const bool alive = !it->isNull();
            Made().qobjects.erase(it);
            return alive;
        }
    }
    return pascal::ReleaseScriptMade(object);
}

void RaiseNotScriptCreated(const QString& className)
{
    pascal::RaiseNotScriptMade(className);
}

void CheckScriptCreated(const void* object, const QString& className)
{
    if (!IsScriptCreated(object))
        RaiseNotScriptCreated(className);
}

TDestroyOperation ScriptFree(std::function<QString(void*)> classNameOf, TDestroyOperation destroy)
{
    return [classNameOf = std::move(classNameOf), destroy = std::move(destroy)](void* p) {
        if (!IsScriptCreated(p))
            RaiseNotScriptCreated(classNameOf(p));
        destroy(p);
        ReleaseScriptCreated(p);
    };
}

TDestroyOperation ScriptFree(const QString& className, TDestroyOperation destroy)
{
    return ScriptFree([className](void*) { return className; }, std::move(destroy));
}

void SetScriptFree(pascal::Registry& reg, const QString& className, TDestroyOperation destroy)
{
    if (pascal::ClassInfo* cls = reg.FindClass(className))
        cls->ops.destroy = ScriptFree(className, std::move(destroy));
}

pascal::Value DestroyThroughClass(pascal::HostCall& hc)
{
    const pascal::Value& self = hc.self;
    if (self.kind != pascal::ValueKind::Host || !self.box)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    pascal::HostBox* box = self.Host();
    if (!box->Valid())
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the %1 object was freed")
                                        .arg(box->cls ? box->cls->name : QString()));
    // Walks from the object's own class up through its parents and uses the nearest destroy
    // operation, so a subclass without one is freed by its ancestor's. If destroy raises,
    // ObjectDestroyed is not reached and the handles stay valid.
    for (pascal::ClassInfo* c = box->cls; c; c = c->parent)
        if (c->ops.destroy) {
            void* p = box->ptr;
            c->ops.destroy(p);
            pascal::Registry::ObjectDestroyed(p);
            return {};
        }
    RaiseNotScriptCreated(box->cls ? box->cls->name : QStringLiteral("TObject"));
}

} // namespace scripting
