#pragma once
// The ward's data classes: the transfers between wards and the two order-count tables the daily
// business panel makes. Each works over OzyConnection on "OzyService_Hosp"; the (owner)
// constructors take the class's own logical name, the four-argument ones are those the data
// container makes its objects with. "The user" is OzyUser, read at the moment of use.

#include "framework/App_DAModel/CustomData.h"

#include <QString>

// Ward transfers: "Hosp_OfficeChange" (HospID, InOfficeID, ChangeSign: 0 pending, 1 accepted,
// 2 cancelled).
class TcdHospOfficeChange : public TCustomData
{
    Q_OBJECT
public:
    TcdHospOfficeChange(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                        const QString& ALogicalName);
    explicit TcdHospOfficeChange(QObject* AOwner);

    // The transfers waiting for the user's ward: InOfficeID = the user's office and ChangeSign = 0.
    void OpenPending();
    // Every transfer of that patient.
    void OpenByHospID(const QString& AHospID);
};

// "Hosp_AdviceCount": no rules of its own.
class TcdHospAdviceCount : public TCustomData
{
    Q_OBJECT
public:
    TcdHospAdviceCount(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                       const QString& ALogicalName);
    explicit TcdHospAdviceCount(QObject* AOwner);
};

// "Hosp_AdviceCountTemp": no rules of its own.
class TcdHospAdviceCountTemp : public TCustomData
{
    Q_OBJECT
public:
    TcdHospAdviceCountTemp(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                           const QString& ALogicalName);
    explicit TcdHospAdviceCountTemp(QObject* AOwner);
};
