#pragma once
// TcxButton: a push button that can be bound to an action (caption, image, hint, enabled,
// visible and checked follow it; a click triggers it) and can carry a drop-down menu on a
// split part at its right edge. No TcxButton is a dialog's auto-default button: Enter
// presses a button only where a dialog makes it the default explicitly.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <functional>

class TcxButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TcxButton(QWidget* parent = nullptr);

    QAction* Action() const { return m_action; }
    // Binds the button to `action` (nullptr unbinds); the button reads it at once.
    void SetAction(QAction* action);

    // Whether the bound action's caption is shown (off: image only, caption as hint).
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool v);
    // Whether the button hides and shows itself with its action. A button in a layout item
    // leaves that to the item.
    bool FollowActionVisible() const { return m_followVisible; }
    void SetFollowActionVisible(bool v);

    // Speed-button look: flat, focusable, transparent.
    bool CanBeFocused() const { return focusPolicy() != Qt::NoFocus; }
    void SetCanBeFocused(bool v) { setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus); }
    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool v) { setAutoFillBackground(!v); }

    // Drop-down kind: the menu opens from a split part of kDropDownWidth pixels at the
    // right; a click elsewhere runs the action. nullptr makes a plain button again.
    QMenu* DropDownMenu() const { return m_dropDown; }
    void SetDropDownMenu(QMenu* menu);
    static constexpr int kDropDownWidth = 16;
    // Opens the drop-down menu under the button (what a click on the split part does).
    void DropDown();

    // Runs on every click (after the action, when one is bound).
    std::function<void(QObject*)> OnClick;

    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SyncFromAction();
    bool InDropDownPart(const QPoint& pos) const;

    QPointer<QAction> m_action;
    QPointer<QMenu> m_dropDown;
    bool m_showCaption = true;
    bool m_followVisible = true;
};
