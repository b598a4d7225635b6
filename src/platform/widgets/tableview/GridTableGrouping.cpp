/*
 * Puts a grouping layer between a table view, reached only through TcxGridTableHost, and its rows:
 * the grid's group model is built over the table model, and a flat-rows model over the group model
 * becomes the view's row map. The constructor wires the view's hooks and the popup menu's
 * callbacks once. Bind then rebuilds the models, the group-by box and the footer summary callbacks
 * each time the table model changes. ApplyColumns and ApplyOptions copy the columns' settings and
 * the view's options into the group model. The remaining methods answer the row-map queries, or
 * give neutral answers while nothing is bound.
 */
#include "platform/widgets/tableview/GridTableGrouping.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridFlatRows.h"
#include "platform/widgets/gridparts/GridColumnChooser.h"
#include "platform/widgets/gridparts/GridColumnFilter.h"
#include "platform/widgets/gridparts/GridFooter.h"
#include "platform/widgets/gridparts/GridGroupByBox.h"
#include "platform/widgets/gridparts/GridGroupExport.h"
#include "platform/widgets/gridparts/GridGroupRows.h"
#include "platform/widgets/gridparts/GridPopupMenu.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridDataController.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

// Parented to the view's widget, so it goes with the view; m_view reads null once that widget is
// gone, which every hook below checks.
TcxGridTableGrouping::TcxGridTableGrouping(TcxGridTableHost* view)
    : QObject(view->GridView()), m_view(view, view->GridView()), m_menu(new TcxGridPopupMenu(this))
{
    HookView();
}

TcxGridTableGrouping::~TcxGridTableGrouping()
{
    // The view may still hold the rows while it goes: let it drop them first.
    if (m_box)
        delete m_box;
}

TcxGroupByBox* TcxGridTableGrouping::GroupByBox() const
{
    return m_box;
}

TcxColumnChooser* TcxGridTableGrouping::ColumnChooser() const
{
    return m_chooser;
}

void TcxGridTableGrouping::HookView()
{
    TcxGridTableHost* view = m_view.get();
    // The site calls this for each row that has no source record; returning false leaves the row
    // as the site drew it.
    view->OnPaintGroupRow = [this](QPainter* painter, const QRect& rowRect, const QModelIndex& index) {
        if (!m_rows || !m_view || index.model() != m_rows.get())
            return false;
        const bool group = m_rows->IsGroupRow(index);
        if (!group && !m_rows->IsGroupFooterRow(index))
            return false;
        // Worked numbers: with the header scrolled by 40, a header length of 600 and
        // rowRect.right() at 499, left is -40 and the width is max(600, 540) = 600, so the row
        // spans x = -40 to 559.
        QHeaderView* header = m_view->Header();
        // The row runs from the first column's edge (scrolled with the columns) to the
        // viewport's right edge or the last column, whichever is further.
        const int left = -header->offset();
        const QRect row(left, rowRect.top(), std::max(header->length(), rowRect.right() + 1 - left),
                        rowRect.height());
        TcxGroupRowLook look;
        look.SummariesAligned = m_view->OptionsView().GroupSummaryLayout != gslStandard;
        // One indent step per group level equals the default row height.
        look.LevelIndent = m_view->Site()->verticalHeader()->defaultSectionSize();
        // The clip narrows the shared painter, so it is saved and restored around the paint to
        // keep the site's later rows unclipped.
        painter->save();
        painter->setClipRect(rowRect, Qt::IntersectClip);
        if (group)
            PaintGroupRow(painter, row, m_rows->ToGroupIndex(index), *m_groups, *header, look,
                          m_view->Site()->palette());
        else
            PaintGroupFooterRow(painter, row, m_rows->ToGroupIndex(index), *m_groups, *header, look,
                                m_view->FooterArea()->palette());
        painter->restore();
        return true;
    };
    view->OnHeaderContextMenu = [this](TcxGridColumn* column, const QPoint& globalPos) {
        // Returning false lets the header fall back to its own context menu, which happens for
        // columns with no model column or before Bind.
        if (!column || column->ModelColumn() < 0 || !m_groups)
            return false;
        QMenu* menu = m_menu->BuildHeaderMenu(column->ModelColumn(), m_view.Widget());
        // Each right-click builds a new menu, which deletes itself once closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
        return true;
    };
    view->OnFilterButtonClick = [this](TcxGridColumn* column, const QRect& buttonRect) {
        if (!column || column->ModelColumn() < 0 || !m_groups)
            return;
        // The popup gets no parent-side cleanup here; it is placed below the button rectangle
        // mapped to global coordinates.
        auto* popup = new TcxColumnFilterPopup(m_groups.get(), column->ModelColumn(), m_view.Widget());
        popup->PopupBelow(
            QRect(m_view->Header()->viewport()->mapToGlobal(buttonRect.topLeft()), buttonRect.size()));
    };
    // The view's own state for the menu's entries: sorting, visibility, widths, footer.
    m_menu->OnSort = [this](int modelColumn, int order) {
        if (!m_view)
            return;
        // A negative order clears sorting on every column; otherwise only the named column's order
        // is set.
        if (order < 0) {
            m_view->ClearSorting();
        } else if (TcxGridColumn* c = m_view->ColumnOfModelColumn(modelColumn)) {
            c->SetSortOrder(order == int(Qt::AscendingOrder) ? soAscending : soDescending);
        }
    };
    m_menu->OnSetColumnVisible = [this](int modelColumn, bool visible) {
        if (TcxGridColumn* c = m_view ? m_view->ColumnOfModelColumn(modelColumn) : nullptr)
            c->SetVisible(visible);
    };
    // A negative column passes null to ApplyBestFit.
    m_menu->OnBestFit = [this](int modelColumn) {
        if (m_view)
            m_view->ApplyBestFit(modelColumn < 0 ? nullptr : m_view->ColumnOfModelColumn(modelColumn));
    };
    m_menu->IsFooterShown = [this] { return m_view && m_view->OptionsView().Footer; };
    // The option is changed in place and then applied to the whole view.
    m_menu->OnShowFooter = [this](bool shown) {
        if (!m_view)
            return;
        m_view->OptionsView().Footer = shown;
        m_view->ApplyOptions();
    };
    // A click on a group row's expand button opens or closes it.
    QObject::connect(view->Site(), &QAbstractItemView::clicked, this, &TcxGridTableGrouping::SiteClicked);
    // A double click anywhere on a group row toggles it, not only on its button.
    QObject::connect(view->Site(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_rows && index.model() == m_rows.get() && m_rows->IsGroupRow(index))
            m_rows->ToggleExpanded(index.row());
    });
}

void TcxGridTableGrouping::SiteClicked(const QModelIndex& index)
{
    if (!m_view || !m_rows || index.model() != m_rows.get() || !m_rows->IsGroupRow(index))
        return;
    // The hit test uses the current cursor position, mapped into the view widget, because the
    // clicked signal carries only the index.
    const TcxGridHitTest hit = m_view->GetHitTest(m_view.Widget()->mapFromGlobal(QCursor::pos()));
    if (hit.HitTestCode == htExpandButton)
        m_rows->ToggleExpanded(index.row());
}

// Call once per new table model; a null model leaves the view with no row map.
void TcxGridTableGrouping::Bind(da::TDATableModel* tableModel)
{
    if (!m_view)
        return;
    delete m_box;
    // The flat rows are built over the group model, so they are dropped before it.
    m_rows.reset();
    m_groups.reset();
    if (!tableModel) {
        m_view->SetRowMap(nullptr);
        return;
    }
    m_groups = std::make_unique<grid::TGridGroupModel>(tableModel);
    m_rows = std::make_unique<grid::TGridFlatGroupModel>(m_groups.get());
    // The footer refresh is bound to the view's widget, so the connection ends with either that
    // widget or the group model.
    QObject::connect(m_groups.get(), &grid::TGridGroupModel::footerChanged, m_view.Widget(),
                     [view = m_view.get()] { view->RefreshFooter(); });
    TcxGridDataSummary& summary = m_view->DataController()->Summary();
    // These callbacks capture this and check m_groups, so they yield empty or null results after
    // the models are dropped.
    summary.FooterText = [this](int column) { return m_groups ? m_groups->FooterText(column) : QString(); };
    summary.FooterValue = [this](int column) {
        return m_groups ? m_groups->FooterValue(column) : rtl::Null();
    };

    m_box = new TcxGroupByBox(m_groups.get(), m_view->Header());
    m_view->SetGroupByBoxWidget(m_box);
    // The drag handler and the column chooser are made only once, on the first Bind, and later
    // Binds reuse them with the new box.
    if (!m_dragHandler)
        m_dragHandler = new TcxHeaderDragHandler(m_view->Header(), m_box);
    m_dragHandler->SetGroupByBox(m_box);
    m_dragHandler->OnColumnShown = [this](int column) {
        if (TcxGridColumn* c = m_view ? m_view->ColumnOfModelColumn(column) : nullptr)
            c->SetVisible(true);
    };
    if (!m_chooser)
        m_chooser = new TcxColumnChooser(m_view->Header(), m_view.Widget());
    m_menu->AttachView(m_view->Site(), m_view->Header(), m_groups.get(), m_box, m_chooser);
    // The view now asks this object for its display model and row mapping.
    m_view->SetRowMap(this);
    ApplyColumns();
}

// Safe to call repeatedly: summaries are set only where they differ, and the initial grouping is
// applied only while the group model has none.
void TcxGridTableGrouping::ApplyColumns()
{
    if (!m_view || !m_groups)
        return;
    // Worked example: GroupIndex 1 on model column 5 and GroupIndex 0 on model column 2 sort to
    // columns [2, 5]; the stable sort keeps header order for equal GroupIndex values.
    std::vector<std::pair<int, int>> grouping; // (GroupIndex, model column)
    for (int i = 0; i < m_view->ColumnCount(); ++i) {
        const TcxGridColumn* c = m_view->Columns(i);
        const int column = c->ModelColumn();
        if (column < 0)
            continue;
        const TcxGridColumnSummary& s = c->Summary();
        // Each change regroups the rows: only what differs is set.
        if (m_groups->FooterSummary(column) != grid::TColumnSummary{s.FooterKind, s.FooterFormat})
            m_groups->SetFooterSummary(column, s.FooterKind, s.FooterFormat);
        if (m_groups->GroupSummary(column) != grid::TColumnSummary{s.GroupFooterKind, s.GroupFooterFormat})
            m_groups->SetGroupSummary(column, s.GroupFooterKind, s.GroupFooterFormat);
        if (c->GroupIndex() >= 0)
            grouping.emplace_back(c->GroupIndex(), column);
    }
    std::stable_sort(grouping.begin(), grouping.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> columns;
    for (const auto& g : grouping)
        columns.push_back(g.second);
    // Grouping the user has already set in the box is left alone, so GroupIndex only seeds the
    // first grouping after a Bind.
    if (!columns.empty() && m_groups->GroupColumns().empty() && m_box)
        for (int column : columns)
            m_box->GroupByColumn(column);
    if (m_box)
        m_box->SetHideGroupedColumns(false); // the view places its columns itself
    ApplyOptions();
}

void TcxGridTableGrouping::ApplyOptions()
{
    if (!m_view || !m_groups || !m_rows)
        return;
    const TcxGridGroupFootersMode mode = m_view->OptionsView().GroupFooters;
    // Footer rows without a group summary would be empty rows.
    const bool footers = mode != gfInvisible && m_groups->HasGroupSummaries();
    // Footers under collapsed groups are wanted only in the always-visible mode.
    m_rows->SetFootersWhenCollapsed(mode == gfAlwaysVisible);
    m_groups->SetGroupFooterRows(footers);
}

bool TcxGridTableGrouping::HidesColumn(int modelColumn) const
{
    // Returns false when the view's ColumnHidingOnGrouping option is off, whether or not the
    // column groups the view.
    if (!m_view || !m_groups || !m_view->OptionsCustomize().ColumnHidingOnGrouping)
        return false;
    const std::vector<int>& grouped = m_groups->GroupColumns();
    return std::find(grouped.begin(), grouped.end(), modelColumn) != grouped.end();
}

std::unique_ptr<gui::IExportSource> TcxGridTableGrouping::ExportSource() const
{
    TcxGridExportSource::TOptions options;
    options.SummariesAligned = m_view && m_view->OptionsView().GroupSummaryLayout != gslStandard;
    options.Footer = m_view && m_view->OptionsView().Footer;
    options.GroupFooters = m_groups && m_groups->HasGroupSummaries();
    return std::make_unique<TcxGridExportSource>(m_groups.get(), m_view ? m_view->Header() : nullptr, options,
                                                 m_view ? m_view->Caption() : QString());
}

// ----- the view's rows

QAbstractItemModel* TcxGridTableGrouping::DisplayModel()
{
    return m_rows.get();
}

int TcxGridTableGrouping::SourceRowOf(const QModelIndex& displayIndex) const
{
    return m_rows ? m_rows->SourceRowOf(displayIndex) : -1;
}

QModelIndex TcxGridTableGrouping::DisplayIndexOf(int sourceRow, int column) const
{
    return m_rows ? m_rows->IndexOfSourceRow(sourceRow, column) : QModelIndex();
}

int TcxGridTableGrouping::RecordCount() const
{
    // Counts the records the group model shows, not the flat rows with their group and footer
    // rows.
    return m_groups ? m_groups->ShownRowCount() : 0;
}

void TcxGridTableGrouping::SetRowFilter(const grid::TGridRowFilter& filter)
{
    if (m_groups)
        m_groups->SetRowFilter(filter);
}

const grid::TGridRowFilter& TcxGridTableGrouping::RowFilter() const
{
    // The empty members give callers a valid reference while nothing is bound.
    return m_groups ? m_groups->RowFilter() : m_noFilter;
}

void TcxGridTableGrouping::SetSortColumns(const std::vector<grid::TSortColumn>& columns)
{
    if (m_groups)
        m_groups->SetSortColumns(columns);
}

const std::vector<grid::TSortColumn>& TcxGridTableGrouping::SortColumns() const
{
    return m_groups ? m_groups->SortColumns() : m_noSort;
}

bool TcxGridTableGrouping::IsGroupRow(const QModelIndex& index) const
{
    // Indexes from any other model, such as the table model, are never group rows.
    return m_rows && index.model() == m_rows.get() && m_rows->IsGroupRow(index);
}

int TcxGridTableGrouping::GroupLevel(const QModelIndex& index) const
{
    return m_rows && index.model() == m_rows.get() ? m_rows->GroupLevel(index) : 0;
}

void TcxGridTableGrouping::ExpandAll()
{
    if (m_groups)
        m_groups->ExpandAll();
}

void TcxGridTableGrouping::CollapseAll()
{
    if (m_groups)
        m_groups->CollapseAll();
}
