#pragma once
// Alert windows: small borderless windows that slide in at a corner of the screen, show a
// caption, a text and an image for a while and close themselves. The manager stacks them
// and shows at most WindowMaxCount at a time; further alerts wait and appear as others close.

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QLabel;
class QTimer;

enum TdxAlertWindowPosition { awpTopRight, awpBottomRight };
enum TdxAlertWindowAnimation { awaNone, awaSlide };

class TdxAlertWindow : public QFrame
{
    Q_OBJECT
public:
    TdxAlertWindow(const QString& caption, const QString& text, const QPixmap& image, int displayTime);

    QString Caption() const;
    QString Text() const;
    bool HasImage() const;
    // Where the manager stacked it (0 nearest the corner).
    int Slot() const { return m_slot; }
    // Starts the display time; the window closes when it runs out.
    void StartDisplayTimer();
    QTimer* DisplayTimer() const { return m_timer; }

Q_SIGNALS:
    void Closed(TdxAlertWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TdxAlertWindowManager;
    QLabel* m_caption;
    QLabel* m_text;
    QLabel* m_image;
    QTimer* m_timer;
    int m_slot = 0;
    bool m_closed = false;
};

class TdxAlertWindowManager : public QObject
{
    Q_OBJECT
public:
    explicit TdxAlertWindowManager(QObject* owner = nullptr);
    ~TdxAlertWindowManager() override; // closes its windows

    // 0: no limit.
    int WindowMaxCount() const { return m_maxCount; }
    void SetWindowMaxCount(int count) { m_maxCount = count; }
    TdxAlertWindowPosition Position() const { return m_position; }
    void SetPosition(TdxAlertWindowPosition position) { m_position = position; }
    // 255 is opaque.
    int AlphaBlendValue() const { return m_alpha; }
    void SetAlphaBlendValue(int alpha) { m_alpha = qBound(0, alpha, 255); }
    TdxAlertWindowAnimation ShowingAnimation() const { return m_animation; }
    void SetShowingAnimation(TdxAlertWindowAnimation animation) { m_animation = animation; }
    int DisplayTime() const { return m_displayTime; }
    void SetDisplayTime(int milliseconds) { m_displayTime = milliseconds; }

    // Shows an alert now, or queues it while WindowMaxCount windows are on screen (nullptr then).
    TdxAlertWindow* Show(const QString& caption, const QString& text, const QPixmap& image = {});
    // The windows on screen, in the order they were shown.
    QList<TdxAlertWindow*> Windows() const;
    int QueuedCount() const { return int(m_queue.size()); }
    void CloseAll();

    // The window's place when fully shown.
    QPoint SlotPosition(int slot, const QSize& size) const;

private:
    struct TQueuedAlert
    {
        QString Caption;
        QString Text;
        QPixmap Image;
    };
    TdxAlertWindow* ShowNow(const TQueuedAlert& alert);
    void WindowClosed(TdxAlertWindow* window);
    int FreeSlot() const;

    int m_maxCount = 0;
    TdxAlertWindowPosition m_position = awpTopRight;
    int m_alpha = 255;
    TdxAlertWindowAnimation m_animation = awaSlide;
    int m_displayTime = 5000;
    QList<QPointer<TdxAlertWindow>> m_windows;
    QList<TQueuedAlert> m_queue;
};
