#pragma once
// TcxGridDBBandedTableView: a table view whose columns sit in bands. Band captions run
// above the column headers; inside a band the columns are placed by row index (the band's
// lines of columns, each as high as its tallest column's LineCount) and column index. When
// a band has columns on several rows, every record is that many lines high and each cell is
// painted in its own line. Bands fixed at the left stay put while the others scroll.
//
// It is a table view: the data controller, grouping, footer, export, selection, hit testing
// and the hook chains are the table view's. The site paints the cells itself (one delegate,
// no widget per cell) at the places the band layout gives; the table view's own header is
// kept hidden as the store of column order and widths, and the columns follow the band
// order (band, row, column index) so that keys, export and the footer go the same way.

#include "platform/widgets/tableview/BandedTableHost.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QPalette>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class TcxGridBandHeader;
class TcxGridDBBandedTableView;

enum TcxGridBandFixedKind { fkNone, fkLeft };

class TcxGridBand
{
public:
    explicit TcxGridBand(TcxGridDBBandedTableView* view) : m_view(view) {}

    int Index() const;
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    // 0: as wide as its widest row of columns. A wider band stretches the last column of
    // each row; a narrower one is widened to its columns.
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    TcxGridBandFixedKind FixedKind() const { return m_fixedKind; }
    void SetFixedKind(TcxGridBandFixedKind kind);

private:
    TcxGridDBBandedTableView* m_view;
    QString m_caption;
    int m_width = 0;
    bool m_visible = true;
    TcxGridBandFixedKind m_fixedKind = fkNone;
};

// Where a column sits: its band (-1: none, the column is not shown), its row in the band,
// its place in that row and how many lines it takes.
struct TcxGridBandedColumnPosition
{
    int BandIndex = -1;
    int ColIndex = 0;
    int RowIndex = 0;
    int LineCount = 1;
};

class TcxGridDBBandedTableView : public TcxGridDBTableView, public TcxGridBandedHost
{
    Q_OBJECT
public:
    explicit TcxGridDBBandedTableView(QWidget* parent = nullptr);
    ~TcxGridDBBandedTableView() override;

    // ---- Bands ----
    int BandCount() const { return int(m_bands.size()); }
    TcxGridBand* Bands(int index) const;
    TcxGridBand* AddBand();
    void ClearBands();

    // ---- Column places ----
    // The column's place (a column not placed yet is in no band).
    TcxGridBandedColumnPosition Position(const TcxGridColumn* column) const;
    void SetPosition(TcxGridColumn* column, const TcxGridBandedColumnPosition& position);

    TcxGridBandedOptionsView& BandedOptionsView() override { return m_bandedOptionsView; }
    TcxGridBandedOptionsCustomize& BandedOptionsCustomize() { return m_bandedOptionsCustomize; }

    // The places as they are now (recomputed after any band, place or width change).
    const TcxGridBandLayout& Layout() const override;
    // Lays bands and columns out; columns hidden or in no (visible) band are left out.
    static TcxGridBandLayout ComputeLayout(const std::vector<const TcxGridBand*>& bands,
                                           const std::vector<TcxGridColumn*>& columns,
                                           const std::vector<TcxGridBandedColumnPosition>& positions);

    TcxGridBandHeader* BandHeader() const override { return m_bandHeader; }
    // The cell of a placed column in a record whose top and height are given, in the site
    // viewport's coordinates (with the horizontal scroll applied to bands that are not fixed).
    QRect CellRect(const TcxGridColumnPlace& place, int recordTop, int recordHeight) const override;
    int HorizontalOffset() const override;

    // Called when bands or places change.
    void LayoutChanged();

    // The sheet's header style (its band header style first) colours the band header too.
    void ClearStyleAssignments() override;
    void ApplyStyleSheet(const gui::TcxStyleSheet* sheet) override;

protected:
    void SyncColumns() override;
    void UpdateEnded() override;
    void OptionsApplied() override;
    void HitTestBandArea(const QPoint& pos, TcxGridHitTest& hit) const override;

private:
    friend class TcxGridBand;
    // TcxGridBandedHost
    TcxGridTableHost* TableHost() override { return this; }
    QString BandCaption(int bandIndex) const override;
    void ColumnsChanged();
    void ApplyRecordHeight();

    std::vector<std::unique_ptr<TcxGridBand>> m_bands;
    std::vector<std::pair<const TcxGridColumn*, TcxGridBandedColumnPosition>> m_positions;
    TcxGridBandedOptionsView m_bandedOptionsView;
    TcxGridBandedOptionsCustomize m_bandedOptionsCustomize;
    TcxGridBandHeader* m_bandHeader = nullptr;
    mutable TcxGridBandLayout m_layout;
    mutable bool m_layoutValid = false;
    bool m_ordering = false;
    QPalette m_bandHeaderPalette;
    bool m_bandHeaderPaletteSaved = false;
};
