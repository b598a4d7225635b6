// The bounds on an encoded where tree from outside: size, node count, depth and the memory
// its nodes take. Input over a bound is refused before nodes are built, which this binary
// checks by counting what operator new hands out while decoding.

#include "platform/dataaccess/DAWhereText.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocatedBytes{0};
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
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

using namespace da;

namespace {

std::string Std(const QString& s)
{
    return s.toStdString();
}

QByteArray U32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

const QByteArray kHeader("W\x01", 2);
const QByteArray kNull("\x02", 1);

// A in (null, null, ...): 3 + items nodes.
QByteArray InNulls(int items)
{
    QByteArray b = kHeader;
    b += QByteArray("\x06\x0a", 2);                     // binary, in
    b += QByteArray("\x00", 1) + U32(0) + U32(1) + 'A'; // field A
    b += '\x04' + U32(quint32(items));                  // list
    b += QByteArray(items, '\x02');
    return b;
}

// not not ... null: as deep as nots + 1.
QByteArray NotChain(int nots)
{
    QByteArray b = kHeader;
    for (int i = 0; i < nots; ++i)
        b += QByteArray("\x05\x00", 2);
    return b + kNull;
}

// A text constant making the whole encoding exactly total bytes.
QByteArray TextOfSize(int total)
{
    const int text = total - 2 - 7;
    QByteArray b = kHeader;
    b += QByteArray("\x01\x01\x05", 3) + U32(quint32(text));
    return b + QByteArray(text, 'x');
}

// A list of "null is null": two nodes for every two bytes.
QByteArray ListOfIsNull(int items)
{
    QByteArray b = kHeader + '\x04' + U32(quint32(items));
    for (int i = 0; i < items; ++i)
        b += QByteArray("\x08\x02", 2);
    return b;
}

struct TDecoded
{
    QString error; // empty: accepted
    std::size_t allocated = 0;
    int depth = 0;
};

TDecoded Decode(const QByteArray& bytes)
{
    TDecoded out;
    g_allocatedBytes = 0;
    g_counting = true;
    try {
        const TDAWhereExpressionPtr e = DecodeWhere(bytes);
        g_counting = false;
        out.depth = WhereDepth(e);
    } catch (const EDAWhereError& e) {
        g_counting = false;
        out.error = e.Message();
    }
    out.allocated = g_allocatedBytes;
    return out;
}

TEST(WhereTreeBounds, TreesOverABoundAreRefusedBeforeNodesAreBuilt)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    const Case cases[] = {
        {"nodes", InNulls(WhereMaxNodes - 2), QStringLiteral("条件节点过多(最多 %1 个)").arg(WhereMaxNodes)},
        {"a few million empty nodes", InNulls(4'000'000),
         QStringLiteral("条件数据过大: %1 字节(最多 %2 字节)")
             .arg(InNulls(4'000'000).size())
             .arg(WhereTreeMaxBytes)},
        {"depth", NotChain(WhereMaxDepth), QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth)},
        {"size", TextOfSize(WhereTreeMaxBytes + 1),
         QStringLiteral("条件数据过大: %1 字节(最多 %2 字节)")
             .arg(WhereTreeMaxBytes + 1)
             .arg(WhereTreeMaxBytes)},
        {"memory", ListOfIsNull(100'000),
         QStringLiteral("条件数据展开后过大: 超过 %1 字节(收到 %2 字节)")
             .arg(WhereTreeMemoryBudget(ListOfIsNull(100'000).size()))
             .arg(ListOfIsNull(100'000).size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDecoded d = Decode(c.bytes);
        EXPECT_EQ(Std(d.error), Std(c.error));
        // Whatever the input's size, refusing it builds no nodes.
        EXPECT_LT(d.allocated, std::size_t(64) * 1024);
    }
}

TEST(WhereTreeBounds, TreesAtTheBoundsAreAccepted)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int depth;
    };
    const Case cases[] = {
        {"nodes", InNulls(WhereMaxNodes - 3), 3},
        {"depth", NotChain(WhereMaxDepth - 1), WhereMaxDepth},
        {"size", TextOfSize(WhereTreeMaxBytes), 1},
        {"memory within the budget", ListOfIsNull(5'000), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDecoded d = Decode(c.bytes);
        EXPECT_TRUE(d.error.isEmpty()) << Std(d.error);
        EXPECT_EQ(d.depth, c.depth);
        // The estimate the budget is checked against covers what the nodes really take.
        EXPECT_LE(d.allocated, WhereTreeMemoryBudget(c.bytes.size()));
    }
}

TEST(WhereTreeBounds, TreesOfOneRequestShareItsNodeBudget)
{
    // Taken in turn from one budget of 1,000 nodes, refused ones taking nothing.
    struct Step
    {
        int nodes;
        int left;      // the budget afterwards
        QString error; // empty: accepted
    };
    const Step steps[] = {
        {600, 400, {}},
        {401, 400, QStringLiteral("条件节点过多(最多 400 个)")},
        {400, 0, {}},
        {3, 0, QStringLiteral("条件节点过多(最多 0 个)")},
    };
    int budget = 1000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.nodes);
        const QByteArray bytes = InNulls(step.nodes - 3);
        g_allocatedBytes = 0;
        g_counting = true;
        QString error;
        int nodes = 0;
        try {
            nodes = WhereNodeCount(DecodeWhere(bytes, budget));
        } catch (const EDAWhereError& e) {
            error = e.Message();
        }
        g_counting = false;
        EXPECT_EQ(Std(error), Std(step.error));
        EXPECT_EQ(budget, step.left);
        if (error.isEmpty())
            EXPECT_EQ(nodes, step.nodes);
        else
            EXPECT_LT(g_allocatedBytes.load(), std::size_t(64) * 1024);
    }
}

TEST(WhereTreeBounds, NodeBudgetFollowsTheDecodedSizeBudget)
{
    const struct
    {
        qint64 decodedBytes;
        int nodes;
    } cases[] = {
        {qint64(64) << 20, 65'536},         {qint64(1) << 20, WhereMinNodeBudget}, {0, WhereMinNodeBudget},
        {qint64(256) << 20, WhereMaxNodes}, {qint64(4) << 30, WhereMaxNodes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhereNodeBudget(c.decodedBytes), c.nodes) << c.decodedBytes;
}

TEST(WhereTreeBounds, TextWithMoreWordsThanNodesLeftIsRefusedBeforeParsing)
{
    // "ItemID in (1, 2, 3)" is nine words and six nodes.
    const QString text = QStringLiteral("ItemID in (1, 2, 3)");
    const struct
    {
        int maxNodes;
        QString error;
    } cases[] = {
        {9, {}},
        {8, QStringLiteral("条件文本过长: 9 个词(最多 8 个)")},
        {0, QStringLiteral("条件文本过长: 9 个词(最多 0 个)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxNodes);
        QString error;
        try {
            EXPECT_EQ(WhereNodeCount(ParseWhereText(text, c.maxNodes)), 6);
        } catch (const EDAWhereError& e) {
            error = e.Message();
        }
        EXPECT_EQ(Std(error), Std(c.error));
    }
}

TEST(WhereTreeBounds, EncodingRefusesWhatDecodingWould)
{
    using E = TDAWhereExpression;
    std::vector<TDAWhereExpressionPtr> items(std::size_t(WhereMaxNodes), E::NewNull());
    const auto tooMany = E::NewBinary(TDABinaryOperator::dboIn, E::NewField({}, QStringLiteral("A")),
                                      E::NewList(std::move(items)));
    try {
        EncodeWhere(tooMany);
        ADD_FAILURE() << "a tree over the node bound encoded";
    } catch (const EDAWhereError& e) {
        EXPECT_EQ(Std(e.Message()), Std(QStringLiteral("条件节点过多(最多 %1 个)").arg(WhereMaxNodes)));
    }
    // Every text the grammar takes still travels as a tree: the longest list of nulls.
    QString text = QStringLiteral("A in (null");
    while (text.size() + 6 < WhereTextMaxLength)
        text += QStringLiteral(",null");
    text += u')';
    const auto parsed = ParseWhereText(text);
    EXPECT_TRUE(SameWhere(DecodeWhere(EncodeWhere(parsed)), parsed));
}

} // namespace
