/*
 * Keeps the two-way link between subjects and observers. Attach and Detach update both the
 * subject's list and the observer's back pointer, so either side's destructor can undo the link.
 * Notify walks a copy of the list and uses m_generation to tell when a detach happened during the
 * loop, so that a presence check is needed.
 */
#include "framework/App_Common/Subject.h"

#include <algorithm>

TSubject::~TSubject()
{
    // Each Detach removes the last entry and clears that observer's m_subject, so the loop ends
    // and no observer keeps pointing at a dead subject.
    while (!m_observers.empty())
        Detach(m_observers.back());
}

void TSubject::Attach(TObserver* observer)
{
    if (!observer || std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
        return;
    // An observer moving over from another subject is taken off that one first, which keeps it on
    // at most one list.
    if (observer->m_subject)
        observer->m_subject->Detach(observer);
    m_observers.push_back(observer);
    observer->m_subject = this;
}

void TSubject::Detach(TObserver* observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end()) {
        m_observers.erase(it);
        ++m_generation;
    }
    // This runs even when the observer is not listed, so a stray back pointer to this subject is
    // still cleared.
    if (observer && observer->m_subject == this)
        observer->m_subject = nullptr;
}

void TSubject::Notify(QObject* sender)
{
    // Snapshot the list: observers attached during the announcement are not called, and
    // one that was detached or freed meanwhile is no longer in m_observers, so skip it.
    const std::vector<TObserver*> snapshot = m_observers;
    unsigned generation = m_generation;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // An unchanged generation means nothing was removed, so the search is skipped; for
        // example, with three observers and no detach during the loop, find never runs.
        if (m_generation != generation) {
            if (std::find(m_observers.begin(), m_observers.end(), *it) == m_observers.end())
                continue;
        }
        (*it)->Update(sender);
    }
}

TObserver::~TObserver()
{
    if (m_subject)
        m_subject->Detach(this);
}

void TObserver::Update(QObject* sender)
{
    if (OnUpdate)
        OnUpdate(sender);
}
