#pragma once
// The ward's plug-in operations with extra actions, each acting on the current patient of the
// host list that collected it last ("PluginContainer"):
// - TOperationHospOfficeChange ("申请转科" on the ward list): command 3 applies for a transfer
//   to a ward chosen in the office dictionary; "接收转科" takes a pending transfer into the
//   user's ward, "转科记录" shows the patient's transfers, "取消转科" withdraws an application.
// - TOperationHospOutCheck ("审核出院" on the admission list): command 3 audits the discharge
//   (HospSign 10); "出院召回" recalls the patient (HospSign 9).
// - TOperationHospInOutQuery ("收费查询" on the admission list): command 3 opens the patient's
//   settlements; "住院费用明细查询" and "住院预收查询" the fee lines and the prepayments.
// A cancelled dictionary or a No ends a step before any server call. A server call that fails
// raises out of the step and the patient's HospSign stays as it was.

#include "framework/App_Common/BaseOperation.h"

#include <QPointer>

class TcdHospOfficeChange;
class TOperationAction;

class TOperationHospOfficeChange : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TOperationHospOfficeChange(const QString& AID, TOperations* AOwner = nullptr);
    ~TOperationHospOfficeChange() override;

    // The transfers' data, made on first use with the change log off.
    TcdHospOfficeChange* ChangeData();

    // Command 3: HospSign 1 in the user's ward; a ward, "确定申请转科吗?" (No by default), the
    // application, "操作成功.", HospSign 2.
    void Apply();
    // "接收转科": a pending transfer into the user's ward is chosen and accepted; the host list
    // queries again. Also on an empty list.
    void Accept();
    // "转科记录": the patient's transfers in the dictionary dialog; nothing follows.
    void ShowRecords();
    // "取消转科": HospSign 2 in the user's ward; "确定取消转科吗?" (Yes by default), the cancel,
    // "操作成功.", HospSign 1.
    void CancelChange();

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override;

private:
    QPointer<TcdHospOfficeChange> m_changeData;
};

class TOperationHospOutCheck : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TOperationHospOutCheck(const QString& AID, TOperations* AOwner = nullptr);

    // Command 3: "确定审核出院?" (Yes by default), HospSign 10, logged.
    void AuditDischarge();
    // "出院召回": "确定召回患者?" (Yes by default), HospSign 9, logged.
    void Recall();

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override;

private:
    void ChangeSign(const QString& AQuestion, int ASign, const QString& ALogText);
};

class TOperationHospInOutQuery : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TOperationHospInOutQuery(const QString& AID, TOperations* AOwner = nullptr);

    // Execute(520, [HospID]) on the operation of that code, for the host's current patient.
    void OpenFor(const QString& ACode);

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override;
};
