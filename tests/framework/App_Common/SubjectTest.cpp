/*
 * Checks the observer list kept by TSubject and TObserver. Each observer's event appends one
 * letter to a shared string, so the order of notification can be compared as plain text. The tests
 * cover attach order and duplicates, moving an observer from one subject to another, freeing
 * either side of a link, and observers that change the list while Notify is running.
 */
#include "framework/App_Common/Subject.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

namespace {

// Builds observer events that append one character per call, so a run through A, B and C reads
// back as a string such as "CBA".
struct Recorder
{
    QString calls;
    TNotifyEvent Event(QChar name)
    {
        // The lambda captures this, so the Recorder must outlive every observer whose event it
        // made. Each test declares it first so that it is destroyed last.
        return [this, name](QObject*) { calls += name; };
    }
};

} // namespace

TEST(Subject, NotifiesLastAttachedFirstAndKeepsOneEntryPerObserver)
{
    Recorder r;
    TSubject s;
    TObserver a(r.Event(u'A')), b(r.Event(u'B')), c(r.Event(u'C'));
    s.Attach(&a);
    s.Attach(&b);
    s.Attach(&c);
    // Attaching b again must not add a second entry, and nullptr is ignored. Three observers
    // therefore give Count() 3 and the trace "CBA", the reverse of the attach order A, B, C.
    s.Attach(&b); // already there
    s.Attach(nullptr);
    s.Notify(nullptr);
    EXPECT_EQ(r.calls, QStringLiteral("CBA"));
    EXPECT_EQ(s.Count(), 3);
}

TEST(Subject, AttachMovesObserverFromItsOtherSubject)
{
    Recorder r;
    TSubject s1, s2;
    TObserver a(r.Event(u'A'));
    s1.Attach(&a);
    // An observer has one subject at a time, so attaching it to s2 takes it off s1.
    s2.Attach(&a);
    EXPECT_EQ(a.Subject(), &s2);
    EXPECT_EQ(s1.Count(), 0);
    s1.Notify(nullptr);
    EXPECT_TRUE(r.calls.isEmpty());
    s2.Notify(nullptr);
    EXPECT_EQ(r.calls, QStringLiteral("A"));
}

TEST(Subject, FreeingEitherSideLeavesNoDanglingLink)
{
    Recorder r;
    TObserver survivor(r.Event(u'S'));
    {
        TSubject s;
        auto gone = std::make_unique<TObserver>(r.Event(u'G'));
        s.Attach(gone.get());
        s.Attach(&survivor);
        // Freeing an attached observer must take it off the subject at once: Count drops from 2 to
        // 1, and Notify then reaches only the survivor.
        gone.reset();
        EXPECT_EQ(s.Count(), 1);
        s.Notify(nullptr);
    }
    // Leaving the scope destroys s, which must clear the survivor's link so that Subject() gives
    // nullptr and not a destroyed subject.
    EXPECT_EQ(r.calls, QStringLiteral("S"));
    EXPECT_EQ(survivor.Subject(), nullptr);
    TObserver silent; // no event set: called without effect
    TSubject s;
    s.Attach(&silent);
    s.Notify(nullptr);
}

// Observers change the list while it is being announced.
TEST(Subject, NotifyToleratesDetachAndFreeDuringTheAnnouncement)
{
    // The observers are attached A to D (indices 0 to 3) and notified D, C, B, A, so actor and
    // target are indices into obs.
    struct Case
    {
        const char* name;
        // Index 0..3 of the observer that acts (called in order D, C, B, A), and what it does.
        int actor;
        enum { DetachSelf, DetachOther, FreeOther, AttachNew } action;
        int target;
        const char* expected;
    };
    const Case cases[] = {
        {"detach self", 2, Case::DetachSelf, 2, "DCBA"},
        {"detach an observer not yet called", 3, Case::DetachOther, 1, "DCA"},
        {"detach an observer already called", 1, Case::DetachOther, 3, "DCBA"},
        {"free an observer not yet called", 3, Case::FreeOther, 0, "DCB"},
        {"attach during notify is not called", 3, Case::AttachNew, 0, "DCBA"},
    };
    // Worked cases: D (3) detaching B (1) before B is reached gives "DCA". C detaching itself
    // after it has appended its letter still lets all four run. D freeing A gives "DCB". An
    // observer attached mid-announcement adds no N.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString calls;
        TSubject s;
        // Owning pointers let the FreeOther case destroy an observer from inside another
        // observer's callback with reset().
        std::unique_ptr<TObserver> obs[4];
        // late appends N if it is ever called, so any N in the trace would show that an observer
        // attached during Notify was reached in the same pass.
        TObserver late([&](QObject*) { calls += u'N'; });
        for (int i = 0; i < 4; ++i) {
            const QChar name = QChar(u'A' + i);
            // obs, s, c and calls are captured by reference and all outlive s.Notify. i and name
            // are captured by value, so each observer keeps its own index.
            obs[i] = std::make_unique<TObserver>([&, i, name](QObject*) {
                calls += name;
                if (i != c.actor)
                    return;
                switch (c.action) {
                case Case::DetachSelf:
                case Case::DetachOther:
                    s.Detach(obs[c.target].get());
                    break;
                case Case::FreeOther:
                    obs[c.target].reset();
                    break;
                case Case::AttachNew:
                    s.Attach(&late);
                    break;
                }
            });
            s.Attach(obs[i].get());
        }
        s.Notify(nullptr);
        EXPECT_EQ(calls, QString::fromLatin1(c.expected));
    }
}
