/*
 * Keeps the charging plug-ins in registration order and passes each cashier event to all of them
 * in turn; the global pointer is null until something assigns it.
 */
#include "client/OzyClient_Clinic/ClinPlugins.h"

TClinFeePluginManager* ClinFeePlugins = nullptr;

TClinFeePluginManager::TClinFeePluginManager() = default;

TClinFeePluginManager::~TClinFeePluginManager() = default;

void TClinFeePluginManager::RegisterPlugin(TClinBaseFeePlugin* APlugin)
{
    if (!APlugin)
        return;
    // One owner: a parent would free it a second time.
    APlugin->setParent(nullptr);
    // From here the unique_ptr owns the plug-in, so it is deleted when the manager is destroyed.
    m_plugins.emplace_back(APlugin);
}

void TClinFeePluginManager::AttachCashierView(TClinCashierView* AView)
{
    // No handler surrounds these calls: a plug-in that raises stops the loop, and the plug-ins
    // after it are not told.
    for (const auto& plugin : m_plugins)
        plugin->AttachCashierView(AView);
}

void TClinFeePluginManager::BeforeFeeTake(TcdClinReg* AReg, TcdClinFeeMaster* AFeeMaster)
{
    for (const auto& plugin : m_plugins)
        plugin->BeforeFeeTake(AReg, AFeeMaster);
}

void TClinFeePluginManager::AfterFeeTake(TcdClinReg* AReg, const QString& AClinFeeID)
{
    for (const auto& plugin : m_plugins)
        plugin->AfterFeeTake(AReg, AClinFeeID);
}

void TClinFeePluginManager::BeforeFeeReturn(TcdClinFeeMaster* AOrigMaster, TcdClinFeeMaster* AReturnMaster)
{
    for (const auto& plugin : m_plugins)
        plugin->BeforeFeeReturn(AOrigMaster, AReturnMaster);
}

void TClinFeePluginManager::AfterFeeReturn(TcdClinFeeMaster* AOrigMaster, const QString& ANewClinFeeID)
{
    for (const auto& plugin : m_plugins)
        plugin->AfterFeeReturn(AOrigMaster, ANewClinFeeID);
}
