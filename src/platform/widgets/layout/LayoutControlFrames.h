#pragma once
// The widgets behind the layout control's groups and splitters (internal to the layout
// control; other code reaches them only as QWidget).

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

// One group on screen: an optional border and caption above the content layout.
class TdxLayoutGroupFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TdxLayoutGroupFrame(QWidget* parent = nullptr);

    QBoxLayout* Content() const { return m_content; }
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
    QBoxLayout* m_content;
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
