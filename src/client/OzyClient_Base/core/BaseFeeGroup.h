#pragma once
// Charge groups (application forms): a named set of examination or test items with quantities,
// filed under an application-form recipe type. Only administrators and the office that carries
// out the recipe type ("ExecOfficeID") keep a type's groups; the server checks the same.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

// "Base_FeeGroupMaster" on OzyService_Base; bound as detail to the recipe types by "RecTypeID".
// Saves pending changes when closed or freed.
class TcdBaseFeeGroupMaster : public TOzyData
{
    Q_OBJECT
public:
    // On OzyConnection, the module's service and table.
    explicit TcdBaseFeeGroupMaster(QObject* AOwner);

    // The current group's "GroupID"; 0 at the end of the table.
    int GroupID();

    // Whether the user keeps the groups of the current recipe type (the master data's row):
    // administrators always, others when it is carried out by their office. False without a
    // user, without a master or with the master at its end.
    bool HasOfficeRight();
    // The table's access code and the office right: what the group's lines ask for.
    bool HasWriteRight();

    bool CanEdit() override;
    bool CanInsert() override;
    bool CanDelete() override;
};

// "Base_FeeGroupDetail" on OzyService_Base; bound as detail to the groups by "GroupID". The
// server numbers "DetailID" and takes "Price" from the item. A calculated currency field
// "SumPrice" ("金额") = "Price" x "Quan", rounded to four decimals, follows "Quan".
// Saves pending changes when closed or freed.
class TcdBaseFeeGroupDetail : public TCustomData
{
    Q_OBJECT
public:
    explicit TcdBaseFeeGroupDetail(QObject* AOwner);

    // "DetailID" of the rows whose "SelectFlag" is 1, in table order, joined by ","; the
    // cursor stays where it was.
    QString SelectedDetailIDs();

    // The inherited rights and the write right of the master group; none without a master.
    bool CanEdit() override;
    bool CanInsert() override;
    bool CanDelete() override;

    void ApplyTableAttributes() override;
    void TableCalcFields(da::TDADataTable* ATable) override;

private:
    bool MasterAllows();
};
