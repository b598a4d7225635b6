/*
 * Implements the admission data classes. The patient list applies the ward edit rule, stamps the
 * saving user, and opens through OpenQuery, which sends six parameters paired by position. The
 * ward beds set the user's office before each open. The registration filter re-runs the query with
 * new filter text, while SetQueryFlag closes the table so that the next open uses the new flag
 * with an empty value.
 */
#include "client/OzyClient_Hosp/core/HospData.h"

#include "client/OzyClient_Hosp/core/HospDataSupport.h"

using hospdata::UserID;
using hospdata::UserOfficeID;

TcdHospPatient::TcdHospPatient(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                               const QString& ALogicalName)
    : TOzyData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospPatient::TcdHospPatient(QObject* AOwner)
    : TcdHospPatient(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_Patient"))
{
}

bool TcdHospPatient::CanEdit()
{
    if (!TOzyData::CanEdit())
        return false;
    // Administrators bypass the ward and HospSign checks, but not the TOzyData rule above.
    if (hospdata::UserIsAdmin())
        return true;
    const bool ownWard =
        AsString(QStringLiteral("OfficeID")).compare(UserOfficeID(), Qt::CaseInsensitive) == 0;
    // For example, a HospSign of 0 or 1 can be edited, while 2 or higher cannot.
    return ownWard && AsInteger(QStringLiteral("HospSign")) < 2;
}

bool TcdHospPatient::CanInsert()
{
    return false;
}

bool TcdHospPatient::CanDelete()
{
    return false;
}

void TcdHospPatient::TableBeforePost(da::TDADataTable* ATable)
{
    // OpID is written after the base rule, so the posted record carries the user who saved it.
    TOzyData::TableBeforePost(ATable);
    SetAsString(QStringLiteral("OpID"), UserID());
}

QString TcdHospPatient::GetHospID()
{
    return AsString(QStringLiteral("HospID"));
}

int TcdHospPatient::GetPatientTypeID()
{
    return AsInteger(QStringLiteral("PatientTypeID"));
}

void TcdHospPatient::OpenQuery(int QueryID, const QString& Value, const QDateTime& BeginDate,
                               const QDateTime& EndDate)
{
    // Names and values pair up by position, and the user's office and ID are read at each call.
    OpenByParam({QStringLiteral("OfficeID"), QStringLiteral("OpID"), QStringLiteral("QueryID"),
                 QStringLiteral("Value"), QStringLiteral("BeginDate"), QStringLiteral("EndDate")},
                {UserOfficeID(), UserID(), QueryID, Value, BeginDate, EndDate});
}

TcdHospMyOfficeBed::TcdHospMyOfficeBed(QObject* AOwner, TDataConnection* ADataConnection,
                                       const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospMyOfficeBed::TcdHospMyOfficeBed(QObject* AOwner)
    : TcdHospMyOfficeBed(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_OfficeBed_My"))
{
}

void TcdHospMyOfficeBed::Open()
{
    // Closing first makes the new parameter apply to the reopen, and each Open reads the user's
    // current office again.
    Close();
    SetParamValue(QStringLiteral("OfficeID"), UserOfficeID());
    TCustomData::Open();
}

TcdClinRegFilter::TcdClinRegFilter(QObject* AOwner, TDataConnection* ADataConnection,
                                   const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdClinRegFilter::TcdClinRegFilter(QObject* AOwner)
    : TcdClinRegFilter(AOwner, OzyConnection, QStringLiteral("OzyService_Clinic"),
                       QStringLiteral("Pro_Clin_Reg_Filter"))
{
}

void TcdClinRegFilter::DoServerFilter(const QString& AFilterText)
{
    // Refresh runs the query again with the new text and keeps the current QueryFlag.
    SetParamValue(QStringLiteral("QueryValue"), AFilterText);
    Refresh();
}

void TcdClinRegFilter::SetQueryFlag(int AFlag)
{
    SetParamValue(QStringLiteral("QueryFlag"), AFlag);
    // The value is cleared so that the new flag does not filter by an old text. Close leaves the
    // table for the caller to open.
    SetParamValue(QStringLiteral("QueryValue"), QString());
    Close();
}
