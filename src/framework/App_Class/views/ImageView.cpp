/*
 * A scroll area draws one ARGB32 picture at a scale over a checkerboard and turns input into
 * scaling, scrolling and the owner's OnPrior, OnNext and OnCloseRequest callbacks. Every change of
 * picture, scale or turn goes through Changed, which rebuilds the scroll ranges from the scaled
 * size and repaints. ImageRect decides where paintEvent draws: centred along any axis where the
 * view is larger than the picture, shifted by the scroll value otherwise.
 */
#include "framework/App_Class/views/ImageView.h"

#include "framework/App_Class/views/FileCursorList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>

#include <cmath>

namespace {

const QColor kCheckerGrey(176, 176, 176);

} // namespace

TImageView::TImageView(QWidget* AParent) : QAbstractScrollArea(AParent)
{
    // Strong focus lets the keys reach the view; mouse tracking makes mouseMoveEvent run without a
    // pressed button, so the cursor changes over the thirds.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // The checkerboard paints every pixel: no background clearing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The scroll bars' arrows step the same 10 pixels as the Up and Down keys.
    horizontalScrollBar()->setSingleStep(kKeyScrollStep);
    verticalScrollBar()->setSingleStep(kKeyScrollStep);
}

void TImageView::SetBitmap(const QImage& AImage)
{
    // Converting once here means painting and turning always work on 32-bit pixels; a null picture
    // stays null, and paintEvent then draws only the checkerboard.
    m_bitmap = AImage.isNull() ? QImage() : AImage.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TImageView::Changed()
{
    UpdateScrollBars();
    viewport()->update();
}

void TImageView::SetScale(double AScale)
{
    // Zero, negative, NaN and infinite scales are ignored; NaN already fails the first test.
    if (!(AScale > 0) || !std::isfinite(AScale))
        return;
    m_scale = AScale;
    Changed();
}

void TImageView::ScaleImage(int ADelta)
{
    // Any delta that is not positive, 0 included, shrinks. Steps do not cancel out: 1.0 times 1.1,
    // then times 0.9, gives 0.99.
    SetScale(m_scale * (ADelta > 0 ? 1.1 : 0.9));
}

void TImageView::FitWidth()
{
    // A view 800 wide and a picture 1600 wide give scale 0.5; a null picture has width 0 and
    // leaves the scale alone.
    if (m_bitmap.width() > 0)
        SetScale(double(viewport()->width()) / m_bitmap.width());
}

void TImageView::Transform(const QTransform& ATurn)
{
    if (m_bitmap.isNull())
        return;
    // QImage::transformed returns the turned picture in its own bounds, so a quarter turn swaps
    // width and height; Changed then rebuilds the scroll ranges to match.
    m_bitmap = m_bitmap.transformed(ATurn);
    Changed();
}

void TImageView::Rotate180()
{
    Transform(QTransform().rotate(180));
}

// Qt's y axis points down: a positive angle turns clockwise on screen.
void TImageView::RotateClockwise()
{
    Transform(QTransform().rotate(90));
}

void TImageView::RotateCounterClockwise()
{
    Transform(QTransform().rotate(-90));
}

int TImageView::ScrollX() const
{
    return horizontalScrollBar()->value();
}

int TImageView::ScrollY() const
{
    return verticalScrollBar()->value();
}

void TImageView::SetScrollX(int AValue)
{
    horizontalScrollBar()->setValue(AValue);
}

void TImageView::SetScrollY(int AValue)
{
    verticalScrollBar()->setValue(AValue);
}

QSize TImageView::ScaledSize() const
{
    if (m_bitmap.isNull())
        return {0, 0};
    // Sizes round to the nearest pixel: 333 pixels at 1.1 gives 366.3, so 366.
    return {int(std::lround(m_bitmap.width() * m_scale)), int(std::lround(m_bitmap.height() * m_scale))};
}

QRect TImageView::ImageRect() const
{
    const QSize size = ScaledSize();
    const QSize area = viewport()->size();
    // A picture 400 wide in a view 1000 wide starts at x 300; one 1500 wide scrolled to 200 starts
    // at x -200.
    const int x = size.width() < area.width() ? (area.width() - size.width()) / 2 : -ScrollX();
    const int y = size.height() < area.height() ? (area.height() - size.height()) / 2 : -ScrollY();
    return {QPoint(x, y), size};
}

int TImageView::ThirdAt(int AX) const
{
    const int width = viewport()->width();
    // Integer thirds: for width 100, x below 33 gives -1, x from 67 gives 1, and the middle takes
    // the remainder.
    if (AX < width / 3)
        return -1;
    if (AX >= width - width / 3)
        return 1;
    return 0;
}

void TImageView::UpdateScrollBars()
{
    const QSize size = ScaledSize();
    const QSize area = viewport()->size();
    // The range ends at scaled size minus view size, or 0 when the picture fits, so a fitting
    // picture cannot be scrolled; a page is one full view.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, size.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

void TImageView::PaintCheckerboard(QPainter& APainter, const QRect& ARect)
{
    // Squares are aligned to the viewport's origin, not to the picture, so the pattern stays put
    // while scrolling. The loops start at the square holding ARect's top-left corner, and each
    // square is clipped to ARect.
    const int firstCol = ARect.left() / kCheckerSize;
    const int firstRow = ARect.top() / kCheckerSize;
    for (int row = firstRow; row * kCheckerSize <= ARect.bottom(); ++row) {
        for (int col = firstCol; col * kCheckerSize <= ARect.right(); ++col) {
            const QRect square(col * kCheckerSize, row * kCheckerSize, kCheckerSize, kCheckerSize);
            APainter.fillRect(square & ARect, (row + col) % 2 == 0 ? kCheckerGrey : QColor(Qt::white));
        }
    }
}

void TImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Only the updated rectangle is filled, which is enough under WA_OpaquePaintEvent; the painter
    // is clipped to the update region, so drawing the whole picture touches only that area.
    PaintCheckerboard(painter, event->rect());
    if (m_bitmap.isNull())
        return;
    // Smoothing only when shrinking: at scale 1 and above the pixels stay sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_scale < 1.0);
    painter.drawImage(ImageRect(), m_bitmap);
}

void TImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes how much of the picture fits, so the ranges are rebuilt.
    UpdateScrollBars();
}

void TImageView::keyPressEvent(QKeyEvent* event)
{
    // Only the keypad's + and - zoom; the main keyboard's go to the base class like any other key.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc asks to close only when the view's window has no parent widget.
        if (!window()->parentWidget() && OnCloseRequest)
            OnCloseRequest();
        break;
    case Qt::Key_Space:
        SetScale(1.0);
        break;
    case Qt::Key_PageUp:
        ScaleImage(1);
        break;
    case Qt::Key_PageDown:
        ScaleImage(-1);
        break;
    case Qt::Key_Plus:
        if (!keypad)
            return QAbstractScrollArea::keyPressEvent(event);
        ScaleImage(1);
        break;
    case Qt::Key_Minus:
        if (!keypad)
            return QAbstractScrollArea::keyPressEvent(event);
        ScaleImage(-1);
        break;
    case Qt::Key_Left:
        if (OnPrior)
            OnPrior();
        break;
    case Qt::Key_Right:
        if (OnNext)
            OnNext();
        break;
    // As the wheel turned away from the user: towards the top.
    case Qt::Key_Up:
        // The scroll bar clamps its value to the range, so scrolling past either end stops there.
        SetScrollY(ScrollY() - kKeyScrollStep);
        break;
    case Qt::Key_Down:
        SetScrollY(ScrollY() + kKeyScrollStep);
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    // Keys handled above are accepted; everything else went to the base class.
    event->accept();
}

void TImageView::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // A purely sideways wheel uses its x delta. The value is subtracted from the scroll position,
    // so turning away from the user moves up or left; a common 120-unit notch moves 120 pixels,
    // and with Ctrl it zooms instead.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (event->modifiers() & Qt::ControlModifier)
        ScaleImage(delta);
    else if (event->modifiers() & Qt::ShiftModifier)
        SetScrollX(ScrollX() - delta);
    else
        SetScrollY(ScrollY() - delta);
    event->accept();
}

void TImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // Only a left-button release counts; in the middle third it does nothing but is still
    // accepted.
    const int third = ThirdAt(int(event->position().x()));
    if (third < 0 && OnPrior)
        OnPrior();
    else if (third > 0 && OnNext)
        OnNext();
    event->accept();
}

void TImageView::mouseMoveEvent(QMouseEvent* event)
{
    const int third = ThirdAt(int(event->position().x()));
    // Without a cursor list the default cursor stays. The names are looked up on every move, but
    // the list reads each file only once.
    if (third == 0 || !CursorList)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(
            CursorList->CursorOf(third < 0 ? QStringLiteral("left.ico") : QStringLiteral("right.ico")));
    QAbstractScrollArea::mouseMoveEvent(event);
}
