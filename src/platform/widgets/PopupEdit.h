#pragma once
// TcxPopupEdit: a read-only text with a drop-down button; the drop-down shows any control
// the caller gives (PopupControl) in a pop-up window with a sizing grip.

#include <QPointer>
#include <QWidget>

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
    // The control is moved into the pop-up window (and back out when replaced).
    void SetPopupControl(QWidget* control);
    bool PopupSizeable() const { return m_sizeable; }
    void SetPopupSizeable(bool v) { m_sizeable = v; }

    void DropDown();
    void CloseUp();
    bool DroppedDown() const;
    // The pop-up window (for tests and callers that size it).
    QFrame* PopupWindow() const { return m_popup; }

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    QFrame* m_popup; // a top-level Qt::Popup, owned here
    QPointer<QWidget> m_control;
    bool m_sizeable = true;
};
