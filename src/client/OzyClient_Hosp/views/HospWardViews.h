#pragma once
// The ward's everyday steps on the current patient of a host patient list, as two panels a list
// embeds through its plug-in manager: TcvHospDayBusiness ("日常事务": accept on the ward, apply
// for discharge, the patient's application forms and fees, credit adjustment) and
// TcvHospMiscBusiness ("其他事务": the fee chart, the outpatient centre, mother-and-baby
// registration, the insurance audit view; itself a plug-in host). Command 4 [host view] hands a
// panel's layout control out for embedding, command 5 takes it back before the host goes.
//
// Every action does nothing while the host list is empty, unless said otherwise. "Same office":
// the patient's OfficeID is the user's office, case ignored. A server call that fails raises out
// of the action; the patient's HospSign and CreditMoney change in the list (without a logged
// change) only after the call succeeded. Jumps to other modules' operations go by code; a code
// nobody registered does nothing.

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QPushButton;
class TCustomData;
class TCustomDataView;
class TcdHospAdviceCount;
class TcdHospAdviceCountTemp;
class THospOwnPluginGroup;
class TcvHospBaby;
class TcvHospFeeStat;

// What both panels share: the host, the embedding commands and the row of action buttons.
class THospBusinessPanel : public TBaseLayoutView
{
    Q_OBJECT
public:
    explicit THospBusinessPanel(QObject* AOwner = nullptr);
    ~THospBusinessPanel() override;

    // 4 [host view]: the host is kept and the layout control returned (its handle);
    // 5: the control comes back into the panel.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

    TCustomDataView* Host() const { return m_host; }
    void SetHost(TCustomDataView* AHost) { m_host = AHost; }
    // The action buttons in their order.
    const QList<QPushButton*>& Buttons() const { return m_buttons; }
    // The button of that caption; nullptr when there is none.
    QPushButton* Button(const QString& ACaption) const;

protected:
    // The layout at the top left on its own size; a borderless horizontal group in the root
    // holding a second one with a button per action.
    void BuildButtons(std::initializer_list<std::pair<QString, std::function<void()>>> AActions);
    // The host's patient list when it has a current patient, else nullptr.
    TCustomData* Patient() const;
    QString PatientHospID() const;
    bool SameOffice(TCustomData* APatient) const;

private:
    QPointer<TCustomDataView> m_host;
    QList<QPushButton*> m_buttons;
};

class TcvHospDayBusiness : public THospBusinessPanel
{
    Q_OBJECT
public:
    explicit TcvHospDayBusiness(QObject* AOwner = nullptr);
    ~TcvHospDayBusiness() override;

    // "Hosp_CreditAdjust" without rows and change log; nullptr before the first adjustment.
    TCustomData* AdjustData() const { return m_adjustData; }
    TcdHospAdviceCount* AdviceCount() const { return m_adviceCount; }
    TcdHospAdviceCountTemp* AdviceCountTemp() const { return m_adviceCountTemp; }

    // "接收入院": same office or an administrator; HospSign 1, logged.
    void AcceptPatient();
    // "申请结算": same office or an administrator; a smart-audit patient must pass the audit of
    // the discharge first; HospSign 3, logged.
    void ApplyDischarge();
    // "查询申请单", "查询费用": the application forms' and the fee lines' views (520, HospID).
    void QueryApply();
    void QueryFee();
    // "调整额度": same office only (administrators too); a new adjustment record in the shared
    // form; on OK the server's new credit becomes the patient's CreditMoney.
    void AdjustCredit();

protected:
    void BuildView() override;

private:
    TCustomData* MakeAdjustData();

    QPointer<TCustomData> m_adjustData;
    TcdHospAdviceCount* m_adviceCount = nullptr;
    TcdHospAdviceCountTemp* m_adviceCountTemp = nullptr;
};

class TcvHospMiscBusiness : public THospBusinessPanel
{
    Q_OBJECT
public:
    explicit TcvHospMiscBusiness(QObject* AOwner = nullptr);
    ~TcvHospMiscBusiness() override;

    TcvHospBaby* BabyView() const { return m_babyView; }
    TcvHospFeeStat* StatView() const { return m_statView; }
    // nullptr until the first plug-in command is placed.
    TdxLayoutGroup* PluginGroup() const { return m_placedGroup; }

    // "费用统计": the patient's fee chart, modally.
    void ShowFeeStat();
    // "去门诊": the outpatient centre for the patient's ClinID (511).
    void GoClinic();
    // "母婴登记": same office or an administrator; the mother's babies, modally.
    void RegisterBaby();
    // "医保审核查询": the audit's own view, for a smart-audit patient with the audit installed
    // (also on an empty list).
    void ShowAudit();

    int GetPluginFlag() override;
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildView() override;

private:
    QPointer<TcvHospBaby> m_babyView;
    QPointer<TcvHospFeeStat> m_statView;
    std::unique_ptr<THospOwnPluginGroup> m_pluginGroup;
    QPointer<TdxLayoutGroup> m_placedGroup;
};

// "母婴登记": the babies of a mother ("Hosp_Baby"); a new row takes the mother's HospID, her bed
// and her name followed by "之子".
class TcvHospBaby : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospBaby(QObject* AOwner = nullptr);
    ~TcvHospBaby() override;

    QString HospID() const { return m_hospID; }
    TCustomDataView* Mother() const { return m_mother; }
    // "关闭" (Esc): the view is shown modally.
    TAction* CloseAction() const { return m_closeAction; }
    // The mother is the current patient of AHost; her babies are queried.
    void SetMother(TCustomDataView* AHost);
    void DataQuery() override;

protected:
    void DoInitView() override;
    void BuildView() override;
    void showEvent(QShowEvent* event) override;

private:
    void StampNewBaby();

    TAction* m_closeAction = nullptr;
    QString m_hospID;
    QPointer<TCustomDataView> m_mother;
    QPointer<TCustomData> m_babyData;
};

// "费用统计": the chart of one patient's fee amounts ("Hosp_FeeStat"). 3 [calling view] (its
// current patient) and 520 [HospID] query and show it modally.
class TcvHospFeeStat : public TChartGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospFeeStat(QObject* AOwner = nullptr);
    ~TcvHospFeeStat() override;

    QString HospID() const { return m_hospID; }
    TAction* CloseAction() const { return m_closeAction; }
    void DataQuery() override;
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void DoInitView() override;
    void BuildView() override;
    void showEvent(QShowEvent* event) override;

private:
    void OpenFor(const QString& AHospID);

    QString m_hospID;
    TAction* m_closeAction = nullptr;
    QPointer<TCustomData> m_statData;
};
