/*
 * A browser window wraps a TImageView under a tool bar and hands every browse request to the
 * caller's OnBrowseImage, which fills the view's own picture in place. The constructor reads the
 * stored size, wires the view's callbacks and buttons to the same browse methods, and centres the
 * window over the main view. showEvent then pulls it back inside the screen, and the destructor
 * writes the size back. BrowseImage runs a stack instance through ShowModal, whose local event
 * loop ends when the window closes or is destroyed.
 */
#include "framework/App_Class/views/ImageBrowseForm.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/Button.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("InterfaceSection");
const QString kWidthKey = QStringLiteral("ImageBrowseFormWidth");
const QString kHeightKey = QStringLiteral("ImageBrowseFormHeight");

} // namespace

// With a parent the form is a plain child widget, without one a top-level window; KeepOnScreen
// leaves a parented form where it is.
TImageBrowseForm::TImageBrowseForm(QWidget* AParent) : QWidget(AParent, AParent ? Qt::Widget : Qt::Window)
{
    setWindowTitle(QStringLiteral("图片浏览器"));
    int width = kDefaultWidth, height = kDefaultHeight;
    if (AppCore && AppCore->IniFile()) {
        width = AppCore->IniFile()->ReadInteger(kSection, kWidthKey, kDefaultWidth);
        height = AppCore->IniFile()->ReadInteger(kSection, kHeightKey, kDefaultHeight);
    }
    // Stored sizes below 200 by 150 are raised to that, so a bad settings value still gives a
    // usable window.
    resize(std::max(width, 200), std::max(height, 150));

    m_view = new TImageView(this);
    m_view->OnPrior = [this] { BrowsePrior(); };
    m_view->OnNext = [this] { BrowseNext(); };
    m_view->OnCloseRequest = [this] { close(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout();
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    // The bar is added above the view, and the view's stretch of 1 gives it all spare height; the
    // bar is filled only afterwards.
    BuildToolBar(bar);
    m_view->setFocus();
    // Centring happens before the window is shown; showEvent later shrinks and moves it when the
    // stored size does not fit the screen.
    CenterOnMainWindow();
}

TImageBrowseForm::~TImageBrowseForm()
{
    // Destroying the form while ShowModal still runs ends that loop; ShowModal sees its guard
    // cleared and returns without touching members.
    if (m_modalLoop)
        m_modalLoop->quit();
    if (AppCore && AppCore->IniFile()) {
        rtl::TIniFile* ini = AppCore->IniFile();
        ini->BeginUpdate();
        // width() and height() are the client size, the same measure resize takes in the
        // constructor, so the stored size comes back unchanged next time.
        ini->WriteInteger(kSection, kWidthKey, width());
        ini->WriteInteger(kSection, kHeightKey, height());
        ini->EndUpdate();
    }
}

void TImageBrowseForm::BuildToolBar(QHBoxLayout* ABar)
{
    m_actions = new TActionList(this);
    if (AppCore)
        m_actions->SetImages(AppCore->ToolBarImage());
    // Every tool action shows its caption, has no shortcut and ignores the sender its handler
    // receives, only running the given function.
    auto action = [this](const QString& caption, const QString& image, std::function<void()> run) {
        return BuildAction(
            m_actions, caption, image, QString(), nullptr, [run](QObject*) { run(); }, QKeySequence(),
            BTN_SHOWCAPTION);
    };
    TAction* prior = action(QStringLiteral("上一张"), QStringLiteral("prior"), [this] { BrowsePrior(); });
    TAction* next = action(QStringLiteral("下一张"), QStringLiteral("next"), [this] { BrowseNext(); });
    TAction* refresh = action(QStringLiteral("刷新"), QStringLiteral("refresh"), [this] { RefreshImage(); });
    TAction* fitWidth =
        action(QStringLiteral("适合宽度"), QStringLiteral("fit_width"), [this] { m_view->FitWidth(); });
    TAction* actual =
        action(QStringLiteral("100%"), QStringLiteral("query"), [this] { m_view->SetScale(1.0); });
    TAction* zoomIn = action(QStringLiteral("放大"), QStringLiteral("zoomin"), [this] { ScaleImage(1); });
    TAction* zoomOut = action(QStringLiteral("缩小"), QStringLiteral("zoomout"), [this] { ScaleImage(-1); });
    TAction* turn180 = action(QStringLiteral("旋转180°"), QString(), [this] { m_view->Rotate180(); });
    // Each entry turns the way its caption says: right is clockwise.
    TAction* turnRight =
        action(QStringLiteral("向右90"), QStringLiteral("rotate_cw"), [this] { m_view->RotateClockwise(); });
    TAction* turnLeft = action(QStringLiteral("向左90"), QStringLiteral("rotate_ccw"),
                               [this] { m_view->RotateCounterClockwise(); });

    // One action makes a plain button, several make one drop-down button listing them, so zooming
    // and turning take one place each. Buttons never take focus, so keys keep going to the view.
    auto button = [this, ABar](const QList<TAction*>& actions) {
        auto* b = new TcxButton(this);
        b->SetCanBeFocused(false);
        if (actions.size() == 1)
            b->SetAction(actions.first());
        else
            BuildDropDownButton(b, actions);
        ABar->addWidget(b);
        m_buttons.append(b);
    };
    button({prior});
    button({next});
    button({refresh});
    button({fitWidth, actual, zoomIn, zoomOut});
    button({turn180, turnRight, turnLeft});
    ABar->addStretch(1);
}

TAction* TImageBrowseForm::ActionByCaption(const QString& ACaption) const
{
    // Only an exact caption matches; the first match wins, and a match that is no TAction gives
    // null.
    for (QAction* a : m_actions->ToList())
        if (a->text() == ACaption)
            return qobject_cast<TAction*>(a);
    return nullptr;
}

void TImageBrowseForm::Browse(TBrowseImageAction AAction)
{
    // Without a handler every browse request does nothing, not even a repaint.
    if (!OnBrowseImage)
        return;
    // The view is the sender and its own picture the buffer, so the handler writes straight into
    // what is shown; SetBitmap below then converts it to 32 bits and rebuilds the scroll range for
    // its new size.
    OnBrowseImage(m_view, AAction, m_view->Bitmap());
    // The handler may have replaced the picture in place.
    m_view->SetBitmap(m_view->Bitmap());
}

void TImageBrowseForm::BrowseNext()
{
    Browse(baNextImage);
}

void TImageBrowseForm::BrowsePrior()
{
    Browse(baPreviousImage);
}

void TImageBrowseForm::RefreshImage()
{
    Browse(baRefreshImage);
}

void TImageBrowseForm::BrowseImage(const TBrowseImageEvent& AOnBrowseEvent)
{
    // The form has no parent, so it is a top-level window, freed when BrowseImage returns;
    // RefreshImage asks the handler for the current picture before the window appears.
    TImageBrowseForm form;
    form.OnBrowseImage = AOnBrowseEvent;
    form.RefreshImage();
    // The browser has no result of its own: the run always reports Accepted.
    rtl::ModalSeam::ExecWindow(form, [&form] {
        form.ShowModal();
        return int(QDialog::Accepted);
    });
}

void TImageBrowseForm::ShowModal()
{
    // Application modality lasts only for the loop and is cleared afterwards, so the same form may
    // later be shown without it.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    m_view->setFocus();
    // The guard tells whether the form was destroyed during the loop; the destructor quits the
    // loop, and after that no member may be touched.
    QPointer<TImageBrowseForm> self(this);
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!self)
        return;
    m_modalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
}

void TImageBrowseForm::closeEvent(QCloseEvent* event)
{
    // Closing a modal form ends its loop; ShowModal then hides it and clears the modality. A form
    // not shown modally simply closes.
    QWidget::closeEvent(event);
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TImageBrowseForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    KeepOnScreen();
}

// The stored size may come from a larger screen: the whole window, title bar included, stays
// on this one.
void TImageBrowseForm::KeepOnScreen()
{
    // The screen the window is on is preferred; the primary screen is the fallback.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Maximized, full-screen and parented forms keep their geometry.
    if (!screen || isMaximized() || isFullScreen() || parentWidget())
        return;
    const QRect available = screen->availableGeometry();
    // The frame is the title bar and borders: frame size minus client size. With 1920x1040
    // available, a 16x39 frame and a stored 960x1200, the client is bounded by 1904x1001 and
    // becomes 960x1001.
    const QSize frame = frameGeometry().size() - size();
    const QSize fitted = size().boundedTo(available.size() - frame);
    if (fitted != size())
        resize(fitted);
    QRect placed = frameGeometry();
    // Right and bottom are pulled in first, left and top last, so when the window is still too
    // large its top-left corner, with the title bar, stays visible.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
}

void TImageBrowseForm::CenterOnMainWindow()
{
    // The target area is the visible main view's frame, else the primary screen's available area;
    // with no screen at all the window stays where it is.
    QWidget* main = AppCore ? AppCore->MainView() : nullptr;
    QRect area = main && main->isVisible() ? main->frameGeometry() : QRect();
    if (area.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    move(area.center() - rect().center());
}
