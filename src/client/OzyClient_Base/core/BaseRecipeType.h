#pragma once
// Recipe types: the two-level catalogue ("RecTypeID" two characters a level) that charge groups
// and agreed prescriptions are filed under. IDs below "20" are prescription types ("11..." the
// herbal ones), "20" and above application-form types. "UseArea" says where a type is used:
// 0 both, 1 outpatient, 2 inpatient.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

// "Base_RecipeType" on OzyService_Base. A calculated, hidden, read-only text field "ParentID"
// ("上级ID", size 8) comes first and holds the ID without its last level. Posting an empty or
// odd-length ID raises "处方类别ID必须按2位一级进行编码", the row kept in edit.
// The filters close the data and open it with their condition as a where clause; the server
// compares the IDs as text.
class TcdBaseRecipeType : public TOzyData
{
    Q_OBJECT
public:
    // On OzyConnection, the module's service and table.
    explicit TcdBaseRecipeType(QObject* AOwner);
    // The container's constructor (the data definition gives the rest).
    TcdBaseRecipeType(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName);

    // "1101" -> "11"; "11" -> ""; an ID shorter than two characters has no parent.
    static QString ParentIDOf(const QString& ARecTypeID);

    // "RecTypeID" >= "20".
    void OpenApplyTypes();
    // ("UseArea" = 0 or "UseArea" = 1) and "RecTypeID" >= "20".
    void OpenClinicApplyTypes();
    // ("UseArea" = 0 or "UseArea" = 2) and "RecTypeID" >= "20".
    void OpenHospApplyTypes();
    // ("UseArea" = 0 or "UseArea" = 1) and "RecTypeID" < "20".
    void OpenClinicRecipeTypes();
    // ("UseArea" = 0 or "UseArea" = 2) and "RecTypeID" < "20".
    void OpenHospRecipeTypes();
    // "RecTypeID" < "20".
    void OpenRecipeTypes();

    // The current row's "RootRecTypeID" is "11".
    bool IsHerbalRecipe();
    // The current row's "RecType" and "RecTypeID"; empty at the end of the table.
    QString RecType();
    QString RecTypeID();

    void ApplyTableAttributes() override;
    void TableBeforePost(da::TDADataTable* ATable) override;
    void TableCalcFields(da::TDADataTable* ATable) override;

private:
    // UseArea 0 or AUseArea (none: no area condition), and RecTypeID against "20".
    void OpenTypes(int AUseArea, TDABinaryOperator AOperator);
};
