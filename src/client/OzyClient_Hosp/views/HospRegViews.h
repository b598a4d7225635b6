#pragma once
// The admission dialogs. TcvHospReg ("hosp_reg") fills one local registration record, lets the
// server store it as a new inpatient (the server gives the inpatient number), prints the
// admission card and tells the list that asked for the admission the new number (command 255).
// TcvHospRegChange ("hosp_reg_change") edits the stored registration of the calling list's
// current patient. Both are made once by their operations and reused; the insurance module
// places its admission commands in them (plug-in flag 0x10000) and reads and writes RegData.

#include "client/OzyClient_Hosp/HospPlugins.h"
#include "client/OzyClient_Hosp/core/HospData.h"

#include "framework/App_Class/views/BaseDialog.h"

#include <QPointer>
#include <QString>

class TCustomData;

class TcvHospReg : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TcvHospReg(QObject* AOwner = nullptr);
    ~TcvHospReg() override;

    // The inpatient number of the last admission ('' before the first).
    QString HospID() const { return m_hospID; }
    // The one local "Hosp_Patient_Reg" record (batch updates, the form edits it directly);
    // kept for the dialog's life and reset to its defaults by every command.
    TCustomData* RegData() const { return m_regData; }
    // The shared "Pro_Clin_Reg_Filter" data behind the form's outpatient-registration lookup.
    TcdClinRegFilter* FilterData() const { return m_filterData; }

    // Every command first resets RegData. 511 [ClinID]: the filter data opened for that
    // outpatient registration, then the dialog. 3 [calling view]: the dialog, and after OK the
    // calling view gets 255 [the new HospID]; a Param[0] that is no view does nothing more.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    int GetPluginFlag() override { return iHospRegPluginFlag; }

protected:
    void BuildDialog() override;
    // Asks, then stores the record as a new inpatient. A refusal of the server propagates:
    // the dialog stays open with the record as typed, nothing printed or logged.
    void DoDialogOK(QObject* Sender) override;

private:
    QString m_hospID;
    QPointer<TCustomData> m_regData;
    QPointer<TcdClinRegFilter> m_filterData;
};

class TcvHospRegChange : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TcvHospRegChange(QObject* AOwner = nullptr);
    ~TcvHospRegChange() override;

    // The inpatient whose registration is being changed.
    QString HospID() const { return m_hospID; }
    TCustomData* RegData() const { return m_regData; }

    // 3 [calling view]: the calling view's current HospID; when there is one, its stored
    // registration is loaded and the dialog shown. No current patient (or no view): nothing.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;
    int GetPluginFlag() override { return iHospRegPluginFlag; }
    // Plug-in commands have no place in this dialog.
    TdxLayoutGroup* GetPluginGroup(TBaseOperation*) override { return nullptr; }

protected:
    void BuildDialog() override;
    // Asks, then sends the changed record; a refusal propagates and the dialog stays open.
    void DoDialogOK(QObject* Sender) override;

private:
    void OpenRecord();

    QString m_hospID;
    QPointer<TCustomData> m_regData;
};
