/*
 * Builds a pivot table widget from field objects bound to data-table columns: each field sits in
 * one of four areas at an area index, and every field change goes through the grid. Unless an
 * update lock defers it, the grid then feeds the engine again, recalculates the model and refills
 * the area bars. Each bar shows a draggable button per visible field; dropping one on a bar moves
 * the field there, deferred past the drag loop because the move deletes the dragged button. The
 * grid also serves export rows and columns, with row headers flattened into leading columns, and
 * applies style sheets to its table, headers and total cells.
 */
#include "platform/widgets/pivotgrid/PivotGrid.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/look/ViewStyles.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using grid::TPivotArea;

namespace {

// Recalculate walks areas in this order, so the engine gets row fields before column, filter and
// data fields; m_bars is indexed by the area's numeric value, so these values must lie in 0..3.
constexpr TPivotArea kAreas[] = {TPivotArea::faRow, TPivotArea::faColumn, TPivotArea::faFilter,
                                 TPivotArea::faData};

QString AreaPrompt(TPivotArea area)
{
    switch (area) {
    case TPivotArea::faFilter:
        return QStringLiteral("筛选字段拖放到此处");
    case TPivotArea::faRow:
        return QStringLiteral("行字段拖放到此处");
    case TPivotArea::faColumn:
        return QStringLiteral("列字段拖放到此处");
    case TPivotArea::faData:
        return QStringLiteral("数据字段拖放到此处");
    }
    return {};
}

// Case-insensitive match by name; -1 for no table or no match, which Recalculate uses to skip
// fields whose column is gone.
int FieldIndex(const da::TDADataTable* table, const QString& name)
{
    if (!table)
        return -1;
    for (int i = 0; i < table->FieldCount(); ++i)
        if (table->Fields(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A drop during one of our own drags waits until the drag's loop is over: the move
// rebuilds the bars, and the dragged button must outlive its drag.
bool g_dragging = false;
// Holds one action only; a second deferred drop during the same drag replaces the first.
std::function<void()> g_dropAfterDrag;

void RunAfterEvent(QObject* context, std::function<void()> action)
{
    // During a drag the action waits for mouseMoveEvent to queue it when exec returns; otherwise
    // it is queued on the context at once, runs after the current event and is dropped if the
    // context is destroyed first.
    if (g_dragging)
        g_dropAfterDrag = std::move(action);
    else
        QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

} // namespace

// ----- fields

void TcxDBPivotGridField::SetFieldName(const QString& name)
{
    m_fieldName = name;
    // Every setter except SetFilterValues passes true, but Changed ignores the flag, so both kinds
    // recalculate in full.
    m_grid->Changed(true);
}

void TcxDBPivotGridField::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_grid->Changed(true);
}

QString TcxDBPivotGridField::DisplayText() const
{
    // Caption first, then the column's display label, then the raw field name when no column
    // matches.
    if (!m_caption.isEmpty())
        return m_caption;
    const da::TDADataTable* t = m_grid->DataTable();
    const int i = FieldIndex(t, m_fieldName);
    return i >= 0 ? t->Fields(i)->DisplayLabel() : m_fieldName;
}

void TcxDBPivotGridField::SetArea(TcxPivotGridFieldArea area)
{
    // A new area appends the field at its end, since the index passed is the target area's size
    // before the move; setting the same area does nothing and keeps the position.
    if (area != m_area)
        m_grid->MoveField(this, area, int(m_grid->FieldsInArea(area).size()));
}

void TcxDBPivotGridField::SetAreaIndex(int index)
{
    // Same area, new position; MoveField clamps the index and renumbers the area.
    m_grid->MoveField(this, m_area, index);
}

void TcxDBPivotGridField::SetSummaryType(TcxPivotGridSummaryType type)
{
    m_summary = type;
    m_grid->Changed(true);
}

void TcxDBPivotGridField::SetVisible(bool visible)
{
    m_visible = visible;
    m_grid->Changed(true);
}

void TcxDBPivotGridField::SetFilterValues(const QSet<QString>& values)
{
    m_filter = values;
    m_grid->Changed(false);
}

QStringList TcxDBPivotGridField::Values() const
{
    const da::TDADataTable* t = m_grid->DataTable();
    const int i = FieldIndex(t, m_fieldName);
    // Empty for a missing column or inactive table, so the filter popup then lists only its all
    // item.
    return i >= 0 && t->Active() ? grid::TPivotEngine::DistinctValues(*t, i) : QStringList();
}

int TcxDBPivotGridField::Index() const
{
    // Linear search by pointer; drag data and popup and bar lambdas keep this position instead of
    // the pointer, and it is -1 for a field no longer in the list.
    for (int i = 0; i < m_grid->FieldCount(); ++i)
        if (m_grid->Fields(i) == this)
            return i;
    return -1;
}

// ----- the grid

TcxDBPivotGrid::TcxDBPivotGrid(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Bars are indexed by area value; the layout below places them independently of kAreas order.
    m_bars.resize(4, nullptr);
    for (TPivotArea a : kAreas)
        m_bars[std::size_t(a)] = new TcxPivotGridAreaBar(this, a, this);
    // Filter bar on top; row bar beside the column and data bars; the cross table below.
    layout->addWidget(m_bars[std::size_t(TPivotArea::faFilter)]);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(1);
    middle->addWidget(m_bars[std::size_t(TPivotArea::faRow)], 1);
    middle->addWidget(m_bars[std::size_t(TPivotArea::faColumn)], 2);
    // Stretch 1:2:1 gives the column bar about half the row: on 800 pixels roughly 200, 400 and
    // 200.
    middle->addWidget(m_bars[std::size_t(TPivotArea::faData)], 1);
    layout->addLayout(middle);
    m_table = new QTableView(this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setItemDelegate(new TcxPivotGridCellDelegate(this));
    m_table->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    layout->addWidget(m_table, 1);
    // This first model has no source, so the table shows nothing until SetDataSource.
    m_model = new grid::TPivotTableModel(nullptr, this);
    m_table->setModel(m_model);
    // Palettes captured before any style sheet are the baseline ClearStyleAssignments restores.
    m_tablePalette = m_table->palette();
    m_horizontalPalette = m_table->horizontalHeader()->palette();
    m_verticalPalette = m_table->verticalHeader()->palette();
    FillAreaBars();
}

TcxDBPivotGrid::~TcxDBPivotGrid()
{
    // The table goes before the models it shows.
    delete m_table;
    m_table = nullptr;
}

da::TDADataTable* TcxDBPivotGrid::DataTable() const
{
    return m_dataSource ? m_dataSource->DataTable() : nullptr;
}

void TcxDBPivotGrid::SetDataSource(da::TDADataSource* source)
{
    // Returns early only when the source is unchanged and a table model exists, so setting nullptr
    // again still rebuilds.
    if (m_dataSource == source && m_tableModel)
        return;
    m_dataSource = source;
    // Totals options live in the pivot model, so they are carried over to the replacement.
    const grid::TPivotTotalsOptions totals = m_model->TotalsOptions();
    auto tableModel = source ? std::make_unique<da::TDATableModel>(source) : nullptr;
    auto* model = new grid::TPivotTableModel(tableModel.get(), this);
    model->SetTotalsOptions(totals);
    // The table switches models before the old one is deleted, and the old table model is released
    // only after that, once the pivot model reading it is gone.
    m_table->setModel(model);
    delete m_model;
    m_model = model;
    m_tableModel = std::move(tableModel);
    Changed(true);
}

void TcxDBPivotGrid::BeginUpdate()
{
    ++m_updateCount;
}

void TcxDBPivotGrid::EndUpdate()
{
    // An unmatched EndUpdate is ignored; only the outermost call recalculates, and only if a
    // change arrived meanwhile. Begin, Begin, End leaves the count at 1 and does nothing.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    if (m_pending)
        Recalculate();
}

TcxDBPivotGridField* TcxDBPivotGrid::CreateField()
{
    auto field = std::make_unique<TcxDBPivotGridField>(this);
    // The area index is the filter area's current size, placing the new field last there.
    field->m_areaIndex = int(FieldsInArea(TPivotArea::faFilter).size());
    m_fields.push_back(std::move(field));
    Changed(true);
    return m_fields.back().get();
}

void TcxDBPivotGrid::CreateAllFields()
{
    const da::TDADataTable* t = DataTable();
    if (!t)
        return;
    // The lock makes this loop recalculate once at the end rather than once per column.
    BeginUpdate();
    for (int i = 0; i < t->FieldCount(); ++i) {
        TcxDBPivotGridField* f = CreateField();
        // Members are set directly, so no Changed call comes per field.
        f->m_fieldName = t->Fields(i)->Name();
        f->m_visible = t->Fields(i)->Visible();
    }
    EndUpdate();
}

TcxDBPivotGridField* TcxDBPivotGrid::FieldByName(const QString& fieldName) const
{
    for (const auto& f : m_fields)
        if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

void TcxDBPivotGrid::DeleteAllFields()
{
    m_fields.clear();
    Changed(true);
}

std::vector<TcxDBPivotGridField*> TcxDBPivotGrid::FieldsInArea(TcxPivotGridFieldArea area) const
{
    std::vector<TcxDBPivotGridField*> out;
    for (const auto& f : m_fields)
        if (f->m_area == area)
            out.push_back(f.get());
    // stable_sort keeps creation order among equal area indexes.
    std::stable_sort(out.begin(), out.end(), [](const TcxDBPivotGridField* a, const TcxDBPivotGridField* b) {
        return a->m_areaIndex < b->m_areaIndex;
    });
    return out;
}

void TcxDBPivotGrid::MoveField(TcxDBPivotGridField* field, TcxPivotGridFieldArea area, int areaIndex)
{
    if (!field)
        return;
    const TPivotArea from = field->m_area;
    std::vector<TcxDBPivotGridField*> target = FieldsInArea(area);
    // Removing the field first makes the index count positions among the others. Moving the first
    // of row fields A, B, C to index 2: target becomes B, C, the index stays 2, the result B, C, A
    // is numbered 0, 1, 2.
    std::erase(target, field);
    areaIndex = std::clamp(areaIndex, 0, int(target.size()));
    target.insert(target.begin() + areaIndex, field);
    field->m_area = area;
    for (int i = 0; i < int(target.size()); ++i)
        target[std::size_t(i)]->m_areaIndex = i;
    // The old area is renumbered to close the gap; within one area the loop above already covers
    // it.
    if (from != area) {
        const std::vector<TcxDBPivotGridField*> rest = FieldsInArea(from);
        for (int i = 0; i < int(rest.size()); ++i)
            rest[std::size_t(i)]->m_areaIndex = i;
    }
    Changed(true);
}

void TcxDBPivotGrid::Changed(bool /*relayout*/)
{
    // While locked only a flag is set; EndUpdate runs the deferred recalculation.
    if (IsUpdateLocked()) {
        m_pending = true;
        return;
    }
    Recalculate();
}

void TcxDBPivotGrid::Recalculate()
{
    m_pending = false;
    const da::TDADataTable* t = DataTable();
    std::vector<grid::TPivotField> fields;
    grid::TPivotEngine& engine = m_model->Engine();
    // Filters are rebuilt from scratch each time, so a field whose filter was cleared stops
    // filtering.
    engine.ClearFilters();
    for (TPivotArea a : kAreas)
        for (const TcxDBPivotGridField* f : FieldsInArea(a)) {
            const int column = FieldIndex(t, f->FieldName());
            // Fields without a matching column, as when there is no data table, are left out of
            // the engine but still get buttons.
            if (column < 0)
                continue;
            fields.push_back({column, a, f->SummaryType(), f->Visible(), f->DisplayText()});
            // Hidden fields add no filter, and an empty set means no filter.
            if (f->Visible() && !f->FilterValues().isEmpty())
                engine.SetFilterValues(column, f->FilterValues());
        }
    engine.SetFields(std::move(fields));
    m_model->Recalculate();
    // Bars are refilled after the model so buttons and filter arrows show the new field state.
    FillAreaBars();
    m_table->resizeColumnsToContents();
}

TcxPivotGridAreaBar* TcxDBPivotGrid::AreaBar(TcxPivotGridFieldArea area) const
{
    return m_bars[std::size_t(area)];
}

void TcxDBPivotGrid::FillAreaBars()
{
    for (TPivotArea a : kAreas) {
        std::vector<TcxDBPivotGridField*> shown = FieldsInArea(a);
        // Hidden fields keep their area and index but get no button.
        std::erase_if(shown, [](const TcxDBPivotGridField* f) { return !f->Visible(); });
        m_bars[std::size_t(a)]->Fill(shown);
    }
}

QWidget* TcxDBPivotGrid::ShowFilterPopup(TcxDBPivotGridField* field)
{
    auto* popup = new QFrame(this, Qt::Popup);
    // The popup deletes itself on close, whether by OK, Cancel or a click outside.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    auto* list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("values"));
    auto* all = new QListWidgetItem(QStringLiteral("(全部)"), list);
    const QSet<QString> shown = field->FilterValues();
    // An empty filter lets every value pass, so everything starts ticked.
    all->setCheckState(shown.isEmpty() ? Qt::Checked : Qt::Unchecked);
    for (const QString& v : field->Values()) {
        auto* item = new QListWidgetItem(v.isEmpty() ? QStringLiteral("(空白)") : v, list);
        // The real value sits in UserRole because the shown text replaces an empty value with a
        // placeholder.
        item->setData(Qt::UserRole, v);
        item->setCheckState(shown.isEmpty() || shown.contains(v) ? Qt::Checked : Qt::Unchecked);
    }
    // "(全部)" ticks or clears every value.
    connect(list, &QListWidget::itemChanged, popup, [list, all](QListWidgetItem* item) {
        if (item != all)
            return;
        // Signals are blocked while ticking rows from 1 on (row 0 is the all item), so this
        // handler is not re-entered for each row.
        const QSignalBlocker block(list);
        for (int i = 1; i < list->count(); ++i)
            list->item(i)->setCheckState(all->checkState());
    });
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), popup);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), popup);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The grid is guarded and the field kept by position, so an OK that comes after the grid is
    // destroyed touches nothing.
    QPointer<TcxDBPivotGrid> self(this);
    const int fieldIndex = field->Index();
    connect(ok, &QPushButton::clicked, popup, [self, popup, list, fieldIndex] {
        QSet<QString> values;
        bool every = true;
        for (int i = 1; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                values.insert(list->item(i)->data(Qt::UserRole).toString());
            else
                every = false;
        }
        // Everything ticked is no filter; nothing ticked keeps nothing (a value no record has).
        if (every)
            values.clear();
        else if (values.isEmpty())
            values.insert(QStringLiteral("\x01"));
        if (self && fieldIndex >= 0 && fieldIndex < self->FieldCount())
            self->Fields(fieldIndex)->SetFilterValues(values);
        popup->close();
    });
    connect(cancel, &QPushButton::clicked, popup, &QWidget::close);
    popup->adjustSize();
    popup->show();
    return popup;
}

int TcxDBPivotGrid::RowHeaderColumns() const
{
    // At least one header column even with no row fields, matching the single row text Row exports
    // then.
    return std::max<int>(1, int(m_model->Engine().RowFields().size()));
}

QString TcxDBPivotGrid::Caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    const da::TDADataTable* t = DataTable();
    return t && !t->LogicalName().isEmpty() ? t->LogicalName() : QStringLiteral("数据透视");
}

int TcxDBPivotGrid::ColumnCount() const
{
    // An empty pivot exports no columns at all, not even the header column.
    return m_model->columnCount() == 0 ? 0 : RowHeaderColumns() + m_model->columnCount();
}

gui::TExportColumn TcxDBPivotGrid::Column(int column) const
{
    gui::TExportColumn out;
    const int h = RowHeaderColumns();
    if (column < h) {
        const auto& rows = m_model->Engine().RowFields();
        out.Caption = column < int(rows.size()) ? rows[std::size_t(column)].caption : QString();
        // The vertical header's width is split evenly among header columns with a floor of 60: a
        // 300 pixel header gives 150 each for 2 row fields, 60 each for 5.
        out.Width = std::max(60, m_table->verticalHeader()->width() / h);
        out.Alignment = Qt::AlignLeft;
    } else {
        // Export column c maps to model column c - h; with h = 2, export column 3 is model column
        // 1.
        out.Caption = m_model->headerData(column - h, Qt::Horizontal).toString();
        out.Width = m_table->columnWidth(column - h);
        out.Alignment = Qt::AlignRight;
    }
    return out;
}

int TcxDBPivotGrid::RowCount() const
{
    return m_model->columnCount() == 0 ? 0 : m_model->rowCount();
}

gui::TExportRow TcxDBPivotGrid::Row(int row) const
{
    gui::TExportRow out;
    const bool grand =
        m_model->headerData(row, Qt::Vertical, grid::TPivotTableModel::IsGrandTotalRole).toBool();
    const int level = m_model->headerData(row, Qt::Vertical, grid::TPivotTableModel::LineLevelRole).toInt();
    const int levels = int(m_model->Engine().RowFields().size());
    // Grand total rows become footers; a line whose level is below the row field count is a
    // subtotal at that level, e.g. level 1 with 2 row fields; the rest keep the default kind.
    if (grand)
        out.Kind = gui::TExportRowKind::Footer;
    else if (level < levels) {
        out.Kind = gui::TExportRowKind::GroupSummary;
        out.Level = level;
    }
    // Header cells get the same string in Texts and Values, so they always export as text.
    if (levels == 0) {
        out.Texts << m_model->RowLineText(row);
        out.Values << out.Texts.back();
    } else {
        for (int h = 0; h < levels; ++h) {
            out.Texts << m_model->RowLineText(row, h);
            out.Values << out.Texts.back();
        }
    }
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QModelIndex i = m_model->index(row, c);
        out.Texts << m_model->data(i).toString();
        // Display text goes to Texts and EditRole data to Values, so exported numbers can stay
        // numeric.
        out.Values << m_model->data(i, Qt::EditRole);
    }
    return out;
}

void TcxDBPivotGrid::ClearStyleAssignments()
{
    // Restores the constructor's baseline palettes and forgets the total colour.
    m_table->setPalette(m_tablePalette);
    m_table->horizontalHeader()->setPalette(m_horizontalPalette);
    m_table->verticalHeader()->setPalette(m_verticalPalette);
    m_totalColor = QColor();
    m_table->viewport()->update();
}

void TcxDBPivotGrid::ApplyStyleSheet(const gui::TcxStyleSheet* sheet)
{
    m_sheet = sheet;
    // Clearing first resets the total colour, so one left by a previous sheet does not linger when
    // the new one has no Total style.
    ClearStyleAssignments();
    if (!sheet)
        return;
    using gui::TcxStyleElement;
    QPalette palette = m_tablePalette;
    ApplyStyleToPalette(palette, sheet->Style(TcxStyleElement::Content), QPalette::Base, QPalette::Text);
    ApplyStyleToPalette(palette, sheet->Style(TcxStyleElement::Background), QPalette::Window,
                        QPalette::WindowText);
    ApplyStyleToPalette(palette, sheet->Style(TcxStyleElement::Selection), QPalette::Highlight,
                        QPalette::HighlightedText);
    m_table->setPalette(palette);
    QPalette columns = m_horizontalPalette;
    ApplyStyleToPalette(columns, sheet->Style(TcxStyleElement::ColumnHeader), QPalette::Button,
                        QPalette::ButtonText);
    m_table->horizontalHeader()->setPalette(columns);
    QPalette rows = m_verticalPalette;
    ApplyStyleToPalette(rows, sheet->Style(TcxStyleElement::RowHeader), QPalette::Button,
                        QPalette::ButtonText);
    m_table->verticalHeader()->setPalette(rows);
    if (const gui::TcxStyle* total = sheet->Style(TcxStyleElement::Total))
        m_totalColor = total->Color;
    m_table->viewport()->update();
}

// ----- area bars and field buttons

TcxPivotGridAreaBar::TcxPivotGridAreaBar(TcxDBPivotGrid* grid, TcxPivotGridFieldArea area, QWidget* parent)
    : QFrame(parent), m_grid(grid), m_area(area)
{
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    setMinimumHeight(26);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    m_prompt = new QLabel(AreaPrompt(area), this);
    // Disabled so the prompt draws greyed; Fill shows it only while the bar is empty.
    m_prompt->setEnabled(false);
    layout->addWidget(m_prompt);
    layout->addStretch(1);
}

// Drag payload format: the field's position in the grid as decimal text.
QString TcxPivotGridAreaBar::MimeType()
{
    return QStringLiteral("application/x-ozy-pivot-field");
}

void TcxPivotGridAreaBar::Fill(const std::vector<TcxDBPivotGridField*>& fields)
{
    // Holders are deleted and rebuilt on every fill, so no button survives a refill, which is why
    // a move during a drag must wait.
    for (QWidget* w : m_buttons)
        delete w;
    m_buttons.clear();
    auto* box = static_cast<QHBoxLayout*>(layout());
    for (TcxDBPivotGridField* f : fields) {
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new TcxPivotGridFieldButton(f, holder));
        if (m_area != TcxPivotGridFieldArea::faData) {
            auto* arrow = new QToolButton(holder);
            arrow->setArrowType(Qt::DownArrow);
            arrow->setToolTip(QStringLiteral("筛选"));
            // A flat arrow means no filter; a raised one marks a filtered field.
            arrow->setAutoRaise(!f->FilterValues().isEmpty() ? false : true);
            const int index = f->Index();
            // Captures the field position, not the pointer, and checks it against the current
            // count when clicked.
            connect(arrow, &QToolButton::clicked, this, [this, index] {
                if (index >= 0 && index < m_grid->FieldCount())
                    m_grid->ShowFilterPopup(m_grid->Fields(index));
            });
            row->addWidget(arrow);
        }
        // Inserted after earlier buttons and before the prompt and stretch, so buttons keep field
        // order at the bar's left.
        box->insertWidget(int(m_buttons.size()), holder);
        m_buttons.push_back(holder);
    }
    m_prompt->setVisible(fields.empty());
}

QStringList TcxPivotGridAreaBar::ButtonTexts() const
{
    QStringList out;
    for (QWidget* w : m_buttons)
        if (auto* b = w->findChild<TcxPivotGridFieldButton*>())
            out << b->text();
    return out;
}

int TcxPivotGridAreaBar::IndexAt(int x) const
{
    // Counts buttons whose centre lies left of x: with centres at 40 and 120, x = 80 gives 1, a
    // drop between them.
    int index = 0;
    for (QWidget* w : m_buttons)
        if (w->geometry().center().x() < x)
            ++index;
    return index;
}

void TcxPivotGridAreaBar::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(MimeType()))
        event->acceptProposedAction();
}

void TcxPivotGridAreaBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(MimeType()))
        event->acceptProposedAction();
}

void TcxPivotGridAreaBar::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(MimeType()))
        return;
    bool ok = false;
    const int index = event->mimeData()->data(MimeType()).toInt(&ok);
    // The payload must parse and name an existing field, or the drop is ignored.
    if (!ok || index < 0 || index >= m_grid->FieldCount())
        return;
    event->acceptProposedAction();
    // A field at slot 0 of this bar dropped past the second button gives at = 2 and target 1,
    // since the rest shift left once it leaves.
    const int at = IndexAt(event->position().toPoint().x());
    TcxDBPivotGridField* field = m_grid->Fields(index);
    // Dropped behind its own place in the same area: the positions after it shift by one.
    const int target = field->Area() == m_area && field->AreaIndex() < at ? at - 1 : at;
    // The bar's buttons are rebuilt by the move; do it after this event.
    QPointer<TcxDBPivotGrid> grid(m_grid);
    const TcxPivotGridFieldArea area = m_area;
    // Captures a guarded grid and the field's position, checked again when the action finally
    // runs.
    RunAfterEvent(m_grid, [grid, index, area, target] {
        if (grid && index < grid->FieldCount())
            grid->MoveField(grid->Fields(index), area, target);
    });
}

TcxPivotGridFieldButton::TcxPivotGridFieldButton(TcxDBPivotGridField* field, QWidget* parent)
    : QToolButton(parent), m_field(field)
{
    setText(field->DisplayText());
    setToolTip(QStringLiteral("拖动到其他区域"));
}

void TcxPivotGridFieldButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    QToolButton::mousePressEvent(event);
}

void TcxPivotGridFieldButton::mouseMoveEvent(QMouseEvent* event)
{
    // Moves shorter than the platform drag distance stay ordinary button moves.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        QToolButton::mouseMoveEvent(event);
        return;
    }
    // Clears the pressed look so the button doesn't stay drawn down after the drag.
    setDown(false);
    auto* mime = new QMimeData;
    mime->setData(TcxPivotGridAreaBar::MimeType(), QByteArray::number(m_field->Index()));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // exec runs its own event loop; while the flag is set, drops park their action in
    // g_dropAfterDrag instead of queueing it.
    g_dragging = true;
    drag->exec(Qt::MoveAction);
    g_dragging = false;
    if (g_dropAfterDrag) {
        // Queued rather than run here, so the move and the bar refill it causes happen after this
        // handler has returned.
        QMetaObject::invokeMethod(parentWidget(), std::move(g_dropAfterDrag), Qt::QueuedConnection);
        g_dropAfterDrag = nullptr;
    }
}

TcxPivotGridCellDelegate::TcxPivotGridCellDelegate(TcxDBPivotGrid* grid)
    : QStyledItemDelegate(grid), m_grid(grid)
{
}

void TcxPivotGridCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Non-total cells keep the default look.
    if (!index.data(grid::TPivotTableModel::IsTotalRole).toBool())
        return;
    if (m_grid->TotalColor().isValid())
        option->backgroundBrush = m_grid->TotalColor();
    if (index.data(grid::TPivotTableModel::IsGrandTotalRole).toBool())
        option->font.setBold(true);
}
