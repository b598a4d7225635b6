#pragma once
// Checks that the operation class of a registry carries one set of members: each name once
// (the class has no overloads), everything resolved.

#include "platform/pascal/Registry.h"

#include <gtest/gtest.h>

inline void ExpectOneSetOfMembers(pascal::Registry& reg, bool fullBinding)
{
    EXPECT_TRUE(reg.Resolve());
    for (auto& e : reg.Errors())
        ADD_FAILURE() << e.message.toStdString();
    if (!reg.Errors().empty())
        return;
    pascal::ClassInfo* cls = reg.FindClass(QStringLiteral("TBaseOperation"));
    ASSERT_NE(cls, nullptr);
    for (auto it = cls->methods.cbegin(); it != cls->methods.cend(); ++it)
        EXPECT_EQ(it.value().size(), size_t(1)) << it.key().toStdString() << " registered twice";
    // Members by count: the full binding has 41 methods (accessors included), the stand-in far fewer.
    int count = 0;
    for (auto it = cls->methods.cbegin(); it != cls->methods.cend(); ++it)
        count += int(it.value().size());
    if (fullBinding)
        EXPECT_EQ(count, 41);
    else
        EXPECT_LT(count, 41);
}
