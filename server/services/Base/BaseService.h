#pragma once
// OzyService_Base: the charge items (drugs, treatments, materials) with their prices and
// statistic types, drug price changes, the chargeable-item searches, the stock in/out
// business types and the offices that use them, and the bill lines' item look-ups.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule BaseServiceModule();

} // namespace ozyserver
