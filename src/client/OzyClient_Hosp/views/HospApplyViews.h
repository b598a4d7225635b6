#pragma once
// Application forms and surgery applications of the ward.
//
// TOperationHospApply ("开申请单", a command of the ward list): the inpatient charge-group
// picker; every group the doctor picks becomes an application form of the list's current patient
// (a check, the smart audit of the form's lines, the form, then the order sequence numbers of its
// lines). When the picker closes, the forms added in that run are printed together once.
//
// TcvHospApplyView ("hosp_apply_query"): the forms of a period (every office with access code
// "5050", otherwise those applied by or executed in the user's office) or of one inpatient
// number, over their fee lines; "执行" and "取消" execute or cancel the current form.
//
// TcvHospOperation ("手术申请", a command of the ward list): the current patient's surgery
// applications, shown modally; only the applicant edits one, and only until it is submitted
// ("提交申请", OperationSign 1).
//
// Every server refusal raises out of the step that met it; what was done before stays done.

#include "client/OzyClient_Hosp/core/HospApplyData.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class TAction;
class TBaseFeeGroupDialog;
class TCustomData;
class TCustomDataView;
class TcxMaskEdit;

class TOperationHospApply : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TOperationHospApply(const QString& AID, TOperations* AOwner = nullptr);
    ~TOperationHospApply() override;

    // The ward list of the last command 3.
    TCustomDataView* Host() const { return m_host; }
    // The inpatient picker (mode 2), made on first use; its select-and-continue runs AddApply.
    TBaseFeeGroupDialog* FeeGroupDialog();
    // The ApplyIDs added since the last command, in their order.
    const QStringList& ApplyIDs() const { return m_applyIDs; }
    // The form lines of the last PrepareAudit ("Pro_Syb_ZNSH_Hosp_Apply" of "OzyService_SYB").
    TCustomData* AuditItems() const { return m_auditItems; }
    // The sequence numbers drawn by the last PrepareAudit, each followed by ",".
    QString SeqString() const { return m_seqString; }

    // Shows the picker; afterwards, when forms were added, previews "住院申请单.fr3" for all of
    // them (ApplyID 0 and ApplyList their comma list).
    void OpenApply();
    // One picked group for the host's current patient: "确定安排在 %s 给 %s 做检查吗?" (No by
    // default); the server's check (-2: nothing more); PrepareAudit; the form; the lines'
    // sequence numbers; a log line before (code 0) and after (code 1).
    void AddApply();
    // Reads the group's form lines, draws one order sequence number of the patient per line into
    // their SeqID and SeqString, and asks the smart audit of a smart-audit patient; a refusal
    // raises "医保智能审核：当前医嘱审核未通过，请修改后继续操作.".
    void PrepareAudit(int AGroupID);

protected:
    // Every command forgets the forms of the previous run; command 3 [ward list] opens the
    // picker when the list has a patient.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override;

private:
    QString HospID() const;

    QPointer<TCustomDataView> m_host;
    QPointer<TBaseFeeGroupDialog> m_feeGroupDialog;
    QStringList m_applyIDs;
    QPointer<TCustomData> m_auditItems;
    QString m_seqString;
};

class TcvHospApplyView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospApplyView(QObject* AOwner = nullptr);
    ~TcvHospApplyView() override;

    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TcdHospFeeDetail* LineData() const { return m_lineData; }
    TTableGridDataView* LineView() const { return m_lineView; }
    TAction* ExecuteAction() const { return m_executeAction; }
    TAction* CancelApplyAction() const { return m_cancelApplyAction; }

    // A typed number: that patient's forms. Otherwise, with access code "5050", every form
    // applied in the period; without it, the forms applied by or executed in the user's office
    // in the period (through the whole end day).
    void DataQuery() override;
    // "确定执行申请单吗?" (No by default), the server's execution, ExecSign 1 here, logged.
    void ExecuteApply();
    // "确定取消申请单吗?" (No by default), the server's cancel, ExecSign 2 here; the smart audit
    // hears of every line of the form with an order sequence number; logged.
    void CancelApply();
    // 3 [calling view] (its current patient) and 520 [HospID]: that patient's forms, shown.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildActions() override;
    void BuildView() override;

private:
    bool HasForm();
    void QueryNumber();

    QPointer<TcxMaskEdit> m_numberEdit;
    QPointer<TcdHospFeeDetail> m_lineData;
    QPointer<TTableGridDataView> m_lineView;
    TAction* m_executeAction = nullptr;
    TAction* m_cancelApplyAction = nullptr;
};

class TcvHospOperation : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospOperation(QObject* AOwner = nullptr);
    ~TcvHospOperation() override;

    TCustomDataView* Host() const { return m_host; }
    QString HospID() const { return m_hospID; }
    TcdHospOperation* OperationData() const { return m_operationData; }
    TAction* CloseAction() const { return m_closeAction; }
    TAction* SubmitAction() const { return m_submitAction; }

    // Also needs a patient.
    bool CanInsert() override;
    // The grid's rule and a record not yet submitted (OperationSign 0).
    bool CanEdit() override;
    bool CanDelete() override;
    void DataQuery() override;
    // "是否提交手术申请? 提交前请核对，提交后将不能修改!" (Yes by default), the server's submit,
    // OperationSign 1 here, logged, the application previewed.
    void SubmitOperation();
    // Any command [ward list]: that list's current patient's applications; shown modally (and
    // its size kept) when the list has a patient.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildActions() override;
    void BuildView() override;
    void showEvent(QShowEvent* event) override;

private:
    bool NotSubmitted();
    void StampNewRecord();

    QPointer<TCustomDataView> m_host;
    QString m_hospID;
    QPointer<TcdHospOperation> m_operationData;
    TAction* m_closeAction = nullptr;
    TAction* m_submitAction = nullptr;
};
