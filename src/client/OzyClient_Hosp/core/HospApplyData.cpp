/*
 * Implements the application-form fee lines and the surgery applications. Both run the base
 * ApplyTableAttributes first and then switch off change logging: for the whole fee-line table, and
 * for the applying office's name on surgery applications. For surgery applications, IsApplicant
 * gates editing and deleting, and Stamp writes the user's details on insert and edit, but only
 * into fields the table has.
 */
#include "client/OzyClient_Hosp/core/HospApplyData.h"

#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"

#include "platform/dataaccess/DAField.h"
#include "platform/rtl/DateTime.h"

TcdHospFeeDetail::TcdHospFeeDetail(QObject* AOwner, TDataConnection* ADataConnection,
                                   const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospFeeDetail::TcdHospFeeDetail(QObject* AOwner)
    : TcdHospFeeDetail(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_FeeDetail"))
{
}

void TcdHospFeeDetail::ApplyTableAttributes()
{
    TCustomData::ApplyTableAttributes();
    // This is set after the base call, so the base attribute setup cannot turn the log back on.
    Table()->SetLogChanges(false);
}

TcdHospOperation::TcdHospOperation(QObject* AOwner, TDataConnection* ADataConnection,
                                   const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospOperation::TcdHospOperation(QObject* AOwner)
    : TcdHospOperation(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_Operation"))
{
}

void TcdHospOperation::ApplyTableAttributes()
{
    TCustomData::ApplyTableAttributes();
    // A table without ApplyOfficeName is left unchanged.
    if (da::TDAField* name = Table()->FindField(QStringLiteral("ApplyOfficeName")))
        name->SetLogChanges(false);
}

bool TcdHospOperation::IsApplicant()
{
    // An empty ApplyOpID matches only an empty user ID.
    return AsString(QStringLiteral("ApplyOpID")).compare(hospdata::UserID(), Qt::CaseInsensitive) == 0;
}

bool TcdHospOperation::CanEdit()
{
    return TCustomData::CanEdit() && IsApplicant();
}

bool TcdHospOperation::CanDelete()
{
    return TCustomData::CanDelete() && IsApplicant();
}

void TcdHospOperation::Stamp(const QString& AFieldName, const rtl::Variant& AValue)
{
    // A field the table lacks is skipped without an error.
    if (Table()->FindField(AFieldName))
        SetAsVariant(AFieldName, AValue);
}

void TcdHospOperation::TableAfterInsert(da::TDADataTable* ATable)
{
    TCustomData::TableAfterInsert(ATable);
    // Without OzyUser, the names are stamped empty.
    const QString userName = OzyUser ? OzyUser->Name() : QString();
    const QString officeName = OzyUser ? OzyUser->OfficeName() : QString();
    Stamp(QStringLiteral("DoctorID"), hospdata::UserID());
    Stamp(QStringLiteral("DoctorName"), userName);
    Stamp(QStringLiteral("ApplyOfficeID"), hospdata::UserOfficeID());
    Stamp(QStringLiteral("ApplyOfficeName"), officeName);
    Stamp(QStringLiteral("ApplyOpID"), hospdata::UserID());
    // ApplyTime is set to midnight today.
    Stamp(QStringLiteral("ApplyTime"), QDateTime(rtl::Date(), QTime(0, 0)));
}

void TcdHospOperation::TableAfterEdit(da::TDADataTable* ATable)
{
    TCustomData::TableAfterEdit(ATable);
    // When edits go through CanEdit, ApplyOpID gets the same user back, while ApplyOfficeID takes
    // the user's current office, which may differ from the office stamped at insert.
    Stamp(QStringLiteral("ApplyOpID"), hospdata::UserID());
    Stamp(QStringLiteral("ApplyOfficeID"), hospdata::UserOfficeID());
}
