#pragma once
// TClinDoctorStation: the outpatient doctor's work place for one registered patient: the
// prescription list (TClinRecMasterView, QueryFlag 2) over the line list (TClinRecDetailView in
// editing mode), with a splitter between them whose position is kept as "MasterHeight". It is
// the base of the cashier views, which replace its open operations and build on its lists.
//
// Commands: 3 opens the current patient of the calling data view (an object reference in
// parameter 0; a wrong or freed object, or a list without a current row, does nothing); 511
// opens a ClinID of today unless the program was started with exactly three command-line
// parameters. Without a main view the station docks into the host widget of parameter 1 (an
// object reference to a widget of this process; a foreign program's window cannot be taken on
// this platform), parameter 2 switches editing and the tool bars, and the ClinID of
// parameter 0 is opened whatever its day.

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinRecDetailView.h"
#include "client/OzyClient_Clinic/views/ClinRecMasterView.h"

#include "framework/App_Class/views/BaseLayoutView.h"

#include <QPointer>

class TClinDoctorStation : public TBaseLayoutView
{
    Q_OBJECT
public:
    explicit TClinDoctorStation(QObject* AOwner = nullptr);
    // Writes "MasterHeight" back.
    ~TClinDoctorStation() override;

    TcdClinReg* Reg() const { return m_reg; }
    TClinRecMasterView* RecMasterView() const { return m_recMasterView; }
    TClinRecDetailView* RecDetailView() const { return m_recDetailView; }
    TcdRecMaster* RecMaster() const { return m_recMasterView ? m_recMasterView->RecMaster() : nullptr; }
    TcdRecDetail* RecDetail() const { return m_recDetailView ? m_recDetailView->RecDetail() : nullptr; }
    // "MasterHeight" of the settings section named after the class (300 when unset).
    int MasterHeight() const;

    // 12 characters: a registration of today by ClinID; anything else: by ItemApplyID.
    virtual void OpenPatientToday(const QString& ANumber);
    // 12 characters: a valid registration of any day; anything else: by ItemApplyID.
    virtual void OpenPatient(const QString& ANumber);
    // The registration of exactly that ClinID (any day, any state).
    virtual void OpenByClinID(const QString& AClinID);
    // Caption from "PatientInfoFields", the prescriptions of Reg, every group expanded.
    virtual void ShowPatient();

    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildView() override;
    // The program's command-line parameters after its name.
    virtual int CommandLineParamCount() const;
    // Docks into AHost, switches editing and tool bars of both lists, opens AClinID and shows.
    virtual void DockInto(QWidget* AHost, bool AEditing, const QString& AClinID);
    // Herbal doses: Quan := the prescription's doses x the line's ZYQuan.
    virtual void ZYQuanChanged();

    QPointer<TcdClinReg> m_reg;
    QPointer<TClinRecMasterView> m_recMasterView;
    QPointer<TClinRecDetailView> m_recDetailView;

private:
    QString m_settingsSection;
};
