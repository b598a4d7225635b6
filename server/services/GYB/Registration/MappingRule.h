#pragma once
// The rule of GYB_Base_FeeMapping: new mappings are numbered by the server and start local;
// a mapping the insurance procedures uploaded (MapSign <> 0) can only be stopped.

#include "core/DataService.h"

namespace ozyserver::gyb {

// "FeeMappingRule".
void RegisterMappingRule(DataServices& services);

} // namespace ozyserver::gyb
