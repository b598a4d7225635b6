/*
 * Keeps a process-wide list of proxy classes keyed by interface GUID, in registration order and
 * guarded by one mutex. Every function takes the lock and finds an entry by linear search on the
 * GUID. CreateProxy copies the factory under the lock and runs it afterwards, so a factory can
 * call back into these functions without deadlocking.
 */
#include "platform/remoting/ProxyRegistry.h"

#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace remoting {

namespace {

struct TProxyClass
{
    QUuid ID;
    QString InterfaceName;
    TROProxyFactory Factory;
};

struct TRegistry
{
    QMutex Lock;
    std::vector<TProxyClass> Classes; // registration order
};

// A function-local static is built on first use, and that construction is thread-safe, so
// registration can happen from static initializers in any order.
TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

std::vector<TProxyClass>::iterator Find(std::vector<TProxyClass>& classes, const QUuid& id)
{
    return std::find_if(classes.begin(), classes.end(), [&](const TProxyClass& c) { return c.ID == id; });
}

} // namespace

void RegisterProxyClass(const QUuid& AInterfaceID, const QString& AInterfaceName, TROProxyFactory AFactory)
{
    // The empty factory is refused before the lock is taken, so CreateProxy never finds an entry
    // it cannot call.
    if (!AFactory)
        throw EROProxyRegistryError(QStringLiteral("No proxy factory given for interface %1 %2")
                                        .arg(AInterfaceName, AInterfaceID.toString(QUuid::WithBraces)));
    TRegistry& r = Registry();
    const QMutexLocker locker(&r.Lock);
    const auto it = Find(r.Classes, AInterfaceID);
    // A duplicate GUID is refused whatever name it comes with, and the error names the
    // registration that already holds it.
    if (it != r.Classes.end())
        throw EROProxyRegistryError(
            QStringLiteral("A proxy class for interface %1 %2 is already registered (as %3)")
                .arg(AInterfaceName, AInterfaceID.toString(QUuid::WithBraces), it->InterfaceName));
    r.Classes.push_back({AInterfaceID, AInterfaceName, std::move(AFactory)});
}

bool UnregisterProxyClass(const QUuid& AInterfaceID)
{
    TRegistry& r = Registry();
    const QMutexLocker locker(&r.Lock);
    const auto it = Find(r.Classes, AInterfaceID);
    if (it == r.Classes.end())
        return false;
    // Erasing keeps the order of the remaining entries, which RegisteredProxyClasses reports.
    r.Classes.erase(it);
    return true;
}

bool IsProxyClassRegistered(const QUuid& AInterfaceID)
{
    TRegistry& r = Registry();
    const QMutexLocker locker(&r.Lock);
    return Find(r.Classes, AInterfaceID) != r.Classes.end();
}

QList<QUuid> RegisteredProxyClasses()
{
    TRegistry& r = Registry();
    const QMutexLocker locker(&r.Lock);
    QList<QUuid> ids;
    for (const TProxyClass& c : r.Classes)
        ids << c.ID;
    return ids;
}

QString RegisteredInterfaceName(const QUuid& AInterfaceID)
{
    TRegistry& r = Registry();
    const QMutexLocker locker(&r.Lock);
    const auto it = Find(r.Classes, AInterfaceID);
    return it == r.Classes.end() ? QString() : it->InterfaceName;
}

std::shared_ptr<IROInterface> CreateProxy(const QUuid& AInterfaceID, TROMessage* AMessage,
                                          TROTransportChannel* AChannel)
{
    TROProxyFactory factory;
    {
        TRegistry& r = Registry();
        const QMutexLocker locker(&r.Lock);
        const auto it = Find(r.Classes, AInterfaceID);
        if (it == r.Classes.end())
            throw EROInterfaceNotSupported(QStringLiteral("No proxy class is registered for interface %1")
                                               .arg(AInterfaceID.toString(QUuid::WithBraces)));
        // The factory is copied so it stays callable even if another thread unregisters the class
        // once the lock is released.
        factory = it->Factory;
    }
    // Made outside the lock: a factory may be slow or ask the registry itself.
    return factory(AMessage, AChannel);
}

} // namespace remoting
