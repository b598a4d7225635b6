#pragma once
// The insured persons a card reading (1101) stores: "Pro_GYB_Pat_Insert",
// "Pro_GYB_Pat_Insu_Insert" and "Pro_GYB_Pat_Idet_Insert" each replace the person's rows of
// one table with the rows of a record text (docs/record-xml.md) of that table.

#include "core/DataService.h"

namespace ozyserver::gyb {

void RegisterPersons(DataServices& services);

} // namespace ozyserver::gyb
