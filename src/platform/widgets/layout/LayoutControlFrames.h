#pragma once
// The widgets behind the layout control's groups and splitters (internal to the layout
// control; other code reaches them only as QWidget).

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// A group's content layout. Left to right with wrapping on, items that do not fit in one row
// go on in further rows instead of widening the group past its parent: the group's minimum
// width is its widest item, its minimum height that of the rows at the width it was last
// given (a new row asks the parents for a new layout). Stretches count only while one row fits.
class TdxWrapBoxLayout : public QBoxLayout
{
    Q_OBJECT
public:
    explicit TdxWrapBoxLayout(Direction direction) : QBoxLayout(direction) {}

    bool Wrap() const { return m_wrap; }
    void SetWrap(bool wrap);

    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    bool Wrapping(int width) const;
    // Lays the shown items out in rows within `rect` (placing them when `place`); the height used.
    int Flow(const QRect& rect, bool place) const;

    bool m_wrap = false;
    int m_rowsHeight = -1; // the height of the rows at the last width; -1: one row
};

// One group on screen: an optional border and caption above the content layout.
class TdxLayoutGroupFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TdxLayoutGroupFrame(QWidget* parent = nullptr);

    TdxWrapBoxLayout* Content() const { return m_content; }
    // Border, caption (empty: none) and its font, margin inside the border, item spacing,
    // and whether the web style draws it.
    void SetLook(bool border, const QString& caption, const QFont& captionFont, int offset, int spacing,
                 bool web = false);
    bool WebStyle() const { return m_web; }
    QLabel* CaptionLabel() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_outer;
    TdxWrapBoxLayout* m_content;
    QPointer<QLabel> m_caption;
    bool m_border = false;
    bool m_web = false;
};

// The grip between two neighbours of a group; dragging it sizes the neighbour before it.
class TdxLayoutSplitterHandle : public QWidget
{
    Q_OBJECT
public:
    TdxLayoutSplitterHandle(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetOrientation(Qt::Orientation orientation);
    // The widget whose size the drag changes.
    void SetTarget(QWidget* target) { m_target = target; }
    QWidget* Target() const { return m_target; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Qt::Orientation m_orientation;
    QPointer<QWidget> m_target;
    int m_pressPos = 0;
    int m_startSize = 0;
};
