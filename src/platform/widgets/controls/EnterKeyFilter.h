#pragma once
// The one keyboard helper of forms and dialogs: Enter moves to the next control as Tab does,
// and the form's buttons answer Enter and Esc the way a desktop dialog's do.
//
// - Enter (no modifier but the keypad's) previews the key: the focus moves on once the key
//   has been handled, and the key is not consumed, so the control that had the focus still
//   gets it (a line edit still reports returnPressed, a memo still breaks the line, an open
//   drop-down still takes its choice: drop-downs are windows of their own and left alone).
// - An Enter that the focused control leaves alone reaches the form: a focused push button
//   is pressed; otherwise the form's default push button (isDefault(), shown and enabled),
//   when there is one. No button is a default unless a form makes it one.
// - An Esc that the focused control leaves alone reaches the form and presses its cancel
//   button, when one is set, shown and enabled.
// - A control that keeps Enter for itself (a memo's new line, an open drop-down's choice)
//   says so with SetKeepsEnter; the focus then stays where it is.
// Nested forms with filters of their own move the focus once; an Enter or Esc an inner
// form does not answer travels on to the outer one.

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

class TEnterKeyFilter : public QObject
{
    Q_OBJECT
public:
    // Installs a filter for `form` (once: a second call gives the first filter); it goes
    // with the form.
    static TEnterKeyFilter* Install(QWidget* form);
    // The filter installed for `form`, or nullptr.
    static TEnterKeyFilter* Of(const QWidget* form);
    // After the current event, moves the focus from the focused control of `form`'s window
    // to the next one, as Tab would, without giving the focused control a Tab key.
    static void FocusNext(QWidget* form);
    // An Enter that a pop-up window of `control` took for itself (a completion list hands its
    // keys to the control's event() directly, past every filter): the focus moves on from
    // `control` as that Enter would have moved it. Nothing happens outside a filtered form.
    static void MoveOnFrom(QWidget* control);
    // Asked on each Enter that `control` or a control inside it receives: true keeps the
    // focus there. The question goes with the control.
    static void SetKeepsEnter(QWidget* control, std::function<bool()> keeps);

    QWidget* Form() const { return m_form; }
    // The button Esc presses (nullptr: Esc is left alone).
    QAbstractButton* CancelButton() const { return m_cancelButton; }
    void SetCancelButton(QAbstractButton* button) { m_cancelButton = button; }
    // What an Enter does before the control gets it; empty: FocusNext(Form()). A form with
    // a focus move of its own (a view's FocusNextControl) puts it here.
    std::function<void()> OnEnter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TEnterKeyFilter(QWidget* form);
    // The form's answer to an Enter or Esc its controls left alone; true when a button took it.
    bool FormKey(QKeyEvent* key);

    QPointer<QWidget> m_form;
    QPointer<QAbstractButton> m_cancelButton;
};
