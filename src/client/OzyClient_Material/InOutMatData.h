#pragma once
// The materials store's in/out bills: its parameter set over the shared bill classes of the
// pharmacy module (client/OzyClient_Medicine/InOutData.h) and its thin classes. Apart from the
// pharmacy: the type table "Base_MatStockInOutOffice", "MatName", no InMoney, no line hint, and
// the header's ApplyTime and AcceptTime set to the login server date on every post.

#include "client/OzyClient_Medicine/InOutData.h"

// Procedures on OzyMatService.
const TInOutModule& MatInOutModule();

class TcdMatInOutTypeOffice : public TcdInOutTypeOffice
{
    Q_OBJECT
public:
    explicit TcdMatInOutTypeOffice(QObject* AOwner) : TcdInOutTypeOffice(AOwner, MatInOutModule()) {}
};

class TcdMatInOutMaster : public TcdInOutMaster
{
    Q_OBJECT
public:
    TcdMatInOutMaster(QObject* AOwner, const TInOutType* AType)
        : TcdInOutMaster(AOwner, MatInOutModule(), AType)
    {
    }
};

class TcdMatInOutDetail : public TcdInOutDetail
{
    Q_OBJECT
public:
    TcdMatInOutDetail(QObject* AOwner, const TInOutType* AType)
        : TcdInOutDetail(AOwner, MatInOutModule(), AType)
    {
    }
};
