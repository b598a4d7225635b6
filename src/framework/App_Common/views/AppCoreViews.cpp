/*
 * Gives the core its main view and installs the finder through which the core reaches the
 * application object's OnException slot.
 */
#include "framework/App_Common/views/AppCoreViews.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/MainView.h"

#include "platform/rtl/ui/Application.h"

TMainView* TAppCore::MainView() const
{
    return static_cast<TMainView*>(m_mainView.data());
}

void TAppCore::SetMainView(TMainView* v)
{
    m_mainView = v;
}

void InitializeApp_Common_Views()
{
    SetAppExceptionSlotFinder([]() -> TAppExceptionSlot {
        rtl::TApplication* app = rtl::Application();
        // Before an application object exists, the finder returns an empty slot.
        if (!app)
            return {};
        return {&app->OnException, app};
    });
}

void FinalizeApp_Common_Views()
{
    // With the finder cleared, the core can no longer reach OnException.
    SetAppExceptionSlotFinder({});
}
