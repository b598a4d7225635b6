// The access-code rule the client's user and the server share.

#include "platform/rtl/AccessRule.h"

#include <gtest/gtest.h>

TEST(AccessRule, LevelsPrefixesAdminAndCase)
{
    const struct
    {
        QStringList Held;
        bool Admin;
        const char* Code;
        bool Expected;
    } cases[] = {
        {{}, false, "", true},              // open to every logged-in user
        {{}, false, "10", false},           //
        {{"10"}, false, "10", true},        //
        {{"10"}, false, "101030", true},    // a prefix, two characters a level
        {{"1010"}, false, "10", false},     // a longer code does not hold its prefix
        {{"1"}, false, "1010", false},      // prefixes stop at two characters
        {{"1"}, false, "101", true},        // an odd code reaches one character
        {{"ab"}, false, "AB10", true},      // case ignored
        {{}, true, "99", true},             // administrators hold every code
        {{}, true, "admin", true},          //
        {{"Admin"}, false, "Admin", false}, // "Admin" is never held through codes
        {{"Ad", "A", "Adm"}, false, "ADMIN", false},
        {{"4025"}, false, "4021,4025", true},  // a list: any of its codes
        {{"40"}, false, "403010,4040", true},  // each through its prefixes
        {{"4020"}, false, "4021,4025", false}, //
        {{"4021"}, false, ",", false},         // a list of nothing is held by nobody
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " with " + c.Held.join(u',').toStdString());
        EXPECT_EQ(rtl::HaveAccessCode(QString::fromUtf8(c.Code), c.Admin, c.Held), c.Expected);
    }
    EXPECT_TRUE(rtl::IsAdminCode(QStringLiteral("aDmIn")));
    EXPECT_FALSE(rtl::IsAdminCode(QStringLiteral("Admins")));
}
