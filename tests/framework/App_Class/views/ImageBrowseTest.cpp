/*
 * Tests the image browser form, its picture view and the cursor file list by driving them with
 * real key, mouse and wheel events. SetUp writes two 32×32 ICO files under the fixture root and
 * builds the fixture's CursorList over that folder; TearDown frees it before the base fixture
 * ends. Browser() gives each test a shown 400×300 form whose browse callback records every
 * requested action in m_asked and answers with a 600×900 picture. The refresh it asks for while
 * being set up is cleared, so each test sees only the requests it causes.
 */
#include "tests/framework/App_Class/views/DialogFixture.h"

#include "framework/App_Class/views/FileCursorList.h"
#include "framework/App_Class/views/ImageBrowseForm.h"

#include "framework/App_Common/Action.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// Builds an ARGB32 picture of one colour; it serves both as the cursor files' content and as the
// pictures the browser is handed.
QImage Filled(int w, int h, const QColor& color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

class ImageBrowseTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The paths are joined without a separator, so m_root must already end with one for the
        // folder to land under it.
        QDir().mkpath(m_root + QStringLiteral("image/icon"));
        for (const char* name : {"left.ico", "right.ico"})
            Filled(32, 32, Qt::black)
                .save(m_root + QStringLiteral("image/icon/") + QLatin1String(name), "ICO");
        // The list is given the folder with its trailing slash; the cursor test expects the two
        // files written here at indices 1 and 2.
        CursorList = new TFileCursorList(m_root + QStringLiteral("image/icon/"));
    }
    void TearDown() override
    {
        // Freed and nulled before the base teardown runs, so nothing later sees a dangling list.
        delete CursorList;
        CursorList = nullptr;
        DialogFixture::TearDown();
    }
    // A browser of a fixed size whose pictures are recorded requests.
    std::unique_ptr<TImageBrowseForm> Browser()
    {
        auto form = std::make_unique<TImageBrowseForm>();
        // Every request is logged and answered with the same 600×900 green picture, which makes
        // the picture wider and taller than the 400×300 form and gives fit-width a known width of
        // 600.
        form->OnBrowseImage = [this](QObject*, TBrowseImageAction action, QImage& bitmap) {
            m_asked.append(action);
            bitmap = Filled(600, 900, Qt::green);
        };
        form->resize(400, 300);
        form->show();
        // Waiting for exposure makes the viewport sizes real before tests read widths from them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // RefreshImage asks the callback once; clearing m_asked afterwards leaves each test with
        // only its own requests.
        form->RefreshImage();
        m_asked.clear();
        return form;
    }
    static void Wheel(TImageView* view, int delta, Qt::KeyboardModifiers modifiers)
    {
        // The wheel is aimed at the viewport's centre, in viewport coordinates, with its global
        // position mapped from that point.
        const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
        // Only the vertical angle delta carries the amount; 120 is one standard wheel notch, and
        // the pixel delta stays empty.
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the checks right after see the result without an event
        // loop turn.
        QApplication::sendEvent(view->viewport(), &wheel);
    }

    QList<TBrowseImageAction> m_asked;
};

// Trace: three steps up give 1.1³ = 1.331; from 1.0, one step down gives 0.9 and a step of 0 gives
// 0.81, so 0 counts as a step down.
TEST_F(ImageBrowseTest, ScaleImageMultipliesByATenthUpOrDown)
{
    TImageView view;
    for (int i = 0; i < 3; ++i)
        view.ScaleImage(1);
    EXPECT_NEAR(view.Scale(), 1.331, 1e-12);
    view.SetScale(1.0);
    view.ScaleImage(-1);
    view.ScaleImage(0);
    EXPECT_NEAR(view.Scale(), 0.81, 1e-12);
}

TEST_F(ImageBrowseTest, ClicksInTheOuterThirdsBrowseAndTheMiddleDoesNothing)
{
    auto form = Browser();
    TImageView* view = form->ImgView();
    const int width = view->viewport()->width();
    // With a viewport w pixels wide, x below w/3 asks for the previous picture, x from w − w/3 up
    // asks for the next, and the middle asks nothing; e.g. for w = 390 that is 129 → previous, 195
    // → nothing, 260 → next.
    const std::pair<int, QList<TBrowseImageAction>> cases[] = {
        {2, {baPreviousImage}},
        {width / 3 - 1, {baPreviousImage}},
        {width / 2, {}},
        {width - width / 3, {baNextImage}},
        {width - 2, {baNextImage}},
    };
    for (const auto& [x, expected] : cases) {
        m_asked.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
        EXPECT_EQ(m_asked, expected) << "x " << x << " of " << width;
    }
}

TEST_F(ImageBrowseTest, KeysAndWheelZoomScrollAndBrowse)
{
    auto form = Browser();
    TImageView* view = form->ImgView();
    // Each case names an input, then the scale, scroll position and browse requests expected after
    // it.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        double scale;
        int scrollX, scrollY;
        QList<TBrowseImageAction> asked;
    };
    // Each case starts at scale 1, scrolled to (50, 100).
    const Case cases[] = {
        {"Page Up", [&] { QTest::keyClick(view, Qt::Key_PageUp); }, 1.1, 50, 100, {}},
        {"Page Down", [&] { QTest::keyClick(view, Qt::Key_PageDown); }, 0.9, 50, 100, {}},
        {"keypad +", [&] { QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier); }, 1.1, 50, 100, {}},
        {"keypad -", [&] { QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier); }, 0.9, 50, 100, {}},
        {"plain + leaves the scale", [&] { QTest::keyClick(view, Qt::Key_Plus); }, 1.0, 50, 100, {}},
        {"Space after zooming",
         [&] {
             view->SetScale(3);
             QTest::keyClick(view, Qt::Key_Space);
         },
         1.0,
         50,
         100,
         {}},
        {"Left", [&] { QTest::keyClick(view, Qt::Key_Left); }, 1.0, 50, 100, {baPreviousImage}},
        {"Right", [&] { QTest::keyClick(view, Qt::Key_Right); }, 1.0, 50, 100, {baNextImage}},
        {"Up scrolls towards the top", [&] { QTest::keyClick(view, Qt::Key_Up); }, 1.0, 50, 90, {}},
        {"Down scrolls towards the bottom", [&] { QTest::keyClick(view, Qt::Key_Down); }, 1.0, 50, 110, {}},
        {"wheel away from the user: towards the top",
         [&] { Wheel(view, 40, Qt::NoModifier); },
         1.0,
         50,
         60,
         {}},
        {"wheel towards the user", [&] { Wheel(view, -40, Qt::NoModifier); }, 1.0, 50, 140, {}},
        {"Shift + wheel scrolls sideways", [&] { Wheel(view, 40, Qt::ShiftModifier); }, 1.0, 10, 100, {}},
        {"Ctrl + wheel zooms", [&] { Wheel(view, 120, Qt::ControlModifier); }, 1.1, 50, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is reset to scale 1 at (50, 100); the 900-pixel-high picture at scale 1
        // overflows the viewport, so that position is reachable. Up and Down then move 10, a 40
        // wheel moves 40, Shift turns the wheel sideways, and Space returns a scale of 3 to 1.
        view->SetScale(1.0);
        view->SetScrollX(50);
        view->SetScrollY(100);
        m_asked.clear();
        c.act();
        EXPECT_NEAR(view->Scale(), c.scale, 1e-9);
        // Scroll positions are compared only for cases that end at scale 1; zoom cases check the
        // scale and the requests.
        if (c.scale == 1.0) {
            EXPECT_EQ(view->ScrollX(), c.scrollX);
            EXPECT_EQ(view->ScrollY(), c.scrollY);
        }
        EXPECT_EQ(m_asked, c.asked);
    }
}

TEST_F(ImageBrowseTest, RotationEntriesTurnTheWayTheirCaptionsSay)
{
    auto form = Browser();
    TImageView* view = form->ImgView();
    // A two-pixel strip, red then blue, lets each turn be told apart by the new size and the
    // colour that ends up at the top left.
    QImage sample(2, 1, QImage::Format_ARGB32);
    sample.setPixelColor(0, 0, Qt::red);
    sample.setPixelColor(1, 0, Qt::blue);
    struct Case
    {
        const char* caption;
        QSize size;
        QColor firstPixel; // top left after turning
    };
    const Case cases[] = {
        {"向右90", {1, 2}, Qt::red},  // clockwise: the left end goes to the top
        {"向左90", {1, 2}, Qt::blue}, // counter-clockwise: the right end goes to the top
        {"旋转180°", {2, 1}, Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The sample is set again for each case, so every turn starts from the unturned strip.
        view->SetBitmap(sample);
        // Entries are found by their captions; a missing one stops that case instead of crashing
        // on null.
        TAction* action = form->ActionByCaption(QString::fromUtf8(c.caption));
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(view->Bitmap().size(), c.size);
        EXPECT_EQ(view->Bitmap().pixelColor(0, 0), c.firstPixel);
    }
}

TEST_F(ImageBrowseTest, TheBackgroundIsACheckerboardOf13PixelSquares)
{
    TImageView view;
    view.resize(100, 80);
    // An empty picture leaves only the background to be painted.
    view.SetBitmap(QImage());
    const QImage shot = view.viewport()->grab().toImage();
    const QColor grey(176, 176, 176), white(Qt::white);
    // Squares are 13 pixels, grey at the origin and alternating; e.g. (39, 26) lies in square
    // column 3 and row 2, an odd sum, so white, while (39, 13) gives 3 + 1, even, so grey.
    const std::pair<QPoint, QColor> cases[] = {
        {{0, 0}, grey},   {{12, 12}, grey}, {{13, 0}, white}, {{0, 13}, white},
        {{13, 13}, grey}, {{26, 0}, grey},  {{39, 13}, grey}, {{39, 26}, white},
    };
    for (const auto& [at, color] : cases)
        EXPECT_EQ(shot.pixelColor(at), color) << at.x() << "," << at.y();
}

// Indices start at 1 for loaded files, and 0 stands for the default arrow. LoadCount counts file
// reads, so a repeated name or a missing file adds none, and an index past the end also gives the
// arrow.
TEST_F(ImageBrowseTest, CursorFilesAreReadOnceAndMissingOnesGiveTheDefault)
{
    EXPECT_EQ(CursorList->IndexOf(QStringLiteral("left.ico")), 1);
    EXPECT_EQ(CursorList->IndexOf(QStringLiteral("right.ico")), 2);
    EXPECT_EQ(CursorList->IndexOf(QStringLiteral("left.ico")), 1);
    EXPECT_EQ(CursorList->LoadCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CursorList->IndexOf(QStringLiteral("missing.ico")), 0);
    EXPECT_EQ(CursorList->LoadCount(), 2) << "a missing file is not read";
    EXPECT_EQ(CursorList->Cursor(0).shape(), Qt::ArrowCursor);
    EXPECT_EQ(CursorList->Cursor(1).shape(), Qt::BitmapCursor);
    EXPECT_EQ(CursorList->Cursor(9).shape(), Qt::ArrowCursor);

    auto form = Browser();
    QWidget* viewport = form->ImgView()->viewport();
    const int width = viewport->width();
    // Moving over the outer edges shows the loaded bitmap cursors, and the middle shows the arrow,
    // matching the click thirds.
    const std::pair<int, Qt::CursorShape> moves[] = {
        {3, Qt::BitmapCursor}, {width / 2, Qt::ArrowCursor}, {width - 3, Qt::BitmapCursor}};
    for (const auto& [x, shape] : moves) {
        const QPointF at(x, 10);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_EQ(viewport->cursor().shape(), shape) << x;
    }
    EXPECT_EQ(CursorList->LoadCount(), 2) << "moving reuses the loaded cursors";
}

TEST_F(ImageBrowseTest, TheBrowserKeepsTheSizeTheUserGaveIt)
{
    {
        // The first form starts at the default size and is resized before it is destroyed; the
        // second form then opens at that stored size.
        TImageBrowseForm first;
        EXPECT_EQ(first.size(), QSize(TImageBrowseForm::kDefaultWidth, TImageBrowseForm::kDefaultHeight));
        first.resize(700, 520);
    }
    TImageBrowseForm second;
    EXPECT_EQ(second.size(), QSize(700, 520));
}

TEST_F(ImageBrowseTest, AStoredSizeLargerThanTheScreenIsFittedWhenShown)
{
    TImageBrowseForm form;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The form is made larger than the screen and offset from the corner. Once shown, its frame
    // must fit the available area yet keep more than half its width, so it is shrunk rather than
    // collapsed.
    form.resize(available.width() + 300, available.height() + 200);
    form.move(available.topLeft() + QPoint(150, 100));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().width() << "x" << form.frameGeometry().height();
    EXPECT_GT(form.width(), available.width() / 2);
}

TEST_F(ImageBrowseTest, BrowseImageShowsTheCurrentPictureModallyAndEscCloses)
{
    QList<TBrowseImageAction> asked;
    QSize shown;
    // The pushed handler takes the next modal run; its zero-delay timer fires inside r.run(),
    // records the picture shown, presses Right, then Escape to end the run.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& r) {
        QWidget* window = r.window;
        QTimer::singleShot(0, window, [window, &shown] {
            auto* form = qobject_cast<TImageBrowseForm*>(window);
            shown = form->ImgView()->Bitmap().size();
            QTest::keyClick(form->ImgView(), Qt::Key_Right);
            QTest::keyClick(form->ImgView(), Qt::Key_Escape);
        });
        return rtl::ModalAnswer{r.run(), {}};
    });
    // The callback's sender must be the picture view, and each answer is 30 + the request count
    // wide: the first refresh gives 31×20, which is what is shown, and Right's request gives
    // 32×20.
    TImageBrowseForm::BrowseImage([&](QObject* sender, TBrowseImageAction action, QImage& bitmap) {
        EXPECT_NE(qobject_cast<TImageView*>(sender), nullptr);
        asked.append(action);
        bitmap = Filled(30 + int(asked.size()), 20, Qt::red);
    });
    // Exactly a refresh then a next picture are asked; Escape closes without a request.
    EXPECT_EQ(asked, (QList<TBrowseImageAction>{baRefreshImage, baNextImage}));
    EXPECT_EQ(shown, QSize(31, 20));
}

TEST_F(ImageBrowseTest, FitWidthAndClear)
{
    auto form = Browser();
    TImageView* view = form->ImgView();
    // Fit width sets the scale to viewport width ÷ 600, the picture's width, and 100% returns it
    // to exactly 1.
    form->ActionByCaption(QStringLiteral("适合宽度"))->trigger();
    EXPECT_NEAR(view->Scale(), double(view->viewport()->width()) / 600, 1e-9);
    form->ActionByCaption(QStringLiteral("100%"))->trigger();
    EXPECT_EQ(view->Scale(), 1.0);
    form->Clear();
    EXPECT_EQ(view->Bitmap().size(), QSize(0, 0));
    // After Clear the picture has no width, so fit width leaves the scale at 1.
    form->ActionByCaption(QStringLiteral("适合宽度"))->trigger();
    EXPECT_EQ(view->Scale(), 1.0) << "no width, no change";
}

} // namespace
