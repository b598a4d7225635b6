#pragma once
// The pharmacy's and the materials' parameter sets: one implementation of bills, carry-over
// and stocktaking serves both modules.

#include "services/Medicine/Stock.h"

namespace ozyserver::medicine {

struct ModuleTables
{
    const stock::StockModule* Stock = nullptr;
    QString Prefix;        // "Med" or "Mat"
    QString ItemNameField; // "FeeName" or "MatName"
    bool Batches = false;  // carry-overs keep lots (pharmacy only)

    QString Table(const QString& suffix) const { return Prefix + QLatin1Char('_') + suffix; }
    QString Item() const { return Stock->ItemColumn; }

    static const ModuleTables& Medicine();
    static const ModuleTables& Material();
};

// The next bill number of the module: "YYYYMMDD" and four digits, a counter per module and day.
QString TakeInOutID(QSqlDatabase& db, const ModuleTables& module);

} // namespace ozyserver::medicine
