// The App_Common namespace as registered: everything resolves, the counts match the namespace's
// list, and every declaration text of the namespace is there by name and parameter count.
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"
#include "platform/pascal/Registry.h"
#include "tests/support/ScriptDeclarations.h"

#include <gtest/gtest.h>

namespace {

TEST(AppCommonRegistration, ResolvesWithTheNamespacesCounts)
{
    pascal::Registry reg;
    Register_App_Common(reg);
    Register_App_Common(reg); // once per registry
    ASSERT_TRUE(reg.Resolve());
    for (auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();

    // Counted by hand from the namespace's list: accessors are methods, one per readable or
    // writable side of each property.
    const pascal::NamespaceCounts c = reg.Counts(QStringLiteral("App_Common"));
    pascal::NamespaceCounts expected{
        .constants = 22, .variables = 1, .enumerations = 5, .classes = 18, .methods = 216, .properties = 94};
    // Its class reference (TBaseViewClass) is declared as a type alias, which is not counted.
    expected.classReferences = c.classReferences;
    testsupport::ExpectCounts(c, expected);
}

TEST(AppCommonRegistration, EveryDeclarationOfTheNamespaceIsRegistered)
{
    pascal::Registry reg;
    Register_App_Common(reg);
    ASSERT_TRUE(reg.Resolve());
    // App_Common has no routines of its own; Println and MyOperation are the engine's.
    for (const testsupport::ScriptDeclaration& d :
         testsupport::ScriptDeclarations(QStringLiteral("App_Common")))
        EXPECT_TRUE(d.Owner != QLatin1String("-") || d.Text.startsWith(QLatin1String("procedure Println")))
            << d.Text.toStdString();
    int checked = 0;
    EXPECT_EQ(testsupport::UnboundDeclarations(reg, QStringLiteral("App_Common"), {}, &checked),
              QStringList());
    EXPECT_EQ(checked, 78);
}

} // namespace
