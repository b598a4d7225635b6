#include "framework/App_Report/PrintScope.h"

#include <QHash>

namespace {

struct THandlerEntry
{
    TPrintReportEvent Handler;
    QMetaObject::Connection Destroyed;
};

// Views live on the GUI thread; so do their handlers and scopes.
QHash<QObject*, THandlerEntry>& Handlers()
{
    static QHash<QObject*, THandlerEntry> handlers;
    return handlers;
}

thread_local TPrintScope* g_innermost = nullptr;

} // namespace

void SetPrintReportHandler(QObject* owner, TPrintReportEvent handler)
{
    if (!owner)
        return;
    auto& handlers = Handlers();
    if (auto it = handlers.find(owner); it != handlers.end()) {
        QObject::disconnect(it->Destroyed);
        handlers.erase(it);
    }
    if (!handler)
        return;
    THandlerEntry entry;
    entry.Handler = std::move(handler);
    entry.Destroyed = QObject::connect(owner, &QObject::destroyed, [owner] { Handlers().remove(owner); });
    handlers.insert(owner, std::move(entry));
}

bool HasPrintReportHandler(QObject* owner)
{
    return Handlers().contains(owner);
}

TPrintScope::TPrintScope(QObject* owner) : m_owner(owner), m_outer(g_innermost)
{
    g_innermost = this;
}

TPrintScope::~TPrintScope()
{
    // Scopes are automatic objects, so they close in reverse order of opening.
    g_innermost = m_outer;
}

QObject* CurrentPrintOwner()
{
    return g_innermost ? g_innermost->Owner() : nullptr;
}

bool NotifyReportPrinted(QObject* sender)
{
    QObject* owner = CurrentPrintOwner();
    if (!owner)
        return false;
    const auto it = Handlers().constFind(owner);
    if (it == Handlers().constEnd())
        return false;
    // A copy: the handler may replace itself or close its view.
    const TPrintReportEvent handler = it->Handler;
    handler(sender);
    return true;
}
