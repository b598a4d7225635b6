#pragma once
// The data classes of application forms and surgery applications, over OzyConnection on
// "OzyService_Hosp". The (owner) constructors take the class's own logical name, the
// four-argument ones are those the data container makes its objects with. "The user" is OzyUser,
// read at the moment of use.

#include "framework/App_DAModel/CustomData.h"

#include <QString>

// The fee lines of application forms ("Hosp_FeeDetail": HospID, SeqID, ...). The change log is
// off: the lines are read, and what the client marks on them stays on the client.
class TcdHospFeeDetail : public TCustomData
{
    Q_OBJECT
public:
    TcdHospFeeDetail(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                     const QString& ALogicalName);
    explicit TcdHospFeeDetail(QObject* AOwner);

protected:
    void ApplyTableAttributes() override;
};

// Surgery applications ("Hosp_Operation"). Only the applicant (ApplyOpID) edits or deletes one;
// a new one is stamped with the user as doctor and applicant, the user's office and today; an
// edit stamps the user and office as applicant again. Stamps go only into fields the table has.
class TcdHospOperation : public TCustomData
{
    Q_OBJECT
public:
    TcdHospOperation(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                     const QString& ALogicalName);
    explicit TcdHospOperation(QObject* AOwner);

    // The base rule and ApplyOpID equal to the user (case ignored).
    bool CanEdit() override;
    bool CanDelete() override;

protected:
    // The applying office's name is the server's (read from the office): shown, never sent.
    void ApplyTableAttributes() override;
    // DoctorID, DoctorName, ApplyOfficeID, ApplyOfficeName, ApplyOpID, ApplyTime (today).
    void TableAfterInsert(da::TDADataTable* ATable) override;
    // ApplyOpID and ApplyOfficeID.
    void TableAfterEdit(da::TDADataTable* ATable) override;

private:
    bool IsApplicant();
    void Stamp(const QString& AFieldName, const rtl::Variant& AValue);
};
