#pragma once
// The in/out bills of a stock module (pharmacy or materials), written once and set up by a
// parameter set per module: the business types of the user's office, the bill header and its
// lines with their rights and defaults, and the three bill procedures. The module's own classes
// (TcdMed*, TcdMat*) are thin over these.
//
// "The user" below is OzyUser: its ID, name, office ID and office name.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataService.h"

#include "platform/dataaccess/DADataLink.h"

#include <functional>
#include <memory>

// What differs between the pharmacy and the materials store.
struct TInOutModule
{
    QString Prefix;                 // "Med" / "Mat": table and procedure names
    QString TypeTable;              // the business types of an office, on OzyService_Base
    QString OperationPrefix;        // "MedInOut_" + InOutTypeID
    QString Category;               // "药品管理" / "物资管理"
    QString ItemNameField;          // "FeeName" / "MatName": read-only for the accept office
    bool LineInMoney = false;       // a line's InMoney := InPrice x Quan (where the table has it)
    bool LineHint = false;          // after each posted line the server's hint on it
    bool HeaderStampsDates = false; // ApplyTime and AcceptTime := login server date on every post
    // The service object that runs the bill procedures.
    std::function<TCustomDataService*()> Service;

    QString SubmitProcedure() const { return QStringLiteral("Pro_%1_InOut_Submit").arg(Prefix); }
    QString AcceptProcedure() const { return QStringLiteral("Pro_%1_InOut_Accept").arg(Prefix); }
    QString ReceiveProcedure() const { return QStringLiteral("Pro_%1_InOut_Receive").arg(Prefix); }
    QString HintProcedure() const { return QStringLiteral("Pro_%1_InOutDetail_Hint").arg(Prefix); }
    QString MasterTable(const QString& ASchemaTable) const
    {
        return QStringLiteral("%1_InOut_%2Master").arg(Prefix, ASchemaTable);
    }
    QString DetailTable(const QString& ASchemaTable) const
    {
        return QStringLiteral("%1_InOut_%2Detail").arg(Prefix, ASchemaTable);
    }
};

// The pharmacy's parameter set (procedures on OzyMedService).
const TInOutModule& MedInOutModule();

// One business type row of the user's office, as an operation carries it.
struct TInOutType
{
    QString InOutTypeID;
    QString InOutName;
    int InOutSign = 0;
    QString AcceptOfficeID;
    QString AcceptOfficeName;
    QString SchemaTable;
    QString Access;
    QString OrderNum;
    QString ImageName;

    // An apply type names the office that accepts its bills.
    bool IsApplyType() const { return !AcceptOfficeID.isEmpty(); }
    // The user's office is the accept office (ignoring case); false without a user.
    bool IsAcceptOffice() const;
    // "<Category>,申请单" for an apply type, else "<Category>,出入库".
    QString OperationCategory(const TInOutModule& AModule) const;
};

// The business types of an office: a data on the module's type table, opened with its table
// parameter "OfficeID".
class TcdInOutTypeOffice : public TCustomData
{
    Q_OBJECT
public:
    TcdInOutTypeOffice(QObject* AOwner, const TInOutModule& AModule);
    // Opens the types of AOfficeID, in the server's order.
    void OpenOffice(const QString& AOfficeID);
    // The current row.
    TInOutType CurrentType();
};

// The types of the user's office, in the server's order: logs "正在加载出入库业务操作..." (debug,
// code 0), reads them through a type data of the module and frees it. An error of the server
// passes through.
QList<TInOutType> ReadInOutTypes(const TInOutModule& AModule, TcdInOutTypeOffice* AData);

// The bill header of one type: "<Prefix>_InOut_<SchemaTable>Master" on OzyService_Medicine.
// AType belongs to the operation and outlives the data.
class TcdInOutMaster : public TCustomData
{
    Q_OBJECT
public:
    TcdInOutMaster(QObject* AOwner, const TInOutModule& AModule, const TInOutType* AType);

    const TInOutModule& Module() const { return *m_module; }
    const TInOutType* InOutType() const { return m_type; }

    // Base defaults, then state 0, the type's fields and the user as applicant.
    void TableAfterInsert(da::TDADataTable* ATable) override;
    // Base, then (materials) ApplyTime and AcceptTime := the user's login server date.
    void TableBeforePost(da::TDADataTable* ATable) override;
    // Only the applicant, only in state 0.
    bool CanEdit() override;
    bool CanDelete() override;
    // Never the accept office.
    bool CanInsert() override;

    // Bills of the type with AcceptTime in [ABegin, AEnd + 1 day): all addressed to the user's
    // office when it is the accept office of an apply type, else those of the user's office.
    void QueryByPeriod(const QDateTime& ABeginDate, const QDateTime& AEndDate);
    // Whether the current row is a bill (the table is open and not at its end).
    bool HasCurrent();
    // The current bill's InOutState; 0 without one.
    int CurrentState();

private:
    const TInOutModule* m_module;
    const TInOutType* m_type;
};

// The lines of a bill of one type: "<Prefix>_InOut_<SchemaTable>Detail", bound to the header
// through "InOutID" by the view.
class TcdInOutDetail : public TCustomData
{
    Q_OBJECT
public:
    TcdInOutDetail(QObject* AOwner, const TInOutModule& AModule, const TInOutType* AType);
    ~TcdInOutDetail() override;

    const TInOutModule& Module() const { return *m_module; }
    const TInOutType* InOutType() const { return m_type; }

    // Apply types: the accept office may not edit PlanQuan and the item name, any other office
    // may not edit Quan; a change of PlanQuan runs PlanQuanChanged.
    void ApplyFieldAttributes(da::TDAField* AField) override;
    // Quan := PlanQuan on the current line.
    void PlanQuanChanged(da::TDAField* AField);

    // Only with a header in state 0 whose applicant is the user.
    bool CanInsert() override;
    bool CanDelete() override;
    // The applicant in state 0, or the accept office in state 1.
    bool CanEdit() override;
    // The lines of the master's current bill.
    void Open() override;
    // A lines table with parameters gets InOutID, OfficeID and OpID; otherwise the base way.
    void QueryAfterMasterScroll() override;
    // SumPrice := Price x Quan, and with the module's InMoney InMoney := InPrice x Quan.
    void TableBeforePost(da::TDADataTable* ATable) override;
    // With the module's hint: the server's hint on the posted line, shown through OnHint and
    // logged as information with the hint's flag as code.
    void TableAfterPost(da::TDADataTable* ATable) override;

    // Shows a hint text to the user (the view sets a warning box); nothing when unset.
    std::function<void(const QString&)> OnHint;

private:
    // Fires PlanQuanChanged when a write into the edited line changed PlanQuan (the table
    // reports record changes, not which field changed).
    class TPlanQuanWatch : public da::TDADataLink
    {
    public:
        explicit TPlanQuanWatch(TcdInOutDetail* AOwner) : m_owner(AOwner) {}
        void DataEvent(da::TDataEvent AEvent, int) override;

    private:
        TcdInOutDetail* m_owner;
        rtl::Variant m_seen;
        bool m_running = false;
    };

    TcdInOutMaster* Header() const;

    const TInOutModule* m_module;
    const TInOutType* m_type;
    std::unique_ptr<TPlanQuanWatch> m_planQuanWatch;
};

// Price x quantity as currency, rounded half away from zero at the fourth decimal.
rtl::Currency InOutLineMoney(rtl::Currency APrice, double AQuan);

// The three steps' procedures on AService with the user's ID and office. Submit and receive
// give the procedure's "NewState". A failing procedure raises its server error.
int InOutSubmitOn(TCustomDataService* AService, const TInOutModule& AModule, const QString& AInOutID);
void InOutAcceptOn(TCustomDataService* AService, const TInOutModule& AModule, const QString& AInOutID);
int InOutReceiveOn(TCustomDataService* AService, const TInOutModule& AModule, const QString& AInOutID);

// The server's hint on a line: flag and text ("" when there is nothing to say).
struct TInOutHint
{
    int HintFlag = 0;
    QString HintText;
};
TInOutHint InOutDetailHintOn(TCustomDataService* AService, const TInOutModule& AModule, qint64 ADetailID);

// The pharmacy's classes.
class TcdMedInOutTypeOffice : public TcdInOutTypeOffice
{
    Q_OBJECT
public:
    explicit TcdMedInOutTypeOffice(QObject* AOwner) : TcdInOutTypeOffice(AOwner, MedInOutModule()) {}
};

class TcdMedInOutMaster : public TcdInOutMaster
{
    Q_OBJECT
public:
    TcdMedInOutMaster(QObject* AOwner, const TInOutType* AType)
        : TcdInOutMaster(AOwner, MedInOutModule(), AType)
    {
    }
};

class TcdMedInOutDetail : public TcdInOutDetail
{
    Q_OBJECT
public:
    TcdMedInOutDetail(QObject* AOwner, const TInOutType* AType)
        : TcdInOutDetail(AOwner, MedInOutModule(), AType)
    {
    }
};
