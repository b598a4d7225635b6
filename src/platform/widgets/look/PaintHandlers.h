#pragma once
// Painting and scrolling handlers that a view attaches: the indicator column with record
// numbers (red for selected records), alternating odd/even row colours, and the mouse wheel
// scrolling sideways with Shift (a page per notch) or Ctrl (a line per notch). They work
// over any item view, so the grid widgets plug in the same pieces.

#include <QAbstractScrollArea>
#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QTableView;

// A vertical header that paints each data row's position counted from 1, centred, like a
// header cell; the number is red while the record is selected.
class TcxIndicatorHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TcxIndicatorHeader(QWidget* parent = nullptr);

    static QString IndicatorText(int row) { return QString::number(row + 1); }
    static QColor SelectedTextColor() { return QColor(Qt::red); }
    bool IsRowSelected(int row) const;
    // Follows the view's selection, so numbers turn red and back as records are selected.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// Replaces the table's vertical header by the indicator, `width` pixels wide.
TcxIndicatorHeader* AttachIndicator(QTableView* view, int width = 48);

// Odd/even row colours for records that are not selected: row index odd (the second,
// fourth ... record) takes the odd colour. Painting then goes on normally. Other delegates
// call PaintRowColor from their own initStyleOption to keep the handler.
void PaintRowColor(QStyleOptionViewItem& option, int recordIndex, const QColor& oddColor,
                   const QColor& evenColor);

class TcxRowColorDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TcxRowColorDelegate(const QColor& oddColor, const QColor& evenColor, QObject* parent = nullptr);
    void SetColors(const QColor& oddColor, const QColor& evenColor);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QColor m_odd, m_even;
};

TcxRowColorDelegate* AttachRowColors(QAbstractItemView* view, const QColor& oddColor,
                                     const QColor& evenColor);

// Shift + wheel: a horizontal page per notch; Ctrl + wheel: a horizontal line per notch;
// without either the wheel is left to the view.
class TcxWheelScroller : public QObject
{
    Q_OBJECT
public:
    explicit TcxWheelScroller(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractScrollArea> m_area;
    int m_remainder = 0; // eighths of a degree not yet a whole notch
};

TcxWheelScroller* AttachWheelScroll(QAbstractScrollArea* area);
