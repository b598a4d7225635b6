#pragma once
// OzyService_GYB: the insurance catalogue and the mapping of hospital items onto it.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule GYBServiceModule();

} // namespace ozyserver
