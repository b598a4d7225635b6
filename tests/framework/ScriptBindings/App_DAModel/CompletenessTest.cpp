// The App_DAModel namespace registers everything its declaration list names, with the
// counts of constants, variables, routines, methods and properties counted by hand.
#include "framework/ScriptBindings/App_DAModel/IMPORT_App_DAModel.h"
#include "platform/pascal/Registry.h"
#include "tests/support/ScriptDeclarations.h"

#include <gtest/gtest.h>

namespace {

using namespace pascal;

TEST(DAModelNamespace, RegistersOnceAndResolves)
{
    Registry reg;
    Register_App_DAModel(reg);
    Register_App_DAModel(reg); // a second call adds nothing
    ASSERT_TRUE(reg.Resolve());
    for (auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();

    const NamespaceCounts c = reg.Counts(QStringLiteral("App_DAModel"));
    // Counted from the namespace's list: 14 routines; methods are the listed ones plus one
    // accessor per readable and one per writable property (interfaces 2, TROConnection 10 + 14,
    // TCustomDataService 5 + 4, TDataConnection 5, TCustomData 52 + 53, TDataDefinition 3 + 7,
    // TDataContainer 7 + 3).
    testsupport::ExpectCounts(c, {.constants = 7,
                                  .variables = 4,
                                  .enumerations = 1,
                                  .interfaces = 2,
                                  .classes = 6,
                                  .classReferences = 2,
                                  .methods = 165,
                                  .properties = 59,
                                  .routines = 14});
}

TEST(DAModelNamespace, EveryDeclaredMemberIsRegistered)
{
    Registry reg;
    Register_App_DAModel(reg);
    ASSERT_TRUE(reg.Resolve());
    // Routines, and the two wizard interfaces' methods listed with them.
    int checked = 0;
    EXPECT_EQ(testsupport::UnboundDeclarations(reg, QStringLiteral("App_DAModel"),
                                               {"IDataExportWizard", "IDataImportWizard"}, &checked),
              QStringList());
    EXPECT_EQ(checked, 102);
}

TEST(DAModelNamespace, PropertiesHaveTheirAccessorsAndSpellings)
{
    Registry reg;
    Register_App_DAModel(reg);
    ASSERT_TRUE(reg.Resolve());
    struct Row
    {
        const char* cls;
        const char* property;
        bool readable, writable;
        int indexes;
    };
    const Row rows[] = {
        {"TROConnection", "TargetUrl", true, true, 0},
        {"TROConnection", "TargetList", true, false, 0},
        {"TDataDefinition", "LogicanName", true, false, 0},
        {"TCustomData", "AsCurrency", true, true, 1},
        {"TCustomData", "OldValue", true, false, 1},
        {"TCustomData", "FieldCustomAttributes", true, false, 1},
        {"TDataContainer", "Items", true, false, 1},
        {"TDataContainer", "ItemsByIndex", true, false, 1},
    };
    for (const Row& r : rows) {
        ClassInfo* cls = reg.FindClass(QString::fromLatin1(r.cls));
        ASSERT_NE(cls, nullptr);
        PropertyInfo* p = cls->properties.value(QString::fromLatin1(r.property).toLower());
        ASSERT_NE(p, nullptr) << r.cls << "." << r.property;
        EXPECT_EQ(p->getter != nullptr, r.readable) << r.property;
        EXPECT_EQ(p->setter != nullptr, r.writable) << r.property;
        EXPECT_EQ(int(p->index.size()), r.indexes) << r.property;
    }
    EXPECT_EQ(reg.FindClass(QStringLiteral("TDataContainer"))->defaultProperty,
              reg.FindClass(QStringLiteral("TDataContainer"))->properties.value(QStringLiteral("items")));
}

} // namespace
