/*
 * Tests the control builders and layout helpers in FunctionControls. The Create functions take an
 * owner and a parent: the parent holds the widget, and with no parent the owner still deletes it.
 * Placement is checked against the screen's available geometry. A form with no main form is
 * centred, and PlaceFormBelowControl puts a window 8 pixels below its control, shifted to stay
 * inside the work area and allowing for the frame that WindowFrameMargins reports. GetComponents
 * naming and GetTextWidth are checked last.
 */
#include "framework/App_Function/views/FunctionControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QSet>

#include <memory>

TEST(Controls, BuildersPlaceControlsOnTheirParent)
{
    QWidget form;
    QLabel* label = CreateLabel(&form, &form, QStringLiteral("很长的说明文字"), QRect(10, 20, 80, 40));
    EXPECT_EQ(label->parentWidget(), &form);
    EXPECT_EQ(label->geometry(), QRect(10, 20, 80, 40));
    // Labels word-wrap, so long text wraps within the given rectangle.
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->text(), QStringLiteral("很长的说明文字"));

    QPushButton* button = CreateButton(&form, &form, QStringLiteral("确定(&Q)"), QRect(0, 0, 75, 25));
    EXPECT_EQ(button->text(), QStringLiteral("确定(&Q)"));
    QGroupBox* box = CreateGroupBox(&form, &form, QStringLiteral("病人"), QRect(0, 30, 200, 100));
    EXPECT_EQ(box->title(), QStringLiteral("病人"));
    // Owner and parent differ here: the form owns the edit, and the group box holds it.
    QLineEdit* edit = CreateEdit(&form, box, QRect(5, 20, 100, 22));
    EXPECT_EQ(edit->parentWidget(), box);
    // The template builder creates any widget type under the same owner and parent rules.
    auto* check = CreateControl<QCheckBox>(&form, &form, QRect(1, 2, 30, 20));
    EXPECT_EQ(check->geometry(), QRect(1, 2, 30, 20));
}

TEST(Controls, AControlWithoutParentGoesWithItsOwner)
{
    auto owner = std::make_unique<QObject>();
    QPointer<QLineEdit> edit = CreateEdit(owner.get(), nullptr, QRect(0, 0, 50, 20));
    ASSERT_TRUE(edit);
    // Deleting the owner deletes the parentless edit, which the QPointer sees.
    owner.reset();
    EXPECT_FALSE(edit);
}

TEST(Controls, FormsAreCentredWithoutMainForm)
{
    std::unique_ptr<QWidget> form(
        CreateForm(nullptr, nullptr, QStringLiteral("选择"), QRect(0, 0, 300, 200), bsDialog));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("选择"));
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_TRUE(form->isWindow());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring is checked on the frame, within one pixel for rounding.
    EXPECT_LE(std::abs(form->frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(form->frameGeometry().center().y() - screen.center().y()), 1);
}

TEST(Controls, PopupFormsSitBelowTheirControlInsideTheWorkArea)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // The window fills the work area less 20 pixels on each side, so the low and right edits sit
    // near its bottom and right edges.
    window.setGeometry(work.left() + 20, work.top() + 20, work.width() - 40, work.height() - 40);
    auto* high = new QLineEdit(&window);
    high->setGeometry(30, 10, 100, 20);
    auto* low = new QLineEdit(&window);
    low->setGeometry(30, window.height() - 30, 100, 20);
    auto* right = new QLineEdit(&window);
    right->setGeometry(window.width() - 110, 40, 100, 20);
    window.show();

    QWidget popup(nullptr, Qt::Popup);
    popup.resize(200, 150);

    PlaceFormBelowControl(&popup, high);
    const QPoint h = high->mapToGlobal(QPoint(0, 0));
    // The popup's top-left is at the control's left, 8 pixels below its 20-pixel height; a popup
    // has no frame to allow for.
    EXPECT_EQ(popup.pos(), QPoint(h.x(), h.y() + 20 + 8));

    PlaceFormBelowControl(&popup, low);
    // There is no room below the low edit, so the popup is moved up until its bottom meets the
    // work area's, keeping the control's x.
    EXPECT_EQ(popup.frameGeometry().bottom(), work.bottom());
    EXPECT_EQ(popup.x(), low->mapToGlobal(QPoint(0, 0)).x());

    PlaceFormBelowControl(&popup, right);
    // Shifted left to fit inside the right edge, keeping the usual y.
    EXPECT_EQ(popup.frameGeometry().right(), work.right());
    EXPECT_EQ(popup.y(), right->mapToGlobal(QPoint(0, 0)).y() + 20 + 8);

    PlaceFormBelowControl(&popup, nullptr); // centred
    EXPECT_LE(std::abs(popup.frameGeometry().center().x() - work.center().x()), 1);
}

// The state before the window manager has framed a window does not exist off screen; the
// client under Xvfb shows it.
TEST(Controls, ADialogSitsWithItsTitleBarBelowTheControl)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(work.left() + 20, work.top() + 40, 400, 300);
    auto* field = new QLineEdit(&window);
    field->setGeometry(30, 10, 100, 20);
    window.show();
    // Measures the frame of a shown window; the test needs a window manager that draws title bars.
    const QMargins frame = WindowFrameMargins(&window, nullptr);
    ASSERT_GT(frame.top(), 0) << "the platform frames windows";

    QWidget dialog(nullptr, Qt::Dialog);
    dialog.resize(200, 150);
    // For a dialog not yet shown, the margins given with the control equal those of the control's
    // framed window.
    EXPECT_EQ(WindowFrameMargins(&dialog, field), frame);
    PlaceFormBelowControl(&dialog, field);
    dialog.show();
    const QPoint at = field->mapToGlobal(QPoint(0, 0));
    // The frame, title bar included, starts 8 pixels below the control, not just the client area.
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(at.x(), at.y() + 20 + 8));

    QWidget popup(nullptr, Qt::Popup);
    EXPECT_TRUE(WindowFrameMargins(&popup, field).isNull()) << "pop-ups have no frame";
}

TEST(Controls, GetComponentsNamesWhatItFindsInEveryForm)
{
    auto formA = std::make_unique<QWidget>();
    formA->setObjectName(QStringLiteral("FormA"));
    auto* editA = new QLineEdit(formA.get());
    editA->setObjectName(QStringLiteral("edtName"));
    auto* skipped = new QLineEdit(formA.get());
    skipped->setObjectName(QStringLiteral("edtSkip"));
    (new QPushButton(formA.get()))->setObjectName(QStringLiteral("btnOK"));

    auto formB = std::make_unique<QWidget>();
    formB->setObjectName(QStringLiteral("FormB"));
    auto* panel = new QWidget(formB.get());
    panel->setObjectName(QStringLiteral("pnlTop"));
    (new QLineEdit(panel))->setObjectName(QStringLiteral("edtCode"));
    auto* frame = new TFrame(panel);
    frame->setObjectName(QStringLiteral("frmDrug"));
    (new QLineEdit(frame))->setObjectName(QStringLiteral("edtDrug"));
    new QLineEdit(formB.get()); // no name: not listed

    rtl::TStringList list;
    // The old entry is not expected afterwards: GetComponents replaces the list's contents.
    list.Add(QStringLiteral("old"));
    // The expected names show the rules. The skipped edit, the unnamed edit and the button are
    // left out. An edit in another form is prefixed with that form's name, and one inside a TFrame
    // is named through its containers instead.
    GetComponents(formA.get(), &QLineEdit::staticMetaObject, list, skipped);
    QSet<QString> names;
    for (int i = 0; i < list.Count(); ++i) {
        names << list.Strings(i);
        EXPECT_TRUE(qobject_cast<QLineEdit*>(list.Objects(i))) << list.Strings(i).toStdString();
    }
    EXPECT_EQ(names, (QSet<QString>{"edtName", "FormB.edtCode", "pnlTop.frmDrug.edtDrug"}));
}

TEST(Controls, TextWidthGrowsWithTheText)
{
    QFont font;
    font.setPixelSize(14);
    // Empty text is 0 wide, and four W's are wider than three single ones.
    EXPECT_EQ(GetTextWidth(QString(), font), 0);
    const int one = GetTextWidth(QStringLiteral("W"), font);
    EXPECT_GT(one, 0);
    EXPECT_GT(GetTextWidth(QStringLiteral("WWWW"), font), 3 * one);
}
