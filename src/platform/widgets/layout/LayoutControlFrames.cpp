/*
 * Groups are drawn by three pieces: a box layout that can flow its items into rows, a frame that
 * stacks an optional caption above that layout and paints the border, and a splitter grip that
 * resizes one neighbour. The frame owns its content layout and feeds it spacing through SetLook.
 * Wrapping works in two passes: setGeometry measures the rows at the width it is given, stores
 * their height, and invalidates so that the next minimumSize query reports that height to the
 * parents. The grip pins its target's size by setting its minimum and maximum together.
 */
#include "platform/widgets/layout/LayoutControlFrames.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

void TdxWrapBoxLayout::SetWrap(bool wrap)
{
    if (m_wrap == wrap)
        return;
    m_wrap = wrap;
    // Clears the stored row height, so a height measured under the old setting does not stay in
    // minimumSize.
    m_rowsHeight = -1;
    invalidate();
}

bool TdxWrapBoxLayout::Wrapping(int width) const
{
    // Rows are only needed left to right, and only when the given width is below the one-row hint;
    // at that width or wider, the plain box layout places everything.
    return m_wrap && direction() == LeftToRight && width < QBoxLayout::sizeHint().width();
}

QSize TdxWrapBoxLayout::minimumSize() const
{
    const QSize base = QBoxLayout::minimumSize();
    // Only the width changes here: the widest shown item plus the horizontal margins, so items may
    // move to other rows. The height comes from the last measured rows; -1 leaves the base height
    // as it is.
    if (!m_wrap || direction() != LeftToRight)
        return base;
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (!item->isEmpty() && !item->spacerItem())
            widest = std::max(widest, item->minimumSize().width());
    }
    const QMargins m = contentsMargins();
    return {widest + m.left() + m.right(), std::max(base.height(), m_rowsHeight)};
}

QSize TdxWrapBoxLayout::sizeHint() const
{
    QSize hint = QBoxLayout::sizeHint();
    if (m_wrap)
        hint.setHeight(std::max(hint.height(), m_rowsHeight));
    return hint;
}

void TdxWrapBoxLayout::setGeometry(const QRect& rect)
{
    int rows = -1;
    if (Wrapping(rect.width())) {
        // Only the base QLayout geometry is set here, so the box layout does not place the items
        // itself; Flow places them.
        QLayout::setGeometry(rect);
        rows = Flow(rect, true);
    } else {
        QBoxLayout::setGeometry(rect);
    }
    // Rows stays -1 when no wrapping happened, so going back to one row also resets the stored
    // height.
    if (m_wrap && rows != m_rowsHeight) {
        // The parents place the group again with the new minimum height (posted, not now).
        m_rowsHeight = rows;
        invalidate();
    }
}

int TdxWrapBoxLayout::Flow(const QRect& rect, bool place) const
{
    struct Cell
    {
        QLayoutItem* item;
        int width;
        int height;
    };
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    std::vector<std::vector<Cell>> rows(1);
    int x = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty() || item->spacerItem())
            continue;
        // An item takes its hint width, capped at the row width but never below its minimum.
        // Example: area 300, hints of 120 each, gap 6: the first item ends at x 126, the second
        // fits (126 + 120 = 246), the third does not (252 + 120 = 372 > 300) and starts row two.
        const int width =
            std::max(item->minimumSize().width(), std::min(item->sizeHint().width(), area.width()));
        const int height =
            item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        // The first item of a row always stays in it, even if wider than the area, so no row is
        // ever empty.
        if (!rows.back().empty() && x + width > area.width()) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back({item, width, height});
        x += width + gap;
    }
    int y = area.top();
    for (const std::vector<Cell>& row : rows) {
        int height = 0;
        for (const Cell& c : row)
            height = std::max(height, c.height);
        if (place) {
            int left = area.left();
            for (const Cell& c : row) {
                // Every cell in a row gets the row's tallest height.
                c.item->setGeometry(QRect(left, y, c.width, height));
                left += c.width + gap;
            }
        }
        y += height + gap;
    }
    const QMargins m = contentsMargins();
    // Removes the gap added after the last row and adds back the vertical margins. Example: two
    // rows of 24 with gap 6 and no margins give 54.
    return y - gap - area.top() + m.top() + m.bottom();
}

TdxLayoutGroupFrame::TdxLayoutGroupFrame(QWidget* parent) : QFrame(parent)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_content = new TdxWrapBoxLayout(QBoxLayout::TopToBottom);
    // Stretch 1 gives the content all the room below the caption; addLayout also gives the content
    // layout its parent.
    m_outer->addLayout(m_content, 1);
}

void TdxLayoutGroupFrame::SetLook(bool border, const QString& caption, const QFont& captionFont, int offset,
                                  int spacing, bool web)
{
    m_border = border;
    m_web = web;
    if (!caption.isEmpty()) {
        // The label is made once and put at index 0, above the content. An empty caption later
        // only hides it.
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
    // isVisibleTo is used because the frame may not be shown yet. The caption-to-content gap
    // equals the offset only while a caption shows.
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
            // The band reaches halfway into the gap between caption and content, with the
            // separating line drawn there.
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
    // The half-pixel inset puts the antialiased one-pixel pen on pixel centres, so the rounded
    // border stays sharp at the edges.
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
    // A horizontal grip has a fixed width and fills the height; a vertical grip has a fixed height
    // and fills the width.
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
        // The dots are 4 pixels apart along the grip's long axis, centred on it.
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
    // Stores the press point and the target's size along the drag axis; the move handler measures
    // from them.
    m_pressPos = m_orientation == Qt::Horizontal ? global.x() : global.y();
    m_startSize = m_orientation == Qt::Horizontal ? m_target->width() : m_target->height();
}

void TdxLayoutSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_target || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint global = event->globalPosition().toPoint();
    const int delta = (m_orientation == Qt::Horizontal ? global.x() : global.y()) - m_pressPos;
    // Example: a target 200 wide dragged 30 pixels left becomes 170. The size is never below 0.
    const int size = std::max(0, m_startSize + delta);
    if (m_orientation == Qt::Horizontal) {
        // Equal minimum and maximum pin the target, so the layout can neither stretch nor shrink
        // it.
        m_target->setMinimumWidth(size);
        m_target->setMaximumWidth(size);
    } else {
        m_target->setMinimumHeight(size);
        m_target->setMaximumHeight(size);
    }
}
