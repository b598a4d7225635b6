// The inpatient views' plug-in hosting with stand-in operations: which operations each host's
// plug-in bit collects, and the category group rule (tool bar, the group right after it, a
// separator where the category changes).

#include "tests/framework/App_Class/views/DialogFixture.h"

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/views/HospPluginGroups.h"

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QAbstractButton>
#include <QFrame>

#include <memory>

namespace {

// A layout view standing in for one of the module's views: the plug-in bit it is given, a tool
// bar inside a content group between a title and a grid, and the category rule placing plug-ins.
class HostView : public TBaseLayoutView
{
    Q_OBJECT
public:
    using TBaseLayoutView::TBaseLayoutView;
    // nextFlag is static and read by the initializer of `flag` at construction, so MakeHost must
    // set it before CreateView, or the view keeps the previous host's bit.
    static inline int nextFlag = 0;
    int flag = nextFlag;
    TdxLayoutGroup* content = nullptr;
    TdxLayoutGroup* toolBar = nullptr;
    // Created in BuildView around the tool bar. GetPluginGroup dereferences it, so plug-ins may
    // only be placed after BuildView has run.
    std::unique_ptr<THospCategoryPluginGroups> groups;

    int GetPluginFlag() override { return flag; }
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override
    {
        return groups->GroupFor(AOperation);
    }

protected:
    void BuildView() override
    {
        // The content group holds three items in order: a title frame, the tool bar and a grid
        // frame. Later tests count on that count of 3.
        content = ViewLayout()->CreateGroup();
        ViewLayout()->CreateItem(new QFrame(this), QStringLiteral("标题"), content);
        toolBar = content->CreateGroup();
        toolBar->SetLayoutDirection(ldHorizontal);
        ViewLayout()->CreateItem(new QFrame(this), QStringLiteral("表格"), content);
        groups = std::make_unique<THospCategoryPluginGroups>(toolBar);
    }
};

class HospPluginGroupsTest : public DialogFixture
{
protected:
    // A stand-in command with that flag and "Name=Value" attributes.
    TProcOperation* MakeOperation(const QString& AID, int AFlag, const QString& AAttributes = {})
    {
        // The operation is handed AppCore's operation list as its parent.
        auto* op = new TProcOperation(AID, AppCore->Operations());
        op->SetCaption(AID);
        op->SetFlag(AFlag);
        // Attributes are optional; an empty string leaves the operation without custom attributes,
        // which is how a plug-in without a category is made.
        if (!AAttributes.isEmpty())
            op->CustomAttributes().SetCommaText(AAttributes);
        return op;
    }
    // A host view with that plug-in bit, given its operation (which collects the plug-ins).
    std::unique_ptr<HostView> MakeHost(int AFlag)
    {
        HostView::nextFlag = AFlag;
        std::unique_ptr<HostView> view(CreateView<HostView>(nullptr));
        // Each host gets a distinct operation ID (host1, host2, …) from the m_hosts counter, so
        // hosts made in one test never share an ID.
        view->SetOperation(
            new TProcOperation(QStringLiteral("host%1").arg(++m_hosts), AppCore->Operations()));
        return view;
    }
    // The group's items: "button <caption>" for a plug-in button, "|" for a separator.
    static QStringList Items(TdxLayoutGroup* AGroup)
    {
        QStringList out;
        for (int i = 0; i < AGroup->Count(); ++i) {
            auto* item = qobject_cast<TdxLayoutItem*>(AGroup->Items(i));
            QWidget* control = item ? item->Control() : nullptr;
            // The separator test comes first, by object name. After that, a button inside the
            // control is tried before the control being a button itself, and anything else shows
            // as "?", so an unexpected item fails the comparison visibly.
            if (control && control->objectName() == THospCategoryPluginGroups::SeparatorName())
                out << QStringLiteral("|");
            else if (auto* button = control ? control->findChild<QAbstractButton*>() : nullptr)
                out << QStringLiteral("button ") + button->text();
            else if (auto* button2 = qobject_cast<QAbstractButton*>(control))
                out << QStringLiteral("button ") + button2->text();
            else
                out << QStringLiteral("?");
        }
        return out;
    }

private:
    int m_hosts = 0;
};

} // namespace

TEST_F(HospPluginGroupsTest, EachHostCollectsTheCommandsThatShareItsBit)
{
    // Stand-ins for the module's commands, by their flags.
    struct Command
    {
        const char* ID;
        int Flag;
    };
    const Command commands[] = {
        {"row2_outcheck", 0x40003},
        {"row4_reg", 0x40003},
        {"row8_fee", 0x40003},
        {"row13_apply", 0x20003},
        {"row16_business", 0x20003},
        {"row25_operation", 0x20003},
        {"row26_med", 0x200003},
        {"row27_med", 0x800003},
        {"row28_med", 0x400003},
        {"row10_view", 0},
        {"row1_view", 0},
    };
    // The operations are not kept here; they stay reachable through AppCore's operation list for
    // the hosts to collect.
    for (const Command& c : commands)
        MakeOperation(QString::fromLatin1(c.ID), c.Flag);

    // A plug-in list is compared per host by GUID and in order. Hosts expecting an empty list must
    // collect nothing, and the two commands with flag 0 appear under no host.
    const std::map<QString, QStringList> received = {
        {"TcvHospReg", {}},
        {"TcvHospRegChange", {}},
        {"TcvHospPatient", {"row13_apply", "row16_business", "row25_operation"}},
        {"TcvHospPatientInOut", {"row2_outcheck", "row4_reg", "row8_fee"}},
        {"TcvHospMiscBusiness", {}},
        {"TcvHospMedExec", {"row26_med"}},
        {"TcvHospAdviceExec", {"row28_med"}},
        {"TcvHospMedExecQuery", {"row27_med"}},
        {"TcvHospFeeMaster", {}},
    };
    // The sizes must match, and at() throws on a host class missing from the map, so a host added
    // to HospPluginHosts without an expectation fails here.
    ASSERT_EQ(received.size(), std::size(HospPluginHosts));
    for (const THospPluginHost& host : HospPluginHosts) {
        SCOPED_TRACE(host.ViewClass);
        std::unique_ptr<HostView> view = MakeHost(host.Flag);
        QStringList collected;
        for (TBaseOperation* op : view->PluginManager()->PluginList())
            collected << op->GUID();
        EXPECT_EQ(collected, received.at(QString::fromLatin1(host.ViewClass)));
    }
}

TEST_F(HospPluginGroupsTest, CategoriesGoIntoOneGroupAfterTheToolBarWithASeparatorAtEachChange)
{
    struct Case
    {
        const char* Name;
        QStringList Categories; // of the plug-ins in their order; "" for none
        QStringList ToolBar;
        QStringList CategoryGroup; // empty: no group is made
    };
    const Case cases[] = {
        {"no categories", {"", ""}, {"button p1", "button p2"}, {}},
        {"the ward list's panels",
         {"", "", "Business", "Business2", ""},
         {"button p1", "button p2", "button p5"},
         {"button p3", "|", "button p4"}},
        {"same category twice", {"Business", "Business"}, {}, {"button p1", "button p2"}},
        {"back and forth",
         {"Business", "Business2", "Business2", "Business", ""},
         {"button p5"},
         {"button p1", "|", "button p2", "button p3", "|", "button p4"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round shifts the bit by round % 4: 0x100000, then 0x200000, 0x400000 and 0x800000
        // for the four cases. The plug-ins get that bit or'ed with 3.
        const int flag = 0x100000 << (round++ % 4); // a bit no earlier round's commands share
        std::vector<std::unique_ptr<TProcOperation>> ops;
        for (int i = 0; i < c.Categories.size(); ++i) {
            const QString category = c.Categories[i];
            ops.emplace_back(
                MakeOperation(QStringLiteral("p%1").arg(i + 1), flag | 3,
                              category.isEmpty() ? QString() : HospPluginCategoryAttribute + '=' + category));
        }
        std::unique_ptr<HostView> view = MakeHost(flag);
        EXPECT_EQ(Items(view->toolBar), c.ToolBar);
        TdxLayoutGroup* group = view->groups->CategoryGroup();
        if (c.CategoryGroup.isEmpty()) {
            EXPECT_EQ(group, nullptr);
            // Without a category group, content still holds only its three built items: title,
            // tool bar and grid.
            EXPECT_EQ(view->content->Count(), 3);
            continue;
        }
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(Items(group), c.CategoryGroup);
        EXPECT_EQ(group->Parent(), view->content);
        // The group must sit at the tool bar's index plus one inside content, that is before the
        // grid.
        EXPECT_EQ(group->Index(), view->toolBar->Index() + 1) << "right after the tool bar";
        EXPECT_EQ(group->LayoutDirection(), ldHorizontal);
        EXPECT_FALSE(group->ShowBorder());
    }
}

TEST_F(HospPluginGroupsTest, AViewsOwnGroupIsMadeOnFirstUseAndKept)
{
    std::unique_ptr<HostView> view = MakeHost(0);
    THospOwnPluginGroup own(view->content);
    const int before = view->content->Count();
    // The group does not exist until the first Group() call. That call adds one item to content,
    // and a second call returns the same pointer without adding another.
    TdxLayoutGroup* group = own.Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(own.Group(), group);
    EXPECT_EQ(view->content->Count(), before + 1);
    EXPECT_EQ(group->LayoutDirection(), ldHorizontal);
    EXPECT_FALSE(group->ShowBorder());
}

#include "HospPluginGroupsTest.moc"
