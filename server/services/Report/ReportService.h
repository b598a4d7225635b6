#pragma once
// The report service (OzyService_Report): PrintReport over the engine's rendering
// (core/ReportService.h), with RMB among the report functions.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule ReportServiceModule();

} // namespace ozyserver
