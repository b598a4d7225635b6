#pragma once
// The in/out bill operations and views of a stock module, written once for the pharmacy and the
// materials store (see InOutData.h): one operation per business type of the user's office, and
// its view, a bill list over the bill's lines with the submit, accept and receive steps.

#include "client/OzyClient_Medicine/InOutData.h"

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

#include <functional>

class TcvInOutMaster;
class TcvInOutDetail;

// The operation of one business type; its fields are copied from the type row.
class TInOutOperation : public TViewOperation
{
    Q_OBJECT
public:
    TInOutOperation(const QString& AID, const TInOutModule& AModule);

    const TInOutModule& Module() const { return *m_module; }
    const TInOutType& InOutType() const { return m_type; }
    // Copies the type row: the operation's fields, access, order, image, caption and category.
    void SetInOutType(const TInOutType& AType);

    QString InOutTypeID() const { return m_type.InOutTypeID; }
    QString InOutName() const { return m_type.InOutName; }
    int InOutSign() const { return m_type.InOutSign; }
    QString AcceptOfficeID() const { return m_type.AcceptOfficeID; }
    QString AcceptOfficeName() const { return m_type.AcceptOfficeName; }
    QString SchemaTable() const { return m_type.SchemaTable; }
    bool IsApplyType() const { return m_type.IsApplyType(); }
    bool IsAcceptOffice() const { return m_type.IsAcceptOffice(); }

private:
    const TInOutModule* m_module;
    TInOutType m_type;
};

// Makes an operation of the module with the given ID (in AppCore's registry).
using TInOutOperationFactory = std::function<TInOutOperation*(const QString& AID)>;

// One operation per type, ID = the module's prefix + InOutTypeID, in the given order.
void MakeInOutOperations(const TInOutModule& AModule, const QList<TInOutType>& ATypes,
                         const TInOutOperationFactory& AFactory);

// The bill list of one type.
class TcvInOutMaster : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvInOutMaster(QObject* AOwner = nullptr);

    // Keeps the operation, sets the captions and the actions for its kind of type, and makes the
    // header data the view's data.
    virtual void SetInOutOperation(TInOutOperation* AOperation);
    TInOutOperation* InOutOperation() const { return m_operation; }
    TcdInOutMaster* HeaderData() const { return m_headerData; }
    // The lines the steps save first.
    void SetLinesData(TcdInOutDetail* AData) { m_linesData = AData; }
    TcdInOutDetail* LinesData() const { return m_linesData; }

    // The bills of the view's period.
    void DataQuery() override;

    TAction* SubmitAction() const { return m_submitAction; }
    TAction* AcceptAction() const { return m_acceptAction; }
    TAction* ReceiveAction() const { return m_receiveAction; }
    bool SubmitEnabled();
    bool AcceptEnabled();
    bool ReceiveEnabled();

    // The three steps: each asks first; a failing procedure raises and leaves the bill's state.
    void DoSubmit();
    void DoAccept();
    void DoReceive();

protected:
    void BuildView() override;
    void BuildActions() override;
    virtual TcdInOutMaster* CreateHeaderData(TInOutOperation* AOperation);

private:
    QString CurrentInOutID();
    // The header shows the state a procedure returned, then the row as the server holds it.
    void MirrorState(const QStringList& AFields, const rtl::VariantArray& AValues);

    QPointer<TInOutOperation> m_operation;
    QPointer<TcdInOutMaster> m_headerData;
    QPointer<TcdInOutDetail> m_linesData;
    TAction* m_submitAction = nullptr;
    TAction* m_acceptAction = nullptr;
    TAction* m_receiveAction = nullptr;
};

// The lines of the current bill.
class TcvInOutDetail : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvInOutDetail(QObject* AOwner = nullptr);

    // Makes the lines data of the operation the view's data; its hints show as warnings.
    virtual void SetInOutOperation(TInOutOperation* AOperation);
    TcdInOutDetail* LinesData() const { return m_linesData; }

protected:
    void BuildView() override;
    void BuildActions() override;
    virtual TcdInOutDetail* CreateLinesData(TInOutOperation* AOperation);

private:
    QPointer<TcdInOutDetail> m_linesData;
};

// The view of one type's operation: the bill list above the lines of its current bill.
class TcvInOutView : public TBaseLayoutView
{
    Q_OBJECT
public:
    explicit TcvInOutView(QObject* AOwner = nullptr);

    // Base, then both views get the operation, the lines follow the list's current bill on
    // "InOutID" and the list keeps the lines.
    void SetOperation(TBaseOperation* AOperation) override;

    TcvInOutMaster* MasterView() const { return m_masterView; }
    TcvInOutDetail* DetailView() const { return m_detailView; }

protected:
    void BuildView() override;
    virtual TcvInOutMaster* CreateMasterView();
    virtual TcvInOutDetail* CreateDetailView();

private:
    QPointer<TcvInOutMaster> m_masterView;
    QPointer<TcvInOutDetail> m_detailView;
};

// The pharmacy's classes.
class TMedInOutOperation : public TInOutOperation
{
    Q_OBJECT
public:
    explicit TMedInOutOperation(const QString& AID) : TInOutOperation(AID, MedInOutModule()) {}
    TBaseViewClass GetViewClass() override;
};

class TcvMedInOutMaster : public TcvInOutMaster
{
    Q_OBJECT
public:
    using TcvInOutMaster::TcvInOutMaster;

protected:
    TcdInOutMaster* CreateHeaderData(TInOutOperation* AOperation) override;
};

class TcvMedInOutDetail : public TcvInOutDetail
{
    Q_OBJECT
public:
    using TcvInOutDetail::TcvInOutDetail;

protected:
    TcdInOutDetail* CreateLinesData(TInOutOperation* AOperation) override;
};

class TcvMedInOutView : public TcvInOutView
{
    Q_OBJECT
public:
    using TcvInOutView::TcvInOutView;

protected:
    TcvInOutMaster* CreateMasterView() override;
    TcvInOutDetail* CreateDetailView() override;
};

// The pharmacy's in/out operations of the user's office; the organizer calls it once at
// asBeginning, after the office choice and before the access step.
void LoadMedInOutOperations();
