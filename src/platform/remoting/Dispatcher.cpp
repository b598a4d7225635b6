/*
 * Routes requests to handlers stored in a table keyed by lower-case service and method, under a
 * read-write lock so calls can look up while registrations replace. Process decodes the request
 * header and looks the method up. decodeAndDispatch then resolves the session once, picks the
 * decoding budget from it and decodes the parameters. dispatchWith checks the session requirement
 * and the declared inputs, runs the handler with a CallContext and builds the reply from its
 * outputs. PeekCall decodes a header ahead of time for the second Process overload, and
 * processSafely turns every exception, encoding failures included, into reply bytes.
 */
#include "platform/remoting/Dispatcher.h"

#include "platform/remoting/Errors.h"

namespace remoting {

namespace {

// Uses QString::toLower's full Unicode rules; Register always keys through this, so lookupKey must
// produce the same string.
QString methodKey(const QString& service, const QString& method)
{
    return service.toLower() + QLatin1Char('.') + method.toLower();
}

// methodKey in a buffer of the calling thread: a look-up of ASCII names allocates nothing.
const QString& lookupKey(const QString& service, const QString& method)
{
    // One reused buffer per thread: after the first call resize(0) keeps its capacity, so ASCII
    // look-ups allocate nothing. The returned reference is overwritten by this thread's next call.
    thread_local QString key;
    key.resize(0);
    key.append(service).append(QLatin1Char('.')).append(method);
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        // Any non-ASCII character leaves the fast path and rebuilds the whole key with methodKey,
        // so such names fold exactly as they did at registration.
        if (u >= 0x80) {
            key = methodKey(service, method); // the full case rules
            break;
        }
        // ASCII-only folding: "GetData" becomes "getdata", the same as toLower gives at
        // registration.
        if (u >= 'A' && u <= 'Z')
            c = QChar(char16_t(u + ('a' - 'A')));
    }
    return key;
}

// Linear scan that returns the first match. With inputsOnly, out and result parameters are
// skipped, so a handler reads only values the client sent.
const Param* findParam(const ParamList& params, const QString& name, bool inputsOnly)
{
    for (const Param& p : params) {
        if (inputsOnly && p.Flag != fIn && p.Flag != fInOut)
            continue;
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

Reply exceptionReply(const QString& cls, const QString& message)
{
    Reply r;
    r.Kind = ReplyKind::Exception;
    r.ExceptionClass = cls;
    r.Message = message;
    return r;
}

bool typeMatches(const Param& p, const InputDef& def)
{
    // Empty (invalid) and null values pass every declared type, so a client may leave a declared
    // input unset.
    if (!p.Value.isValid() || p.Value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return true;
    auto textual = [](TRODataType t) {
        return t == rtString || t == rtWidestring || t == rtUTF8String || t == rtXML;
    };
    if (def.DataType == rtVariant)
        return true;
    // Any text type satisfies any other: a declared rtString accepts an rtUTF8String value.
    if (textual(def.DataType))
        return textual(p.DataType);
    // Complex types must also carry the same type name, compared with case.
    if (IsComplexDataType(def.DataType))
        return IsComplexDataType(p.DataType) && p.TypeName == def.TypeName;
    return p.DataType == def.DataType;
}

// Encoded once at start-up: the answer when not even a short exception reply can be built.
QByteArray fallbackReply()
{
    // The static is built on the first call, and each return shares its bytes rather than
    // allocating new ones.
    static const QByteArray bytes =
        EncodeReply(exceptionReply(QStringLiteral("EOutOfMemory"), QStringLiteral("Server out of memory")));
    return bytes;
}

} // namespace

CallContext::CallContext(const Request& request, const PeerInfo& peer, SessionStore& sessions,
                         SessionPtr session)
    : m_request(request), m_peer(peer), m_sessions(sessions), m_session(std::move(session))
{
}

bool CallContext::HasParam(const QString& name) const
{
    return findParam(m_request.Params, name, true) != nullptr;
}

const rtl::Variant& CallContext::Param(const QString& name) const
{
    const remoting::Param* p = findParam(m_request.Params, name, true);
    if (!p)
        throw EROUnknownParam(QStringLiteral("Parameter \"%1\" not found").arg(name));
    return p->Value;
}

QString CallContext::ParamString(const QString& name) const
{
    return rtl::VarToStr(Param(name));
}
int CallContext::ParamInt(const QString& name) const
{
    return rtl::VarToInt(Param(name));
}
qint64 CallContext::ParamInt64(const QString& name) const
{
    return rtl::VarToInt64(Param(name));
}
bool CallContext::ParamBool(const QString& name) const
{
    return rtl::VarToBool(Param(name));
}

void CallContext::SetOut(const QString& name, const rtl::Variant& value, std::optional<TRODataType> type,
                         const QString& typeName)
{
    // Looks among all parameters, not only inputs, so the output takes the type and flag the
    // request declared for that name.
    const remoting::Param* declared = findParam(m_request.Params, name, false);
    remoting::Param out;
    out.Name = declared ? declared->Name : name;
    // An explicit type wins, then the declared type, then rtVariant; for a name the request
    // declared as an in-out string, SetOut(name, v) sends a string-typed in-out parameter.
    out.DataType = type ? *type : declared ? declared->DataType : rtVariant;
    // The declared type name is reused only when no explicit type is given, so changing the type
    // does not keep a complex type name that no longer fits.
    out.TypeName = !typeName.isEmpty() ? typeName : (declared && !type) ? declared->TypeName : QString();
    // An input-only declaration yields fOut, while in-out and result flags are kept.
    out.Flag = declared && declared->Flag != fIn ? declared->Flag : fOut;
    out.Value = value;
    // Setting the same name again, in any case, replaces the earlier value instead of sending two.
    for (remoting::Param& p : m_outputs) {
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) {
            p = out;
            return;
        }
    }
    m_outputs.append(out);
}

void CallContext::SetResult(const rtl::Variant& value, std::optional<TRODataType> type,
                            const QString& typeName)
{
    // The request's own result parameter name is used when it declares one; otherwise "Result".
    QString name = QStringLiteral("Result");
    for (const remoting::Param& p : m_request.Params)
        if (p.Flag == fResult) {
            name = p.Name;
            break;
        }
    SetOut(name, value, type, typeName);
    // When nothing declared the name, SetOut gave it fOut; this loop marks it as the result.
    for (remoting::Param& p : m_outputs)
        if (p.Name == name)
            p.Flag = fResult;
}

SessionPtr CallContext::CreateSession()
{
    // The old session leaves the store before the new one is made, so the client never holds two.
    if (m_session)
        m_sessions.Remove(m_session->Id());
    m_session = m_sessions.Create();
    return m_session;
}

void CallContext::EndSession()
{
    if (m_session)
        m_sessions.Remove(m_session->Id());
    m_session.reset();
}

Reply CallContext::TakeReply()
{
    Reply reply;
    reply.Kind = ReplyKind::Result;
    reply.SessionId = SessionId();
    // Every out, in-out and result parameter of the request comes back, then other outputs.
    for (const remoting::Param& p : m_request.Params) {
        if (p.Flag == fIn)
            continue;
        // Matched outputs are removed, so what remains after the loop is only what the request did
        // not declare.
        auto it = std::find_if(m_outputs.begin(), m_outputs.end(), [&](const remoting::Param& o) {
            return o.Name.compare(p.Name, Qt::CaseInsensitive) == 0;
        });
        if (it != m_outputs.end()) {
            reply.Params.append(*it);
            m_outputs.erase(it);
        } else {
            // A declared out or result that the handler never set goes back empty; an in-out one
            // echoes the value the client sent.
            remoting::Param copy = p;
            if (p.Flag != fInOut)
                copy.Value = rtl::Variant();
            reply.Params.append(copy);
        }
    }
    reply.Params.append(m_outputs);
    m_outputs.clear();
    return reply;
}

Dispatcher::Dispatcher(SessionStore& sessions) : m_sessions(sessions) {}

void Dispatcher::Register(const QString& service, const QString& method, Handler handler,
                          MethodOptions options)
{
    // Entries are immutable and shared, so a call that already holds one keeps running it even if
    // Register replaces it meanwhile.
    auto entry = std::make_shared<const Entry>(Entry{std::move(handler), std::move(options)});
    QWriteLocker lock(&m_lock);
    m_methods.insert(methodKey(service, method), std::move(entry));
}

bool Dispatcher::IsRegistered(const QString& service, const QString& method) const
{
    return find(service, method) != nullptr;
}

Dispatcher::EntryPtr Dispatcher::find(const QString& service, const QString& method) const
{
    // The key is built before the lock is taken; it lives in this thread's buffer, which value()
    // reads before anything can reuse it.
    const QString& key = lookupKey(service, method);
    QReadLocker lock(&m_lock);
    return m_methods.value(key);
}

Reply Dispatcher::Dispatch(const Request& request, const PeerInfo& peer)
{
    SessionPtr session;
    try {
        // A store that keeps its sessions elsewhere may fail to reach them.
        if (!request.SessionId.isEmpty())
            session = m_sessions.Use(request.SessionId);
    } catch (const std::exception& e) {
        return exceptionReply(rtl::ExceptionClassName(e), rtl::ExceptionMessage(e));
    }
    return dispatchWith(request, peer, std::move(session));
}

Reply Dispatcher::dispatchWith(const Request& request, const PeerInfo& peer, SessionPtr session,
                               EntryPtr entry)
{
    // Every answer tells the client which session it holds, failures included.
    auto fail = [&](const QString& cls, const QString& message) {
        Reply r = exceptionReply(cls, message);
        if (session)
            r.SessionId = session->Id();
        return r;
    };

    // Callers that already looked the method up pass it in, which saves a second look-up under the
    // lock.
    if (!entry)
        entry = find(request.Service, request.Method);
    // Scanning keys for the service prefix tells an unknown method of a known service apart from
    // an unknown service. This is the only path that walks the whole table.
    if (!entry) {
        const QString prefix = request.Service.toLower() + QLatin1Char('.');
        QReadLocker lock(&m_lock);
        for (auto k = m_methods.keyBegin(); k != m_methods.keyEnd(); ++k)
            if (k->startsWith(prefix))
                return fail(
                    QStringLiteral("EROUnknownMethod"),
                    QStringLiteral("Unknown method %1 of service %2").arg(request.Method, request.Service));
        return fail(QStringLiteral("EROUnknownService"),
                    QStringLiteral("Unknown service %1").arg(request.Service));
    }

    // Answered before any input check, and with no session id, because the call holds none.
    if (entry->options.RequiresSession && !session) {
        Reply r;
        r.Kind = ReplyKind::LoginNeeded;
        r.Message = QStringLiteral("Session not found");
        return r;
    }

    // Inputs are checked in declaration order; the first failure ends the call before the handler
    // runs.
    for (const InputDef& def : entry->options.Inputs) {
        const Param* p = findParam(request.Params, def.Name, true);
        if (!p)
            return fail(QStringLiteral("EROUnknownParam"),
                        QStringLiteral("Parameter \"%1\" not found").arg(def.Name));
        if (!typeMatches(*p, def))
            return fail(QStringLiteral("EROProtocolError"),
                        QStringLiteral("Parameter \"%1\" must be of type %2")
                            .arg(def.Name, DataTypeName(def.DataType)));
    }

    // The context keeps a reference to the request, so it must not outlive this call.
    CallContext ctx(request, peer, m_sessions, session);
    try {
        entry->handler(ctx);
        // Values a handler set go where other server processes see them.
        if (const SessionPtr s = ctx.Session(); s && s->TakeChanged())
            m_sessions.Save(*s);
        return ctx.TakeReply();
    } catch (const std::exception& e) {
        Reply r = exceptionReply(rtl::ExceptionClassName(e), rtl::ExceptionMessage(e));
        // ctx.SessionId reflects a session the handler created or ended before throwing, not the
        // one the call began with.
        r.SessionId = ctx.SessionId();
        return r;
    } catch (...) {
        Reply r = exceptionReply(QStringLiteral("Exception"), QStringLiteral("Unknown server error"));
        r.SessionId = ctx.SessionId();
        return r;
    }
}

bool Dispatcher::RequiresSession(const QString& service, const QString& method) const
{
    const EntryPtr entry = find(service, method);
    return entry && entry->options.RequiresSession;
}

Dispatcher::CallHead Dispatcher::PeekCall(const QByteArray& requestBytes, const DecodeLimits& limits) const
{
    // Only the worker's decoding of the call is charged; this look at its header is not.
    DecodeLimits uncharged = limits;
    // Clearing OnAllocate keeps the peek from reaching a test's counter or an injected allocation
    // failure.
    uncharged.OnAllocate = {};
    CallHead head;
    try {
        head.Header = DecodeRequestHeader(requestBytes, uncharged);
    } catch (const std::exception&) {
        return {}; // the worker that runs it answers with the decoding failure
    }
    head.Decoded = true;
    head.SessionId = head.Header.SessionId;
    head.Method = find(head.Header.Service, head.Header.Method);
    // A method that was not registered at peek time is never treated as Slow.
    head.Slow = head.Method && head.Method->options.Slow;
    return head;
}

// The header decides how much the body may cost: only a live session earns the full budget,
// and a call that needs one is answered "login needed" without its body being decoded.
Reply Dispatcher::decodeAndDispatch(const QByteArray& requestBytes, Request head, EntryPtr entry,
                                    const PeerInfo& peer, const DecodeLimits& limits)
{
    // One look-up in the store per call: the session found here is the one the call runs with.
    SessionPtr session = head.SessionId.isEmpty() ? SessionPtr() : m_sessions.Use(head.SessionId);
    // A missing session id and an expired one both land here.
    if (!session) {
        if (entry && entry->options.RequiresSession) {
            Reply r;
            r.Kind = ReplyKind::LoginNeeded;
            r.Message = QStringLiteral("Session not found");
            return r;
        }
        DecodeLimits anonymous = limits;
        // The smaller of the two budgets: with the defaults, a login's parameters may take 1 MiB
        // of decoded values instead of 64 MiB.
        anonymous.MaxDecodedSize = std::min(limits.MaxDecodedSize, limits.MaxDecodedSizeWithoutSession);
        // Parameters are decoded only after the session check, so a call refused for lack of a
        // login costs no parameter decoding.
        DecodeRequestParams(requestBytes, head, anonymous);
        return dispatchWith(head, peer, nullptr, std::move(entry));
    }
    DecodeRequestParams(requestBytes, head, limits);
    return dispatchWith(head, peer, std::move(session), std::move(entry));
}

namespace {

// Nothing may escape: a worker that throws would end the whole server.
template <typename Run> QByteArray processSafely(Run&& run)
{
    Reply reply;
    try {
        reply = run();
    } catch (const std::exception& e) {
        reply = exceptionReply(rtl::ExceptionClassName(e), rtl::ExceptionMessage(e));
    } catch (...) {
        reply = exceptionReply(QStringLiteral("Exception"), QStringLiteral("Unknown server error"));
    }
    try {
        // Moving the reply lets EncodeReply take over a large Binary result instead of copying it.
        return EncodeReply(std::move(reply));
    } catch (const std::exception& e) {
        // An output the handler set that cannot travel, or no memory left for the reply.
        try {
            // A short exception reply is tried first; the prebuilt fallback is sent only if that
            // fails as well.
            return EncodeReply(exceptionReply(rtl::ExceptionClassName(e), rtl::ExceptionMessage(e)));
        } catch (...) {
            return fallbackReply();
        }
    } catch (...) {
        return fallbackReply();
    }
}

} // namespace

QByteArray Dispatcher::Process(const QByteArray& requestBytes, const PeerInfo& peer,
                               const DecodeLimits& limits)
{
    return processSafely([&] {
        // A header that does not decode throws here and becomes an exception reply through
        // processSafely.
        Request head = DecodeRequestHeader(requestBytes, limits);
        EntryPtr entry = find(head.Service, head.Method);
        return decodeAndDispatch(requestBytes, std::move(head), std::move(entry), peer, limits);
    });
}

QByteArray Dispatcher::Process(const QByteArray& requestBytes, CallHead head, const PeerInfo& peer,
                               const DecodeLimits& limits)
{
    // An undecoded head goes through the full path, so the client receives the actual decoding
    // error.
    if (!head.Decoded)
        return Process(requestBytes, peer, limits); // answers with the decoding failure
    return processSafely([&] {
        return decodeAndDispatch(requestBytes, std::move(head.Header), std::move(head.Method), peer, limits);
    });
}

} // namespace remoting
