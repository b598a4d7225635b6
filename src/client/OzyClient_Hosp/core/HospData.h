#pragma once
// The inpatient data classes of admission and the patient lists: the patients, the beds of the
// user's ward and the outpatient registrations that may be admitted. Each works over
// OzyConnection; the (owner) constructors take the class's own service and logical name, the
// four-argument ones are those the data container makes its objects with.
//
// "The user" below is OzyUser (its ID, office and rights), read at the moment of use.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/CustomData.h"

#include <QDateTime>
#include <QString>

inline const QString HospServiceName = QStringLiteral("OzyService_Hosp");

// Inpatients: "Hosp_Patient", opened by the server's canned queries with the parameters
// "OfficeID" (the user's office), "OpID" (the user), "QueryID", "Value", "BeginDate" and
// "EndDate". Patients are never inserted or deleted here. PatientTypeID 10 marks a patient of the
// national insurance platform, 2 and 6 the smart-audit patients.
class TcdHospPatient : public TOzyData
{
    Q_OBJECT
public:
    TcdHospPatient(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                   const QString& ALogicalName);
    explicit TcdHospPatient(QObject* AOwner);

    // TOzyData's rule, then the record's ward is the user's office (case ignored) and its
    // HospSign below 2; an administrator edits any record the base rule allows.
    bool CanEdit() override;
    bool CanInsert() override;
    bool CanDelete() override;
    // The base rule, then OpID := the user.
    void TableBeforePost(da::TDADataTable* ATable) override;

    QString GetHospID();
    int GetPatientTypeID();

    void OpenQuery(int QueryID, const QString& Value, const QDateTime& BeginDate, const QDateTime& EndDate);
    // QueryID 1: the ward AOfficeID's patients whose stay overlaps the period.
    void OpenByOffice(const QString& AOfficeID, const QDateTime& BeginDate, const QDateTime& EndDate)
    {
        OpenQuery(1, AOfficeID, BeginDate, EndDate);
    }
    // QueryID 2: HospID = the text, or a name that starts with it.
    void OpenByNumber(const QString& AText, const QDateTime& BeginDate, const QDateTime& EndDate)
    {
        OpenQuery(2, AText, BeginDate, EndDate);
    }
    // QueryID 3 / 4: admitted / discharged in the period, narrowed by the text when given. The
    // callers pass the end date + 1.
    void OpenByInDate(const QString& AText, const QDateTime& BeginDate, const QDateTime& EndDate)
    {
        OpenQuery(3, AText, BeginDate, EndDate);
    }
    void OpenByOutDate(const QString& AText, const QDateTime& BeginDate, const QDateTime& EndDate)
    {
        OpenQuery(4, AText, BeginDate, EndDate);
    }
};

// The beds of the user's ward: "Hosp_OfficeBed_My" with the parameter "OfficeID".
class TcdHospMyOfficeBed : public TCustomData
{
    Q_OBJECT
public:
    TcdHospMyOfficeBed(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                       const QString& ALogicalName);
    explicit TcdHospMyOfficeBed(QObject* AOwner);

    // Closes, sets "OfficeID" to the user's office, opens.
    void Open() override;
};

// Outpatient registrations that may be admitted: the procedure table "Pro_Clin_Reg_Filter" of
// "OzyService_Clinic" with the parameters "QueryFlag" (1 by ClinID, 2 the valid registrations
// not yet admitted) and "QueryValue".
class TcdClinRegFilter : public TCustomData
{
    Q_OBJECT
public:
    TcdClinRegFilter(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                     const QString& ALogicalName);
    explicit TcdClinRegFilter(QObject* AOwner);

    // "QueryValue" := AFilterText, then Refresh.
    void DoServerFilter(const QString& AFilterText) override;
    // "QueryFlag" := AFlag and "QueryValue" := '', then Close.
    void SetQueryFlag(int AFlag);
};
