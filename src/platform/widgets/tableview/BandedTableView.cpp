/*
 * Holds the band properties and the layout that places each visible column in a band, a line of
 * the record and an x position, and keeps the table view's column order following that layout.
 * Every band setter and SetPosition calls LayoutChanged, which marks the cached layout stale and,
 * unless updates are locked or a reorder is running, reorders the columns and resets the record
 * height. Layout() rebuilds the cache lazily from the bands and the columns' positions, and
 * CellRect, the band header and the site all read it. The hidden table header keeps order and
 * widths, and columns with no place get their sections hidden there.
 */
#include "platform/widgets/tableview/BandedTableView.h"

#include "platform/widgets/look/ViewStyles.h"
#include "platform/widgets/tableview/BandedTableSite.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

// ---- TcxGridBand ------------------------------------------------------------------------

int TcxGridBand::Index() const
{
    // Found by pointer identity in the view's band list; -1 when the view holds no such band.
    for (int i = 0; i < m_view->BandCount(); ++i)
        if (m_view->Bands(i) == this)
            return i;
    return -1;
}

void TcxGridBand::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_view->LayoutChanged();
}

void TcxGridBand::SetWidth(int width)
{
    // Negative widths become 0, which means the band is as wide as its widest row of columns.
    m_width = std::max(width, 0);
    m_view->LayoutChanged();
}

void TcxGridBand::SetVisible(bool visible)
{
    m_visible = visible;
    m_view->LayoutChanged();
}

void TcxGridBand::SetFixedKind(TcxGridBandFixedKind kind)
{
    m_fixedKind = kind;
    m_view->LayoutChanged();
}

TcxGridBandLayout
TcxGridDBBandedTableView::ComputeLayout(const std::vector<const TcxGridBand*>& bands,
                                        const std::vector<TcxGridColumn*>& columns,
                                        const std::vector<TcxGridBandedColumnPosition>& positions)
{
    TcxGridBandLayout layout;
    // Fixed bands first, each group in band order.
    std::vector<int> order;
    // Pass 0 takes visible left-fixed bands and pass 1 the other visible ones, each in band order,
    // so bands A (none), B (left), C (none) are laid out B, A, C; hidden bands never enter the
    // order.
    for (int pass = 0; pass < 2; ++pass)
        for (int b = 0; b < int(bands.size()); ++b)
            if (bands[std::size_t(b)]->Visible() &&
                (bands[std::size_t(b)]->FixedKind() == fkLeft) == (pass == 0))
                order.push_back(b);

    struct Row
    {
        std::vector<std::size_t> Columns; // indexes into `columns`
        int Lines = 1;
        int Width = 0;
    };
    // Running x of the next band in layout coordinates; since fixed bands come first, it equals
    // the fixed width once they are done.
    int left = 0;
    for (const int b : order) {
        // Rows by row index (gaps closed up); inside a row by column index, ties kept in
        // the order the columns come.
        std::map<int, Row> rows;
        // Only indexes present in both vectors are read; hidden columns and columns with no model
        // column are skipped, and std::map keeps rows sorted so row indexes 0 and 5 become
        // consecutive rows.
        for (std::size_t c = 0; c < columns.size() && c < positions.size(); ++c) {
            const TcxGridBandedColumnPosition& position = positions[c];
            if (position.BandIndex != b || !columns[c]->Visible() || columns[c]->ModelColumn() < 0)
                continue;
            Row& row = rows[std::max(position.RowIndex, 0)];
            row.Columns.push_back(c);
            // A row is as many lines as its tallest column, and its width sums its columns'
            // widths, each counted as at least 1.
            row.Lines = std::max(row.Lines, std::max(position.LineCount, 1));
            row.Width += std::max(columns[c]->Width(), 1);
        }
        const TcxGridBand* band = bands[std::size_t(b)];
        int width = band->Width();
        int lines = 0;
        for (auto& [index, row] : rows) {
            // stable_sort keeps columns with equal column indexes in the order they were passed
            // in.
            std::stable_sort(
                row.Columns.begin(), row.Columns.end(), [&positions](std::size_t x, std::size_t y) {
                    return std::max(positions[x].ColIndex, 0) < std::max(positions[y].ColIndex, 0);
                });
            // The band is widened to its widest row: a band width of 100 with rows 80 and 120 wide
            // gives 120.
            width = std::max(width, row.Width);
            // Lines add up over rows: rows of 1 and 2 lines make a 3-line band.
            lines += row.Lines;
        }
        // Such a band gets no place and does not move left on.
        if (width <= 0)
            continue; // nothing to show
        TcxGridBandPlace place;
        place.BandIndex = b;
        place.Left = left;
        place.Width = width;
        place.LineCount = lines;
        place.Fixed = band->FixedKind() == fkLeft;
        layout.Bands.push_back(place);
        // The record is as many lines high as the band with the most lines.
        layout.LineCount = std::max(layout.LineCount, lines);
        int line = 0;
        for (auto& [index, row] : rows) {
            int x = left;
            for (std::size_t i = 0; i < row.Columns.size(); ++i) {
                TcxGridColumn* column = columns[row.Columns[i]];
                TcxGridColumnPlace cell;
                cell.Column = column;
                cell.BandIndex = b;
                cell.Left = x;
                cell.Width = std::max(column->Width(), 1);
                // The last column of a row takes what the band has over.
                if (i + 1 == row.Columns.size())
                    cell.Width += width - row.Width;
                cell.Line = line;
                cell.LineCount = row.Lines;
                cell.Fixed = place.Fixed;
                layout.Columns.push_back(cell);
                x += cell.Width;
            }
            line += row.Lines;
        }
        left += width;
        // Reassigned after each fixed band, so it ends as the total width of all fixed bands.
        if (place.Fixed)
            layout.FixedWidth = left;
    }
    layout.TotalWidth = left;
    // A band with fewer lines than the record: its last row reaches down to the bottom.
    for (TcxGridColumnPlace& cell : layout.Columns) {
        const TcxGridBandPlace* band = layout.BandPlaceOf(cell.BandIndex);
        if (cell.Line + cell.LineCount == band->LineCount)
            cell.LineCount = layout.LineCount - cell.Line;
    }
    return layout;
}

// ---- TcxGridDBBandedTableView -----------------------------------------------------------

TcxGridDBBandedTableView::TcxGridDBBandedTableView(QWidget* parent)
    : TcxGridDBTableView(parent,
                         [](TcxGridDBTableView* view) -> TcxGridSite* { return new TcxGridBandedSite(view); })
{
    // The table header stays as the store of order and widths; the band header is shown.
    Header()->hide();
    // The band header fills the band area with no margins or spacing, and the area is made
    // visible.
    auto* bandLayout = new QVBoxLayout(BandArea());
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(0);
    m_bandHeader = new TcxGridBandHeader(this, BandArea());
    bandLayout->addWidget(m_bandHeader);
    BandArea()->setVisible(true);

    // ColumnsChanged drops the places of columns the view no longer has; sort changes and
    // horizontal scrolling repaint the band header so sort marks and scrolled captions follow.
    connect(this, &TcxGridDBTableView::columnsChanged, this, &TcxGridDBBandedTableView::ColumnsChanged);
    connect(this, &TcxGridDBTableView::sortingChanged, m_bandHeader, qOverload<>(&QWidget::update));
    connect(Site()->horizontalScrollBar(), &QScrollBar::valueChanged, m_bandHeader,
            qOverload<>(&QWidget::update));
    // The site is attached last, once the header and connections exist.
    static_cast<TcxGridBandedSite*>(Site())->SetBandedView(this);
}

TcxGridDBBandedTableView::~TcxGridDBBandedTableView()
{
    // The header reads the layout; it must not paint while the view goes.
    delete m_bandHeader;
    m_bandHeader = nullptr;
    // Drops this view's connections to itself so ColumnsChanged cannot run on a half-destroyed
    // view, then detaches the site so it stops reading the layout.
    disconnect(this, nullptr, this, nullptr);
    static_cast<TcxGridBandedSite*>(Site())->SetBandedView(nullptr);
}

TcxGridBand* TcxGridDBBandedTableView::Bands(int index) const
{
    // Out-of-range indexes give nullptr.
    return index >= 0 && index < BandCount() ? m_bands[std::size_t(index)].get() : nullptr;
}

QString TcxGridDBBandedTableView::BandCaption(int bandIndex) const
{
    const TcxGridBand* band = Bands(bandIndex);
    return band ? band->Caption() : QString();
}

TcxGridBand* TcxGridDBBandedTableView::AddBand()
{
    m_bands.push_back(std::make_unique<TcxGridBand>(this));
    LayoutChanged();
    return m_bands.back().get();
}

void TcxGridDBBandedTableView::ClearBands()
{
    m_bands.clear();
    LayoutChanged();
}

TcxGridBandedColumnPosition TcxGridDBBandedTableView::Position(const TcxGridColumn* column) const
{
    // Linear search; a column never placed gets the default position, band -1, and so is left out
    // of the layout.
    for (const auto& [c, position] : m_positions)
        if (c == column)
            return position;
    return {};
}

void TcxGridDBBandedTableView::SetPosition(TcxGridColumn* column, const TcxGridBandedColumnPosition& position)
{
    if (!column)
        return;
    // Indexes are clamped to 0, line count to at least 1, and a band index out of range becomes -1
    // so the column is not shown.
    TcxGridBandedColumnPosition clean = position;
    clean.ColIndex = std::max(clean.ColIndex, 0);
    clean.RowIndex = std::max(clean.RowIndex, 0);
    clean.LineCount = std::max(clean.LineCount, 1);
    if (clean.BandIndex < 0 || clean.BandIndex >= BandCount())
        clean.BandIndex = -1;
    // One entry per column: an existing one is overwritten, otherwise a new one is appended.
    const auto it = std::find_if(m_positions.begin(), m_positions.end(),
                                 [column](const auto& entry) { return entry.first == column; });
    if (it != m_positions.end())
        it->second = clean;
    else
        m_positions.emplace_back(column, clean);
    LayoutChanged();
}

const TcxGridBandLayout& TcxGridDBBandedTableView::Layout() const
{
    // The cache is mutable so this const accessor can rebuild it; positions are gathered in the
    // current column order, which decides ties in ComputeLayout's sort.
    if (!m_layoutValid) {
        std::vector<const TcxGridBand*> bands;
        for (const auto& band : m_bands)
            bands.push_back(band.get());
        std::vector<TcxGridColumn*> columns;
        std::vector<TcxGridBandedColumnPosition> positions;
        for (int i = 0; i < ColumnCount(); ++i) {
            columns.push_back(Columns(i));
            positions.push_back(Position(Columns(i)));
        }
        m_layout = ComputeLayout(bands, columns, positions);
        m_layoutValid = true;
    }
    return m_layout;
}

int TcxGridDBBandedTableView::HorizontalOffset() const
{
    return Site()->horizontalScrollBar()->value();
}

QRect TcxGridDBBandedTableView::CellRect(const TcxGridColumnPlace& place, int recordTop,
                                         int recordHeight) const
{
    const int lines = std::max(Layout().LineCount, 1);
    const int lineHeight = recordHeight / lines;
    const int top = recordTop + place.Line * lineHeight;
    const int bottom =
        place.Line + place.LineCount >= lines ? recordTop + recordHeight : top + place.LineCount * lineHeight;
    // Fixed bands ignore the horizontal scroll; the rest shift left by it.
    const int left = place.Left - (place.Fixed ? 0 : HorizontalOffset());
    return QRect(left, top, place.Width, bottom - top);
}

void TcxGridDBBandedTableView::LayoutChanged()
{
    // While updates are locked or columns are being reordered, only the cache is marked stale;
    // UpdateEnded marks it stale again.
    m_layoutValid = false;
    if (IsUpdateLocked() || m_ordering)
        return;
    SyncColumns();
    ApplyRecordHeight();
}

void TcxGridDBBandedTableView::ColumnsChanged()
{
    // Columns freed by ClearItems lose their places.
    std::vector<std::pair<const TcxGridColumn*, TcxGridBandedColumnPosition>> kept;
    // Keeps only entries whose column is still one of the view's columns.
    for (const auto& entry : m_positions)
        for (int i = 0; i < ColumnCount(); ++i)
            if (Columns(i) == entry.first) {
                kept.push_back(entry);
                break;
            }
    m_positions.swap(kept);
    m_layoutValid = false;
}

void TcxGridDBBandedTableView::SyncColumns()
{
    // A sync started during the reorder below runs only the table view's own sync.
    if (m_ordering) {
        TcxGridDBTableView::SyncColumns();
        return;
    }
    m_layoutValid = false;
    // The columns take the band order, so keys, export and the footer follow the bands.
    std::vector<TcxGridColumn*> wanted;
    // Wanted order: placed columns in layout order (band, row, column index), then unplaced
    // columns in their current order.
    for (const TcxGridColumnPlace& place : Layout().Columns)
        wanted.push_back(place.Column);
    for (int i = 0; i < ColumnCount(); ++i)
        if (std::find(wanted.begin(), wanted.end(), Columns(i)) == wanted.end())
            wanted.push_back(Columns(i));
    // Each column that is not yet at its wanted index is moved there; the flag makes LayoutChanged
    // and SyncColumns called meanwhile do no band work.
    m_ordering = true;
    for (int i = 0; i < int(wanted.size()); ++i)
        if (Columns(i) != wanted[std::size_t(i)])
            wanted[std::size_t(i)]->SetIndex(i);
    m_ordering = false;
    // Moving columns changed the input order ComputeLayout reads, so the cache is marked stale
    // again.
    m_layoutValid = false;
    TcxGridDBTableView::SyncColumns();
    // Columns outside the shown bands are not shown. Quietly: a hidden section reports a
    // width of 0, which the table view would take as the column's new width.
    QHeaderView* header = Header();
    const TcxGridBandLayout& layout = Layout();
    {
        const QSignalBlocker quiet(header);
        for (int i = 0; i < ColumnCount(); ++i) {
            const int logical = Columns(i)->ModelColumn();
            if (logical >= 0 && logical < header->count() && !layout.PlaceOf(Columns(i)))
                header->setSectionHidden(logical, true);
        }
    }
    if (m_bandHeader) {
        m_bandHeader->updateGeometry();
        m_bandHeader->update();
    }
    // Rows are laid out again so the site's cell rectangles follow the new layout.
    Site()->doItemsLayout();
    Site()->viewport()->update();
}

void TcxGridDBBandedTableView::UpdateEnded()
{
    m_layoutValid = false;
    TcxGridDBTableView::UpdateEnded();
}

void TcxGridDBBandedTableView::OptionsApplied()
{
    ApplyRecordHeight();
}

void TcxGridDBBandedTableView::ApplyRecordHeight()
{
    // Every record is as many lines high as the tallest band; DataRowHeight is one line.
    QHeaderView* rows = Site()->verticalHeader();
    // One line is DataRowHeight when positive, else the font height plus 6: a 14-high font and a
    // 3-line layout give records 60 high.
    const int line =
        OptionsView().DataRowHeight > 0 ? OptionsView().DataRowHeight : Site()->fontMetrics().height() + 6;
    const int height = line * Layout().LineCount;
    // The minimum is only ever lowered, so a record height below it stays possible.
    rows->setMinimumSectionSize(std::min(height, rows->minimumSectionSize()));
    if (rows->defaultSectionSize() != height)
        rows->setDefaultSectionSize(height);
    if (m_bandHeader) {
        m_bandHeader->updateGeometry();
        m_bandHeader->update();
    }
}

void TcxGridDBBandedTableView::HitTestBandArea(const QPoint& pos, TcxGridHitTest& hit) const
{
    if (!m_bandHeader)
        return;
    // The point is moved into the header's coordinates; a column header hit wins over a band
    // caption hit.
    const QPoint local = pos - m_bandHeader->pos();
    if (const TcxGridColumnPlace* place = m_bandHeader->ColumnAt(local)) {
        hit.HitTestCode = htColumnHeader;
        hit.Column = place->Column;
        return;
    }
    if (m_bandHeader->BandAt(local) >= 0)
        hit.HitTestCode = htBandHeader;
}

void TcxGridDBBandedTableView::ClearStyleAssignments()
{
    TcxGridDBTableView::ClearStyleAssignments();
    // Brings back the palette saved before the first sheet was applied.
    if (m_bandHeader && m_bandHeaderPaletteSaved)
        m_bandHeader->setPalette(m_bandHeaderPalette);
}

void TcxGridDBBandedTableView::ApplyStyleSheet(const gui::TcxStyleSheet* sheet)
{
    // Saved only once, so each sheet starts from the header's own palette and not from the
    // previous sheet's colours.
    if (m_bandHeader && !m_bandHeaderPaletteSaved) {
        m_bandHeaderPalette = m_bandHeader->palette();
        m_bandHeaderPaletteSaved = true;
    }
    TcxGridDBTableView::ApplyStyleSheet(sheet);
    if (!m_bandHeader || !sheet)
        return;
    using E = gui::TcxStyleElement;
    QPalette palette = m_bandHeaderPalette;
    // The sheet's band header style is used when it has one, otherwise its header style.
    const gui::TcxStyle* style =
        sheet->Style(E::BandHeader) ? sheet->Style(E::BandHeader) : sheet->Style(E::Header);
    ApplyStyleToPalette(palette, style, QPalette::Button, QPalette::ButtonText);
    m_bandHeader->setPalette(palette);
}
