// The script engine before the bindings (as in the engine's own tests): its stand-in members stay
// the operation class's one set, and the rest of App_Common is registered around them cleanly.
#include "framework/App_PaxCompiler/PaxCompiler.h"
#include "framework/ScriptBindings/App_Common/IMPORT_App_Common.h"
#include "tests/framework/ScriptBindings/App_Common/OneSetOfMembers.h"

#include <gtest/gtest.h>

TEST(EngineBeforeAppCommon, TheStandInStaysTheOneSetOfMembers)
{
    TScriptEngine::Instance();
    InitializeIMPORT_App_Common();
    ExpectOneSetOfMembers(pascal::Registry::Global(), false);
    EXPECT_NE(pascal::Registry::Global()
                  .FindClass(QStringLiteral("TOperations"))
                  ->findMethods(QStringLiteral("searchoperation")),
              nullptr);
}
