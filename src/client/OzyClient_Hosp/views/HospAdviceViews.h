#pragma once
// The doctor order views. TcvHospAdvice is the shared order view: an order-type card in the tool
// bar, the ward's patient list on the left and the chosen patient's orders of the chosen type in
// the grid, with group brackets. TcvHospAdviceEdit ("hosp_advice_edit", a command of the ward
// list) adds writing orders: copy and paste of order groups (the copy buffer outlives a change
// of patient), agreed prescriptions, stopping a group, the server's check and the insurance
// smart audit before each order is stored and the narcotic hint after it.

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/core/HospAdviceData.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class TAction;
class TBaseRecipeGroupDialog;
class TCardGridDataView;
class TCustomData;
class TcxCheckBox;

class TcvHospAdvice : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospAdvice(QObject* AOwner = nullptr);
    // Writes the patient list's width back to the main settings.
    ~TcvHospAdvice() override;

    // The order table's logical name; a subclass sets it before the view is built.
    QString LogicalName = QStringLiteral("Hosp_Advice");
    // The patient shown.
    QString HospID;

    TCardGridDataView* TypeView() const { return m_typeView; }
    TTableGridDataView* PatientView() const { return m_patientView; }
    TBaseView* CallingView() const { return m_callingView; }
    TcdHospAdvice* AdviceData() const;
    TcdHospAdviceType* TypeData() const { return m_typeData; }

    // Once per view life: the calling view's patients, or (none given) the service's shared
    // Patient queried by the user's ward for now and positioned on HospID. Either list then
    // shows the fields of "AdviceVisibleFields" and only the patients on the ward ("状态=在院").
    void BindPatients(TBaseView* ACalling);
    // HospID and the tool-bar caption from the patient list's current record, then DataQuery.
    void PatientChanged();
    // The orders of HospID for the chosen type again.
    void DataQuery() override;
    // 3 [calling view]: bind its patients (nothing more without its data); 520 [HospID]: bind
    // the shared list on that patient. Every command then shows the view: in the main window,
    // or without one docked into Param[1] with data editing Param[2].
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    void DoViewShow() override;
    void DoViewHide() override;

    // The patient list's filter caption.
    static QString PatientFilterCaption() { return QStringLiteral("状态=在院"); }

protected:
    void BuildView() override;

private:
    QPointer<TcdHospAdviceType> m_typeData;
    QPointer<TCardGridDataView> m_typeView;
    QPointer<TTableGridDataView> m_patientView;
    QPointer<TBaseView> m_callingView;
    QString m_settingsSection; // the built view's class name
    bool m_hasMainWindow = false;
};

class TcvHospAdviceEdit : public TcvHospAdvice
{
    Q_OBJECT
public:
    explicit TcvHospAdviceEdit(QObject* AOwner = nullptr);
    ~TcvHospAdviceEdit() override;

    // The copy buffer on "Hosp_AdviceCopy": batch updating, never sent.
    TCustomData* CopyData() const { return m_copyData; }
    TcxCheckBox* StoppedBox() const { return m_stoppedBox; }
    // Made on first use: agreed prescriptions in inpatient mode, whose OK adds the ticked lines.
    TBaseRecipeGroupDialog* GroupDialog();
    int CopyGroup = 0;

    TAction* CopyAction() const { return m_copyAction; }
    TAction* PasteAction() const { return m_pasteAction; }
    TAction* GroupAction() const { return m_groupAction; }
    TAction* StopAction() const { return m_stopAction; }

    // Two or more selected rows: those orders; otherwise the current order's group (group 99:
    // the current order alone) as shown. The buffer holds only what this copy took.
    void CopyOrders();
    // Every buffered order becomes a new order of the shown patient and type, each checked and
    // hinted as it is saved. The new order keeps what its insert set (patient, type, doctor,
    // office, sequence number, not executed, not stopped); the rest comes from the buffer.
    void PasteOrders();
    // The agreed prescription's ticked lines become orders, then "住院协定处方添加完成：" and its
    // name is logged.
    void AddGroup();
    // The question, then StopGroup of the orders.
    void StopOrders();

    // Before each post: "Pro_Hosp_Advice_Check" with the 35 inputs below, then (unless the
    // order is insured type "100" or SkipAdviceAudit is set) the smart audit of a smart-audit
    // patient. SkipAdviceAudit is cleared whatever happens.
    void AdviceCheck(QObject* Sender);
    // After each post: "Pro_Hosp_Advice_Hint"; a hint goes to the log with its value as code,
    // NeedPrint 1 asks for the narcotic prescription.
    void AdviceHint(QObject* Sender);
    // Before a delete: the smart audit is told of the cancelled items.
    void AdviceDeleting(QObject* Sender);

    // The names of "Pro_Hosp_Advice_Check" in the order sent, with the type each is sent as;
    // "Old_AdviceID" takes the record's AdviceID.
    enum class TCheckParamKind { Integer, Float, DateTime, Text };
    struct TCheckParam
    {
        const char* Name;
        TCheckParamKind Kind;
    };
    static const std::vector<TCheckParam>& AdviceCheckParams();

    // Fields a pasted or added order keeps from its insert rather than take from the source.
    static const QStringList& InsertOwnedFields();

protected:
    void BuildActions() override;
    void BuildView() override;

private:
    // Appends one order per source record AAccept takes (all when empty), each inserted, filled
    // by field name but for InsertOwnedFields, and saved.
    void AppendOrders(TCustomData* ASource, const std::function<bool()>& AAccept);

    QPointer<TCustomData> m_copyData;
    QPointer<TcxCheckBox> m_stoppedBox;
    QPointer<TBaseRecipeGroupDialog> m_groupDialog;
    TAction* m_copyAction = nullptr;
    TAction* m_pasteAction = nullptr;
    TAction* m_groupAction = nullptr;
    TAction* m_stopAction = nullptr;
};
