#pragma once
// The state of a stay (HospSign) and its history. "Pro_Hosp_Patient_ChangeSign" moves a stay
// by one table of transitions: who may make each, from which states, and what else the move
// writes. The move is one conditional update of the locked row, so of two workstations moving
// one patient at once exactly one succeeds.

#include "core/DataService.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace ozyserver::hosp {

enum class SignActor {
    WardOrAdmin, // an operator of the patient's ward, or an administrator
    Admission,   // a holder of 5010 (admission and discharge)
    Cashier,     // a holder of 5030 or 5010 (the settlement dialog)
};

struct SignRule
{
    int To = 0;
    QList<int> From;
    SignActor Actor = SignActor::WardOrAdmin;
    bool Stored = true;       // false: recorded in the history only (4 and 5)
    bool SetsOutDate = false; // the discharge date is the server's now
    bool ClearsOutDate = false;
    bool NeedsNoSettlement = false; // refused while a settlement holds lines of the stay
    QString Action;                 // "接收入院", for refusals
};

// The table, one row per target sign.
const QList<SignRule>& SignRules();

// A row of Hosp_PatientSign: the stay went (or, for 4 and 5, was marked) from `from` to `to`.
void WriteSignHistory(QSqlDatabase& db, const QString& hospID, int from, int to, const CallerInfo& caller,
                      const QDateTime& when);

void RegisterPatientSigns(DataServices& services);

} // namespace ozyserver::hosp
