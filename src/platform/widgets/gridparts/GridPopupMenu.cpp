/*
 * Builds and shows a grid's context menus: a column header menu made fresh on each right click
 * (sort, group, group-by box, footer and summary kind, hiding the column, column chooser, best
 * fit), and menus registered per hit code for points of the view. Attach stores the view, header,
 * model and parts and filters context-menu events on both viewports. AttachView stores them
 * without filters, so the caller must drive PopupAt or PopupForHit. The On... callbacks, when set,
 * take over sorting, footer visibility, column hiding and best fit from the built-in handling.
 */
#include "platform/widgets/gridparts/GridPopupMenu.h"

#include "platform/grid/GridGroupModel.h"
#include "platform/gui/SuiteTexts.h"
#include "platform/widgets/gridparts/GridColumnChooser.h"
#include "platform/widgets/gridparts/GridFooter.h"
#include "platform/widgets/gridparts/GridGroupByBox.h"
#include "platform/widgets/gridparts/GridGroupRows.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeView>

using gui::SuiteText;
using gui::TSuiteText;

TcxGridPopupMenu::TcxGridPopupMenu(QObject* parent) : QObject(parent) {}

TcxGridPopupMenu::~TcxGridPopupMenu() = default;

void TcxGridPopupMenu::Attach(QTreeView* view, grid::TGridGroupModel* model, TcxGroupByBox* box,
                              TcxGridFooter* footer, TcxColumnChooser* chooser)
{
    // Detach removes the filters from the viewports attached before, so attaching again never
    // leaves a filter on an old view.
    Detach();
    if (!view)
        return;
    m_view = view;
    m_header = view->header();
    m_model = model;
    m_box = box;
    m_footer = footer;
    m_chooser = chooser;
    // With these filters, right clicks on the header go to BuildHeaderMenu and right clicks on the
    // view go to the hit-code menus, both through eventFilter.
    m_header->viewport()->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

void TcxGridPopupMenu::AttachView(QAbstractItemView* view, QHeaderView* header, grid::TGridGroupModel* model,
                                  TcxGroupByBox* box, TcxColumnChooser* chooser)
{
    // No event filters are installed and no footer is kept here, so the footer item appears only
    // when OnShowFooter is set, and PopupAt works only when view is a QTreeView.
    Detach();
    m_view = view;
    m_header = header;
    m_model = model;
    m_box = box;
    m_chooser = chooser;
}

void TcxGridPopupMenu::Detach()
{
    if (m_header)
        m_header->viewport()->removeEventFilter(this);
    if (m_view)
        m_view->viewport()->removeEventFilter(this);
    m_view = nullptr;
    m_header = nullptr;
    m_model = nullptr;
    m_box = nullptr;
    m_footer = nullptr;
    m_chooser = nullptr;
}

QMenu* TcxGridPopupMenu::BuildHeaderMenu(int column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // m_focusedColumn is set even when the menu returned below is empty.
    m_focusedColumn = column;
    if (!m_model || !m_header || column < 0 || column >= m_model->columnCount())
        return menu;
    QPointer<grid::TGridGroupModel> model = m_model;
    QPointer<QHeaderView> header = m_header;
    // order is a Qt::SortOrder cast to int, or -1 to clear. When OnSort is set it gets the column
    // and order and the model is left alone. Otherwise the model's sort becomes this one column,
    // replacing any sort on several columns.
    auto sortBy = [this, model, header, column](int order) {
        if (OnSort) {
            OnSort(column, order);
            return;
        }
        if (!model)
            return;
        if (order < 0)
            model->SetSortColumns({});
        else
            model->SetSortColumns({grid::TSortColumn{column, Qt::SortOrder(order)}});
        if (header) {
            // The model is sorted already: only the header's arrow follows.
            const QSignalBlocker block(header);
            header->setSortIndicatorShown(order >= 0);
            header->setSortIndicator(order < 0 ? -1 : column,
                                     order < 0 ? Qt::AscendingOrder : Qt::SortOrder(order));
            header->viewport()->update();
        }
    };
    const auto& sorts = m_model->SortColumns();
    // Only the first sort column counts: with sorts [(2, Descending), (0, Ascending)], column 2's
    // menu checks Descending and column 0's menu checks neither.
    const bool sortedHere = !sorts.empty() && sorts.front().column == column;
    QAction* ascending = menu->addAction(SuiteText(TSuiteText::HeaderSortAscending), menu,
                                         [sortBy] { sortBy(int(Qt::AscendingOrder)); });
    ascending->setCheckable(true);
    ascending->setChecked(sortedHere && sorts.front().order == Qt::AscendingOrder);
    QAction* descending = menu->addAction(SuiteText(TSuiteText::HeaderSortDescending), menu,
                                          [sortBy] { sortBy(int(Qt::DescendingOrder)); });
    descending->setCheckable(true);
    descending->setChecked(sortedHere && sorts.front().order == Qt::DescendingOrder);
    // Clear is enabled whenever any column is sorted, not only this one.
    menu->addAction(SuiteText(TSuiteText::HeaderSortClear), menu, [sortBy] { sortBy(-1); })
        ->setEnabled(!sorts.empty());
    menu->addSeparator();

    const auto& groups = m_model->GroupColumns();
    const bool grouped = std::find(groups.begin(), groups.end(), column) != groups.end();
    QPointer<TcxGroupByBox> box = m_box;
    if (grouped) {
        // The group-by box is used when there is one, so its own handling applies; without it,
        // this column is erased from the model's group list.
        menu->addAction(SuiteText(TSuiteText::HeaderUngroup), menu, [box, model, column] {
            if (box) {
                box->UngroupColumn(column);
            } else if (model) {
                std::vector<int> columns = model->GroupColumns();
                std::erase(columns, column);
                model->SetGroupColumns(columns);
            }
        });
    } else {
        menu->addAction(SuiteText(TSuiteText::HeaderGroupByColumn), menu, [box, model, column] {
            if (box) {
                box->GroupByColumn(column);
            } else if (model) {
                std::vector<int> columns = model->GroupColumns();
                // The column goes to the end of the list, so grouping by column 3 with groups [1]
                // gives [1, 3].
                columns.push_back(column);
                model->SetGroupColumns(columns);
            }
        });
    }
    if (m_box) {
        QAction* a = menu->addAction(SuiteText(TSuiteText::HeaderGroupByBox), menu,
                                     [box](bool checked) { box ? box->setVisible(checked) : void(); });
        a->setCheckable(true);
        // isHidden is true only for an explicit hide, so a box whose window is not shown yet still
        // reads as shown.
        a->setChecked(!m_box->isHidden());
    }
    menu->addSeparator();
    if (m_footer || OnShowFooter) {
        QPointer<TcxGridFooter> footer = m_footer;
        QAction* a = menu->addAction(SuiteText(TSuiteText::HeaderFooter), menu, [this, footer](bool checked) {
            if (OnShowFooter)
                OnShowFooter(checked);
            else if (footer)
                footer->setVisible(checked);
        });
        a->setCheckable(true);
        // IsFooterShown, when set, decides the check mark instead of the footer widget.
        a->setChecked(IsFooterShown ? IsFooterShown() : (m_footer && !m_footer->isHidden()));
        QMenu* kinds = BuildSummaryKindMenu(m_model, column, menu);
        kinds->setTitle(SuiteText(TSuiteText::HeaderSummary));
        menu->addMenu(kinds);
        menu->addSeparator();
    }
    menu->addAction(SuiteText(TSuiteText::HeaderRemoveColumn), menu, [this, header, column] {
        // The last shown column stays, as in the column chooser.
        if (!header || header->count() - header->hiddenSectionCount() <= 1)
            return;
        if (OnSetColumnVisible)
            OnSetColumnVisible(column, false);
        else
            header->hideSection(column);
    });
    if (m_chooser) {
        QPointer<TcxColumnChooser> chooser = m_chooser;
        menu->addAction(SuiteText(TSuiteText::HeaderColumnChooser), menu, [chooser] {
            if (chooser) {
                chooser->show();
                chooser->raise();
            }
        });
    }
    menu->addSeparator();
    menu->addAction(SuiteText(TSuiteText::HeaderBestFit), menu, [this, column] { BestFit(column); });
    menu->addAction(SuiteText(TSuiteText::HeaderBestFitAll), menu, [this] { BestFitAll(); });
    return menu;
}

int TcxGridPopupMenu::BestFitWidth(int column) const
{
    if (!m_view || !m_header || !m_model)
        return -1;
    // The width starts at the header's size hint, so a fit is never narrower than the caption.
    int width = m_header->sectionSizeHint(column);
    // The first records in display order: a best fit looks at a page, not at a million rows.
    int seen = 0;
    // The walk is depth-first in display order and goes into a group only when that group is
    // expanded in a tree view. Group rows are neither measured nor counted. seen is shared across
    // the whole walk, so BestFitRecords caps the data rows over all groups together.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m_model->rowCount(parent) && seen < BestFitRecords; ++r) {
            const QModelIndex i = m_model->index(r, column, parent);
            if (m_model->IsGroupRow(i)) {
                const auto* tree = qobject_cast<const QTreeView*>(m_view.data());
                // Expansion is looked up on the group's column-0 index, because that is where the
                // tree view keeps it.
                if (tree && tree->isExpanded(i.siblingAtColumn(0)))
                    walk(i.siblingAtColumn(0));
                continue;
            }
            QStyleOptionViewItem option;
            option.initFrom(m_view);
            option.font = m_view->font();
            option.fontMetrics = m_view->fontMetrics();
            if (QAbstractItemDelegate* d = m_view->itemDelegateForIndex(i))
                width = std::max(width, d->sizeHint(option, i).width() + 4);
            ++seen;
        }
    };
    walk({});
    return width;
}

void TcxGridPopupMenu::BestFit(int column)
{
    if (OnBestFit) {
        OnBestFit(column);
        return;
    }
    const int width = BestFitWidth(column);
    // A width of -1 means BestFitWidth found no view, header or model, so m_header is not null
    // when resizeSection runs.
    if (width > 0)
        m_header->resizeSection(column, width);
}

void TcxGridPopupMenu::BestFitAll()
{
    if (OnBestFit) {
        // -1 asks the callback to fit every column.
        OnBestFit(-1);
        return;
    }
    if (!m_header)
        return;
    // The loop runs over logical indices and skips hidden sections.
    for (int c = 0; c < m_header->count(); ++c)
        if (!m_header->isSectionHidden(c))
            BestFit(c);
}

void TcxGridPopupMenu::RegisterPopupMenu(QMenu* menu, const QList<int>& hitCodes)
{
    // One menu can serve several codes, and a later registration for the same code replaces the
    // earlier one.
    for (int code : hitCodes)
        m_menus.insert(code, menu);
}

void TcxGridPopupMenu::UnregisterPopupMenu(QMenu* menu)
{
    // Entries whose menu has already been deleted are dropped along with the given menu.
    for (auto it = m_menus.begin(); it != m_menus.end();)
        it = it.value() == menu || it.value().isNull() ? m_menus.erase(it) : std::next(it);
}

QMenu* TcxGridPopupMenu::PopupMenuForHit(int hitCode) const
{
    // A code without a registered menu yields nullptr.
    return m_menus.value(hitCode).data();
}

bool TcxGridPopupMenu::PopupAt(const QPoint& viewportPos, const QPoint& globalPos)
{
    const auto* tree = qobject_cast<const QTreeView*>(m_view.data());
    return tree && PopupForHit(HitTestGridView(tree, viewportPos), globalPos);
}

bool TcxGridPopupMenu::PopupForHit(int code, const QPoint& globalPos)
{
    QMenu* menu = PopupMenuForHit(code);
    if (!menu)
        return false;
    // OnPopup runs before the menu is shown, so it can change the menu for this code.
    if (OnPopup)
        OnPopup(code, menu);
    // Registered menus are not deleted after closing, so each later hit reuses the same menu.
    menu->popup(globalPos);
    return true;
}

bool TcxGridPopupMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu)
        return false;
    auto* e = static_cast<QContextMenuEvent*>(event);
    if (m_header && watched == m_header->viewport()) {
        const int column = m_header->logicalIndexAt(e->pos());
        // A click beyond the last section is not consumed.
        if (column < 0)
            return false;
        QMenu* menu = BuildHeaderMenu(column, m_header);
        // Header menus are built on every click, so each one deletes itself once closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (OnPopup)
            OnPopup(ghtColumnHeader, menu);
        menu->popup(e->globalPos());
        return true;
    }
    if (m_view && watched == m_view->viewport())
        return PopupAt(e->pos(), e->globalPos());
    return false;
}

QMenu* BuildGroupRowMenu(QTreeView* view, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QPointer<QTreeView> v = view;
    // The actions hold the view through a QPointer, not a raw pointer.
    menu->addAction(SuiteText(TSuiteText::GroupExpandAll), menu, [v] { ExpandAllGroups(v, true); });
    menu->addAction(SuiteText(TSuiteText::GroupCollapseAll), menu, [v] { ExpandAllGroups(v, false); });
    return menu;
}
