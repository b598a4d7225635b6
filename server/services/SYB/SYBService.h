#pragma once
// OzyService_SYB: what the insurance smart audit reads from the hospital's side.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule SYBServiceModule();

} // namespace ozyserver
