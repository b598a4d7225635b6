#pragma once
// TClinCenterView: the doctor's list of registered patients (operation "clin_center"). The
// doctor writes a patient's diagnosis in the form view ("写病历"), opens the doctor station or
// the cashier for the patient (the operations flagged 0x100 are its plug-in commands, the
// first of them its default), hands the patient over to inpatient admission ("hosp_reg" with
// ExecOpenByClinID) and looks at registration history and visit records.
//
// Filter mode (system parameter "Clin.Reg.IsFilter", read when the actions are built) lists
// the doctor's own patients and offers refreshing; without it the list is the office's
// patients. Without a default plug-in operation (the user holds neither the station's nor the
// cashier's code) a double-click or a saved diagnosis does nothing more; without "hosp_reg"
// an admission office in the saved diagnosis is logged and the view stays.

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinRecordView.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

class TAction;
class TcxMaskEdit;

class TClinCenterView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinCenterView(QObject* AOwner = nullptr);
    ~TClinCenterView() override;

    TcdClinRegPatient* Patients() const { return m_patients; }
    bool FilterMode() const { return m_filterMode; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    // Made by the first "就诊记录"; nullptr before.
    TClinRecordView* RecordView() const { return m_recordView; }

    TAction* AllAction() const { return m_allAction; }
    TAction* OfficeAction() const { return m_officeAction; }
    TAction* HistoryAction() const { return m_historyAction; }
    TAction* RecordAction() const { return m_recordAction; }

    int GetPluginFlag() override;
    // 511 (ExecOpenByClinID): parameter 0 into the number edit, the number search, then the
    // view is shown in the main view.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

    // Filter mode: the doctor's own patients; otherwise the office's.
    void DataQuery() override;
    // The form view; when it closed with OK the patient goes on (see AfterEdit).
    void DataEdit() override;
    void ShowFormView() override;

    // "全部在院", "本科在院", "挂号历史", "就诊记录".
    void OpenAll();
    void OpenOffice();
    void OpenHistory();
    void ShowRecords();
    // The number edit's text through the card look-up.
    void NumberSearch();
    // A patient without a diagnosis goes to the form view when "写病历" is enabled; any other
    // to the default plug-in operation.
    void DoubleClick();
    // After a saved diagnosis: "hosp_reg" with 511 when an admission office is filled in,
    // else the default plug-in operation.
    void AfterEdit();
    // Command 3 with this view to the first collected plug-in operation; false when there is
    // none (nothing happens then).
    bool RunDefaultPlugin();

protected:
    void BuildView() override;
    void BuildControls() override;
    void BuildActions() override;

private:
    bool HasCurrentRow();
    // The view's query into APatients: the doctor's own patients in filter mode, else the office's.
    void OpenList(TcdClinRegPatient* APatients);

    QPointer<TcdClinRegPatient> m_patients;
    QPointer<TClinRecordView> m_recordView;
    TcxMaskEdit* m_numberEdit = nullptr;
    TAction* m_allAction = nullptr;
    TAction* m_officeAction = nullptr;
    TAction* m_historyAction = nullptr;
    TAction* m_recordAction = nullptr;
    bool m_filterMode = false;
    bool m_formAccepted = false;
};
