#pragma once
// Announcements inside the client: a subject notifies its observers, from the last
// attached to the first. An observer belongs to at most one subject.

#include <QObject>

#include <functional>
#include <vector>

using TNotifyEvent = std::function<void(QObject* sender)>;

class TObserver;

class TSubject
{
public:
    TSubject() = default;
    virtual ~TSubject(); // detaches every observer still attached, last to first
    TSubject(const TSubject&) = delete;
    TSubject& operator=(const TSubject&) = delete;

    void Attach(TObserver* observer);
    void Detach(TObserver* observer);
    // Calls every observer attached when the call starts, from the last to the first.
    // Observers detached (or destroyed) meanwhile are skipped; none is called twice.
    virtual void Notify(QObject* sender);

    int Count() const { return int(m_observers.size()); }
    TObserver* Items(int index) const { return m_observers.at(size_t(index)); }

private:
    friend class TObserver;
    std::vector<TObserver*> m_observers;
    unsigned m_generation = 0; // bumped on every detach, lets Notify re-check cheaply
};

class TObserver
{
public:
    explicit TObserver(TNotifyEvent onUpdate = {}) : OnUpdate(std::move(onUpdate)) {}
    virtual ~TObserver(); // detaches itself first
    TObserver(const TObserver&) = delete;
    TObserver& operator=(const TObserver&) = delete;

    virtual void Update(QObject* sender);
    TSubject* Subject() const { return m_subject; }

    TNotifyEvent OnUpdate;

private:
    friend class TSubject;
    TSubject* m_subject = nullptr;
};
