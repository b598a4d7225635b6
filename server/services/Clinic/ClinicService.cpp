#include "services/Clinic/ClinicService.h"

namespace ozyserver {

ServiceModule ClinicServiceModule()
{
    return {QStringLiteral("Clinic"), [](ServiceContext&) {}};
}

} // namespace ozyserver
