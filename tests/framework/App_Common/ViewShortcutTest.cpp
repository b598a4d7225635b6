/*
 * Checks that when two views sit in the tabs of one window and each builds an action on Ctrl+K,
 * the key pressed in a line edit reaches only the view in the current tab. The fixture reparents
 * both views into the tabs, shows the window and waits for it to become active, because key clicks
 * are sent to an active window.
 */
#include "framework/App_Common/views/BaseView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Two views in the tabs of one window, each with an action on the same key.
struct TabbedViews : ::testing::Test
{
    QWidget window;
    QTabWidget* tabs = new QTabWidget(&window);
    // Both views start without a parent. addTab in SetUp moves them into the tab widget, which
    // belongs to window.
    TBaseView* first = CreateView<TBaseView>(nullptr);
    TBaseView* second = CreateView<TBaseView>(nullptr);
    int firstRuns = 0, secondRuns = 0;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tabs);
        for (TBaseView* view : {first, second}) {
            auto* viewLayout = new QVBoxLayout(view);
            viewLayout->addWidget(new QLineEdit(view));
            tabs->addTab(view, QStringLiteral("view"));
        }
        const QKeySequence key(Qt::CTRL | Qt::Key_K);
        first->BuildAction(
            "First", {}, {}, nullptr, [this](QObject*) { ++firstRuns; }, key);
        second->BuildAction(
            "Second", {}, {}, nullptr, [this](QObject*) { ++secondRuns; }, key);
        window.show();
        window.activateWindow();
        // If the window never becomes active, ASSERT ends the test here instead of letting the key
        // presses fail for another reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Press(TBaseView* view)
    {
        // Each view owns exactly one QLineEdit, added in SetUp, so findChild finds that one and
        // the key starts inside the chosen view.
        QWidget* edit = view->findChild<QLineEdit*>();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    }
};

TEST_F(TabbedViews, OnlyTheActiveViewAnswersItsShortcut)
{
    tabs->setCurrentWidget(first);
    Press(first);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0) << "a view in a background tab must not take the key";

    // Once the tab is switched, the same key must now go to the second view only, leaving
    // firstRuns at 1.
    tabs->setCurrentWidget(second);
    Press(second);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
}

} // namespace
