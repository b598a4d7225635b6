/*
 * Exercises the core's function table and the base user. Handlers are registered per id, a second
 * registration of the same id raises rtl::EListError, and Execute passes its arguments through or
 * raises for an unknown id. The user checks access codes, passwords and login state, and each
 * newly built TBaseUser becomes the core's current user.
 */
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Common/BaseUser.h"
#include "framework/App_Common/FunctionContainer.h"

#include "platform/rtl/Exceptions.h"

TEST_F(CoreFixture, FunctionsAreRegisteredOnceAndCalledWithTheirParameters)
{
    TAppCore* core = MakeCore();
    TFunctionContainer* f = core->Functions();
    rtl::VariantArray received;
    f->Register(iFunctionID_UpdateApp, [&](const rtl::VariantArray& p) -> rtl::Variant {
        received = p;
        return QStringLiteral("done");
    });
    // The first handler stays in place; the duplicate is refused with an exception rather than
    // replacing it.
    EXPECT_THROW(f->Register(iFunctionID_UpdateApp, [](const rtl::VariantArray&) { return rtl::Variant(); }),
                 rtl::EListError);
    // The literal 1 reaches the handler registered under iFunctionID_UpdateApp, so this test
    // relies on that id being 1.
    EXPECT_EQ(f->Execute(1, {7, QStringLiteral("卡号")}).toString(), "done");
    EXPECT_EQ(received, (rtl::VariantArray{7, QStringLiteral("卡号")}));
    try {
        f->Execute(7, {});
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("没有找到7函数定义!"));
    }
}

TEST_F(CoreFixture, BaseUserHoldsExactCodesIgnoringCase)
{
    TAppCore* core = MakeCore();
    auto user = std::make_unique<TBaseUser>();
    // Building a TBaseUser makes it the core's current user without any further call.
    EXPECT_EQ(core->User(), user.get());
    user->AccessCodes().Add("1010");
    user->AccessCodes().Add("ab12");
    const struct
    {
        const char* code;
        bool admin;
        bool expected;
    } cases[] = {
        {"", false, true},        {"1010", false, true}, {"AB12", false, true},
        {"101030", false, false}, {"10", false, false},  {"9999", true, true},
    };
    // An empty code grants access even without admin rights, and stored codes match whole and
    // ignoring case, so "101030" and "10" fail. Admin rights grant an unknown code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        user->SetIsAdmin(c.admin);
        EXPECT_EQ(user->HaveAccess(c.code), c.expected);
        if (c.expected)
            EXPECT_NO_THROW(user->CheckAccess(c.code));
        else {
            try {
                user->CheckAccess(c.code);
                ADD_FAILURE() << "no exception";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("没有执行权限"));
            }
        }
    }

    user->SetPassword("old");
    // The old password is compared with case, so "OLD" is refused.
    EXPECT_FALSE(user->DoChangePassword("OLD", "new"));
    EXPECT_TRUE(user->DoChangePassword("old", "new"));
    EXPECT_EQ(user->Password(), "new");
    user->SetIsLogined(true);
    user->Logout();
    EXPECT_FALSE(user->IsLogined());

    auto second = std::make_unique<TBaseUser>();
    EXPECT_EQ(core->User(), second.get());
    second.reset();
    EXPECT_EQ(core->User(), nullptr); // a freed user never dangles
}
