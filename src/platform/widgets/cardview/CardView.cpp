/*
 * Shows each record of a data table as a card whose lines are the view's rows: data rows each show
 * one field, and category rows head foldable groups. TcxCardArea is the scrolling surface; it
 * passes paint, resize, mouse, key and wheel events to the view. Changes only set m_layoutDirty
 * and m_valuesDirty, and EnsureLayout rebuilds m_places, the cards that fit on screen starting at
 * m_topCard. m_shown lists the model rows the filter accepts, and m_shownIndex maps each model row
 * back to its shown position, or -1. Focus follows the table's current record, selection is kept
 * as bookmarks, and editing uses the delegate's editor inside the viewport.
 */
#include "platform/widgets/cardview/CardView.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/DBGroupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <algorithm>

// The scrolling surface the cards are painted on; everything it sees goes to the view.
class TcxCardArea : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // The area is a child of the view and takes strong focus. The viewport passes focus on to it,
    // so key events reach keyPressEvent below.
    explicit TcxCardArea(TcxGridDBCardView* view) : QAbstractScrollArea(view), m_view(view)
    {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setFocusProxy(this);
        SetDirection(TcxCardLayoutDirection::ldHorizontal);
        // A scroll bar's value is the index of the first shown card. A value that already matches
        // the top card is ignored.
        auto scrolled = [this](int value) {
            if (value != m_view->m_topCard)
                m_view->SetTopCard(value);
        };
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    }
    // The scroll bar that runs along the lines of cards; the other one stays off.
    void SetDirection(TcxCardLayoutDirection direction)
    {
        const bool horizontal = direction == TcxCardLayoutDirection::ldHorizontal;
        // Horizontal layout fills columns downwards and adds columns to the right, so only the
        // horizontal bar scrolls. Vertical layout is the mirror case.
        setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    QScrollBar* CardScrollBar() const
    {
        // Reads the view's current direction, so it always returns the bar SetDirection left on.
        return m_view->m_layoutDirection == TcxCardLayoutDirection::ldHorizontal ? horizontalScrollBar()
                                                                                 : verticalScrollBar();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        // Only the damaged rectangle is passed on; Paint uses it to skip cards outside it.
        m_view->Paint(painter, event->rect());
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // A new viewport size changes how many cards fit. UpdateScrollBar lays them out again
        // through EnsureLayout before it sets the page and step.
        m_view->m_layoutDirty = true;
        m_view->UpdateScrollBar();
    }
    void mousePressEvent(QMouseEvent* event) override { m_view->AreaMousePress(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { m_view->AreaDoubleClick(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_view->AreaMouseRelease(event); }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys the view does not take fall back to the scroll area's own handling.
        if (!m_view->AreaKeyPress(event))
            QAbstractScrollArea::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override { m_view->AreaWheel(event); }

private:
    TcxGridDBCardView* m_view;
};

// ---- Rows ---------------------------------------------------------------------------------

int TcxGridDBCardViewRow::Index() const
{
    // A linear search through the view's rows; -1 when the row is not in the view.
    return m_view->IndexOfRow(this);
}

void TcxGridDBCardViewRow::SetFieldName(const QString& name)
{
    m_fieldName = name;
    // The field decides the row's column, so the delegate's per-column properties must be sent
    // again.
    m_view->RowsChanged();
}

QString TcxGridDBCardViewRow::Caption() const
{
    // A category shows only its own caption, even an empty one. A data row without a caption shows
    // the field's display label, or the bare field name when there is no table or no such field.
    if (!m_caption.isEmpty() || m_kind == TcxCardRowKind::rkCategory)
        return m_caption;
    const da::TDADataTable* table = m_view->DataTable();
    const da::TDAField* field = table ? table->FindField(m_fieldName) : nullptr;
    return field ? field->DisplayLabel() : m_fieldName;
}

void TcxGridDBCardViewRow::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_view->LayoutChanged();
}

void TcxGridDBCardViewRow::SetWidth(int width)
{
    // Negative widths become 0, and 0 means the row has no fixed width and shares the free room in
    // share() below.
    m_width = std::max(0, width);
    m_view->LayoutChanged();
}

void TcxGridDBCardViewRow::SetVisible(bool visible)
{
    m_visible = visible;
    m_view->LayoutChanged();
}

void TcxGridDBCardViewRow::SetKind(TcxCardRowKind kind)
{
    m_kind = kind;
    // Category rows lose editing, focusing and filtering. Setting the kind back to data does not
    // turn them on again.
    if (kind == TcxCardRowKind::rkCategory) {
        // A heading: nothing to edit, focus or search.
        m_options.Editing = false;
        m_options.Focusing = false;
        m_options.Filtering = false;
    }
    // Column() depends on the kind, so the delegate's column properties are rebuilt as well.
    m_view->RowsChanged();
}

void TcxGridDBCardViewRow::SetExpanded(bool expanded)
{
    m_expanded = expanded;
    m_view->LayoutChanged();
}

void TcxGridDBCardViewRow::SetProperties(std::unique_ptr<TcxCustomEditProperties> properties)
{
    m_properties = std::move(properties);
    // The row owns the properties; the delegate later gets its own clone through RowsChanged.
    PropertiesChanged();
}

void TcxGridDBCardViewRow::PropertiesChanged()
{
    m_view->RowsChanged();
}

int TcxGridDBCardViewRow::Column() const
{
    // -1 means the row shows no value: a category, no table, or an unknown field. Callers skip
    // such rows.
    if (m_kind == TcxCardRowKind::rkCategory)
        return -1;
    const da::TDADataTable* table = m_view->DataTable();
    const da::TDAField* field = table ? table->FindField(m_fieldName) : nullptr;
    return field ? field->Index() : -1;
}

// ---- View ---------------------------------------------------------------------------------

TcxGridDBCardView::TcxGridDBCardView(QWidget* parent)
    : TcxCustomGridView(parent), m_area(new TcxCardArea(this))
{
    // Zero margins let the scroll area fill the whole view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    setFocusProxy(m_area);
    // A change to the decoration chain only needs a repaint, not a new layout.
    CellDecorations().OnChanged = [this] { m_area->viewport()->update(); };
}

TcxGridDBCardView::~TcxGridDBCardView()
{
    // The editor is a child of the viewport; it goes before the model it edits.
    delete m_editor;
}

QAbstractScrollArea* TcxGridDBCardView::Site() const
{
    return m_area;
}

QWidget* TcxGridDBCardView::Viewport() const
{
    return m_area->viewport();
}

TcxGridDBCardViewRow* TcxGridDBCardView::CreateRow()
{
    // Same as InsertRow at the end.
    return InsertRow(RowCount());
}

TcxGridDBCardViewRow* TcxGridDBCardView::InsertRow(int index)
{
    // Out-of-range indexes are clamped: with 3 rows, InsertRow(-5) inserts at the front and
    // InsertRow(99) appends.
    index = std::clamp(index, 0, RowCount());
    auto row = std::make_unique<TcxGridDBCardViewRow>(this);
    // The pointer is taken before the unique_ptr is moved into m_rows, which then owns the row.
    TcxGridDBCardViewRow* raw = row.get();
    m_rows.insert(m_rows.begin() + index, std::move(row));
    RowsChanged();
    return raw;
}

TcxGridDBCardViewRow* TcxGridDBCardView::RowByFieldName(const QString& fieldName) const
{
    // Only data rows match, case-insensitively; the first match wins.
    for (const auto& row : m_rows)
        if (row->Kind() == TcxCardRowKind::rkData &&
            row->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return row.get();
    return nullptr;
}

int TcxGridDBCardView::IndexOfRow(const TcxGridDBCardViewRow* row) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == row)
            return int(i);
    return -1;
}

void TcxGridDBCardView::MoveRow(int from, int to)
{
    // An out-of-range source or a move onto itself does nothing. The target is clamped against the
    // count before the erase: with A B C D, MoveRow(0, 10) gives to = 3 and then B C D A.
    if (from < 0 || from >= RowCount() || from == to)
        return;
    to = std::clamp(to, 0, RowCount() - 1);
    auto row = std::move(m_rows[std::size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(row));
    // Only a focused row that is the moved one follows it to its new index.
    if (m_focusedRow == from)
        m_focusedRow = to;
    RowsChanged();
}

void TcxGridDBCardView::ClearRows()
{
    // The editor is dropped without posting, since its row may be one of those removed.
    HideEditor(false);
    m_rows.clear();
    m_focusedRow = -1;
    RowsChanged();
}

void TcxGridDBCardView::RowsChanged()
{
    // Every field's column is cleared first, so a column whose row lost its properties or moved to
    // another field loses them too. When two rows show the same column, the later row's clone
    // wins.
    if (m_delegate) {
        // The delegate paints and edits each field's cells with its row's settings.
        if (const da::TDADataTable* table = DataTable())
            for (int c = 0; c < table->FieldCount(); ++c)
                m_delegate->SetColumnProperties(c, nullptr);
        for (const auto& row : m_rows)
            if (row->Properties() && row->Column() >= 0)
                m_delegate->SetColumnProperties(row->Column(), row->Properties()->Clone());
    }
    LayoutChanged();
}

void TcxGridDBCardView::LayoutChanged()
{
    // Both caches are only marked here; DoLayout and MeasureValues rebuild them when a layout is
    // next needed.
    m_layoutDirty = true;
    m_valuesDirty = true;
    // While updates are locked, only the flags change; UpdateEnded catches up.
    if (IsUpdateLocked())
        return;
    // The edit-button option lives in the delegate, so it is passed on at every layout change.
    if (m_delegate)
        m_delegate->SetShowEditButtons(m_optionsView.ShowEditButtons);
    UpdateScrollBar();
    m_area->viewport()->update();
}

void TcxGridDBCardView::SetRowLayout(TcxCardRowLayout layout)
{
    m_rowLayout = layout;
    LayoutChanged();
}

void TcxGridDBCardView::SetLayoutDirection(TcxCardLayoutDirection direction)
{
    // Setting the same direction again skips the scroll bar policy change and the layout.
    if (direction == m_layoutDirection)
        return;
    m_layoutDirection = direction;
    m_area->SetDirection(direction);
    LayoutChanged();
}

void TcxGridDBCardView::SetBackgroundBitmap(const QPixmap& picture)
{
    // A background change is a repaint only; card places do not depend on it.
    m_background = picture;
    m_area->viewport()->update();
}

void TcxGridDBCardView::UpdateEnded()
{
    // Redoes what a locked update skipped: the shown list first, then the delegate properties and
    // the layout.
    RebuildShown();
    RowsChanged();
}

void TcxGridDBCardView::DataSourceChanged()
{
    // The old editor is dropped without posting, and the delegate goes before the model it was
    // made with. Selection, focus and scroll position start afresh.
    HideEditor(false);
    m_delegate.reset();
    m_model.reset();
    m_selection.Clear();
    m_focusedRecord = -1;
    m_topCard = 0;
    if (DataSource()) {
        // Connections to an old model end when that model is destroyed, so only the new one feeds
        // the view.
        m_model = std::make_unique<da::TDATableModel>(DataSource());
        m_delegate = std::make_unique<TcxEditDelegate>(DataSource(), m_model.get());
        // Structural model changes can add, drop or reorder records, so the shown list is rebuilt
        // before the layout.
        auto reshow = [this] {
            RebuildShown();
            LayoutChanged();
        };
        connect(m_model.get(), &QAbstractItemModel::modelReset, this, reshow);
        connect(m_model.get(), &QAbstractItemModel::layoutChanged, this, reshow);
        connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, reshow);
        connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, reshow);
        // A changed value can make the filter accept or reject the record, so the shown list is
        // rebuilt only while a filter is active; widths and auto heights always need a new layout.
        connect(m_model.get(), &QAbstractItemModel::dataChanged, this, [this] {
            // Cell auto height may change a card's height.
            if (m_filter.Active())
                RebuildShown();
            LayoutChanged();
        });
        connect(m_model.get(), &da::TDATableModel::currentRowChanged, this,
                &TcxGridDBCardView::CurrentRowChanged);
        connect(m_model.get(), &da::TDATableModel::stateChanged, this, &TcxGridDBCardView::StateChanged);
    }
    RebuildShown();
    RowsChanged();
    // m_focusedRecord was just set to -1, so any current row of 0 or more is taken over. Without a
    // model, -1 matches and nothing happens.
    CurrentRowChanged(m_model ? m_model->CurrentRow() : -1);
}

void TcxGridDBCardView::RebuildShown()
{
    // Both lists are rebuilt from the model rows. Example with 5 rows where the filter rejects
    // rows 1 and 3: m_shown = {0, 2, 4} and m_shownIndex = {0, -1, 1, -1, 2}.
    m_shown.clear();
    m_shownIndex.clear();
    const da::TDADataTable* table = DataTable();
    const int n = m_model ? m_model->rowCount() : 0;
    m_shownIndex.assign(std::size_t(n), -1);
    for (int r = 0; r < n; ++r) {
        // The filter is only asked about rows within the table's view count; a model row beyond it
        // is always shown.
        if (m_filter.Active() && table && r < table->ViewCount() && !m_filter.Accepts(*table, r))
            continue;
        m_shownIndex[std::size_t(r)] = int(m_shown.size());
        m_shown.push_back(r);
    }
    if (table)
        m_selection.Prune(*table);
    // The top card is kept in range: with 10 shown cards a top of 15 becomes 9, and with none it
    // becomes 0.
    m_topCard = std::clamp(m_topCard, 0, std::max(0, ShownCount() - 1));
    m_layoutDirty = true;
}

std::vector<int> TcxGridDBCardView::FilterColumns() const
{
    std::vector<int> columns;
    // Only data rows with filtering on and a real column give the filter columns to search.
    for (const auto& row : m_rows)
        if (row->Kind() == TcxCardRowKind::rkData && row->Options().Filtering && row->Column() >= 0)
            columns.push_back(row->Column());
    return columns;
}

void TcxGridDBCardView::SetRowFilter(const QString& text)
{
    // The filter is rebuilt with the current filter columns, so it has to be set again after rows
    // change to follow them.
    m_filter = grid::TGridRowFilter(text, FilterColumns());
    RebuildShown();
    LayoutChanged();
}

// ---- Layout -------------------------------------------------------------------------------

int TcxGridDBCardView::LineHeight() const
{
    // One line is the font height plus 6 pixels of padding.
    return m_area->fontMetrics().height() + 6;
}

std::vector<int> TcxGridDBCardView::DisplayedRows() const
{
    // Visible rows, without those a collapsed category folds away.
    std::vector<int> rows;
    // A collapsed, visible category folds the rows after it until the next category, which resets
    // the flag. A hidden category folds nothing. Example: [category collapsed, a, b, category
    // expanded, c] gives rows 0, 3 and 4.
    bool folded = false;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const TcxGridDBCardViewRow& row = *m_rows[i];
        if (row.Kind() == TcxCardRowKind::rkCategory) {
            folded = row.Visible() && !row.Expanded();
            if (row.Visible())
                rows.push_back(int(i));
            continue;
        }
        if (row.Visible() && !folded)
            rows.push_back(int(i));
    }
    return rows;
}

std::vector<std::vector<int>> TcxGridDBCardView::Layers() const
{
    // A row begins a layer when it says so, when layers are off, and around categories.
    std::vector<std::vector<int>> layers;
    int previous = -1;
    for (int r : DisplayedRows()) {
        const TcxGridDBCardViewRow& row = *m_rows[std::size_t(r)];
        const bool category = row.Kind() == TcxCardRowKind::rkCategory;
        // Example with LayeredRows on and rows a, b, c (BeginsLayer), category, d, none of the
        // others marked: a starts the first layer, b joins it, c starts its own, the category and
        // d each get a layer, giving {a, b}, {c}, {category}, {d}.
        const bool begins =
            layers.empty() || !m_optionsCustomize.LayeredRows || row.Position().BeginsLayer || category ||
            (previous >= 0 && m_rows[std::size_t(previous)]->Kind() == TcxCardRowKind::rkCategory);
        if (begins)
            layers.emplace_back();
        layers.back().push_back(r);
        previous = r;
    }
    return layers;
}

int TcxGridDBCardView::CaptionWidthOf(int r, bool shared) const
{
    const TcxGridDBCardViewRow& row = *m_rows[std::size_t(r)];
    // A row whose caption is hidden gives no room to a caption.
    if (!row.Options().ShowCaption)
        return 0;
    // A row alone in its layer always takes the full caption width option.
    if (!shared)
        return m_optionsView.CaptionWidth;
    // Beside other rows a caption takes only its text, leaving the room to the values.
    return std::min(m_optionsView.CaptionWidth, m_area->fontMetrics().horizontalAdvance(row.Caption()) + 8);
}

int TcxGridDBCardView::RowNeed(int r, bool shared) const
{
    const TcxGridDBCardViewRow& row = *m_rows[std::size_t(r)];
    // Categories need no width in the card-width sum.
    if (row.Kind() == TcxCardRowKind::rkCategory)
        return 0;
    // A fixed width stands as it is, with no caption added.
    if (row.Width() > 0)
        return row.Width();
    // Example: caption width 100 alone in its layer, no measured value and an average character of
    // 7 pixels gives 100 + max(0, 28) = 128.
    const int value = m_valueWidths.size() > std::size_t(r) ? m_valueWidths[std::size_t(r)] : 0;
    // A text keeps a few characters of room; numbers, amounts and dates their widest text.
    return CaptionWidthOf(r, shared) + std::max(value, 4 * m_area->fontMetrics().averageCharWidth());
}

void TcxGridDBCardView::MeasureValues() const
{
    // The flag is cleared first, and every row's width starts at 0, meaning not measured.
    m_valuesDirty = false;
    m_valueWidths.assign(m_rows.size(), 0);
    if (m_model && m_delegate && ShownCount() > 0) {
        // Every value of a short table; of a long one the first cards and those on screen.
        constexpr int kMeasured = 2000;
        std::vector<int> records;
        // The records measured are the first 2000 shown cards, plus up to 200 from the top card on
        // that lie past those 2000. With 5000 cards and the top at 3000, that is shown cards 0 to
        // 1999 and 3000 to 3199; with the top at 100, the second loop adds nothing.
        for (int i = 0; i < std::min(ShownCount(), kMeasured); ++i)
            records.push_back(m_shown[std::size_t(i)]);
        for (int i = std::max(kMeasured, m_topCard); i < std::min(ShownCount(), m_topCard + 200); ++i)
            records.push_back(m_shown[std::size_t(i)]);
        const QFontMetrics fm = m_area->fontMetrics();
        // The delegate's text margins, as it lays out a cell's text.
        const QWidget* viewport = m_area->viewport();
        // The margin doubles the style's focus frame margin plus one on each side, and adds 4.
        const int margin =
            2 * (viewport->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, viewport) + 1) + 4;
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            const TcxGridDBCardViewRow& row = *m_rows[r];
            const int column = row.Column();
            // Only data rows with a column whose editor shows whole values are measured; the
            // others keep 0 and count as text rows in share().
            if (row.Kind() != TcxCardRowKind::rkData || column < 0 ||
                !ShowsWholeValues(row.Properties(), m_model->FieldOfColumn(column)))
                continue;
            int widest = 0;
            for (int record : records)
                widest = std::max(widest,
                                  fm.horizontalAdvance(m_delegate->CellText(m_model->index(record, column))));
            // A column that is empty in every measured record stays 0, and is then treated as
            // text.
            m_valueWidths[r] = widest > 0 ? widest + margin : 0;
        }
    }
    // The card widens where its option leaves a number, an amount or a date too little room.
    int need = 0;
    const std::vector<std::vector<int>> layers = Layers();
    // Rows of a layer sit side by side, so the card needs the widest sum over all layers; a row
    // sharing its layer counts only its caption text.
    if (m_rowLayout == TcxCardRowLayout::rlHorizontal) {
        for (const auto& layer : layers) {
            int sum = 0;
            for (int r : layer)
                sum += RowNeed(r, layer.size() > 1);
            need = std::max(need, sum);
        }
    } else {
        // Layers side by side share the card equally: the widest layer sets every share.
        int count = 0, widest = 0;
        // flush closes a run of layers placed side by side. Example: 3 layers whose widest row
        // needs 150 ask for 450. A category ends the run.
        auto flush = [&] {
            need = std::max(need, count * widest);
            count = widest = 0;
        };
        for (const auto& layer : layers) {
            if (m_rows[std::size_t(layer.front())]->Kind() == TcxCardRowKind::rkCategory) {
                flush();
                continue;
            }
            ++count;
            for (int r : layer)
                widest = std::max(widest, RowNeed(r, false));
        }
        flush();
    }
    // Example: CardWidth 200, a need of 450 and a border of 1 give a layout width of 452. The
    // width never falls below 20.
    m_layoutWidth =
        std::max({20, m_optionsView.CardWidth, need + 2 * std::max(0, m_optionsView.CardBorderWidth)});
}

TcxGridDBCardView::TCardLayout TcxGridDBCardView::LayoutCard(int record) const
{
    TCardLayout card;
    // The card's inner width leaves the border on both sides, at least 20.
    const int inner = std::max(20, m_layoutWidth - 2 * m_optionsView.CardBorderWidth);
    const int lineHeight = LineHeight();
    const QFontMetrics fm = m_area->fontMetrics();

    const std::vector<std::vector<int>> layers = Layers();

    auto rowHeight = [&](int r, int width) {
        const TcxGridDBCardViewRow& row = *m_rows[std::size_t(r)];
        // A row is LineCount lines high, at least one.
        int h = std::max(1, row.Position().LineCount) * lineHeight;
        // With cell auto height, the text is word-wrapped in the value's width: the row width less
        // the full caption width option and 6, at least 10. Example: a line height of 22 and text
        // wrapping to 3 lines of 15 pixels give max(22, 51) = 51.
        if (m_optionsView.CellAutoHeight && row.Kind() == TcxCardRowKind::rkData && m_delegate && m_model &&
            row.Column() >= 0 && record >= 0) {
            const QString text = m_delegate->CellText(m_model->index(record, row.Column()));
            const int valueWidth =
                std::max(10, width - (row.Options().ShowCaption ? m_optionsView.CaptionWidth : 0) - 6);
            const QRect needed = fm.boundingRect(QRect(0, 0, valueWidth, 100000), Qt::TextWordWrap, text);
            h = std::max(h, needed.height() + 6);
        }
        return h;
    };
    auto place = [&](int r, const QRect& whole, bool shared) {
        const TcxGridDBCardViewRow& row = *m_rows[std::size_t(r)];
        TCellPlace cell;
        cell.row = r;
        cell.whole = whole;
        // A category gets an 11-pixel expand button, 3 pixels in and centred on its line; its
        // caption starts 18 pixels in.
        if (row.Kind() == TcxCardRowKind::rkCategory) {
            cell.button = QRect(whole.left() + 3, whole.top() + (lineHeight - 11) / 2, 11, 11);
            cell.caption = whole.adjusted(18, 0, 0, 0);
        } else {
            // A caption never takes more than half the cell, so the value keeps room.
            const int captionWidth = std::min(CaptionWidthOf(r, shared), whole.width() / 2);
            cell.caption = QRect(whole.left(), whole.top(), captionWidth, whole.height());
            cell.value =
                QRect(whole.left() + captionWidth, whole.top(), whole.width() - captionWidth, whole.height());
        }
        card.cells.push_back(cell);
    };
    // Widths across `width`: fixed rows keep theirs (scaled down when too wide); the others
    // first get what their numbers, amounts or dates need, then share what is left, the
    // rows of texts before the rows of values.
    auto share = [&](const std::vector<int>& rows, int width) {
        std::vector<int> widths(rows.size());
        const bool shared = rows.size() > 1;
        int fixed = 0, needed = 0, texts = 0, flexible = 0;
        for (int r : rows) {
            const int w = m_rows[std::size_t(r)]->Width();
            const bool value = m_valueWidths.size() > std::size_t(r) && m_valueWidths[std::size_t(r)] > 0;
            fixed += w;
            // flexible counts the rows without a fixed width, texts those of them with no measured
            // value; needed sums the room the measured rows ask for.
            flexible += w == 0 ? 1 : 0;
            texts += w == 0 && !value ? 1 : 0;
            needed += w == 0 && value ? RowNeed(r, shared) : 0;
        }
        // Example: width 300, a fixed row of 100, a measured row needing 80 and a text row. Then
        // rest = 200, spare = 120, and the widths are 100, 80 and 120. With no text rows the spare
        // goes equally to the measured rows: needs of 80 and 100 in 300 give 140 and 160.
        const double scale = fixed > width ? double(width) / fixed : 1.0;
        const int rest = std::max(0, width - int(fixed * scale));
        // When measured rows ask for more than is left, they all shrink by the same factor and
        // nothing is spare.
        const double valueScale = needed > rest ? double(rest) / needed : 1.0;
        const int spare = std::max(0, rest - int(needed * valueScale));
        int used = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            const int w = m_rows[std::size_t(r)]->Width();
            const bool value = m_valueWidths.size() > std::size_t(r) && m_valueWidths[std::size_t(r)] > 0;
            if (w > 0)
                widths[i] = int(w * scale);
            else if (value)
                widths[i] = int(RowNeed(r, shared) * valueScale) + (texts == 0 ? spare / flexible : 0);
            else
                widths[i] = spare / texts;
            used += widths[i];
        }
        // Integer truncation leaves a few pixels; the last row takes them, so the widths always
        // add up to the width.
        if (!widths.empty())
            widths.back() += width - used; // rounding goes to the last row
        return widths;
    };

    int y = 0;
    if (m_rowLayout == TcxCardRowLayout::rlHorizontal) {
        for (const auto& layer : layers) {
            // Layers stack downwards, each as tall as its tallest row, so cells of one layer line
            // up.
            const std::vector<int> widths = share(layer, inner);
            int height = 0;
            for (std::size_t i = 0; i < layer.size(); ++i)
                height = std::max(height, rowHeight(layer[i], widths[i]));
            int x = 0;
            for (std::size_t i = 0; i < layer.size(); ++i) {
                // A row counts as shared only when its layer holds more than one row, which
                // narrows its caption to its text.
                place(layer[i], QRect(x, y, widths[i], height), layer.size() > 1);
                x += widths[i];
            }
            y += height;
        }
    } else {
        // Layers side by side, their rows downwards; categories still span the card.
        std::size_t i = 0;
        while (i < layers.size()) {
            // A category always takes a full-width line of its own.
            if (m_rows[std::size_t(layers[i].front())]->Kind() == TcxCardRowKind::rkCategory) {
                place(layers[i].front(), QRect(0, y, inner, lineHeight), false);
                y += lineHeight;
                ++i;
                continue;
            }
            // end stops at the next category, so a run holds only consecutive data layers.
            std::size_t end = i;
            while (end < layers.size() &&
                   m_rows[std::size_t(layers[end].front())]->Kind() != TcxCardRowKind::rkCategory)
                ++end;
            const int count = int(end - i);
            int bottom = y;
            for (std::size_t l = i; l < end; ++l) {
                // Integer division splits the inner width so that the parts add up exactly.
                // Example: 301 pixels over 3 layers gives x = 0, 100, 200 and widths 100, 100,
                // 101.
                const int x = int(l - i) * inner / count;
                const int w = int(l - i + 1) * inner / count - x;
                int cy = y;
                for (int r : layers[l]) {
                    const int h = rowHeight(r, w);
                    place(r, QRect(x, cy, w, h), false);
                    cy += h;
                }
                // The run ends below its deepest layer.
                bottom = std::max(bottom, cy);
            }
            y = bottom;
            i = end;
        }
    }
    // A card with no displayed rows is still one line high.
    card.height = std::max(y, lineHeight);
    return card;
}

void TcxGridDBCardView::EnsureLayout() const
{
    // The layout is a cache that const readers fill on demand; any change only marks it dirty.
    if (m_layoutDirty)
        DoLayout();
}

void TcxGridDBCardView::DoLayout() const
{
    // Only cards from the top card on that fit in the viewport get a place; the rest are laid out
    // again after scrolling.
    m_layoutDirty = false;
    m_places.clear();
    // MeasureValues sets m_layoutWidth, so it runs before any card is laid out.
    if (m_valuesDirty)
        MeasureValues();
    const QSize area = m_area->viewport()->size();
    const int indent = std::max(0, m_optionsView.CardIndent);
    const int border = std::max(0, m_optionsView.CardBorderWidth);
    const int cardWidth = m_layoutWidth;
    const int separator = std::max(0, m_optionsView.SeparatorWidth);
    int x = indent, y = indent;
    int lineHeight = 0; // ldVertical: the tallest card of the row so far
    for (int i = m_topCard; i < ShownCount(); ++i) {
        TCardPlace place;
        place.shown = i;
        place.layout = LayoutCard(m_shown[std::size_t(i)]);
        const int height = place.layout.height + 2 * border;
        if (m_layoutDirection == TcxCardLayoutDirection::ldHorizontal) {
            // A card that would pass the bottom starts a new column, unless it is the first card
            // of its column, so an overly tall card is still placed. Example: card width 200,
            // indent 5, separator 2: the second column starts at x = 5 + 200 + 10 + 2 = 217.
            if (y > indent && y + height > area.height() - indent) {
                // The column is full: the next one starts right of the separator.
                x += cardWidth + 2 * indent + separator;
                y = indent;
            }
            // Placing stops at the first column that starts beyond the right edge, so a partly
            // visible last column is still placed.
            if (x >= area.width())
                break;
            place.rect = QRect(x, y, cardWidth, height);
            y += height + indent;
        } else {
            // The vertical case is the mirror image: rows of cards go rightwards, and the next row
            // starts below the tallest card so far.
            if (x > indent && x + cardWidth > area.width() - indent) {
                // The row is full: the next one starts below the separator.
                y += lineHeight + 2 * indent + separator;
                x = indent;
                lineHeight = 0;
            }
            if (y >= area.height())
                break;
            place.rect = QRect(x, y, cardWidth, height);
            lineHeight = std::max(lineHeight, height);
            x += cardWidth + indent;
        }
        m_places.push_back(std::move(place));
    }
}

// The cards in the first column (or row), found by their shared left (or top) edge; this is the
// scroll bar's single step.
int TcxGridDBCardView::FirstLineCardCount() const
{
    EnsureLayout();
    if (m_places.empty())
        return 0;
    const bool horizontal = m_layoutDirection == TcxCardLayoutDirection::ldHorizontal;
    const QRect first = m_places.front().rect;
    return int(std::count_if(m_places.begin(), m_places.end(), [&](const TCardPlace& p) {
        return horizontal ? p.rect.left() == first.left() : p.rect.top() == first.top();
    }));
}

void TcxGridDBCardView::UpdateScrollBar() const
{
    EnsureLayout();
    QScrollBar* bar = m_area->CardScrollBar();
    // Signals are blocked, so setting the value here does not call SetTopCard again.
    const QSignalBlocker block(bar);
    // The value is the top card's shown index, the page step is the number of wholly visible
    // cards, and the single step is one column of cards.
    bar->setRange(0, std::max(0, ShownCount() - 1));
    const int visible = VisibleCardCount();
    bar->setPageStep(std::max(1, visible));
    bar->setSingleStep(std::max(1, FirstLineCardCount()));
    bar->setValue(m_topCard);
}

int TcxGridDBCardView::VisibleCardCount() const
{
    EnsureLayout();
    const QRect area = m_area->viewport()->rect();
    // Only cards wholly inside the viewport count; a cut card at the edge does not.
    return int(std::count_if(m_places.begin(), m_places.end(),
                             [&](const TCardPlace& p) { return area.contains(p.rect); }));
}

void TcxGridDBCardView::SetTopCard(int index)
{
    // Example: with 10 shown cards, SetTopCard(12) gives 9.
    index = std::clamp(index, 0, std::max(0, ShownCount() - 1));
    if (index == m_topCard)
        return;
    // The open editor is posted first, as its cell may leave the screen.
    HideEditor(true);
    m_topCard = index;
    m_layoutDirty = true;
    UpdateScrollBar();
    m_area->viewport()->update();
}

const TcxGridDBCardView::TCardPlace* TcxGridDBCardView::PlaceOfRecord(int record) const
{
    EnsureLayout();
    // The argument is a model row. A filtered-out record has shown index -1, which no place has,
    // so it gets null like a record off screen.
    if (record < 0 || std::size_t(record) >= m_shownIndex.size())
        return nullptr;
    const int shown = m_shownIndex[std::size_t(record)];
    // The pointer is into m_places and holds only until the next layout.
    for (const TCardPlace& p : m_places)
        if (p.shown == shown)
            return &p;
    return nullptr;
}

QRect TcxGridDBCardView::CardRect(int record) const
{
    const TCardPlace* p = PlaceOfRecord(record);
    return p ? p->rect : QRect();
}

QRect TcxGridDBCardView::CellRect(int record, int row) const
{
    const TCardPlace* p = PlaceOfRecord(record);
    if (!p)
        return {};
    const int border = std::max(0, m_optionsView.CardBorderWidth);
    // A data cell gives its value part, a category its whole line, moved to viewport coordinates
    // inside the card border.
    for (const TCellPlace& cell : p->layout.cells)
        if (cell.row == row)
            return (cell.value.isValid() ? cell.value : cell.whole)
                .translated(p->rect.topLeft() + QPoint(border, border));
    return {};
}

void TcxGridDBCardView::MakeRecordVisible(int record)
{
    // Filtered-out or unknown records are left as they are.
    if (record < 0 || std::size_t(record) >= m_shownIndex.size() || m_shownIndex[std::size_t(record)] < 0)
        return;
    const int shown = m_shownIndex[std::size_t(record)];
    if (shown < m_topCard) {
        SetTopCard(shown);
        return;
    }
    // Forward a column at a time until the card is whole in the viewport.
    const QRect area = m_area->viewport()->rect();
    // Each step calls SetTopCard, which lays out again. The loop ends when the card is whole, or
    // when it is the top card even if still cut, and the guard caps it at ShownCount steps.
    for (int guard = 0; guard < ShownCount(); ++guard) {
        const TCardPlace* p = PlaceOfRecord(record);
        if (p && (area.contains(p->rect) || p->shown == m_topCard))
            return;
        SetTopCard(m_topCard + std::max(1, FirstLineCardCount()));
    }
}

TcxCardHitInfo TcxGridDBCardView::HitTest(const QPoint& pos) const
{
    // The first card under the point wins. Points on a card's border hit the card with no row.
    EnsureLayout();
    TcxCardHitInfo hit;
    const int border = std::max(0, m_optionsView.CardBorderWidth);
    for (const TCardPlace& p : m_places) {
        if (!p.rect.contains(pos))
            continue;
        hit.Part = TcxCardHitInfo::hpCard;
        hit.Record = m_shown[std::size_t(p.shown)];
        // Cell rectangles are relative to the card's inside, so the point is moved past the card's
        // corner and border.
        const QPoint local = pos - p.rect.topLeft() - QPoint(border, border);
        for (const TCellPlace& cell : p.layout.cells) {
            if (!cell.whole.contains(local))
                continue;
            hit.Row = cell.row;
            // The button's hit area is 2 pixels wider on each side than its drawn square.
            if (cell.button.isValid())
                hit.Part = cell.button.adjusted(-2, -2, 2, 2).contains(local) ? TcxCardHitInfo::hpExpandButton
                                                                              : TcxCardHitInfo::hpRowCaption;
            else
                hit.Part =
                    cell.value.contains(local) ? TcxCardHitInfo::hpRowValue : TcxCardHitInfo::hpRowCaption;
            break;
        }
        break;
    }
    return hit;
}

// ---- Painting -----------------------------------------------------------------------------

namespace {

const gui::TcxStyle* SheetStyle(const gui::TcxStyleSheet* sheet, gui::TcxStyleElement element)
{
    // A view without a sheet gets null for every element, and each caller then falls back to the
    // palette.
    return sheet ? sheet->Style(element) : nullptr;
}

} // namespace

void TcxGridDBCardView::Paint(QPainter& painter, const QRect& clip) const
{
    EnsureLayout();
    const QPalette& pal = m_area->palette();
    // The sheet's background colour goes before the palette's window colour.
    const gui::TcxStyle* background = SheetStyle(m_sheet, gui::TcxStyleElement::Background);
    painter.fillRect(clip, background && background->Color.isValid() ? background->Color
                                                                     : pal.color(QPalette::Window));
    // Passing the clip's corner as offset keeps the tiles in line with the viewport's origin when
    // only part of it is repainted.
    if (!m_background.isNull())
        painter.drawTiledPixmap(clip, m_background, clip.topLeft());
    // Separators between the columns (or rows) of cards.
    const int indent = std::max(0, m_optionsView.CardIndent);
    const int separator = std::max(0, m_optionsView.SeparatorWidth);
    const bool horizontal = m_layoutDirection == TcxCardLayoutDirection::ldHorizontal;
    if (separator > 0) {
        // A separator goes where one place starts a new column (or row) after the one before. Its
        // position mirrors DoLayout: a card ending at 205 plus an indent of 5 puts a 2-pixel
        // separator at 210, before the next column at 217.
        int lastLine = -1;
        for (const TCardPlace& p : m_places) {
            const int line = horizontal ? p.rect.left() : p.rect.top();
            if (lastLine >= 0 && line != lastLine)
                painter.fillRect(
                    horizontal ? QRect(line - indent - separator, 0, separator, m_area->viewport()->height())
                               : QRect(0, line - indent - separator, m_area->viewport()->width(), separator),
                    pal.color(QPalette::Mid));
            lastLine = line;
        }
    }
    // Cards outside the damaged rectangle are not painted.
    for (const TCardPlace& p : m_places)
        if (p.rect.intersects(clip))
            PaintCard(painter, p);
}

void TcxGridDBCardView::PaintCard(QPainter& painter, const TCardPlace& place) const
{
    const int record = m_shown[std::size_t(place.shown)];
    const QPalette& pal = m_area->palette();
    const bool focusedCard = record == m_focusedRecord;
    const bool selected = IsRecordSelected(record);
    // Focus in the editor still counts as active, so the selection keeps its active colours while
    // editing.
    const bool active = m_area->hasFocus() || (m_editor && m_editor->hasFocus());
    const int border = std::max(0, m_optionsView.CardBorderWidth);
    // The chain is only read while painting.
    const TcxCellDecorationChain& decorations = const_cast<TcxGridDBCardView*>(this)->CellDecorations();

    const gui::TcxStyle* borderStyle = SheetStyle(m_sheet, gui::TcxStyleElement::CardBorder);
    const gui::TcxStyle* captionStyle = SheetStyle(m_sheet, gui::TcxStyleElement::RowCaption);
    const gui::TcxStyle* content = SheetStyle(m_sheet, gui::TcxStyleElement::Content);
    const gui::TcxStyle* selection =
        SheetStyle(m_sheet, active ? gui::TcxStyleElement::Selection : gui::TcxStyleElement::Inactive);

    // The sheet's border colour goes first, then the highlight for the focused card, else the dark
    // colour. The border is the card fill that the inner fill leaves uncovered.
    const QColor borderColor = borderStyle && borderStyle->Color.isValid() ? borderStyle->Color
                               : focusedCard                               ? pal.color(QPalette::Highlight)
                                                                           : pal.color(QPalette::Dark);
    if (border > 0)
        painter.fillRect(place.rect, borderColor);
    const QRect inside = place.rect.adjusted(border, border, -border, -border);
    painter.fillRect(inside,
                     content && content->Color.isValid() ? content->Color : pal.color(QPalette::Base));
    painter.save();
    // Clipping to the card's inside keeps long captions and values off the border and off other
    // cards.
    painter.setClipRect(inside);
    const QPoint origin = inside.topLeft();

    for (const TCellPlace& cell : place.layout.cells) {
        const TcxGridDBCardViewRow& row = *m_rows[std::size_t(cell.row)];
        if (row.Kind() == TcxCardRowKind::rkCategory) {
            const QRect whole = cell.whole.translated(origin);
            painter.fillRect(whole, borderStyle && borderStyle->Color.isValid()
                                        ? borderStyle->Color.lighter(130)
                                        : pal.color(QPalette::Button));
            const QRect button = cell.button.translated(origin);
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawRect(button.adjusted(0, 0, -1, -1));
            painter.setPen(pal.color(QPalette::ButtonText));
            // The minus bar is always drawn; a collapsed category adds the vertical bar to make a
            // plus.
            const int mid = button.center().y();
            painter.drawLine(button.left() + 2, mid, button.right() - 2, mid);
            if (!row.Expanded())
                painter.drawLine(button.center().x(), button.top() + 2, button.center().x(),
                                 button.bottom() - 2);
            QFont bold = painter.font();
            bold.setBold(true);
            painter.save();
            painter.setFont(bold);
            painter.drawText(cell.caption.translated(origin).adjusted(2, 0, -2, 0),
                             Qt::AlignLeft | Qt::AlignVCenter, row.Caption());
            painter.restore();
            continue;
        }
        // Caption part.
        const QRect caption = cell.caption.translated(origin);
        // Rows whose caption is hidden have a zero-width caption and skip it.
        if (caption.width() > 0) {
            painter.fillRect(caption, captionStyle && captionStyle->Color.isValid()
                                          ? captionStyle->Color
                                          : pal.color(QPalette::AlternateBase));
            painter.setPen(captionStyle && captionStyle->TextColor.isValid() ? captionStyle->TextColor
                                                                             : pal.color(QPalette::Text));
            painter.drawText(caption.adjusted(3, 0, -3, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, row.Caption());
        }
        // Value part: decorations, then a painter of the column, else the editor's own look.
        const QRect value = cell.value.translated(origin);
        const int column = row.Column();
        // A row with no column, or a view without a model or delegate, shows only its caption.
        if (column < 0 || !m_model || !m_delegate)
            continue;
        const QModelIndex index = m_model->index(record, column);
        const bool focusedCell = focusedCard && cell.row == m_focusedRow;
        TcxCellContext context{index, record, column, selected, focusedCell};
        TcxCellStyle style;
        // Colours come in turn from the selection or content style, then from the decorations,
        // which may change them; anything still unset falls back to the palette below.
        if (selected && selection) {
            style.Background = selection->Color;
            style.Foreground = selection->TextColor;
        } else if (content) {
            style.Foreground = content->TextColor;
        }
        decorations.Decorate(context, style);

        QStyleOptionViewItem option;
        option.initFrom(m_area->viewport());
        option.rect = value;
        option.widget = m_area->viewport();
        option.features |= QStyleOptionViewItem::WrapText;
        option.state |= QStyle::State_Enabled;
        if (focusedCell)
            option.state |= QStyle::State_HasFocus;
        if (style.Font)
            option.font = *style.Font;
        if (style.Background.isValid())
            painter.fillRect(value, style.Background);
        else if (selected)
            painter.fillRect(value,
                             pal.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        if (style.Foreground.isValid())
            option.palette.setColor(QPalette::Text, style.Foreground);
        else if (selected)
            option.palette.setColor(QPalette::Text, pal.color(QPalette::HighlightedText));
        // A decoration that paints the cell itself replaces the delegate and the focus frame.
        if (decorations.Paint(&painter, option, context))
            continue;
        // The open editor lies over this cell, so nothing is painted under it.
        if (m_editor && m_editIndex == index)
            continue; // the editor covers it
        m_delegate->paint(&painter, option, index);
        // The focused cell gets a dotted frame.
        if (focusedCell) {
            painter.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
            painter.drawRect(value.adjusted(0, 0, -1, -1));
        }
    }
    painter.restore();
}

// ---- Focus and selection ------------------------------------------------------------------

bool TcxGridDBCardView::SetFocusedRecord(int record)
{
    // Only records within the model can be focused.
    da::TDADataTable* table = DataTable();
    if (!table || !m_model || record < 0 || record >= m_model->rowCount())
        return false;
    if (table->CurrentPosition() != record) {
        try {
            // SetRecNo takes record + 1 for the record that CurrentPosition reports as record.
            table->SetRecNo(record + 1);
        } catch (const std::exception&) {
            return false; // the current record could not be left (a failed post)
        }
    }
    // The focus is taken from the model's current row, so the result tells whether the table
    // really moved to the record.
    CurrentRowChanged(m_model->CurrentRow());
    return m_focusedRecord == record;
}

void TcxGridDBCardView::SetFocusedRow(int row)
{
    if (row == m_focusedRow)
        return;
    // The open editor is posted before focus leaves its row.
    HideEditor(true);
    m_focusedRow = row;
    m_area->viewport()->update();
}

void TcxGridDBCardView::CurrentRowChanged(int row)
{
    // Moving to another record posts the open editor first.
    if (row == m_focusedRecord)
        return;
    HideEditor(true);
    m_focusedRecord = row;
    // Without multi-select the selection follows the focus, holding just the focused record.
    if (!m_optionsSelection.MultiSelect) {
        m_selection.Clear();
        if (const da::TDADataTable* table = DataTable(); table && row >= 0 && row < table->ViewCount())
            m_selection.Select(table->ViewBookmark(row));
    }
    // The first time a record gets focus with no focused row, the first focusable row is taken.
    if (row >= 0 && m_focusedRow < 0)
        m_focusedRow = FirstFocusableRow();
    MakeRecordVisible(row);
    m_area->viewport()->update();
    if (OnFocusedRecordChanged)
        OnFocusedRecordChanged(this);
}

void TcxGridDBCardView::StateChanged()
{
    const da::TDADataTable* table = DataTable();
    // m_insertSeen holds the last state, so the jump to the first cell happens once, as insert
    // mode starts, and not at every later state change during the insert.
    const bool inserting = table && table->State() == da::TDatasetState::dsInsert;
    // A new record opens on its first cell.
    if (inserting && !m_insertSeen && m_optionsBehavior.FocusFirstCellOnNewRecord) {
        // The insert may have made a new current row, so focus is taken from the model before the
        // first cell.
        CurrentRowChanged(m_model ? m_model->CurrentRow() : -1);
        SetFocusedRow(FirstFocusableRow());
    }
    m_insertSeen = inserting;
    m_area->viewport()->update();
}

int TcxGridDBCardView::FirstFocusableRow() const
{
    // Only displayed rows count, so rows a collapsed category folds away are passed over.
    for (int r : DisplayedRows())
        if (m_rows[std::size_t(r)]->Kind() == TcxCardRowKind::rkData &&
            m_rows[std::size_t(r)]->Options().Focusing)
            return r;
    return -1;
}

bool TcxGridDBCardView::FocusFirstCell()
{
    const int row = FirstFocusableRow();
    if (row < 0)
        return false;
    SetFocusedRow(row);
    return true;
}

// Moves through the displayed focusable rows of the card, then to the next shown card. false when
// the last shown card is passed or the record cannot be left.
bool TcxGridDBCardView::FocusNextCell()
{
    const std::vector<int> rows = DisplayedRows();
    auto focusable = [this](int r) {
        return m_rows[std::size_t(r)]->Kind() == TcxCardRowKind::rkData &&
               m_rows[std::size_t(r)]->Options().Focusing;
    };
    // A focused row that is not displayed restarts the search from the first row.
    auto at = std::find(rows.begin(), rows.end(), m_focusedRow);
    for (auto it = at == rows.end() ? rows.begin() : at + 1; it != rows.end(); ++it)
        if (focusable(*it)) {
            SetFocusedRow(*it);
            return true;
        }
    // Past the last cell: the first cell of the next card.
    if (m_focusedRecord < 0 || std::size_t(m_focusedRecord) >= m_shownIndex.size())
        return false;
    const int next = m_shownIndex[std::size_t(m_focusedRecord)] + 1;
    if (next >= ShownCount())
        return false;
    if (!SetFocusedRecord(m_shown[std::size_t(next)]))
        return false;
    return FocusFirstCell();
}

bool TcxGridDBCardView::IsRecordSelected(int record) const
{
    const da::TDADataTable* table = DataTable();
    // Selection is kept as bookmarks, so it stays with the records when the view's order changes.
    if (!table || record < 0 || record >= table->ViewCount())
        return false;
    return m_selection.IsSelected(table->ViewBookmark(record));
}

int TcxGridDBCardView::SelectedRecordCount() const
{
    return m_selection.Count();
}

std::vector<da::TBookmark> TcxGridDBCardView::SelectedRecords() const
{
    return m_selection.Records();
}

void TcxGridDBCardView::SelectRecord(int record, Qt::KeyboardModifiers modifiers)
{
    const da::TDADataTable* table = DataTable();
    if (!table || record < 0 || record >= table->ViewCount())
        return;
    const da::TBookmark mark = table->ViewBookmark(record);
    // A plain click, or any click without multi-select, selects only this record and makes it the
    // anchor.
    if (!m_optionsSelection.MultiSelect || !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) {
        m_selection.SelectOnly(mark);
        m_anchorRecord = record;
    } else if (modifiers & Qt::ShiftModifier && m_anchorRecord >= 0 &&
               std::size_t(m_anchorRecord) < m_shownIndex.size() &&
               m_shownIndex[std::size_t(m_anchorRecord)] >= 0 && m_shownIndex[std::size_t(record)] >= 0) {
        const int from = m_shownIndex[std::size_t(m_anchorRecord)];
        const int to = m_shownIndex[std::size_t(record)];
        std::vector<da::TBookmark> range;
        // The range walks the shown order from the anchor to the clicked card, both included, in
        // either direction: anchor at shown 5 and click at shown 2 give 5, 4, 3, 2. The anchor
        // stays, so later Shift-clicks measure from it again.
        for (int i = from;; i += from <= to ? 1 : -1) {
            range.push_back(table->ViewBookmark(m_shown[std::size_t(i)]));
            if (i == to)
                break;
        }
        m_selection.SelectRange(range);
    } else {
        // Ctrl toggles the record and moves the anchor to it.
        m_selection.Toggle(mark);
        m_anchorRecord = record;
    }
    m_area->viewport()->update();
}

void TcxGridDBCardView::SelectAll()
{
    const da::TDADataTable* table = DataTable();
    // Only shown records are added; earlier selections of filtered-out records remain.
    if (!table || !m_optionsSelection.MultiSelect)
        return;
    for (int r : m_shown)
        m_selection.Select(table->ViewBookmark(r));
    m_area->viewport()->update();
}

void TcxGridDBCardView::ClearSelection()
{
    m_selection.Clear();
    m_area->viewport()->update();
}

// ---- Editing ------------------------------------------------------------------------------

bool TcxGridDBCardView::CanEditCell(int row) const
{
    // Editing needs the view option, the row's option, a data row with a column, and a table that
    // can be modified.
    if (row < 0 || row >= RowCount() || !m_optionsData.Editing)
        return false;
    const TcxGridDBCardViewRow& r = *m_rows[std::size_t(row)];
    const da::TDADataTable* table = DataTable();
    return r.Kind() == TcxCardRowKind::rkData && r.Options().Editing && r.Column() >= 0 && table &&
           table->CanModify();
}

bool TcxGridDBCardView::ShowEditor()
{
    // An editor already open counts as success.
    if (m_editor)
        return true;
    if (m_focusedRecord < 0 || !CanEditCell(m_focusedRow) || !m_delegate)
        return false;
    // The card is scrolled into view first; CellRect is empty for a card that has no place on
    // screen.
    MakeRecordVisible(m_focusedRecord);
    const QRect rect = CellRect(m_focusedRecord, m_focusedRow);
    if (rect.isEmpty())
        return false;
    const QModelIndex index = m_model->index(m_focusedRecord, m_rows[std::size_t(m_focusedRow)]->Column());
    QStyleOptionViewItem option;
    option.rect = rect;
    // The delegate creates the editor as a child of the viewport, so it scrolls and clips with the
    // cards.
    QWidget* editor = m_delegate->createEditor(m_area->viewport(), option, index);
    if (!editor)
        return false;
    m_editor = editor;
    m_editIndex = index;
    m_delegate->updateEditorGeometry(editor, option, index);
    // Enter and Esc reach the view from whichever part of the editor has the focus.
    editor->installEventFilter(this);
    for (QWidget* child : editor->findChildren<QWidget*>())
        child->installEventFilter(this);
    editor->show();
    editor->setFocus();
    m_area->viewport()->update();
    return true;
}

void TcxGridDBCardView::HideEditor(bool post)
{
    if (!m_editor)
        return;
    QWidget* editor = m_editor;
    // m_editor is cleared before posting, so calls made while posting find no open editor.
    m_editor = nullptr;
    if (post && m_delegate && m_model)
        m_delegate->setModelData(editor, m_model.get(), m_editIndex);
    m_editIndex = QPersistentModelIndex();
    // The focus check runs before the hide, which would move the focus away. deleteLater defers
    // deletion, as HideEditor can run while the editor is still handling the key press that closed
    // it.
    const bool hadFocus = editor->isAncestorOf(QApplication::focusWidget()) || editor->hasFocus();
    editor->hide();
    editor->deleteLater();
    if (hadFocus)
        m_area->setFocus();
    m_area->viewport()->update();
}

bool TcxGridDBCardView::EditorKey(QKeyEvent* key)
{
    // Escape drops the typed value and cancels the table's edit state as well.
    if (key->key() == Qt::Key_Escape) {
        HideEditor(false);
        if (da::TDADataTable* table = DataTable(); table && table->State() == da::TDatasetState::dsEdit)
            table->Cancel();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* edit = qobject_cast<TcxCustomEdit*>(m_editor.data());
    // An editor that WantsEnter keeps Enter for itself.
    if (edit && edit->WantsEnter())
        return false;
    HideEditor(true);
    // With Enter moving on, entry goes on in the next cell.
    if (m_optionsBehavior.GoToNextCellOnEnter && FocusNextCell())
        ShowEditor();
    return true;
}

bool TcxGridDBCardView::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses from the editor or one of its descendants are looked at; everything else
    // goes to the base class.
    if (m_editor && event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == m_editor || m_editor->isAncestorOf(w)) && EditorKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return TcxCustomGridView::eventFilter(watched, event);
}

// ---- Input --------------------------------------------------------------------------------

void TcxGridDBCardView::AreaMousePress(QMouseEvent* event)
{
    // Clicks on empty space post the editor and change nothing else.
    m_area->setFocus(Qt::MouseFocusReason);
    const TcxCardHitInfo hit = HitTest(event->position().toPoint());
    if (hit.Part == TcxCardHitInfo::hpNone) {
        HideEditor(true);
        return;
    }
    // The expand button folds or unfolds its category in every card.
    if (hit.Part == TcxCardHitInfo::hpExpandButton) {
        TcxGridDBCardViewRow* row = Rows(hit.Row);
        HideEditor(true);
        row->SetExpanded(!row->Expanded());
        return;
    }
    // A row caption dragged onto another row moves the row there (in every card).
    m_dragRow = -1;
    if (hit.Part == TcxCardHitInfo::hpRowCaption && event->button() == Qt::LeftButton &&
        m_optionsCustomize.RowMoving && Rows(hit.Row)->Options().Moving)
        m_dragRow = hit.Row;
    // Worked out before the focus moves, so only a second click on the cell already focused starts
    // editing.
    const bool sameCell = hit.Record == m_focusedRecord && hit.Row == m_focusedRow && hit.Row >= 0;
    // A right click on a record already selected keeps the multi-selection.
    if (event->button() == Qt::LeftButton || !IsRecordSelected(hit.Record))
        SelectRecord(hit.Record, event->modifiers());
    // If the current record cannot be left, the click ends here and keeps the old focus.
    if (!SetFocusedRecord(hit.Record))
        return;
    if (hit.Row >= 0 && Rows(hit.Row)->Kind() == TcxCardRowKind::rkData && Rows(hit.Row)->Options().Focusing)
        SetFocusedRow(hit.Row);
    // A click on the focused cell starts editing it.
    if (sameCell && event->button() == Qt::LeftButton && hit.Part == TcxCardHitInfo::hpRowValue &&
        event->modifiers() == Qt::NoModifier)
        ShowEditor();
}

void TcxGridDBCardView::AreaMouseRelease(QMouseEvent* event)
{
    // The drag is cleared first, so a release without a press that started a drag does nothing.
    const int from = m_dragRow;
    m_dragRow = -1;
    if (from < 0 || from >= RowCount())
        return;
    const TcxCardHitInfo hit = HitTest(event->position().toPoint());
    // The row under the release point takes the dragged row's place; a release off the cards, or
    // on the same row, does nothing.
    if (hit.Row >= 0 && hit.Row != from)
        MoveRow(from, hit.Row);
}

void TcxGridDBCardView::AreaDoubleClick(QMouseEvent* event)
{
    const TcxCardHitInfo hit = HitTest(event->position().toPoint());
    // Only a double click on a value of the focused card opens the editor.
    if (hit.Part == TcxCardHitInfo::hpRowValue && hit.Record == m_focusedRecord)
        ShowEditor();
}

bool TcxGridDBCardView::AreaKeyPress(QKeyEvent* event)
{
    const int count = ShownCount();
    // -1 when nothing is focused or the record is unknown; Left then goes to shown card 0 after
    // clamping.
    const int shown = m_focusedRecord >= 0 && std::size_t(m_focusedRecord) < m_shownIndex.size()
                          ? m_shownIndex[std::size_t(m_focusedRecord)]
                          : -1;
    auto goToShown = [&](int index) {
        if (count == 0)
            return;
        index = std::clamp(index, 0, count - 1);
        const int record = m_shown[std::size_t(index)];
        // Only Shift is passed on, so arrow keys with Shift extend the selection from the anchor
        // and other keys select just the target.
        SelectRecord(record, event->modifiers() & Qt::ShiftModifier);
        SetFocusedRecord(record);
    };
    const std::vector<int> rows = DisplayedRows();
    // Up and Down move between focusable data rows in displayed order and stay put at either end
    // or when the focused row is not displayed.
    auto stepRow = [&](int direction) {
        auto at = std::find(rows.begin(), rows.end(), m_focusedRow);
        if (at == rows.end())
            return false;
        for (auto it = at;;) {
            if (direction < 0 && it == rows.begin())
                return false;
            it += direction;
            if (it == rows.end())
                return false;
            const TcxGridDBCardViewRow& r = *m_rows[std::size_t(*it)];
            if (r.Kind() == TcxCardRowKind::rkData && r.Options().Focusing) {
                SetFocusedRow(*it);
                return true;
            }
        }
    };
    switch (event->key()) {
    case Qt::Key_Up:
        stepRow(-1);
        return true;
    case Qt::Key_Down:
        stepRow(1);
        return true;
    case Qt::Key_Left:
        goToShown(shown - 1);
        return true;
    case Qt::Key_Right:
        goToShown(shown + 1);
        return true;
    case Qt::Key_PageUp:
        // A page is the number of wholly visible cards, at least one.
        goToShown(shown - std::max(1, VisibleCardCount()));
        return true;
    case Qt::Key_PageDown:
        goToShown(shown + std::max(1, VisibleCardCount()));
        return true;
    case Qt::Key_Home:
        goToShown(0);
        return true;
    case Qt::Key_End:
        goToShown(count - 1);
        return true;
    case Qt::Key_F2:
        ShowEditor();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_optionsBehavior.GoToNextCellOnEnter)
            FocusNextCell();
        return true;
    case Qt::Key_Space:
        if (m_optionsSelection.MultiSelect && (event->modifiers() & Qt::ControlModifier)) {
            SelectRecord(m_focusedRecord, Qt::ControlModifier);
            return true;
        }
        break;
    case Qt::Key_A:
        if (event->modifiers() == Qt::ControlModifier && m_optionsSelection.MultiSelect) {
            SelectAll();
            return true;
        }
        break;
    default:
        break;
    }
    // A printable key on a cell: the key chain first, then the cell's editor takes it.
    const QString text = event->text();
    // Only printable text without Ctrl or Alt on a focused cell with a column can start editing;
    // other keys go back to the scroll area.
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || m_focusedRecord < 0 ||
        m_focusedRow < 0 || !m_model)
        return false;
    const int column = m_rows[std::size_t(m_focusedRow)]->Column();
    if (column < 0)
        return false;
    const TcxEditKeyContext key{m_model->index(m_focusedRecord, column), event, this};
    // A key handler in the chain may take the key before any editor opens.
    if (EditKeyHandlers().Dispatch(key))
        return true;
    if (!ShowEditor())
        return false;
    // A copy of the key goes to whatever widget the new editor focused, so the typed character
    // begins the entry.
    if (QWidget* target = QApplication::focusWidget()) {
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QApplication::sendEvent(target, &copy);
    }
    return true;
}

void TcxGridDBCardView::AreaWheel(QWheelEvent* event)
{
    // A notch moves a column (a row) of cards.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    // A positive delta, rolling away from the user, moves towards earlier cards.
    SetTopCard(m_topCard - notches * m_area->CardScrollBar()->singleStep());
    event->accept();
}

// ---- Styles -------------------------------------------------------------------------------

void TcxGridDBCardView::ClearStyleAssignments()
{
    // Without a sheet, painting falls back to the palette for every element.
    m_sheet = nullptr;
    m_area->viewport()->update();
}

void TcxGridDBCardView::ApplyStyleSheet(const gui::TcxStyleSheet* sheet)
{
    m_sheet = sheet;
    m_area->viewport()->update();
}

#include "CardView.moc"
