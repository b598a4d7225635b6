/*
 * Tests TActionUpdater, the single instance that holds the live TActions and offers each its
 * OnUpdate handler during a pass. It also tests TAction's group index, image name and hint. The
 * fixture turns idle passes off so that only explicit UpdateActions calls count, and turns them
 * back on afterwards. The idle test does not use the fixture and relies on idle passes being on.
 */
#include "framework/App_Common/Action.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Passes driven by the test only, so that counts are exact.
struct ActionUpdaterTest : ::testing::Test
{
    void SetUp() override { TActionUpdater::Instance().SetIdleUpdates(false); }
    void TearDown() override { TActionUpdater::Instance().SetIdleUpdates(true); }
};

TEST_F(ActionUpdaterTest, APassOffersEveryLiveActionItsUpdate)
{
    TActionUpdater& updater = TActionUpdater::Instance();
    // Count may include actions held elsewhere in the program, so the expected counts are taken
    // relative to before.
    const int before = updater.Count();
    std::vector<std::unique_ptr<TAction>> actions;
    std::vector<int> calls(5, 0);
    for (int i = 0; i < 5; ++i) {
        actions.push_back(std::make_unique<TAction>());
        // The handler receives the action as its sender; it enables even indices and disables odd
        // ones.
        actions.back()->OnUpdate = [&calls, i](QObject* sender) {
            ++calls[size_t(i)];
            static_cast<TAction*>(sender)->setEnabled(i % 2 == 0);
        };
    }
    EXPECT_EQ(updater.Count(), before + 5);
    updater.UpdateActions();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());

    // Freed actions leave the pass, from the middle and from the end.
    actions[1].reset();
    actions[4].reset();
    EXPECT_EQ(updater.Count(), before + 3);
    updater.UpdateActions();
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 2, 2, 1}));
}

TEST_F(ActionUpdaterTest, AFailingHandlerDoesNotStopThePass)
{
    TAction failing, counted;
    int runs = 0;
    // Whichever order the pass takes, the throwing handler must neither escape UpdateActions nor
    // stop counted from running once.
    failing.OnUpdate = [](QObject*) { throw std::runtime_error("update failed"); };
    counted.OnUpdate = [&](QObject*) { ++runs; };
    EXPECT_NO_THROW(TActionUpdater::Instance().UpdateActions());
    EXPECT_EQ(runs, 1);
}

TEST_F(ActionUpdaterTest, ActionsMadeDuringAPassAreSafe)
{
    std::vector<std::unique_ptr<TAction>> made;
    TAction maker;
    // The handler creates at most three actions across passes; the pass must finish, and at least
    // one action must have been made.
    maker.OnUpdate = [&](QObject*) {
        if (made.size() < 3)
            made.push_back(std::make_unique<TAction>());
    };
    TActionUpdater::Instance().UpdateActions();
    EXPECT_FALSE(made.empty());
}

TEST(ActionUpdaterIdle, RunsWhenTheLoopWaitsAfterWakingUp)
{
    TActionUpdater& updater = TActionUpdater::Instance();
    TAction action;
    int runs = 0;
    action.OnUpdate = [&](QObject*) { ++runs; };
    // A timer wakes the loop; when it goes back to waiting the pass runs.
    QEventLoop loop;
    // The 10 ms timer does nothing but wake the loop, and the 60 ms timer ends it. A pass runs
    // each time the loop goes back to waiting, and at most three runs show that a pass does not
    // wake the loop itself.
    QTimer::singleShot(10, &loop, [] {});
    QTimer::singleShot(60, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(runs, 1);
    EXPECT_LE(runs, 3) << "a pass must not wake the loop for another pass";

    // With idle updates off, waking the loop runs no pass. They are turned back on afterwards
    // because no fixture does that here.
    updater.SetIdleUpdates(false);
    runs = 0;
    QTimer::singleShot(10, &loop, [] {});
    QTimer::singleShot(60, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(runs, 0);
    updater.SetIdleUpdates(true);
}

TEST(TAction, GroupIndexMakesRadioItemsWithinOneList)
{
    TActionList list;
    TAction a, b, other;
    list.Add(&a);
    list.Add(&b);
    list.Add(&other);
    // Setting a group index makes an action checkable, and actions with the same index in one list
    // act as radio items. Unchecking the checked one leaves all of them unchecked.
    a.SetGroupIndex(1);
    b.SetGroupIndex(1);
    other.SetGroupIndex(2);
    EXPECT_TRUE(a.isCheckable());
    a.setChecked(true);
    other.setChecked(true);
    b.setChecked(true);
    EXPECT_FALSE(a.isChecked());
    EXPECT_TRUE(b.isChecked());
    EXPECT_TRUE(other.isChecked()) << "another group index is another group";
    b.setChecked(false);
    EXPECT_FALSE(a.isChecked()) << "all may be up";
    // ActionList gives back the list that Add placed the action in.
    EXPECT_EQ(a.ActionList(), &list);
}

TEST(TAction, ImageNameAndHint)
{
    TAction action;
    action.SetImageName(QStringLiteral("save"), nullptr);
    EXPECT_EQ(action.ImageName(), QStringLiteral("save"));
    // With a null image list, the image index is -1.
    EXPECT_EQ(action.ImageIndex(), -1) << "no image list, no image";
    action.SetHint(QStringLiteral("Save it"));
    EXPECT_EQ(action.Hint(), QStringLiteral("Save it"));
    // SetHint also sets Qt's statusTip.
    EXPECT_EQ(action.statusTip(), QStringLiteral("Save it"));
}

} // namespace
