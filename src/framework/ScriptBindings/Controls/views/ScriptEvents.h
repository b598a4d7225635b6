#pragma once
// Event handlers scripts assign to objects (OnClick, OnChange, OnExecute): the handler value is
// kept with the program that made it, called when the object's event fires, reported through
// the application's exception handler when it raises, and dropped once the program is gone.

#include "platform/pascal/Value.h"

#include <QObject>
#include <QString>

#include <memory>

namespace pascal {
class Program;
}

namespace scripting {

// A procedure or method value with its program.
class TScriptHandler
{
public:
    TScriptHandler() = default;
    TScriptHandler(pascal::Program& program, pascal::Value handler);

    // False for a nil handler and once the program was reset or destroyed.
    bool Alive() const;
    // The handler for `asker` (nil when asker is another program or the handler is gone).
    pascal::Value ValueFor(const pascal::Program& asker) const;
    // Calls the handler with the sender; an exception goes to the application's handler.
    void Fire(QObject* sender) const;

private:
    pascal::Program* m_program = nullptr;
    std::weak_ptr<const void> m_lifetime;
    pascal::Value m_handler;
};

// One assigned event of one object: a child of the object, so it lives and dies with it.
class TScriptEventLink : public QObject
{
    Q_OBJECT
public:
    // The object's live link for event (nullptr when none).
    static TScriptEventLink* Find(QObject* target, const QString& event);
    // Replaces the object's handler of event; a nil handler only removes the old one. The old
    // link is retired (disconnected, deleted later), so a handler may reassign its own event.
    static TScriptEventLink* Assign(QObject* target, const QString& event, pascal::Program& program,
                                    const pascal::Value& handler);
    // The script value of the object's handler of event, as `asker` sees it.
    static pascal::Value HandlerValue(QObject* target, const QString& event, const pascal::Program& asker);

    const TScriptHandler& Handler() const { return m_handler; }
    // Fires the handler with sender (the target when nullptr).
    void Fire(QObject* sender = nullptr) const;

private:
    TScriptEventLink(QObject* target, const QString& event, TScriptHandler handler);
    TScriptHandler m_handler;
};

// The marker the pascal engine uses for an unassigned method value.
pascal::Value NilMethod();

} // namespace scripting
