#pragma once
// The doctor orders of a stay (Hosp_Advice) and their execution into fee lines.
//
// An order is written through UpdateData (rule HospAdviceRule) and checked before every post
// by "Pro_Hosp_Advice_Check"; both run CheckOrder, so the check never passes what the write
// refuses. "Pro_Hosp_Advice_Hint" tells the doctor about controlled drugs,
// "Pro_Hosp_Advice_Seq_GetID" numbers a stay's orders and "Pro_Hosp_Advice_ExecuteList" books
// a day's orders as fee lines, all or none (data/HospOrders.def).

#include "core/DataService.h"

#include "platform/rtl/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace ozyserver::hosp::orders {

// What a post or a check would store, as far as the rules look at it.
struct OrderDraft
{
    qint64 AdviceID = 0; // 0: a new order
    QString HospID;
    int AdviceTypeID = 0;
    qint64 FeeID = 0;
    double Quan = 0;
    QDateTime BeginDate;
    QDateTime StopDate;
    int StopSign = 0;
};

// The charge item an order names.
struct OrderItem
{
    qint64 FeeID = 0;
    int FeeSign = 0; // 1 drug, 2 treatment
    QString FeeName;
    QString Specs;
    QString Unit;
    QString StatTypeID;
    rtl::Currency HPrice;
    int DrugClass = 0;
};

// The stored order an update or delete starts from.
struct StoredOrder
{
    qint64 AdviceID = 0;
    QString HospID;
    int AdviceTypeID = 0;
    QString OfficeID;
    int StopSign = 0;
    int ExecDays = 0;
    qint64 FeeID = 0;
};

enum class OrderChange { Insert, Update, Delete };

// Refuses, with the doctor's message, an order that may not be stored: for every change the
// stay on the caller's ward (HospSign 1 or 2); for an update or delete an order of the caller's
// office that is not stopped (StopSign never goes back to 0); a delete only while ExecDays is
// 0; for an insert or update an item (active when it is new to the order), Quan above 0, type 1 or 2, a
// BeginDate and no StopDate before it, and the stay and type of the stored order. Returns the item (empty for
// a delete). `stored` is required for an update or delete.
OrderItem CheckOrder(QSqlDatabase& db, const CallerInfo& caller, OrderChange change, const OrderDraft& draft,
                     const StoredOrder* stored);

// The stored order, locked when lock is true; refused when it does not exist.
StoredOrder ReadStoredOrder(QSqlDatabase& db, qint64 adviceID, bool lock);

// The accounting date of an input sent as a date serial or a date-time; refused when absent.
QDate AccountingDate(const rtl::Variant& value);

// The inpatient pharmacy: the first office of use 402; empty when there is none.
QString InpatientPharmacy(QSqlDatabase& db);

void RegisterOrderRules(DataServices& services);
void RegisterOrderExecution(DataServices& services);

} // namespace ozyserver::hosp::orders

namespace ozyserver::hosp {

void RegisterHospOrders(DataServices& services);

} // namespace ozyserver::hosp
