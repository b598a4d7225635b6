/*
 * Three independent helpers attach to an item view: a vertical header that numbers rows and
 * colours selected ones, a delegate that tints unselected rows by parity, and an event filter that
 * turns modified wheel turns into horizontal scrolling. Each Attach function makes the helper with
 * the view as its parent, so the view owns it. The header keeps track of selection through
 * whichever selection model it is given.
 */
#include "platform/widgets/look/PaintHandlers.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

// ---------------------------------------------------------------------------------------------
// Indicator

TcxIndicatorHeader::TcxIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

bool TcxIndicatorHeader::IsRowSelected(int row) const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection || !model())
        return false;
    // A row counts as selected when it is wholly selected or when its first-column cell is, so
    // cell-wise selection still marks the number.
    return selection->isRowSelected(row, rootIndex()) ||
           (model()->columnCount(rootIndex()) > 0 &&
            selection->isSelected(model()->index(row, 0, rootIndex())));
}

void TcxIndicatorHeader::setSelectionModel(QItemSelectionModel* selectionModel)
{
    // Drops the link to the old model, so a change in it no longer repaints this header.
    if (QItemSelectionModel* old = this->selectionModel())
        disconnect(old, &QItemSelectionModel::selectionChanged, this, nullptr);
    QHeaderView::setSelectionModel(selectionModel);
    if (selectionModel)
        connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                [this] { viewport()->update(); });
}

void TcxIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text = IndicatorText(logicalIndex);
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::Middle;
    option.state |= QStyle::State_Raised;
    if (isEnabled())
        option.state |= QStyle::State_Enabled;
    if (IsRowSelected(logicalIndex)) {
        // Both colour groups are set, so the number stays red when the window loses focus.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            option.palette.setColor(group, QPalette::ButtonText, SelectedTextColor());
    }
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}

QSize TcxIndicatorHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The 12 pixels are padding around the number's text width.
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(IndicatorText(logicalIndex)) + 12));
    return size;
}

TcxIndicatorHeader* AttachIndicator(QTableView* view, int width)
{
    auto* header = new TcxIndicatorHeader(view);
    view->setVerticalHeader(header);
    // Equal minimum and maximum widths fix the column at `width`.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumWidth(width);
    header->setMaximumWidth(width);
    header->setVisible(true);
    return header;
}

// ---------------------------------------------------------------------------------------------
// Odd and even rows

void PaintRowColor(QStyleOptionViewItem& option, int recordIndex, const QColor& oddColor,
                   const QColor& evenColor)
{
    // Selected rows keep the selection brush. An invalid colour leaves the default background.
    if (option.state & QStyle::State_Selected)
        return;
    // Example: recordIndex 1, the second row, takes oddColor.
    const QColor& color = recordIndex % 2 != 0 ? oddColor : evenColor;
    if (color.isValid())
        option.backgroundBrush = color;
}

TcxRowColorDelegate::TcxRowColorDelegate(const QColor& oddColor, const QColor& evenColor, QObject* parent)
    : QStyledItemDelegate(parent), m_odd(oddColor), m_even(evenColor)
{
}

void TcxRowColorDelegate::SetColors(const QColor& oddColor, const QColor& evenColor)
{
    m_odd = oddColor;
    m_even = evenColor;
}

void TcxRowColorDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    PaintRowColor(*option, index.row(), m_odd, m_even);
}

TcxRowColorDelegate* AttachRowColors(QAbstractItemView* view, const QColor& oddColor, const QColor& evenColor)
{
    auto* delegate = new TcxRowColorDelegate(oddColor, evenColor, view);
    view->setItemDelegate(delegate);
    return delegate;
}

// ---------------------------------------------------------------------------------------------
// Wheel

TcxWheelScroller::TcxWheelScroller(QAbstractScrollArea* area) : QObject(area), m_area(area)
{
    area->viewport()->installEventFilter(this);
}

bool TcxWheelScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !m_area)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const Qt::KeyboardModifiers mods = wheel->modifiers();
    const bool page = mods & Qt::ShiftModifier;
    const bool line = mods & Qt::ControlModifier;
    // Without Shift or Ctrl the event goes on to the view's own vertical scrolling. With both,
    // Shift wins and a page is scrolled.
    if (!page && !line)
        return QObject::eventFilter(watched, event);
    // Some platforms turn a shifted wheel into a horizontal one: take whichever turned.
    const QPoint delta = wheel->angleDelta();
    // Turns smaller than a notch build up. Example: two 60-unit events give nothing, then one
    // notch at 120; the remainder keeps the sign, so -180 gives -1 notch and leaves -60.
    m_remainder += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = m_remainder / QWheelEvent::DefaultDeltasPerStep;
    m_remainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    QScrollBar* bar = m_area->horizontalScrollBar();
    const int step = page ? bar->pageStep() : bar->singleStep();
    bar->setValue(bar->value() - notches * step); // turning away from the user goes left
    event->accept();
    // Consuming the event stops the view from also scrolling vertically.
    return true;
}

TcxWheelScroller* AttachWheelScroll(QAbstractScrollArea* area)
{
    return new TcxWheelScroller(area);
}
