#pragma once
// Admission: "Pro_Hosp_Patient_Reg" makes a stay from the admission form, "Pro_Hosp_Patient_Reg_Change"
// corrects it while it lasts. The form's Xml may carry only the fields of the logical table
// "Hosp_Patient_Reg"; each is checked against its type and size before anything is stored.

#include "core/DataService.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace ozyserver::hosp {

// The next inpatient number: the year and a six-digit count of the year ("2026000001"),
// taken in the caller's transaction.
QString TakeHospID(QSqlDatabase& db, const QDate& date);

void RegisterAdmission(DataServices& services);

} // namespace ozyserver::hosp
