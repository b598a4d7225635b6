/*
 * Holds the two fixed module parameter sets, each a static made on its first call, and draws a
 * module's next bill number.
 */
#include "services/Medicine/Registration/StockModules.h"

#include "core/procedures/NumberAllocator.h"

namespace ozyserver::medicine {

const ModuleTables& ModuleTables::Medicine()
{
    static const ModuleTables m{&stock::StockModule::Medicine(), QStringLiteral("Med"),
                                QStringLiteral("FeeName"), true};
    return m;
}

const ModuleTables& ModuleTables::Material()
{
    static const ModuleTables m{&stock::StockModule::Material(), QStringLiteral("Mat"),
                                QStringLiteral("MatName"), false};
    return m;
}

QString TakeInOutID(QSqlDatabase& db, const ModuleTables& module)
{
    // The counter is named "MedInOut" or "MatInOut" and dated by StockNow, so a test clock also
    // sets the number's day.
    return TakeNumber(db, module.Prefix + QStringLiteral("InOut"),
                      NumberFormat{{}, QStringLiteral("yyyyMMdd"), 4}, stock::StockNow().date());
}

} // namespace ozyserver::medicine
