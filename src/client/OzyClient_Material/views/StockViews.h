/*
 * Each view passes the materials stock parameter set to its pharmacy base. The stock and
 * stocktaking views also pass the materials data class for their data, while the two carry-over
 * views pass none.
 */
#pragma once
// The materials store's stock views: the pharmacy's over the materials' parameter set (no
// carry-over batches).

#include "client/OzyClient_Material/StockData.h"
#include "client/OzyClient_Medicine/views/StockViews.h"

class TcvMatStock : public TcvStock
{
    Q_OBJECT
public:
    explicit TcvMatStock(QObject* AOwner = nullptr)
        : TcvStock(AOwner, MatStockModule(), TCustomData::ClassOf<TcdMatStock>())
    {
    }
};

class TcvMatCheckMaster : public TcvCheckMaster
{
    Q_OBJECT
public:
    explicit TcvMatCheckMaster(QObject* AOwner = nullptr) : TcvCheckMaster(AOwner, MatStockModule()) {}
};

class TcvMatCheckDetail : public TcvCheckDetail
{
    Q_OBJECT
public:
    // Unlike the other views, it also passes its base a fixed logical name "CheckDetail" and a
    // flag set to true.
    explicit TcvMatCheckDetail(QObject* AOwner = nullptr)
        : TcvCheckDetail(AOwner, MatStockModule(), QStringLiteral("CheckDetail"), true)
    {
    }
};

class TcvMatInvenMaster : public TcvInvenMaster
{
    Q_OBJECT
public:
    explicit TcvMatInvenMaster(QObject* AOwner = nullptr)
        : TcvInvenMaster(AOwner, MatStockModule(), TCustomData::ClassOf<TcdMatInvenMaster>())
    {
    }
};

class TcvMatInvenDetail : public TcvInvenDetail
{
    Q_OBJECT
public:
    explicit TcvMatInvenDetail(QObject* AOwner = nullptr)
        : TcvInvenDetail(AOwner, MatStockModule(), TCustomData::ClassOf<TcdMatInvenDetail>())
    {
    }
};
