#pragma once
// The doctor orders of an inpatient and their order types. Orders are grouped: the group of an
// order is GroupNum div 10000, and group 99 means an order without group.
//
// "The user" below is OzyUser (its ID, name, office and prescription sign), read at the moment
// of use.

#include "client/OzyClient_Hosp/core/HospData.h"

#include "framework/App_DAModel/CustomData.h"

#include <QDateTime>
#include <QString>

// The order types: "Hosp_AdviceType" (1 long-term, 2 temporary), the master of the orders.
class TcdHospAdviceType : public TCustomData
{
    Q_OBJECT
public:
    TcdHospAdviceType(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName);
    explicit TcdHospAdviceType(QObject* AOwner);
};

// One patient's orders of one type, bound as detail of a TcdHospAdviceType through
// "AdviceTypeID": "Hosp_Advice" for writing orders, "Hosp_AdviceExec" (with the table parameter
// "FeeDate") for executing them.
class TcdHospAdvice : public TCustomData
{
    Q_OBJECT
public:
    static constexpr int NoGroup = 99;

    TcdHospAdvice(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                  const QString& ALogicalName);
    explicit TcdHospAdvice(QObject* AOwner, const QString& ALogicalName = QStringLiteral("Hosp_Advice"));

    // The patient whose orders are queried and whom new orders are for.
    QString HospID;
    // Stopped orders are queried too.
    bool ShowStopped = false;
    // The accounting date sent as the table parameter "FeeDate" (as a date serial).
    QDateTime FeeDate;
    // The master's key at the last query.
    int AdviceTypeID = 0;
    // The quantity unit of the frequency last picked.
    int QuanUnit = 1;

    // GroupNum div 10000.
    static int GroupOf(int AGroupNum) { return AGroupNum / 10000; }
    // The current order's group.
    int CurrentGroup() { return GroupOf(AsInteger(QStringLiteral("GroupNum"))); }

    // On a long-term order (AdviceTypeID 1) with UnitDose above 0 and HUnit other than "盒":
    // Quan := Ceil(Dosage / UnitDose) * QuanUnit, the quotient taken in decimal so that
    // 2.1 / 0.3 is 7, not a hair above it. Runs on every change of Dosage and Frequency while
    // QuanRecalc is on; copying whole orders turns it off so the copied Quan stays.
    void RecalcQuan();
    bool QuanRecalc = true;

    // Hooks RecalcQuan on "Dosage" and "Frequency" as soon as the schema is read.
    void ApplyTableAttributes() override;
    // "Dosage": Dosage := UnitDose * the row's RatioValue. "Frequency": QuanUnit := the row's
    // QuanUnit, then Frequency := the row's Frequency (which recomputes Quan).
    void DoPopupValue(const QString& AFieldName, TCustomData* ADictData, bool& AHandled) override;
    // The base rule, the order not stopped and of the user's office (case ignored).
    bool CanEdit() override;
    // CanEdit and ExecDays 0.
    bool CanDelete() override;
    // Defaults, then HospID, DoctorID/DoctorName, OfficeID/OfficeName from the user,
    // AdviceCategory 1 for a user with a prescription sign, and SeqID from the server's
    // per-patient counter.
    void TableAfterInsert(da::TDADataTable* ATable) override;
    // "请输入项目名称" for FeeID 0; DoctorID := the user and GroupID := GroupNum div 10000 when the
    // table has them; then the base rule, whose before-post event (the order check) sees the
    // stamped record.
    void TableBeforePost(da::TDADataTable* ATable) override;
    // Closes; "FeeDate" when the table has parameters; AdviceTypeID := the master key; opens
    // "HospID='..' and OfficeID='<user office>' and AdviceTypeID=n", plus " and StopSign=0"
    // unless ShowStopped.
    void QueryAfterMasterScroll() override;
    // The where text QueryAfterMasterScroll opens with.
    QString QueryWhereText() const;

    // Stops the current order: StopSign true, StopDate now, SkipAdviceAudit set for the check
    // of this save (and cleared after it whatever the outcome), saved.
    void StopRecord();
    // Group 99: the current order alone. Otherwise every order shown of the current order's
    // group that is not stopped yet, all or nothing: each is stopped and checked locally, then
    // all go to the server in one apply. A refusal leaves no order of the group stopped (the
    // orders are queried again) and raises naming the refused order. The position is kept.
    void StopGroup();
};
