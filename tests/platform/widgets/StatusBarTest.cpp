// The status bar's panels: fixed and stretching widths, and texts longer than the window.
#include "platform/widgets/bars/StatusBar.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

TEST(StatusBar, ALongTextIsCutInsteadOfWideningTheWindow)
{
    struct Case
    {
        bool fixed;
        int width;
    };
    // Both cases put a second panel with short text after the long-text panel. In the first case
    // the long-text panel stretches; in the second it is fixed at 200 pixels.
    for (const Case c : {Case{false, 0}, Case{true, 200}}) {
        SCOPED_TRACE(c.fixed ? "fixed panel" : "stretching panel");
        QMainWindow window;
        auto* bar = new TdxStatusBar(&window);
        window.setStatusBar(bar);
        TdxStatusBarPanel* panel = bar->AddPanel();
        panel->SetFixed(c.fixed);
        if (c.fixed)
            panel->SetWidth(c.width);
        bar->AddPanel()->SetText(QStringLiteral("0101 张三"));
        window.resize(800, 600);
        window.show();
        // The window must be exposed so the bar's geometry is real before the text changes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        const QString text =
            QStringLiteral("无法连接服务器 supertcp://127.0.0.1:9900/bin, 服务器没有运行或拒绝连接. ")
                .repeated(4);
        // Four copies of the message need far more than the 800 pixels the window has.
        panel->SetText(text);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.width(), 800);
        // Neither the window nor its minimum size hint grows, and the bar ends inside the window.
        EXPECT_LE(window.minimumSizeHint().width(), 800);
        EXPECT_LE(bar->geometry().right(), window.rect().right());
        EXPECT_EQ(panel->Text(), text); // cut on screen, whole in the panel
        if (c.fixed) {
            EXPECT_EQ(panel->width(), c.width);
        }
    }
}
