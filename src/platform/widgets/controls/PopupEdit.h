#pragma once
// TcxPopupEdit: a read-only text with a drop-down button; the drop-down shows any control
// the caller gives (PopupControl) in a pop-up window with a sizing grip.
//
// The control is taken out of its own parent on each drop-down and put back there when the
// pop-up closes. Only a control given without a parent stays in the pop-up window, which then
// owns it; one that lives elsewhere, even as a window of its own, outlives the pop-up edit.
// Events in the class library's order: OnInitPopup, (shown) OnPopup, (hidden) OnCloseUp.
// F4 and Alt+Down open the pop-up; Esc closes it unaccepted, CloseUp(true) accepts. Freeing
// the edit while it is dropped down closes the pop-up first (unaccepted).

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QLineEdit;
class QToolButton;

class TcxPopupEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TcxPopupEdit(QWidget* parent = nullptr);
    ~TcxPopupEdit() override;

    QString Text() const;
    void SetText(const QString& text);

    QWidget* PopupControl() const { return m_control; }
    // Remembered here; the control is moved into the pop-up window only while it is shown.
    void SetPopupControl(QWidget* control);
    bool PopupSizeable() const { return m_sizeable; }
    void SetPopupSizeable(bool v) { m_sizeable = v; }

    void DropDown();
    // Hides the pop-up; `accepted` is passed on to OnCloseUp.
    void CloseUp(bool accepted = false);
    bool DroppedDown() const;
    // The pop-up window (for tests and callers that size it).
    QFrame* PopupWindow() const { return m_popup; }
    // The text box and the drop-down button, for editors built on this one.
    QLineEdit* LineEdit() const { return m_edit; }
    QToolButton* DropDownButton() const { return m_button; }

    std::function<void(TcxPopupEdit*)> OnInitPopup;
    std::function<void(TcxPopupEdit*)> OnPopup;
    std::function<void(TcxPopupEdit*, bool accepted)> OnCloseUp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PutControlBack();

    QLineEdit* m_edit;
    QToolButton* m_button;
    QFrame* m_popup; // a top-level Qt::Popup, owned here
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_controlHome; // the control's parent outside the pop-up
    bool m_controlTaken = false;
    bool m_controlParked = false; // given without a parent: the pop-up window owns it
    bool m_sizeable = true;
    bool m_accepted = false;
};
