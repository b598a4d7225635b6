#include "app/MainWindowStep.h"

#include "app/LogWindowShell.h"

TMainWindowFactory DefaultMainWindowFactory()
{
    return [](rtl::TApplication& app) -> std::unique_ptr<QObject> {
        auto shell = std::make_unique<TLogWindowShell>(app);
        shell->Show();
        return shell;
    };
}
