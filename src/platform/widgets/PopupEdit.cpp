/*
 * Combines a read-only line edit with an arrow button that toggles a separate top-level Qt::Popup
 * frame holding the caller's control. The frame has no parent, so the destructor deletes it.
 * DropDown sizes and places the frame each time it opens.
 */
#include "platform/widgets/PopupEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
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
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    // The button takes no focus, so clicking it leaves the focus on the line edit, which is also
    // this widget's focus proxy.
    m_button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, [this] { DroppedDown() ? CloseUp() : DropDown(); });

    m_popup = new QFrame(nullptr, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(m_popup);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    // Row 0 and column 0 stretch, so the control in cell (0,0) takes any size the grip adds.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    grid->addWidget(new QSizeGrip(m_popup), 1, 0, Qt::AlignBottom | Qt::AlignRight);
}

TcxPopupEdit::~TcxPopupEdit()
{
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
    if (m_control == control)
        return;
    auto* grid = static_cast<QGridLayout*>(m_popup->layout());
    if (m_control) {
        grid->removeWidget(m_control);
        // The replaced control is unparented, not deleted, and the caller owns it from then on.
        m_control->setParent(nullptr);
    }
    m_control = control;
    if (control) {
        grid->addWidget(control, 0, 0);
        control->show();
    }
}

void TcxPopupEdit::DropDown()
{
    if (!m_control)
        return;
    if (auto* grip = m_popup->findChild<QSizeGrip*>())
        grip->setVisible(m_sizeable);
    m_popup->adjustSize();
    QSize size = m_popup->sizeHint().expandedTo(QSize(width(), 0));
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The pop-up opens above the edit when it would pass the available bottom. An edit at
        // global y 700 and height 24, with a 200-high pop-up and a bottom of 767, gives 924 > 767,
        // so y becomes 500.
        if (pos.y() + size.height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        pos.setX(std::min(pos.x(), area.right() - size.width()));
    }
    m_popup->resize(size);
    m_popup->move(pos);
    m_popup->show();
}

void TcxPopupEdit::CloseUp()
{
    m_popup->hide();
}

bool TcxPopupEdit::DroppedDown() const
{
    return m_popup->isVisible();
}
