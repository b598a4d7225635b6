#pragma once
// The Medicine tests start from the demo hospital and its items, without the demo month's
// bills and stock, so that each suite's hand-computed tables are all there is.

#include "tests/server/support/ProcedureHarness.h"

namespace testsupport {

inline void ClearDemoStock(ozyserver::Database& db)
{
    for (const char* prefix : {"Med", "Mat"}) {
        for (const char* table : {"InOutDetail", "InOutMaster", "StockJournal", "StockLot", "Stock",
                                  "CheckDetail", "CheckMaster", "InvenDetail", "InvenMaster"})
            db.Exec(QStringLiteral("DELETE FROM %1_%2").arg(QLatin1String(prefix), QLatin1String(table)));
        db.Exec(QStringLiteral("DELETE FROM Sys_Counter WHERE CounterName LIKE '%1%'")
                    .arg(QLatin1String(prefix)));
    }
    db.Exec(QStringLiteral("DELETE FROM Med_CheckBatch"));
}

// The harness on OzyService_Medicine, over the demo hospital without its stock.
class MedicineHarness : public ProcedureHarness
{
protected:
    // Starts the harness and clears the demo stock; false when the harness skipped or failed,
    // and the test's own set-up then does nothing either.
    bool StartWithoutStock()
    {
        ProcedureHarness::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return false;
        ClearDemoStock(m_server->GetDatabase());
        Service = QStringLiteral("OzyService_Medicine");
        return true;
    }
};

} // namespace testsupport
