#pragma once
// The agreed prescriptions: masters filed under a recipe type and their drug lines, each kept
// with a use mode (0 maintenance, 1 outpatient, 2 inpatient) that chooses which prescriptions a
// user sees and which price the server gives a line.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

// Masters ("Base_RecipeGroupMaster"), bound to the recipe types by "RecTypeID". For a user of a
// clinic or ward office a new master takes the user's office, and posting one of another
// office (a shared one included) raises "科室不允许修改", the row kept in edit.
class TcdBaseRecipeGroupMaster : public TOzyData
{
    Q_OBJECT
public:
    TcdBaseRecipeGroupMaster(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                             const QString& ALogicalName);
    explicit TcdBaseRecipeGroupMaster(QObject* AOwner);

    int UseMode() const { return m_useMode; }
    void SetUseMode(int AValue) { m_useMode = AValue; }

    // Whether a user of this office keeps only the prescriptions of the office and the shared
    // ones: mode 1 for a recipe type below "13" (text order), mode 2 always, mode 0 for a
    // clinic or ward user. AMasterKey is the recipe type's ID, "0" when there is none.
    static bool OpensOwnOffice(int AUseMode, const QString& AMasterKey, bool AClinicOrWardUser);
    // "(OfficeID='<office>' or OfficeID='') and RecTypeID='<key>'".
    static QString OwnOfficeWhereText(const QString& AOfficeID, const QString& AMasterKey);

    void QueryAfterMasterScroll() override;
    void TableAfterInsert(da::TDADataTable* ATable) override;
    void TableBeforePost(da::TDADataTable* ATable) override;

private:
    int m_useMode = 0;
};

// Lines ("Base_RecipeGroupDetail"), bound to a master by "GroupID", ordered by "SeqID". A new
// line takes the largest "SeqID" of the loaded lines + 1; a herbal line (the master's type
// begins with "11") is posted with "Quan" = "ZYQuan" x the master's "Quan" (doses). "SumPrice"
// is calculated: "Price" x "Quan", four decimals. The use mode is sent as the parameter
// "UseMode", so the server gives the matching price.
class TcdBaseRecipeGroupDetail : public TOzyData
{
    Q_OBJECT
public:
    TcdBaseRecipeGroupDetail(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                             const QString& ALogicalName);
    explicit TcdBaseRecipeGroupDetail(QObject* AOwner);

    int UseMode() const { return m_useMode; }
    void SetUseMode(int AValue);
    // The largest "SeqID" of the loaded lines; 0 when there are none.
    int MaxSeqID();
    // Swaps the "SeqID" of the current line and its neighbour (ADirection -1 the previous, +1
    // the next) in one batch the server writes whole or not at all, then makes the moved line
    // current again by its key. A refused batch leaves both numbers as they were and raises
    // the server's message.
    void MoveLine(int ADirection);

    void ApplyTableAttributes() override;
    void TableAfterInsert(da::TDADataTable* ATable) override;
    void TableBeforePost(da::TDADataTable* ATable) override;
    void TableCalcFields(da::TDADataTable* ATable) override;

private:
    int m_useMode = 0;
};
