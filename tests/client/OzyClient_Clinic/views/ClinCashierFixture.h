#pragma once
// The cashier station in the running client: the doctor station's fixture (server, units, log,
// modal seam) with a recorder in front of the outpatient service's adapter. Every stored
// procedure the client runs is written down in order; a procedure given a scripted answer or
// failure is answered by the recorder and never reaches the server, so the charging road can
// be driven step by step whatever the server offers. Tables always come from the server.

#include "tests/client/OzyClient_Clinic/views/ClinDoctorFixture.h"

#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Clinic/views/ClinCashierView.h"
#include "client/OzyClient_Clinic/views/ClinFeeTakeDialog.h"

#include "platform/dataaccess/DADataAdapter.h"

#include <map>
#include <memory>
#include <vector>

namespace testsupport {

// The demo's outpatient cashier (codes 403010, 403020).
inline const QString CashierID = QStringLiteral("sf01");

struct ClinSentCommand
{
    QString Name;
    da::TDADataParameterArray Inputs;

    QString Value(const QString& AName) const
    {
        for (const da::TDADataParameter& p : Inputs)
            if (p.Name == AName)
                return rtl::VarToStr(p.Value);
        return QStringLiteral("<none>");
    }
};

struct ClinCommandScript
{
    std::vector<ClinSentCommand> Sent;
    std::map<QString, da::TDADataParameterArray> Answers; // answered here, not by the server
    std::map<QString, QString> Failures;                  // raised here with this message
};

class RecordingClinicAdapter : public da::TDADataAdapter
{
public:
    RecordingClinicAdapter(std::unique_ptr<da::TDADataAdapter> AInner, ClinCommandScript* AScript)
        : m_inner(std::move(AInner)), m_script(AScript)
    {
    }
    const da::TDASchema& Schema() override
    {
        m_schema = m_inner->Schema();
        const auto declare = [this](const QString& AName) {
            if (!m_schema.FindCommand(AName)) {
                da::TDASchemaCommand command;
                command.Name = AName;
                m_schema.Commands.push_back(command);
            }
        };
        for (const auto& [name, answer] : m_script->Answers)
            declare(name);
        for (const auto& [name, message] : m_script->Failures)
            declare(name);
        return m_schema;
    }
    void ClearSchema() override { m_inner->ClearSchema(); }
    void FillSchema(da::TDADataTable& ATable) override { m_inner->FillSchema(ATable); }
    void Fill(da::TDADataTable& ATable) override { m_inner->Fill(ATable); }
    void ApplyUpdates(da::TDADataTable& ATable) override { m_inner->ApplyUpdates(ATable); }
    int ExecuteCommand(const QString& ACommand, const da::TDADataParameterArray& AInputs,
                       da::TDADataParameterArray& AOutputs) override
    {
        m_script->Sent.push_back({ACommand, AInputs});
        if (auto failure = m_script->Failures.find(ACommand); failure != m_script->Failures.end())
            throw rtl::Exception(failure->second);
        if (auto answer = m_script->Answers.find(ACommand); answer != m_script->Answers.end()) {
            AOutputs = answer->second;
            return 1;
        }
        return m_inner->ExecuteCommand(ACommand, AInputs, AOutputs);
    }

private:
    std::unique_ptr<da::TDADataAdapter> m_inner;
    ClinCommandScript* m_script;
    da::TDASchema m_schema;
};

// A voice terminal at the cashier that writes down each call.
class RecordingFeeVoice : public IVoiceClinFee
{
public:
    void ShowOperator() override { calls << QStringLiteral("ShowOperator"); }
    void ShowPatient(TcdClinReg* AReg) override
    {
        calls << QStringLiteral("ShowPatient:") + (AReg->RecordCount() > 0 ? AReg->GetClinID() : QString());
    }
    void FeeStarted(TcdClinFeeMaster* AFee) override
    {
        calls << QStringLiteral("FeeStarted:") + rtl::CurrToStr(AFee->CashMoney());
    }
    void PosMoneyChanged(TcdClinFeeMaster*) override { calls << QStringLiteral("PosMoneyChanged"); }
    void OtherMoneyChanged(TcdClinFeeMaster*) override { calls << QStringLiteral("OtherMoneyChanged"); }
    void GetMoneyChanged(TcdClinFeeMaster*) override { calls << QStringLiteral("GetMoneyChanged"); }
    void FeeFinished(TcdClinFeeMaster*) override { calls << QStringLiteral("FeeFinished"); }
    QStringList calls;
};

class ClinCashierFixture : public ClinDoctorFixture
{
protected:
    void SetUp() override
    {
        ClinDoctorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Before the outpatient service makes its adapter (on its first use).
        TDataAdapterFactory inner = OzyConnection->AdapterFactory;
        OzyConnection->AdapterFactory = [this, inner](TCustomDataService& AService) {
            std::unique_ptr<da::TDADataAdapter> adapter = inner(AService);
            if (AService.ServiceName() != QLatin1String("OzyService_Clinic"))
                return adapter;
            return std::unique_ptr<da::TDADataAdapter>(
                std::make_unique<RecordingClinicAdapter>(std::move(adapter), &script));
        };
        OzyClinService->VoiceClinFee = &feeVoice;
    }
    void TearDown() override
    {
        if (OzyClinService)
            OzyClinService->VoiceClinFee = nullptr;
        ClinDoctorFixture::TearDown();
    }

    void SetSysParam(const QString& AName, const QString& AValue)
    {
        Exec(QStringLiteral("DELETE FROM Sys_Param WHERE ParamName = '%1'").arg(AName));
        Exec(QStringLiteral("INSERT INTO Sys_Param (ParamName, ParamValue) VALUES ('%1', '%2')")
                 .arg(AName, AValue));
    }
    static da::TDADataParameterArray Output(const QString& AName, const rtl::Variant& AValue)
    {
        return {da::TDADataParameter{AName, AValue}};
    }
    // The procedures sent since the last ClearSent whose names begin with one of the prefixes.
    QStringList SentNames(const QStringList& APrefixes = {QStringLiteral("Pro_Clin_Fee"),
                                                          QStringLiteral("Pro_Clin_RecMaster_")}) const
    {
        QStringList names;
        for (const ClinSentCommand& c : script.Sent)
            for (const QString& prefix : APrefixes)
                if (c.Name.startsWith(prefix)) {
                    names << c.Name;
                    break;
                }
        return names;
    }
    const ClinSentCommand* LastSent(const QString& AName) const
    {
        for (auto it = script.Sent.rbegin(); it != script.Sent.rend(); ++it)
            if (it->Name == AName)
                return &*it;
        return nullptr;
    }
    // The charging procedures answered here: the price, the discount, the checks, the locks and
    // the take (invoice ANewFeeID).
    void ScriptCharge(const QString& ASumPrice, const QString& ADiscount, const QString& ANewFeeID)
    {
        script.Answers[QStringLiteral("Pro_Clin_Fee_CalcRecipePrice")] =
            Output(QStringLiteral("SumPrice"), rtl::VarFromCurrency(rtl::Currency::Parse(ASumPrice)));
        script.Answers[QStringLiteral("Pro_Clin_Fee_CalcDiscount")] =
            Output(QStringLiteral("Discount"), rtl::VarFromCurrency(rtl::Currency::Parse(ADiscount)));
        for (const char* name :
             {"Pro_Clin_Fee_TakeCheck_Before", "Pro_Clin_RecMaster_Lock", "Pro_Clin_RecMaster_UnLock",
              "Pro_Clin_Fee_TakeCheck", "Pro_Clin_Fee_Print_After"})
            script.Answers[QString::fromLatin1(name)] = {};
        script.Answers[QStringLiteral("Pro_Clin_Fee_Take")] = Output(QStringLiteral("ClinFeeID"), ANewFeeID);
    }

    // The next check list is answered with OK (all items as they start: ticked), or with the
    // items of AUntick unticked first.
    static void AcceptSelection(QList<int> AUntick = {})
    {
        rtl::ModalSeam::Push([AUntick](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TClinRecSelectDialog*>(request.window);
            if (!dialog)
                return {QDialog::Rejected, {}};
            for (int i : AUntick)
                dialog->CheckListBox()->SetChecked(i, false);
            dialog->DialogOKClick();
            return {dialog->ModalResult() == mrOk ? QDialog::Accepted : QDialog::Rejected, {}};
        });
    }
    // The next charging dialog: AStep runs while it is shown; OK is pressed when AOK, else it is
    // cancelled. What OK raised is kept in okError.
    void AnswerCharging(bool AOK, std::function<void(TClinFeeTakeDialog*)> AStep = {})
    {
        rtl::ModalSeam::Push([this, AOK, AStep](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TClinFeeTakeDialog*>(request.window);
            if (!dialog)
                return {QDialog::Rejected, {}};
            if (AStep)
                AStep(dialog);
            if (!AOK)
                return {QDialog::Rejected, {}};
            okError = ErrorOf([dialog] { dialog->DialogOKClick(); });
            return {dialog->ModalResult() == mrOk ? QDialog::Accepted : QDialog::Rejected, {}};
        });
    }

    template <class T> std::unique_ptr<T> NewView() { return std::unique_ptr<T>(CreateView<T>(nullptr)); }

    ClinCommandScript script;
    RecordingFeeVoice feeVoice;
    QString okError;
};

} // namespace testsupport
