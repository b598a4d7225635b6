/*
 * Builds the "Medicine" service module. Its setup registers the same bill rules and bill, stock
 * and inventory procedures twice, once with the medicine tables and once with the material tables.
 * Each set of procedures is named "Pro_" plus that module's Prefix. Two procedures that exist only
 * for the medicine tables are registered after both sets.
 */
#include "services/Medicine/MedicineService.h"

#include "services/Medicine/Registration/BillRules.h"
#include "services/Medicine/Registration/InOutProcedures.h"
#include "services/Medicine/Registration/StockProcedures.h"

#include "core/procedures/WriteProcedure.h"

namespace ozyserver {

namespace {

using medicine::ModuleTables;

// Every lambda captures m by reference, so the ModuleTables passed in must stay valid for as long
// as the registry may call them. A Prefix of P yields names such as "Pro_P_InOut_Submit".
void RegisterModule(DataServices& services, const ModuleTables& m)
{
    const QString p = QStringLiteral("Pro_") + m.Prefix;
    medicine::RegisterBillRules(services, m);
    RegisterWriteProcedure(services, p + QStringLiteral("_InOut_Submit"),
                           [&m](ProcedureCall& call) { medicine::InOutSubmit(call, m); });
    RegisterWriteProcedure(services, p + QStringLiteral("_InOut_Accept"),
                           [&m](ProcedureCall& call) { medicine::InOutAccept(call, m); });
    RegisterWriteProcedure(services, p + QStringLiteral("_InOut_Receive"),
                           [&m](ProcedureCall& call) { medicine::InOutReceive(call, m); });
    RegisterWriteProcedure(services, p + QStringLiteral("_Stock_Snap"),
                           [&m](ProcedureCall& call) { medicine::StockSnap(call, m); });
    RegisterWriteProcedure(services, p + QStringLiteral("_InventoryDetail_Insert_All"),
                           [&m](ProcedureCall& call) { medicine::InventoryInsertAll(call, m); });
    RegisterWriteProcedure(services, p + QStringLiteral("_Inventory_UpdateStock"),
                           [&m](ProcedureCall& call) { medicine::InventoryUpdateStock(call, m); });
    // Registered with RegisterProcedure rather than RegisterWriteProcedure, the same way as the
    // hint procedure below.
    services.RegisterProcedure(p + QStringLiteral("_InventoryDetail_Insert_Stock"),
                               [&m](ProcedureCall& call) { medicine::InventoryInsertStock(call, m); });
}

} // namespace

// The setup lambda receives the ServiceContext and registers everything into c.Data.
ServiceModule MedicineServiceModule()
{
    return {QStringLiteral("Medicine"), [](ServiceContext& c) {
                RegisterModule(c.Data, ModuleTables::Medicine());
                RegisterModule(c.Data, ModuleTables::Material());
                // Reads only: no write lock to queue for.
                c.Data.RegisterProcedure(QStringLiteral("Pro_Med_InOutDetail_Hint"), [](ProcedureCall& call) {
                    medicine::InOutDetailHint(call, ModuleTables::Medicine());
                });
                // Like the hint, this is registered once, with the medicine tables only, and has
                // no material counterpart.
                RegisterWriteProcedure(
                    c.Data, QStringLiteral("Pro_Med_Stock_AssignItem"),
                    [](ProcedureCall& call) { medicine::StockAssignItem(call, ModuleTables::Medicine()); });
            }};
}

} // namespace ozyserver
