#pragma once
// The materials store's stock, carry-over and stocktaking data: the pharmacy's implementation
// over the materials' parameter set ("Mat_" tables, items by MatID, stock opened by office).

#include "client/OzyClient_Medicine/StockData.h"

// The materials' parameter set (carry-over on OzyMatService).
const TStockModule& MatStockModule();

class TcdMatStock : public TcdStock
{
    Q_OBJECT
public:
    TcdMatStock(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                const QString& ALogicalName)
        : TcdStock(AOwner, ADataConnection, AServiceName, ALogicalName, MatStockModule())
    {
    }
};

class TcdMatInvenMaster : public TcdInvenMaster
{
    Q_OBJECT
public:
    TcdMatInvenMaster(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName)
        : TcdInvenMaster(AOwner, ADataConnection, AServiceName, ALogicalName, MatStockModule())
    {
    }
};

class TcdMatInvenDetail : public TcdInvenDetail
{
    Q_OBJECT
public:
    TcdMatInvenDetail(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName)
        : TcdInvenDetail(AOwner, ADataConnection, AServiceName, ALogicalName, MatStockModule())
    {
    }
};
