#pragma once
// The demo service: tables for the client's view kinds, the drug dictionary, the visit-record
// query table and the fee calculation, served as part of OzyService_System. Its rows are
// added only to a database made as a demo.

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule DemoServiceModule();

// The visit-record query table and the fee calculation.
void RegisterDemoDataHandlers(DataServices& services);

} // namespace ozyserver
