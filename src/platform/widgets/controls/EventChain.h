#pragma once
// An event that several parties handle at once: the owner of a control and the wrappers that
// add behaviour to it. Handlers run in the order they were added; Add gives a handle that
// Remove takes, so a wrapper removes exactly its own handler and never replaces the owner's.
//
// A handler may add or remove handlers, or free the control holding the chain, while it runs:
// a handler removed during a dispatch is not called any more, one added during it waits for
// the next dispatch, and a freed chain stops at once.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename... TArgs> class TcxEventChain
{
public:
    using THandle = int;
    using THandler = std::function<void(TArgs...)>;

    TcxEventChain() = default;
    TcxEventChain(const TcxEventChain&) = delete;
    TcxEventChain& operator=(const TcxEventChain&) = delete;
    ~TcxEventChain() { *m_alive = false; }

    THandle Add(THandler AHandler)
    {
        const THandle handle = m_next++;
        m_entries.emplace_back(handle, std::move(AHandler));
        return handle;
    }
    // False when the handle is unknown (already removed, or 0).
    bool Remove(THandle AHandle)
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [AHandle](const auto& entry) { return entry.first == AHandle; });
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }
    int Count() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }

    // Every handler in order.
    void Dispatch(TArgs... AArgs)
    {
        DispatchWhile([] { return true; }, AArgs...);
    }
    // The handlers in order as long as AGoOn holds before each (a key handler that zeroes the
    // key takes it from those after it).
    template <typename TGoOn> void DispatchWhile(TGoOn AGoOn, TArgs... AArgs)
    {
        const std::shared_ptr<bool> alive = m_alive;
        std::vector<THandle> handles;
        handles.reserve(m_entries.size());
        for (const auto& entry : m_entries)
            handles.push_back(entry.first);
        for (THandle handle : handles) {
            if (!*alive || !AGoOn())
                return;
            const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                         [handle](const auto& entry) { return entry.first == handle; });
            if (it == m_entries.end() || !it->second)
                continue;
            // A copy: the handler may remove itself (and with it the stored function) while it runs.
            const THandler handler = it->second;
            handler(AArgs...);
        }
    }

private:
    std::vector<std::pair<THandle, THandler>> m_entries;
    THandle m_next = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
