#pragma once
// Server side: routes (service, method) to registered handlers.
//
// A handler reads its inputs by name from the CallContext and sets its outputs; any exception
// it throws goes back to the client as an exception reply with the class name and message
// (rtl::Exception keeps its class name; other std::exceptions travel as "Exception").
// Unknown services and methods, missing inputs and inputs of the wrong type answer with an
// exception. A method registered with RequiresSession answers "login needed" to a call that
// holds no live session. Handlers run on the server's worker threads, several at once.

#include "platform/remoting/Codec.h"
#include "platform/remoting/Message.h"
#include "platform/remoting/SessionStore.h"

#include <QHostAddress>
#include <QReadWriteLock>

#include <functional>
#include <memory>
#include <optional>

namespace remoting {

// Where a call came from.
struct PeerInfo
{
    QHostAddress Address; // null for the in-process channel
    bool Secure = false;  // arrived over TLS
    bool InProcess = false;
    bool IsLocal() const { return InProcess || Address.isLoopback(); }
};

class CallContext
{
public:
    CallContext(const Request& request, const PeerInfo& peer, SessionStore& sessions, SessionPtr session);

    const Request& GetRequest() const { return m_request; }
    const PeerInfo& Peer() const { return m_peer; }
    SessionStore& Sessions() { return m_sessions; }

    // Inputs (in and in-out parameters) by name, ASCII case ignored. Param() raises
    // EROUnknownParam when the call lacks it; the typed readers convert with the variant rules
    // (EVariantTypeCastError when the value does not convert).
    bool HasParam(const QString& name) const;
    const rtl::Variant& Param(const QString& name) const;
    QString ParamString(const QString& name) const;
    int ParamInt(const QString& name) const;
    qint64 ParamInt64(const QString& name) const;
    bool ParamBool(const QString& name) const;

    // Outputs. SetOut names an out or in-out parameter; SetResult the result ("Result").
    // The type defaults to the type the request declared for that name (rtVariant otherwise).
    void SetOut(const QString& name, const rtl::Variant& value, std::optional<TRODataType> type = {},
                const QString& typeName = {});
    void SetResult(const rtl::Variant& value, std::optional<TRODataType> type = {},
                   const QString& typeName = {});

    // The caller's session: nullptr when the call holds none (or it expired).
    SessionPtr Session() const { return m_session; }
    QByteArray SessionId() const { return m_session ? m_session->Id() : QByteArray(); }
    // Starts a new session for this client (ending the one it held); the reply hands the id over.
    SessionPtr CreateSession();
    // Ends the caller's session; the reply tells the client it holds none.
    void EndSession();

    // Used by the dispatcher to build the reply.
    Reply TakeReply();

private:
    const Request& m_request;
    PeerInfo m_peer;
    SessionStore& m_sessions;
    SessionPtr m_session;
    ParamList m_outputs;
};

using Handler = std::function<void(CallContext&)>;

// Declared inputs are checked before the handler runs: each must be present with its data
// type (Empty and Null pass). Undeclared extra inputs are allowed.
struct InputDef
{
    QString Name;
    TRODataType DataType = rtVariant;
    QString TypeName;
};

struct MethodOptions
{
    bool RequiresSession = true;
    QList<InputDef> Inputs;
    // May wait long for a scarce resource (a password hash slot): the server runs such calls
    // on their own workers so that they never hold up the other calls.
    bool Slow = false;
};

class Dispatcher
{
public:
    explicit Dispatcher(SessionStore& sessions);

    // Service and method names are matched ignoring ASCII case. Registering again replaces.
    void Register(const QString& service, const QString& method, Handler handler, MethodOptions options = {});
    bool IsRegistered(const QString& service, const QString& method) const;
    bool RequiresSession(const QString& service, const QString& method) const;

private:
    struct Entry;

public:
    // What the server needs to know of an encoded request before it runs: whether it calls a
    // method registered Slow, and the session it holds (a busy answer hands it back unchanged).
    // Undecodable bytes give an empty head. The rest is for Process: the header decoded once and
    // the method it names (none: not registered when peeked).
    struct CallHead
    {
        bool Slow = false;
        QByteArray SessionId;
        bool Decoded = false;
        Request Header;
        std::shared_ptr<const Entry> Method;
    };
    CallHead PeekCall(const QByteArray& requestBytes, const DecodeLimits& limits = {}) const;

    // Runs one call; never throws (failures become exception replies).
    Reply Dispatch(const Request& request, const PeerInfo& peer);
    // Decodes, dispatches and encodes; never throws. Undecodable bytes, a request above its
    // decoding budget (limits.MaxDecodedSizeWithoutSession when it holds no live session) and
    // any failure on the way, running out of memory included, get an exception reply. A call
    // that needs a session and holds none is answered "login needed" from its header alone.
    QByteArray Process(const QByteArray& requestBytes, const PeerInfo& peer, const DecodeLimits& limits = {});
    // The same for bytes that PeekCall looked at with the same limits: their header is not
    // decoded again (nor charged to limits.OnAllocate again).
    QByteArray Process(const QByteArray& requestBytes, CallHead head, const PeerInfo& peer,
                       const DecodeLimits& limits = {});

    SessionStore& Sessions() { return m_sessions; }

private:
    struct Entry
    {
        Handler handler;
        MethodOptions options;
    };
    using EntryPtr = std::shared_ptr<const Entry>;
    EntryPtr find(const QString& service, const QString& method) const;
    // `entry`: the method the request names when already looked up.
    Reply dispatchWith(const Request& request, const PeerInfo& peer, SessionPtr session, EntryPtr entry = {});
    Reply decodeAndDispatch(const QByteArray& requestBytes, Request head, EntryPtr entry,
                            const PeerInfo& peer, const DecodeLimits& limits);
    SessionStore& m_sessions;
    mutable QReadWriteLock m_lock;
    QHash<QString, EntryPtr> m_methods; // key: lower(service) + '.' + lower(method)
};

} // namespace remoting
