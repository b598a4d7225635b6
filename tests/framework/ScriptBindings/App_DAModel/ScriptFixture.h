#pragma once
// One registry with the App_DAModel namespace for the test program, and a few helpers to
// compile scripts against it and read the errors they raise.

#include "framework/ScriptBindings/App_DAModel/IMPORT_App_DAModel.h"

#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>

inline pascal::Registry& DAModelRegistry()
{
    static pascal::Registry reg;
    static const bool resolved = [] {
        Register_App_DAModel(reg);
        return reg.Resolve();
    }();
    EXPECT_TRUE(resolved);
    return reg;
}

// Gives the script a C++ object under `declaration` ("Data: TCustomData;"), read only.
inline void Expose(pascal::Program& program, const QString& declaration, QObject* object)
{
    program.AddVariable(
        declaration, [object] { return DAModelRegistry().WrapQObject(object); }, nullptr);
}

// The message of the exception `run` raises; empty when it raises none.
inline QString ErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

#define ASSERT_COMPILES(program, source)                                                                     \
    ASSERT_TRUE((program).Compile(source)) << (program).ErrorText().toStdString()
