// The two ward panels as the ward list's plug-ins: the control each hands out with command 4,
// placed inline ("日常事务") or in a pop-up ("其他事务") in the list's category group with a
// separator between the categories, taken back with command 5 when the list goes, the buttons
// of each panel, and the misc panel's own plug-in group made on first use.

#include "tests/client/OzyClient_Hosp/views/HospWardFixture.h"

#include "client/OzyClient_Hosp/views/HospPluginGroups.h"

#include "framework/App_Class/views/WidgetParts.h"
#include "framework/App_Common/ProcOperation.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace hospfix;

namespace {

// Checks the two ward business panels as plug-ins of the ward list: the button row each one
// builds, where the list places each panel's control, the handover by command 4, the take-back
// when the list is deleted, and the misc panel's plug-in group. Each test reaches a panel through
// the fixture's view operations. The same panel object stays alive while the list that hosts it
// can be deleted and built again by its operation. The static helpers turn a layout group into
// short labels, so a group's whole shape is compared in one assertion. They read items in index
// order and assume the category group is the item right after the tool bar.
class HospWardPanelsTest : public HospWardFixture
{
public:
    TcvHospDayBusiness* Day() { return View<TcvHospDayBusiness>(QStringLiteral("hosp_patient_business")); }
    TcvHospMiscBusiness* Misc() { return View<TcvHospMiscBusiness>(QStringLiteral("hosp_patient_misc")); }
    static QStringList Captions(THospBusinessPanel* APanel)
    {
        QStringList out;
        // Buttons() order is the order compared against the expected captions, so a reordered row
        // fails.
        for (QPushButton* button : APanel->Buttons())
            out << button->text();
        return out;
    }
    // The items of a group: "control <class>", "popup <text>", "button <text>" or "|".
    static QStringList Items(TdxLayoutGroup* AGroup)
    {
        QStringList out;
        // The checks run in this order and the first match wins. The separator is matched by
        // object name before any class test. A control that matches none of the classes but holds
        // a button is reported by the text of its first child button.
        for (int i = 0; i < AGroup->Count(); ++i) {
            auto* item = qobject_cast<TdxLayoutItem*>(AGroup->Items(i));
            QWidget* control = item ? item->Control() : nullptr;
            if (!control)
                out << QStringLiteral("group");
            else if (control->objectName() == THospCategoryPluginGroups::SeparatorName())
                out << QStringLiteral("|");
            else if (PluginPopupControl(control))
                out << QStringLiteral("popup ") + PluginPopupText(control);
            else if (qobject_cast<TdxLayoutControl*>(control))
                out << QStringLiteral("control");
            else if (auto* button = qobject_cast<QAbstractButton*>(control))
                out << QStringLiteral("button ") + button->text();
            else if (auto* inner = control->findChild<QAbstractButton*>())
                out << QStringLiteral("button ") + inner->text();
            else
                out << QStringLiteral("?");
        }
        return out;
    }
    // The group of categorised plug-ins right after the list's tool bar.
    static TdxLayoutGroup* CategoryGroup(TCustomDataView* AList)
    {
        TdxLayoutGroup* toolBar = AList->ToolBarGroup();
        TdxLayoutGroup* parent = toolBar->Parent();
        // Returns null when the tool bar has no parent or is its parent's last item, so callers
        // assert non-null before reading the group.
        if (!parent || toolBar->Index() + 1 >= parent->Count())
            return nullptr;
        return qobject_cast<TdxLayoutGroup*>(parent->Items(toolBar->Index() + 1));
    }
    static TdxLayoutItem* ItemOf(TdxLayoutGroup* AGroup, QWidget* AControl)
    {
        // Only direct items are searched, so a control nested in a subgroup yields null.
        for (int i = 0; i < AGroup->Count(); ++i)
            if (auto* item = qobject_cast<TdxLayoutItem*>(AGroup->Items(i));
                item && item->Control() == AControl)
                return item;
        return nullptr;
    }
};

} // namespace

TEST_F(HospWardPanelsTest, EachPanelHasItsButtonsInOneBorderlessRowAtTheTopLeft)
{
    struct Case
    {
        const char* ID;
        QStringList Captions;
    };
    // One case per panel, and the captions are listed in their expected left-to-right order.
    const Case cases[] = {
        {"hosp_patient_business", {"接收入院", "申请结算", "查询申请单", "查询费用", "调整额度"}},
        {"hosp_patient_misc", {"费用统计", "去门诊", "母婴登记", "医保审核查询"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        auto* panel = View<THospBusinessPanel>(QString::fromLatin1(c.ID));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Captions(panel), c.Captions);
        // The expected nesting is a root aligned left and top, holding exactly one borderless
        // horizontal group, which holds one borderless horizontal row of buttons.
        TdxLayoutGroup* root = panel->ViewLayout()->Items();
        EXPECT_EQ(root->AlignHorz(), ahLeft);
        EXPECT_EQ(root->AlignVert(), avTop);
        EXPECT_TRUE(panel->ViewLayout()->AutoSize());
        ASSERT_GE(root->Count(), 1);
        auto* outer = qobject_cast<TdxLayoutGroup*>(root->Items(0));
        ASSERT_NE(outer, nullptr);
        EXPECT_FALSE(outer->ShowBorder());
        EXPECT_EQ(outer->LayoutDirection(), ldHorizontal);
        ASSERT_EQ(outer->Count(), 1);
        auto* row = qobject_cast<TdxLayoutGroup*>(outer->Items(0));
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->ShowBorder());
        EXPECT_EQ(row->LayoutDirection(), ldHorizontal);
        QStringList inRow;
        for (const QString& caption : c.Captions)
            inRow << QStringLiteral("button ") + caption;
        EXPECT_EQ(Items(row), inRow);
    }
}

TEST_F(HospWardPanelsTest, TheWardListPlacesTheDailyPanelInlineAndTheMiscPanelInAPopupAfterASeparator)
{
    auto* list = View<TcvHospPatient>(QStringLiteral("hosp_patient"));
    ASSERT_NE(list, nullptr);
    TdxLayoutGroup* group = CategoryGroup(list);
    ASSERT_NE(group, nullptr);
    // The daily panel comes inline as a layout control, then the separator between the two
    // categories, then the misc panel as a pop-up captioned 其他事务.
    EXPECT_EQ(Items(group), (QStringList{QStringLiteral("control"), QStringLiteral("|"),
                                         QStringLiteral("popup 其他事务")}));
    // Inline: the daily panel's own layout control, in a group aligned left and top.
    EXPECT_NE(ItemOf(group, Day()->ViewLayout()), nullptr);
    EXPECT_EQ(group->AlignHorz(), ahLeft);
    EXPECT_EQ(group->AlignVert(), avTop);
    // Being a descendant of the list shows that the daily panel's own layout control was
    // reparented into the list.
    EXPECT_TRUE(list->isAncestorOf(Day()->ViewLayout()));
    // Pop-up: the misc panel's control drops down from an edit captioned with the operation.
    auto* popup = qobject_cast<TdxLayoutItem*>(group->Items(2))->Control();
    EXPECT_EQ(PluginPopupControl(popup), Misc()->ViewLayout());
    // Index 2 is the pop-up item checked in the label list above.
    EXPECT_EQ(qobject_cast<TdxLayoutItem*>(group->Items(2))->AlignVert(), avCenter);
    // Both know their host; the transfer command (no category) is a tool-bar button.
    EXPECT_EQ(Day()->Host(), list);
    EXPECT_EQ(Misc()->Host(), list);
    EXPECT_TRUE(Items(list->ToolBarGroup()).contains(QStringLiteral("button 申请转科")));
}

TEST_F(HospWardPanelsTest, CommandFourHandsOutTheLayoutControlAndKeepsTheHost)
{
    auto* list = View<TcvHospPatient>(QStringLiteral("hosp_patient"));
    for (THospBusinessPanel* panel :
         {static_cast<THospBusinessPanel*>(Day()), static_cast<THospBusinessPanel*>(Misc())}) {
        SCOPED_TRACE(panel->ClassName().toStdString());
        // Clearing the host first proves that command 4 itself sets it again, not the earlier
        // placement by the list.
        panel->SetHost(nullptr);
        const rtl::Variant answer =
            panel->DoExecute(iOperationCommand_PluginControl, {rtl::ObjectHandles::ToVariant(list)});
        EXPECT_EQ(rtl::ObjectHandles::FromVariant<QWidget>(answer), panel->ViewLayout());
        EXPECT_EQ(panel->Host(), list);
    }
}

TEST_F(HospWardPanelsTest, CommandFiveTakesTheControlsBackWhenTheListGoesAndANewListPlacesThemAgain)
{
    auto* operation = Operation<TViewOperation>(QStringLiteral("hosp_patient"));
    auto* list = qobject_cast<TcvHospPatient*>(operation->View());
    ASSERT_TRUE(list->isAncestorOf(Day()->ViewLayout()));
    QPointer<TdxLayoutControl> dayControl = Day()->ViewLayout();
    QPointer<TdxLayoutControl> miscControl = Misc()->ViewLayout();
    // Deleting the list must hand both controls back. The guarded pointers show whether each
    // control survived or was destroyed together with the list.
    delete list;
    ASSERT_FALSE(dayControl.isNull()) << "the daily panel's control outlives the list";
    ASSERT_FALSE(miscControl.isNull()) << "the misc panel's control outlives the list";
    EXPECT_EQ(dayControl->parentWidget(), Day());
    EXPECT_EQ(miscControl->parentWidget(), Misc());
    EXPECT_EQ(Day()->Host(), nullptr);
    EXPECT_EQ(Misc()->Host(), nullptr);
    EXPECT_EQ(Captions(Day()).size(), 5) << "the buttons came back with the control";

    // Asking the operation for its view again must yield a list that places the same panel
    // controls again and becomes the daily panel's host.
    auto* again = qobject_cast<TcvHospPatient*>(operation->View());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isAncestorOf(Day()->ViewLayout()));
    EXPECT_EQ(Day()->Host(), again);
    EXPECT_EQ(PluginPopupControl(qobject_cast<TdxLayoutItem*>(CategoryGroup(again)->Items(2))->Control()),
              Misc()->ViewLayout());
}

TEST_F(HospWardPanelsTest, TheMiscPanelMakesItsOwnPluginGroupOnlyWhenACommandComes)
{
    // Without a command for its bit it has no group.
    EXPECT_EQ(Misc()->PluginGroup(), nullptr);
    // With no command carrying this plug-in flag, the root holds only the button row, so its count
    // is 1.
    EXPECT_EQ(Misc()->GetPluginFlag(), 0x80000);
    EXPECT_EQ(Misc()->ViewLayout()->Items()->Count(), 1);

    auto* command = new TProcOperation(QStringLiteral("misc_command"), AppCore->Operations());
    command->SetCaption(QStringLiteral("外挂命令"));
    // 0x80003 contains the 0x80000 bit, so this command falls in the misc panel's plug-in group.
    command->SetFlag(0x80003);
    // A fresh panel owned by the test is made after the command exists, and its group is read
    // right after it gets an operation.
    auto* panel = CreateView<TcvHospMiscBusiness>(nullptr);
    std::unique_ptr<TcvHospMiscBusiness> owned(panel);
    panel->SetOperation(new TProcOperation(QStringLiteral("misc_host"), AppCore->Operations()));
    TdxLayoutGroup* group = panel->PluginGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Parent(), panel->ViewLayout()->Items());
    EXPECT_EQ(group->LayoutDirection(), ldHorizontal);
    EXPECT_FALSE(group->ShowBorder());
    EXPECT_EQ(Items(group), QStringList{QStringLiteral("button 外挂命令")});
    // A second lookup for the same command must return the same group. The root count of 2 shows
    // that no duplicate group was added.
    EXPECT_EQ(panel->GetPluginGroup(command), group) << "made once";
    EXPECT_EQ(panel->ViewLayout()->Items()->Count(), 2);
}
