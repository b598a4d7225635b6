/*
 * Collects operations whose flag shares a bit with the manager's flag and stamps each with the
 * host view. It later sends them commands with the view as the only parameter. The list holds
 * QPointers, so PluginList leaves out operations that have been destroyed. On destruction,
 * operations that opt in through PluginControl receive iOperationCommand_PluginClose.
 */
#include "framework/App_Common/views/BaseViewPluginManager.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/BaseView.h"

#include "platform/rtl/SysUtils.h"

TBaseViewPluginManager::~TBaseViewPluginManager()
{
    const rtl::Variant host = rtl::VarFromObject(m_container);
    for (TBaseOperation* op : PluginList()) {
        // A missing or unreadable PluginControl value counts as false, so only operations that opt
        // in are told.
        if (!rtl::StrToBoolDef(op->CustomAttributes().Values(QStringLiteral("PluginControl")), false))
            continue;
        try {
            op->Execute(iOperationCommand_PluginClose, {host});
        } catch (const std::exception& e) {
            // a destructor must not throw: report it like any unhandled exception
            if (AppCore)
                AppCore->HandleException(this, e);
        }
    }
}

bool TBaseViewPluginManager::AcceptOperation(TBaseOperation* AOperation)
{
    // Example: an operation flag of 6 against a manager flag of 2 gives 2, so a visible operation
    // is accepted; against a manager flag of 8 it gives 0 and is rejected.
    return AOperation && (AOperation->Flag() & m_pluginFlag) != 0 && AOperation->Visible();
}

void TBaseViewPluginManager::PluginOperation(TBaseOperation* AOperation)
{
    if (!AcceptOperation(AOperation))
        return;
    rtl::TStringList& attrs = AOperation->CustomAttributes();
    const QString container = QStringLiteral("PluginContainer");
    TBaseOperation* hostOp = m_container ? m_container->Operation() : nullptr;
    // Earlier entries are removed first, so the attributes hold one PluginContainer entry and one
    // GUID entry, both pointing at this host; otherwise IndexOf could find a stale host left by an
    // earlier view.
    int i = attrs.IndexOf(container);
    if (i >= 0)
        attrs.Delete(i);
    if (hostOp) {
        i = attrs.IndexOf(hostOp->GUID());
        if (i >= 0)
            attrs.Delete(i);
    }
    attrs.AddObject(container, m_container);
    if (hostOp)
        attrs.AddObject(hostOp->GUID(), m_container);
    m_pluginList.append(AOperation);
}

void TBaseViewPluginManager::PluginOperations(TOperations* AOperations)
{
    if (AOperations)
        AOperations->ForEach([this](TBaseOperation* op) { PluginOperation(op); });
}

void TBaseViewPluginManager::ForEach(const std::function<void(TBaseOperation*)>& AEnumProc)
{
    for (TBaseOperation* op : PluginList())
        AEnumProc(op);
}

void TBaseViewPluginManager::BroadcastCommand(int CommandID)
{
    const rtl::Variant host = rtl::VarFromObject(m_container);
    // Exceptions are not caught here, so an operation that throws stops the broadcast for the
    // operations after it.
    for (TBaseOperation* op : PluginList())
        op->Execute(CommandID, {host});
}

QList<TBaseOperation*> TBaseViewPluginManager::PluginList() const
{
    QList<TBaseOperation*> out;
    for (const auto& op : m_pluginList)
        if (op)
            out.append(op);
    return out;
}

TBaseOperation* TBaseViewPluginManager::DefaultOperation() const
{
    const auto list = PluginList();
    // The first live operation, in the order of collection, or null when none is left.
    return list.isEmpty() ? nullptr : list.first();
}
