#include "services/Dict/DictService.h"

namespace ozyserver {

ServiceModule DictServiceModule()
{
    // Tables only: everything is in data/Dict.def (written by scripts/gen-dict-service).
    return {QStringLiteral("Dict"), [](ServiceContext&) {}};
}

} // namespace ozyserver
