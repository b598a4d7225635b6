#include "platform/os/Automation.h"

#include <gtest/gtest.h>

namespace {

// A control whose one method echoes its input into the third argument.
std::shared_ptr<os::TAutomationObject> MakeEcho(int* ACreated)
{
    ++*ACreated;
    auto obj = std::make_shared<os::TAutomationDispatch>(QStringLiteral("test.echo"));
    obj->AddMethod(QStringLiteral("Call"), [](QStringList& AArgs) {
        if (AArgs.size() != 3)
            throw rtl::Exception(QStringLiteral("three arguments"));
        AArgs[2] = AArgs[0] + QLatin1Char(':') + AArgs[1];
        return QVariant(1);
    });
    return obj;
}

TEST(AutomationTest, MethodsAreCalledByNameWithArgumentsByReference)
{
    os::TAutomationRegistry registry;
    int created = 0;
    registry.Register(QStringLiteral("Test.Echo"), [&created] { return MakeEcho(&created); });
    // ProgIDs and method names compare without regard to case.
    std::shared_ptr<os::TAutomationObject> obj = registry.Create(QStringLiteral("test.ECHO"));
    ASSERT_NE(obj, nullptr);
    QStringList args{QStringLiteral("9001"), QStringLiteral("{\"a\":\"中\"}"), QString()};
    EXPECT_EQ(obj->Invoke(QStringLiteral("cAll"), args), QVariant(1));
    EXPECT_EQ(args[2], QStringLiteral("9001:{\"a\":\"中\"}"));
    EXPECT_EQ(args[0], QStringLiteral("9001"));
    // Each creation is a new object.
    EXPECT_NE(registry.Create(QStringLiteral("Test.Echo")), obj);
    EXPECT_EQ(created, 2);

    // What the method raises reaches the caller as it is; an unknown method names itself.
    QStringList one{QStringLiteral("x")};
    EXPECT_THROW(obj->Invoke(QStringLiteral("Call"), one), rtl::Exception);
    try {
        obj->Invoke(QStringLiteral("yh_hb_call"), args);
        FAIL() << "an unknown method must raise";
    } catch (const os::EOleError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("yh_hb_call"))) << e.what();
    }
}

TEST(AutomationTest, AnUnknownProgIDRaisesNamingItAndIsTriedAgainLater)
{
    os::TAutomationRegistry registry;
    os::SetAutomationRegistry(&registry);
    const QString progID = QStringLiteral("yinhai.yh_hb_sctr");
    try {
        os::CreateAutomationObject(progID);
        os::SetAutomationRegistry(nullptr);
        FAIL() << "an unregistered ProgID must raise";
    } catch (const os::EOleError& e) {
        EXPECT_TRUE(e.Message().contains(progID)) << e.what();
    }
    int created = 0;
    registry.Register(progID, [&created] { return MakeEcho(&created); });
    EXPECT_NE(os::CreateAutomationObject(progID), nullptr);
    registry.Unregister(progID);
    EXPECT_FALSE(registry.IsRegistered(progID));
    EXPECT_THROW(os::CreateAutomationObject(progID), os::EOleError);
    // A factory that makes nothing is an error too, not a null object.
    registry.Register(progID, [] { return std::shared_ptr<os::TAutomationObject>(); });
    EXPECT_THROW(os::CreateAutomationObject(progID), os::EOleError);
    os::SetAutomationRegistry(nullptr);
    // Restored: the process's own registry, which knows nothing of this test's objects.
    EXPECT_FALSE(os::AutomationRegistry().IsRegistered(progID));
    EXPECT_EQ(created, 1);
}

} // namespace
