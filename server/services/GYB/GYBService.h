#pragma once
// OzyService_GYB: the insurance catalogue, the mapping of hospital items onto it, and the
// platform transactions: their log, the sign-ins and the records they send and keep.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule GYBServiceModule();

} // namespace ozyserver
