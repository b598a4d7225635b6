#pragma once
// OzyService_Medicine: the pharmacy's and the materials' bills, stock, carry-over and
// stocktaking (data/Medicine.def), and the stock layer (Stock.h) that dispensing links.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule MedicineServiceModule();

} // namespace ozyserver
