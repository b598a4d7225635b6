// The one registry of what scripts made: what it answers for objects deleted behind its back,
// and the destroy operations built on it.
#include "platform/scripting/ScriptOwnership.h"

#include "platform/rtl/Exceptions.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ScriptOwnership, AQObjectLeavesTheRegistryWhenItIsDeleted)
{
    auto* made = new QObject;
    scripting::MarkScriptCreated(made);
    EXPECT_TRUE(scripting::IsScriptCreated(made));
    const void* address = made;
    delete made;
    EXPECT_FALSE(scripting::IsScriptCreated(address));
    // An object of the application that gets the same address is not the script's.
    std::vector<std::unique_ptr<QObject>> others;
    for (int i = 0; i < 64; ++i) {
        others.push_back(std::make_unique<QObject>());
        EXPECT_FALSE(scripting::IsScriptCreated(others.back().get()));
    }
}

TEST(ScriptOwnership, APlainObjectIsForgottenOnRelease)
{
    int value = 0;
    EXPECT_FALSE(scripting::ReleaseScriptCreated(&value));
    scripting::MarkScriptCreated(static_cast<const void*>(&value));
    EXPECT_TRUE(scripting::IsScriptCreated(&value));
    EXPECT_TRUE(scripting::ReleaseScriptCreated(&value));
    EXPECT_FALSE(scripting::IsScriptCreated(&value));
    scripting::MarkScriptCreated(static_cast<const void*>(nullptr));
    EXPECT_FALSE(scripting::IsScriptCreated(nullptr));
}

TEST(ScriptOwnership, ScriptFreeRunsTheDestroyOnlyForWhatTheScriptMade)
{
    int destroyed = 0;
    bool refuse = false;
    const scripting::TDestroyOperation destroy = scripting::ScriptFree(QStringLiteral("TThing"), [&](void*) {
        if (refuse)
            throw rtl::EInvalidOperation(QStringLiteral("busy"));
        ++destroyed;
    });
    int application = 0, mine = 0;
    try {
        destroy(&application);
        ADD_FAILURE() << "an object of the application was freed";
    } catch (const rtl::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TThing.Destroy: the object belongs to the application and "
                                              "cannot be freed by a script"));
    }
    EXPECT_EQ(destroyed, 0);

    scripting::MarkScriptCreated(static_cast<const void*>(&mine));
    refuse = true; // the class's own refusal keeps the object the script's
    EXPECT_THROW(destroy(&mine), rtl::EInvalidOperation);
    EXPECT_TRUE(scripting::IsScriptCreated(&mine));
    refuse = false;
    destroy(&mine);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(scripting::IsScriptCreated(&mine)) << "a freed object is forgotten";
    EXPECT_THROW(destroy(&mine), rtl::EInvalidOperation);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
