#pragma once
// TImageView: a scrollable, scalable view of one 32-bit picture. A checkerboard of 13-pixel
// squares (grey 176 and white) fills the visible area first, so transparent parts show; a
// picture smaller than the view sits in its centre. Keys, wheel and clicks drive it the way
// the image browser wants: Space scale 1, Page Up/Down and keypad +/- zoom, Left/Right and
// clicks in the left or right third ask for the previous or next picture, Up/Down and the
// wheel scroll (Shift: sideways; Ctrl: zoom), Esc asks to close.

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>

class TImageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kCheckerSize = 13;
    static constexpr int kKeyScrollStep = 10;

    explicit TImageView(QWidget* AParent = nullptr);

    // The picture; after changing it in place call Changed().
    QImage& Bitmap() { return m_bitmap; }
    const QImage& Bitmap() const { return m_bitmap; }
    void SetBitmap(const QImage& AImage);
    void Changed();
    void Clear() { SetBitmap(QImage()); }

    double Scale() const { return m_scale; }
    void SetScale(double AScale);
    // Times 1.1 for ADelta > 0, times 0.9 otherwise.
    void ScaleImage(int ADelta);
    // Scale = view width / picture width, when the picture has a width.
    void FitWidth();

    void Rotate180();
    void RotateClockwise();
    void RotateCounterClockwise();

    // Scroll positions in view pixels (0 at the top left of the picture).
    int ScrollX() const;
    int ScrollY() const;
    void SetScrollX(int AValue);
    void SetScrollY(int AValue);

    // Where the picture is drawn, in viewport coordinates.
    QRect ImageRect() const;
    // -1 in the left third of the viewport, 1 in the right third, 0 in the middle.
    int ThirdAt(int AX) const;

    // Fills ARect (viewport coordinates) with the checkerboard.
    static void PaintCheckerboard(QPainter& APainter, const QRect& ARect);

    // What the view asks of its owner.
    std::function<void()> OnPrior;
    std::function<void()> OnNext;
    std::function<void()> OnCloseRequest;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QSize ScaledSize() const;
    void UpdateScrollBars();
    void Transform(const QTransform& ATurn);

    QImage m_bitmap;
    double m_scale = 1.0;
};
