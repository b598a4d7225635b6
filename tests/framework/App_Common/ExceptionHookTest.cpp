// The core's hook into the application object, installed by the views unit: exceptions that
// reach the application are logged by the core and then handed to the earlier handler.
#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "framework/App_Common/Logger.h"
#include "framework/App_Common/views/AppCoreViews.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/Application.h"
#include "platform/rtl/ui/ModalSeam.h"

namespace {

class ExceptionHookFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        ASSERT_NE(rtl::Application(), nullptr);
        rtl::Application()->OnException = [this](QObject*, const std::exception& e) {
            earlier << rtl::ExceptionMessage(e);
        };
    }
    void TearDown() override
    {
        CoreFixture::TearDown();
        FinalizeApp_Common_Views();
        rtl::Application()->OnException = nullptr;
    }

    QStringList earlier; // what the handler installed before the core saw
};

} // namespace

TEST_F(ExceptionHookFixture, CoreLogsThenPassesOnAndGivesTheHandlerBack)
{
    InitializeApp_Common_Views();
    TAppCore* core = MakeCore();
    core->SetState(asBeginning);
    core->SetState(asBeginning); // hooked once, or the earlier handler would hear it twice
    rtl::Application()->HandleException(nullptr, rtl::EConvertError("bad"));
    EXPECT_EQ(core->Logger()->LogType(), mtError);
    EXPECT_EQ(core->Logger()->Text(), QStringLiteral("发生EConvertError异常: bad"));
    EXPECT_EQ(earlier, QStringList{"bad"});

    m_core.reset();
    rtl::Application()->HandleException(nullptr, rtl::EConvertError("later"));
    EXPECT_EQ(earlier, (QStringList{"bad", "later"}));
}

TEST_F(ExceptionHookFixture, WithoutTheViewsUnitNothingIsHooked)
{
    TAppCore* core = MakeCore();
    core->SetState(asBeginning);
    rtl::Application()->HandleException(nullptr, rtl::EConvertError("bad"));
    EXPECT_EQ(earlier, QStringList{"bad"});
    EXPECT_EQ(core->Logger()->Text(), QStringLiteral("程序启动"));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::UseOffscreenPlatform();
    rtl::TApplication app(argc, argv);
    rtl::ModalSeam::SetUnattended(true);
    return RUN_ALL_TESTS();
}
