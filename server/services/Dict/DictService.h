#pragma once
// OzyService_Dict: the shared dictionaries every module looks up (patients' particulars, clinical
// terms, drug and material attributes, payment and fee types) and the two diagnosis catalogues,
// which are searched on the server as one types.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule DictServiceModule();

} // namespace ozyserver
