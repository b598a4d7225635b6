#pragma once
// The system service (OzyService_System's own tables): scripts, the change log, the report
// list. All of it is definitions and schema; it registers no C++.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule SystemServiceModule();

} // namespace ozyserver
