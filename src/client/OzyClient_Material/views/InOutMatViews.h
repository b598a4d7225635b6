#pragma once
// The materials store's in/out operations and views: thin over the shared bill views of the
// pharmacy module (client/OzyClient_Medicine/views/InOutViews.h).

#include "client/OzyClient_Material/InOutMatData.h"
#include "client/OzyClient_Medicine/views/InOutViews.h"

class TMatInOutOperation : public TInOutOperation
{
    Q_OBJECT
public:
    explicit TMatInOutOperation(const QString& AID) : TInOutOperation(AID, MatInOutModule()) {}
    TBaseViewClass GetViewClass() override;
};

class TcvMatInOutMaster : public TcvInOutMaster
{
    Q_OBJECT
public:
    using TcvInOutMaster::TcvInOutMaster;

protected:
    TcdInOutMaster* CreateHeaderData(TInOutOperation* AOperation) override;
};

class TcvMatInOutDetail : public TcvInOutDetail
{
    Q_OBJECT
public:
    using TcvInOutDetail::TcvInOutDetail;

protected:
    TcdInOutDetail* CreateLinesData(TInOutOperation* AOperation) override;
};

class TcvMatInOutView : public TcvInOutView
{
    Q_OBJECT
public:
    using TcvInOutView::TcvInOutView;

protected:
    TcvInOutMaster* CreateMasterView() override;
    TcvInOutDetail* CreateDetailView() override;
};

// The materials store's in/out operations of the user's office; the organizer calls it once
// at asBeginning, after the office choice and before the access step.
void LoadMatInOutOperations();
