/*
 * Tests TcxButton and TcxPopupEdit as widgets driven through QTest. The button takes caption,
 * icon, tooltip, enabled, visible and checked state from its QAction, runs the action on click,
 * splits off a drop-down part for a menu and follows dialog defaults. The popup edit hosts another
 * control in its own pop-up window with a size grip. When destroyed, it frees that control only
 * when the control came without a parent.
 */
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/controls/PopupEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSizeGrip>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

TEST(TcxButton, FollowsItsAction)
{
    QWidget form;
    auto* button = new TcxButton(&form);
    QAction action(QStringLiteral("Save"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    action.setIcon(QIcon(pixmap));
    action.setToolTip(QStringLiteral("Save the record"));
    button->SetAction(&action);
    form.show();
    EXPECT_EQ(button->text(), QStringLiteral("Save"));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Save the record"));

    action.setText(QStringLiteral("Store"));
    action.setEnabled(false);
    EXPECT_EQ(button->text(), QStringLiteral("Store"));
    EXPECT_FALSE(button->isEnabled());
    // While the form is shown, the button's visibility follows the action both ways.
    action.setVisible(false);
    EXPECT_FALSE(button->isVisible());
    action.setVisible(true);
    action.setEnabled(true);
    EXPECT_TRUE(button->isVisible());

    // Without the caption only the image remains, so the text is empty.
    button->SetShowCaption(false);
    EXPECT_TRUE(button->text().isEmpty()) << "image only";

    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
    button->click();
    EXPECT_EQ(runs, 1);
    action.setEnabled(false);
    button->click();
    EXPECT_EQ(runs, 1) << "a disabled action does not run";

    // A button left to a layout item does not show itself with the action.
    button->SetFollowActionVisible(false);
    button->hide();
    action.setVisible(false);
    action.setVisible(true);
    EXPECT_FALSE(button->isVisible());
}

TEST(TcxButton, CheckedStateBelongsToTheAction)
{
    TcxButton button;
    QAction action(QStringLiteral("Bold"));
    action.setCheckable(true);
    button.SetAction(&action);
    EXPECT_TRUE(button.isCheckable());
    button.click();
    EXPECT_TRUE(action.isChecked()) << "one click toggles once";
    EXPECT_TRUE(button.isChecked());
    action.setChecked(false);
    EXPECT_FALSE(button.isChecked());
}

TEST(TcxButton, SplitPartOpensTheMenuAndTheRestRunsTheAction)
{
    QWidget form;
    auto* button = new TcxButton(&form);
    QAction main(QStringLiteral("Print"));
    int runs = 0;
    QObject::connect(&main, &QAction::triggered, [&] { ++runs; });
    button->SetAction(&main);
    const int plainWidth = button->sizeHint().width();
    auto* menu = new QMenu(button);
    menu->addAction(QStringLiteral("Preview"));
    button->SetDropDownMenu(menu);
    // The drop-down menu adds kDropDownWidth to the width hint.
    EXPECT_EQ(button->sizeHint().width(), plainWidth + TcxButton::kDropDownWidth);
    button->resize(button->sizeHint());
    form.show();

    // A click 4 pixels from the left runs the action once and leaves the menu shut.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(menu->isVisible());
    // A press 4 pixels from the right edge, in the drop-down part, opens the menu without running
    // the action.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(runs, 1);
    menu->hide();
}

TEST(TcxButton, EnterInADialogPressesOnlyADefaultButton)
{
    // Runs once without and once with the default flag; Return should accept the dialog only in
    // the second run.
    for (const bool makeDefault : {false, true}) {
        SCOPED_TRACE(makeDefault);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* ok = new TcxButton(&dialog);
        ok->setText(QStringLiteral("OK"));
        // OnClick accepts the dialog, so the result shows whether Return pressed the button.
        ok->OnClick = [&](QObject*) { dialog.accept(); };
        layout->addWidget(ok);
        ok->setDefault(makeDefault);
        dialog.show();
        ok->setFocus();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, makeDefault);
    }
}

TEST(TcxPopupEdit, DropsDownTheHostedControlWithASizingGrip)
{
    QWidget form;
    auto* edit = new TcxPopupEdit(&form);
    edit->SetText(QStringLiteral("医保"));
    auto* hosted = new QLabel(QStringLiteral("hosted"));
    edit->SetPopupControl(hosted);
    form.show();
    EXPECT_EQ(edit->Text(), QStringLiteral("医保"));
    edit->DropDown();
    ASSERT_TRUE(edit->DroppedDown());
    EXPECT_TRUE(hosted->isVisible());
    EXPECT_EQ(hosted->window(), edit->PopupWindow());
    auto* grip = edit->PopupWindow()->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->isVisible());
    // The pop-up is at least as wide as the edit.
    EXPECT_GE(edit->PopupWindow()->width(), edit->width());
    edit->CloseUp();
    EXPECT_FALSE(edit->DroppedDown());

    // With sizing off, the grip looked up earlier is hidden on the next drop-down.
    edit->SetPopupSizeable(false);
    edit->DropDown();
    EXPECT_FALSE(grip->isVisible());
    edit->CloseUp();
}

TEST(TcxPopupEdit, FreesOnlyAControlItWasGivenWithoutAParent)
{
    // given: how the control was handed over; dropped: whether the edit dies dropped down.
    enum TGiven { gNobodys, gChildOfForm, gTakenOutAfterwards };
    struct Case
    {
        TGiven given;
        bool dropped;
        bool survives;
    };
    // Only a parentless control is deleted with the edit, whether or not it is dropped down. A
    // child of the form goes back to the form, and one taken out stays without a parent.
    const Case cases[] = {{gNobodys, false, false},           {gNobodys, true, false},
                          {gChildOfForm, false, true},        {gChildOfForm, true, true},
                          {gTakenOutAfterwards, false, true}, {gTakenOutAfterwards, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "given " << c.given << " dropped " << c.dropped);
        QWidget form;
        auto* edit = new TcxPopupEdit(&form);
        // QPointer becomes null when the label is deleted, which is how the test reads whether it
        // survived.
        QPointer<QLabel> hosted =
            new QLabel(QStringLiteral("hosted"), c.given == gChildOfForm ? &form : nullptr);
        edit->SetPopupControl(hosted);
        std::unique_ptr<QLabel> shared;
        if (c.given == gTakenOutAfterwards) {
            // A shared form takes itself out of the pop-up window and stays nobody's.
            hosted->setParent(nullptr);
            // The unique_ptr now owns the label and deletes it at the end of this pass.
            shared.reset(hosted.data());
        }
        form.show();
        if (c.dropped) {
            edit->DropDown();
            ASSERT_EQ(hosted->window(), edit->PopupWindow());
        }
        // Deleting the edit, dropped down or not, decides what happens to the label.
        delete edit;
        EXPECT_EQ(!hosted.isNull(), c.survives);
        if (hosted && c.given == gChildOfForm) {
            EXPECT_EQ(hosted->parentWidget(), &form) << "back home";
        }
        if (hosted && c.given == gTakenOutAfterwards) {
            EXPECT_EQ(hosted->parentWidget(), nullptr) << "nobody's again";
        }
    }
}

} // namespace
