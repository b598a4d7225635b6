/*
 * Tests for the routines that turn actions into layout tool-bar buttons, drop-down buttons,
 * popup-menu entries and dialog controls. Each test makes actions in a shared action list whose
 * images come from the fixture's tool-bar list, runs a build routine over a layout group or the
 * popup menu, and checks placement, size and behaviour of what came out. The form owns the layout,
 * the action list and the popup menu, and it is destroyed before the fixture finalizes the builder
 * module.
 */
#include "tests/framework/App_DevExpress/BuildFixture.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_Function/views/FunctionControls.h"

#include "platform/rtl/Exceptions.h"

#include <QMenu>

namespace {

class BuildRoutines : public BuildFixture
{
protected:
    // The form parents the layout, action list and popup menu; the popup gets the active bar
    // manager, since BuildBarPopupMenu asserts on a menu without one.
    void SetUp() override
    {
        BuildFixture::SetUp();
        m_form = std::make_unique<QWidget>();
        m_layout = new TdxLayoutControl(m_form.get());
        m_list = new TActionList(m_form.get());
        m_list->SetImages(m_images);
        m_popup = new TdxBarPopupMenu(m_form.get());
        m_popup->SetBarManager(DevExpress->ActiveBarManager());
    }
    void TearDown() override
    {
        // The form and its widgets go before the fixture finalizes the builder module.
        m_form.reset();
        BuildFixture::TearDown();
    }

    TAction* Make(const QString& caption, const QString& image, int tag = 0)
    {
        // No hint, no handlers and no shortcut, so the caption becomes the tool tip.
        return BuildAction(m_list, caption, image, QString(), nullptr, nullptr, {}, tag);
    }
    // The actions the tool-bar buttons of a group are bound to, in order.
    static QList<QAction*> ToolBarActions(TdxLayoutGroup* group)
    {
        // Only layout items holding a TcxButton count; other items are skipped.
        QList<QAction*> out;
        for (int i = 0; i < group->Count(); ++i)
            if (auto* item = qobject_cast<TdxLayoutItem*>(group->Items(i)))
                if (auto* button = qobject_cast<TcxButton*>(item->Control()))
                    out.append(button->Action());
        return out;
    }
    TcxButton* ButtonOf(TAction* action) const
    {
        // Searches every button under the form; null when the action got no button.
        for (TcxButton* b : m_form->findChildren<TcxButton*>())
            if (b->Action() == action)
                return b;
        return nullptr;
    }

    std::unique_ptr<QWidget> m_form;
    TdxLayoutControl* m_layout = nullptr;
    TActionList* m_list = nullptr;
    TdxBarPopupMenu* m_popup = nullptr;
};

TEST_F(BuildRoutines, TagBitsDecideWhereAndHowAnActionShows)
{
    struct Case
    {
        const char* caption;
        const char* image;
        int tag;
        bool inToolBar, inMenu, captionShown, focusable, flat;
    };
    // BTN_NOTOOLBAR keeps an action out of the bar and BTN_NOPOPUPMENU out of the menu; the
    // caption shows with BTN_SHOWCAPTION or when no image is found; buttons are flat and
    // transparent unless both NOTFLAT and NOTTRANSPARENT are set.
    const Case cases[] = {
        {"Captioned, not in menus", "save", BTN_SHOWCAPTION | BTN_NOPOPUPMENU, true, false, true, false,
         true},
        {"Menu only", "save", BTN_NOTOOLBAR, false, true, false, false, true},
        {"Image only", "print", 0, true, true, false, false, true},
        {"No image", "", 0, true, true, true, false, true},
        {"Missing image", "no-such-picture", 0, true, true, true, false, true},
        {"Focusable", "save", BTN_CANBEFOCUSED, true, true, false, true, true},
        {"Raised", "save", BTN_NOTFLAT | BTN_NOTTRANSPARENT, true, true, false, false, false},
    };
    QList<TAction*> actions;
    for (const Case& c : cases)
        actions.append(Make(QString::fromUtf8(c.caption), QString::fromUtf8(c.image), c.tag));
    TdxLayoutGroup* bar = m_layout->CreateGroup();
    BuildLayoutToolBar(bar, m_list);
    BuildBarPopupMenu(m_form.get(), m_popup, m_list);

    const QList<QAction*> inBar = ToolBarActions(bar);
    const QList<QAction*> inMenu = m_popup->Menu()->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(inBar.contains(actions[i]), c.inToolBar);
        EXPECT_EQ(inMenu.contains(actions[i]), c.inMenu);
        TcxButton* button = ButtonOf(actions[i]);
        if (!c.inToolBar) {
            EXPECT_EQ(button, nullptr);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(!button->text().isEmpty(), c.captionShown);
        EXPECT_EQ(button->CanBeFocused(), c.focusable);
        EXPECT_EQ(button->isFlat(), c.flat);
        EXPECT_EQ(button->Transparent(), c.flat);
        // Every tool-bar button is the image size plus 8 high: 24 + 8 = 32.
        EXPECT_EQ(button->height(), kImageSize + 8);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.caption)) << "the caption is the hint";
    }
    // Images come by name from the tool-bar list; unknown names give -1.
    EXPECT_GE(actions[0]->ImageIndex(), 0);
    EXPECT_EQ(actions[3]->ImageIndex(), -1);
    EXPECT_EQ(actions[4]->ImageIndex(), -1);
}

TEST_F(BuildRoutines, ButtonWidthFollowsCaptionAndImage)
{
    TAction* captioned = Make(QStringLiteral("保存(&S)"), QStringLiteral("save"), BTN_SHOWCAPTION);
    TAction* imageOnly = Make(QStringLiteral("Print"), QStringLiteral("print"));
    TAction* textOnly = Make(QStringLiteral("Refresh"), QString());
    TdxLayoutGroup* bar = m_layout->CreateGroup();
    BuildLayoutToolBar(bar, m_list);
    const QFont font = ButtonOf(captioned)->parentWidget()->font();
    // A captioned button is the caption's text width without the & plus 6, plus the 24-pixel image
    // and 4; an image-only button is 24 + 12 = 36; a text-only one is its text width plus 6.
    EXPECT_EQ(ButtonOf(captioned)->width(),
              GetTextWidth(QStringLiteral("保存(S)"), font) + 6 + kImageSize + 4);
    EXPECT_EQ(ButtonOf(imageOnly)->width(), kImageSize + 12);
    EXPECT_EQ(ButtonOf(textOnly)->width(), GetTextWidth(QStringLiteral("Refresh"), font) + 6);
}

TEST_F(BuildRoutines, HidingAnActionHidesItsLayoutItemAndMenuEntry)
{
    TAction* action = Make(QStringLiteral("Delete"), QStringLiteral("save"), BTN_SHOWCAPTION);
    TAction* other = Make(QStringLiteral("Insert"), QStringLiteral("save"), BTN_SHOWCAPTION);
    BuildLayoutToolBar(m_layout->Items(), m_list);
    BuildBarPopupMenu(m_form.get(), m_popup, m_list);
    m_form->resize(400, 200);
    // The form is shown so that the menu lays out its entries and actionGeometry is not empty.
    m_form->show();
    QMenu* menu = m_popup->Menu();
    ASSERT_FALSE(menu->actionGeometry(action).isEmpty());

    // Hiding the action hides its layout item, its button and its menu entry, and leaves the other
    // action's entry in place; showing it again brings the item and button back.
    action->setVisible(false);
    TdxLayoutItem* item = m_layout->FindItem(ButtonOf(action));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->Visible());
    EXPECT_FALSE(ButtonOf(action)->isVisible());
    EXPECT_TRUE(menu->actionGeometry(action).isEmpty());
    EXPECT_FALSE(menu->actionGeometry(other).isEmpty());

    action->setVisible(true);
    EXPECT_TRUE(item->Visible());
    EXPECT_TRUE(ButtonOf(action)->isVisible());

    // An action hidden from the start gives a hidden item.
    TAction* hidden =
        BuildAction(m_list, QStringLiteral("Hidden"), QString(), QString(), nullptr, nullptr, {}, 0, false);
    TcxButton* button = BuildLayoutButton(m_layout->CreateItem(), hidden);
    EXPECT_FALSE(m_layout->FindItem(button)->Visible());
}

TEST_F(BuildRoutines, DropDownButtonWithOneAndWithThreeActions)
{
    TAction* first = Make(QStringLiteral("Print"), QStringLiteral("print"), BTN_SHOWCAPTION);
    TAction* second = Make(QStringLiteral("Preview"), QString());
    TAction* third = Make(QStringLiteral("Design"), QString());
    int runs = 0;
    first->OnExecute = [&](QObject*) { ++runs; };

    // With one action the button gets no drop-down menu, and its width is the base for the next
    // check.
    TcxButton* plain = BuildLayoutDropDownButton(m_layout->CreateItem(), {first});
    EXPECT_EQ(plain->DropDownMenu(), nullptr);
    const int plainWidth = plain->width();

    // With three actions the first runs from the main part and the other two fill the menu,
    // widening the button by kDropDownWidth.
    TcxButton* dropDown = BuildLayoutDropDownButton(m_layout->CreateItem(), {first, second, third});
    ASSERT_NE(dropDown->DropDownMenu(), nullptr);
    EXPECT_EQ(dropDown->DropDownMenu()->actions(), (QList<QAction*>{second, third}));
    EXPECT_EQ(dropDown->width(), plainWidth + TcxButton::kDropDownWidth);
    EXPECT_EQ(dropDown->Action(), first);
    dropDown->click();
    EXPECT_EQ(runs, 1) << "the main part runs the first action";
}

TEST_F(BuildRoutines, MissingActionsAreAssertionsNotCrashes)
{
    TcxButton button;
    // Every routine given no action, a null action or a menu without a bar manager throws an
    // assertion instead of crashing.
    EXPECT_THROW(BuildLayoutDropDownButton(m_layout->CreateItem(), {}), rtl::EAssertionFailed);
    EXPECT_THROW(BuildDropDownButton(&button, {}), rtl::EAssertionFailed);
    EXPECT_THROW(BuildLayoutButton(m_layout->CreateItem(), nullptr), rtl::EAssertionFailed);
    TdxBarPopupMenu noManager;
    EXPECT_THROW(BuildBarPopupMenu(nullptr, &noManager, QList<TAction*>{}), rtl::EAssertionFailed);
    EXPECT_THROW(BuildLayoutDropDownOperation(m_layout->CreateItem(), nullptr, nullptr),
                 rtl::EAssertionFailed);
}

TEST_F(BuildRoutines, PopupMenuSeparatorsAndSubItems)
{
    TAction* a = Make(QStringLiteral("A"), QString());
    TAction* b = Make(QStringLiteral("B"), QString());
    QMenu* menu = m_popup->Menu();

    // The first call adds a into the empty menu with no separator in front.
    BuildBarPopupMenu(m_form.get(), m_popup, QList<TAction*>{a});
    ASSERT_EQ(menu->actions().size(), 1) << "no leading separator in an empty menu";
    EXPECT_EQ(menu->actions()[0], a);

    // A second call over a menu that has entries puts a separator before b: three entries.
    BuildBarPopupMenu(m_form.get(), m_popup, QList<TAction*>{b});
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2], b);

    // A captioned group becomes one sub-item holding a and b, with no separator before it: four
    // entries.
    BuildBarPopupMenu(m_form.get(), m_popup, QList<TAction*>{a, b}, QStringLiteral("More"));
    ASSERT_EQ(menu->actions().size(), 4) << "a captioned group is one sub-item, without separator";
    QMenu* sub = menu->actions()[3]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), QStringLiteral("More"));
    EXPECT_EQ(sub->actions(), (QList<QAction*>{a, b}));

    // CreateBarPopupMenuSeparator on its own: only behind entries.
    TdxBarPopupMenu empty;
    empty.SetBarManager(DevExpress->ActiveBarManager());
    // A separator is only added behind existing entries, so an empty menu stays empty.
    CreateBarPopupMenuSeparator(&empty, empty.ItemLinks(), QStringLiteral("x"));
    EXPECT_EQ(empty.ItemLinks().Count(), 0);
}

TEST_F(BuildRoutines, BuildActionFillsEveryMember)
{
    int updates = 0, runs = 0;
    // The arguments are list, caption, image, hint, update handler, execute handler, shortcut, tag
    // and visibility; triggering runs the execute handler and Update runs the update handler once
    // each.
    TAction* action = BuildAction(
        m_list, QStringLiteral("Save"), QStringLiteral("save"), QString(), [&](QObject*) { ++updates; },
        [&](QObject*) { ++runs; }, QKeySequence(QStringLiteral("Ctrl+S")), 7, false);
    EXPECT_EQ(action->parent(), m_list);
    EXPECT_TRUE(m_list->ToList().contains(action));
    EXPECT_EQ(action->toolTip(), QStringLiteral("Save"));
    EXPECT_EQ(action->ImageIndex(), m_images->IndexOf(QStringLiteral("save")));
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(action->Tag(), 7);
    EXPECT_FALSE(action->isVisible());
    action->trigger();
    action->Update();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(updates, 1);
    TAction* hinted =
        BuildAction(m_list, QStringLiteral("Save"), QString(), QStringLiteral("Write it"), nullptr, nullptr);
    EXPECT_EQ(hinted->toolTip(), QStringLiteral("Write it"));
}

TEST_F(BuildRoutines, DialogButtonsAndCheckBoxes)
{
    int clicks = 0;
    // A dialog button takes the tool-bar button height, gets no minimum width when there is no
    // main window and is not auto-default.
    TcxButton* ok = BuildDXButton(m_form.get(), QStringLiteral("确定(&Q)"), [&](QObject*) { ++clicks; });
    EXPECT_EQ(ok->parent(), m_form.get());
    EXPECT_EQ(ok->height(), kImageSize + 8);
    EXPECT_EQ(ok->minimumWidth(), 0) << "no main window, no minimum";
    EXPECT_FALSE(ok->autoDefault());
    ok->click();
    EXPECT_EQ(clicks, 1);

    // Null handler, checked, and red text colour.
    TcxCheckBox* box =
        BuildDXCheckBox(m_form.get(), QStringLiteral("打印预览"), nullptr, true, QColor(Qt::red));
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(box->Transparent());
    EXPECT_EQ(box->minimumWidth(), 50);
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(BuildRoutines, DropDownOperationRunsTheOperationAndListsItsActions)
{
    TBaseOperation operation(QStringLiteral("op_print"));
    operation.SetCaption(QStringLiteral("Print"));
    // The operation gets two actions of its own, which the drop-down menu should list.
    operation.BuildAction(QStringLiteral("Setup"), QString(), nullptr, nullptr, 0);
    operation.BuildAction(QStringLiteral("Export"), QString(), nullptr, nullptr, 0);
    auto* view = CreateView<TBaseView>(nullptr);
    auto* layout = new TdxLayoutControl(view);
    // The returned action is bound to the operation and drives the single button placed in the
    // layout.
    TOperationAction* action = BuildLayoutDropDownOperation(layout->CreateItem(), &operation, view);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Operation(), &operation);
    ASSERT_EQ(layout->Items()->Count(), 1);
    auto* button =
        qobject_cast<TcxButton*>(static_cast<TdxLayoutItem*>(layout->Items()->Items(0))->Control());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Action(), action);
    ASSERT_NE(button->DropDownMenu(), nullptr);
    EXPECT_EQ(button->DropDownMenu()->actions().size(), 2);
    // The layout goes with the view, its child.
    delete view;
}

} // namespace
