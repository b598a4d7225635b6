/*
 * Tests for TBaseDialog run through the dialog fixture. They check the frame's buttons and groups,
 * and that OK runs once even when clicked again from a nested loop or after it throws. They also
 * check Enter and Esc handling, fitting to the content on each show, the limit to the screen with
 * scrolling, and the picture item. SlowOKDialog counts OK runs and can spin a nested loop or
 * throw, while TwoEditDialog adds two edits to the dialog group. RunAnswered queues a drive
 * function for the next modal window, and Execute then reports whether the dialog closed with OK.
 */
#include "tests/framework/App_Class/views/DialogFixture.h"

#include "framework/App_Class/views/StandardDialogs.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <utility>

namespace {

// A dialog whose OK handler spins a nested event loop (as a server call or a message box
// would) and counts how often it runs.
class SlowOKDialog : public TBaseDialog
{
    Q_OBJECT
public:
    using TBaseDialog::TBaseDialog;
    // The number of times DoDialogOK was entered, counted before any throw.
    int okRuns = 0;
    bool fail = false;
    // Run once from inside a nested event loop during the next OK.
    std::function<void()> whileBusy;

protected:
    void DoDialogOK(QObject* Sender) override
    {
        ++okRuns;
        // One nested turn per test: without the guard it would otherwise recurse.
        if (const auto busy = std::exchange(whileBusy, nullptr)) {
            QEventLoop nested;
            // The zero-delay timer is owned by the nested loop, so busy runs inside that loop and
            // then quits it, returning control to exec.
            QTimer::singleShot(0, &nested, [&busy, &nested] {
                busy();
                nested.quit();
            });
            nested.exec();
        }
        // The throw comes before the base handler, so ModalResult is not set to OK.
        if (fail)
            throw rtl::Exception(QStringLiteral("不能保存"));
        TBaseDialog::DoDialogOK(Sender);
    }
};

// Two edits in the dialog group, so that Enter has somewhere to go.
class TwoEditDialog : public TBaseDialog
{
    Q_OBJECT
public:
    using TBaseDialog::TBaseDialog;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;

protected:
    void BuildDialog() override
    {
        // The base frame is built first so DialogGroup and ViewLayout exist for the two items.
        TBaseDialog::BuildDialog();
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        ViewLayout()->CreateItem(first, QStringLiteral("第一"), DialogGroup());
        ViewLayout()->CreateItem(second, QStringLiteral("第二"), DialogGroup());
    }
};

using DialogTest = DialogFixture;

} // namespace

TEST_F(DialogTest, FrameHasTheCaptionsButtonsAndGroupsInPlace)
{
    std::unique_ptr<TBaseDialog> dialog(CreateView<TBaseDialog>(nullptr));
    EXPECT_EQ(dialog->OKButton()->text(), QStringLiteral("确定(&Q)"));
    EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("取消(&X)"));
    EXPECT_EQ(dialog->GetPluginGroup(nullptr), dialog->BottomGroup());
    EXPECT_EQ(dialog->ButtonGroup()->Parent(), dialog->BottomGroup());
    EXPECT_EQ(dialog->ButtonGroup()->AlignHorz(), ahRight);
    EXPECT_EQ(dialog->OKItem()->Index(), 0);
    EXPECT_EQ(dialog->CancelItem()->Index(), 1);
    EXPECT_EQ(dialog->DialogGroup()->AlignHorz(), ahClient);
    EXPECT_EQ(dialog->DialogGroup()->AlignVert(), avClient);
    EXPECT_FALSE(dialog->ImageItem()->Visible()) << "hidden until a picture is set";
    // No button is autoDefault or default, so Enter never presses OK merely because it is the
    // default.
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
        EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    }
}

TEST_F(DialogTest, OKIsProcessedOnceEvenWhenClickedAgainFromANestedLoop)
{
    std::unique_ptr<SlowOKDialog> dialog(CreateView<SlowOKDialog>(nullptr));
    // While the first OK spins its nested loop, OK is clicked again. okRuns staying at 1 shows the
    // second click was ignored.
    dialog->whileBusy = [&] { dialog->OKButton()->click(); };
    RunAnswered([&](QWidget*) { dialog->OKButton()->click(); });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->okRuns, 1);

    // After closing with OK, further clicks are ignored until the next show.
    dialog->OKButton()->click();
    // The dialog is closed with OK, so the later click does not run OK again.
    EXPECT_EQ(dialog->okRuns, 1);
}

TEST_F(DialogTest, ARaisingOKLeavesTheDialogOpenAndOKUsable)
{
    std::unique_ptr<SlowOKDialog> dialog(CreateView<SlowOKDialog>(nullptr));
    dialog->fail = true;
    // After the throw, OKInProgress is false again, so the next call is let through.
    EXPECT_THROW(dialog->DialogOKClick(), rtl::Exception);
    EXPECT_FALSE(dialog->OKInProgress());
    EXPECT_NE(dialog->ModalResult(), mrOk);
    dialog->fail = false;
    dialog->DialogOKClick();
    // Two runs: the one that threw and the one that succeeded.
    EXPECT_EQ(dialog->okRuns, 2);
    EXPECT_EQ(dialog->ModalResult(), mrOk);
}

TEST_F(DialogTest, EnterMovesOnAndEscCancels)
{
    std::unique_ptr<TwoEditDialog> dialog(CreateView<TwoEditDialog>(nullptr));
    bool firstFocused = false, movedOn = false, stillOpen = false;
    RunAnswered([&](QWidget* window) {
        firstFocused = dialog->first->hasFocus();
        // Return moves focus from the first edit to the second. The settle lets the posted focus
        // move take place before it is read.
        Key(window, Qt::Key_Return);
        Settle();
        movedOn = dialog->second->hasFocus();
        stillOpen = dialog->ModalResult() == mrNone;
        // Esc closes the dialog with mrCancel, so Execute gives false.
        Key(window, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(firstFocused) << "the first control gets the focus on show";
    EXPECT_TRUE(movedOn);
    EXPECT_TRUE(stillOpen) << "no button is the default";
    EXPECT_EQ(dialog->ModalResult(), mrCancel);

    // Esc can be switched off (some module dialogs do); closing the window still cancels.
    dialog->SetCancelOnEsc(false);
    bool openAfterEsc = false;
    RunAnswered([&](QWidget* window) {
        Key(window, Qt::Key_Escape);
        openAfterEsc = dialog->ModalResult() == mrNone;
        // With Esc off, closing the window still ends with false from Execute.
        window->close();
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(openAfterEsc);
}

// Enter walks the controls to the buttons; on a focused button it presses that button.
TEST_F(DialogTest, EnterOnAFocusedButtonPressesIt)
{
    struct Case
    {
        const char* what;
        std::function<void(TwoEditDialog*, QWidget*)> drive;
        bool result;
    };
    const Case cases[] = {
        {"through both edits to OK, then OK",
         [](TwoEditDialog*, QWidget* window) {
             // Three Returns: first edit to second edit, second edit to OK, then OK is pressed.
             for (int i = 0; i < 3; ++i) {
                 Key(window, Qt::Key_Return);
                 Settle();
             }
         },
         true},
        {"on Cancel",
         [](TwoEditDialog* dialog, QWidget* window) {
             dialog->CancelButton()->setFocus();
             Settle();
             Key(window, Qt::Key_Return);
         },
         false},
        {"on OK, disabled",
         [](TwoEditDialog* dialog, QWidget* window) {
             dialog->OKButton()->setFocus();
             Settle();
             // OK is disabled after it has focus, so Return does nothing. RunAnswered then cancels
             // the still-open dialog, giving false.
             dialog->OKButton()->setEnabled(false);
             Key(window, Qt::Key_Return);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so one case's focus or result does not carry over.
        std::unique_ptr<TwoEditDialog> dialog(CreateView<TwoEditDialog>(nullptr));
        RunAnswered([&](QWidget* window) { c.drive(dialog.get(), window); });
        EXPECT_EQ(dialog->Execute(), c.result);
    }
}

TEST_F(DialogTest, AutoSizeFollowsTheContentOnEveryShowUnlessSwitchedOff)
{
    std::unique_ptr<TwoEditDialog> fitting(CreateView<TwoEditDialog>(nullptr));
    QSize firstSize, grownSize;
    RunAnswered([&](QWidget* w) { firstSize = w->size(); });
    fitting->Execute();
    // Widening the first edit by 200 px beyond the first fitted width must widen the dialog at the
    // next show.
    fitting->first->setMinimumWidth(firstSize.width() + 200);
    RunAnswered([&](QWidget* w) { grownSize = w->size(); });
    fitting->Execute();
    EXPECT_NE(firstSize, QSize(600, 400)) << "fitted to the content, not the built size";
    EXPECT_GE(grownSize.width(), firstSize.width() + 200);
    fitting->first->setMinimumWidth(0);
    QSize shrunkSize;
    RunAnswered([&](QWidget* w) { shrunkSize = w->size(); });
    fitting->Execute();
    // Removing the minimum lets the next show shrink back to the first fitted size.
    EXPECT_EQ(shrunkSize, firstSize);

    std::unique_ptr<TwoEditDialog> sizeable(CreateView<TwoEditDialog>(nullptr));
    // With auto size off, a size set by the user during one show is kept at the next.
    sizeable->SetLayoutAutoSize(false);
    QSize keptSize, layoutSize;
    RunAnswered([&](QWidget* w) { w->resize(700, 520); });
    sizeable->Execute();
    RunAnswered([&](QWidget* w) {
        Settle();
        keptSize = w->size();
        layoutSize = sizeable->ViewLayout()->size();
    });
    sizeable->Execute();
    EXPECT_EQ(keptSize, QSize(700, 520)) << "the user's size stays";
    EXPECT_EQ(layoutSize, QSize(700, 520)) << "the content follows the dialog";
}

TEST_F(DialogTest, AnAnswerThatClicksOKWithoutShowingLeavesOKFreeForTheNextRun)
{
    std::unique_ptr<SlowOKDialog> dialog(CreateView<SlowOKDialog>(nullptr));
    for (int run = 1; run <= 2; ++run) {
        // The answer clicks OK without showing the dialog and reports Accepted. OK running on both
        // runs shows the in-progress state is released even though no window was shown.
        rtl::ModalSeam::Push([&](rtl::ModalRequest&) {
            dialog->OKButton()->click();
            return rtl::ModalAnswer{QDialog::Accepted, {}};
        });
        EXPECT_TRUE(dialog->Execute()) << "run " << run;
        EXPECT_EQ(dialog->okRuns, run) << "OK ran on every run";
    }
}

TEST_F(DialogTest, ADialogTallerThanTheScreenKeepsToItAndScrollsToItsButtons)
{
    std::unique_ptr<TwoEditDialog> dialog(CreateView<TwoEditDialog>(nullptr));
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The content is made 300 px taller than the screen's free area.
    dialog->first->setMinimumHeight(screen.height() + 300);
    QSize tallSize;
    bool okReachable = false;
    RunAnswered([&](QWidget* w) {
        tallSize = w->size();
        auto* scroll = w->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr) << "the content scrolls";
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        Settle();
        QPushButton* ok = dialog->OKButton();
        const QPoint okTop = ok->mapTo(w, QPoint(0, 0));
        // After scrolling to the end, OK's rectangle, mapped into the window, must lie wholly
        // inside it.
        okReachable = QRect(QPoint(0, 0), w->size()).contains(QRect(okTop, ok->size()));
    });
    dialog->Execute();
    EXPECT_LE(tallSize.height(), screen.height());
    EXPECT_LE(tallSize.width(), screen.width());
    EXPECT_TRUE(okReachable) << "scrolled down, OK is inside the dialog";

    // Once the content fits again the dialog is its content, without a scroll area.
    dialog->first->setMinimumHeight(0);
    QSize fittedSize, layoutSize;
    RunAnswered([&](QWidget* w) {
        fittedSize = w->size();
        layoutSize = dialog->ViewLayout()->size();
        EXPECT_EQ(w->findChild<QScrollArea*>(), nullptr);
        // When the content fits again, the layout sits directly in the window once more instead of
        // in a scroll area.
        EXPECT_EQ(dialog->ViewLayout()->parentWidget(), w);
    });
    dialog->Execute();
    EXPECT_EQ(fittedSize, layoutSize);
    EXPECT_LT(fittedSize.height(), screen.height());
}

TEST_F(DialogTest, PictureItemShowsOnlyForAPictureThatExists)
{
    // m_root is the fixture's temporary installation; pictures are looked up under its image
    // folder.
    QDir().mkpath(m_root + "image/misc");
    QImage key(32, 32, QImage::Format_ARGB32);
    key.fill(Qt::darkYellow);
    ASSERT_TRUE(key.save(m_root + "image/misc/key.png"));

    std::unique_ptr<TBaseDialog> dialog(CreateView<TBaseDialog>(nullptr));
    struct Case
    {
        const char* name;
        bool shown;
    };
    const Case cases[] = {
        {"misc\\key.png", true}, {"misc\\none.png", false}, {"", false}, {"MISC\\KEY.PNG", true}};
    for (const Case& c : cases) {
        dialog->SetImageName(QString::fromUtf8(c.name));
        EXPECT_EQ(dialog->ImageItem()->Visible(), c.shown) << c.name;
        EXPECT_EQ(dialog->Image()->pixmap().isNull(), !c.shown) << c.name;
    }
}

#include "DialogTest.moc"
