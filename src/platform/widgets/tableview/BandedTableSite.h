#pragma once
// The inner parts of a banded view: the site that paints each record's cells at their band
// places (one delegate; no widget per cell) and maps points and indexes both ways, and the
// header with the band captions over the column headers. Only the banded view makes them;
// they see it through TcxGridBandedHost.

#include "platform/widgets/tableview/BandedTableHost.h"
#include "platform/widgets/tableview/GridTableSite.h"

#include <QPointer>
#include <QWidget>

class TcxGridBandedSite : public TcxGridSite
{
    Q_OBJECT
public:
    // Made while the table view part of the banded view is built: the banded view attaches
    // itself once it is whole, and detaches when it goes.
    explicit TcxGridBandedSite(TcxGridTableHost* view);
    void SetBandedView(TcxGridBandedHost* view);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& pos) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    bool IsGroupRow(int row) const;
    QRect GroupCellRect(int row, int logical) const;
    TcxHostPointer<TcxGridBandedHost> m_banded;
};

class TcxGridBandHeader : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGridBandHeader(TcxGridBandedHost* view, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    int CaptionHeight() const;
    int LineHeight() const;
    // Rectangles in header coordinates (scrolled bands moved by the site's scroll).
    QRect BandRect(int bandIndex) const;
    QRect ColumnRect(const TcxGridColumnPlace& place) const;
    // The column header or band caption under pos (band -1 and nullptr: nothing).
    const TcxGridColumnPlace* ColumnAt(const QPoint& pos) const;
    int BandAt(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int DataLeft() const;
    QRect Placed(int left, int width, bool fixed, int top, int height) const;
    const TcxGridColumnPlace* ResizeEdgeAt(const QPoint& pos) const;

    TcxHostPointer<TcxGridBandedHost> m_view;
    const TcxGridColumn* m_resizing = nullptr;
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
};
