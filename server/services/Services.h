#pragma once
// The services the server runs, in service order: the order their schema files' numbers,
// definitions, demo rows and registrations are taken in. A new service adds its folder,
// its library (server/services/CMakeLists.txt) and one line here.

#include "core/ServiceModule.h"

#include <vector>

namespace ozyserver {

const std::vector<ServiceModule>& BuiltInServices();

} // namespace ozyserver
