/*
 * Implements the late-bound automation layer: a dispatch object keeps its methods in a hash keyed
 * by lower-cased name, and the registry keeps factories keyed by lower-cased ProgID behind a
 * mutex. CreateAutomationObject uses the registry currently in use, which is the function-local
 * static one unless SetAutomationRegistry installed another. That registry's Create calls the
 * factory anew on each call.
 */
#include "platform/os/Automation.h"

namespace os {

TAutomationObject::~TAutomationObject() = default;

void TAutomationDispatch::AddMethod(const QString& AName, TMethod AMethod)
{
    // Lower-casing here and again in Invoke makes "Open" and "OPEN" the same key.
    m_methods.insert(AName.toLower(), std::move(AMethod));
}

QVariant TAutomationDispatch::Invoke(const QString& AMethod, QStringList& AArguments)
{
    const auto it = m_methods.constFind(AMethod.toLower());
    if (it == m_methods.constEnd())
        throw EOleError(QStringLiteral("自动化对象 %1 不支持方法 %2").arg(m_progID, AMethod));
    return it.value()(AArguments);
}

void TAutomationRegistry::Register(const QString& AProgID, TAutomationFactory AFactory)
{
    QMutexLocker lock(&m_mutex);
    m_factories.insert(AProgID.toLower(), std::move(AFactory));
}

void TAutomationRegistry::Unregister(const QString& AProgID)
{
    QMutexLocker lock(&m_mutex);
    m_factories.remove(AProgID.toLower());
}

bool TAutomationRegistry::IsRegistered(const QString& AProgID) const
{
    QMutexLocker lock(&m_mutex);
    return m_factories.contains(AProgID.toLower());
}

std::shared_ptr<TAutomationObject> TAutomationRegistry::Create(const QString& AProgID) const
{
    TAutomationFactory factory;
    {
        QMutexLocker lock(&m_mutex);
        // An unknown ProgID yields a default-constructed, empty factory, which the check below
        // turns into EOleError.
        factory = m_factories.value(AProgID.toLower());
    }
    // The factory runs unlocked: it may itself look at the registry.
    std::shared_ptr<TAutomationObject> object = factory ? factory() : nullptr;
    if (!object)
        throw EOleError(QStringLiteral("无法创建自动化对象 %1：该 ProgID 未注册").arg(AProgID));
    return object;
}

namespace {

TAutomationRegistry& OwnRegistry()
{
    static TAutomationRegistry registry;
    return registry;
}

TAutomationRegistry* g_registry = nullptr;

} // namespace

TAutomationRegistry& AutomationRegistry()
{
    return g_registry ? *g_registry : OwnRegistry();
}

void SetAutomationRegistry(TAutomationRegistry* ARegistry)
{
    g_registry = ARegistry;
}

std::shared_ptr<TAutomationObject> CreateAutomationObject(const QString& AProgID)
{
    return AutomationRegistry().Create(AProgID);
}

} // namespace os
