/*
 * Tests the shared progress form. BeginProgress shows it, and SetProgress advances the bar and
 * lets a queued Cancel click through during a busy loop. Clicks on other windows are blocked until
 * EndProgress. SystemClick sends clicks through the window system so that modality applies, and
 * TearDown frees the shared form.
 */
#include "tests/framework/App_Class/views/DialogFixture.h"

#include "framework/App_Class/views/ProgressForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

class ProgressFormTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        FreeProgressForm();
        DialogFixture::TearDown();
    }
    // A click as the window system delivers it, so modality applies.
    static void SystemClick(QWidget* AButton)
    {
        // Clicks through the window handle at the button's centre, mapped into window coordinates,
        // so the click passes the window system's modality checks instead of going straight to the
        // button.
        QWidget* window = AButton->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          AButton->mapTo(window, AButton->rect().center()));
    }
};

TEST_F(ProgressFormTest, CancelIsSeenInsideTheLoopAndOtherWindowsTakeNoInput)
{
    QWidget other;
    auto* otherButton = new QPushButton(QStringLiteral("关闭"), &other);
    new QVBoxLayout(&other);
    other.layout()->addWidget(otherButton);
    int otherClicks = 0;
    QObject::connect(otherButton, &QPushButton::clicked, [&] { ++otherClicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    TProgressForm* form = ProgressForm();
    form->BeginProgress();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->HintLabel()->text(), QStringLiteral("请等待..."));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("进度指示器"));

    int stoppedAt = -1;
    for (int i = 0; i < 50; ++i) {
        if (i == 3)
            SystemClick(otherButton); // blocked while the loop runs
        if (i == 7) // the user presses cancel while the loop is busy; the setter lets it through
            QTimer::singleShot(0, form, [form] { SystemClick(form->CancelButton()); });
        form->SetProgress(50, i);
        if (form->Canceled()) {
            stoppedAt = i;
            break;
        }
    }
    EXPECT_EQ(stoppedAt, 7);
    EXPECT_EQ(form->ProgressBar()->value(), 7);
    EXPECT_EQ(otherClicks, 0) << "the other window took a click during the loop";

    form->EndProgress();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Canceled()) << "until the next BeginProgress";
    SystemClick(otherButton);
    EXPECT_EQ(otherClicks, 1) << "usable again after EndProgress";

    form->BeginProgress();
    EXPECT_FALSE(form->Canceled());
    EXPECT_EQ(form->ProgressBar()->value(), 0);
    EXPECT_TRUE(form->CancelButton()->isVisible());
    // %s and %d are filled in order from the argument list.
    form->SetHintFmt(QStringLiteral("正在下载 %s (%d/%d)"), {QStringLiteral("药品目录"), 2, 9});
    EXPECT_EQ(form->HintLabel()->text(), QStringLiteral("正在下载 药品目录 (2/9)"));
    form->SetCancelButtonVisible(false);
    EXPECT_FALSE(form->CancelButton()->isVisible());
    form->EndProgress();
}

TEST_F(ProgressFormTest, TheSharedFormIsMadeOnce)
{
    TProgressForm* first = ProgressForm();
    EXPECT_EQ(ProgressForm(), first);
    // After FreeProgressForm the accessor builds a new form.
    FreeProgressForm();
    EXPECT_NE(ProgressForm(), nullptr);
}

} // namespace
