// The SOAP registries: order kept, actions from the pattern, options, refusals of a second or
// nameless registration, and removal.

#include "platform/soap/InvokeRegistry.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace soap;

// Covers registration order, SOAP actions from a default pattern, invoke options, refusal of
// invalid registrations, and removal.
TEST(InvokeRegistry, KeepsOrderFormsActionsAndRefusesDuplicates)
{
    TInvokableClassRegistry reg;
    // IB is registered first, with one operation Run that takes a WideString parameter; IA follows
    // with none. Interfaces() lists them in that order, not sorted.
    reg.RegisterInterface(
        QStringLiteral("IB"), QStringLiteral("urn:x"), QStringLiteral("UTF-8"),
        {{QStringLiteral("Run"), {{QStringLiteral("a"), QStringLiteral("WideString")}}, {}}});
    reg.RegisterInterface(QStringLiteral("IA"), QStringLiteral("urn:x"), QStringLiteral("UTF-8"), {});
    ASSERT_EQ(reg.Interfaces().size(), 2u);
    EXPECT_EQ(reg.Interfaces()[0].Name, QStringLiteral("IB"));
    EXPECT_EQ(reg.Interfaces()[1].Name, QStringLiteral("IA"));

    // The pattern is registered under "ib" and still applies to IB, so the name is matched without
    // regard to case. "%operationName%" is replaced, so Run gives "urn:xIB/Run".
    reg.RegisterDefaultSOAPAction(QStringLiteral("ib"), QStringLiteral("urn:xIB/%operationName%"));
    reg.RegisterInvokeOptions(QStringLiteral("IB"), ioDocument | ioLiteral);
    const TInterfaceEntry* b = reg.Find(QStringLiteral("IB"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->SOAPAction(QStringLiteral("Run")), QStringLiteral("urn:xIB/Run"));
    EXPECT_TRUE(b->IsDocumentStyle());
    EXPECT_EQ(b->Options, unsigned(ioDocument | ioLiteral));
    // IA got neither a pattern nor options, so its action is empty and it is not document style.
    EXPECT_TRUE(reg.Find(QStringLiteral("IA"))->SOAPAction(QStringLiteral("Run")).isEmpty());
    EXPECT_FALSE(reg.Find(QStringLiteral("IA"))->IsDocumentStyle());

    struct Bad
    {
        const char* Name;
        const char* Namespace;
        std::vector<TOperationInfo> Operations;
    };
    // The rejected rows are: IA again under another namespace, an empty name, an empty namespace,
    // and two operations that differ only in case.
    const Bad bad[] = {
        {"IA", "urn:y", {}},
        {"", "urn:x", {}},
        {"IC", "", {}},
        {"ID", "urn:x", {{QStringLiteral("Go"), {}, {}}, {QStringLiteral("go"), {}, {}}}},
    };
    for (const Bad& b : bad)
        EXPECT_THROW(reg.RegisterInterface(QString::fromLatin1(b.Name), QString::fromLatin1(b.Namespace),
                                           QStringLiteral("UTF-8"), b.Operations),
                     rtl::Exception)
            << b.Name;
    // Options and actions for an unregistered interface raise. The count staying 2 shows that the
    // failed registrations added nothing.
    EXPECT_THROW(reg.RegisterInvokeOptions(QStringLiteral("INone"), ioDocument), rtl::Exception);
    EXPECT_THROW(reg.RegisterDefaultSOAPAction(QStringLiteral("INone"), QStringLiteral("x")), rtl::Exception);
    EXPECT_EQ(reg.Interfaces().size(), 2u);

    reg.UnRegisterInterface(QStringLiteral("IB"));
    ASSERT_EQ(reg.Interfaces().size(), 1u);
    EXPECT_EQ(reg.Find(QStringLiteral("IB")), nullptr);
}

TEST(RemotableRegistry, KeepsOrderPerNamespace)
{
    TRemotableClassRegistry reg;
    reg.RegisterXSClass(QStringLiteral("B"), QStringLiteral("urn:x"),
                        {{QStringLiteral("id"), QStringLiteral("WideString")}});
    reg.RegisterXSClass(QStringLiteral("A"), QStringLiteral("urn:x"));
    // The same name may appear in another namespace. "a" in urn:x is later refused as a duplicate
    // of A, matched without regard to case.
    reg.RegisterXSClass(QStringLiteral("A"), QStringLiteral("urn:y"));
    ASSERT_EQ(reg.Classes().size(), 3u);
    EXPECT_EQ(reg.Classes()[0].Name, QStringLiteral("B"));
    EXPECT_EQ(reg.Classes()[0].Members.size(), 1u);
    EXPECT_THROW(reg.RegisterXSClass(QStringLiteral("a"), QStringLiteral("urn:x")), rtl::Exception);
    EXPECT_THROW(reg.RegisterXSClass(QString(), QStringLiteral("urn:x")), rtl::Exception);
    // Removal is by name and namespace, so A in urn:y remains.
    reg.UnRegisterXSClass(QStringLiteral("A"), QStringLiteral("urn:x"));
    EXPECT_EQ(reg.Find(QStringLiteral("A"), QStringLiteral("urn:x")), nullptr);
    EXPECT_NE(reg.Find(QStringLiteral("A"), QStringLiteral("urn:y")), nullptr);
}
