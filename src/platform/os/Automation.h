#pragma once
// Automation objects by ProgID, called late-bound: a method by name with text arguments passed
// by reference, which the object may replace (the caller reads its replies from them).
//
// Contract:
// - CreateAutomationObject makes a new object through the factory registered for the ProgID
//   (ProgIDs and method names compare without regard to case); an unknown ProgID raises
//   EOleError naming it, and nothing is remembered, so a later call tries again.
// - Invoke raises EOleError naming a method the object lacks; whatever the method itself
//   raises reaches the caller as it is.
// - The registry in use is replaceable (SetAutomationRegistry): a test can hand out its own
//   objects without touching the process's registry, where stand-ins register at start-up.

#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace os {

using Exception = rtl::Exception;
RTL_DECLARE_EXCEPTION(EOleError, Exception)

class TAutomationObject
{
public:
    virtual ~TAutomationObject();
    virtual QString ProgID() const = 0;
    virtual QVariant Invoke(const QString& AMethod, QStringList& AArguments) = 0;
};

// An automation object made of named methods, for stand-ins and fakes.
class TAutomationDispatch : public TAutomationObject
{
public:
    using TMethod = std::function<QVariant(QStringList& AArguments)>;

    explicit TAutomationDispatch(QString AProgID) : m_progID(std::move(AProgID)) {}
    QString ProgID() const override { return m_progID; }
    // Adds or replaces a method.
    void AddMethod(const QString& AName, TMethod AMethod);
    QVariant Invoke(const QString& AMethod, QStringList& AArguments) override;

private:
    QString m_progID;
    QHash<QString, TMethod> m_methods; // by lower-case name
};

using TAutomationFactory = std::function<std::shared_ptr<TAutomationObject>()>;

class TAutomationRegistry
{
public:
    // Adds the factory, replacing one of that ProgID.
    void Register(const QString& AProgID, TAutomationFactory AFactory);
    void Unregister(const QString& AProgID);
    bool IsRegistered(const QString& AProgID) const;
    // A new object; raises EOleError for an unknown ProgID or a factory that gives none.
    std::shared_ptr<TAutomationObject> Create(const QString& AProgID) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, TAutomationFactory> m_factories; // by lower-case ProgID
};

// The registry in use: the process's own unless replaced.
TAutomationRegistry& AutomationRegistry();
// Replaces the registry in use (the caller keeps it alive while set); nullptr restores the
// process's own.
void SetAutomationRegistry(TAutomationRegistry* ARegistry);
// AutomationRegistry().Create(AProgID).
std::shared_ptr<TAutomationObject> CreateAutomationObject(const QString& AProgID);

} // namespace os
