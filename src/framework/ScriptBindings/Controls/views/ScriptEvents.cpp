/*
 * Attaches script event handlers to Qt objects. Assigning creates a TScriptEventLink as a child of
 * the target, named after the lowercased event, that holds a TScriptHandler: the handler value,
 * its program and a weak reference to that program's lifetime token. Lookups match that name among
 * direct children only, and a new assignment retires the old link first. Every firing path copies
 * the handler before calling it, so a handler that reassigns its own event does not destroy the
 * code that is running.
 */
#include "framework/ScriptBindings/Controls/views/ScriptEvents.h"

#include "framework/ScriptBindings/Controls/views/PlatformWidgets.h"
#include "platform/pascal/Program.h"
#include "platform/rtl/ui/Application.h"

namespace scripting {

namespace {

// Lowercased, so "OnClick" and "onclick" name the same link.
QString LinkName(const QString& event)
{
    return QStringLiteral("scriptEvent:") + event.toLower();
}

// A method value needs a box and a procedure needs a code address; any other kind, Empty included,
// counts as unassigned.
bool IsAssigned(const pascal::Value& v)
{
    return (v.kind == pascal::ValueKind::Method && v.box) || (v.kind == pascal::ValueKind::Proc && v.address);
}

} // namespace

pascal::Value NilMethod()
{
    return pascal::Value::Boxed(pascal::ValueKind::Method, nullptr);
}

TScriptHandler::TScriptHandler(pascal::Program& program, pascal::Value handler)
    : m_program(&program), m_lifetime(program.Lifetime()), m_handler(std::move(handler))
{
}

bool TScriptHandler::Alive() const
{
    return m_program && IsAssigned(m_handler) && !m_lifetime.expired();
}

pascal::Value TScriptHandler::ValueFor(const pascal::Program& asker) const
{
    // Programs are compared by address, so a handler that one program set reads as nil to every
    // other program.
    return Alive() && &asker == m_program ? m_handler : NilMethod();
}

void TScriptHandler::Fire(QObject* sender) const
{
    if (!Alive())
        return;
    // The call may replace or free what holds this handler: work on copies only.
    pascal::Program* program = m_program;
    const pascal::Value handler = m_handler;
    // Holding this shared_ptr keeps the lifetime token from expiring until the call returns.
    const std::shared_ptr<const void> keep = m_lifetime.lock();
    rtl::GuardedCall(sender, [program, handler, sender] {
        program->Invoke(handler, {WrapObject(program->GetRegistry(), sender)});
    });
}

TScriptEventLink::TScriptEventLink(QObject* target, const QString& event, TScriptHandler handler)
    : QObject(target), m_handler(std::move(handler))
{
    setObjectName(LinkName(event));
}

TScriptEventLink* TScriptEventLink::Find(QObject* target, const QString& event)
{
    if (!target)
        return nullptr;
    return target->findChild<TScriptEventLink*>(LinkName(event), Qt::FindDirectChildrenOnly);
}

TScriptEventLink* TScriptEventLink::Assign(QObject* target, const QString& event, pascal::Program& program,
                                           const pascal::Value& handler)
{
    // Clearing the name hides the old link from Find, so only the new link is found afterwards.
    // disconnect cuts its signal connections, and emptying its handler makes any later Fire on it
    // do nothing. Deletion waits for the event loop because the old link may be the one firing
    // now.
    if (TScriptEventLink* old = Find(target, event)) {
        old->setObjectName(QString());
        old->disconnect();
        old->m_handler = TScriptHandler();
        old->deleteLater();
    }
    // A nil handler ends here, after the removal, with nullptr, so the caller connects nothing.
    if (!IsAssigned(handler))
        return nullptr;
    return new TScriptEventLink(target, event, TScriptHandler(program, handler));
}

pascal::Value TScriptEventLink::HandlerValue(QObject* target, const QString& event,
                                             const pascal::Program& asker)
{
    const TScriptEventLink* link = Find(target, event);
    return link ? link->m_handler.ValueFor(asker) : NilMethod();
}

void TScriptEventLink::Fire(QObject* sender) const
{
    // Copied: the handler may reassign the event and retire this link.
    const TScriptHandler handler = m_handler;
    // With no sender, the target object, which is the link's parent, is passed to the script.
    handler.Fire(sender ? sender : parent());
}

std::function<void(QObject*)> ScriptNotifyEvent(pascal::Program& program, const pascal::Value& handler)
{
    // An empty std::function stands for a nil handler, so callers can test the result before
    // storing it.
    if (!IsAssigned(handler))
        return {};
    TScriptHandler h(program, handler);
    return [h](QObject* sender) { h.Fire(sender); };
}

} // namespace scripting
