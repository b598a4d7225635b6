/*
 * Exercises TBaseView and its helpers on a CoreFixture core, with a FakeMainView that only records
 * the views it is asked to show. Small subclasses count initialisations, raise while building, or
 * report a plug-in flag. PluginRecorder makes TProcOperation objects that log each command
 * together with its first parameter. The tests cover one-time initialisation, the view that
 * TViewOperation creates on demand and its behaviour in the quit states, cleanup when building
 * raises, plug-in collection by flag bits with the close notice sent to control plug-ins, view
 * actions and shortcuts, and the dialog size kept in the ini file.
 */
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Common/OperationAction.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/BaseViewPluginManager.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Common/views/ViewOperation.h"

#include "platform/rtl/Exceptions.h"

#include <QKeyEvent>

namespace {

// Counts initialisations across all PlainView objects. The view-operation test resets it and reads
// it to learn whether a view was built, because it holds no pointer to the view.
int g_initCount = 0;

class PlainView : public TBaseView
{
    Q_OBJECT
public:
    using TBaseView::TBaseView;
    int initCount = 0;

protected:
    // Calls the base first and then counts. The tests expect CreateView to run this exactly once,
    // and a later InitView call to leave it unrun.
    void DoInitView() override
    {
        TBaseView::DoInitView();
        ++initCount;
        ++g_initCount;
    }
};

// A view whose building raises; counts its destructions.
int g_failingViewsFreed = 0;
class FailingView : public TBaseView
{
    Q_OBJECT
public:
    using TBaseView::TBaseView;
    ~FailingView() override { ++g_failingViewsFreed; }

protected:
    void DoInitView() override
    {
        TBaseView::DoInitView();
        // The throw comes after the base initialisation, and the test expects CreateView to free
        // the half-built view; g_failingViewsFreed is how that can be seen.
        throw rtl::Exception(QStringLiteral("建立失败"));
    }
};

class OtherView : public TBaseView
{
    Q_OBJECT
public:
    using TBaseView::TBaseView;
};

class HostView : public TBaseView
{
    Q_OBJECT
public:
    using TBaseView::TBaseView;
    int flag = 0;
    // The plug-in manager matches this flag bitwise against plug-in operations. A flag of 0 makes
    // no manager, as ViewWithoutPluginFlagCollectsAndSendsNothing checks.
    int GetPluginFlag() override { return flag; }
};

// A TMainView whose ShowView only appends to shown, so tests can count and order show requests.
// ActiveView is the last view shown, or nullptr when none has been shown.
class FakeMainView : public TMainView
{
    Q_OBJECT
public:
    QList<TBaseView*> shown;
    TSubject subject;
    TActionList actions;
    TSubject* ViewSubject() override { return &subject; }
    TBaseView* ActiveView() override { return shown.isEmpty() ? nullptr : shown.last(); }
    QWidget* MainMenu() override { return nullptr; }
    TActionList* ActionList() override { return &actions; }
    int ViewCount() override { return int(shown.size()); }
    void ShowView(TBaseView* v) override { shown.append(v); }
    void AddSideForm(TMainSide, QWidget*) override {}
    void RemoveSideForm(QWidget*) override {}
};

// A plug-in operation that records the commands it receives with their parameter 0.
struct PluginRecorder
{
    QList<QPair<int, QObject*>> calls;
    // flag decides which host views the operation joins. control adds the PluginControl attribute,
    // which the tests expect to decide whether the operation hears of its host closing.
    TProcOperation* Make(const QString& id, int flag, bool control)
    {
        auto* op = new TProcOperation(id);
        op->SetFlag(flag);
        if (control)
            op->CustomAttributes().SetValues("PluginControl", "True");
        // Logs the command and parameter 0 converted to a QObject, and returns an empty variant.
        // Capturing this means the recorder must live as long as the operation can run.
        op->ExecuteProc = [this](TProcOperation*, int cmd, const rtl::VariantArray& p) -> rtl::Variant {
            calls.append({cmd, rtl::VarToObject(p.value(0))});
            return {};
        };
        return op;
    }
};

} // namespace

TEST_F(CoreFixture, ViewIsInitialisedOnceAndShownThroughTheMainView)
{
    MakeCore();
    FakeMainView main;
    AppCore->SetMainView(&main);
    std::unique_ptr<PlainView> view(CreateView<PlainView>());
    // CreateView has already initialised the view, so the explicit InitView below must leave the
    // count at 1.
    EXPECT_EQ(view->initCount, 1);
    view->InitView();
    EXPECT_EQ(view->initCount, 1);
    EXPECT_EQ(view->PluginManager(), nullptr);
    EXPECT_EQ(view->ClassName(), "PlainView");

    // An unknown command, 42, returns an invalid variant and shows nothing. The default command
    // asks the main view to show this view.
    EXPECT_FALSE(view->DoExecute(42).isValid());
    EXPECT_TRUE(main.shown.isEmpty());
    view->DoExecute(iOperationCommand_Default);
    EXPECT_EQ(main.shown, QList<TBaseView*>{view.get()});
}

TEST_F(CoreFixture, ViewOperationMakesItsViewOnceAndNotWhileQuitting)
{
    TAppCore* core = MakeCore();
    FakeMainView main;
    core->SetMainView(&main);
    auto* op = new TViewOperation("v", ViewClassOf<PlainView>());
    op->SetCaption(QStringLiteral("视图"));
    g_initCount = 0;

    // While the application is asking to quit or is ending, Execute must not build a view: it
    // returns invalid, and g_initCount stays 0.
    core->SetState(asAskQuit);
    EXPECT_FALSE(op->Execute(0).isValid());
    core->SetState(asEnding);
    op->Execute(0);
    EXPECT_EQ(op->ExistingView(), nullptr);
    EXPECT_EQ(g_initCount, 0);

    core->SetState(asRunning);
    // Two runs build one view but show it twice, which gives the list {view, view}.
    op->Execute(0);
    op->Execute(0);
    // A QPointer turns null when the view is destroyed, so the later deletes and class changes can
    // be checked through it.
    QPointer<TBaseView> view = op->ExistingView();
    ASSERT_TRUE(view);
    EXPECT_EQ(g_initCount, 1);
    EXPECT_EQ(view->Operation(), op);
    EXPECT_EQ(view->Caption(), QStringLiteral("视图"));
    EXPECT_EQ(main.shown, (QList<TBaseView*>{view, view}));
    EXPECT_EQ(view->parent(), nullptr); // a window of its own, owned by the application object

    core->SetState(asAskQuit); // an existing view still answers
    op->Execute(0);
    EXPECT_EQ(main.shown.size(), 3);

    // Deleting the view directly must clear the operation's reference, so that the next Execute
    // builds a fresh view and g_initCount reaches 2.
    delete view.data();
    EXPECT_EQ(op->ExistingView(), nullptr);
    core->SetState(asRunning);
    op->Execute(0);
    EXPECT_NE(op->ExistingView(), nullptr);
    EXPECT_EQ(g_initCount, 2);

    view = op->ExistingView();
    // Changing the class frees the current view, and the next Execute builds an OtherView.
    op->SetViewClass(ViewClassOf<OtherView>());
    EXPECT_TRUE(view.isNull());
    op->Execute(0);
    EXPECT_EQ(op->ExistingView()->ClassName(), "OtherView");

    view = op->ExistingView();
    // Deleting the operation frees its view as well.
    delete op;
    EXPECT_TRUE(view.isNull());
}

TEST_F(CoreFixture, AViewWhoseBuildingRaisesIsFreedAndTheErrorGoesOn)
{
    MakeCore();
    QObject owner;
    g_failingViewsFreed = 0;
    // With an owner, the failed view must also leave no child behind. The second call, made
    // without an owner, brings the count to 2.
    EXPECT_THROW(CreateView<FailingView>(&owner), rtl::Exception);
    EXPECT_EQ(g_failingViewsFreed, 1);
    EXPECT_TRUE(owner.findChildren<TBaseView*>().isEmpty());
    EXPECT_THROW(CreateView<FailingView>(nullptr), rtl::Exception);
    EXPECT_EQ(g_failingViewsFreed, 2);
}

TEST_F(CoreFixture, ViewOperationWithoutClassRaises)
{
    MakeCore();
    auto* op = new TViewOperation("none");
    try {
        op->Execute(0);
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("没有设置TBaseViewClass"));
    }
    // An Execute that raised is not counted as a click.
    EXPECT_EQ(op->Clicks(), 0);
}

// 0x300 is a plug-in of both the 0x100 and the 0x200 views; the last collector is its container.
TEST_F(CoreFixture, PluginManagerCollectsMatchingVisibleOperations)
{
    MakeCore();
    PluginRecorder rec;
    // Worked match: 0x300 & 0x100 and 0x300 & 0x200 are both nonzero, so both joins both hosts.
    // cashier_only (0x200) joins only cashier. hidden matches centre but is invisible. none
    // (0x1000) matches neither.
    auto* both = rec.Make("both", 0x300, true);
    auto* cashierOnly = rec.Make("cashier_only", 0x200, false);
    auto* hidden = rec.Make("hidden", 0x100, true);
    hidden->SetVisible(false);
    rec.Make("none", 0x1000, true);
    auto* centreOp = new TBaseOperation("clin_center");
    auto* cashierOp = new TBaseOperation("clin_cashier");

    // Each flag is set before SetOperation, and the assertions expect the plug-in list to be ready
    // once SetOperation returns. centre is built first, so cashier is the later collector.
    auto centre = std::unique_ptr<HostView>(CreateView<HostView>());
    centre->flag = 0x100;
    centre->SetOperation(centreOp);
    auto cashier = std::unique_ptr<HostView>(CreateView<HostView>());
    cashier->flag = 0x200;
    cashier->SetOperation(cashierOp);

    ASSERT_NE(centre->PluginManager(), nullptr);
    EXPECT_EQ(centre->PluginManager()->PluginList(), QList<TBaseOperation*>{both});
    EXPECT_EQ(cashier->PluginManager()->PluginList(), (QList<TBaseOperation*>{both, cashierOnly}));
    EXPECT_EQ(cashier->PluginManager()->DefaultOperation(), both);

    rtl::TStringList& attrs = both->CustomAttributes();
    EXPECT_EQ(attrs.Objects(attrs.IndexOf("PluginContainer")), cashier.get());
    EXPECT_EQ(attrs.Objects(attrs.IndexOf("clin_center")), centre.get());
    EXPECT_EQ(attrs.Objects(attrs.IndexOf("clin_cashier")), cashier.get());
    // Counting the lines named PluginContainer shows that the second host replaced the entry
    // instead of adding a second one.
    int containerLines = 0;
    for (int i = 0; i < attrs.Count(); ++i)
        containerLines += attrs.Strings(i) == "PluginContainer";
    EXPECT_EQ(containerLines, 1);

    // Each of cashier's two plug-ins records one call, with cashier as its parameter.
    cashier->PluginManager()->BroadcastCommand(iOperationCommand_Custom);
    EXPECT_EQ(rec.calls, (QList<QPair<int, QObject*>>{{255, cashier.get()}, {255, cashier.get()}}));
    rec.calls.clear();

    // Only control plug-ins hear of the host's end, with the host as parameter 0.
    // The host's address is kept as a number: the pointer itself is dangling once it is freed.
    const quintptr cashierAddress = reinterpret_cast<quintptr>(cashier.get());
    // Among cashier's plug-ins only both carries PluginControl, so exactly one close notice
    // arrives.
    cashier.reset();
    ASSERT_EQ(rec.calls.size(), 1);
    EXPECT_EQ(rec.calls.first().first, iOperationCommand_PluginClose);
    EXPECT_EQ(reinterpret_cast<quintptr>(rec.calls.first().second), cashierAddress);
    EXPECT_EQ(attrs.Objects(attrs.IndexOf("PluginContainer")), nullptr); // weak: the host is gone
}

TEST_F(CoreFixture, ViewWithoutPluginFlagCollectsAndSendsNothing)
{
    MakeCore();
    PluginRecorder rec;
    // 0x7fffff00 has many bits set, so a host with flag 0 collecting nothing shows that 0 turns
    // matching off rather than matching everything.
    rec.Make("p", 0x7fffff00, true);
    auto view = std::unique_ptr<HostView>(CreateView<HostView>());
    view->SetOperation(new TBaseOperation("host"));
    EXPECT_EQ(view->PluginManager(), nullptr);
    view.reset();
    EXPECT_TRUE(rec.calls.isEmpty());
}

TEST_F(CoreFixture, ViewActionsRunTheirOperationWithTheView)
{
    MakeCore();
    PluginRecorder rec;
    auto* op = rec.Make("tool", 0, false);
    op->SetCaption(QStringLiteral("工具"));
    op->SetShortKey(QKeySequence(Qt::Key_F12));
    auto view = std::unique_ptr<PlainView>(CreateView<PlainView>());
    // The action is parented to the view. Triggering it runs the operation with
    // iOperationCommand_Notify and the view as parameter 0.
    TOperationAction* action = op->GetOperationAction(view.get());
    EXPECT_EQ(action->parent(), view.get());
    EXPECT_EQ(action->text(), QStringLiteral("工具"));
    EXPECT_EQ(action->Tag(), 1);
    EXPECT_EQ(view->ViewActions()->ToList(), QList<QAction*>{action});
    action->trigger();
    EXPECT_EQ(rec.calls, (QList<QPair<int, QObject*>>{{iOperationCommand_Notify, view.get()}}));

    int executed = 0;
    // The image argument "missing" yields ImageIndex -1. The new action joins the operation's
    // action in the view's list, making two.
    TAction* own = view->BuildAction(
        "own", "missing", "hint", {}, [&](QObject*) { ++executed; }, QKeySequence(Qt::CTRL | Qt::Key_D), 7);
    EXPECT_EQ(own->ImageIndex(), -1);
    EXPECT_EQ(view->ViewActions()->Count(), 2);

    // A key offered to the outer view reaches the action of a visible embedded view.
    PlainView outer;
    outer.InitView();
    auto* inner = CreateView<PlainView>();
    // inner is made a child of outer, and both are shown before the key is offered.
    inner->setParent(&outer);
    int innerRuns = 0;
    inner->BuildAction(
        "inner", "", "", {}, [&](QObject*) { ++innerRuns; }, QKeySequence(Qt::Key_F5), 0);
    outer.show();
    inner->show();
    EXPECT_TRUE(outer.DoShortCut(QKeySequence(Qt::Key_F5)));
    // No action is bound to F6, so DoShortCut returns false and innerRuns stays 1.
    EXPECT_FALSE(outer.DoShortCut(QKeySequence(Qt::Key_F6)));
    EXPECT_EQ(innerRuns, 1);
    // IsShortCut finds the Ctrl+D action on view and runs it, raising executed from 0 to 1.
    EXPECT_TRUE(view->IsShortCut(QKeySequence(Qt::CTRL | Qt::Key_D)));
    EXPECT_EQ(executed, 1);
}

TEST_F(CoreFixture, DialogSizeIsStoredUnderTheClassName)
{
    MakeCore();
    {
        auto view = std::unique_ptr<PlainView>(CreateView<PlainView>());
        // With nothing stored yet, the given 300 by 200 is used. After 420 by 310 is saved under
        // the class name, a second PlainView ignores its own defaults of 10 by 10.
        view->LoadDialogSize(300, 200);
        EXPECT_EQ(view->size(), QSize(300, 200));
        view->resize(420, 310);
        // The size goes to the ini section named by ClassName, "PlainView", as the ReadInteger
        // below checks.
        view->SaveDialogSize();
    }
    EXPECT_EQ(AppCore->IniFile()->ReadInteger("PlainView", "DialogWidth", 0), 420);
    auto view = std::unique_ptr<PlainView>(CreateView<PlainView>());
    view->LoadDialogSize(10, 10);
    EXPECT_EQ(view->size(), QSize(420, 310));
}

#include "ViewTest.moc"
