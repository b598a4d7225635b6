#include "platform/widgets/layout/LayoutControlFrames.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TdxLayoutGroupFrame::TdxLayoutGroupFrame(QWidget* parent) : QFrame(parent)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_content = new QBoxLayout(QBoxLayout::TopToBottom);
    m_outer->addLayout(m_content, 1);
}

void TdxLayoutGroupFrame::SetLook(bool border, const QString& caption, const QFont& captionFont, int offset,
                                  int spacing, bool web)
{
    m_border = border;
    m_web = web;
    if (!caption.isEmpty()) {
        if (!m_caption) {
            m_caption = new QLabel(this);
            m_caption->setTextFormat(Qt::PlainText);
            m_outer->insertWidget(0, m_caption);
        }
        m_caption->setText(caption);
        m_caption->setFont(captionFont);
        m_caption->setVisible(true);
    } else if (m_caption) {
        m_caption->setVisible(false);
    }
    // The caption sits inside the border, above the content, indented like the content.
    m_outer->setContentsMargins(offset, offset, offset, offset);
    m_outer->setSpacing(m_caption && m_caption->isVisibleTo(this) ? offset : 0);
    m_content->setSpacing(spacing);
    update();
}

void TdxLayoutGroupFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_border)
        return;
    QPainter painter(this);
    const bool captioned = m_caption && m_caption->isVisibleTo(this);
    if (m_web) {
        // Square frame; the caption's band is a light tint of the highlight colour.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        if (captioned) {
            const int bandBottom = m_caption->geometry().bottom() + m_outer->spacing() / 2;
            QColor band = palette().color(QPalette::Highlight);
            band.setAlpha(40);
            painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), bandBottom), band);
            painter.setPen(palette().color(QPalette::Highlight));
            painter.drawLine(frame.left(), bandBottom, frame.right(), bandBottom);
        }
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base).lighter(102));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (captioned) {
        // A rule under the caption separates it from the content.
        const int y = m_caption->geometry().bottom() + m_outer->spacing() / 2 + 1;
        painter.setPen(palette().color(QPalette::Midlight));
        painter.drawLine(QPointF(1.5, y + 0.5), QPointF(width() - 1.5, y + 0.5));
    }
}

TdxLayoutSplitterHandle::TdxLayoutSplitterHandle(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation)
{
    SetOrientation(orientation);
}

void TdxLayoutSplitterHandle::SetOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    setCursor(orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    updateGeometry();
}

QSize TdxLayoutSplitterHandle::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(6, 12) : QSize(12, 6);
}

void TdxLayoutSplitterHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    const QPoint c = rect().center();
    // Three dots mark the grip.
    for (int i = -1; i <= 1; ++i) {
        const QPoint p =
            m_orientation == Qt::Horizontal ? QPoint(c.x(), c.y() + i * 4) : QPoint(c.x() + i * 4, c.y());
        painter.drawPoint(p);
    }
}

void TdxLayoutSplitterHandle::mousePressEvent(QMouseEvent* event)
{
    if (!m_target || event->button() != Qt::LeftButton)
        return;
    const QPoint global = event->globalPosition().toPoint();
    m_pressPos = m_orientation == Qt::Horizontal ? global.x() : global.y();
    m_startSize = m_orientation == Qt::Horizontal ? m_target->width() : m_target->height();
}

void TdxLayoutSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_target || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    const int delta = (m_orientation == Qt::Horizontal ? global.x() : global.y()) - m_pressPos;
    const int size = std::max(0, m_startSize + delta);
    if (m_orientation == Qt::Horizontal) {
        m_target->setMinimumWidth(size);
        m_target->setMaximumWidth(size);
    } else {
        m_target->setMinimumHeight(size);
        m_target->setMaximumHeight(size);
    }
}
