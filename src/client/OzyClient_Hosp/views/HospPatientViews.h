#pragma once
// The inpatient lists. TcvHospPatientInOut ("hosp_patient_inout") is the admission and
// discharge desk's list of a chosen ward, or of a typed number; admission, change, prepayment,
// settlement and discharge commands plug into it (flag 0x40000) and it shows the number of a new
// admission when told with command 255. TcvHospPatient ("hosp_patient") is the ward's list on
// the service's shared Patient data, hosting the ward commands (flag 0x20000); a double click
// runs the first of them for the current patient. TcvHospCenter ("hosp_center") searches all
// inpatients by number or name, or by admission or discharge date. Inpatient numbers are typed
// into serial-number edits (the year and a six-digit sequence).

#include "client/OzyClient_Hosp/HospPlugins.h"

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

#include <functional>
#include <memory>

class TCustomData;
class THospCategoryPluginGroups;
class TcdHospPatient;
class TcxMaskEdit;
class TdxLayoutItem;

// A list's "住院号:" edit: a serial number of the year and six digits; Enter (also on an empty
// edit) runs AOnEnter.
TcxMaskEdit* BuildHospNumberEdit(QWidget* AParent, const std::function<void()>& AOnEnter);

class TcvHospPatientInOut : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospPatientInOut(QObject* AOwner = nullptr);
    ~TcvHospPatientInOut() override;

    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TdxLayoutItem* NumberItem() const { return m_numberItem; }
    // The office chooser's record on "Hosp_Office_Help"; a new OfficeID reloads the list.
    TCustomData* OfficeData() const { return m_officeData; }
    // The view's own patient data (read by the settlement dialog and the insurance module).
    TcdHospPatient* GetPatient() const;

    // A typed number: that inpatient (or the names starting with the text); otherwise the
    // chosen ward's inpatients of the period.
    void DataQuery() override;
    // 255 [number]: the number into the edit, then the query (a new admission shows itself).
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    int GetPluginFlag() override { return iHospPatientInOutPluginFlag; }
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildView() override;

private:
    QPointer<TcxMaskEdit> m_numberEdit;
    TdxLayoutItem* m_numberItem = nullptr;
    QPointer<TCustomData> m_officeData;
    std::unique_ptr<THospCategoryPluginGroups> m_pluginGroups;
};

class TcvHospPatient : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospPatient(QObject* AOwner = nullptr);
    ~TcvHospPatient() override;

    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    // The user's ward in the period.
    void DataQuery() override;
    // The typed number (or name start) in the period.
    void QueryNumber();
    // The plug-in manager's default operation for this view (command 3); nothing without one.
    void RunDefaultOperation();
    int GetPluginFlag() override { return iHospPatientPluginFlag; }
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildView() override;

private:
    QPointer<TcxMaskEdit> m_numberEdit;
    std::unique_ptr<THospCategoryPluginGroups> m_pluginGroups;
};

class TcvHospCenter : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospCenter(QObject* AOwner = nullptr);
    ~TcvHospCenter() override;

    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TAction* InDateAction() const { return m_inDateAction; }
    TAction* OutDateAction() const { return m_outDateAction; }
    // By number or name start, in the period.
    void DataQuery() override;
    // Admitted, or discharged, from the begin date through the whole end day, narrowed by the
    // typed text.
    void QueryByInDate();
    void QueryByOutDate();

protected:
    void BuildActions() override;
    void BuildView() override;

private:
    QPointer<TcxMaskEdit> m_numberEdit;
    TAction* m_inDateAction = nullptr;
    TAction* m_outDateAction = nullptr;
};
