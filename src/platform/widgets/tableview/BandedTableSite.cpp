/*
 * Paints and hit-tests a record area whose records span several lines of columns grouped into
 * bands, with bands fixed at the left that do not scroll across. TcxGridBandedSite keeps the table
 * view's rows but replaces its horizontal cell geometry with places from the host's
 * TcxGridBandLayout; group rows still follow the horizontal header's sections. TcxGridBandHeader
 * draws band captions above the column captions from the same layout, shifted to line up with the
 * site's viewport. It also turns clicks into sorting, edge drags into column widths, right clicks
 * into the host's context menu callback and hovering into column hints. Both parts reach the view
 * only through TcxGridBandedHost, and most of their overrides return empty results or skip their
 * work while it is unset.
 */
#include "platform/widgets/tableview/BandedTableSite.h"

#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridRowMap.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QToolTip>

#include <algorithm>

// ---- TcxGridBandedSite ------------------------------------------------------------------

TcxGridBandedSite::TcxGridBandedSite(TcxGridTableHost* view) : TcxGridSite(view)
{
    // Across, scrolling is per pixel because updateGeometries sets the bar's range from the
    // layout's pixel widths, not from header sections.
    setHorizontalScrollMode(ScrollPerPixel);
}

void TcxGridBandedSite::SetBandedView(TcxGridBandedHost* view)
{
    // A null view leaves an empty pointer, after which hit tests and painting fall back to empty
    // results.
    m_banded = view ? TcxHostPointer<TcxGridBandedHost>(view, view->TableHost()->GridView())
                    : TcxHostPointer<TcxGridBandedHost>();
    doItemsLayout();
}

bool TcxGridBandedSite::IsGroupRow(int row) const
{
    // Without a row map or a model no row counts as a group row, so every row is laid out through
    // band places.
    return m_banded && m_banded->TableHost()->RowMap() && model() &&
           m_banded->TableHost()->RowMap()->IsGroupRow(model()->index(row, 0));
}

QRect TcxGridBandedSite::GroupCellRect(int row, int logical) const
{
    // Group rows run across the columns in the header's order, as in the table view.
    const QHeaderView* header = horizontalHeader();
    // Hidden or out-of-range sections give an empty rect, which paintEvent skips through isValid.
    if (logical < 0 || logical >= header->count() || header->isSectionHidden(logical))
        return {};
    // One pixel less each way leaves the last column and row of pixels for the grid lines
    // paintCell draws.
    return QRect(header->sectionViewportPosition(logical), rowViewportPosition(row),
                 header->sectionSize(logical) - 1, rowHeight(row) - 1);
}

QRect TcxGridBandedSite::visualRect(const QModelIndex& index) const
{
    if (!m_banded || !index.isValid() || index.model() != model() || isRowHidden(index.row()))
        return {};
    if (IsGroupRow(index.row()))
        return GroupCellRect(index.row(), index.column());
    // Columns the layout did not place get no rect, so they cannot be shown or hit.
    const TcxGridColumnPlace* place =
        m_banded->Layout().PlaceOf(m_banded->TableHost()->ColumnOfModelColumn(index.column()));
    if (!place)
        return {};
    // Shrunk by one pixel at the right and bottom to match the cells paintEvent draws.
    return m_banded->CellRect(*place, rowViewportPosition(index.row()), rowHeight(index.row()))
        .adjusted(0, 0, -1, -1);
}

QModelIndex TcxGridBandedSite::indexAt(const QPoint& pos) const
{
    if (!m_banded || !model())
        return {};
    // Rows keep the table view's vertical geometry; only the position inside a record comes from
    // the band layout.
    const int row = rowAt(pos.y());
    if (row < 0)
        return {};
    if (IsGroupRow(row)) {
        const int logical = horizontalHeader()->logicalIndexAt(pos.x());
        return logical >= 0 ? model()->index(row, logical, rootIndex()) : QModelIndex();
    }
    const TcxGridBandLayout& layout = m_banded->Layout();
    const int top = rowViewportPosition(row);
    const int height = rowHeight(row);
    for (const TcxGridColumnPlace& place : layout.Columns) {
        // Left of FixedWidth the fixed bands are painted over scrolled cells, so a scrolled cell
        // hidden there must not catch the point.
        if (!place.Fixed && pos.x() < layout.FixedWidth)
            continue;
        if (m_banded->CellRect(place, top, height).contains(pos))
            return model()->index(row, place.Column->ModelColumn(), rootIndex());
    }
    return {};
}

void TcxGridBandedSite::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The table view brings the row into view; across, the cell's band place decides.
    QScrollBar* bar = horizontalScrollBar();
    // The base scrollTo moves the horizontal bar by header sections, which do not match band
    // places, so its horizontal change is undone and worked out again below.
    const int across = bar->value();
    TcxGridSite::scrollTo(index, hint);
    bar->setValue(across);
    if (!m_banded || !index.isValid() || IsGroupRow(index.row()))
        return;
    const TcxGridBandLayout& layout = m_banded->Layout();
    const TcxGridColumnPlace* place =
        layout.PlaceOf(m_banded->TableHost()->ColumnOfModelColumn(index.column()));
    // Fixed cells never move across, so they need no scrolling.
    if (!place || place->Fixed)
        return;
    const QRect cell = visualRect(index);
    const int right = viewport()->width();
    // A cell hidden under the fixed bands is brought out by the overlap: with FixedWidth 100 and
    // the cell's left at 60, the value drops by 40 and the cell starts at 100.
    if (cell.left() < layout.FixedWidth)
        bar->setValue(bar->value() - (layout.FixedWidth - cell.left()));
    else if (cell.right() > right)
        bar->setValue(bar->value() + std::min(cell.right() - right, cell.left() - layout.FixedWidth));
}

void TcxGridBandedSite::updateGeometries()
{
    // The base sets the vertical bar; the horizontal one is then overridden from the layout.
    TcxGridSite::updateGeometries();
    if (!m_banded)
        return;
    const TcxGridBandLayout& layout = m_banded->Layout();
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    bar->setSingleStep(20);
    // One page is the width of the scrolled part; the floor of 1 keeps the step positive when the
    // fixed bands fill the viewport.
    bar->setPageStep(std::max(width - layout.FixedWidth, 1));
    // TotalWidth 900 in a 600-pixel viewport gives a range of 0 to 300; a layout that fits gives 0
    // to 0.
    bar->setRange(0, std::max(layout.TotalWidth - width, 0));
}

void TcxGridBandedSite::scrollContentsBy(int dx, int dy)
{
    TcxGridSite::scrollContentsBy(dx, dy);
    // The fixed bands do not move: across, everything is painted again.
    if (dx != 0) {
        // Scrolling shifts the viewport's pixels, fixed bands included, so the whole viewport is
        // painted again to put them back; the band header, which places columns by
        // HorizontalOffset, is repainted too.
        viewport()->update();
        if (m_banded && m_banded->BandHeader())
            m_banded->BandHeader()->update();
    }
}

QRegion TcxGridBandedSite::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int width = viewport()->width();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        const int top = rowViewportPosition(range.top());
        const int bottom = rowViewportPosition(range.bottom()) + rowHeight(range.bottom());
        // Selected rows are repainted across the full viewport width, since a record's cells can
        // lie on several lines anywhere across it.
        region += QRect(0, top, width, bottom - top);
    }
    return region;
}

void TcxGridBandedSite::paintEvent(QPaintEvent* event)
{
    if (!m_banded || !model() || !itemDelegate())
        return;
    const int rowCount = model()->rowCount(rootIndex());
    if (rowCount == 0)
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    const TcxGridBandLayout& layout = m_banded->Layout();
    QAbstractItemDelegate* delegate = itemDelegate();
    const QItemSelectionModel* selection = selectionModel();
    const QModelIndex current = currentIndex();
    const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QColor gridColor =
        QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &base, this)));
    const int width = viewport()->width();
    // The part of the viewport right of the fixed bands; scrolled cells are clipped to it so they
    // never paint over the fixed ones.
    const QRect scrolled(layout.FixedWidth, 0, std::max(width - layout.FixedWidth, 0), viewport()->height());
    const QHeaderView* header = horizontalHeader();

    // rowAt gives -1 outside the rows: a missing first row starts at 0 and a missing last row runs
    // to the final row.
    int first = rowAt(area.top());
    if (first < 0)
        first = 0;
    int last = rowAt(area.bottom());
    if (last < 0)
        last = rowCount - 1;

    auto paintCell = [&](const QModelIndex& index, const QRect& cell, bool alternate, const QRect& clip) {
        QStyleOptionViewItem option = base;
        option.rect = cell;
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        if (alternate)
            option.features |= QStyleOptionViewItem::Alternate;
        painter.save();
        painter.setClipRect(clip);
        // The row panel fills the selection and alternate backgrounds before the delegate draws
        // the content over it.
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
        delegate->paint(&painter, option, index);
        painter.setPen(gridColor);
        // The grid lines lie one pixel right of and below the cell, inside the clip the callers
        // widen by one pixel for them.
        painter.drawLine(cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1);
        painter.drawLine(cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1);
        painter.restore();
    };

    for (int row = first; row <= last; ++row) {
        if (isRowHidden(row))
            continue;
        const int top = rowViewportPosition(row);
        const int height = rowHeight(row);
        // Odd rows take the alternate colour when the view asks for it.
        const bool alternate = alternatingRowColors() && (row & 1);
        if (IsGroupRow(row)) {
            // Group cells go in the header's visual order, each at its logical section's place.
            for (int visual = 0; visual < header->count(); ++visual) {
                const int logical = header->logicalIndex(visual);
                const QRect cell = GroupCellRect(row, logical);
                if (cell.isValid() && cell.intersects(area))
                    paintCell(model()->index(row, logical, rootIndex()), cell, alternate,
                              cell.adjusted(0, 0, 1, 1));
            }
            continue;
        }
        for (const TcxGridColumnPlace& place : layout.Columns) {
            const QRect cell = m_banded->CellRect(place, top, height).adjusted(0, 0, -1, -1);
            // Skips cells outside the paint area and scrolled cells lying wholly under the fixed
            // bands.
            if (!cell.intersects(area) || (!place.Fixed && cell.right() < layout.FixedWidth))
                continue;
            const QRect clip =
                place.Fixed ? cell.adjusted(0, 0, 1, 1) : cell.adjusted(0, 0, 1, 1).intersected(scrolled);
            paintCell(model()->index(row, place.Column->ModelColumn(), rootIndex()), cell, alternate, clip);
        }
    }
    // The edge line is drawn only when fixed bands exist and something scrolls beside them.
    if (layout.FixedWidth > 0 && layout.FixedWidth < layout.TotalWidth) {
        // The edge of the fixed bands.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(layout.FixedWidth - 1, 0, layout.FixedWidth - 1, viewport()->height());
    }
}

// ---- TcxGridBandHeader ------------------------------------------------------------------

TcxGridBandHeader::TcxGridBandHeader(TcxGridBandedHost* view, QWidget* parent)
    : QWidget(parent), m_view(view, view->TableHost()->GridView())
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int TcxGridBandHeader::CaptionHeight() const
{
    // With band headers off the caption height is 0, so BandRect gives nothing and the column rows
    // move up to the top.
    return m_view && m_view->BandedOptionsView().BandHeaders ? fontMetrics().height() + 8 : 0;
}

int TcxGridBandHeader::LineHeight() const
{
    return fontMetrics().height() + 8;
}

QSize TcxGridBandHeader::sizeHint() const
{
    const int lines = m_view ? m_view->Layout().LineCount : 1;
    // Caption plus one line per record line: with 21-pixel lines, band headers on and a LineCount
    // of 3, the height is 21 + 63 = 84; only the height matters, as the policy fixes it
    // vertically.
    return QSize(100, CaptionHeight() + LineHeight() * lines);
}

int TcxGridBandHeader::DataLeft() const
{
    if (!m_view)
        return 0;
    const QWidget* viewport = m_view->TableHost()->Site()->viewport();
    // Both origins are mapped into the view's widget, so the result is the distance from this
    // header's left edge to the site viewport's; layout x values, counted from the data area's
    // left, then line up with the cells.
    return viewport->mapTo(m_view.Widget(), QPoint(0, 0)).x() - mapTo(m_view.Widget(), QPoint(0, 0)).x();
}

QRect TcxGridBandHeader::Placed(int left, int width, bool fixed, int top, int height) const
{
    // Fixed places stay put; scrolled ones move left by the view's horizontal offset.
    return QRect(DataLeft() + left - (fixed ? 0 : m_view->HorizontalOffset()), top, width, height);
}

QRect TcxGridBandHeader::BandRect(int bandIndex) const
{
    const TcxGridBandPlace* place = m_view ? m_view->Layout().BandPlaceOf(bandIndex) : nullptr;
    if (!place || CaptionHeight() == 0)
        return {};
    return Placed(place->Left, place->Width, place->Fixed, 0, CaptionHeight());
}

QRect TcxGridBandHeader::ColumnRect(const TcxGridColumnPlace& place) const
{
    return Placed(place.Left, place.Width, place.Fixed, CaptionHeight() + place.Line * LineHeight(),
                  place.LineCount * LineHeight());
}

const TcxGridColumnPlace* TcxGridBandHeader::ColumnAt(const QPoint& pos) const
{
    if (!m_view)
        return nullptr;
    const TcxGridBandLayout& layout = m_view->Layout();
    for (const TcxGridColumnPlace& place : layout.Columns) {
        // As in the site's indexAt, scrolled captions under the fixed bands are hidden and must
        // not catch the point.
        if (!place.Fixed && pos.x() < DataLeft() + layout.FixedWidth)
            continue;
        if (ColumnRect(place).contains(pos))
            return &place;
    }
    return nullptr;
}

int TcxGridBandHeader::BandAt(const QPoint& pos) const
{
    if (!m_view)
        return -1;
    const TcxGridBandLayout& layout = m_view->Layout();
    for (const TcxGridBandPlace& place : layout.Bands) {
        if (!place.Fixed && pos.x() < DataLeft() + layout.FixedWidth)
            continue;
        if (BandRect(place.BandIndex).contains(pos))
            return place.BandIndex;
    }
    return -1;
}

const TcxGridColumnPlace* TcxGridBandHeader::ResizeEdgeAt(const QPoint& pos) const
{
    if (!m_view)
        return nullptr;
    for (const TcxGridColumnPlace& place : m_view->Layout().Columns) {
        const QRect rect = ColumnRect(place);
        // A hit needs the pointer within 3 pixels of the caption's right edge, on its rows, and a
        // column that allows horizontal sizing; the first such place wins.
        if (pos.y() >= rect.top() && pos.y() <= rect.bottom() && std::abs(pos.x() - rect.right()) <= 3 &&
            place.Column->Options().HorzSizing)
            return &place;
    }
    return nullptr;
}

void TcxGridBandHeader::paintEvent(QPaintEvent*)
{
    if (!m_view)
        return;
    QPainter painter(this);
    const TcxGridBandLayout& layout = m_view->Layout();
    const int left = DataLeft();
    if (left > 0) {
        // Over the indicator.
        QStyleOptionHeader corner;
        corner.initFrom(this);
        corner.rect = QRect(0, 0, left, height());
        style()->drawControl(QStyle::CE_Header, &corner, &painter, this);
    }
    // Scrolled bands first, clipped to the right of the fixed ones; then the fixed ones.
    for (const bool fixed : {false, true}) {
        painter.save();
        painter.setClipRect(fixed ? QRect(left, 0, layout.FixedWidth, height())
                                  : QRect(left + layout.FixedWidth, 0, width(), height()));
        for (const TcxGridBandPlace& band : layout.Bands) {
            if (band.Fixed != fixed)
                continue;
            const QRect rect = BandRect(band.BandIndex);
            if (rect.isEmpty())
                continue;
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.state |= QStyle::State_Raised;
            opt.rect = rect;
            opt.position = QStyleOptionHeader::Middle;
            opt.text = m_view->BandCaption(band.BandIndex);
            opt.textAlignment = Qt::AlignCenter;
            style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
        }
        for (const TcxGridColumnPlace& place : layout.Columns) {
            if (place.Fixed != fixed)
                continue;
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.state |= QStyle::State_Raised;
            opt.rect = ColumnRect(place);
            opt.position = QStyleOptionHeader::Middle;
            opt.text = place.Column->Caption();
            opt.textAlignment = place.Column->HeaderAlignment();
            if (place.Column->SortOrder() != soNone)
                opt.sortIndicator = place.Column->SortOrder() == soAscending ? QStyleOptionHeader::SortUp
                                                                             : QStyleOptionHeader::SortDown;
            style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
        }
        painter.restore();
    }
}

void TcxGridBandHeader::mousePressEvent(QMouseEvent* event)
{
    if (!m_view)
        return;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (const TcxGridColumnPlace* edge = ResizeEdgeAt(pos)) {
            // The column pointer is kept rather than the place, because a width change rebuilds
            // the layout and its places.
            m_resizing = edge->Column;
            m_resizeStartX = pos.x();
            m_resizeStartWidth = edge->Column->Width();
            event->accept();
            return;
        }
        const TcxGridColumnPlace* place = ColumnAt(pos);
        // Sorting needs both the view's and the column's permission; the Shift state is passed on
        // to SortByColumn.
        if (place && m_view->TableHost()->OptionsCustomize().ColumnSorting &&
            place->Column->Options().Sorting)
            m_view->TableHost()->SortByColumn(place->Column, event->modifiers().testFlag(Qt::ShiftModifier));
    } else if (event->button() == Qt::RightButton && m_view->TableHost()->OnHeaderContextMenu) {
        const TcxGridColumnPlace* place = ColumnAt(pos);
        // Only a callback that returns true consumes the right click; otherwise it goes on to the
        // base class.
        if (place &&
            m_view->TableHost()->OnHeaderContextMenu(place->Column, event->globalPosition().toPoint())) {
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TcxGridBandHeader::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_resizing && m_view) {
        // Find the column again: a width change lays the columns out anew.
        for (int i = 0; i < m_view->TableHost()->ColumnCount(); ++i)
            if (m_view->TableHost()->Columns(i) == m_resizing) {
                m_view->TableHost()->Columns(i)->SetUserSized(true);
                m_view->TableHost()->Columns(i)->SetWidth(
                    std::max(m_resizeStartWidth + pos.x() - m_resizeStartX, 8));
            }
        return;
    }
    // Outside a drag the cursor shows whether the pointer sits on a resize edge.
    setCursor(ResizeEdgeAt(pos) ? Qt::SplitHCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TcxGridBandHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends any resize drag, so later moves only update the cursor.
    m_resizing = nullptr;
    QWidget::mouseReleaseEvent(event);
}

bool TcxGridBandHeader::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_view) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TcxGridColumnPlace* place = ColumnAt(help->pos());
        if (place && !place->Column->HeaderHint().isEmpty())
            QToolTip::showText(help->globalPos(), place->Column->HeaderHint(), this);
        else
            QToolTip::hideText();
        // Every tooltip event is consumed here, so the base class never shows a tip of its own.
        return true;
    }
    return QWidget::event(event);
}
