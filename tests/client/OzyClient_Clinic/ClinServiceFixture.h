/*
 * The fixture gives each test a fake data service that records every stored-procedure call into
 * one shared ProcLog, and a report-printer hook that records each print into `printed`. SetUp
 * extends the schema with a Sys_Param table and one command per listed procedure. It then installs
 * an adapter factory, so every data service registered afterwards gets a RecordingAdapter with its
 * own copy of the schema and rows. It also swaps in a test user and the business printers, and
 * only then registers the system and clinic services. TearDown undoes the global changes in
 * reverse order, restoring the saved user before the fixture's own user object is destroyed.
 */
#pragma once
// The outpatient service over a recording data service: every stored procedure it runs (name,
// parameters in order with their values and types), outputs answered per procedure or a refusal
// thrown as the server's exception; the system parameters from memory; the reports handed to
// the report printer; the user 0101 in office 0301; the invoice and slip printers assigned.

#include "tests/framework/App_DAModel/DataFixture.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/BusinessPrinters.h"

#include "platform/remoting/Errors.h"

#include <map>
#include <vector>

namespace clinfix {

// One procedure call as the adapter received it, with the input parameters copied at the moment of
// the call.
struct SentProc
{
    QString Name;
    da::TDADataParameterArray Inputs;
};

// One call of the report-printer hook, with its five arguments kept in the order the hook receives
// them.
struct PrintedReport
{
    QString Report;
    rtl::VariantArray Names, Values;
    bool Preview = false;
    QString Printer;
};

// Where a recording adapter writes and what it answers.
struct ProcLog
{
    std::vector<SentProc> Sent;
    std::map<QString, da::TDADataParameterArray> Answers; // by procedure name
    QString RefusalClass, Refusal;                        // a refusal when Refusal is set
};

// Stands in for the server: it logs each command into a ProcLog that it does not own, then either
// throws or answers from that log.
class RecordingAdapter : public fake::TFakeDataAdapter
{
public:
    explicit RecordingAdapter(ProcLog* ALog) : m_log(ALog) {}
    // The call is logged before the refusal check, so a refused call still appears in Sent. A name
    // with no entry in Answers gets empty outputs, and every call that is not refused returns 1.
    int ExecuteCommand(const QString& commandName, const da::TDADataParameterArray& inputs,
                       da::TDADataParameterArray& outputs) override
    {
        m_log->Sent.push_back({commandName, inputs});
        if (!m_log->Refusal.isEmpty())
            throw remoting::EROServerException(m_log->RefusalClass, m_log->Refusal);
        // std::map matches the procedure name exactly. The answer replaces `outputs` whole rather
        // than merging into it.
        const auto answer = m_log->Answers.find(commandName);
        outputs = answer == m_log->Answers.end() ? da::TDADataParameterArray{} : answer->second;
        return 1;
    }

private:
    // Points at the fixture's `procs`, which must outlive every adapter the factory creates.
    ProcLog* m_log;
};

// Every procedure the service runs, as the server's schema declares them.
inline const QStringList& ClinProcedures()
{
    // Built once on first use and shared by every test. SetUp declares one schema command for each
    // name, in this order.
    static const QStringList names = {"Pro_Clin_Fee_Balance",
                                      "Pro_Clin_Reg_Balance",
                                      "Pro_Clin_Fee_CalcRecipePrice",
                                      "Pro_Clin_Fee_CalcDiscount",
                                      "Pro_Clin_Fee_TakeCheck_Before",
                                      "Pro_Clin_Fee_TakeCheck",
                                      "Pro_Clin_Fee_Take",
                                      "Pro_Clin_RecMaster_Lock",
                                      "Pro_Clin_RecMaster_UnLock",
                                      "Pro_Clin_Fee_ReturnApply",
                                      "Pro_Clin_FeeDetail_Return_Check",
                                      "Pro_Clin_Fee_CalcReturnPrice",
                                      "Pro_Clin_Fee_CalcReturnDiscount",
                                      "Pro_Clin_Fee_ReturnCheck",
                                      "Pro_Clin_Fee_Return",
                                      "Pro_Clin_Fee_Print_After",
                                      "Pro_Clin_Fee_CalcPrintTimes",
                                      "Pro_Clin_Reg_Return",
                                      "Pro_Clin_RecMaster_Execute",
                                      "Pro_Clin_Med_In_Execute",
                                      "Pro_Clin_Hook_ClinID",
                                      "Pro_Clin_Hook_ClinID_ByCard",
                                      "Pro_Fee_Balance_Check",
                                      "Pro_Fee_Balance_Cancel",
                                      "Pro_Clin_RecMaster_DrugCheck"};
    return names;
}

class ClinServiceFixture : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        using da::TDADataType;
        // The table the system parameters are read from; SetSysParams fills its rows.
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Sys_Param"),
                        {fake::Field(QStringLiteral("ParamName"), TDADataType::datString, 50, true),
                         fake::Field(QStringLiteral("ParamValue"), TDADataType::datWideString, 200)}));
        for (const QString& name : ClinProcedures()) {
            da::TDASchemaCommand command;
            command.Name = name;
            schema.Commands.push_back(command);
        }
        // The factory runs as each service registers, so it must be set before the
        // RegisterDataService calls below. It copies the current `schema` and `rows` into the new
        // adapter, which is why SetSysParams also updates the adapters already made. `adapters`
        // keeps a raw pointer, keyed by service name, while the returned unique_ptr owns the
        // adapter.
        connection.AdapterFactory = [this](TCustomDataService& service) {
            auto adapter = std::make_unique<RecordingAdapter>(&procs);
            adapter->schema = schema;
            adapter->rows = rows;
            adapters[service.ServiceName()] = adapter.get();
            return std::unique_ptr<da::TDADataAdapter>(std::move(adapter));
        };
        // Keeps the global user so TearDown can put it back.
        m_savedUser = OzyUser;
        m_user = std::make_unique<TOzyUser>(&connection);
        m_user->SetID(QStringLiteral("0101"));
        m_user->SetOfficeID(QStringLiteral("0301"));
        OzyUser = m_user.get();
        // The printers are registered and assigned before the services exist, so PrintFee and
        // PrintReg find "Invoice P" and "Slip P".
        InitializeBusinessPrinters();
        BusinessPrinters->RegisterBusinessPrinter(ClinRegPrinterKind);
        BusinessPrinters->RegisterBusinessPrinter(ClinInvoicePrinterKind);
        BusinessPrinters->SetBusinessPrinter(ClinRegPrinterKind, QStringLiteral("Slip P"));
        BusinessPrinters->SetBusinessPrinter(ClinInvoicePrinterKind, QStringLiteral("Invoice P"));
        OzySysService = static_cast<TOzySysService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        service = static_cast<TOzyClinService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
        // The hook records the print before it may throw, so a failed print still shows in
        // `printed`.
        SetClinReportPrinter([this](const QString& AReportName, const rtl::VariantArray& AParamNames,
                                    const rtl::VariantArray& AParamValues, bool APreview,
                                    const QString& APrinterName) {
            printed.push_back({AReportName, AParamNames, AParamValues, APreview, APrinterName});
            if (!printFailure.isEmpty())
                throw rtl::Exception(printFailure);
        });
    }
    void TearDown() override
    {
        // Clears the hook first, so the lambda that captures `this` cannot be called after the
        // fixture is gone.
        SetClinReportPrinter({});
        FinalizeBusinessPrinters();
        OzySysService = nullptr;
        // The global is restored before `m_user` is reset, so it never points at a destroyed user.
        OzyUser = m_savedUser;
        m_user.reset();
        DataFixture::TearDown();
    }

    // The system parameters the service reads from now on.
    void SetSysParams(std::vector<QVector<rtl::Variant>> AParams)
    {
        // Replaces all the rows, so a parameter left out of AParams is gone from then on. This
        // line serves adapters made later; the loop below serves those that already exist.
        rows[QStringLiteral("Sys_Param")] = AParams;
        for (auto& [name, adapter] : adapters)
            adapter->rows[QStringLiteral("Sys_Param")] = AParams;
    }

    TOzyClinService* service = nullptr;
    ProcLog procs;
    std::vector<PrintedReport> printed;
    QString printFailure; // the report printer raises this when set

private:
    TOzyUser* m_savedUser = nullptr;
    std::unique_ptr<TOzyUser> m_user;
};

} // namespace clinfix
