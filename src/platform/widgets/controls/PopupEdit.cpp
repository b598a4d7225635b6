/*
 * A read-only line edit with an arrow button that shows a control the caller supplies in a
 * resizable pop-up frame. SetPopupControl hides the control, and one that has no parent is parked
 * in the pop-up window. DropDown borrows the control into the pop-up's grid, places the pop-up
 * under the edit, and focuses the control. Any hide of the pop-up (CloseUp, Esc, a click outside)
 * goes through the hide event. That event puts the control back, reports OnCloseUp with the
 * accepted flag and refocuses the edit. The button, F4 and Alt+Down toggle the drop-down.
 */
#include "platform/widgets/controls/PopupEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QToolButton>

TcxPopupEdit::TcxPopupEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setReadOnly(true);
    m_edit->installEventFilter(this);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, [this] { DroppedDown() ? CloseUp() : DropDown(); });

    // A parentless popup window, so the destructor frees it. The control goes into cell (0,0),
    // which stretches, and the size grip sits in the bottom-right corner below it.
    m_popup = new QFrame(nullptr, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_popup->installEventFilter(this);
    auto* grid = new QGridLayout(m_popup);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    grid->addWidget(new QSizeGrip(m_popup), 1, 0, Qt::AlignBottom | Qt::AlignRight);
}

TcxPopupEdit::~TcxPopupEdit()
{
    // An open drop-down closes first, reported as usual; nothing after that is reported, and
    // a control that lives elsewhere goes home rather than with the pop-up window.
    if (DroppedDown())
        CloseUp(false);
    m_popup->removeEventFilter(this);
    // A parked control stays a child of the pop-up and is freed with it on the next line.
    if (m_control && !m_controlParked && m_control->parentWidget() == m_popup)
        PutControlBack();
    delete m_popup;
}

QString TcxPopupEdit::Text() const
{
    return m_edit->text();
}

void TcxPopupEdit::SetText(const QString& text)
{
    m_edit->setText(text);
}

void TcxPopupEdit::SetPopupControl(QWidget* control)
{
    // Setting the same control again does nothing. A new control closes an open drop-down first.
    if (m_control == control)
        return;
    if (DroppedDown())
        CloseUp();
    m_control = control;
    m_controlHome = control ? control->parentWidget() : nullptr;
    m_controlTaken = false;
    m_controlParked = false;
    if (!control)
        return;
    // The control shows only in the drop-down; one of nobody's is kept by the pop-up window.
    control->hide();
    if (!m_controlHome) {
        m_controlParked = true;
        control->setParent(m_popup);
    }
}

void TcxPopupEdit::DropDown()
{
    if (!m_control || DroppedDown())
        return;
    if (OnInitPopup)
        OnInitPopup(this);
    // OnInitPopup may have cleared the control through SetPopupControl(nullptr).
    if (!m_control)
        return;
    auto* grid = static_cast<QGridLayout*>(m_popup->layout());
    if (m_control->parentWidget() != m_popup) {
        // Someone took it out since (a shared form, say): it lives there now.
        m_controlHome = m_control->parentWidget();
        m_controlParked = false;
    }
    m_controlTaken = true;
    grid->addWidget(m_control, 0, 0);
    m_control->show();
    if (auto* grip = m_popup->findChild<QSizeGrip*>())
        grip->setVisible(m_sizeable);
    m_popup->adjustSize();
    // At least as wide as the edit: an edit 200 wide with a hint of 150×300 gives 200×300.
    QSize size = m_popup->sizeHint().expandedTo(QSize(width(), 0));
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // If the pop-up would pass the screen bottom, it opens above the edit. With its top at
        // 900, a height of 300 and the area ending at 1079, it moves up. Its x is also pulled left
        // so that it ends inside the area.
        if (pos.y() + size.height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        pos.setX(std::min(pos.x(), area.right() - size.width()));
    }
    // Cleared so that a close that does not come through CloseUp, such as a click outside, reports
    // not accepted.
    m_accepted = false;
    m_popup->resize(size);
    m_popup->move(pos);
    m_popup->show();
    m_control->setFocus(Qt::PopupFocusReason);
    if (OnPopup)
        OnPopup(this);
}

void TcxPopupEdit::CloseUp(bool accepted)
{
    if (!DroppedDown())
        return;
    m_accepted = accepted;
    m_popup->hide(); // the hide event puts the control back and reports
}

bool TcxPopupEdit::DroppedDown() const
{
    return m_popup->isVisible();
}

void TcxPopupEdit::PutControlBack()
{
    m_controlTaken = false;
    if (!m_control)
        return;
    m_popup->layout()->removeWidget(m_control);
    m_control->hide();
    // A parked control stays, hidden, in the pop-up window.
    if (!m_controlParked)
        m_control->setParent(m_controlHome); // a window of its own when it was nobody's
}

bool TcxPopupEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup && event->type() == QEvent::Hide) {
        PutControlBack();
        const bool accepted = m_accepted;
        // Reset before the callback so that the next hide starts from not accepted.
        m_accepted = false;
        if (OnCloseUp)
            OnCloseUp(this, accepted);
        m_edit->setFocus(Qt::PopupFocusReason);
    } else if (watched == m_popup && event->type() == QEvent::KeyPress) {
        // Esc inside the pop-up closes it as not accepted and goes no further.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            CloseUp(false);
            return true;
        }
    } else if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            DroppedDown() ? CloseUp() : DropDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
