// What a request may cost the server: the decoding budget, counted before anything is allocated,
// a smaller budget without a session, failures that never escape the worker, and "login needed"
// answered from the header alone.
#include "platform/remoting/Codec.h"
#include "tests/platform/remoting/TestServer.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace remoting;
using namespace remotingtest;

namespace {

// Heap bytes asked for on this thread while counting is on: the decoder's real allocations.
thread_local bool t_counting = false;
thread_local qint64 t_allocated = 0;

struct AllocationCounter
{
    AllocationCounter()
    {
        t_allocated = 0;
        t_counting = true;
    }
    ~AllocationCounter() { t_counting = false; }
    qint64 Bytes() const { return t_allocated; }
};

QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray str(const QByteArray& s)
{
    return u32(quint32(s.size())) + s;
}

// A request of one parameter whose value is `value` (tagged bytes), built by hand so that the
// test does not need the objects it is about to refuse.
QByteArray requestWith(const QByteArray& method, quint8 dataType, const QByteArray& typeName,
                       const QByteArray& value, const QByteArray& session = {})
{
    QByteArray m("\x01\x01", 2);
    m += char(session.size());
    m += session;
    m += str("OzyLibrary") + str("Test") + str(method) + u32(1);
    m += str("Items") + char(dataType) + char(fIn) + str(typeName) + value;
    return m;
}

// `count` one-byte Empty elements: the cheapest way to ask for many objects.
QByteArray emptyElements(quint32 count)
{
    return QByteArray(qsizetype(count), '\0');
}

} // namespace

void* operator new(std::size_t size)
{
    if (t_counting)
        t_allocated += qint64(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(RemotingDecodeBudget, AmplifyingArraysAreRefusedBeforeTheyAreAllocated)
{
    constexpr quint32 elements = 500'000; // 0.5 MB on the wire, 16 MB and more as objects
    struct Case
    {
        const char* what;
        quint8 dataType;
        QByteArray typeName;
        QByteArray value;
    };
    const QList<Case> cases = {
        {"string array of Empty", rtArray, "StringArray",
         QByteArray("\x0e", 1) + str("StringArray") + u32(elements) + emptyElements(elements)},
        {"variant array of Empty",
         rtVariant,
         {},
         QByteArray("\x0c", 1) + u32(elements) + emptyElements(elements)},
        {"struct array of Empty", rtArray, "DataParameterArray",
         QByteArray("\x0e", 1) + str("DataParameterArray") + u32(elements) + emptyElements(elements)},
    };
    DecodeLimits limits;
    limits.MaxDecodedSize = 2 * 1024 * 1024;
    qint64 charged = 0;
    limits.OnAllocate = [&](qint64 n) { charged += n; };
    for (const Case& c : cases) {
        const QByteArray bytes = requestWith("Echo", c.dataType, c.typeName, c.value);
        charged = 0;
        qint64 allocated = 0;
        try {
            AllocationCounter counter;
            try {
                DecodeRequest(bytes, limits);
                ADD_FAILURE() << c.what << ": decoded";
            } catch (const EROProtocolError& e) {
                allocated = counter.Bytes();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("too large"))) << c.what;
            }
        } catch (...) {
            ADD_FAILURE() << c.what << ": another error";
        }
        // Refused on the count: the element list was never made.
        EXPECT_LT(charged, 4096) << c.what;
        EXPECT_LT(allocated, 64 * 1024) << c.what;
    }

    // The same request within a budget that fits decodes, and the budget did not undercount
    // what it made.
    DecodeLimits roomy;
    roomy.MaxDecodedSize = 1024 * 1024 * 1024;
    roomy.OnAllocate = [&](qint64 n) { charged += n; };
    for (const Case& c : cases) {
        const QByteArray bytes = requestWith("Echo", c.dataType, c.typeName, c.value);
        charged = 0;
        qint64 allocated = 0;
        {
            AllocationCounter counter;
            const Request r = DecodeRequest(bytes, roomy);
            allocated = counter.Bytes();
            EXPECT_EQ(r.Params.value(0).Value.toList().size(), qsizetype(elements)) << c.what;
        }
        EXPECT_GE(charged, allocated) << c.what;
    }
}

TEST(RemotingDecodeBudget, StringsAndBinariesCountTheirMemory)
{
    DecodeLimits limits;
    limits.MaxDecodedSize = 1024 * 1024;
    // 600,000 UTF-8 bytes take 1.2 MB as a string, but 600,000 bytes as a binary.
    const QByteArray text(600000, 'a');
    const QByteArray asString = requestWith("Echo", rtString, {}, QByteArray("\x09", 1) + str(text));
    const QByteArray asBinary = requestWith("Echo", rtBinary, {}, QByteArray("\x0a", 1) + str(text));
    EXPECT_THROW(DecodeRequest(asString, limits), EROProtocolError);
    EXPECT_EQ(DecodeRequest(asBinary, limits).Params.value(0).Value.toByteArray(), text);
}

namespace {

// A server with a login that makes a session and a method that needs one.
struct SessionServer : TestServer
{
    explicit SessionServer(ServerOptions options = {}) : TestServer(options)
    {
        dispatcher.Register(QStringLiteral("Test"), QStringLiteral("Login"),
                            [this](CallContext& ctx) {
                                ++logins;
                                ctx.CreateSession();
                            },
                            {false, {}});
        dispatcher.Register(QStringLiteral("Test"), QStringLiteral("Count"), [this](CallContext& ctx) {
            ++counts;
            ctx.SetResult(int(ctx.Param(QStringLiteral("Items")).toList().size()));
        });
    }
    std::atomic<int> logins{0};
    std::atomic<int> counts{0};
};

ParamList countOf(const QStringList& items)
{
    return {{QStringLiteral("Items"), rtArray, fIn, items, QStringLiteral("StringArray")},
            {QStringLiteral("Result"), rtInteger, fResult, QVariant(), {}}};
}

} // namespace

TEST(RemotingDecodeBudget, WithoutASessionTheBudgetIsSmallAndLoginNeededSkipsTheBody)
{
    ServerOptions options;
    options.Limits.MaxDecodedSizeWithoutSession = 64 * 1024;
    std::atomic<qint64> charged{0};
    options.Limits.OnAllocate = [&](qint64 n) { charged += n; };
    SessionServer server(options);
    Client client(server.url(QStringLiteral("supertcp")));
    int handlerCalls = 0;
    client.channel->OnLoginNeeded = [&](TROTransportChannel*, const rtl::Exception&, bool& retry) {
        ++handlerCalls;
        client.service.Call(QStringLiteral("Login"), {});
        retry = true;
    };
    // 100,000 strings: far above the budget of a client without a session.
    QStringList items;
    for (int i = 0; i < 100000; ++i)
        items.append(QStringLiteral("item %1").arg(i));

    // No session: a method that needs none refuses the request by its budget...
    try {
        client.echo({{QStringLiteral("Items"), rtArray, fIn, items, QStringLiteral("StringArray")}});
        ADD_FAILURE() << "a large request without a session was decoded";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EROProtocolError"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("too large"))) << e.what();
    }
    EXPECT_EQ(server.echoCalls, 0);

    // ...and one that needs a session is answered "login needed" from its header: the client
    // logs in, repeats once, and the repeat (with a session) has the full budget.
    charged = 0;
    EXPECT_EQ(client.service.Call(QStringLiteral("Count"), countOf(items)).Params.value(0).Value,
              QVariant(100000));
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(server.counts, 1);

    // The session expires: the large request is again answered from its header and repeated.
    server.sessions.SetClock([] { return SessionStore::Clock::now() + std::chrono::hours(24); });
    const qint64 before = charged;
    int loginNeededCharges = -1;
    client.channel->OnLoginNeeded = [&](TROTransportChannel*, const rtl::Exception&, bool& retry) {
        ++handlerCalls;
        loginNeededCharges = int(charged - before); // what the refused request cost
        server.sessions.SetClock({});
        client.service.Call(QStringLiteral("Login"), {});
        retry = true;
    };
    EXPECT_EQ(client.service.Call(QStringLiteral("Count"), countOf(items)).Params.value(0).Value,
              QVariant(100000));
    EXPECT_EQ(handlerCalls, 2);
    EXPECT_EQ(server.counts, 2);
    // Only the header's few strings were decoded, never the 100,000 items.
    EXPECT_GE(loginNeededCharges, 0);
    EXPECT_LT(loginNeededCharges, 1024);
}

TEST(RemotingDecodeBudget, AFailingAllocationIsAnsweredAndTheNextRequestServed)
{
    ServerOptions options;
    std::atomic<bool> failNext{false};
    options.Limits.OnAllocate = [&](qint64) {
        if (failNext.exchange(false))
            throw std::bad_alloc();
    };
    TestServer server(options);
    for (const char* scheme : {"supertcp", "http"}) {
        Client client(server.url(QString::fromLatin1(scheme)));
        const ParamList params = {{QStringLiteral("x"), rtString, fIn, QStringLiteral("abc"), {}}};
        failNext = true;
        try {
            client.echo(params);
            ADD_FAILURE() << scheme << ": no error";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.ClassName(), QStringLiteral("EOutOfMemory")) << scheme;
        }
        // The same connection goes on.
        const Reply reply = client.echo(params);
        ASSERT_EQ(reply.Params.value(0).Name, QStringLiteral("x_back")) << scheme;
        EXPECT_EQ(reply.Params.value(0).Value, QVariant(QStringLiteral("abc"))) << scheme;
    }
    EXPECT_TRUE(server.server->IsRunning());
}
