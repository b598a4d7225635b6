/*
 * Shows frameless, always-on-top alert windows stacked at the right edge of the primary screen,
 * each in a numbered slot. The manager limits the open windows to m_maxCount and queues the rest.
 * A window closes on its button or its display timer, emits Closed once, and is deleted on close;
 * the manager then drops it and shows queued alerts. The manager holds QPointers, so windows freed
 * by others read as null and are pruned.
 */
#include "platform/widgets/bars/AlertWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 96;
constexpr int kMargin = 8; // from the screen's edge and between windows
constexpr int kSlideTime = 250;

} // namespace

TdxAlertWindow::TdxAlertWindow(const QString& caption, const QString& text, const QPixmap& image,
                               int displayTime)
    : QFrame(nullptr,
             Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_caption(new QLabel(caption, this)), m_text(new QLabel(text, this)), m_image(new QLabel(this)),
      m_timer(new QTimer(this))
{
    // Together with WindowDoesNotAcceptFocus, this keeps an appearing alert from taking the focus
    // from the window being worked in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setFixedSize(kWidth, kHeight);

    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    // Plain text, so the caption and text are shown as given and never read as rich text.
    m_caption->setTextFormat(Qt::PlainText);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!image.isNull())
        m_image->setPixmap(image);
    m_image->setAlignment(Qt::AlignTop);

    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->addWidget(m_image, 0, 0, 2, 1);
    layout->addWidget(m_caption, 0, 1);
    layout->addWidget(close, 0, 2, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(m_text, 1, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    m_timer->setSingleShot(true);
    m_timer->setInterval(displayTime);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
}

QString TdxAlertWindow::Caption() const
{
    return m_caption->text();
}

QString TdxAlertWindow::Text() const
{
    return m_text->text();
}

bool TdxAlertWindow::HasImage() const
{
    return !m_image->pixmap().isNull();
}

void TdxAlertWindow::StartDisplayTimer()
{
    // A display time of zero or less leaves the window open until it is closed some other way.
    if (m_timer->interval() > 0)
        m_timer->start();
}

void TdxAlertWindow::closeEvent(QCloseEvent* event)
{
    QFrame::closeEvent(event);
    // m_closed makes Closed fire at most once, even when both the timer and the button close the
    // window.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        Q_EMIT Closed(this);
    }
}

TdxAlertWindowManager::TdxAlertWindowManager(QObject* owner) : QObject(owner) {}

TdxAlertWindowManager::~TdxAlertWindowManager()
{
    m_queue.clear();
    // The queue is dropped so that no waiting alert is shown, and the windows still alive are
    // deleted; a null QPointer deletes nothing.
    const auto windows = m_windows;
    m_windows.clear();
    for (const QPointer<TdxAlertWindow>& w : windows)
        delete w.data();
}

TdxAlertWindow* TdxAlertWindowManager::Show(const QString& caption, const QString& text, const QPixmap& image)
{
    TQueuedAlert alert{caption, text, image};
    m_windows.removeAll(nullptr); // windows freed by others
    // A limit of zero or less means no limit. At the limit the alert waits in the queue and
    // nullptr is returned.
    if (m_maxCount > 0 && m_windows.size() >= m_maxCount) {
        m_queue.append(alert);
        return nullptr;
    }
    return ShowNow(alert);
}

QList<TdxAlertWindow*> TdxAlertWindowManager::Windows() const
{
    QList<TdxAlertWindow*> list;
    for (const QPointer<TdxAlertWindow>& w : m_windows)
        if (w)
            list.append(w);
    return list;
}

void TdxAlertWindowManager::CloseAll()
{
    m_queue.clear();
    const auto windows = m_windows;
    for (const QPointer<TdxAlertWindow>& w : windows)
        if (w)
            w->close();
}

int TdxAlertWindowManager::FreeSlot() const
{
    // Returns the lowest slot that no live window holds: with windows in slots 0 and 2 it returns
    // 1, so gaps left by closed windows are reused.
    for (int slot = 0;; ++slot) {
        bool used = false;
        for (const QPointer<TdxAlertWindow>& w : m_windows)
            used = used || (w && w->m_slot == slot);
        if (!used)
            return slot;
    }
}

QPoint TdxAlertWindowManager::SlotPosition(int slot, const QSize& size) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // On a 1920×1040 area at the origin with a 320×96 window, x = 1920 − 8 − 320 = 1592 and step =
    // 104. Bottom-right slot 0 gets y = 936, which puts its bottom edge 8 above the area's, and
    // slot 1 gets y = 832; top-right slot 0 gets y = 8.
    const int x = area.right() + 1 - kMargin - size.width();
    const int step = size.height() + kMargin;
    if (m_position == awpBottomRight)
        return {x, area.bottom() + 1 - step * (slot + 1)};
    return {x, area.top() + kMargin + step * slot};
}

TdxAlertWindow* TdxAlertWindowManager::ShowNow(const TQueuedAlert& alert)
{
    auto* window = new TdxAlertWindow(alert.Caption, alert.Text, alert.Image, m_displayTime);
    window->m_slot = FreeSlot();
    // m_alpha is divided by 255, so 255 gives full opacity.
    window->setWindowOpacity(m_alpha / 255.0);
    m_windows.append(window);
    connect(window, &TdxAlertWindow::Closed, this, &TdxAlertWindowManager::WindowClosed);

    const QPoint target = SlotPosition(window->m_slot, window->size());
    if (m_animation == awaSlide) {
        // Slides in from beyond the screen's right edge.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int outside = screen ? screen->geometry().right() + 1 : target.x() + window->width();
        window->move(outside, target.y());
        window->show();
        auto* slide = new QPropertyAnimation(window, "pos", window);
        slide->setDuration(kSlideTime);
        slide->setStartValue(QPoint(outside, target.y()));
        slide->setEndValue(target);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        // The animation is a child of the window and deletes itself when done. The display timer
        // starts right after, so the slide time counts toward the display time.
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        window->move(target);
        window->show();
    }
    window->StartDisplayTimer();
    return window;
}

void TdxAlertWindowManager::WindowClosed(TdxAlertWindow* window)
{
    m_windows.removeAll(window);
    m_windows.removeAll(nullptr);
    // Fills the freed places from the queue in the order the alerts arrived.
    while (!m_queue.isEmpty() && (m_maxCount <= 0 || m_windows.size() < m_maxCount))
        ShowNow(m_queue.takeFirst());
}
