/*
 * Tests the base layout view: a build that throws still ends its layout update, the embedded flag
 * swaps the look and back, focus moves are posted, and plug-ins are placed. HostLayoutView answers
 * the plug-in flag and group queries, while MakePlugin registers a TProcOperation carrying the
 * same flag and optional comma-text attributes, answering only the plug-in control command.
 * Calling SetOperation on a host makes its plug-in manager collect the matching operations and
 * place each as a pop-up edit, the control itself or a button in the group the host returns. The
 * tests then inspect the rows, the log, hostsSeen and asked.
 */
#include "tests/framework/App_Class/views/DialogFixture.h"

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_Class/views/WidgetParts.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"

#include "platform/rtl/ObjectHandles.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// The host returns this bit and each test plug-in carries it, so only these operations match the
// host.
constexpr int kPluginBit = 0x400;

// A layout view with two edits and a horizontal tool row that receives plug-ins.
class HostLayoutView : public TBaseLayoutView
{
    Q_OBJECT
public:
    using TBaseLayoutView::TBaseLayoutView;
    // The default group for plug-ins.
    TdxLayoutGroup* toolRow = nullptr;
    // A second row for plug-ins whose "PluginCategory" is "YB", as a view that places by
    // the operation does.
    TdxLayoutGroup* categoryRow = nullptr;
    // Cleared by a test to make GetPluginGroup return null and exercise the no-group path.
    bool answerGroup = true;
    // Each operation the host was asked about, in order.
    QList<TBaseOperation*> asked;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    int GetPluginFlag() override { return kPluginBit; }
    // Records the request, then returns null when answerGroup is off, categoryRow for a "YB"
    // category, and toolRow otherwise, including for a null operation.
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override
    {
        asked.append(AOperation);
        if (!answerGroup)
            return nullptr;
        if (AOperation && AOperation->CustomAttributes().Values(QStringLiteral("PluginCategory")) == "YB")
            return categoryRow;
        return toolRow;
    }

protected:
    // The edits come first, so the focus test can expect first to be the first control and second
    // the next one.
    void BuildView() override
    {
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        ViewLayout()->CreateItem(first, QStringLiteral("甲"));
        ViewLayout()->CreateItem(second, QStringLiteral("乙"));
        toolRow = ViewLayout()->CreateGroup();
        toolRow->SetLayoutDirection(ldHorizontal);
        categoryRow = ViewLayout()->CreateGroup();
        categoryRow->SetLayoutDirection(ldHorizontal);
    }
};

class FailingView : public TBaseLayoutView
{
    Q_OBJECT
public:
    using TBaseLayoutView::TBaseLayoutView;
    // -1 until a view is freed; then whether its layout was still updating (-2 without one).
    static inline int updatingWhenFreed = -1;
    // Records 0 or 1 from IsUpdating, or -2 when the view has no layout, so the test can see its
    // state at destruction.
    ~FailingView() override { updatingWhenFreed = ViewLayout() ? int(ViewLayout()->IsUpdating()) : -2; }

protected:
    // Thrown while CreateView is building, so the view is freed before it is ever returned.
    void BuildView() override { throw rtl::Exception(QStringLiteral("build failed")); }
};

class LayoutViewTest : public DialogFixture
{
protected:
    // A plug-in operation for the host's bit; control plug-ins answer command 4 with `answer`.
    TProcOperation* MakePlugin(const QString& id, const QString& attributes,
                               std::function<rtl::Variant(TBaseView* host)> answer = {})
    {
        // Registered in the shared operations list, where a host's SetOperation finds it; each
        // test deletes it when done.
        auto* op = new TProcOperation(id, AppCore->Operations());
        op->SetCaption(QStringLiteral("插件") + id);
        op->SetFlag(kPluginBit);
        // With no attributes the plug-in has neither PluginControl nor PluginPopup, so it is
        // placed as a button.
        if (!attributes.isEmpty())
            op->CustomAttributes().SetCommaText(attributes);
        // Every other command gets an empty Variant; only the plug-in control command reaches the
        // answer.
        op->ExecuteProc = [this, answer](TProcOperation*, int cmd,
                                         const rtl::VariantArray& p) -> rtl::Variant {
            if (cmd != iOperationCommand_PluginControl)
                return {};
            // The first parameter is the host view's handle; it is decoded and recorded, and the
            // answer's result is returned, or an empty Variant without an answer.
            TBaseView* host = rtl::ObjectHandles::FromVariant<TBaseView>(p.value(0));
            hostsSeen.append(host);
            return answer ? answer(host) : rtl::Variant();
        };
        return op;
    }
    QList<TBaseView*> hostsSeen;
};

} // namespace

TEST_F(LayoutViewTest, BuildViewThatRaisesStillEndsTheLayoutUpdate)
{
    // The static is reset first so a value left by another test cannot pass this one.
    FailingView::updatingWhenFreed = -1;
    EXPECT_THROW(CreateView<FailingView>(nullptr), rtl::Exception);
    // 0 means the destructor saw a layout that was no longer updating, even though BuildView threw
    // mid-build.
    EXPECT_EQ(FailingView::updatingWhenFreed, 0) << "freed with its layout update ended";
}

TEST_F(LayoutViewTest, IsEmbeddedSwitchesTheLookAndBack)
{
    std::unique_ptr<HostLayoutView> view(CreateView<HostLayoutView>(nullptr));
    // The same look-and-feel object must come back after embedding is turned off, not merely an
    // equal one.
    TdxLayoutLookAndFeel* page = view->ViewLayout()->LookAndFeel();
    ASSERT_NE(page, nullptr);
    view->SetIsEmbedded(true);
    EXPECT_TRUE(view->IsEmbedded());
    EXPECT_NE(view->ViewLayout()->LookAndFeel(), page);
    view->SetIsEmbedded(false);
    EXPECT_EQ(view->ViewLayout()->LookAndFeel(), page);
}

TEST_F(LayoutViewTest, FocusMovesOnlyAfterTheEventLoopTurns)
{
    std::unique_ptr<HostLayoutView> view(CreateView<HostLayoutView>(nullptr));
    view->show();
    view->activateWindow();
    Settle();
    // Settling after setFocus lets the window system grant focus before the checks.
    view->second->setFocus();
    Settle();
    ASSERT_TRUE(view->second->hasFocus());

    // Both focus calls are posted: focus stays put until the event loop turns, then moves to the
    // first control and, next, to the one after it.
    view->FocusFirstControl();
    EXPECT_TRUE(view->second->hasFocus()) << "posted, not at once";
    Settle();
    EXPECT_TRUE(view->first->hasFocus());

    view->FocusNextControl();
    EXPECT_TRUE(view->first->hasFocus());
    Settle();
    EXPECT_TRUE(view->second->hasFocus());
}

// Each row: the plug-in's attributes and what its command 4 answers, and what the host's
// tool row then holds.
TEST_F(LayoutViewTest, PluginsArePlacedAsTheirAttributesSay)
{
    // Answers cover a widget owned by the host, Null, a QObject that is no widget, the handle of a
    // deleted widget and a widget's address as a bare integer.
    enum Answer { aWidget, aNothing, aNonWidget, aStale, aRawPointer };
    enum Placed { pPopupEdit, pControl, pButton, pNothing };
    struct Case
    {
        const char* what;
        const char* attributes;
        Answer answer;
        Placed placed;
        bool logged = false;
    };
    // PluginControl=True places a pop-up edit unless PluginPopup=False places the control itself;
    // no control or a bad answer places nothing, and only bad answers log one line; without
    // PluginControl=True a button is placed and command 4 is never sent.
    const Case cases[] = {
        {"popup by default", "PluginControl=True", aWidget, pPopupEdit},
        {"popup on", "PluginControl=True,PluginPopup=True", aWidget, pPopupEdit},
        {"control itself", "PluginControl=True,PluginPopup=False", aWidget, pControl},
        {"no control", "PluginControl=True", aNothing, pNothing},
        {"not a widget", "PluginControl=True", aNonWidget, pNothing, true},
        {"stale control", "PluginControl=True", aStale, pNothing, true},
        {"pointer as integer", "PluginControl=True,PluginPopup=False", aRawPointer, pNothing, true},
        {"button", "", aWidget, pButton},
        {"button, control off", "PluginControl=False", aWidget, pButton},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsSeen.clear();
        QWidget* answered = nullptr;
        // Lives on the stack through this iteration, so its handle is still valid while the host
        // is placing plug-ins.
        QObject nonWidget;
        TProcOperation* op = MakePlugin(
            QString::number(++n), QString::fromUtf8(c.attributes), [&](TBaseView* host) -> rtl::Variant {
                switch (c.answer) {
                case aWidget:
                    answered = new QLineEdit(host);
                    return rtl::ObjectHandles::ToVariant(answered);
                case aNothing:
                    return rtl::Null();
                case aNonWidget:
                    return rtl::ObjectHandles::ToVariant(&nonWidget);
                case aStale: {
                    // The handle outlives its widget, so the manager is handed a stale handle.
                    auto* gone = new QLineEdit;
                    const rtl::Variant h = rtl::ObjectHandles::ToVariant(gone);
                    delete gone;
                    return h;
                }
                case aRawPointer:
                    answered = new QLineEdit(host);
                    // A widget address as an integer is rejected like a bad handle; the widget is
                    // still a child of the host and goes with the view.
                    return rtl::Variant(qlonglong(reinterpret_cast<quintptr>(answered)));
                }
                return {};
            });
        std::unique_ptr<HostLayoutView> view(CreateView<HostLayoutView>(nullptr));
        // Log lines are counted before and after SetOperation; a logged line must name the plug-in
        // by its caption.
        const int logLines = AppCore->Logger()->LogList().Count();
        view->SetOperation(new TProcOperation(QStringLiteral("host%1").arg(n), AppCore->Operations()));
        const int logged = AppCore->Logger()->LogList().Count() - logLines;
        EXPECT_EQ(logged, c.logged ? 1 : 0);
        if (logged == 1) {
            EXPECT_TRUE(AppCore->Logger()->LogList().Strings(logLines).contains(op->Caption()));
        }
        // The plug-in is collected even when nothing is placed for it.
        ASSERT_TRUE(view->PluginManager()->PluginList().contains(op));

        TdxLayoutGroup* row = view->toolRow;
        // Command 4 is sent in every case except a button, and then exactly once, with the host
        // view's handle.
        const bool asksForControl = c.placed != pButton;
        EXPECT_EQ(hostsSeen, asksForControl ? QList<TBaseView*>{view.get()} : QList<TBaseView*>{})
            << "command 4 carries the host view's handle";
        switch (c.placed) {
        case pNothing:
            EXPECT_EQ(row->Count(), 0);
            break;
        case pPopupEdit: {
            ASSERT_EQ(row->Count(), 1);
            auto* item = qobject_cast<TdxLayoutItem*>(row->Items(0));
            ASSERT_NE(item, nullptr);
            // The pop-up edit shows the plug-in's caption and carries the answered widget as its
            // pop-up control.
            EXPECT_EQ(PluginPopupText(item->Control()), op->Caption());
            EXPECT_EQ(PluginPopupControl(item->Control()), answered);
            EXPECT_TRUE(view->isAncestorOf(item->Control())) << "the pop-up edit belongs to the host";
            EXPECT_EQ(item->AlignVert(), avCenter) << "centred in a horizontal group";
            break;
        }
        case pControl: {
            ASSERT_EQ(row->Count(), 1);
            auto* item = qobject_cast<TdxLayoutItem*>(row->Items(0));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->Control(), answered);
            // A control placed directly leaves its row aligned to the left and the top.
            EXPECT_EQ(row->AlignHorz(), ahLeft);
            EXPECT_EQ(row->AlignVert(), avTop);
            break;
        }
        case pButton: {
            ASSERT_EQ(row->Count(), 1);
            auto* item = qobject_cast<TdxLayoutItem*>(row->Items(0));
            ASSERT_NE(item, nullptr);
            auto* button = qobject_cast<QAbstractButton*>(item->Control());
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), op->Caption());
            break;
        }
        }
        // Deleted each time; the later single-plug-in expectations rely on earlier plug-ins being
        // gone.
        delete op;
    }
}

TEST_F(LayoutViewTest, AHostWithoutAGroupPlacesNothingButStillCollects)
{
    TProcOperation* control = MakePlugin("c", "PluginControl=True", [](TBaseView* host) {
        return rtl::ObjectHandles::ToVariant(new QLineEdit(host));
    });
    TProcOperation* button = MakePlugin("b", "");
    auto* view = CreateView<HostLayoutView>(nullptr);
    std::unique_ptr<HostLayoutView> owner(view);
    view->answerGroup = false;
    view->SetOperation(new TProcOperation(QStringLiteral("host"), AppCore->Operations()));
    // Without a group nothing is placed, yet both plug-ins are collected in the order they were
    // made, and the control is never asked for.
    EXPECT_EQ(view->PluginManager()->PluginList(), (QList<TBaseOperation*>{control, button}));
    EXPECT_EQ(view->toolRow->Count(), 0);
    EXPECT_TRUE(hostsSeen.isEmpty()) << "no group: the control is not asked for";

    // The manager's own group is the fallback.
    auto* fallback = CreateView<HostLayoutView>(nullptr);
    std::unique_ptr<HostLayoutView> owner2(fallback);
    fallback->answerGroup = false;
    // The manager is set up by hand: container, flag and its own group must be set before
    // PluginOperation, so the group serves as the fallback when the host answers null.
    auto* manager = new TBaseLayoutViewPluginManager(fallback);
    manager->SetPluginContainer(fallback);
    manager->SetPluginFlag(kPluginBit);
    manager->SetPluginGroup(fallback->toolRow);
    manager->PluginOperation(control);
    EXPECT_EQ(fallback->toolRow->Count(), 1);
}

TEST_F(LayoutViewTest, TheHostIsAskedForTheGroupOfEachPluginItPlaces)
{
    struct Case
    {
        const char* what;
        const char* attributes;
        bool inCategoryRow;
    };
    // Only "YB" goes to the category row, for a button and for a control alike; "HIS" and no
    // category go to the tool row.
    const Case cases[] = {
        {"no category", "", false},
        {"insurance category", "PluginCategory=YB", true},
        {"other category", "PluginCategory=HIS", false},
        {"insurance control", "PluginControl=True,PluginPopup=False,PluginCategory=YB", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TProcOperation* op =
            MakePlugin(QStringLiteral("g%1").arg(++n), QString::fromUtf8(c.attributes),
                       [](TBaseView* host) { return rtl::ObjectHandles::ToVariant(new QLineEdit(host)); });
        std::unique_ptr<HostLayoutView> view(CreateView<HostLayoutView>(nullptr));
        // The host operation lacks the plug-in bit, so it is not collected as a plug-in itself.
        view->SetOperation(new TProcOperation(QStringLiteral("ghost%1").arg(n), AppCore->Operations()));
        // The host is asked exactly once, and with the very plug-in being placed.
        EXPECT_EQ(view->asked, QList<TBaseOperation*>{op}) << "asked once, with the plug-in being placed";
        EXPECT_EQ(view->categoryRow->Count(), c.inCategoryRow ? 1 : 0);
        EXPECT_EQ(view->toolRow->Count(), c.inCategoryRow ? 0 : 1);
        delete op;
    }
}

#include "LayoutViewTest.moc"
