/*
 * Gives the materials store's bill parameter set. It is built once, and the shared pharmacy bill
 * classes read it for table names, procedure names and line and header rules.
 */
#include "client/OzyClient_Material/InOutMatData.h"

#include "client/OzyClient_Material/OzyClient_Material.h"

const TInOutModule& MatInOutModule()
{
    // Built on the first call and shared by all callers. Service reads OzyMatService each time it
    // runs, so it returns the object the organizer set later, or nullptr before that.
    static const TInOutModule module{.Prefix = QStringLiteral("Mat"),
                                     .TypeTable = QStringLiteral("Base_MatStockInOutOffice"),
                                     .OperationPrefix = QStringLiteral("MatInOut_"),
                                     .Category = QStringLiteral("物资管理"),
                                     .ItemNameField = QStringLiteral("MatName"),
                                     .LineInMoney = false,
                                     .LineHint = false,
                                     .HeaderStampsDates = true,
                                     .Service = []() -> TCustomDataService* { return OzyMatService; }};
    return module;
}
