// The client program: the application object, then the program's steps (units, login, main
// window, message loop, shut-down).

#include "app/MainWindowStep.h"
#include "app/ProgramStart.h"

#include "framework/App_LoggerImpl/LoggerImpl.h"
#include "framework/App_LoginForm/views/CallWaitCursor.h"
#include "platform/gui/FontSubstitutions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/HeapTuning.h"
#include "platform/rtl/ui/Application.h"
#include "platform/rtl/ui/Translations.h"

#include <cstdio>

int main(int argc, char** argv)
{
    rtl::KeepLargeBlocksOnHeap(); // tables of 100,000 rows are read again and again
    rtl::PinLocalTimeZone();      // no zone-file check on every local-time conversion
    rtl::TApplication app(argc, argv);
    // The start is traced with milliseconds: the time to the login form is read from it.
    LoggerImpl()->Info(QStringLiteral("程序启动"));
    // The fonts the screens and templates name ("宋体", "Tahoma" ...) map to installed ones.
    gui::InstallFontSubstitutions();
    // Qt's own dialogs, menus and buttons in Chinese, as the program's own texts.
    if (!rtl::LoadQtTranslations(&app))
        LoggerImpl()->Info(QStringLiteral("没有找到 Qt 的中文翻译 (qtbase_zh_CN.qm)"));
    // A server call that keeps the user waiting shows the wait cursor on every window.
    InstallCallWaitCursor();
    try {
        return RunProgram(app, DefaultMainWindowFactory());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
