#pragma once
// The stock views of the pharmacy and of the materials store, one implementation over a
// module's parameter set: the office's stock with its carry-over, the carry-over list with
// its lines and batches, and the stocktaking bills with their lines. The list views open
// their detail views through the module's operations with command 3 and the key; a detail
// view keeps that key, loads its rows and asks the main view to show it.

#include "client/OzyClient_Medicine/StockData.h"

#include "framework/App_Common/views/BaseViewClass.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <initializer_list>

class TAction;

// The office's stock; its plug-in flag takes the operations flagged 0x100000 as commands.
class TcvStock : public TTableGridDataView
{
    Q_OBJECT
public:
    TcvStock(QObject* AOwner, const TStockModule& AModule, TCustomDataClass ADataClass);
    const TStockModule& Module() const { return m_module; }
    int GetPluginFlag() override { return 0x100000; }
    void DataQuery() override;
    // "结转库存": asked first (No is the default), then logged, run and shown again.
    void StockSnap();
    TAction* SnapAction() const { return m_snapAction; }

protected:
    void DoInitView() override;
    void BuildActions() override;

private:
    const TStockModule& m_module;
    TCustomDataClass m_dataClass;
    TAction* m_snapAction = nullptr;
};

// The office's carry-overs in the period (its whole end day included).
class TcvCheckMaster : public TTableGridDataView
{
    Q_OBJECT
public:
    TcvCheckMaster(QObject* AOwner, const TStockModule& AModule);
    void DataQuery() override;
    // The current carry-over's lines (also the double click) and, where the module keeps
    // them, its batches.
    void OpenLines();
    void OpenBatches();
    TAction* LinesAction() const { return m_linesAction; }
    TAction* BatchesAction() const { return m_batchesAction; }

protected:
    void DoInitView() override;
    void BuildActions() override;

private:
    void OpenDetail(const QString& AOperationID);

    const TStockModule& m_module;
    TAction* m_linesAction = nullptr;
    TAction* m_batchesAction = nullptr;
};

// The rows of one carry-over ("CheckDetail" or "CheckBatch"), kept from command 3.
class TcvCheckDetail : public TTableGridDataView
{
    Q_OBJECT
public:
    TcvCheckDetail(QObject* AOwner, const TStockModule& AModule, const QString& ATableName, bool AEditing);
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    void DataQuery() override;
    int CheckID() const { return m_checkID; }

protected:
    void DoInitView() override;

private:
    const TStockModule& m_module;
    QString m_tableName;
    bool m_editingShown;
    int m_checkID = 0;
};

// The office's stocktaking bills in the period; only their operator (ID compared exactly)
// opens the lines and confirms.
class TcvInvenMaster : public TTableGridDataView
{
    Q_OBJECT
public:
    TcvInvenMaster(QObject* AOwner, const TStockModule& AModule, TCustomDataClass ADataClass);
    void DataQuery() override;
    // Idle while "库存盘点明细" is disabled for the current row.
    void OpenLines();
    // "盘点单确认": asked first (No is the default); the server's failure ends it.
    void ConfirmInventory();
    TAction* LinesAction() const { return m_linesAction; }
    TAction* ConfirmAction() const { return m_confirmAction; }

protected:
    void DoInitView() override;
    void BuildActions() override;

private:
    bool IsOwnBill();

    const TStockModule& m_module;
    TCustomDataClass m_dataClass;
    TAction* m_linesAction = nullptr;
    TAction* m_confirmAction = nullptr;
};

// The lines of one stocktaking bill, kept from command 3; new lines take that bill.
class TcvInvenDetail : public TTableGridDataView
{
    Q_OBJECT
public:
    TcvInvenDetail(QObject* AOwner, const TStockModule& AModule, TCustomDataClass ADataClass);
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    void DataQuery() override;
    // Every stocked item of the office not on the bill yet, then the lines again.
    void ImportItems();
    int InventoryID() const { return m_inventoryID; }
    TAction* ImportAction() const { return m_importItemsAction; }

protected:
    void DoInitView() override;
    void BuildActions() override;

private:
    const TStockModule& m_module;
    TCustomDataClass m_dataClass;
    TAction* m_importItemsAction = nullptr;
    int m_inventoryID = 0;
};

// One row of a module's operation table.
struct TStockOperationRow
{
    const char* ID;
    const char* Caption;
    const char* Image;
    const char* Order;
    TBaseViewClass ViewClass;
    int Flag;
};

// Makes the view operations of the rows in AppCore's registry, with the module's category
// and access code.
void AddStockOperations(const TStockModule& AModule, std::initializer_list<TStockOperationRow> ARows);

// The pharmacy's classes.
class TcvMedStock : public TcvStock
{
    Q_OBJECT
public:
    explicit TcvMedStock(QObject* AOwner = nullptr)
        : TcvStock(AOwner, MedStockModule(), TCustomData::ClassOf<TcdMedStock>())
    {
    }
};

class TcvMedCheckMaster : public TcvCheckMaster
{
    Q_OBJECT
public:
    explicit TcvMedCheckMaster(QObject* AOwner = nullptr) : TcvCheckMaster(AOwner, MedStockModule()) {}
};

class TcvMedCheckDetail : public TcvCheckDetail
{
    Q_OBJECT
public:
    explicit TcvMedCheckDetail(QObject* AOwner = nullptr)
        : TcvCheckDetail(AOwner, MedStockModule(), QStringLiteral("CheckDetail"), true)
    {
    }
};

class TcvMedCheckBatch : public TcvCheckDetail
{
    Q_OBJECT
public:
    explicit TcvMedCheckBatch(QObject* AOwner = nullptr)
        : TcvCheckDetail(AOwner, MedStockModule(), QStringLiteral("CheckBatch"), false)
    {
    }
};

class TcvMedInvenMaster : public TcvInvenMaster
{
    Q_OBJECT
public:
    explicit TcvMedInvenMaster(QObject* AOwner = nullptr)
        : TcvInvenMaster(AOwner, MedStockModule(), TCustomData::ClassOf<TcdMedInvenMaster>())
    {
    }
};

class TcvMedInvenDetail : public TcvInvenDetail
{
    Q_OBJECT
public:
    explicit TcvMedInvenDetail(QObject* AOwner = nullptr)
        : TcvInvenDetail(AOwner, MedStockModule(), TCustomData::ClassOf<TcdMedInvenDetail>())
    {
    }
};
