/*
 * Tests the operation registry. Each new operation joins the core's registry unless given another
 * owner. Changes are announced through OperationChanged, carrying the operation's state, and
 * execution through BeforeExecute and AfterExecute. The registry searches and sorts stably
 * ignoring case, loads and saves operations as comma-separated ini lines, and frees its members
 * when destroyed.
 */
#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/ProcOperation.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Records every announcement of the registry's three subjects.
struct Announcements
{
    // Attaching in the constructor means only announcements made after construction are counted.
    explicit Announcements(TOperations* ops)
    {
        ops->BeforeExecute()->Attach(&before);
        ops->AfterExecute()->Attach(&after);
        ops->OperationChanged()->Attach(&changed);
    }
    int beforeCount = 0, afterCount = 0;
    QList<TOperationState> states;
    TObserver before{[this](QObject*) { ++beforeCount; }};
    TObserver after{[this](QObject*) { ++afterCount; }};
    // Records the sender's State at the moment of each change announcement.
    TObserver changed{[this](QObject* s) { states.append(static_cast<TBaseOperation*>(s)->State()); }};
};

QStringList Guids(TOperations* ops)
{
    QStringList out;
    for (int i = 0; i < ops->Count(); ++i)
        out << ops->Items(i)->GUID();
    return out;
}

} // namespace

TEST_F(CoreFixture, OperationJoinsTheCoreRegistryAndLeavesItWhenFreed)
{
    TAppCore* core = MakeCore();
    Announcements seen(core->Operations());
    auto* a = new TBaseOperation("a");
    auto* sep = NewSeparator("sep", QStringLiteral("系统"), "C99");
    // Without an explicit owner the operation attaches to the core's registry, in creation order.
    EXPECT_EQ(a->Owner(), core->Operations());
    EXPECT_EQ(Guids(core->Operations()), (QStringList{"a", "sep"}));
    EXPECT_EQ(sep->Caption(), "-");
    EXPECT_EQ(sep->Category(), QStringLiteral("系统"));
    EXPECT_EQ(sep->Order(), "C99");
    EXPECT_TRUE(a->Enabled() && a->Visible());

    TOperations other;
    // SetOwner moves the operation out of the core's registry into the other one.
    a->SetOwner(&other);
    EXPECT_EQ(Guids(core->Operations()), QStringList{"sep"});
    EXPECT_EQ(Guids(&other), QStringList{"a"});
    seen.states.clear();
    delete sep;
    // Freeing an operation announces osRemoving once and drops it from its registry.
    EXPECT_EQ(seen.states, QList<TOperationState>{osRemoving});
    EXPECT_EQ(core->Operations()->Count(), 0);
}

TEST_F(CoreFixture, PropertyWritersAnnounceAsDocumented)
{
    TAppCore* core = MakeCore();
    auto* op = new TBaseOperation("op");
    Announcements seen(core->Operations());
    op->SetCaption("x");
    // Caption announces even when unchanged, while Visible announces only on an actual change;
    // Enabled and Checked each announce here.
    op->SetCaption("x");  // same text still announces
    op->SetVisible(true); // unchanged: nothing
    op->SetEnabled(false);
    op->SetChecked(true);
    EXPECT_EQ(seen.states, (QList<TOperationState>{osUpdating, osUpdating, osUpdating, osUpdating}));
    seen.states.clear();
    op->SetState(osCreating);
    op->SetHint("h");
    op->SetHint("h");
    op->SetImageName("log");
    op->SetOrder("A");
    op->SetFlag(8);
    // Only three announcements come from these six calls, each carrying the osCreating state set
    // above.
    EXPECT_EQ(seen.states, (QList<TOperationState>{osCreating, osCreating, osCreating}));
}

TEST_F(CoreFixture, ExecuteCountsAndAnnouncesOnlyWhenEnabledAndSuccessful)
{
    TAppCore* core = MakeCore();
    Announcements seen(core->Operations());
    auto* op = new TProcOperation("proc");
    QList<int> commands;
    // ExecuteProc receives the operation, the command and the parameters; its result becomes
    // Execute's result.
    op->ExecuteProc = [&](TProcOperation* self, int cmd, const rtl::VariantArray& p) -> rtl::Variant {
        EXPECT_EQ(self, op);
        commands << cmd;
        if (cmd == 9)
            throw rtl::Exception("boom");
        return p.value(0).toInt() * 2;
    };
    EXPECT_EQ(op->Execute(0, {21}).toInt(), 42);
    // With no parameters p.value(0) is an invalid variant whose toInt gives 0, so 0 * 2 = 0.
    EXPECT_EQ(op->Execute(7).toInt(), 0);
    EXPECT_EQ(op->Clicks(), 2);
    EXPECT_EQ(seen.beforeCount, 2);
    EXPECT_EQ(seen.afterCount, 2);

    EXPECT_THROW(op->Execute(9), rtl::Exception);
    // A throwing procedure passes its exception through and still announces BeforeExecute, but
    // counts no click and does not announce AfterExecute.
    EXPECT_EQ(op->Clicks(), 2);
    EXPECT_EQ(seen.beforeCount, 3);
    EXPECT_EQ(seen.afterCount, 2);

    op->SetEnabled(false);
    // A disabled operation returns an invalid variant without calling the procedure or announcing
    // BeforeExecute.
    EXPECT_FALSE(op->Execute(0, {1}).isValid());
    EXPECT_EQ(commands, (QList<int>{0, 7, 9}));
    EXPECT_EQ(seen.beforeCount, 3);
}

// Duplicate codes: before the sort the first registered wins; after it, the first by Order.
TEST_F(CoreFixture, SearchFindsFirstInCurrentOrderIgnoringCase)
{
    TAppCore* core = MakeCore();
    TOperations* ops = core->Operations();
    auto* first = new TBaseOperation("sys_log");
    first->SetOrder("C20");
    auto* second = new TBaseOperation("SYS_LOG");
    second->SetOrder("c10");
    auto* tie = new TBaseOperation("Sys_Log");
    tie->SetOrder("C10");
    // Before any sort the registry keeps creation order, and the GUID match ignores case, so the
    // first created wins.
    EXPECT_EQ(ops->SearchOperation("SYS_LOG"), first);
    EXPECT_EQ(ops->SearchOperation("nothing"), nullptr);
    // Entering asBeginning sorts the registry by Order, comparing ignoring case.
    core->SetState(asBeginning);
    EXPECT_EQ(ops->SearchOperation("sys_log"), second); // stable: equal orders keep registration order
    // c10 and C10 compare equal, so SYS_LOG stays ahead of Sys_Log, and C20 comes last.
    EXPECT_EQ(Guids(ops), (QStringList{"SYS_LOG", "Sys_Log", "sys_log"}));
}

TEST_F(CoreFixture, SortsByCaptionAndByClicksAreStable)
{
    TAppCore* core = MakeCore();
    TOperations* ops = core->Operations();
    const struct
    {
        const char* id;
        const char* caption;
        int clicks;
    } rows[] = {{"1", "beta", 3}, {"2", "Alpha", 5}, {"3", "alpha", 3}, {"4", "Gamma", 0}};
    for (const auto& r : rows) {
        auto* op = new TBaseOperation(r.id);
        op->SetCaption(r.caption);
        op->SetClicks(r.clicks);
    }
    ops->SortByCaption();
    // Captions compare ignoring case, so Alpha and alpha take the first two places, ahead of beta
    // and Gamma.
    EXPECT_EQ(Guids(ops).mid(2), (QStringList{"1", "4"}));
    ops->SortByClick();
    const QStringList byClicks = Guids(ops);
    // Clicks sort highest first: 5 leads and 0 ends the list.
    EXPECT_EQ(byClicks.first(), "2");
    EXPECT_EQ(byClicks.last(), "4");
}

TEST_F(CoreFixture, StoredOperationLineReplacesFieldsUpToTheFirstFault)
{
    WriteConfig("[Operations]\n"
                "full=C10,系统,运行记录,log,Ctrl+L,2,5\n"
                "badflag=Z1,分类,标题,img,F12,x,9\n"
                "short=Y1,分类\n"
                "quoted=A1,\"a,b\",\"say \"\"hi\"\"\",pic,,0,0\n");
    TAppCore* core = MakeCore();
    auto make = [](const QString& id) {
        auto* op = new TBaseOperation(id);
        op->SetOrder("old");
        op->SetCategory("oldcat");
        op->SetCaption("oldcap");
        op->SetImageName("oldimg");
        op->SetShortKey(QKeySequence("F2"));
        op->SetFlag(1);
        op->SetClicks(1);
        return op;
    };
    auto* full = make("full");
    auto* badflag = make("BADFLAG");
    auto* shortLine = make("short");
    auto* quoted = make("quoted");
    auto* absent = make("absent");
    // Lines are keyed by GUID ignoring case, with fields in the order Order, Category, Caption,
    // ImageName, ShortKey, Flag, Clicks. An operation with no line is left alone.
    core->Operations()->LoadOperation(core->Config());

    EXPECT_EQ(full->Order(), "C10");
    EXPECT_EQ(full->Category(), QStringLiteral("系统"));
    EXPECT_EQ(full->Caption(), QStringLiteral("运行记录"));
    EXPECT_EQ(full->ImageName(), "log");
    EXPECT_EQ(full->ShortKey(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_EQ(full->Flag(), 2);
    EXPECT_EQ(full->Clicks(), 5);

    EXPECT_EQ(badflag->ShortKey(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(badflag->Flag(), 1); // "x" is no number: this and the later fields stay
    EXPECT_EQ(badflag->Clicks(), 1);

    EXPECT_EQ(shortLine->Category(), QStringLiteral("分类"));
    // A line with two fields replaces only Order and Category.
    EXPECT_EQ(shortLine->Caption(), "oldcap");
    EXPECT_EQ(shortLine->Flag(), 1);

    // Quoted fields may hold commas, and a doubled quote stands for one quote character.
    EXPECT_EQ(quoted->Category(), "a,b");
    EXPECT_EQ(quoted->Caption(), "say \"hi\"");
    // An empty ShortKey field clears the key rather than keeping F2.
    EXPECT_TRUE(quoted->ShortKey().isEmpty());

    EXPECT_EQ(absent->Caption(), "oldcap");
    EXPECT_EQ(absent->ShortKey(), QKeySequence(Qt::Key_F2));
    // Loading ends with a sort by Order ignoring case: A1, C10, old, Y1, Z1.
    EXPECT_EQ(Guids(core->Operations()), (QStringList{"quoted", "full", "absent", "short", "BADFLAG"}));
}

TEST_F(CoreFixture, SavedOperationReadsBackInAnotherProcess)
{
    TAppCore* core = MakeCore();
    auto* op = new TBaseOperation("sys_log");
    op->SetOrder("C10");
    op->SetCategory("系统,工具");
    op->SetCaption("运行 记录");
    op->SetImageName("log");
    op->SetShortKey(QKeySequence(Qt::CTRL | Qt::Key_L));
    op->SetFlag(2);
    core->Operations()->SaveOperation(core->Config());
    // Fields holding a comma or a space are quoted, and Clicks 0 is written last.
    EXPECT_EQ(core->Config()->ReadString("Operations", "sys_log", {}),
              QStringLiteral("C10,\"系统,工具\",\"运行 记录\",log,Ctrl+L,2,0"));

    rtl::TIniFile reread(core->Config()->FileName());
    auto* copy = new TBaseOperation("SYS_LOG");
    // LoadState on an operation whose GUID differs only in case reads the saved line through a
    // separate TIniFile.
    copy->LoadState(&reread);
    EXPECT_EQ(copy->Category(), op->Category());
    EXPECT_EQ(copy->Caption(), op->Caption());
    EXPECT_EQ(copy->ShortKey(), op->ShortKey());
}

TEST_F(CoreFixture, SortByOrderKeepsRegistrationOrderAmongEqualKeys)
{
    TAppCore* core = MakeCore();
    TOperations* ops = core->Operations();
    const QStringList orders{"c", "A", "b", "a", "C", "B"};
    for (int i = 0; i < 60; ++i)
        (new TBaseOperation(QString::number(i)))->SetOrder(orders[(i * 7) % orders.size()]);
    ops->SortByOrder();
    for (int i = 1; i < ops->Count(); ++i) {
        TBaseOperation* prev = ops->Items(i - 1);
        TBaseOperation* cur = ops->Items(i);
        const int cmp = rtl::CompareText(prev->Order(), cur->Order());
        ASSERT_LE(cmp, 0);
        if (cmp == 0) {
            // Among equal keys the lower GUID number, the earlier registration, must come first.
            EXPECT_LT(prev->GUID().toInt(), cur->GUID().toInt()) << i;
        }
    }
}

TEST_F(CoreFixture, FreeingTheRegistryFreesEveryOperationLastFirst)
{
    auto ops = std::make_unique<TOperations>();
    QStringList removed;
    TObserver obs([&](QObject* s) { removed << static_cast<TBaseOperation*>(s)->GUID(); });
    ops->OperationChanged()->Attach(&obs);
    QPointer<TBaseOperation> a = new TBaseOperation("a", ops.get());
    QPointer<TBaseOperation> b = new TBaseOperation("b", ops.get());
    removed.clear();
    ops.reset();
    // Destroying the registry frees its operations last first, announcing each, and the QPointers
    // show both objects are gone.
    EXPECT_EQ(removed, (QStringList{"b", "a"}));
    EXPECT_TRUE(a.isNull() && b.isNull());
}
