#pragma once
// The system service (OzyService_System's own tables): scripts, the change log, the report
// list, the offices an operator may work in, the hospital's settings, sign pictures, the
// administration's offices, operators, rights, work groups and doctor lists; the
// methods GetFieldMaxValue and SelectOffice, the refusals of the methods no client uses
// (services/System/SystemMethods.h) and the procedure "Pro_SYS_GetServerTime".

#include "core/ServiceModule.h"

namespace ozyserver {

ServiceModule SystemServiceModule();

} // namespace ozyserver
