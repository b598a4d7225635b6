#pragma once
// Stock, carry-over and stocktaking of the pharmacy and of the materials store: one
// implementation over a parameter set per module. A module names its tables
// "<Prefix>_Stock", "<Prefix>_CheckMaster" ..., its procedures "Pro_<Prefix>_...", keys its
// items by ItemField and runs its carry-over on its own data service; the stocktaking
// procedures of both modules run on OzyMedService (one server service).

#include "framework/App_DAModel/CustomData.h"

#include "platform/dataaccess/DADataLink.h"

#include <QString>

#include <functional>

class TCustomDataService;

struct TStockModule
{
    QString Prefix;    // "Med" or "Mat"
    QString ItemField; // "FeeID" or "MatID"
    QString Category;  // the operations' category
    QString Access;    // the operations' access code
    // The stock view opens by the table parameters (QueryFlag 1, the office in QueryValue);
    // otherwise by a where text on OfficeID.
    bool StockByParam = true;
    QString SnapQuestion, SnapStartLog, SnapDoneLog;
    QString ImportCaption;               // the stocktaking lines' import action
    QString CheckDetailID, CheckBatchID; // operations opened by the carry-over list (batch: none when empty)
    QString InvenDetailID;               // operation opened by the stocktaking list
    std::function<TCustomDataService*()> CarryOverService; // runs "Pro_<Prefix>_Stock_Snap"

    QString Table(const QString& AName) const { return Prefix + QLatin1Char('_') + AName; }
    QString Procedure(const QString& AName) const
    {
        return QStringLiteral("Pro_") + Prefix + QLatin1Char('_') + AName;
    }
};

// The pharmacy's parameter set (carry-over on OzyMedService).
const TStockModule& MedStockModule();

// "Pro_<Prefix>_Stock_Snap" on AService with CheckID 0, the user's ID and office and AParam;
// the CheckID the server answers. Raises the server's error (and "没有登录" without a user).
int RunStockSnap(TCustomDataService* AService, const TStockModule& AModule, const QString& AParam);

// The stocktaking procedures, on OzyMedService (raises "药品服务没有创建" without one).
// The book quantity of the item in the user's office.
double StockInventoryBookQuan(const TStockModule& AModule, int AItemID);
// Adds the office's stocked items that the bill does not list yet.
void StockInventoryInsertAll(const TStockModule& AModule, int AInventoryID);
// Confirms the bill: the counted quantities become the stock.
void StockInventoryUpdateStock(const TStockModule& AModule, int AInventoryID);

// The user's office; every post sets OfficeID to it. Quantities and money are the server's:
// a new row leaves its read-only fields empty rather than sending zeros the server refuses.
class TcdStock : public TCustomData
{
    Q_OBJECT
public:
    TcdStock(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
             const QString& ALogicalName, const TStockModule& AModule);
    const TStockModule& Module() const { return m_module; }
    void TableBeforePost(da::TDADataTable* ATable) override;

private:
    const TStockModule& m_module;
};

// A stocktaking bill: new ones in state 0 for the user and office; edited and deleted only by
// its operator (ID compared ignoring case) while in state 0.
class TcdInvenMaster : public TCustomData
{
    Q_OBJECT
public:
    TcdInvenMaster(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                   const QString& ALogicalName, const TStockModule& AModule);
    const TStockModule& Module() const { return m_module; }
    void TableAfterInsert(da::TDADataTable* ATable) override;
    bool CanEdit() override;
    bool CanDelete() override;

private:
    bool IsOwnOpenBill();
    const TStockModule& m_module;
};

// A stocktaking line: setting its item (above 0) in the edited record fetches the item's book
// quantity into StockQuan at once; 0 or below fetches nothing.
class TcdInvenDetail : public TCustomData, private da::TDADataLink
{
    Q_OBJECT
public:
    TcdInvenDetail(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                   const QString& ALogicalName, const TStockModule& AModule);
    ~TcdInvenDetail() override;
    const TStockModule& Module() const { return m_module; }
    void ApplyFieldAttributes(da::TDAField* AField) override;

protected:
    // Runs when the item of the edited record takes a new value.
    virtual void ItemChanged(da::TDAField* AField);

private:
    // The table tells of every value set; the item's is told apart by its last seen value.
    void DataEvent(da::TDataEvent AEvent, int APosition) override;

    const TStockModule& m_module;
    da::TDAField* m_itemField = nullptr;
    rtl::Variant m_seenItem;
};

class TcdMedStock : public TcdStock
{
    Q_OBJECT
public:
    TcdMedStock(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                const QString& ALogicalName)
        : TcdStock(AOwner, ADataConnection, AServiceName, ALogicalName, MedStockModule())
    {
    }
};

class TcdMedInvenMaster : public TcdInvenMaster
{
    Q_OBJECT
public:
    TcdMedInvenMaster(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName)
        : TcdInvenMaster(AOwner, ADataConnection, AServiceName, ALogicalName, MedStockModule())
    {
    }
};

class TcdMedInvenDetail : public TcdInvenDetail
{
    Q_OBJECT
public:
    TcdMedInvenDetail(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName)
        : TcdInvenDetail(AOwner, ADataConnection, AServiceName, ALogicalName, MedStockModule())
    {
    }
};
