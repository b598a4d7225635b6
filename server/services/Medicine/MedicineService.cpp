#include "services/Medicine/MedicineService.h"

namespace ozyserver {

ServiceModule MedicineServiceModule()
{
    return {QStringLiteral("Medicine"), [](ServiceContext&) {}};
}

} // namespace ozyserver
