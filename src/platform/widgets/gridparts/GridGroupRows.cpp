/*
 * TcxGroupRowDelegate stands in front of a data delegate. It paints and sizes the group rows and
 * group footer rows of grid::TGridGroupModel and never edits them, while it passes the calls for
 * other rows to the data delegate, or to QStyledItemDelegate when there is none. The free
 * functions hit-test a tree view and expand or collapse every group. SyncGroupExpansion keeps the
 * view's and the model's expansion state in step. PaintGroupRow and PaintGroupFooterRow draw those
 * rows into a given rectangle, for callers that paint rows themselves.
 */
#include "platform/widgets/gridparts/GridGroupRows.h"

#include "platform/grid/GridGroupModel.h"
#include "platform/gui/Styles.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <memory>

TcxGroupRowDelegate::TcxGroupRowDelegate(grid::TGridGroupModel* model, QAbstractItemDelegate* dataDelegate,
                                         QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_data(dataDelegate)
{
    if (m_data) {
        // The view talks to this delegate only: pass the data delegate's editor signals on.
        connect(m_data, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
        connect(m_data, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
        connect(m_data, &QAbstractItemDelegate::sizeHintChanged, this,
                &QAbstractItemDelegate::sizeHintChanged);
    }
}

bool TcxGroupRowDelegate::IsGroup(const QModelIndex& index) const
{
    // Only indexes of this very model count, so an index from any other model is treated as a data
    // row.
    return m_model && index.model() == m_model && m_model->IsGroupRow(index);
}

bool TcxGroupRowDelegate::IsOwnRow(const QModelIndex& index) const
{
    return m_model && index.model() == m_model &&
           (m_model->IsGroupRow(index) || m_model->IsGroupFooterRow(index));
}

int TcxGroupRowDelegate::CaptionEnd(const QTreeView* view) const
{
    const QHeaderView* header = view ? view->header() : nullptr;
    // Without a header the caption ends at visual 1, so it takes only the first cell.
    if (!header)
        return 1;
    // Without aligned summaries the whole row is caption.
    if (!m_aligned || !m_model)
        return header->count();
    // Example: if the first shown column with a group summary sits at visual 3, the caption covers
    // visuals 0 to 2. Visual 0 never ends the caption, so the caption always has at least the
    // first cell.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column) && visual > 0 &&
            m_model->GroupSummary(column).kind != grid::TSummaryKind::skNone)
            return visual;
    }
    return header->count();
}

QString TcxGroupRowDelegate::GroupCellText(const QModelIndex& index, const QTreeView* view) const
{
    if (!IsGroup(index) || !view)
        return QString();
    const int visual = view->header()->visualIndex(index.column());
    if (visual < CaptionEnd(view))
        return m_model->GroupRowCaption(index.siblingAtColumn(0), !m_aligned);
    return m_model->GroupSummaryText(index.siblingAtColumn(0), index.column());
}

void TcxGroupRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // Group footers are checked first, since they are not group rows.
    if (m_model && m_model->IsGroupFooterRow(index)) {
        PaintGroupFooter(painter, option, index);
        return;
    }
    if (!IsGroup(index)) {
        if (m_data)
            m_data->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto* view = qobject_cast<const QTreeView*>(option.widget);
    const QHeaderView* header = view ? view->header() : nullptr;
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // The text is cleared so the style draws only the background, focus and selection; the caption
    // and summaries are drawn below.
    o.text.clear();
    // The style colour applies only while the row is not selected. Unselected rows without a style
    // get AlternateBase, and selected rows keep the style's highlight.
    if (m_style && m_style->Color.isValid() && !(option.state & QStyle::State_Selected))
        o.backgroundBrush = m_style->Color;
    else if (!(option.state & QStyle::State_Selected))
        o.backgroundBrush = option.palette.color(QPalette::AlternateBase);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);

    painter->save();
    QColor textColor = option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text);
    if (m_style && m_style->TextColor.isValid() && !(option.state & QStyle::State_Selected))
        textColor = m_style->TextColor;
    painter->setPen(textColor);
    if (m_style && m_style->HasFont)
        painter->setFont(m_style->Font);
    const QRect cell = option.rect.adjusted(3, 0, -3, 0);
    const int visual = header ? header->visualIndex(index.column()) : 0;
    const int captionEnd = CaptionEnd(view);
    if (header && visual < captionEnd) {
        // The caption runs across the caption's cells: each cell paints its own slice.
        int left = option.rect.left();
        // left moves back over the shown sections before this one. For example, when painting
        // visual 2 with visuals 0 and 1 at 100 and 80 px, left moves 180 px back, so every cell
        // lays out the same caption from the same start.
        for (int v = visual - 1; v >= 0; --v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                left -= header->sectionSize(header->logicalIndex(v));
        int right = option.rect.right();
        for (int v = visual + 1; v < captionEnd; ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                right += header->sectionSize(header->logicalIndex(v));
        // The first cell starts right of the indentation and the expand button.
        if (index.column() == header->logicalIndex(0) || visual == 0)
            left = option.rect.left();
        // The clip keeps each cell to its own slice of the shared caption text.
        painter->setClipRect(option.rect);
        QFont bold = painter->font();
        bold.setBold(true);
        painter->setFont(bold);
        const QRect span(left + 3, option.rect.top(), right - left - 6, option.rect.height());
        const QString caption = m_model->GroupRowCaption(index.siblingAtColumn(0), !m_aligned);
        painter->drawText(span, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(caption, Qt::ElideRight, span.width()));
    } else {
        // Summary cells put the group summary for their own column right-aligned and elided to the
        // cell.
        const QString text = m_model->GroupSummaryText(index.siblingAtColumn(0), index.column());
        painter->drawText(cell, Qt::AlignRight | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    }
    painter->restore();
}

void TcxGroupRowDelegate::PaintGroupFooter(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    QColor background = option.palette.color(QPalette::Button);
    QColor text = option.palette.color(QPalette::ButtonText);
    if (m_footerStyle && m_footerStyle->Color.isValid())
        background = m_footerStyle->Color;
    if (m_footerStyle && m_footerStyle->TextColor.isValid())
        text = m_footerStyle->TextColor;
    painter->save();
    painter->fillRect(option.rect, background);
    // A footer cell shows the model's display text; a cell without text gets only the background,
    // with no sunken frame.
    const QString value = index.data(Qt::DisplayRole).toString();
    if (!value.isEmpty()) {
        // A sunken cell per summary, as the footer draws it.
        const QRect cell = option.rect.adjusted(1, 1, -2, -2);
        painter->setPen(option.palette.color(QPalette::Dark));
        painter->drawRect(cell);
        painter->setPen(text);
        if (m_footerStyle && m_footerStyle->HasFont)
            painter->setFont(m_footerStyle->Font);
        painter->drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(value, Qt::ElideRight, cell.width() - 6));
    }
    painter->restore();
}

QSize TcxGroupRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Data rows are sized by the data delegate. Own rows are at least the font height plus 6.
    if (!IsOwnRow(index) && m_data)
        return m_data->sizeHint(option, index);
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(s.height(), option.fontMetrics.height() + 6));
    return s;
}

QWidget* TcxGroupRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    if (IsOwnRow(index))
        return nullptr; // group rows and group footers are not edited
    return m_data ? m_data->createEditor(parent, option, index)
                  : QStyledItemDelegate::createEditor(parent, option, index);
}

void TcxGroupRowDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Editors only ever come from the data delegate, so every editor call goes to the delegate
    // that made the editor.
    m_data ? m_data->destroyEditor(editor, index) : QStyledItemDelegate::destroyEditor(editor, index);
}

void TcxGroupRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    m_data ? m_data->setEditorData(editor, index) : QStyledItemDelegate::setEditorData(editor, index);
}

void TcxGroupRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const
{
    m_data ? m_data->setModelData(editor, model, index)
           : QStyledItemDelegate::setModelData(editor, model, index);
}

void TcxGroupRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    m_data ? m_data->updateEditorGeometry(editor, option, index)
           : QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool TcxGroupRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Own rows handle no editor events, so the data delegate never sees clicks on group rows or
    // footers.
    if (IsOwnRow(index))
        return false;
    return m_data ? m_data->editorEvent(event, model, option, index)
                  : QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TcxGroupRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Tooltips on own rows use the base delegate's handling, not the data delegate's.
    if (!IsOwnRow(index) && m_data)
        return m_data->helpEvent(event, view, option, index);
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

int HitTestGridView(const QTreeView* view, const QPoint& viewportPos)
{
    if (!view)
        return ghtNone;
    const QModelIndex index = view->indexAt(viewportPos);
    if (!index.isValid())
        return ghtNone;
    const auto* model = qobject_cast<const grid::TGridGroupModel*>(view->model());
    // Footers are checked before group rows, and any non-group row of another model counts as a
    // cell.
    if (model && model->IsGroupFooterRow(index))
        return ghtGroupFooter;
    if (!model || !model->IsGroupRow(index))
        return ghtCell;
    // The expand button sits in the indentation left of the first column's content.
    const QRect first = view->visualRect(index.siblingAtColumn(view->header()->logicalIndex(0)));
    // The button zone is the indentation just left of the first visual column. For example, if
    // that cell starts at x 40 and the indentation is 20, x 20 to 39 hits the button.
    const int buttonRight = first.left();
    const int buttonLeft = buttonRight - view->indentation();
    if (viewportPos.x() >= buttonLeft && viewportPos.x() < buttonRight)
        return ghtExpandButton;
    return ghtGroupRow;
}

void ExpandAllGroups(QTreeView* view, bool expand)
{
    auto* model = view ? qobject_cast<grid::TGridGroupModel*>(view->model()) : nullptr;
    if (!model)
        return;
    if (expand) {
        // Both the model's state and the view's are set, since the view keeps its own expanded
        // set.
        model->ExpandAll();
        view->expandAll();
    } else {
        model->CollapseAll();
        view->collapseAll();
    }
}

namespace {

void ApplyModelExpansion(QTreeView* view, grid::TGridGroupModel* model, const QModelIndex& parent)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (!model->IsGroupRow(i))
            return; // data rows follow no group rows under one parent
        // Only expanded groups are opened and descended into; collapsed branches are left as the
        // view has them.
        if (model->IsExpanded(i)) {
            view->setExpanded(i, true);
            ApplyModelExpansion(view, model, i);
        }
    }
}

} // namespace

void SyncGroupExpansion(QTreeView* view, grid::TGridGroupModel* model)
{
    if (!view || !model)
        return;
    // One flag is shared by every connection, so a change coming from one side is applied to the
    // other without that side's signal echoing back. Its shared pointer lives as long as the
    // lambdas that hold it.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(view, &QTreeView::expanded, model, [model, busy](const QModelIndex& i) {
        if (*busy)
            return;
        *busy = true;
        model->SetExpanded(i, true);
        *busy = false;
    });
    QObject::connect(view, &QTreeView::collapsed, model, [model, busy](const QModelIndex& i) {
        if (*busy)
            return;
        *busy = true;
        model->SetExpanded(i, false);
        *busy = false;
    });
    QObject::connect(model, &grid::TGridGroupModel::expandedChanged, view,
                     [view, busy](const QModelIndex& i, bool expanded) {
                         if (*busy)
                             return;
                         *busy = true;
                         view->setExpanded(i, expanded);
                         *busy = false;
                     });
    // A regrouping resets the view; the groups that stayed open open again.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view, model, busy] {
        *busy = true;
        // The view forgets its expanded set on a reset, so the model's open groups are replayed
        // while busy is set.
        ApplyModelExpansion(view, model, {});
        *busy = false;
    });
    *busy = true;
    // The initial replay also runs with busy set, so the expanded signals it causes do not write
    // back to the model.
    ApplyModelExpansion(view, model, {});
    *busy = false;
}

QRect GroupExpandButtonRect(const QRect& rowRect, int level, int levelIndent)
{
    // The button is at most 11 px, and smaller in rows under 15 px tall; it is centred in its
    // level's indent slot. Example: level 2, indent 16, a 20 px row at (0,0) gives size 11 at x =
    // 32 + 2 = 34, y = 4.
    const int size = std::min(11, rowRect.height() - 4);
    return QRect(rowRect.left() + level * levelIndent + (levelIndent - size) / 2,
                 rowRect.top() + (rowRect.height() - size) / 2, size, size);
}

void PaintGroupRow(QPainter* painter, const QRect& rowRect, const QModelIndex& group,
                   const grid::TGridGroupModel& model, const QHeaderView& header, const TcxGroupRowLook& look,
                   const QPalette& palette)
{
    if (!model.IsGroupRow(group))
        return;
    const QModelIndex first = group.siblingAtColumn(0);
    const int level = model.data(first, grid::TGridGroupModel::GroupLevelRole).toInt();
    painter->save();
    const QColor background = look.Style && look.Style->Color.isValid()
                                  ? look.Style->Color
                                  : palette.color(QPalette::AlternateBase);
    const QColor text =
        look.Style && look.Style->TextColor.isValid() ? look.Style->TextColor : palette.color(QPalette::Text);
    painter->fillRect(rowRect, background);
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(rowRect.bottomLeft(), rowRect.bottomRight());

    // The expand button: a box with a minus while open, a plus while closed.
    const QRect button = GroupExpandButtonRect(rowRect, level, look.LevelIndent);
    painter->setPen(palette.color(QPalette::Dark));
    painter->fillRect(button, palette.color(QPalette::Base));
    painter->drawRect(button.adjusted(0, 0, -1, -1));
    painter->setPen(text);
    const QPoint c = button.center();
    painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    // Closed groups add the vertical stroke, which turns the minus into a plus.
    if (!model.IsExpanded(first))
        painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);

    if (look.Style && look.Style->HasFont)
        painter->setFont(look.Style->Font);
    // Aligned summaries under their columns; the caption stops before the first of them.
    int captionRight = rowRect.right();
    if (look.SummariesAligned) {
        // Walking right to left leaves captionRight at the left edge of the leftmost summary cell.
        for (int visual = header.count() - 1; visual >= 0; --visual) {
            const int column = header.logicalIndex(visual);
            if (header.isSectionHidden(column) ||
                model.GroupSummary(column).kind == grid::TSummaryKind::skNone)
                continue;
            const QString summary = model.GroupSummaryText(first, column);
            // A cell starts at its section's position counted from the row's left edge, with the
            // section's width.
            const QRect cell(rowRect.left() + header.sectionPosition(column), rowRect.top(),
                             header.sectionSize(column), rowRect.height());
            // A summary cell that starts at or left of the button is not drawn, and it does not
            // shorten the caption.
            if (cell.left() <= button.right())
                continue; // under the indent: the caption holds it
            captionRight = std::min(captionRight, cell.left() - 1);
            painter->drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(summary, Qt::ElideRight, cell.width() - 6));
        }
    }
    QFont bold = painter->font();
    bold.setBold(true);
    painter->setFont(bold);
    // The caption runs from 6 px right of the button up to captionRight, elided to fit.
    const QRect captionRect(button.right() + 6, rowRect.top(), captionRight - button.right() - 6,
                            rowRect.height());
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(model.GroupRowCaption(first, !look.SummariesAligned),
                                                        Qt::ElideRight, captionRect.width()));
    painter->restore();
}

void PaintGroupFooterRow(QPainter* painter, const QRect& rowRect, const QModelIndex& footer,
                         const grid::TGridGroupModel& model, const QHeaderView& header,
                         const TcxGroupRowLook& look, const QPalette& palette)
{
    const QModelIndex group = model.GroupOfFooterRow(footer);
    // Without a group the footer paints nothing, not even its background.
    if (!group.isValid())
        return;
    const int level = model.data(group, grid::TGridGroupModel::GroupLevelRole).toInt();
    painter->save();
    QColor background = palette.color(QPalette::Window);
    QColor cellBackground = palette.color(QPalette::Base);
    QColor text = palette.color(QPalette::Text);
    if (look.Style && look.Style->Color.isValid())
        background = cellBackground = look.Style->Color;
    if (look.Style && look.Style->TextColor.isValid())
        text = look.Style->TextColor;
    if (look.Style && look.Style->HasFont)
        painter->setFont(look.Style->Font);
    painter->fillRect(rowRect, background);
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
    // The footer sits under its group's rows, indented as they are.
    const int indentRight = rowRect.left() + (level + 1) * look.LevelIndent;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        if (header.isSectionHidden(column) || model.GroupSummary(column).kind == grid::TSummaryKind::skNone)
            continue;
        QRect cell(rowRect.left() + header.sectionPosition(column), rowRect.top(), header.sectionSize(column),
                   rowRect.height());
        cell.setLeft(std::max(cell.left(), indentRight));
        const QRect inner = cell.adjusted(1, 1, -2, -2);
        // Cells left 4 px or narrower after the indent clip are skipped entirely.
        if (inner.width() <= 4)
            continue;
        painter->fillRect(inner, cellBackground);
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawRect(inner);
        painter->setPen(text);
        painter->drawText(inner.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(model.GroupSummaryText(group, column),
                                                            Qt::ElideRight, inner.width() - 6));
    }
    painter->restore();
}
