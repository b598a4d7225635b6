/*
 * Makes the factory that shows the DevMain window and hands it over to the caller.
 */
#include "app/MainWindowStep.h"

#include "framework/App_Dev_Main/views/DevMain.h"

#include <memory>

TMainWindowFactory DefaultMainWindowFactory()
{
    return [](rtl::TApplication&) -> std::unique_ptr<QObject> {
        return std::unique_ptr<QObject>(ShowDevMain());
    };
}
