#pragma once
// Typed access to remote services. Every service interface derives from IROInterface and has an
// identity (a GUID); a proxy class implementing it is registered under that identity with a
// factory that makes a proxy on a message and a channel. A TRORemoteService asked for an
// interface makes the registered proxy on its own message and channel (RemoteService.h).
//
// The registry is process-wide and safe to use from several threads. Registering an identity
// twice raises EROProxyRegistryError; asking for an identity nobody registered raises
// EROInterfaceNotSupported.

#include "platform/remoting/Errors.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace remoting {

class TROMessage;
class TROTransportChannel;

RTL_DECLARE_EXCEPTION(EROProxyRegistryError, EROException)
RTL_DECLARE_EXCEPTION(EROInterfaceNotSupported, EROException)

// The root of every service interface. A proxy lives as long as its last shared reference.
class IROInterface
{
public:
    virtual ~IROInterface() = default;
};

// Makes a proxy on the message and channel (neither owned; both outlive the proxy's calls).
using TROProxyFactory = std::function<std::shared_ptr<IROInterface>(TROMessage*, TROTransportChannel*)>;

// Raises EROProxyRegistryError when AInterfaceID is already registered or the factory is empty.
void RegisterProxyClass(const QUuid& AInterfaceID, const QString& AInterfaceName, TROProxyFactory AFactory);
// Removes the registration; false when there was none.
bool UnregisterProxyClass(const QUuid& AInterfaceID);
bool IsProxyClassRegistered(const QUuid& AInterfaceID);
// The registered identities in the order they were registered.
QList<QUuid> RegisteredProxyClasses();
// The registered interface name ("IOzyService_System"); empty when not registered.
QString RegisteredInterfaceName(const QUuid& AInterfaceID);
// Makes the proxy registered for the identity; EROInterfaceNotSupported when none is.
std::shared_ptr<IROInterface> CreateProxy(const QUuid& AInterfaceID, TROMessage* AMessage,
                                          TROTransportChannel* AChannel);

// Registers a proxy class P (constructible from message and channel) for interface I, which
// names its identity as I::IID.
template <class I, class P> void RegisterProxyClass(const QString& AInterfaceName)
{
    RegisterProxyClass(I::IID, AInterfaceName, [](TROMessage* m, TROTransportChannel* c) {
        return std::shared_ptr<IROInterface>(std::static_pointer_cast<I>(std::make_shared<P>(m, c)));
    });
}

} // namespace remoting
