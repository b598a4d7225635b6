#pragma once
// What the outpatient data classes share inside the module: their service, the user's values
// and the day texts of the invoice numbers.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include <QDateTime>
#include <QString>

namespace clindata {

inline const QString ClinicServiceName = QStringLiteral("OzyService_Clinic");

// Field names the outpatient views share.
inline const QString kRecipeID = QStringLiteral("RecipeID");
inline const QString kSelectFlag = QStringLiteral("SelectFlag");
inline const QString kPatientName = QStringLiteral("PatientName");

inline QString UserID()
{
    return OzyUser ? OzyUser->ID() : QString();
}

inline QString UserOfficeID()
{
    return OzyUser ? OzyUser->OfficeID() : QString();
}

inline bool UserHasAccess(const QString& AAccessID)
{
    return OzyUser && OzyUser->HaveAccess(AAccessID);
}

inline bool UserIsAdmin()
{
    return OzyUser && OzyUser->IsAdmin();
}

inline bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A day as the invoice numbers begin with it: "YYYYMMDD".
inline QString DayText(const QDate& ADate)
{
    return ADate.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace clindata
