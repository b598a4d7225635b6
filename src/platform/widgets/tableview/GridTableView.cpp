/*
 * Implements the data-bound table view: it stacks a group-by box, a band area, the scrolling site
 * and a footer, and binds the site to a table model through a row map, which is either the flat
 * rows model or one handed in. Columns live in m_columns in display order; SyncColumns pushes that
 * order, their visibility and their widths onto the site's header, while header drags and resizes
 * flow back into the columns, with m_syncingColumns stopping the echo. Selection and the focused
 * record are mirrored both ways between the site and the data controller, with m_syncingSelection
 * keeping either side from answering the other. Column widths are fitted to content on show and
 * through a queued call after resets and updates, sorting reaches the row map through ApplySort,
 * and the export source walks the display model depth first.
 */
#include "platform/widgets/tableview/GridTableView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/dbeditors/EditDelegate.h"
#include "platform/widgets/look/PaintHandlers.h"
#include "platform/widgets/look/ViewStyles.h"
#include "platform/widgets/tableview/GridCellPainter.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridRowsModel.h"
#include "platform/widgets/tableview/GridTableGrouping.h"
#include "platform/widgets/tableview/GridTableSite.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <queue>
#include <vector>

namespace {

// A text's width as the sum of its characters' advances: within a pixel or two of the shaped
// width (kerning aside) at a small part of its cost, so that a column of many thousand rows
// shapes only the few texts that may be its widest.
class TCharWidthSum
{
public:
    // -1 marks an ASCII slot not yet measured, so each character below 128 is measured once, on
    // its first use. The metrics are held by reference, so this object must not outlive the
    // QFontMetrics it was given.
    explicit TCharWidthSum(const QFontMetrics& metrics) : m_metrics(metrics) { m_ascii.fill(-1); }

    // Adds up cached per-unit advances: for "ab" with advances 6 and 7 the result is 13, whatever
    // kerning shaping would apply. Units are UTF-16 code units, so a surrogate pair counts as two
    // units, each measured on its own.
    int operator()(const QString& text)
    {
        int width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Units below 128 use the flat array; every other unit goes through the hash.
            if (u < m_ascii.size()) {
                int& w = m_ascii[u];
                if (w < 0)
                    w = m_metrics.horizontalAdvance(c);
                width += w;
                continue;
            }
            // Looked up first and inserted only on a miss, so each non-ASCII unit is measured once
            // for the life of this object.
            auto it = m_other.constFind(u);
            if (it == m_other.cend())
                it = m_other.insert(u, m_metrics.horizontalAdvance(c));
            width += *it;
        }
        return width;
    }

private:
    const QFontMetrics& m_metrics;
    std::array<int, 128> m_ascii;
    QHash<char16_t, int> m_other;
};

// Texts shaped per column: the widest by the sum of their characters.
constexpr std::size_t kShapedTexts = 24;

// A number, a time or a date as a value's text shows it: "12.50", "-3", "1,234",
// "2026-12-01 08:30:00", "2026/12/01". Checked per cell, so by hand rather than by a pattern.
bool IsValueText(QStringView text)
{
    // Takes an optional sign, then a digit, then only digits, spaces, commas, periods, colons,
    // slashes and minus signs. So "-3", "1,234" and "2026/12/01" pass, while "", "-", "+a" and
    // "12a" fail.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    // An empty text, or a text that is only a sign, fails here because the first character after
    // the sign must be a digit.
    if (i == text.size() || text[i].unicode() < u'0' || text[i].unicode() > u'9')
        return false;
    for (++i; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u' ' || c == u',' || c == u'.' || c == u':' || c == u'/' ||
              c == u'-'))
            return false;
    }
    return true;
}

} // namespace

// Delegates with no site factory, so the default TcxGridSite is built.
TcxGridDBTableView::TcxGridDBTableView(QWidget* parent) : TcxGridDBTableView(parent, nullptr) {}

// Builds the children top to bottom in the order group-by box, band area, site, footer. Only the
// site gets stretch, so the others keep their own heights. makeSite, when given, replaces the
// default site; in either case the site's header is replaced by CreateSiteHeader.
TcxGridDBTableView::TcxGridDBTableView(QWidget* parent, TSiteFactory makeSite) : TcxCustomGridView(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_groupByBoxArea = new QWidget(this);
    m_groupByBoxArea->setObjectName(QStringLiteral("GroupByBox"));
    m_groupByBoxArea->setAutoFillBackground(true);
    m_groupByBoxArea->setBackgroundRole(QPalette::Mid);
    auto* boxLayout = new QVBoxLayout(m_groupByBoxArea);
    boxLayout->setContentsMargins(6, 4, 6, 4);
    boxLayout->addWidget(new QLabel(tr("拖动列标题至此, 按该列分组"), m_groupByBoxArea));
    // At least one text line plus 16 pixels, which covers the layout's 4-pixel top and bottom
    // margins, so the box keeps its height whatever widget is put in it.
    m_groupByBoxArea->setMinimumHeight(m_groupByBoxArea->fontMetrics().height() + 16);
    m_layout->addWidget(m_groupByBoxArea);

    m_bandArea = new QWidget(this);
    // Hidden from the start; GetHitTest tests the band area only while it is visible.
    m_bandArea->setVisible(false);
    m_layout->addWidget(m_bandArea);

    m_site = makeSite ? makeSite(this) : new TcxGridSite(this);
    // The header is replaced before any model is set, so every section the site ever holds belongs
    // to this header.
    m_site->setHorizontalHeader(CreateSiteHeader(m_site));
    // Whole rows are selected, which SiteSelectionChanged and SyncSelectionFromController rely on
    // when they map rows to records.
    m_site->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_site->setWordWrap(false);
    m_site->horizontalHeader()->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_site->verticalHeader()->setVisible(false);
    // Fixed until ApplyRowHeader applies the data row sizing option.
    m_site->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_layout->addWidget(m_site, 1);
    AttachWheelScroll(m_site);

    m_footer = new TcxGridFooterArea(this);
    m_footer->setVisible(false);
    m_layout->addWidget(m_footer);

    m_dataController = new TcxGridDBDataController(this);
    // Moves the site's current row to the newly focused record and keeps the current column. In
    // multi-select the current cell moves without touching the selection, which the controller's
    // selectionChanged handler rebuilds.
    connect(m_dataController, &TcxGridDBDataController::focusedRecordChanged, this, [this](int record) {
        // Ignored while the view itself is moving the focus, and while no rows are bound.
        if (m_syncingSelection || !m_rowMap)
            return;
        const QModelIndex current = m_site->currentIndex();
        const QModelIndex target = m_rowMap->DisplayIndexOf(record, current.isValid() ? current.column() : 0);
        // The site only changes when the record is on another row, so focusing within the same row
        // keeps its column.
        if (target.isValid() && target.row() != current.row()) {
            m_syncingSelection = true;
            m_site->selectionModel()->setCurrentIndex(target, m_optionsSelection.MultiSelect
                                                                  ? QItemSelectionModel::NoUpdate
                                                                  : QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
            m_syncingSelection = false;
            // The scroll happens after the guard is lowered; scrolling changes no selection.
            m_site->scrollTo(target);
        }
        // The callback runs even when the row shown on screen did not change.
        if (OnFocusedRecordChanged)
            OnFocusedRecordChanged(this);
    });
    connect(m_dataController, &TcxGridDBDataController::selectionChanged, this, [this] {
        if (!m_syncingSelection)
            SyncSelectionFromController();
    });

    QHeaderView* header = m_site->horizontalHeader();
    // Shift+click adds the column to the sort already in place instead of replacing it. Sorting
    // has to be enabled both for the view and for the column.
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        TcxGridColumn* column = ColumnOfModelColumn(logical);
        if (column && m_optionsCustomize.ColumnSorting && column->Options().Sorting)
            SortByColumn(column, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    // A resize made by SyncColumns is ignored. A resize made by the user is stored on the column
    // and marks it user-sized, and FitColumnsToContent then leaves that column alone.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_syncingColumns)
            return;
        if (TcxGridColumn* column = ColumnOfModelColumn(logical)) {
            column->m_width = size;
            column->m_userSized = true;
        }
        m_footer->update();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (m_syncingColumns)
            return;
        // The user dragged a header: the columns take the header's order.
        QHeaderView* h = m_site->horizontalHeader();
        // Stable, so columns with equal keys keep their order. Columns with no model column get -1
        // and so gather at the front of the list.
        std::stable_sort(m_columns.begin(), m_columns.end(), [h](TcxGridColumn* a, TcxGridColumn* b) {
            const int va = a->ModelColumn() < 0 ? -1 : h->visualIndex(a->ModelColumn());
            const int vb = b->ModelColumn() < 0 ? -1 : h->visualIndex(b->ModelColumn());
            return va < vb;
        });
        m_footer->update();
        Q_EMIT columnsChanged();
    });
    // A scroll or a geometry change of the header shifts the footer cells, so the footer is
    // repainted.
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    // With ImmediateEditor and editing both on, a single click opens the editor. The callback gets
    // the source record, or -1 when no row map is bound.
    connect(m_site, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (m_optionsBehavior.ImmediateEditor && m_optionsData.Editing)
            m_site->edit(index);
        if (OnCellClick)
            OnCellClick(ColumnOfModelColumn(index.column()), m_rowMap ? m_rowMap->SourceRowOf(index) : -1);
    });
    connect(m_site, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (OnCellDblClick)
            OnCellDblClick(ColumnOfModelColumn(index.column()), m_rowMap ? m_rowMap->SourceRowOf(index) : -1);
    });

    // A change to a cell decoration repaints the cells.
    CellDecorations().OnChanged = [this] { m_site->viewport()->update(); };
    // Created before ApplyOptions, so the grouping's options are applied in the first pass.
    m_grouping = new TcxGridTableGrouping(this);
    ApplyOptions();
}

TcxGridDBTableView::~TcxGridDBTableView()
{
    // The site goes first: its delegate and models must not outlive the columns it reads.
    delete m_site;
    // Nulled so that any later call during teardown sees no site; SyncColumns checks for this.
    m_site = nullptr;
}

QHeaderView* TcxGridDBTableView::CreateSiteHeader(QWidget* parent)
{
    // The header reaches this view through the host pointer given here.
    return new TcxGridHeaderView(this, parent);
}

QTableView* TcxGridDBTableView::Site() const
{
    return m_site;
}

QHeaderView* TcxGridDBTableView::Header() const
{
    return m_site->horizontalHeader();
}

QWidget* TcxGridDBTableView::FooterArea() const
{
    return m_footer;
}

TcxEditDelegate* TcxGridDBTableView::CellPainter() const
{
    return m_painter;
}

QModelIndex TcxGridDBTableView::SourceIndexOf(const QModelIndex& displayIndex) const
{
    // Maps through the cell painter, so the result is invalid until BindModels has created one.
    return m_painter ? m_painter->SourceIndex(displayIndex) : QModelIndex();
}

void TcxGridDBTableView::RefreshFooter()
{
    m_footer->update();
}

void TcxGridDBTableView::SetGroupByBoxWidget(QWidget* widget)
{
    // Empties the box's layout and deletes every widget in it except the one being installed,
    // using deleteLater. The new widget is then put in the box alone. Passing nullptr leaves the
    // box empty.
    QLayout* layout = m_groupByBoxArea->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget() && item->widget() != widget)
            item->widget()->deleteLater();
        // Deleting the layout item leaves its widget in place; widgets are dealt with just above.
        delete item;
    }
    m_groupByBoxWidget = widget;
    if (widget) {
        widget->setParent(m_groupByBoxArea);
        layout->addWidget(widget);
    }
}

// ---- Columns ----------------------------------------------------------------------------

TcxGridDBColumn* TcxGridDBTableView::CreateColumn()
{
    // The column joins the end of the order. ColumnChanged hands its properties to the painter and
    // syncs the header unless updates are locked.
    auto* column = new TcxGridDBColumn(this);
    m_columns.push_back(column);
    ColumnChanged(column);
    Q_EMIT columnsChanged();
    return column;
}

void TcxGridDBTableView::ClearItems()
{
    // Any open editor is closed before its column is deleted.
    if (m_site->IsEditing())
        HideEditor();
    std::vector<TcxGridColumn*> columns;
    // m_columns is emptied by the swap before the deletes, so a lookup made during a delete finds
    // no column.
    columns.swap(m_columns);
    m_sortColumns.clear();
    for (TcxGridColumn* column : columns)
        delete column;
    // Clears the painter's properties for every model column, whether or not a view column used
    // it.
    if (m_painter)
        for (int c = 0; m_tableModel && c < m_tableModel->columnCount(); ++c) {
            m_painter->SetColumnProperties(c, nullptr);
            m_painter->SetRecordProperties(c, nullptr);
        }
    // The row map's sort is cleared to match the emptied m_sortColumns.
    if (m_rowMap)
        m_rowMap->SetSortColumns({});
    SyncColumns();
    Q_EMIT columnsChanged();
}

TcxGridColumn* TcxGridDBTableView::GetColumnByFieldName(const QString& fieldName) const
{
    // Case-insensitive; when two columns share a field name, the first in display order wins.
    for (TcxGridColumn* column : m_columns)
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

std::vector<TcxGridColumn*> TcxGridDBTableView::VisibleColumns() const
{
    std::vector<TcxGridColumn*> result;
    // Columns hidden only by grouping are still counted, because only Visible() and resolution are
    // checked.
    for (TcxGridColumn* column : m_columns)
        if (column->Visible() && column->ModelColumn() >= 0)
            result.push_back(column);
    return result;
}

TcxGridColumn* TcxGridDBTableView::ColumnOfModelColumn(int modelColumn) const
{
    // -1 is the unresolved marker, so it never matches a column.
    if (modelColumn < 0)
        return nullptr;
    for (TcxGridColumn* column : m_columns)
        if (column->ModelColumn() == modelColumn)
            return column;
    return nullptr;
}

void TcxGridDBTableView::ResolveColumn(TcxGridColumn* column)
{
    // Reset to -1 first, so a column whose field is gone or whose name is empty ends up unresolved
    // instead of keeping an old index.
    column->m_modelColumn = -1;
    const da::TDADataTable* table = DataTable();
    if (!table || !m_tableModel || column->FieldName().isEmpty())
        return;
    if (const da::TDAField* field = table->FindField(column->FieldName()))
        column->m_modelColumn = m_tableModel->ColumnOfField(field);
}

void TcxGridDBTableView::ColumnChanged(TcxGridColumn* column)
{
    // The painter is given Clone() of the column's properties and the record properties as they
    // stand. It sees later edits to the column only through another call here. While updates are
    // locked, UpdateEnded does the header sync.
    if (m_painter && column->ModelColumn() >= 0) {
        m_painter->SetColumnProperties(column->ModelColumn(),
                                       column->Properties() ? column->Properties()->Clone() : nullptr);
        m_painter->SetRecordProperties(column->ModelColumn(), column->m_recordProperties);
    }
    if (!IsUpdateLocked())
        SyncColumns();
}

int TcxGridDBTableView::ColumnIndex(const TcxGridColumn* column) const
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), column);
    // -1 when the column is not in the list.
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

void TcxGridDBTableView::MoveColumn(TcxGridColumn* column, int index)
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), column);
    if (it == m_columns.end())
        return;
    m_columns.erase(it);
    // The index counts in the list without the moved column: with A,B,C, moving A to 2 gives
    // B,C,A. Any index past the end is clamped to the end.
    index = std::clamp(index, 0, int(m_columns.size()));
    m_columns.insert(m_columns.begin() + index, column);
    if (!IsUpdateLocked())
        SyncColumns();
    Q_EMIT columnsChanged();
}

void TcxGridDBTableView::SyncColumns()
{
    // Returns early until SetRowMap has given the site a model.
    if (!m_site || !m_site->model())
        return;
    // Stays set for the whole pass, so the header's moved and resized signals do not write back
    // into the columns.
    m_syncingColumns = true;
    QHeaderView* header = m_site->horizontalHeader();
    const int sections = header->count();
    // Starts all false, so a model column that no view column uses stays hidden.
    std::vector<bool> shown(std::size_t(sections), false);
    int visual = 0;
    for (TcxGridColumn* column : m_columns) {
        const int logical = column->ModelColumn();
        if (logical < 0 || logical >= sections)
            continue;
        shown[std::size_t(logical)] = column->Visible() && !(m_grouping && m_grouping->HidesColumn(logical));
        const int from = header->visualIndex(logical);
        // Each column in list order takes the next visual slot. With columns on logical 2 then 0
        // and a header order of 0,1,2, logical 2 moves from visual 2 to 0, after which logical 0
        // is already at visual 1 and stays.
        if (from != visual)
            header->moveSection(from, visual);
        ++visual;
        // Widths are pushed only when the header is not stretching the sections itself.
        if (!m_optionsView.ColumnAutoWidth && header->sectionSize(logical) != column->Width())
            header->resizeSection(logical, column->Width());
    }
    // isSectionHidden equal to shown means the two disagree, so only those sections are touched.
    for (int logical = 0; logical < sections; ++logical)
        if (header->isSectionHidden(logical) == shown[std::size_t(logical)])
            header->setSectionHidden(logical, !shown[std::size_t(logical)]);
    m_syncingColumns = false;
    header->viewport()->update();
    m_footer->update();
}

// ---- Data -------------------------------------------------------------------------------

void TcxGridDBTableView::DataSourceChanged()
{
    // A new data source means new models, so everything is rebound.
    BindModels();
}

void TcxGridDBTableView::BindModels()
{
    // Tears down in this order so that nothing the site uses is deleted while it still uses it:
    // editor, site model, controller models, painter, flat rows, then table model.
    if (m_site->IsEditing())
        HideEditor();
    m_site->setModel(nullptr);
    ApplyRowHeader(); // while the site holds no rows
    m_dataController->SetModels(nullptr, nullptr);
    delete m_painter;
    m_painter = nullptr;
    delete m_flatRows;
    m_flatRows = nullptr;
    delete m_tableModel;
    m_tableModel = nullptr;
    // The row map is only dropped here; the site stays without a model until SetRowMap is called,
    // so SyncColumns below returns early.
    m_rowMap = nullptr;
    if (DataSource()) {
        m_tableModel = new da::TDATableModel(DataSource(), this);
        m_flatRows = new TcxGridRowsModel(m_tableModel, this);
        m_painter = new TcxGridCellPainter(DataSource(), m_tableModel, this);
        m_site->setItemDelegate(m_painter);
        // Every state change of the table model reaches NewRecordStarted, which acts only on an
        // insert.
        connect(m_tableModel, &da::TDATableModel::stateChanged, this, &TcxGridDBTableView::NewRecordStarted);
        m_grouping->Bind(m_tableModel);
    }
    // Every column is resolved again against the new table, and its properties go to the new
    // painter.
    for (TcxGridColumn* column : m_columns) {
        ResolveColumn(column);
        ColumnChanged(column);
    }
    SyncColumns();
    ApplyOptions();
}

void TcxGridDBTableView::SetRowMap(IcxGridRowMap* map)
{
    // Needs the table model that BindModels creates. The sort carries over from the old map, and
    // nullptr falls back to the flat rows.
    if (!m_tableModel)
        return;
    std::vector<grid::TSortColumn> sort =
        m_rowMap ? m_rowMap->SortColumns() : std::vector<grid::TSortColumn>{};
    if (m_rowMap)
        disconnect(m_rowMap->DisplayModel(), nullptr, this, nullptr);
    m_rowMap = map ? map : m_flatRows;
    m_rowMap->SetSortColumns(sort);
    m_site->setModel(m_rowMap->DisplayModel());
    m_dataController->SetModels(m_tableModel, m_rowMap);
    ConnectDisplayModel();
    // setModel gives the site a new selection model, and the indicator has to follow it.
    if (m_indicator)
        m_indicator->setSelectionModel(m_site->selectionModel());
    SyncColumns();
    // The new display model starts with no selection, so it is rebuilt from the controller.
    SyncSelectionFromController();
}

void TcxGridDBTableView::ConnectDisplayModel()
{
    // After every other view of the model (the site and its headers clear the selection on a
    // reset), so the selection is put back last.
    if (!m_rowMap)
        return;
    // The earlier reset connection is dropped first, so one reset runs the handler once even
    // though this method is called again when the indicator is created.
    disconnect(m_displayResetConnection);
    m_displayResetConnection =
        connect(m_rowMap->DisplayModel(), &QAbstractItemModel::modelReset, this, [this] {
            SyncSelectionFromController();
            if (m_optionsView.CellAutoHeight)
                SyncRowHeights();
            // Grouping by a column or ungrouping it hides or shows it again.
            if (m_optionsCustomize.ColumnHidingOnGrouping)
                SyncColumns();
            m_footer->update();
            ScheduleValueFit();
        });
}

void TcxGridDBTableView::UpdateEnded()
{
    // Runs when an update lock ends: it does the column resolving, grouping, header sync and
    // options that ColumnChanged and MoveColumn skip while locked, and then queues a fit.
    for (TcxGridColumn* column : m_columns)
        ResolveColumn(column);
    m_grouping->ApplyColumns();
    SyncColumns();
    ApplyOptions();
    ScheduleValueFit();
}

void TcxGridDBTableView::showEvent(QShowEvent* event)
{
    TcxCustomGridView::showEvent(event);
    // Only a show made by the application refits; a spontaneous show from the window system keeps
    // the current widths.
    if (!event->spontaneous())
        FitColumnsToContent();
}

void TcxGridDBTableView::ScheduleValueFit()
{
    // Hidden views fit when they show.
    if (m_fitScheduled || !isVisible())
        return;
    // Folds any number of calls made before the event loop runs into one fit. The queued lambda
    // checks visibility again because the view may have been hidden since.
    m_fitScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitScheduled = false;
            if (isVisible())
                FitColumnsToContent();
        },
        Qt::QueuedConnection);
}

void TcxGridDBTableView::ApplyOptions()
{
    // Each call sets every option again, so it can follow any option change.
    m_groupByBoxArea->setVisible(m_optionsView.GroupByBox);
    m_footer->setVisible(m_optionsView.Footer);
    if (m_grouping)
        m_grouping->ApplyOptions();
    ApplyRowHeader();
    m_site->setWordWrap(m_optionsView.CellAutoHeight);
    if (m_optionsView.CellAutoHeight)
        SyncRowHeights();

    if (m_painter)
        m_painter->SetShowEditButtons(m_optionsView.ShowEditButtons);
    // With editing on, a double-click, the edit key or any typed key opens an editor; with editing
    // off, nothing does.
    m_site->setEditTriggers(m_optionsData.Editing
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    m_site->setSelectionMode(m_optionsSelection.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                            : QAbstractItemView::SingleSelection);
    QHeaderView* header = m_site->horizontalHeader();
    header->setSectionsMovable(m_optionsCustomize.ColumnMoving);
    // In stretch mode the header shares out the width itself, which is why SyncColumns then pushes
    // no widths.
    header->setSectionResizeMode(m_optionsView.ColumnAutoWidth ? QHeaderView::Stretch
                                                               : QHeaderView::Interactive);
    m_site->viewport()->update();
    OptionsApplied();
}

void TcxGridDBTableView::ApplyRowHeader()
{
    // The indicator is created on the first call with the option on; later calls only size it and
    // show it.
    if (m_optionsView.Indicator) {
        if (!m_indicator) {
            m_indicator = AttachIndicator(m_site, m_optionsView.IndicatorWidth);
            ConnectDisplayModel();
        }
        m_indicator->setMinimumWidth(m_optionsView.IndicatorWidth);
        m_indicator->setMaximumWidth(m_optionsView.IndicatorWidth);
        m_indicator->setVisible(true);
    } else {
        m_site->verticalHeader()->setVisible(false);
    }

    // A header that holds its rows already walks every one of them on a new default height
    // and reports each as resized: BindModels comes here before the rows are bound, so a
    // million rows start at their height instead.
    QHeaderView* rows = m_site->verticalHeader();
    // A DataRowHeight of 0 or less means the font height plus 6, so a 16-pixel font gives 22-pixel
    // rows.
    const int height =
        m_optionsView.DataRowHeight > 0 ? m_optionsView.DataRowHeight : m_site->fontMetrics().height() + 6;
    // std::min only ever lowers the minimum, just enough that a smaller default can be set.
    rows->setMinimumSectionSize(std::min(height, rows->minimumSectionSize()));
    // Set only when it changes, because a header that holds rows walks all of them on each set.
    if (rows->defaultSectionSize() != height)
        rows->setDefaultSectionSize(height);
    const QHeaderView::ResizeMode mode =
        m_optionsCustomize.DataRowSizing ? QHeaderView::Interactive : QHeaderView::Fixed;
    // The mode is set only when it differs from row 0's mode, or when there is no row to ask.
    if (rows->count() == 0 || rows->sectionResizeMode(0) != mode)
        rows->setSectionResizeMode(mode);
}

void TcxGridDBTableView::SyncRowHeights()
{
    // Only the rows on screen are measured: a million rows never are.
    if (!m_optionsView.CellAutoHeight || !m_site->model())
        return;
    // rowAt gives -1 outside any row, so an empty view stops here.
    const int first = m_site->rowAt(0);
    if (first < 0)
        return;
    int last = m_site->rowAt(m_site->viewport()->height() - 1);
    // When the viewport reaches below the last row, every row from first to the end is on screen.
    if (last < 0)
        last = m_site->model()->rowCount() - 1;
    for (int row = first; row <= last; ++row)
        m_site->resizeRowToContents(row);
}

void TcxGridDBTableView::NewRecordStarted()
{
    const da::TDADataTable* table = DataTable();
    // Called on every state change, but acts only in insert state, with the option on and rows
    // bound.
    if (!table || table->State() != da::TDatasetState::dsInsert ||
        !m_optionsBehavior.FocusFirstCellOnNewRecord || !m_rowMap)
        return;
    // Focus goes to the first column in list order that can take focus; if its cell has no display
    // index, the method still stops there.
    for (TcxGridColumn* column : m_columns)
        if (column->CanFocus()) {
            const QModelIndex target =
                m_rowMap->DisplayIndexOf(m_tableModel->CurrentRow(), column->ModelColumn());
            if (target.isValid()) {
                // The cursor is on the new record already: only the site's focus moves.
                m_syncingSelection = true;
                // Unlike the focused-record handler, this replaces the selection even in
                // multi-select.
                m_site->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                                      QItemSelectionModel::Rows);
                m_syncingSelection = false;
            }
            return;
        }
}

// ---- Selection --------------------------------------------------------------------------

void TcxGridDBTableView::SyncSelectionFromController()
{
    // Rebuilds the site's selection from the controller: each selected record that has a display
    // row selects that whole row, from column 0 to the last column, and records with no display
    // row are left out.
    if (!m_rowMap || !m_site->selectionModel())
        return;
    m_syncingSelection = true;
    QItemSelection selection;
    QAbstractItemModel* model = m_rowMap->DisplayModel();
    const int lastColumn = model->columnCount() - 1;
    for (int record : m_dataController->SelectedRecordIndexes()) {
        const QModelIndex index = m_rowMap->DisplayIndexOf(record, 0);
        if (index.isValid())
            selection.select(index, model->index(index.row(), lastColumn));
    }
    m_site->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int focused = m_dataController->FocusedRecordIndex();
    const QModelIndex current = m_site->currentIndex();
    const QModelIndex target = m_rowMap->DisplayIndexOf(focused, current.isValid() ? current.column() : 0);
    // The current cell moves to the focused record without changing the selection, and keeps its
    // column.
    if (target.isValid())
        m_site->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    m_syncingSelection = false;
}

void TcxGridDBTableView::SiteSelectionChanged(const QItemSelection& selected,
                                              const QItemSelection& deselected)
{
    // Returns while the view is writing the selection itself, so changes it makes are not sent
    // back to the controller.
    if (m_syncingSelection || !m_rowMap)
        return;
    m_syncingSelection = true;
    for (const QItemSelectionRange& range : deselected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!m_site->selectionModel()->isRowSelected(row, {}))
                m_dataController->UnselectRecord(m_dataController->RecordIndexOfRow(row));
    // A range selected towards the top (Shift+click above the anchor) joins bottom first,
    // so the order is the order the user went through the rows.
    const int current = m_site->currentIndex().row();
    // With the current row at 3, a selected range of 3..7 is sent as SelectRows(7, 3).
    for (const QItemSelectionRange& range : selected) {
        if (range.top() == current && range.bottom() > range.top())
            m_dataController->SelectRows(range.bottom(), range.top());
        else
            m_dataController->SelectRows(range.top(), range.bottom());
    }
    m_syncingSelection = false;
}

// ---- Sorting ----------------------------------------------------------------------------

void TcxGridDBTableView::SortByColumn(TcxGridColumn* column, bool add)
{
    if (!column)
        return;
    // An unsorted or descending column becomes ascending, and an ascending one becomes descending,
    // so clicking a column toggles it.
    const TcxDataSortOrder next = column->SortOrder() == soAscending ? soDescending : soAscending;
    // Without add, every other sort column is reset and this column becomes the only one. With add
    // it is appended to the list, or keeps its place if it is already there, which keeps its
    // priority.
    if (!add) {
        for (TcxGridColumn* other : m_sortColumns)
            if (other != column)
                other->m_sortOrder = soNone;
        m_sortColumns.clear();
    }
    if (std::find(m_sortColumns.begin(), m_sortColumns.end(), column) == m_sortColumns.end())
        m_sortColumns.push_back(column);
    column->m_sortOrder = next;
    ApplySort();
}

void TcxGridDBTableView::ClearSorting()
{
    for (TcxGridColumn* column : m_sortColumns)
        column->m_sortOrder = soNone;
    m_sortColumns.clear();
    ApplySort();
}

void TcxGridDBTableView::ColumnSortChanged(TcxGridColumn* column)
{
    // Keeps m_sortColumns in step with an order set on the column itself: soNone removes the
    // column, and any other order appends it if it is absent.
    const auto it = std::find(m_sortColumns.begin(), m_sortColumns.end(), column);
    if (column->SortOrder() == soNone && it != m_sortColumns.end())
        m_sortColumns.erase(it);
    else if (column->SortOrder() != soNone && it == m_sortColumns.end())
        m_sortColumns.push_back(column);
    ApplySort();
}

void TcxGridDBTableView::ApplySort()
{
    // The list order is the sort priority. Unresolved columns stay in m_sortColumns but are left
    // out of the row map's sort.
    std::vector<grid::TSortColumn> sort;
    for (const TcxGridColumn* column : m_sortColumns)
        if (column->ModelColumn() >= 0)
            sort.push_back({column->ModelColumn(),
                            column->SortOrder() == soDescending ? Qt::DescendingOrder : Qt::AscendingOrder});
    if (m_rowMap)
        m_rowMap->SetSortColumns(sort);
    // The rows move around the current cell, so it is scrolled back into view.
    const QModelIndex current = m_site->currentIndex();
    if (current.isValid())
        m_site->scrollTo(current);
    // The header draws the sort marks, so its sections are repainted.
    m_site->horizontalHeader()->viewport()->update();
    Q_EMIT sortingChanged();
}

// ---- Focus and editing ------------------------------------------------------------------

TcxGridColumn* TcxGridDBTableView::FocusedColumn() const
{
    const QModelIndex current = m_site->currentIndex();
    return current.isValid() ? ColumnOfModelColumn(current.column()) : nullptr;
}

void TcxGridDBTableView::SetFocusedColumn(TcxGridColumn* column)
{
    // The row is the current row, else the controller's focused row, else row 0. The model column
    // is used as the display column index.
    if (!column || column->ModelColumn() < 0 || !m_rowMap)
        return;
    const QModelIndex current = m_site->currentIndex();
    int row = current.isValid() ? current.row() : m_dataController->FocusedRowIndex();
    if (row < 0)
        row = 0;
    const QModelIndex target = m_rowMap->DisplayModel()->index(row, column->ModelColumn());
    if (target.isValid())
        m_site->setCurrentIndex(target);
}

bool TcxGridDBTableView::IsEditing() const
{
    return m_site->IsEditing();
}

bool TcxGridDBTableView::ShowEditor()
{
    // Returns whether an editor actually opened, since edit() may open none.
    const QModelIndex current = m_site->currentIndex();
    if (!current.isValid())
        return false;
    m_site->edit(current);
    return IsEditing();
}

void TcxGridDBTableView::HideEditor()
{
    // Closes the editor on the current cell without moving to another cell. When the site is
    // editing but has no editor on that cell, focus goes back to the site instead.
    if (QWidget* editor = m_site->indexWidget(m_site->currentIndex()))
        m_site->CloseEditor(editor);
    else if (IsEditing())
        m_site->setFocus();
}

QModelIndex TcxGridDBTableView::NextCellIndex(const QModelIndex& from, bool forward, bool cycle) const
{
    // Lists the focusable, shown columns in visual order and steps one place along that list from
    // the column of from.
    if (!from.isValid() || !m_rowMap)
        return from;
    QHeaderView* header = m_site->horizontalHeader();
    std::vector<int> focusable; // logical columns in visual order
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        const TcxGridColumn* column = ColumnOfModelColumn(logical);
        if (column && column->CanFocus() && !header->isSectionHidden(logical))
            focusable.push_back(logical);
    }
    if (focusable.empty())
        return from;
    const auto it = std::find(focusable.begin(), focusable.end(), from.column());
    // A column not in the list starts just before the first column going forward, or just after
    // the last going backward.
    int position =
        it == focusable.end() ? (forward ? -1 : int(focusable.size())) : int(it - focusable.begin());
    position += forward ? 1 : -1;
    QAbstractItemModel* model = m_rowMap->DisplayModel();
    if (position >= 0 && position < int(focusable.size()))
        return model->index(from.row(), focusable[std::size_t(position)]);
    // Without cycle, going past either end leaves the cell where it is.
    if (!cycle)
        return from;
    // Past the last cell: the first cell of the next record (group rows are skipped).
    for (int row = from.row() + (forward ? 1 : -1); row >= 0 && row < model->rowCount();
         row += forward ? 1 : -1) {
        const QModelIndex candidate = model->index(row, forward ? focusable.front() : focusable.back());
        if (!m_rowMap->IsGroupRow(candidate))
            return candidate;
    }
    // With no non-group row in that direction, the cell stays.
    return from;
}

bool TcxGridDBTableView::FocusNextCell(bool forward)
{
    const QModelIndex current = m_site->currentIndex();
    const QModelIndex next = NextCellIndex(current, forward, m_optionsBehavior.FocusCellOnCycle);
    // False means the cell did not move.
    if (!next.isValid() || next == current)
        return false;
    m_site->setCurrentIndex(next);
    return true;
}

// ---- Look -------------------------------------------------------------------------------

void TcxGridDBTableView::ApplyBestFit(TcxGridColumn* column)
{
    // A null column means every visible column. Rows are measured from the first row on screen, up
    // to BestFitMaxRecordCount measured rows (all rows when that is 0 or less); rows with no
    // source index are skipped and not counted.
    if (!m_rowMap || !m_painter)
        return;
    std::vector<TcxGridColumn*> columns = column ? std::vector<TcxGridColumn*>{column} : VisibleColumns();
    QAbstractItemModel* model = m_rowMap->DisplayModel();
    const int first = std::max(m_site->rowAt(0), 0);
    const int limit = m_optionsBehavior.BestFitMaxRecordCount > 0 ? m_optionsBehavior.BestFitMaxRecordCount
                                                                  : model->rowCount();
    const QFontMetrics headerMetrics(m_site->horizontalHeader()->font());
    const QFontMetrics cellMetrics(m_site->font());
    for (TcxGridColumn* c : columns) {
        if (c->ModelColumn() < 0)
            continue;
        // The width is at least the caption plus 24 and each text plus 12, measured with the
        // header font and the site font, not with per-column styles.
        int width = headerMetrics.horizontalAdvance(c->Caption()) + 24; // room for the sort arrow
        int measured = 0;
        for (int row = first; row < model->rowCount() && measured < limit; ++row) {
            const QModelIndex source = m_painter->SourceIndex(model->index(row, c->ModelColumn()));
            if (!source.isValid())
                continue;
            width = std::max(width, cellMetrics.horizontalAdvance(m_painter->CellText(source)) + 12);
            ++measured;
        }
        c->SetWidth(width);
    }
}

int TcxGridDBTableView::ContentWidth(const TcxGridColumn* column, bool* valueTexts) const
{
    // Every row of the table model is measured, not only the rows on screen, and the rows are read
    // straight from the table model, not through the row map.
    if (valueTexts)
        *valueTexts = false;
    if (!column || column->ModelColumn() < 0 || !m_tableModel || !m_painter)
        return 0;
    bool allValues = true;
    bool anyText = false;
    const int modelColumn = column->ModelColumn();
    const QFontMetrics cellMetrics(GridCellFont(*this, column));
    const int padding = GridCellPadding(*this, column);
    // The widest texts by their characters' sum, the narrowest of them on top; only they are
    // shaped. No text is given less room than that sum.
    using TSized = std::pair<int, QString>;
    auto wider = [](const TSized& a, const TSized& b) { return a.first > b.first; };
    // Compared by greater, so the top of the heap is the smallest estimate kept.
    std::priority_queue<TSized, std::vector<TSized>, decltype(wider)> widest(wider);
    TCharWidthSum sum(cellMetrics);
    int width = 0;
    const int rows = m_tableModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        QString text = m_painter->CellText(m_tableModel->index(row, modelColumn));
        if (text.isEmpty())
            continue;
        anyText = true;
        // Once one text fails the check, it is not run again for the rest of the rows.
        if (valueTexts && allValues)
            allValues = IsValueText(text);
        const int estimate = sum(text);
        // Once 24 texts are kept, a text whose estimate is no larger than the smallest kept one
        // cannot change the set and is skipped. With kept estimates 80 to 200, a text estimated at
        // 75 is dropped; one at 90 is kept and 80 is popped.
        if (widest.size() == kShapedTexts && estimate <= widest.top().first)
            continue;
        // Every estimate that reaches this point raises width, so the result is never below any
        // text's estimate plus padding.
        width = std::max(width, estimate + padding);
        widest.emplace(estimate, std::move(text));
        if (widest.size() > kShapedTexts)
            widest.pop();
    }
    for (; !widest.empty(); widest.pop())
        width = std::max(width, cellMetrics.horizontalAdvance(widest.top().second) + padding);
    // A column with no text reports false.
    if (valueTexts)
        *valueTexts = anyText && allValues;
    const TcxGridDataSummary& summary = m_dataController->Summary();
    if (m_optionsView.Footer && summary.FooterText) {
        const gui::TcxStyle* footer = column->Styles().Footer;
        const QFontMetrics footerMetrics(footer && footer->HasFont ? footer->Font : m_footer->font());
        const QString text = summary.FooterText(modelColumn);
        // The footer cell's frame and text margins, and a pixel of slack for rounding.
        const QRect cell(0, 0, 100, 20);
        // TextRect takes 4 pixels on the left and 5 on the right, so a 100-wide cell has a 91-wide
        // text rect and frame is 9 + 1 = 10.
        const int frame = cell.width() - TcxGridFooterArea::TextRect(cell).width() + 1;
        if (!text.isEmpty())
            width = std::max(width, footerMetrics.horizontalAdvance(text) + frame);
    }
    return width;
}

void TcxGridDBTableView::FitColumnsToContent(bool allColumns)
{
    // Only widens columns. User-sized and unresolved columns are skipped.
    if (!m_tableModel || !m_painter)
        return;
    const TcxGridDataSummary& summary = m_dataController->Summary();
    for (TcxGridColumn* column : VisibleColumns()) {
        if (column->UserSized() || column->ModelColumn() < 0)
            continue;
        const bool footer = m_optionsView.Footer && summary.FooterText &&
                            !summary.FooterText(column->ModelColumn()).isEmpty();
        const bool values =
            ShowsWholeValues(column->Properties(), m_tableModel->FieldOfColumn(column->ModelColumn()));
        const bool plainText = !column->Properties() || column->Properties()->Kind() == TcxEditKind::TextEdit;
        // Without allColumns, a column is measured only when it has footer text, its properties
        // show whole values, or it is plain text.
        if (!allColumns && !footer && !values && !plainText)
            continue;
        bool valueTexts = false;
        const int width = ContentWidth(column, &valueTexts);
        // Other texts keep the width they were given: a cut name still reads as a name.
        if (!allColumns && !footer && !values && !valueTexts)
            continue;
        if (width > column->Width())
            column->SetWidth(width);
    }
}

void TcxGridDBTableView::SetBackgroundBitmap(const QPixmap& picture)
{
    // The picture is kept so that a style sheet change can put it back. A null picture gives the
    // viewport the site's own Base brush again.
    m_background = picture;
    QPalette palette = m_site->viewport()->palette();
    if (picture.isNull())
        palette.setBrush(QPalette::Base, m_site->palette().brush(QPalette::Base));
    else
        palette.setBrush(QPalette::Base, QBrush(picture));
    m_site->viewport()->setPalette(palette);
    m_site->viewport()->update();
}

void TcxGridDBTableView::ClearStyleAssignments()
{
    // Restores the palettes saved by the first ApplyStyleSheet; before that nothing has been saved
    // and only the sheet is dropped.
    if (m_palettesSaved) {
        m_site->setPalette(m_sitePalette);
        m_site->horizontalHeader()->setPalette(m_headerPalette);
        m_footer->setPalette(m_footerPalette);
        m_groupByBoxArea->setPalette(m_boxPalette);
        m_site->setAlternatingRowColors(false);
    }
    m_sheet = nullptr;
    if (!m_background.isNull())
        SetBackgroundBitmap(m_background);
}

void TcxGridDBTableView::ApplyStyleSheet(const gui::TcxStyleSheet* sheet)
{
    // Saved only once, so every later sheet starts from the palettes that were in place before any
    // sheet.
    if (!m_palettesSaved) {
        m_sitePalette = m_site->palette();
        m_headerPalette = m_site->horizontalHeader()->palette();
        m_footerPalette = m_footer->palette();
        m_boxPalette = m_groupByBoxArea->palette();
        m_palettesSaved = true;
    }
    ClearStyleAssignments();
    m_sheet = sheet;
    if (!sheet)
        return;
    using E = gui::TcxStyleElement;
    QPalette site = m_sitePalette;
    ApplyStyleToPalette(site, sheet->Style(E::Background), QPalette::Window, QPalette::WindowText);
    // Content and ContentEven both set Base, so ContentEven wins when both are set. ContentOdd
    // sets AlternateBase and turns alternating row colors on.
    ApplyStyleToPalette(site, sheet->Style(E::Content), QPalette::Base, QPalette::Text);
    ApplyStyleToPalette(site, sheet->Style(E::ContentEven), QPalette::Base, QPalette::Text);
    ApplyStyleToPalette(site, sheet->Style(E::ContentOdd), QPalette::AlternateBase, QPalette::Text);
    ApplyStyleToPalette(site, sheet->Style(E::Selection), QPalette::Highlight, QPalette::HighlightedText);
    ApplyStyleToPalette(site, sheet->Style(E::Inactive), QPalette::Highlight, QPalette::HighlightedText,
                        true);
    m_site->setPalette(site);
    m_site->setAlternatingRowColors(sheet->Style(E::ContentOdd) != nullptr);
    QPalette header = m_headerPalette;
    ApplyStyleToPalette(header, sheet->Style(E::Header), QPalette::Button, QPalette::ButtonText);
    m_site->horizontalHeader()->setPalette(header);
    if (m_indicator) {
        // The indicator starts from its own current palette, not from a saved one.
        QPalette indicator = m_indicator->palette();
        ApplyStyleToPalette(indicator, sheet->Style(E::Indicator), QPalette::Button, QPalette::ButtonText);
        m_indicator->setPalette(indicator);
    }
    QPalette footer = m_footerPalette;
    ApplyStyleToPalette(footer, sheet->Style(E::Footer), QPalette::Base, QPalette::Text);
    m_footer->setPalette(footer);
    QPalette box = m_boxPalette;
    ApplyStyleToPalette(box, sheet->Style(E::GroupByBox), QPalette::Mid, QPalette::WindowText);
    m_groupByBoxArea->setPalette(box);
    // Restoring the site palette does not restore the viewport's brush, so the background picture
    // is applied again.
    if (!m_background.isNull())
        SetBackgroundBitmap(m_background);
}

// ---- Hit testing ------------------------------------------------------------------------

TcxGridHitTest TcxGridDBTableView::GetHitTest(const QPoint& pos) const
{
    // Areas are tested in the order group-by box, footer, band area and site; within the site, the
    // column header, then the row indicator, then the cells. pos is in this view's coordinates and
    // is mapped into each child in turn.
    TcxGridHitTest hit;
    if (m_groupByBoxArea->isVisible() && m_groupByBoxArea->geometry().contains(pos)) {
        hit.HitTestCode = htGroupByBox;
        return hit;
    }
    if (m_footer->isVisible() && m_footer->geometry().contains(pos)) {
        hit.HitTestCode = htFooter;
        const QPoint local = pos - m_footer->pos();
        // When footer cells overlap, the later column in the list wins.
        for (TcxGridColumn* column : VisibleColumns())
            if (m_footer->CellRect(column).contains(local))
                hit.Column = column;
        return hit;
    }
    if (m_bandArea->isVisible() && m_bandArea->geometry().contains(pos)) {
        HitTestBandArea(pos - m_bandArea->pos(), hit);
        return hit;
    }
    if (!m_site->geometry().contains(pos))
        return hit;
    const QPoint inSite = m_site->mapFrom(this, pos);
    auto* header = static_cast<QHeaderView*>(m_site->horizontalHeader());
    if (header->isVisible() && header->geometry().contains(inSite)) {
        const QPoint inHeader = header->mapFrom(m_site, inSite);
        const int logical = header->logicalIndexAt(inHeader);
        hit.Column = ColumnOfModelColumn(logical);
        // A header point with no column returns the default hit, with no code set.
        if (hit.Column == nullptr)
            return hit;
        hit.HitTestCode = htColumnHeader;
        if (const auto* gridHeader = qobject_cast<const TcxGridHeaderView*>(header))
            if (gridHeader->FilterButtonRect(logical).contains(inHeader))
                hit.HitTestCode = htColumnHeaderFilterButton;
        return hit;
    }
    QHeaderView* rows = m_site->verticalHeader();
    if (rows->isVisible() && rows->geometry().contains(inSite)) {
        const int row = rows->logicalIndexAt(rows->mapFrom(m_site, inSite));
        if (row < 0)
            return hit;
        hit.HitTestCode = htIndicator;
        hit.RowIndex = row;
        // The indicator hit carries both the display row and the controller's record for that row.
        hit.RecordIndex = m_dataController->RecordIndexOfRow(row);
        return hit;
    }
    if (!m_site->viewport()->geometry().contains(inSite))
        return hit;
    const QPoint inViewport = m_site->viewport()->mapFrom(m_site, inSite);
    const QModelIndex index = m_site->indexAt(inViewport);
    if (!index.isValid())
        return hit;
    hit.RowIndex = index.row();
    if (m_rowMap && m_rowMap->IsGroupRow(index)) {
        // The expand button sits at the start of the row, indented by the group's level.
        const int level = m_rowMap->GroupLevel(index);
        const int rowLeft = -m_site->horizontalScrollBar()->value();
        const int button = m_site->verticalHeader()->defaultSectionSize();
        // With 22-pixel rows, group level 1 and no horizontal scroll, viewport x from 22 to 43
        // hits the expand button.
        const int x = inViewport.x() - rowLeft - level * button;
        hit.HitTestCode = x >= 0 && x < button ? htExpandButton : htGroupRow;
        return hit;
    }
    hit.HitTestCode = htCell;
    hit.Column = ColumnOfModelColumn(index.column());
    // A cell hit with no row map has record -1.
    hit.RecordIndex = m_rowMap ? m_rowMap->SourceRowOf(index) : -1;
    return hit;
}

// ---- Export -----------------------------------------------------------------------------

std::unique_ptr<gui::IExportSource> TcxGridDBTableView::ExportSource() const
{
    // Grouped, the export carries the group rows, group footers and footer (with every record
    // of a collapsed group); otherwise the rows as shown and the footer.
    if (m_grouping && m_grouping->Groups() && !m_grouping->Groups()->GroupColumns().empty())
        return m_grouping->ExportSource();
    // The flat export reads the view live through its accessors; only Collect caches.
    return std::make_unique<TcxGridTableExportSource>(this);
}

QString TcxGridTableExportSource::Caption() const
{
    return m_view->Caption();
}

int TcxGridTableExportSource::ColumnCount() const
{
    return int(m_view->VisibleColumns().size());
}

gui::TExportColumn TcxGridTableExportSource::Column(int column) const
{
    gui::TExportColumn result;
    const std::vector<TcxGridColumn*> columns = m_view->VisibleColumns();
    if (column < 0 || column >= int(columns.size()))
        return result;
    const TcxGridColumn* c = columns[std::size_t(column)];
    result.Caption = c->Caption();
    result.Width = c->Width();
    // Alignment follows the field: right, centre, otherwise left. With no field, the default of
    // TExportColumn stays.
    if (const da::TDATableModel* model = m_view->TableModel())
        if (const da::TDAField* field = model->FieldOfColumn(c->ModelColumn()))
            result.Alignment = field->Alignment() == da::TAlignment::taRightJustify ? Qt::AlignRight
                               : field->Alignment() == da::TAlignment::taCenter     ? Qt::AlignHCenter
                                                                                    : Qt::AlignLeft;
    return result;
}

void TcxGridTableExportSource::Collect() const
{
    // Runs once for each export source; the rows collected on the first call are kept for every
    // later call.
    if (m_collected)
        return;
    m_collected = true;
    IcxGridRowMap* map = m_view->RowMap();
    if (!map)
        return;
    const QAbstractItemModel* model = map->DisplayModel();
    // Depth first: a group row, then what it holds.
    std::vector<std::pair<QModelIndex, int>> stack;
    // Top-level rows are pushed in reverse so that they pop in order, and each row's children
    // follow it one level deeper: group G holding r1 and r2, then row H, gives G(0), r1(1), r2(1),
    // H(0).
    for (int row = model->rowCount() - 1; row >= 0; --row)
        stack.emplace_back(model->index(row, 0), 0);
    while (!stack.empty()) {
        const auto [index, level] = stack.back();
        stack.pop_back();
        m_rows.emplace_back(index);
        m_levels.push_back(level);
        for (int row = model->rowCount(index) - 1; row >= 0; --row)
            stack.emplace_back(model->index(row, 0, index), level + 1);
    }
}

int TcxGridTableExportSource::RowCount() const
{
    Collect();
    const bool footer = m_view->OptionsView().Footer && m_view->DataController()->Summary().FooterText;
    // One extra row for the footer when the footer is shown and a footer text function exists.
    return int(m_rows.size()) + (footer ? 1 : 0);
}

gui::TExportRow TcxGridTableExportSource::Row(int row) const
{
    Collect();
    gui::TExportRow result;
    const std::vector<TcxGridColumn*> columns = m_view->VisibleColumns();
    // The row just past the collected rows is the footer, with one text and one value for each
    // visible column.
    if (row == int(m_rows.size())) {
        result.Kind = gui::TExportRowKind::Footer;
        const TcxGridDataSummary& summary = m_view->DataController()->Summary();
        for (const TcxGridColumn* c : columns) {
            result.Texts << (summary.FooterText ? summary.FooterText(c->ModelColumn()) : QString());
            result.Values << (summary.FooterValue ? rtl::VariantToQt(summary.FooterValue(c->ModelColumn()))
                                                  : QVariant());
        }
        return result;
    }
    // Negative rows, and rows past the footer, give an empty row.
    if (row < 0 || row > int(m_rows.size()))
        return result;
    const QModelIndex index = m_rows[std::size_t(row)];
    result.Level = m_levels[std::size_t(row)];
    const IcxGridRowMap* map = m_view->RowMap();
    if (map && map->IsGroupRow(index)) {
        result.Kind = gui::TExportRowKind::Group;
        // A group row's first text comes from its own column 0; the rest come from its siblings in
        // the visible columns after the first.
        result.Texts << index.data(Qt::DisplayRole).toString();
        for (std::size_t i = 1; i < columns.size(); ++i)
            result.Texts << index.siblingAtColumn(columns[i]->ModelColumn()).data(Qt::DisplayRole).toString();
        return result;
    }
    const int record = map ? map->SourceRowOf(index) : -1;
    const auto* painter = static_cast<const TcxGridCellPainter*>(m_view->CellPainter());
    for (const TcxGridColumn* c : columns) {
        // Data rows read texts and values through the source record, not through the display
        // index.
        const QModelIndex source = m_view->TableModel()->index(record, c->ModelColumn());
        result.Texts << (painter ? painter->CellText(source) : source.data().toString());
        result.Values << rtl::VariantToQt(m_view->DataController()->Values(record, c->ModelColumn()));
    }
    return result;
}

QFont GridCellFont(const TcxGridDBTableView& view, const TcxGridColumn* column)
{
    // Uses the column's content style font when it has one, else the site's font.
    const gui::TcxStyle* content = column ? column->Styles().Content : nullptr;
    return content && content->HasFont ? content->Font : view.Site()->font();
}

int GridCellPadding(const TcxGridDBTableView& view, const TcxGridColumn* column)
{
    const QTableView* site = view.Site();
    // The item view's text margins on both sides, and the focus frame.
    const int cellMargin =
        2 * (site->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, site) + 1) + 4;
    const bool button = view.OptionsView().ShowEditButtons != gsebNever && column && column->Properties() &&
                        TcxEditDelegate::HasEditButton(column->Properties()->Kind());
    return cellMargin + (button ? 18 : 0);
}

int GridCellTextWidth(const TcxGridDBTableView& view, const TcxGridColumn* column, const QString& text)
{
    // Shapes the whole text, unlike the estimate ContentWidth starts from.
    return QFontMetrics(GridCellFont(view, column)).horizontalAdvance(text) + GridCellPadding(view, column);
}
