/*
 * Lists the built-in service modules once, in a fixed order. It builds the built-in data
 * definitions by loading each module's data folder in that same order.
 */
#include "services/Services.h"

#include "services/Base/BaseService.h"
#include "services/Clinic/ClinicService.h"
#include "services/Demo/DemoService.h"
#include "services/Dict/DictService.h"
#include "services/GYB/GYBService.h"
#include "services/Hosp/HospService.h"
#include "services/Medicine/MedicineService.h"
#include "services/Report/ReportService.h"
#include "services/SYB/SYBService.h"
#include "services/System/SystemService.h"

namespace ozyserver {

const std::vector<ServiceModule>& BuiltInServices()
{
    // A function-local static, built on first use and shared by every later call.
    static const std::vector<ServiceModule> services = {
        SystemServiceModule(),   ReportServiceModule(), DemoServiceModule(), BaseServiceModule(),
        MedicineServiceModule(), DictServiceModule(),   GYBServiceModule(),  ClinicServiceModule(),
        HospServiceModule(),     SYBServiceModule()};
    return services;
}

// The engine declares it; only here are the services known.
DataDefinitions DataDefinitions::BuiltIn()
{
    DataDefinitions d;
    // Definitions load folder by folder in the list's order, so every later step sees the services
    // in one order.
    for (const ServiceModule& s : BuiltInServices())
        d.LoadFolder(s.DataFolder());
    return d;
}

} // namespace ozyserver
