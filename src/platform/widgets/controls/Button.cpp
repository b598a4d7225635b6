/*
 * Implements TcxButton. The clicked signal runs the bound action and then OnClick, and
 * SyncFromAction copies the action's caption, image, hint, enabled, checked and, optionally,
 * visible state onto the button each time the action reports a change or a toggle. With a
 * drop-down menu set, sizeHint widens the button by kDropDownWidth. paintEvent then draws the
 * bevel across the full width, with the label kept left of a separator and an arrow.
 * mousePressEvent opens the menu instead of pressing when the left button lands on that right
 * strip. SetShowCaption and SetFollowActionVisible resync at once, so they can be called before or
 * after SetAction.
 */
#include "platform/widgets/controls/Button.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

TcxButton::TcxButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    // The action runs first, then OnClick. A disabled action is skipped, but OnClick still runs.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action && m_action->isEnabled())
            m_action->trigger();
        if (OnClick)
            OnClick(this);
    });
}

void TcxButton::SetAction(QAction* action)
{
    if (m_action == action)
        return;
    // Cuts every connection from the old action to this button, so later changes to it no longer
    // resync the button.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (action) {
        connect(action, &QAction::changed, this, &TcxButton::SyncFromAction);
        connect(action, &QAction::toggled, this, &TcxButton::SyncFromAction);
        SyncFromAction();
    }
}

void TcxButton::SetShowCaption(bool v)
{
    m_showCaption = v;
    SyncFromAction();
}

void TcxButton::SetFollowActionVisible(bool v)
{
    m_followVisible = v;
    SyncFromAction();
}

void TcxButton::SyncFromAction()
{
    if (!m_action)
        return;
    setText(m_showCaption ? m_action->text() : QString());
    setIcon(m_action->icon());
    // The hint falls back to the caption, so a button that shows only its image still names its
    // action on hover.
    setToolTip(m_action->toolTip().isEmpty() ? m_action->text() : m_action->toolTip());
    setEnabled(m_action->isEnabled());
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
    // When this is off, the button's visibility is left to whoever shows or hides it.
    if (m_followVisible)
        setVisible(m_action->isVisible());
    updateGeometry();
}

void TcxButton::nextCheckState()
{
    // A bound action owns the checked state; the button shows what the action says.
    if (!m_action)
        QPushButton::nextCheckState();
}

void TcxButton::SetDropDownMenu(QMenu* menu)
{
    m_dropDown = menu;
    updateGeometry();
    update();
}

void TcxButton::DropDown()
{
    if (m_dropDown)
        m_dropDown->popup(mapToGlobal(QPoint(0, height())));
}

bool TcxButton::InDropDownPart(const QPoint& pos) const
{
    // The split part is the rightmost kDropDownWidth pixels. On a 100-pixel-wide button, that is x
    // from 84 to 99.
    return m_dropDown && pos.x() >= width() - kDropDownWidth;
}

QSize TcxButton::sizeHint() const
{
    QSize size = QPushButton::sizeHint();
    if (m_dropDown)
        size.rwidth() += kDropDownWidth;
    return size;
}

void TcxButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && InDropDownPart(event->position().toPoint())) {
        DropDown();
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void TcxButton::paintEvent(QPaintEvent* event)
{
    if (!m_dropDown) {
        QPushButton::paintEvent(event);
        return;
    }
    // The button face over the whole width, its label left of the split part.
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    QStyleOptionButton label = option;
    // The label's rect ends one pixel before the split, so a centred caption centres on the left
    // part only.
    label.rect.setRight(width() - kDropDownWidth - 1);
    style()->drawControl(QStyle::CE_PushButtonLabel, &label, &painter, this);
    const int x = width() - kDropDownWidth;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(x, 4, x, height() - 5);
    QStyleOption arrow;
    arrow.initFrom(this);
    // An 8-pixel-high arrow, centred vertically and inset 3 pixels on each side of the split part,
    // is 10 pixels wide.
    arrow.rect = QRect(x + 3, (height() - 8) / 2, kDropDownWidth - 6, 8);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}
