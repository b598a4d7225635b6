/*
 * The group-by box paints the grouping columns of grid::TGridGroupModel as header-styled buttons
 * that step down level by level, and it edits that column list through drags. TcxHeaderDragHandler
 * filters the header viewport's events to start and accept those drags. Every drag carries a
 * column payload of the form "column;origin", and each receiver picks its action by the origin.
 * All grouping edits go through SetGroupColumns, which sets the model's list, hides or shows
 * header sections when grouped columns are hidden, then relayouts the box and emits
 * groupingChanged. A drag started in the box ungroups its column after exec returns, unless it was
 * dropped back on the box.
 */
#include "platform/widgets/gridparts/GridGroupByBox.h"

#include "platform/grid/GridGroupModel.h"
#include "platform/gui/Styles.h"
#include "platform/gui/SuiteTexts.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

namespace cxgrid {

QString ColumnMimeType()
{
    return QStringLiteral("application/x-ozy-grid-column");
}

QMimeData* MakeColumnMime(int column, const QString& origin)
{
    auto* data = new QMimeData;
    // The payload is the column number and the origin joined by a semicolon. For example, column 3
    // dragged from the box gives "3;groupbox" as UTF-8 bytes.
    data->setData(ColumnMimeType(), (QString::number(column) + QLatin1Char(';') + origin).toUtf8());
    return data;
}

int ColumnOfMime(const QMimeData* data, QString* origin)
{
    if (!data || !data->hasFormat(ColumnMimeType()))
        return -1;
    // value() gives an empty string for a missing part. So "3" alone yields column 3 with an empty
    // origin, and "x;header" fails toInt.
    const QStringList parts = QString::fromUtf8(data->data(ColumnMimeType())).split(QLatin1Char(';'));
    bool ok = false;
    const int column = parts.value(0).toInt(&ok);
    if (origin)
        *origin = parts.value(1);
    // A negative number is rejected as well, so -1 is the only "no column" answer whatever the
    // payload holds.
    return ok && column >= 0 ? column : -1;
}

} // namespace cxgrid

namespace {

// kMargin pads the buttons and the hint text from the box edges; kGap is the horizontal space
// between neighbouring buttons.
constexpr int kMargin = 6;
constexpr int kStep = 10; // each level's button sits this much lower, as stairs
constexpr int kGap = 8;

} // namespace

TcxGroupByBox::TcxGroupByBox(grid::TGridGroupModel* model, QHeaderView* header, QWidget* parent)
    : QWidget(parent), m_model(model), m_header(header)
{
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_model) {
        // A reset can change the grouping without going through the box, so the height (one step
        // per level) and the buttons are laid out again.
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            updateGeometry();
            update();
        });
    }
}

QString TcxGroupByBox::HintText()
{
    return gui::SuiteText(gui::TSuiteText::GroupByBox);
}

void TcxGroupByBox::SetStyle(const gui::TcxStyle* style)
{
    QPalette p = palette();
    // Without a style colour the box is gray with white text. A style that only carries a font
    // keeps those colour fallbacks.
    p.setColor(QPalette::Window, style && style->Color.isValid() ? style->Color : QColor(128, 128, 128));
    p.setColor(QPalette::WindowText,
               style && style->TextColor.isValid() ? style->TextColor : QColor(Qt::white));
    setPalette(p);
    if (style && style->HasFont)
        setFont(style->Font);
}

void TcxGroupByBox::SetHideGroupedColumns(bool hide)
{
    if (hide == m_hideGrouped)
        return;
    const std::vector<int> now = GroupColumns();
    // The order matters because ShowHiddenColumns does nothing while m_hideGrouped is false. The
    // flag is set first, and the current group columns then count as newly grouped (before is
    // empty), so they get hidden.
    if (hide) {
        m_hideGrouped = true;
        ShowHiddenColumns({}, now);
    } else {
        // Sections are shown again while the flag is still true, with every grouped column treated
        // as ungrouped; only then is hiding switched off.
        ShowHiddenColumns(now, {});
        m_hideGrouped = false;
    }
}

std::vector<int> TcxGroupByBox::GroupColumns() const
{
    return m_model ? m_model->GroupColumns() : std::vector<int>{};
}

QString TcxGroupByBox::Caption(int column) const
{
    return m_model ? m_model->headerData(column, Qt::Horizontal).toString() : QString();
}

void TcxGroupByBox::ShowHiddenColumns(const std::vector<int>& before, const std::vector<int>& after)
{
    // Without a header, or with hiding off, no section is touched and m_hiddenByGrouping stays as
    // it is.
    if (!m_header || !m_hideGrouped)
        return;
    // Only the columns the grouping hid come back: a column the user hid stays hidden.
    for (int c : before)
        if (std::find(after.begin(), after.end(), c) == after.end()) {
            const auto it = std::find(m_hiddenByGrouping.begin(), m_hiddenByGrouping.end(), c);
            if (it != m_hiddenByGrouping.end()) {
                m_hiddenByGrouping.erase(it);
                m_header->showSection(c);
            }
        }
    // A newly grouped column is hidden and remembered only if it was still visible. A column the
    // user had already hidden never enters m_hiddenByGrouping, so ungrouping leaves it hidden.
    for (int c : after)
        if (std::find(before.begin(), before.end(), c) == before.end() && !m_header->isSectionHidden(c)) {
            m_header->hideSection(c);
            m_hiddenByGrouping.push_back(c);
        }
}

void TcxGroupByBox::SetGroupColumns(const std::vector<int>& columns)
{
    if (!m_model)
        return;
    const std::vector<int> before = GroupColumns();
    // An unchanged list returns early, with no model call, no relayout and no groupingChanged.
    // This happens, for example, when a button is dropped back at its own place.
    if (columns == before)
        return;
    m_model->SetGroupColumns(columns);
    // The model's list read back after the change serves as "after", so sections follow what the
    // model actually holds.
    ShowHiddenColumns(before, GroupColumns());
    updateGeometry();
    update();
    Q_EMIT groupingChanged();
}

void TcxGroupByBox::GroupByColumn(int column, int place)
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    std::vector<int> columns = GroupColumns();
    const auto it = std::find(columns.begin(), columns.end(), column);
    // Example: with [4,7,9], moving 4 to place 2 (a drop just before 9) finds 4 at index 0.
    // Because 2 > 0, place becomes 1; erasing gives [7,9] and inserting gives [7,4,9].
    if (it != columns.end()) {
        // Moving right past its own old place counts that place once.
        if (place > int(it - columns.begin()))
            --place;
        columns.erase(it);
    }
    // A place that is out of range, including the default -1, appends the column as the last
    // level.
    if (place < 0 || place > int(columns.size()))
        place = int(columns.size());
    columns.insert(columns.begin() + place, column);
    SetGroupColumns(columns);
}

void TcxGroupByBox::UngroupColumn(int column)
{
    std::vector<int> columns = GroupColumns();
    // Ungrouping a column that is not grouped leaves the list equal, so SetGroupColumns returns
    // without effect.
    std::erase(columns, column);
    SetGroupColumns(columns);
}

void TcxGroupByBox::ClearGrouping()
{
    SetGroupColumns({});
}

QRect TcxGroupByBox::ButtonRect(int place) const
{
    const std::vector<int> columns = GroupColumns();
    if (place < 0 || place >= int(columns.size()))
        return {};
    // Each button is its caption's width plus 20 wide and the font height plus 8 tall. x adds up
    // the earlier buttons' widths plus kGap, and y steps down kStep per level. With captions 50
    // and 30 px wide, button 1 sits at x = 6 + 70 + 8 = 84, y = 6 + 10 = 16.
    const QFontMetrics fm(font());
    const int h = fm.height() + 8;
    int x = kMargin;
    for (int i = 0; i < place; ++i)
        x += fm.horizontalAdvance(Caption(columns[std::size_t(i)])) + 20 + kGap;
    return QRect(x, kMargin + place * kStep, fm.horizontalAdvance(Caption(columns[std::size_t(place)])) + 20,
                 h);
}

int TcxGroupByBox::PlaceAt(int x) const
{
    // The answer is the first button whose centre lies right of x. A drop on a button's left half
    // inserts before it, a drop on its right half inserts after it, and a drop past every button
    // gives count, which appends.
    const int count = int(GroupColumns().size());
    for (int i = 0; i < count; ++i)
        if (x < ButtonRect(i).center().x())
            return i;
    return count;
}

int TcxGroupByBox::ColumnAt(const QPoint& pos) const
{
    const std::vector<int> columns = GroupColumns();
    for (int i = 0; i < int(columns.size()); ++i)
        if (ButtonRect(i).contains(pos))
            return columns[std::size_t(i)];
    return -1;
}

QSize TcxGroupByBox::sizeHint() const
{
    const QFontMetrics fm(font());
    // The height fits the stepped buttons, with at least one level so the hint text fits; three
    // levels add 20 px to the one-level height. The width only fits the hint text.
    const int levels = std::max(1, int(GroupColumns().size()));
    return QSize(fm.horizontalAdvance(HintText()) + 2 * kMargin,
                 2 * kMargin + fm.height() + 8 + (levels - 1) * kStep);
}

QSize TcxGroupByBox::minimumSizeHint() const
{
    // The width may shrink to 0, while the height is the one sizeHint needs, matching the fixed
    // vertical size policy.
    return QSize(0, sizeHint().height());
}

void TcxGroupByBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::vector<int> columns = GroupColumns();
    if (columns.empty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(kMargin, 0, -kMargin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         HintText());
        return;
    }
    for (int i = 0; i < int(columns.size()); ++i) {
        const QRect r = ButtonRect(i);
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = r;
        option.text = Caption(columns[std::size_t(i)]);
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        if (i > 0) {
            // A connector from the previous level's button down to this one.
            const QRect prev = ButtonRect(i - 1);
            painter.setPen(palette().color(QPalette::WindowText));
            // The connector runs down from 8 px inside the previous button's left edge to this
            // button's vertical middle, then right to this button's left edge.
            painter.drawLine(prev.left() + 8, prev.bottom() + 1, prev.left() + 8, r.center().y());
            painter.drawLine(prev.left() + 8, r.center().y(), r.left(), r.center().y());
        }
    }
}

void TcxGroupByBox::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a button arms a drag; any other press disarms it.
    m_pressedColumn = event->button() == Qt::LeftButton ? ColumnAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void TcxGroupByBox::mouseMoveEvent(QMouseEvent* event)
{
    // The drag waits until the press has moved at least the platform's drag distance with the left
    // button still down.
    if (m_pressedColumn < 0 || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int column = m_pressedColumn;
    // The arm is cleared before exec, so moves delivered after the drag cannot start a second one.
    m_pressedColumn = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(cxgrid::MakeColumnMime(column, QLatin1String(cxgrid::kOriginGroupBox)));
    // exec blocks until the drop, and dropEvent on this same box sets the flag during it. That is
    // why the flag must be cleared before exec and read only after it.
    m_droppedOnSelf = false;
    drag->exec(Qt::MoveAction);
    // Dropped anywhere but back into the box: the column is no longer grouped.
    if (!m_droppedOnSelf)
        UngroupColumn(column);
}

void TcxGroupByBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedColumn = -1;
    QWidget::mouseReleaseEvent(event);
}

void TcxGroupByBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Any column payload is accepted, including the box's own buttons, which reorder the grouping.
    if (cxgrid::ColumnOfMime(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void TcxGroupByBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (cxgrid::ColumnOfMime(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void TcxGroupByBox::dropEvent(QDropEvent* event)
{
    QString origin;
    const int column = cxgrid::ColumnOfMime(event->mimeData(), &origin);
    if (column < 0)
        return;
    // Marking a drop of the box's own button keeps mouseMoveEvent from ungrouping that column once
    // exec returns.
    if (origin == QLatin1String(cxgrid::kOriginGroupBox))
        m_droppedOnSelf = true;
    // For a button of the box, GroupByColumn moves the column to the new place; a column from
    // elsewhere is inserted there.
    GroupByColumn(column, PlaceAt(event->position().toPoint().x()));
    event->acceptProposedAction();
}

// ----- the header side

TcxHeaderDragHandler::TcxHeaderDragHandler(QHeaderView* header, TcxGroupByBox* box)
    : QObject(header), m_header(header), m_box(box)
{
    // Drag and drop events reach the viewport, where the event filter accepts them and acts on
    // them.
    header->setAcceptDrops(true);
    header->viewport()->setAcceptDrops(true);
    header->viewport()->installEventFilter(this);
}

void TcxHeaderDragHandler::DropColumn(int column, const QString& origin, int x)
{
    if (!m_header || column < 0 || column >= m_header->count())
        return;
    // A button dragged from the box onto the header ungroups its column. Since the box's own drag
    // does not see a drop on itself, it also ungroups after exec, which leaves the list equal and
    // does nothing more.
    if (origin == QLatin1String(cxgrid::kOriginGroupBox)) {
        if (m_box)
            m_box->UngroupColumn(column);
        return;
    }
    // Drops from the header itself stop here; the filter never accepts them in the first place.
    if (origin != QLatin1String(cxgrid::kOriginChooser))
        return;
    m_header->showSection(column);
    const int target = m_header->visualIndexAt(x);
    const int from = m_header->visualIndex(column);
    if (target >= 0 && from >= 0 && target != from)
        m_header->moveSection(from, from < target ? target - 1 : target);
    if (OnColumnShown)
        OnColumnShown(column);
}

void TcxHeaderDragHandler::StartDrag(int column)
{
    // The drag belongs to the header; exec blocks until the drop is over.
    auto* drag = new QDrag(m_header);
    drag->setMimeData(cxgrid::MakeColumnMime(column, QLatin1String(cxgrid::kOriginHeader)));
    drag->exec(Qt::MoveAction);
}

bool TcxHeaderDragHandler::eventFilter(QObject* watched, QEvent* event)
{
    // Only the header viewport's events are handled; everything else passes on untouched.
    if (!m_header || watched != m_header->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The section under a left press is remembered as the drag candidate, and the press itself
        // still reaches the header.
        m_pressedSection =
            e->button() == Qt::LeftButton ? m_header->logicalIndexAt(e->position().toPoint()) : -1;
        m_pressPos = e->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        if (m_pressedSection < 0 || !(e->buttons() & Qt::LeftButton) || !m_box)
            break;
        // Sideways stays the header's own section move; down out of the header is a drag.
        if (pos.y() < m_header->height() + QApplication::startDragDistance() &&
            pos.y() >= -QApplication::startDragDistance())
            break;
        // Example: with a header 30 px tall and a drag distance of 10, a move only gets here at y
        // 40 or more, or below -10.
        const int column = m_pressedSection;
        m_pressedSection = -1;
        // End the header's own press where it began, so no section moves.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), e->globalPosition(),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_header->viewport(), &release);
        StartDrag(column);
        // Returning true swallows this move, so the header never sees it.
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Any release disarms the candidate, so a later move cannot start a drag from an old
        // press.
        m_pressedSection = -1;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        QString origin;
        // A header's own drag is refused here, so dropping a section back onto the header has no
        // effect.
        if (cxgrid::ColumnOfMime(e->mimeData(), &origin) >= 0 &&
            origin != QLatin1String(cxgrid::kOriginHeader)) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        QString origin;
        const int column = cxgrid::ColumnOfMime(e->mimeData(), &origin);
        if (column >= 0) {
            DropColumn(column, origin, e->position().toPoint().x());
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
