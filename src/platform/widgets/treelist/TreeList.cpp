/*
 * Puts a database table's records into an editable tree, with a row indicator at the left and a
 * summary footer below. TcxDBTreeList joins the parts. Rebind wraps the data source's table in a
 * table model and a tree model over it, then creates an edit delegate; the view shows the tree
 * model. Each tree index is turned into a table-model cell through SourceRow, because painting,
 * editing and key handling all work on table cells. Column objects find their model column by
 * field name. ColumnsChanged, SummariesChanged and LayoutChanged push the columns and options into
 * the header, the tree model and the view, and BeginUpdate/EndUpdate hold those pushes back. The
 * focused record is kept in step both ways: the table's current row moves the tree's current
 * index, and the tree's current index moves the table.
 */
#include "platform/widgets/treelist/TreeList.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/gui/SuiteTexts.h"
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"

#include <QActionGroup>
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using grid::TGridTreeModel;
using grid::TSummaryKind;

// ---- Inner parts --------------------------------------------------------------------------

// The tree itself: edits only where the tree list allows, moves on Enter, hands typed keys
// to the key chain, and draws dotted root lines.
class TcxTreeListView : public QTreeView
{
    Q_OBJECT
public:
    // Header context-menu requests leave the view as customContextMenuRequested, which the tree
    // list's constructor connects to its header menu. Row-height uniformity set here is later
    // switched by LayoutChanged to follow CellAutoHeight.
    explicit TcxTreeListView(TcxDBTreeList* owner) : QTreeView(owner), m_owner(owner)
    {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setAllColumnsShowFocus(false);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed);
        setUniformRowHeights(true);
        setTabKeyNavigation(true);
        header()->setSectionsMovable(true);
        header()->setContextMenuPolicy(Qt::CustomContextMenu);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    using QTreeView::edit;
    // commitData writes the editor's value through the delegate's setModelData before the editor
    // closes. NoHint leaves the cursor where it is, so EditorKey can decide on its own whether to
    // move to the next cell.
    void FinishEditing(QWidget* editor)
    {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // RevertModelCache closes the editor without committing, so the record keeps its stored value.
    void CancelEditing(QWidget* editor) { closeEditor(editor, QAbstractItemDelegate::RevertModelCache); }
    bool IsEditingNow() const { return state() == QAbstractItemView::EditingState; }

protected:
    // Triggers that come from the user (double click, clicked while selected, edit key) must pass
    // CanEditCell. NoEditTriggers and CurrentChanged go straight to the base class.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (trigger != QAbstractItemView::NoEditTriggers && trigger != QAbstractItemView::CurrentChanged &&
            !m_owner->CanEditCell(index))
            return false;
        return QTreeView::edit(index, trigger, event);
    }
    // Enter outside an editor moves the focus when GoToNextCellOnEnter is set. A printable key
    // without Ctrl or Alt is first offered to the key-handler chain and otherwise opens the cell's
    // editor, which then receives the same key.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState &&
            m_owner->m_optionsBehavior.GoToNextCellOnEnter) {
            m_owner->FocusNextCell();
            return;
        }
        const QString text = event->text();
        const QModelIndex current = currentIndex();
        // Ctrl and Alt combinations are left out so that shortcuts still reach the base class and
        // the window's actions.
        if (state() != EditingState && current.isValid() && !text.isEmpty() && text.at(0).isPrint() &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Key handlers work on table cells, so the tree row is mapped to its record. A row
            // with no record, such as a group footer, gives an invalid cell and skips the chain.
            const int record = m_owner->m_treeModel->SourceRow(current);
            const QModelIndex cell =
                record >= 0 ? m_owner->m_tableModel->index(record, current.column()) : QModelIndex();
            const TcxEditKeyContext key{cell, event, m_owner};
            if (cell.isValid() && m_owner->m_editKeyHandlers.Dispatch(key))
                return;
            // The base edit is called directly, which bypasses this class's own trigger filter, so
            // CanEditCell is checked here first.
            if (m_owner->CanEditCell(current) && QTreeView::edit(current, AllEditTriggers, event)) {
                if (QWidget* target = QApplication::focusWidget()) {
                    // After the editor opens, the focus has moved into it. A copy of the key is
                    // sent there so that the typed character becomes the first character of the
                    // entry and is not lost.
                    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                                   event->isAutoRepeat(), ushort(event->count()));
                    QApplication::sendEvent(target, &copy);
                }
                return;
            }
        }
        QTreeView::keyPressEvent(event);
    }
    // Tab and Backtab move through the visible columns in the tree list's column order rather than
    // the header's section numbers. For example, with visible model columns 3, 0 and 5 and the
    // cursor on column 5, MoveNext lands on column 3 of the row below. On the last row the cursor
    // stays where it is.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // Tab past the last cell goes on in the next node.
        if ((action == MoveNext || action == MovePrevious) && m_owner->m_optionsBehavior.FocusCellOnCycle) {
            const std::vector<TcxDBTreeListColumn*> columns = m_owner->VisibleColumns();
            const QModelIndex current = currentIndex();
            if (!columns.empty() && current.isValid()) {
                auto at = std::find_if(columns.begin(), columns.end(), [&](TcxDBTreeListColumn* c) {
                    return c->Column() == current.column();
                });
                // If the current column is not among the visible ones, MoveNext goes to the first
                // visible column of the row below.
                if (action == MoveNext) {
                    if (at != columns.end() && at + 1 != columns.end())
                        return current.siblingAtColumn((*(at + 1))->Column());
                    const QModelIndex below = indexBelow(current);
                    return below.isValid() ? below.siblingAtColumn(columns.front()->Column()) : current;
                }
                // MovePrevious from the first visible column, or from a column not in the list,
                // goes to the last visible column of the row above.
                if (at != columns.end() && at != columns.begin())
                    return current.siblingAtColumn((*(at - 1))->Column());
                const QModelIndex above = indexAbove(current);
                return above.isValid() ? above.siblingAtColumn(columns.back()->Column()) : current;
            }
        }
        return QTreeView::moveCursor(action, modifiers);
    }
    // The base class runs first so that the selection model has the new index before the tree list
    // moves the table's record to match.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTreeView::currentChanged(current, previous);
        m_owner->TreeCurrentChanged(current);
    }
    // When ShowRoot is on, the branch area is drawn here in place of the style's branches. The
    // elbow is half an indentation in from the right edge. Each ancestor with a following data
    // sibling keeps a vertical line one indentation further left. For example, with an indentation
    // of 20 and a right edge at 59, the node's elbow is at 49 and its parent's running line is at
    // 29.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        if (!m_owner->m_optionsView.ShowRoot) {
            QTreeView::drawBranches(painter, rect, index);
            return;
        }
        // Dotted lines joining each node to its parent, and a +/- box on nodes with children.
        const int step = indentation();
        painter->save();
        QPen pen(palette().color(QPalette::Mid), 1, Qt::DotLine);
        painter->setPen(pen);
        const int midY = rect.center().y();
        int level = 0;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ++level;
        const int right = rect.right();
        // The node's own elbow.
        const int x = right - step / 2;
        const QModelIndex parent = index.parent();
        // A node counts as last when no sibling follows it or when the next row is a group footer,
        // so the vertical line stops at the last data child instead of running down into the
        // footer row.
        const bool last = index.row() + 1 >= model()->rowCount(parent) ||
                          m_owner->m_treeModel->IsGroupFooterRow(model()->index(index.row() + 1, 0, parent));
        painter->drawLine(x, rect.top(), x, last ? midY : rect.bottom());
        painter->drawLine(x, midY, right, midY);
        // Ancestors with siblings below keep their line running.
        QModelIndex a = parent;
        for (int l = 1; a.isValid(); ++l, a = a.parent()) {
            const QModelIndex next = model()->index(a.row() + 1, 0, a.parent());
            if (next.isValid() && !m_owner->m_treeModel->IsGroupFooterRow(next)) {
                const int ax = right - step * l - step / 2;
                painter->drawLine(ax, rect.top(), ax, rect.bottom());
            }
        }
        // The 9-by-9 box is centred on the elbow. The minus bar is always drawn, and the vertical
        // stroke is added only while the node is collapsed, which makes a plus.
        if (model()->hasChildren(index) && !m_owner->m_treeModel->IsGroupFooterRow(index)) {
            const QRect box(x - 4, midY - 4, 9, 9);
            painter->setPen(palette().color(QPalette::Dark));
            painter->fillRect(box, palette().color(QPalette::Base));
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            painter->setPen(palette().color(QPalette::Text));
            painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
            if (!isExpanded(index))
                painter->drawLine(x, box.top() + 2, x, box.bottom() - 2);
        }
        painter->restore();
    }
    // A right click on a group footer row opens the footer menu for that column's group summary.
    // Everywhere else the base handling applies.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const QModelIndex index = indexAt(event->pos());
        if (m_owner->m_popupMenus.GroupFooterMenu && m_owner->m_treeModel &&
            m_owner->m_treeModel->IsGroupFooterRow(index)) {
            if (QMenu* menu = m_owner->FooterMenu(m_owner->ColumnOfModelColumn(index.column()), true)) {
                menu->popup(event->globalPos());
                return;
            }
        }
        QTreeView::contextMenuEvent(event);
    }

private:
    TcxDBTreeList* m_owner;
};

// Cells: the key chain's decorations, column styles, the column's editor look; group-footer
// rows in the footer style.
class TcxTreeListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TcxTreeListDelegate(TcxDBTreeList* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

    // Tree and table models share column numbers, so only the row needs mapping. Rows without a
    // source record, or a tree list without a tree model, give an invalid index.
    QModelIndex Cell(const QModelIndex& index) const
    {
        const int record = m_owner->m_treeModel ? m_owner->m_treeModel->SourceRow(index) : -1;
        return record >= 0 ? m_owner->m_tableModel->index(record, index.column()) : QModelIndex();
    }
    // Group footer rows are painted here as right-aligned summary text on the footer style. The
    // column's footer style comes first, then the sheet's footer style, then the palette's button
    // colours. Data cells get the column's content style, are passed through the decoration chain,
    // and are then painted by the edit delegate on the table cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TcxDBTreeListColumn* column = m_owner->ColumnOfModelColumn(index.column());
        if (m_owner->m_treeModel->IsGroupFooterRow(index)) {
            const gui::TcxStyle* style = column && column->Styles().Footer
                                             ? column->Styles().Footer
                                             : m_owner->SheetStyle(gui::TcxStyleElement::Footer);
            painter->fillRect(option.rect, style && style->Color.isValid()
                                               ? style->Color
                                               : option.palette.color(QPalette::Button));
            painter->setPen(style && style->TextColor.isValid() ? style->TextColor
                                                                : option.palette.color(QPalette::ButtonText));
            painter->drawText(option.rect.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                              index.data().toString());
            return;
        }
        const QModelIndex cell = Cell(index);
        // Rows with no record, and every cell before a data source is bound, are left unpainted
        // here.
        if (!cell.isValid() || !m_owner->m_editDelegate)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        TcxCellContext context{cell, cell.row(), cell.column(), selected, focused};
        TcxCellStyle style;
        // Column content colours apply only to unselected cells, so a selected row keeps the
        // highlight colours unless a decoration sets a foreground.
        if (!selected && column && column->Styles().Content) {
            style.Background = column->Styles().Content->Color;
            style.Foreground = column->Styles().Content->TextColor;
            if (column->Styles().Content->HasFont)
                style.Font = column->Styles().Content->Font;
        }
        m_owner->m_cellDecorations.Decorate(context, style);
        QStyleOptionViewItem opt = option;
        if (style.Font)
            opt.font = *style.Font;
        if (style.Background.isValid() && !selected)
            painter->fillRect(option.rect, style.Background);
        if (style.Foreground.isValid())
            opt.palette.setColor(selected ? QPalette::HighlightedText : QPalette::Text, style.Foreground);
        // With HideSelection off, the inactive highlight is copied from the active one, so the
        // selection looks the same when the tree loses focus.
        if (!m_owner->m_optionsSelection.HideSelection)
            opt.palette.setColor(QPalette::Inactive, QPalette::Highlight,
                                 opt.palette.color(QPalette::Active, QPalette::Highlight));
        // A decoration that returns true has painted the whole cell itself, and the edit delegate
        // is then skipped.
        if (m_owner->m_cellDecorations.Paint(painter, opt, context))
            return;
        m_owner->m_editDelegate->paint(painter, opt, cell);
    }
    // The height is the row height, or the height of the cell text wrapped to the column width
    // when CellAutoHeight is on. For example, a column 100 wide wraps at 94, and three lines of 15
    // pixels give 45 + 6 = 51, which is kept over a row height of 21. The wrap width never goes
    // below 20.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int height = m_owner->RowHeight();
        if (m_owner->m_optionsView.CellAutoHeight && m_owner->m_editDelegate) {
            const QModelIndex cell = Cell(index);
            if (cell.isValid()) {
                const int width = std::max(20, m_owner->m_view->columnWidth(index.column()) - 6);
                const QRect needed = option.fontMetrics.boundingRect(
                    QRect(0, 0, width, 100000), Qt::TextWordWrap, m_owner->m_editDelegate->CellText(cell));
                height = std::max(height, needed.height() + 6);
            }
        }
        return QSize(m_owner->m_view->columnWidth(index.column()), height);
    }
    // The editor is built by the edit delegate for the table cell. It is then handed to
    // WatchEditor so that Enter inside it reaches the tree list.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const QModelIndex cell = Cell(index);
        if (!cell.isValid() || !m_owner->m_editDelegate)
            return nullptr;
        QWidget* editor = m_owner->m_editDelegate->createEditor(parent, option, cell);
        if (editor)
            m_owner->WatchEditor(editor);
        return editor;
    }
    // This does nothing, so the view's calls to refresh an open editor from the model do not
    // change the editor through this delegate.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    // The value is written into the table model at the mapped cell, not into the tree model that
    // the view passes in.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (m_owner->m_editDelegate)
            m_owner->m_editDelegate->setModelData(editor, m_owner->m_tableModel.get(), Cell(index));
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        if (m_owner->m_editDelegate)
            m_owner->m_editDelegate->updateEditorGeometry(editor, option, Cell(index));
    }

private:
    TcxDBTreeList* m_owner;
};

// The indicator left of the rows: a header-like cell per row, an arrow at the focused one;
// dragging a row's lower edge sizes every row. Its top corner opens the quick column menu.
class TcxTreeListIndicator : public QWidget
{
    Q_OBJECT
public:
    // Mouse tracking lets mouseMoveEvent switch to the sizing cursor while the pointer only hovers
    // near a row's lower edge.
    explicit TcxTreeListIndicator(TcxDBTreeList* owner) : QWidget(owner), m_owner(owner)
    {
        setMouseTracking(true);
        m_corner = new QToolButton(this);
        m_corner->setAutoRaise(true);
        m_corner->setToolTip(gui::SuiteText(gui::TSuiteText::HeaderColumnChooser));
        m_corner->setText(QStringLiteral("▾"));
        connect(m_corner, &QToolButton::clicked, this, [this] {
            if (QMenu* menu = m_owner->QuickCustomizationMenu())
                menu->popup(m_corner->mapToGlobal(QPoint(0, m_corner->height())));
        });
    }
    QToolButton* Corner() const { return m_corner; }
    int HeaderHeight() const
    {
        return m_owner->m_view->header()->isVisible() ? m_owner->m_view->header()->height() : 0;
    }
    // Viewport y of this widget's y.
    int ToViewport(int y) const
    {
        return y - (m_owner->m_view->viewport()->mapTo(m_owner, QPoint(0, 0)).y() - this->y());
    }

protected:
    // The corner button covers the header's height, but never less than 16, and shows only while
    // the header is visible and column customising is allowed. The owner nudges this widget's size
    // when the header geometry changes so that this handler runs again.
    void resizeEvent(QResizeEvent*) override
    {
        const int h = HeaderHeight();
        m_corner->setGeometry(0, 0, width(), std::max(h, 16));
        m_corner->setVisible(m_owner->m_optionsCustomizing.ColumnCustomizing && h > 0);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const gui::TcxStyle* style = m_owner->SheetStyle(gui::TcxStyleElement::Indicator);
        const QColor back =
            style && style->Color.isValid() ? style->Color : palette().color(QPalette::Button);
        painter.fillRect(rect(), back);
        QTreeView* view = m_owner->m_view;
        // The rows are painted at the viewport's offset and clipped to its height, so nothing is
        // drawn over the header area or over the corner button.
        const int offset = view->viewport()->mapTo(m_owner, QPoint(0, 0)).y() - y();
        painter.setClipRect(QRect(0, offset, width(), view->viewport()->height()));
        // Only on-screen rows are walked, from the top visible index down through indexBelow,
        // stopping at the first row that starts below the viewport.
        for (QModelIndex i = view->indexAt(QPoint(0, 0)); i.isValid(); i = view->indexBelow(i)) {
            const QRect r = view->visualRect(i);
            if (r.top() > view->viewport()->height())
                break;
            const QRect cell(0, r.top() + offset, width(), r.height());
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            // The arrow marks the current row whatever column is current, so row and parent are
            // compared rather than the whole index.
            if (view->currentIndex().isValid() && i.row() == view->currentIndex().row() &&
                i.parent() == view->currentIndex().parent()) {
                const QPoint c = cell.center();
                QPolygon arrow;
                arrow << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 2, c.y())
                      << QPoint(c.x() - 2, c.y() + 4);
                painter.setBrush(palette().color(QPalette::ButtonText));
                painter.drawPolygon(arrow);
                painter.setBrush(Qt::NoBrush);
            }
        }
    }
    // Sizing starts only on a left press near a row's lower edge. The starting pointer y and the
    // row height at that moment are both kept.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && SizingEdge(event->position().toPoint())) {
            m_sizingFrom = event->position().toPoint().y();
            m_sizingHeight = m_owner->RowHeight();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        if (m_sizingFrom >= 0) {
            // The new height is the starting height plus the drag distance, with 12 as the
            // minimum. For example, a height of 21 pressed at y 50 and dragged to 60 becomes 31.
            // One height applies to every row.
            m_owner->SetDefaultRowHeight(std::max(12, m_sizingHeight + pos.y() - m_sizingFrom));
            return;
        }
        setCursor(SizingEdge(pos) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_sizingFrom = -1; }

private:
    // The row is looked up 3 pixels above the pointer, so a pointer just below a row's bottom
    // still finds that row. The pointer counts as on the edge within 3 pixels either side of that
    // bottom.
    bool SizingEdge(const QPoint& pos) const
    {
        if (!m_owner->m_optionsCustomizing.RowSizing)
            return false;
        QTreeView* view = m_owner->m_view;
        const QModelIndex i = view->indexAt(QPoint(0, ToViewport(pos.y()) - 3));
        if (!i.isValid())
            return false;
        const QRect r = view->visualRect(i);
        return std::abs(ToViewport(pos.y()) - r.bottom()) <= 3;
    }

    TcxDBTreeList* m_owner;
    QToolButton* m_corner;
    // -1 means no sizing drag is in progress.
    int m_sizingFrom = -1;
    int m_sizingHeight = 0;
};

// The footer under the rows: each visible column's footer summary, under its header.
class TcxTreeListFooter : public QWidget
{
    Q_OBJECT
public:
    explicit TcxTreeListFooter(TcxDBTreeList* owner) : QWidget(owner), m_owner(owner) {}
    // One text line plus 8 pixels for the frame and padding is the height that the footer asks the
    // layout for.
    QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }
    // The footer cell of a model column, in this widget's coordinates.
    QRect CellRect(int column) const
    {
        QTreeView* view = m_owner->m_view;
        const int x0 = view->viewport()->mapTo(m_owner, QPoint(0, 0)).x() - x();
        return QRect(x0 + view->header()->sectionViewportPosition(column), 1,
                     view->header()->sectionSize(column), height() - 2);
    }
    // The test point sits at mid-height, so any x inside a visible column's cell picks that
    // column; -1 means no cell contains it.
    int ColumnAt(int x) const
    {
        for (TcxDBTreeListColumn* c : m_owner->VisibleColumns())
            if (CellRect(c->Column()).contains(x, height() / 2))
                return c->Column();
        return -1;
    }

protected:
    // Columns whose summary text is empty show only the background. Each cell may set its own
    // style font, so the widget font is restored after every cell.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        if (!m_owner->m_treeModel)
            return;
        for (TcxDBTreeListColumn* c : m_owner->VisibleColumns()) {
            const QRect r = CellRect(c->Column()).adjusted(1, 1, -1, -1);
            const QString text = m_owner->m_treeModel->FooterText(c->Column());
            if (text.isEmpty())
                continue;
            const gui::TcxStyle* style =
                c->Styles().Footer ? c->Styles().Footer : m_owner->SheetStyle(gui::TcxStyleElement::Footer);
            painter.fillRect(r, style && style->Color.isValid() ? style->Color
                                                                : palette().color(QPalette::Base));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.setPen(style && style->TextColor.isValid() ? style->TextColor
                                                               : palette().color(QPalette::Text));
            if (style && style->HasFont)
                painter.setFont(style->Font);
            // A sum wider than its cell is elided at the right, never cut at the left.
            const QRect textRect = r.adjusted(3, 0, -3, 0);
            painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
            painter.setFont(font());
        }
    }
    // Right clicks on the footer open the footer menu for the column under the pointer, with a
    // total summary (not a group one). FooterMenu returns no menu when no column is found.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!m_owner->m_popupMenus.FooterMenu)
            return;
        if (QMenu* menu =
                m_owner->FooterMenu(m_owner->ColumnOfModelColumn(ColumnAt(event->pos().x())), false))
            menu->popup(event->globalPos());
    }

private:
    TcxDBTreeList* m_owner;
};

// Flattens the tree into a list of export rows: every record in depth-first order, a group summary
// row after each parent's children when group footers are shown, and a closing total footer row.
// The list is built on the first RowCount or Row call and kept until Invalidate, which the tree
// list calls on column, summary, layout and model changes.
class TcxDBTreeList::TExportSource : public gui::IExportSource
{
public:
    explicit TExportSource(const TcxDBTreeList* owner) : m_owner(owner) {}
    QString Caption() const override { return m_owner->Caption(); }
    int ColumnCount() const override { return int(m_owner->VisibleColumns().size()); }
    // Out-of-range columns give a default column. Currency, calc and spin editors are exported
    // right-aligned.
    gui::TExportColumn Column(int column) const override
    {
        const auto columns = m_owner->VisibleColumns();
        gui::TExportColumn out;
        if (column < 0 || std::size_t(column) >= columns.size())
            return out;
        out.Caption = columns[std::size_t(column)]->Caption();
        out.Width = m_owner->m_view->columnWidth(columns[std::size_t(column)]->Column());
        const auto* props = columns[std::size_t(column)]->Properties();
        if (props && (props->Kind() == TcxEditKind::CurrencyEdit || props->Kind() == TcxEditKind::CalcEdit ||
                      props->Kind() == TcxEditKind::SpinEdit))
            out.Alignment = Qt::AlignRight;
        return out;
    }
    int RowCount() const override
    {
        Walk();
        return int(m_rows.size());
    }
    // Footer rows carry the tree model's totals. Group summary rows look up the parent node from
    // its record. Data rows give the edit delegate's display text together with the table's value
    // for the record and field.
    gui::TExportRow Row(int row) const override
    {
        Walk();
        gui::TExportRow out;
        if (row < 0 || std::size_t(row) >= m_rows.size())
            return out;
        const Place& p = m_rows[std::size_t(row)];
        const grid::TGridTreeModel* tree = m_owner->m_treeModel.get();
        const auto columns = m_owner->VisibleColumns();
        out.Level = p.level;
        out.Kind = p.kind;
        const da::TDADataTable* table = m_owner->DataTable();
        for (TcxDBTreeListColumn* c : columns) {
            const int column = c->Column();
            switch (p.kind) {
            case gui::TExportRowKind::Footer:
                out.Texts << tree->FooterText(column);
                out.Values << tree->FooterValue(column);
                break;
            case gui::TExportRowKind::GroupSummary: {
                const QModelIndex node = tree->IndexOfSourceRow(p.record);
                out.Texts << tree->GroupSummaryText(node, column);
                out.Values << tree->GroupSummaryValue(node, column);
                break;
            }
            default:
                out.Texts << m_owner->m_editDelegate->CellText(
                    m_owner->m_tableModel->index(p.record, column));
                out.Values << table->ViewValue(p.record, column);
                break;
            }
        }
        return out;
    }
    void Invalidate() { m_walked = false; }

private:
    struct Place
    {
        gui::TExportRowKind kind;
        // For GroupSummary rows, level is the level of the children the summary closes. The Footer
        // row uses -1 as its record.
        int record; // the data row, or the parent whose group footer it is
        int level;
    };
    // Each stack frame holds a parent, the next child row to visit and the level of those
    // children. A row without a source record ends that level just as running out of rows does.
    // For example, root A with children B and C, and D under B, gives A 0, B 1, D 2, summary of B
    // at 2, C 1, summary of A at 1, then the footer. The root frame's parent is invalid, so it
    // adds no summary.
    void Walk() const
    {
        if (m_walked)
            return;
        m_walked = true;
        m_rows.clear();
        const grid::TGridTreeModel* tree = m_owner->m_treeModel.get();
        if (!tree || !m_owner->m_tableModel)
            return;
        const bool groupFooters = m_owner->m_optionsView.GroupFooters && HasGroupSummary();
        // Depth first without recursion: a deep tree must not exhaust the stack.
        struct Frame
        {
            QModelIndex parent;
            int next;
            int level;
        };
        std::vector<Frame> stack{{QModelIndex(), 0, 0}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            const int record = tree->SourceRow(tree->index(f.next, 0, f.parent));
            if (f.next >= tree->rowCount(f.parent) || record < 0) {
                const QModelIndex done = f.parent;
                const int level = f.level;
                stack.pop_back();
                if (done.isValid() && groupFooters)
                    m_rows.push_back({gui::TExportRowKind::GroupSummary, tree->SourceRow(done), level});
                continue;
            }
            // f.next is advanced before the push, because push_back may move the vector's storage
            // and f is not touched after it.
            const QModelIndex node = tree->index(f.next++, 0, f.parent);
            const int level = f.level;
            m_rows.push_back({gui::TExportRowKind::Data, record, level});
            if (tree->rowCount(node) > 0)
                stack.push_back({node, 0, level + 1});
        }
        if (m_owner->m_optionsView.Footer)
            m_rows.push_back({gui::TExportRowKind::Footer, -1, 0});
    }
    // Every column counts, hidden ones included, just as in LayoutChanged's choice of group footer
    // rows.
    bool HasGroupSummary() const
    {
        for (const auto& c : m_owner->m_columns)
            if (c->GroupFooterSummary().Kind != TSummaryKind::skNone)
                return true;
        return false;
    }

    const TcxDBTreeList* m_owner;
    mutable std::vector<Place> m_rows;
    mutable bool m_walked = false;
};

const gui::IExportSource& TcxDBTreeList::ExportSource() const
{
    return *m_exportSource;
}

// ---- Columns ------------------------------------------------------------------------------

int TcxDBTreeListColumn::Index() const
{
    // The position in the owner's column list, or -1 if the list does not hold this column.
    return m_treeList->IndexOfColumn(this);
}

// Summaries are stored per model column, and that column comes from the field, so both the header
// columns and the summaries are pushed again.
void TcxDBTreeListColumn::SetFieldName(const QString& name)
{
    m_fieldName = name;
    m_treeList->ColumnsChanged();
    m_treeList->SummariesChanged();
}

// An explicit caption wins. Otherwise the bound field's display label is used, and without a table
// or a matching field the field name itself is shown.
QString TcxDBTreeListColumn::Caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    const da::TDADataTable* table = m_treeList->DataTable();
    const da::TDAField* field = table ? table->FindField(m_fieldName) : nullptr;
    return field ? field->DisplayLabel() : m_fieldName;
}

void TcxDBTreeListColumn::SetCaption(const QString& caption)
{
    m_caption = caption;
    Changed();
}

void TcxDBTreeListColumn::SetCaptionAlignment(Qt::Alignment alignment)
{
    m_captionAlignment = alignment;
    Changed();
}

// Negative widths are clamped to 0.
void TcxDBTreeListColumn::SetWidth(int width)
{
    m_width = std::max(0, width);
    Changed();
}

void TcxDBTreeListColumn::SetVisible(bool visible)
{
    m_visible = visible;
    Changed();
}

void TcxDBTreeListColumn::Changed()
{
    m_treeList->ColumnsChanged();
}

// The column keeps ownership of its properties. ColumnsChanged gives the edit delegate a clone.
void TcxDBTreeListColumn::SetProperties(std::unique_ptr<TcxCustomEditProperties> properties)
{
    m_properties = std::move(properties);
    Changed();
}

void TcxDBTreeListColumn::SetFooterSummary(TSummaryKind kind, const QString& format)
{
    m_footer = {kind, format};
    m_treeList->SummariesChanged();
}

void TcxDBTreeListColumn::SetGroupFooterSummary(TSummaryKind kind, const QString& format)
{
    m_groupFooter = {kind, format};
    m_treeList->SummariesChanged();
}

// The field is looked up by name on every call, so the result follows the currently bound table.
// -1 means no table or no such field, and such columns are left out of the header, painting, menus
// and export.
int TcxDBTreeListColumn::Column() const
{
    const da::TDADataTable* table = m_treeList->DataTable();
    const da::TDAField* field = table ? table->FindField(m_fieldName) : nullptr;
    return field ? field->Index() : -1;
}

// ---- Tree list ----------------------------------------------------------------------------

TcxDBTreeList::TcxDBTreeList(QWidget* parent)
    : QWidget(parent), m_view(new TcxTreeListView(this)), m_delegate(new TcxTreeListDelegate(this)),
      m_indicator(new TcxTreeListIndicator(this)), m_footer(new TcxTreeListFooter(this)),
      m_exportSource(std::make_unique<TExportSource>(this))
{
    // The footer shares the view's grid column and not the indicator's, so its cells line up under
    // the view's sections.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_indicator, 0, 0);
    layout->addWidget(m_view, 0, 1);
    layout->addWidget(m_footer, 1, 1);
    m_view->setItemDelegate(m_delegate);
    setFocusProxy(m_view);
    m_cellDecorations.OnChanged = [this] { m_view->viewport()->update(); };

    QHeaderView* header = m_view->header();
    // User resizes are written straight into the column's width, bypassing SetWidth so that
    // ColumnsChanged does not run again. While ColumnsChanged is resizing sections itself, the
    // m_applyingColumns guard skips this.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_applyingColumns)
            return;
        if (TcxDBTreeListColumn* c = ColumnOfModelColumn(logical))
            c->m_width = size;
        m_footer->update();
    });
    // A user drag of a header section reorders the column list to match, so Tab order, export and
    // ColumnsChanged all follow the new order.
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!m_applyingColumns)
            SyncColumnOrderFromHeader();
        m_footer->update();
    });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!m_popupMenus.ColumnHeaderMenu)
            return;
        if (QMenu* menu = HeaderMenu(ColumnOfModelColumn(m_view->header()->logicalIndexAt(pos))))
            menu->popup(m_view->header()->mapToGlobal(pos));
    });
    // Growing and shrinking the indicator by one pixel forces its resizeEvent, which refits the
    // corner button to the new header height.
    connect(header, &QHeaderView::geometriesChanged, m_indicator, [this] {
        m_indicator->resize(m_indicator->size() + QSize(0, 1));
        m_indicator->resize(m_indicator->size() - QSize(0, 1));
    });
    // The indicator and footer paint from the view's geometry, so they are repainted on scrolling,
    // expanding and collapsing.
    auto repaintSides = [this] {
        m_indicator->update();
        m_footer->update();
    };
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, repaintSides);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintSides);
    connect(m_view, &QTreeView::expanded, this, repaintSides);
    connect(m_view, &QTreeView::collapsed, this, repaintSides);
    // The options are applied to the parts before any data source exists.
    LayoutChanged();
}

TcxDBTreeList::~TcxDBTreeList()
{
    // The view lets go of the models before they go; no handler hears of it.
    OnFocusedNodeChanged = nullptr;
    // Clearing the model makes the view report an invalid current index, and TreeCurrentChanged
    // ignores it because that index does not belong to the tree model.
    m_view->setModel(nullptr);
}

QTreeView* TcxDBTreeList::View() const
{
    return m_view;
}

da::TDADataTable* TcxDBTreeList::DataTable() const
{
    return m_dataSource ? m_dataSource->DataTable() : nullptr;
}

// Setting the same source again does nothing. Inside BeginUpdate the rebind waits for EndUpdate,
// which rebinds when the bound table differs.
void TcxDBTreeList::SetDataSource(da::TDADataSource* source)
{
    if (m_dataSource == source)
        return;
    m_dataSource = source;
    if (!IsUpdateLocked())
        Rebind();
}

// Both names are trimmed. Outside an update the tree model is given the new key pair at once, and
// inside one EndUpdate passes it on.
void TcxDBTreeList::SetKeyField(const QString& name)
{
    m_keyField = name.trimmed();
    if (m_treeModel && !IsUpdateLocked())
        m_treeModel->SetKeyFields(m_keyField, m_parentField);
}

void TcxDBTreeList::SetParentField(const QString& name)
{
    m_parentField = name.trimmed();
    if (m_treeModel && !IsUpdateLocked())
        m_treeModel->SetKeyFields(m_keyField, m_parentField);
}

// Updates nest, and only the outermost EndUpdate applies the changes.
void TcxDBTreeList::BeginUpdate()
{
    ++m_updateCount;
}

void TcxDBTreeList::EndUpdate()
{
    // An EndUpdate with no matching BeginUpdate is ignored. Inner EndUpdate calls only decrement
    // the count.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    // A missing table model, or a missing data source, leads to Rebind, which builds the models or
    // clears them. Otherwise only the key fields are passed again.
    const bool sourceChanged = !m_tableModel || !m_dataSource;
    if (sourceChanged || (m_treeModel && m_tableModel && m_tableModel->DataTable() != DataTable()))
        Rebind();
    else if (m_treeModel)
        m_treeModel->SetKeyFields(m_keyField, m_parentField);
    ColumnsChanged();
    SummariesChanged();
    LayoutChanged();
}

// The view lets go of the tree model before any model is reset. The edit delegate goes before the
// table model it was built on, and the tree model goes before its table model.
void TcxDBTreeList::Rebind()
{
    m_view->setModel(nullptr);
    m_editDelegate.reset();
    m_treeModel.reset();
    m_tableModel.reset();
    if (m_dataSource) {
        m_tableModel = std::make_unique<da::TDATableModel>(m_dataSource);
        m_treeModel = std::make_unique<grid::TGridTreeModel>(m_tableModel.get());
        m_treeModel->SetKeyFields(m_keyField, m_parentField);
        m_editDelegate = std::make_unique<TcxEditDelegate>(m_dataSource, m_tableModel.get());
        // The sort indicator is cleared before the new model is set, so the fresh tree starts
        // unsorted.
        m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
        m_view->setModel(m_treeModel.get());
        m_view->setSortingEnabled(true);
        // The table's current row drives the tree's focus. The connections end with the model
        // objects that the next Rebind resets.
        connect(m_tableModel.get(), &da::TDATableModel::currentRowChanged, this,
                &TcxDBTreeList::CurrentRecordChanged);
        // Any change in the tree's footers, rows or order makes the export list stale and repaints
        // every part.
        auto changed = [this] {
            m_exportSource->Invalidate();
            m_footer->update();
            m_indicator->update();
            m_view->viewport()->update();
        };
        connect(m_treeModel.get(), &grid::TGridTreeModel::footerChanged, this, changed);
        connect(m_treeModel.get(), &QAbstractItemModel::modelReset, this, changed);
        connect(m_treeModel.get(), &QAbstractItemModel::layoutChanged, this, changed);
    }
    m_exportSource->Invalidate();
    ColumnsChanged();
    SummariesChanged();
    LayoutChanged();
    // The new tree is focused on the table's current record straight away.
    if (m_tableModel)
        CurrentRecordChanged(m_tableModel->CurrentRow());
}

TcxDBTreeListColumn* TcxDBTreeList::CreateColumn()
{
    m_columns.push_back(std::make_unique<TcxDBTreeListColumn>(this));
    ColumnsChanged();
    return m_columns.back().get();
}

// The first column whose field name matches, ignoring case, or null if none does.
TcxDBTreeListColumn* TcxDBTreeList::ColumnByFieldName(const QString& fieldName) const
{
    for (const auto& c : m_columns)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int TcxDBTreeList::IndexOfColumn(const TcxDBTreeListColumn* column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].get() == column)
            return int(i);
    return -1;
}

// The first column bound to that model column. Negative columns give null without a search, and
// each call costs one field lookup per column.
TcxDBTreeListColumn* TcxDBTreeList::ColumnOfModelColumn(int column) const
{
    if (column < 0)
        return nullptr;
    for (const auto& c : m_columns)
        if (c->Column() == column)
            return c.get();
    return nullptr;
}

void TcxDBTreeList::DeleteAllColumns()
{
    m_columns.clear();
    ColumnsChanged();
    SummariesChanged();
}

// Kept in the column list's order, which SyncColumnOrderFromHeader keeps equal to the header's
// visual order. Unbound columns are left out.
std::vector<TcxDBTreeListColumn*> TcxDBTreeList::VisibleColumns() const
{
    std::vector<TcxDBTreeListColumn*> out;
    for (const auto& c : m_columns)
        if (c->Visible() && c->Column() >= 0)
            out.push_back(c.get());
    return out;
}

TcxDBTreeListColumn* TcxDBTreeList::FocusedColumn() const
{
    return ColumnOfModelColumn(m_view->currentIndex().column());
}

// Every section is hidden first, so fields without a column stay hidden. Then each bound column in
// list order is moved to the next visual position. For example, columns on fields 2 and 0 put
// section 2 at visual 0 and section 0 at visual 1. The guard flag keeps the header handlers from
// writing these moves back into the columns.
void TcxDBTreeList::ColumnsChanged()
{
    m_exportSource->Invalidate();
    if (IsUpdateLocked() || !m_treeModel)
        return;
    m_applyingColumns = true;
    QHeaderView* header = m_view->header();
    const int sections = m_treeModel->columnCount();
    for (int s = 0; s < sections; ++s)
        header->setSectionHidden(s, true);
    int visual = 0;
    for (const auto& c : m_columns) {
        const int s = c->Column();
        if (s < 0 || s >= sections)
            continue;
        header->moveSection(header->visualIndex(s), visual++);
        header->setSectionHidden(s, !c->Visible());
        header->resizeSection(s, c->Width());
        // The edit delegate gets a clone per model column, or null to drop earlier properties, so
        // that editors follow the column's settings.
        if (m_editDelegate)
            m_editDelegate->SetColumnProperties(s, c->Properties() ? c->Properties()->Clone() : nullptr);
    }
    header->setStretchLastSection(false);
    header->setSectionResizeMode(m_optionsView.ColumnAutoWidth ? QHeaderView::Stretch
                                                               : QHeaderView::Interactive);
    m_applyingColumns = false;
    // Header captions and their alignment.
    for (const auto& c : m_columns)
        if (c->Column() >= 0) {
            m_treeModel->setHeaderData(c->Column(), Qt::Horizontal, c->Caption());
            m_treeModel->setHeaderData(c->Column(), Qt::Horizontal, int(c->CaptionAlignment()),
                                       Qt::TextAlignmentRole);
        }
    m_view->viewport()->update();
    header->viewport()->update();
    m_footer->update();
}

// A stable sort by visual index keeps the relative order of columns with equal keys. Unbound
// columns sort to the end.
void TcxDBTreeList::SyncColumnOrderFromHeader()
{
    QHeaderView* header = m_view->header();
    std::stable_sort(m_columns.begin(), m_columns.end(), [header](const auto& a, const auto& b) {
        const int va = a->Column() >= 0 ? header->visualIndex(a->Column()) : INT_MAX;
        const int vb = b->Column() >= 0 ? header->visualIndex(b->Column()) : INT_MAX;
        return va < vb;
    });
    m_exportSource->Invalidate();
}

// Every field of the table is visited, not only the columns, so fields without a column get an
// empty summary. Only summaries that differ from the model's current ones are passed on.
void TcxDBTreeList::SummariesChanged()
{
    m_exportSource->Invalidate();
    if (IsUpdateLocked() || !m_treeModel)
        return;
    const da::TDADataTable* table = DataTable();
    const int fields = table ? table->FieldCount() : 0;
    for (int f = 0; f < fields; ++f) {
        const TcxDBTreeListColumn* c = ColumnOfModelColumn(f);
        const TcxTreeListSummary footer = c ? c->FooterSummary() : TcxTreeListSummary{};
        const TcxTreeListSummary group = c ? c->GroupFooterSummary() : TcxTreeListSummary{};
        if (m_treeModel->FooterSummary(f) != grid::TColumnSummary{footer.Kind, footer.Format})
            m_treeModel->SetFooterSummary(f, footer.Kind, footer.Format);
        if (m_treeModel->GroupSummary(f) != grid::TColumnSummary{group.Kind, group.Format})
            m_treeModel->SetGroupSummary(f, group.Kind, group.Format);
    }
    m_footer->update();
}

// Applies every view option to the parts. Group footer rows are turned on only when the option is
// set and some column has a group summary, since otherwise they would hold nothing.
void TcxDBTreeList::LayoutChanged()
{
    m_exportSource->Invalidate();
    m_indicator->setVisible(m_optionsView.Indicator);
    // The indicator is never narrower than 8 pixels.
    m_indicator->setFixedWidth(std::max(8, m_optionsView.IndicatorWidth));
    m_footer->setVisible(m_optionsView.Footer);
    m_view->setRootIsDecorated(m_optionsView.ShowRoot);
    m_view->setUniformRowHeights(!m_optionsView.CellAutoHeight);
    m_view->setWordWrap(m_optionsView.CellAutoHeight);
    m_view->setSelectionMode(m_optionsSelection.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                            : QAbstractItemView::SingleSelection);
    if (m_editDelegate)
        m_editDelegate->SetShowEditButtons(m_optionsView.ShowEditButtons);
    if (m_treeModel) {
        bool group = false;
        for (const auto& c : m_columns)
            group = group || c->GroupFooterSummary().Kind != TSummaryKind::skNone;
        m_treeModel->SetGroupFooterRows(m_optionsView.GroupFooters && group);
    }
    m_view->header()->setSectionResizeMode(m_optionsView.ColumnAutoWidth ? QHeaderView::Stretch
                                                                         : QHeaderView::Interactive);
    m_view->doItemsLayout();
    m_indicator->update();
    m_footer->update();
}

// 0 restores the font-based default. doItemsLayout makes the view ask sizeHint again for the new
// height.
void TcxDBTreeList::SetDefaultRowHeight(int height)
{
    m_rowHeight = std::max(0, height);
    m_view->doItemsLayout();
    m_indicator->update();
}

// The default is the font height plus 6, e.g. 15 gives 21.
int TcxDBTreeList::RowHeight() const
{
    return m_rowHeight > 0 ? m_rowHeight : m_view->fontMetrics().height() + 6;
}

void TcxDBTreeList::FullExpand()
{
    m_view->expandAll();
}

void TcxDBTreeList::FullCollapse()
{
    m_view->collapseAll();
}

// Collapsing everything first, then expanding the top-level rows, shows the roots and their
// children only.
void TcxDBTreeList::ExpandFirstLevel()
{
    m_view->collapseAll();
    if (!m_treeModel)
        return;
    for (int r = 0; r < m_treeModel->rowCount(); ++r)
        m_view->expand(m_treeModel->index(r, 0));
}

// -1 when nothing is current or no data source is bound.
int TcxDBTreeList::FocusedRecord() const
{
    return m_treeModel ? m_treeModel->SourceRow(m_view->currentIndex()) : -1;
}

// record is a 0-based position in the table's view, while SetRecNo counts from 1, so record 4
// becomes SetRecNo(5). The result is false when the table cannot leave its current record or when
// the tree cannot show that record.
bool TcxDBTreeList::SetFocusedRecord(int record)
{
    da::TDADataTable* table = DataTable();
    if (!table || record < 0 || record >= table->ViewCount())
        return false;
    if (table->CurrentPosition() != record) {
        try {
            table->SetRecNo(record + 1);
        } catch (const std::exception&) {
            return false; // the current record could not be left (a failed post)
        }
    }
    CurrentRecordChanged(table->CurrentPosition());
    return FocusedRecord() == record;
}

// Keeps the current column if there is one. Otherwise it takes the first visible column, or 0 with
// no visible columns. Ancestors are expanded so that the node can be seen. Setting the current
// index makes TreeCurrentChanged run, and there the table is already on this record, so no second
// move follows.
void TcxDBTreeList::CurrentRecordChanged(int record)
{
    if (!m_treeModel || record == FocusedRecord())
        return;
    const QModelIndex current = m_view->currentIndex();
    const int column = current.isValid()
                           ? current.column()
                           : (VisibleColumns().empty() ? 0 : VisibleColumns().front()->Column());
    const QModelIndex target = m_treeModel->IndexOfSourceRow(record, column);
    if (!target.isValid())
        return;
    // A collapsed ancestor would hide the target, so every parent up to the root is expanded.
    for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
        m_view->expand(p);
    m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    m_view->scrollTo(target);
}

// Moves the table to the focused node's record and then calls OnFocusedNodeChanged. Nodes without
// a record, such as group footers, leave the table alone but still raise the callback.
void TcxDBTreeList::TreeCurrentChanged(const QModelIndex& current)
{
    if (!m_treeModel || current.model() != m_treeModel.get())
        return; // the view is letting go of the model
    m_indicator->update();
    const int record = m_treeModel ? m_treeModel->SourceRow(current) : -1;
    da::TDADataTable* table = DataTable();
    if (record >= 0 && table && table->CurrentPosition() != record) {
        try {
            table->SetRecNo(record + 1);
        } catch (const std::exception&) {
            // The table kept its record (a failed post): the tree goes back to it.
            CurrentRecordChanged(table->CurrentPosition());
            return;
        }
    }
    if (OnFocusedNodeChanged)
        OnFocusedNodeChanged(this);
}

// Editing needs the tree list's Editing option, a data row with a record, a column that allows
// editing and focusing, and a table that can be modified.
bool TcxDBTreeList::CanEditCell(const QModelIndex& index) const
{
    if (!m_treeModel || !m_optionsData.Editing || m_treeModel->IsGroupFooterRow(index) ||
        m_treeModel->SourceRow(index) < 0)
        return false;
    const TcxDBTreeListColumn* c = ColumnOfModelColumn(index.column());
    const da::TDADataTable* table = DataTable();
    return c && c->Options().Editing && c->Options().Focusing && table && table->CanModify();
}

// Moves to the next focusable visible column to the right in column order. At the end of the row,
// and only with FocusCellOnCycle, it moves to the first focusable column of the next non-footer
// row. Returns false when no move was made, e.g. on the last row.
bool TcxDBTreeList::FocusNextCell()
{
    const std::vector<TcxDBTreeListColumn*> columns = VisibleColumns();
    QModelIndex current = m_view->currentIndex();
    if (columns.empty() || !current.isValid())
        return false;
    auto focusable = [](TcxDBTreeListColumn* c) { return c->Options().Focusing; };
    auto at = std::find_if(columns.begin(), columns.end(),
                           [&](auto* c) { return c->Column() == current.column(); });
    // When the current column is not a visible one, the search starts at the first visible column.
    for (auto it = at == columns.end() ? columns.begin() : at + 1; it != columns.end(); ++it)
        if (focusable(*it)) {
            m_view->setCurrentIndex(current.siblingAtColumn((*it)->Column()));
            return true;
        }
    if (!m_optionsBehavior.FocusCellOnCycle)
        return false;
    QModelIndex below = m_view->indexBelow(current);
    while (below.isValid() && m_treeModel->IsGroupFooterRow(below))
        below = m_view->indexBelow(below);
    if (!below.isValid())
        return false;
    for (TcxDBTreeListColumn* c : columns)
        if (focusable(c)) {
            m_view->setCurrentIndex(below.siblingAtColumn(c->Column()));
            return true;
        }
    return false;
}

// Records are listed in on-screen order, top first, and not in the order in which they were
// selected. Selected rows without a record are left out.
std::vector<int> TcxDBTreeList::SelectedRecords() const
{
    std::vector<int> out;
    if (!m_treeModel || !m_view->selectionModel())
        return out;
    for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
        if (const int r = m_treeModel->SourceRow(i); r >= 0)
            out.push_back(r);
    std::sort(out.begin(), out.end(), [this](int a, int b) {
        return m_view->visualRect(m_treeModel->IndexOfSourceRow(a)).top() <
               m_view->visualRect(m_treeModel->IndexOfSourceRow(b)).top();
    });
    return out;
}

// Only shows started by the program, not ones from the window system, widen columns so that their
// footer text fits. For example, text 60 pixels wide needs 70, and a column 50 wide is set to 70.
// Columns are never narrowed here.
void TcxDBTreeList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || !m_treeModel || !m_optionsView.Footer)
        return;
    for (TcxDBTreeListColumn* c : VisibleColumns()) {
        const QString text = m_treeModel->FooterText(c->Column());
        const gui::TcxStyle* style =
            c->Styles().Footer ? c->Styles().Footer : SheetStyle(gui::TcxStyleElement::Footer);
        const QFontMetrics metrics(style && style->HasFont ? style->Font : m_footer->font());
        // The cell's frame and text margins (the footer's paintEvent), and slack for rounding.
        const int needed = text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + 10;
        if (needed > c->Width())
            c->SetWidth(needed);
    }
}

// Starts from the header caption's width plus 16. It then walks up to 500 rows through indexBelow,
// which reaches expanded rows only, and measures record text through the edit delegate or the
// shown text for other rows. In the first visual column the indentation is added per level, e.g.
// 20 × (2 + 1) = 60 at level 2.
void TcxDBTreeList::ApplyBestFit(TcxDBTreeListColumn* column)
{
    if (!column || column->Column() < 0 || !m_editDelegate || !m_treeModel)
        return;
    const QFontMetrics fm = m_view->fontMetrics();
    int width = m_view->header()->fontMetrics().horizontalAdvance(column->Caption()) + 16;
    // The shown nodes, up to a few hundred: enough for the widths a user sees.
    int seen = 0;
    for (QModelIndex i = m_treeModel->index(0, column->Column()); i.isValid() && seen < 500;
         i = m_view->indexBelow(i), ++seen) {
        const int record = m_treeModel->SourceRow(i);
        const QString text = record >= 0
                                 ? m_editDelegate->CellText(m_tableModel->index(record, column->Column()))
                                 : i.data().toString();
        int w = fm.horizontalAdvance(text) + 10;
        if (m_view->header()->visualIndex(column->Column()) == 0)
            w += m_view->indentation() * (m_treeModel->Level(i.siblingAtColumn(0)) + 1);
        width = std::max(width, w);
    }
    column->SetWidth(width);
}

// ---- Menus --------------------------------------------------------------------------------

QMenu* TcxDBTreeList::HeaderMenu(TcxDBTreeListColumn* column)
{
    // The previous menu is deleted before a new one is built, and each menu also deletes itself on
    // close.
    delete m_menu;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    using gui::TSuiteText;
    // Sorting entries are enabled only for columns with the Sorting option and a bound tree model.
    // Short-circuiting keeps SortColumn below from being called without a model.
    const bool sortable = column && column->Options().Sorting && m_treeModel;
    // A negative order clears the header's sort indicator and the model's sort column. Other
    // orders sort the view by this column.
    auto sortBy = [this, column](int order) {
        if (order < 0)
            m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
        else
            m_view->sortByColumn(column->Column(), Qt::SortOrder(order));
        if (order < 0)
            m_treeModel->SetSortColumn(-1);
    };
    QAction* a = menu->addAction(gui::SuiteText(TSuiteText::HeaderSortAscending), this,
                                 [sortBy] { sortBy(Qt::AscendingOrder); });
    a->setEnabled(sortable);
    a = menu->addAction(gui::SuiteText(TSuiteText::HeaderSortDescending), this,
                        [sortBy] { sortBy(Qt::DescendingOrder); });
    a->setEnabled(sortable);
    a = menu->addAction(gui::SuiteText(TSuiteText::HeaderSortClear), this, [sortBy] { sortBy(-1); });
    a->setEnabled(sortable && m_treeModel->SortColumn() >= 0);
    menu->addSeparator();
    // Footer and group footer toggles flip the option and reapply the layout, which also shows or
    // hides the footer widget and the group footer rows.
    a = menu->addAction(gui::SuiteText(TSuiteText::HeaderFooter), this, [this] {
        m_optionsView.Footer = !m_optionsView.Footer;
        LayoutChanged();
    });
    a->setCheckable(true);
    a->setChecked(m_optionsView.Footer);
    a = menu->addAction(gui::SuiteText(TSuiteText::HeaderGroupFooters), this, [this] {
        m_optionsView.GroupFooters = !m_optionsView.GroupFooters;
        LayoutChanged();
    });
    a->setCheckable(true);
    a->setChecked(m_optionsView.GroupFooters);
    menu->addSeparator();
    // Removing a column only hides it. The column chooser can show it again.
    a = menu->addAction(gui::SuiteText(TSuiteText::HeaderRemoveColumn), this,
                        [column] { column->SetVisible(false); });
    a->setEnabled(column != nullptr);
    menu->addAction(gui::SuiteText(TSuiteText::HeaderColumnChooser), this, [this] { ShowColumnChooser(); });
    menu->addSeparator();
    a = menu->addAction(gui::SuiteText(TSuiteText::HeaderBestFit), this,
                        [this, column] { ApplyBestFit(column); });
    a->setEnabled(column != nullptr);
    menu->addAction(gui::SuiteText(TSuiteText::HeaderBestFitAll), this, [this] {
        for (TcxDBTreeListColumn* c : VisibleColumns())
            ApplyBestFit(c);
    });
    return menu;
}

// No column means no menu. The summary kinds form an exclusive group with the column's current
// kind checked.
QMenu* TcxDBTreeList::FooterMenu(TcxDBTreeListColumn* column, bool groupFooter)
{
    if (!column)
        return nullptr;
    delete m_menu;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    using gui::TSuiteText;
    const TSummaryKind current =
        groupFooter ? column->GroupFooterSummary().Kind : column->FooterSummary().Kind;
    const std::pair<TSummaryKind, TSuiteText> kinds[] = {
        {TSummaryKind::skSum, TSuiteText::FooterSum},
        {TSummaryKind::skMin, TSuiteText::FooterMin},
        {TSummaryKind::skMax, TSuiteText::FooterMax},
        {TSummaryKind::skCount, TSuiteText::FooterCount},
        {TSummaryKind::skAverage, TSuiteText::FooterAverage},
        {TSummaryKind::skNone, TSuiteText::FooterNone},
    };
    auto* group = new QActionGroup(menu);
    for (const auto& [kind, text] : kinds) {
        // Only the kind changes, and the stored format is kept. LayoutChanged follows because
        // whether group footer rows exist depends on any column having a group summary.
        QAction* a = menu->addAction(gui::SuiteText(text), this, [this, column, kind = kind, groupFooter] {
            if (groupFooter)
                column->SetGroupFooterSummary(kind, column->GroupFooterSummary().Format);
            else
                column->SetFooterSummary(kind, column->FooterSummary().Format);
            LayoutChanged();
        });
        a->setCheckable(true);
        a->setChecked(kind == current);
        group->addAction(a);
    }
    return menu;
}

// One checkable entry per bound column. Toggling it sets the column's visibility from the checked
// state.
QMenu* TcxDBTreeList::QuickCustomizationMenu()
{
    delete m_menu;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    for (const auto& c : m_columns) {
        if (c->Column() < 0)
            continue;
        TcxDBTreeListColumn* column = c.get();
        QAction* a = menu->addAction(column->Caption(), this, [column](bool on) { column->SetVisible(on); });
        a->setCheckable(true);
        a->setChecked(column->Visible());
    }
    return menu;
}

// The box is built once and kept. Double-clicking a hidden column's entry shows it and refills the
// list. Entries hold the field name, so a column is found again by ColumnByFieldName even if the
// list was filled earlier.
QWidget* TcxDBTreeList::ColumnChooser()
{
    if (m_chooser)
        return m_chooser;
    // The simple customisation box: hidden columns, shown again by a double click.
    auto* box = new QWidget(this, Qt::Tool);
    box->setWindowTitle(gui::SuiteText(gui::TSuiteText::CustomizeCaption));
    auto* layout = new QVBoxLayout(box);
    auto* list = new QListWidget(box);
    list->setObjectName(QStringLiteral("columns"));
    layout->addWidget(list);
    auto fill = [this, list] {
        list->clear();
        for (const auto& c : m_columns)
            if (!c->Visible() && c->Column() >= 0) {
                auto* item = new QListWidgetItem(c->Caption(), list);
                item->setData(Qt::UserRole, c->FieldName());
            }
    };
    connect(list, &QListWidget::itemDoubleClicked, box, [this, fill](QListWidgetItem* item) {
        if (TcxDBTreeListColumn* c = ColumnByFieldName(item->data(Qt::UserRole).toString()))
            c->SetVisible(true);
        fill();
    });
    fill();
    m_chooser = box;
    return box;
}

// The list is refilled on every show, because columns may have been hidden or shown since the box
// was built. The list is found by its object name.
void TcxDBTreeList::ShowColumnChooser()
{
    QWidget* box = ColumnChooser();
    if (auto* list = box->findChild<QListWidget*>(QStringLiteral("columns"))) {
        list->clear();
        for (const auto& c : m_columns)
            if (!c->Visible() && c->Column() >= 0) {
                auto* item = new QListWidgetItem(c->Caption(), list);
                item->setData(Qt::UserRole, c->FieldName());
            }
    }
    box->show();
    box->raise();
}

// ---- Editing ------------------------------------------------------------------------------

void TcxDBTreeList::WatchEditor(QWidget* editor)
{
    // Enter and Esc reach the tree list from whichever part of the editor has the focus.
    editor->installEventFilter(this);
    // The filter is installed on the editor's child widgets as they exist now. Children created
    // later are not watched.
    for (QWidget* child : editor->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Only Enter and Return are handled, and an editor that wants Enter keeps it. Otherwise the value
// is committed, the editor closes, and with GoToNextCellOnEnter the focus moves on and the next
// cell's editor opens if that cell may be edited. Returning true consumes the key.
bool TcxDBTreeList::EditorKey(QWidget* editor, QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* edit = qobject_cast<TcxCustomEdit*>(editor);
    if (edit && edit->WantsEnter())
        return false;
    m_view->FinishEditing(editor);
    // With Enter moving on, entry goes on in the next cell.
    if (m_optionsBehavior.GoToNextCellOnEnter && FocusNextCell() && CanEditCell(m_view->currentIndex()))
        m_view->edit(m_view->currentIndex());
    return true;
}

// The parent chain of the watched object is searched for a custom edit that sits directly on the
// view's viewport, which is where cell editors live. Key presses inside any part of that editor
// are then routed to EditorKey.
bool TcxDBTreeList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (QObject* o = watched; o; o = o->parent()) {
            auto* edit = qobject_cast<TcxCustomEdit*>(o);
            if (edit && edit->parentWidget() == m_view->viewport())
                return EditorKey(edit, static_cast<QKeyEvent*>(event)) ||
                       QWidget::eventFilter(watched, event);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Styles -------------------------------------------------------------------------------

const gui::TcxStyle* TcxDBTreeList::SheetStyle(gui::TcxStyleElement element) const
{
    // Null when no style sheet is applied, and callers then fall back to palette colours.
    return m_sheet ? m_sheet->Style(element) : nullptr;
}

// The palettes saved at the first ApplyStyleSheet are put back. Without a saved pair the palettes
// stay as they are.
void TcxDBTreeList::ClearStyleAssignments()
{
    m_sheet = nullptr;
    if (m_palettesSaved) {
        m_view->setPalette(m_viewPalette);
        m_view->header()->setPalette(m_headerPalette);
    }
    update();
}

// The original palettes are saved only once, and each sheet is applied to copies of them, so
// colours from an earlier sheet never carry over. A null sheet gives back the saved palettes.
void TcxDBTreeList::ApplyStyleSheet(const gui::TcxStyleSheet* sheet)
{
    if (!m_palettesSaved) {
        m_viewPalette = m_view->palette();
        m_headerPalette = m_view->header()->palette();
        m_palettesSaved = true;
    }
    m_sheet = sheet;
    QPalette view = m_viewPalette;
    QPalette header = m_headerPalette;
    // Each style sets both the Active and the Inactive group. With inactiveOnly, only the Inactive
    // group is set, so the Inactive style changes the selection colours only while the view lacks
    // focus.
    auto apply = [](QPalette& p, const gui::TcxStyle* s, QPalette::ColorRole back, QPalette::ColorRole text,
                    bool inactiveOnly = false) {
        if (!s)
            return;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            if (inactiveOnly && g == QPalette::Active)
                continue;
            if (s->Color.isValid())
                p.setColor(g, back, s->Color);
            if (s->TextColor.isValid())
                p.setColor(g, text, s->TextColor);
        }
    };
    if (sheet) {
        apply(view, sheet->Style(gui::TcxStyleElement::Background), QPalette::Window, QPalette::WindowText);
        apply(view, sheet->Style(gui::TcxStyleElement::Content), QPalette::Base, QPalette::Text);
        apply(view, sheet->Style(gui::TcxStyleElement::ContentOdd), QPalette::AlternateBase, QPalette::Text);
        apply(view, sheet->Style(gui::TcxStyleElement::Selection), QPalette::Highlight,
              QPalette::HighlightedText);
        // Applied after Selection, so in the Inactive group the Inactive style's highlight
        // replaces the selection colours.
        apply(view, sheet->Style(gui::TcxStyleElement::Inactive), QPalette::Highlight,
              QPalette::HighlightedText, true);
        apply(header, sheet->Style(gui::TcxStyleElement::Header), QPalette::Button, QPalette::ButtonText);
    }
    m_view->setPalette(view);
    m_view->header()->setPalette(header);
    update();
    m_indicator->update();
    m_footer->update();
}

#include "TreeList.moc"
