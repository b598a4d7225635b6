#pragma once
// Keys typed ahead while a pop-up opened by typing takes over from the field it came from.
//
// The letter that opens a lookup starts the pop-up while the next letters are still on their
// way to the field's window: some wait in the queue, others arrive while the pop-up is being
// shown and before the window system gives it the focus. A window blocked by a modal window
// never sees its keys (the window system's keys for it are dropped before any filter), so a
// pop-up that wants those keys must not block the field's window: it runs under a TTypeAhead
// and shows itself without window modality (ShowsWithoutBlocking). From construction to
// destruction the TTypeAhead is the pop-up's modality:
// - every key press meant for another window goes on, in order, into the pop-up's entry
//   control (the filter edit, the spin edit), where it would have gone had the pop-up had
//   the focus; no shortcut of the other windows fires on it;
// - key releases, clicks, wheel turns and the window system's close requests meant for other
//   windows are dropped;
// - a window the pop-up opens itself (a message box, a menu: a modal window or a Qt pop-up
//   shown meanwhile) is left alone.
// Catchers nest: only the innermost one works.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class TTypeAhead : public QObject
{
    Q_OBJECT
public:
    // `popup`: the pop-up window; `entry`: where the keys go (asked per key, may be nullptr
    // while the pop-up is being built: the key is then held, and goes on, in its turn, at the
    // next key or at Flush once there is an entry). The window active now is the one the keys
    // were typed into.
    TTypeAhead(QWidget* popup, std::function<QWidget*()> entry);
    ~TTypeAhead() override;
    TTypeAhead(const TTypeAhead&) = delete;
    TTypeAhead& operator=(const TTypeAhead&) = delete;

    // The working catcher for `popup`, or nullptr.
    static TTypeAhead* Of(const QWidget* popup);
    // Whether `popup` runs under a catcher and so must be shown without blocking other
    // windows; it then stays above the window it came from (its transient parent).
    static bool ShowsWithoutBlocking(const QWidget* popup) { return Of(popup) != nullptr; }
    // The window that was active when the catcher started (the field's window), or nullptr.
    QWidget* Origin() const { return m_origin; }
    // Makes `popup`'s native window a child of the origin's for the window manager, so that
    // the pop-up stays above it; call before showing.
    void KeepAboveOrigin();
    // Sends the held keys on into the entry, in order, when there is one.
    void Flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the event's receiver is the pop-up or a widget or window inside it.
    bool IsOwnReceiver(QObject* receiver) const;
    // Another modal window or a Qt pop-up that the pop-up opened: its input is its own.
    bool OtherWindowHasInput() const;

    QPointer<QWidget> m_popup;
    QPointer<QWidget> m_origin;
    QPointer<QWidget> m_modalAtStart; // the field's own modal window, when it has one
    std::function<QWidget*()> m_entry;
    TTypeAhead* m_outer = nullptr;
    struct THeldKey
    {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        bool AutoRepeat;
        ushort Count;
    };
    std::vector<THeldKey> m_held;
};
