/*
 * Data classes for ward transfers and the two order-count tables. Each is a thin TCustomData whose
 * owner-only constructor delegates with OzyConnection, HospServiceName and a fixed logical name.
 * Only the transfer class adds opens of its own. OpenPending reads the user's office at each call,
 * so a user change between two opens changes the list.
 */
#include "client/OzyClient_Hosp/core/HospWardData.h"

#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_Hosp/core/HospDataSupport.h"

TcdHospOfficeChange::TcdHospOfficeChange(QObject* AOwner, TDataConnection* ADataConnection,
                                         const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospOfficeChange::TcdHospOfficeChange(QObject* AOwner)
    : TcdHospOfficeChange(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_OfficeChange"))
{
}

void TcdHospOfficeChange::OpenPending()
{
    // With no OzyUser, UserOfficeID gives an empty QString, and the list then holds only the
    // pending transfers whose InOfficeID compares equal to it.
    OpenByList({QStringLiteral("InOfficeID"), QStringLiteral("ChangeSign")}, {hospdata::UserOfficeID(), 0},
               {TDABinaryOperator::dboEqual, TDABinaryOperator::dboEqual}, {TDABinaryOperator::dboAnd});
}

void TcdHospOfficeChange::OpenByHospID(const QString& AHospID)
{
    // A single condition, so the joiner list is empty.
    OpenByList({QStringLiteral("HospID")}, {AHospID}, {TDABinaryOperator::dboEqual}, {});
}

TcdHospAdviceCount::TcdHospAdviceCount(QObject* AOwner, TDataConnection* ADataConnection,
                                       const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospAdviceCount::TcdHospAdviceCount(QObject* AOwner)
    : TcdHospAdviceCount(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_AdviceCount"))
{
}

TcdHospAdviceCountTemp::TcdHospAdviceCountTemp(QObject* AOwner, TDataConnection* ADataConnection,
                                               const QString& AServiceName, const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

TcdHospAdviceCountTemp::TcdHospAdviceCountTemp(QObject* AOwner)
    : TcdHospAdviceCountTemp(AOwner, OzyConnection, HospServiceName, QStringLiteral("Hosp_AdviceCountTemp"))
{
}
