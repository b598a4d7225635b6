#pragma once
// The cashier stations of outpatient charging.
//
// TClinCashierView: the doctor station (its prescription list asks with QueryFlag 3) with the
// number edit "门诊号/就诊卡" and the charge action "普通收费" (F11) on the prescription list's
// tool bar. A typed number of exactly 10 characters is looked up as an outpatient number
// ("Pro_Clin_Hook_ClinID", QueryFlag 3), anything else as a card ("Pro_Clin_Hook_ClinID_ByCard",
// QueryFlag 0). A charge: the prescriptions ticked, the server's pre-check, the lock, the
// charging dialog; the lock is released unless the dialog took the invoice (also when it
// raised), and a charged patient is cleared. Opening a patient tells the voice terminal; the
// today-open of commands 3 and 511 opens any day's number and announces the patient twice.
//
// TClinFeeTakeView ("clin_fee"): the cashier view with, when "Clin.Fee.IsShowPatient" is on,
// the office's patients in cashier mode at its left; the focused one is opened.
// TClinDoctorView ("clin_VillageDoctor"): the cashier view with the doctor-mode patient list
// (PatientView) at its left, for a doctor who also charges.
// Both keep the list's width as "MasterWidth" in the settings section named after the class.

#include "client/OzyClient_Clinic/views/ClinDoctorStation.h"
#include "client/OzyClient_Clinic/views/ClinRegPatientView.h"

#include "framework/App_Common/Action.h"

#include <QPointer>
#include <QString>

class TClinFeeTakeDialog;
class TClinRecSelectDialog;
class TcxMaskEdit;

class TClinCashierView : public TClinDoctorStation
{
    Q_OBJECT
public:
    explicit TClinCashierView(QObject* AOwner = nullptr);
    ~TClinCashierView() override;

    // The RecipeIDs ticked for the charge, comma-separated.
    QString RecipeIDList() const { return m_recipeIDList; }
    void SetRecipeIDList(const QString& AValue) { m_recipeIDList = AValue; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TAction* ChargeAction() const { return m_chargeAction; }
    // Null until the first selection.
    TClinRecSelectDialog* SelectDialog() const { return m_selectDialog; }

    // The prescriptions of the list into the selection dialog; RecipeIDList := the ticked
    // ones. True on OK.
    virtual bool SelectRecipes();
    // The view's charging dialog, made on first use.
    virtual TClinFeeTakeDialog* GetFeeTakeDialog();
    // No patient shown; the number edit emptied and focused.
    void ClearPatient();
    // The charge action ("普通收费").
    void Charge();
    // Enter in the number edit with this text; a number that finds no registration raises
    // "门诊号/就诊卡 <text> 不存在" and leaves the patient shown.
    void EnterNumber(const QString& AText);

    void OpenPatientToday(const QString& ANumber) override;
    void OpenPatient(const QString& ANumber) override;

    int GetPluginFlag() override;
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildView() override;
    // A patient list of AMode at the left (width "MasterWidth"), a splitter, the station to its
    // right; the list's focused patient is opened whenever it moves.
    TClinRegPatientView* AddPatientList(int AMode);
    // Opens the patient list's focused registration (any day, valid) and shows it.
    void OpenFocusedPatient();
    TClinRegPatientView* PatientList() const { return m_patientList; }

private:
    QString m_recipeIDList;
    QPointer<TcxMaskEdit> m_numberEdit;
    QPointer<TAction> m_chargeAction;
    TClinRecSelectDialog* m_selectDialog = nullptr;
    TClinFeeTakeDialog* m_feeTakeDialog = nullptr;
    QPointer<TClinRegPatientView> m_patientList;
    QString m_widthSection; // taken at build: the destructor runs without the subclass
};

class TClinFeeTakeView : public TClinCashierView
{
    Q_OBJECT
public:
    explicit TClinFeeTakeView(QObject* AOwner = nullptr);

    // Null unless "Clin.Fee.IsShowPatient" was on when the view was built.
    TClinRegPatientView* PatientView() const { return PatientList(); }
    int GetPluginFlag() override;

protected:
    void BuildView() override;
};

class TClinDoctorView : public TClinCashierView
{
    Q_OBJECT
public:
    explicit TClinDoctorView(QObject* AOwner = nullptr);

    // The doctor-mode patient list; the insurance card reading runs its query again.
    TClinRegPatientView* PatientView() const { return PatientList(); }
    int GetPluginFlag() override;
    // The patient list's tool bar for an operation of "PluginCategory" "YB", else the
    // prescription list's.
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildView() override;
};
