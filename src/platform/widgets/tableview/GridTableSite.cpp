/*
 * Holds three widgets that a table view hosts: the cell site (a QTableView), the column header and
 * the footer strip. Each reaches the view only through a TcxHostPointer and does nothing once the
 * view's widget is gone. The site routes typed keys through the view's edit-key handlers before it
 * starts an editor, blocks editing on group rows, and sends cell navigation and focus changes to
 * the view. It also paints group rows over the table's own drawing. The header adds filter
 * buttons, sort indicators and hint tooltips. The footer draws summary text aligned under the
 * site's columns and shows the full text as a tooltip when it is elided.
 */
#include "platform/widgets/tableview/GridTableSite.h"

#include "platform/gui/Styles.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridRowMap.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

// ---- TcxGridSite ------------------------------------------------------------------------

TcxGridSite::TcxGridSite(TcxGridTableHost* view)
    : QTableView(view->GridView()), m_view(view, view->GridView())
{
}

TcxGridColumn* TcxGridSite::ColumnAt(int logicalSection) const
{
    // The header's logical sections are model columns, so a section index maps straight to the
    // column bound to that model column.
    return m_view ? m_view->ColumnOfModelColumn(logicalSection) : nullptr;
}

void TcxGridSite::keyPressEvent(QKeyEvent* event)
{
    // While an editor is open, keys go to the standard handling, so Enter commits through
    // closeEditor below.
    if (!m_view || state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // With Shift held, Enter moves to the previous cell.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_view->OptionsBehavior().GoToNextCellOnEnter) {
        m_view->FocusNextCell(!event->modifiers().testFlag(Qt::ShiftModifier));
        event->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    // Printable means non-empty text with a printable first character and no Ctrl or Alt, so
    // shortcuts are never turned into edits.
    const bool printable = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable && current.isValid()) {
        // The key chain first: a handler may take the key (a dictionary that opens on it).
        TcxEditKeyContext key;
        // The handlers see the table-model index; group rows map to an invalid index and skip the
        // chain.
        key.Index = m_view->SourceIndexOf(current);
        key.Event = event;
        key.View = m_view->GridView();
        if (key.Index.isValid() && m_view->GridView()->EditKeyHandlers().Dispatch(key)) {
            event->accept();
            return;
        }
        // The flag is true only while the edit call runs.
        m_handingKeyToEditor = true;
        const bool started = edit(current, AnyKeyPressed, event);
        m_handingKeyToEditor = false;
        if (started) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool TcxGridSite::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (m_view && index.isValid()) {
        const TcxGridColumn* column = ColumnAt(index.column());
        // Group rows and columns that cannot be edited refuse every trigger, including typed keys
        // and double clicks; an invalid index goes to the base class.
        const bool groupRow = m_view->RowMap() && m_view->RowMap()->IsGroupRow(index);
        if (groupRow || !column || !column->CanEdit())
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TcxGridSite::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // Enter in an editor commits and closes it with this hint: go on to the next cell.
    if (m_view && hint == QAbstractItemDelegate::SubmitModelCache &&
        m_view->OptionsBehavior().GoToNextCellOnEnter)
        m_view->FocusNextCell(true);
}

QModelIndex TcxGridSite::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (m_view && currentIndex().isValid()) {
        switch (cursorAction) {
        case MoveLeft:
        case MoveRight:
            // Left and right never wrap to another row, whatever the options.
            return m_view->NextCellIndex(currentIndex(), cursorAction == MoveRight, false);
        case MoveNext:
        case MovePrevious:
            // Tab and Backtab wrap at row ends only when FocusCellOnCycle is set.
            return m_view->NextCellIndex(currentIndex(), cursorAction == MoveNext,
                                         m_view->OptionsBehavior().FocusCellOnCycle);
        default:
            break;
        }
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TcxGridSite::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_view || m_view->SyncingSelection())
        return;
    // Moves within a row leave the focused record as it is.
    if (current.row() != previous.row()) {
        const int record = m_view->RowMap() ? m_view->RowMap()->SourceRowOf(current) : -1;
        // Group and footer rows map to -1 and so keep the previous focused record.
        if (record >= 0)
            m_view->DataController()->SetFocusedRecordIndex(record);
        // Edit buttons drawn only for the focused record must be repainted when focus changes
        // rows.
        if (m_view->OptionsView().ShowEditButtons == gsebForFocusedRecord)
            viewport()->update();
    }
}

void TcxGridSite::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (m_view)
        m_view->SiteSelectionChanged(selected, deselected);
}

void TcxGridSite::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (m_view && m_view->OnMouseUp)
        m_view->OnMouseUp(event->button(), viewport()->mapTo(m_view.Widget(), event->position().toPoint()));
}

void TcxGridSite::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (!m_view)
        return;
    // Footer cells follow the header's section positions, so a horizontal scroll has to repaint
    // them.
    if (dx != 0 && m_view->FooterArea())
        m_view->FooterArea()->update();
    // With auto-height cells, rows scrolled into view may need their heights recomputed.
    if (dy != 0 && m_view->OptionsView().CellAutoHeight)
        m_view->SyncRowHeights();
}

void TcxGridSite::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Rows that are no record (group rows, group footers) go last, each across the whole
    // row, over the grid lines the table drew through their cells.
    const IcxGridRowMap* map = m_view ? m_view->RowMap() : nullptr;
    if (!map || !m_view->OnPaintGroupRow || !model() || model()->rowCount() == 0)
        return;
    const QRect dirty = event->rect();
    // A dirty area that starts below the last row covers no rows.
    const int first = rowAt(dirty.top());
    if (first < 0)
        return;
    int last = rowAt(dirty.bottom());
    // A bottom past the last row gives -1, which is taken to mean up to the last row; for example,
    // 12 rows with a dirty bottom in the blank area paint rows first to 11.
    if (last < 0)
        last = model()->rowCount() - 1;
    QPainter painter(viewport());
    painter.setClipRect(dirty);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0);
        // Rows that map to a source record are plain records and keep the table's painting.
        if (isRowHidden(row) || map->SourceRowOf(index) >= 0)
            continue;
        m_view->OnPaintGroupRow(
            &painter, QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)), index);
    }
}

// ---- TcxGridHeaderView ------------------------------------------------------------------

TcxGridHeaderView::TcxGridHeaderView(TcxGridTableHost* view, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_view(view, view->GridView())
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

QRect TcxGridHeaderView::FilterButtonRect(int logicalIndex) const
{
    // An empty rectangle means no button, which paintSection and mousePressEvent both test; it is
    // also empty while OnFilterButtonClick is unset, which makes the call in mousePressEvent
    // valid.
    if (!m_view || !m_view->OnFilterButtonClick || !m_view->OptionsCustomize().ColumnFiltering)
        return {};
    const TcxGridColumn* column = m_view->ColumnOfModelColumn(logicalIndex);
    if (!column || !column->Options().Filtering || isSectionHidden(logicalIndex))
        return {};
    // Worked numbers: a header 22 high gives a 14 by 14 button at y = 4; a header 16 high gives 12
    // at y = 2. The button ends 3 pixels inside the section's right edge.
    const int size = std::min(height() - 4, 14);
    const int right = sectionViewportPosition(logicalIndex) + sectionSize(logicalIndex) - 3;
    return QRect(right - size, (height() - size) / 2, size, size);
}

void TcxGridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const TcxGridColumn* column = m_view ? m_view->ColumnOfModelColumn(logicalIndex) : nullptr;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.state |= QStyle::State_Enabled | QStyle::State_Raised;
    opt.position = QStyleOptionHeader::Middle;
    // Falls back to the model's header text for sections with no bound column.
    opt.text = column    ? column->Caption()
               : model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString()
                         : QString();
    opt.textAlignment = column ? column->HeaderAlignment() : Qt::AlignCenter;
    if (column && column->SortOrder() != soNone)
        opt.sortIndicator =
            column->SortOrder() == soAscending ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
    const QRect button = FilterButtonRect(logicalIndex);
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    if (!button.isEmpty()) {
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = button;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
    }
    painter->restore();
}

bool TcxGridHeaderView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_view) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TcxGridColumn* column = m_view->ColumnOfModelColumn(logicalIndexAt(help->pos()));
        if (column && !column->HeaderHint().isEmpty())
            QToolTip::showText(help->globalPos(), column->HeaderHint(), this);
        else
            QToolTip::hideText();
        // Every tooltip event is consumed here, so a section without a hint hides any tooltip
        // still showing.
        return true;
    }
    return QHeaderView::event(event);
}

void TcxGridHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (m_view && event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const int logical = logicalIndexAt(pos);
        const QRect button = FilterButtonRect(logical);
        if (!button.isEmpty() && button.contains(pos)) {
            // The button rectangle goes to the hook in the view widget's coordinates.
            m_view->OnFilterButtonClick(m_view->ColumnOfModelColumn(logical),
                                        QRect(mapTo(m_view.Widget(), button.topLeft()), button.size()));
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TcxGridHeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_view && m_view->OnHeaderContextMenu &&
        m_view->OnHeaderContextMenu(m_view->ColumnOfModelColumn(logicalIndexAt(event->pos())),
                                    event->globalPos())) {
        event->accept();
        return;
    }
    // Reached when there is no hook or the hook declines the column.
    QHeaderView::contextMenuEvent(event);
}

// ---- TcxGridFooterArea ------------------------------------------------------------------

TcxGridFooterArea::TcxGridFooterArea(TcxGridTableHost* view)
    : QWidget(view->GridView()), m_view(view, view->GridView())
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

QSize TcxGridFooterArea::sizeHint() const
{
    // Only the height matters here: one line of text plus 8 pixels.
    return QSize(100, fontMetrics().height() + 8);
}

QRect TcxGridFooterArea::CellRect(const TcxGridColumn* column) const
{
    if (!m_view || !column || column->ModelColumn() < 0)
        return {};
    const QTableView* site = m_view->Site();
    const QHeaderView* header = site->horizontalHeader();
    const int logical = column->ModelColumn();
    // Hidden sections yield an empty rectangle, which callers skip.
    if (header->isSectionHidden(logical))
        return {};
    // Worked example: a site viewport at x = 30 in the view, the footer at x = 0 and a section at
    // viewport position 40 give a cell at x = 70 in footer coordinates.
    const int x0 = site->mapTo(m_view.Widget(), site->viewport()->geometry().topLeft()).x() - x();
    return QRect(x0 + header->sectionViewportPosition(logical), 1, header->sectionSize(logical),
                 height() - 2);
}

void TcxGridFooterArea::paintEvent(QPaintEvent*)
{
    if (!m_view)
        return;
    QPainter painter(this);
    const TcxGridDataSummary& summary = m_view->DataController()->Summary();
    const QTableView* site = m_view->Site();
    const int left = site->mapTo(m_view.Widget(), site->viewport()->geometry().topLeft()).x() - x();
    // The clip keeps cells that are scrolled left of the viewport from drawing outside the site's
    // column area.
    painter.setClipRect(QRect(left, 0, site->viewport()->width(), height()));
    for (const TcxGridColumn* column : m_view->VisibleColumns()) {
        const QRect cell = CellRect(column);
        if (cell.isEmpty())
            continue;
        const QString text = summary.FooterText ? summary.FooterText(column->ModelColumn()) : QString();
        QColor background = palette().color(QPalette::Base);
        QColor textColor = palette().color(QPalette::Text);
        // The painter's font persists from one column to the next, so each column sets the font it
        // wants.
        if (const gui::TcxStyle* style = column->Styles().Footer) {
            if (style->Color.isValid())
                background = style->Color;
            if (style->TextColor.isValid())
                textColor = style->TextColor;
            if (style->HasFont)
                painter.setFont(style->Font);
        } else {
            painter.setFont(font());
        }
        // The cell is inset one pixel on three sides and two on the right, so neighbouring cells
        // show a gap between their frames.
        const QRect inner = cell.adjusted(1, 1, -2, -1);
        painter.fillRect(inner, background);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(inner);
        painter.setPen(textColor);
        // A sum wider than its cell is elided, never cut at the left: a cut-off leading digit
        // reads as a smaller amount.
        const QRect textRect = TextRect(cell);
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    }
}

bool TcxGridFooterArea::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_view)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const TcxGridDataSummary& summary = m_view->DataController()->Summary();
    for (const TcxGridColumn* column : m_view->VisibleColumns()) {
        const QRect cell = CellRect(column);
        if (cell.isEmpty() || !cell.contains(help->pos()) || !summary.FooterText)
            continue;
        const QString text = summary.FooterText(column->ModelColumn());
        const gui::TcxStyle* style = column->Styles().Footer;
        const QFontMetrics metrics(style && style->HasFont ? style->Font : font());
        // The width is measured with the same font the painter uses, so the tooltip appears only
        // when the painted text was elided.
        if (metrics.horizontalAdvance(text) > TextRect(cell).width()) {
            QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
    }
    // With no elided cell under the cursor, any old tooltip is hidden and the event is ignored
    // while still counted as handled.
    QToolTip::hideText();
    event->ignore();
    return true;
}
