#pragma once
// The inpatient service over a recording data service: every stored procedure it runs (name,
// parameters in order with their values and types), outputs answered per procedure or a refusal
// thrown as the server's exception; the system parameters from memory; the reports handed to
// the report printer; the log; the user 0101 in ward 2001; the three business printers assigned;
// the unit started (HospUnit).

#include "tests/framework/App_DAModel/DataFixture.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"
#include "client/OzyClient_Hosp/core/HospData.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include "platform/remoting/Errors.h"

#include <map>
#include <vector>

namespace hospfix {

struct SentProc
{
    QString Name;
    da::TDADataParameterArray Inputs;
};

struct PrintedReport
{
    QString Report;
    rtl::VariantArray Names, Values;
    bool Preview = false;
    QString Printer;
};

// Where a recording adapter writes and what it answers. Events gets one line per procedure run
// ("proc NAME"), beside the log lines and hook calls a test adds, to show their order.
struct ProcLog
{
    std::vector<SentProc> Sent;
    std::map<QString, da::TDADataParameterArray> Answers; // by procedure name
    QString RefusalClass, Refusal;                        // a refusal when Refusal is set
    QStringList* Events = nullptr;
};

class RecordingAdapter : public fake::TFakeDataAdapter
{
public:
    explicit RecordingAdapter(ProcLog* ALog) : m_log(ALog) {}
    int ExecuteCommand(const QString& commandName, const da::TDADataParameterArray& inputs,
                       da::TDADataParameterArray& outputs) override
    {
        m_log->Sent.push_back({commandName, inputs});
        if (m_log->Events)
            *m_log->Events << QStringLiteral("proc ") + commandName;
        if (!m_log->Refusal.isEmpty())
            throw remoting::EROServerException(m_log->RefusalClass, m_log->Refusal);
        const auto answer = m_log->Answers.find(commandName);
        outputs = answer == m_log->Answers.end() ? da::TDADataParameterArray{} : answer->second;
        return 1;
    }

private:
    ProcLog* m_log;
};

// Every procedure the service runs, as the server's schema declares them.
inline const QStringList& HospProcedures()
{
    static const QStringList names = {
        "Pro_Hosp_Advice_ExecuteList", "Pro_Hosp_ApplyMaster_Add",     "Pro_Hosp_ApplyMaster_Check",
        "Pro_Hosp_CreditAdjust_Add",   "Pro_Hosp_FeeMaster_Balance",   "Pro_Hosp_Payment_Balance",
        "Pro_Hosp_FeeDetail_Cancel",   "Pro_Hosp_FeeMaster_Check",     "Pro_Hosp_FeeMaster_TakeXml",
        "Pro_Hosp_FeeMaster_Cancel",   "Pro_Hosp_FeeMaster_RtnCalc",   "Pro_Hosp_Med_Execute",
        "Pro_Hosp_OfficeChange_Apply", "Pro_Hosp_OfficeChange_Accept", "Pro_Hosp_OfficeChange_Cancel",
        "Pro_Hosp_Patient_ChangeSign", "Pro_Hosp_Advice_Seq_GetID"};
    return names;
}

inline da::TDASchemaTable WithParams(da::TDASchemaTable t,
                                     const std::vector<std::pair<QString, da::TDADataType>>& params)
{
    for (const auto& [name, type] : params) {
        da::TDASchemaParam p;
        p.Name = name;
        p.DataType = type;
        t.Params.push_back(p);
    }
    return t;
}

// "Hosp_Patient" as the server declares the fields the module reads, with the query parameters.
inline da::TDASchemaTable HospPatientTable(QStringList AAttributes = {})
{
    using da::TDADataType;
    using fake::Field;
    return WithParams(fake::Table(QStringLiteral("Hosp_Patient"),
                                  {Field(QStringLiteral("HospID"), TDADataType::datString, 10, true),
                                   Field(QStringLiteral("ClinID"), TDADataType::datString, 12),
                                   Field(QStringLiteral("PatientName"), TDADataType::datWideString, 20),
                                   Field(QStringLiteral("BedID"), TDADataType::datString, 10),
                                   Field(QStringLiteral("OfficeID"), TDADataType::datString, 10),
                                   Field(QStringLiteral("HospSign"), TDADataType::datInteger),
                                   Field(QStringLiteral("PatientTypeID"), TDADataType::datInteger),
                                   Field(QStringLiteral("CreditMoney"), TDADataType::datCurrency),
                                   Field(QStringLiteral("OpID"), TDADataType::datString, 10)},
                                  std::move(AAttributes)),
                      {{QStringLiteral("OfficeID"), TDADataType::datString},
                       {QStringLiteral("OpID"), TDADataType::datString},
                       {QStringLiteral("QueryID"), TDADataType::datInteger},
                       {QStringLiteral("Value"), TDADataType::datWideString},
                       {QStringLiteral("BeginDate"), TDADataType::datDateTime},
                       {QStringLiteral("EndDate"), TDADataType::datDateTime}});
}

// A "Hosp_Patient" row: HospID, ward, HospSign, PatientTypeID; the rest fixed.
inline QVector<rtl::Variant> PatientRow(const QString& AHospID, const QString& AOfficeID, int AHospSign,
                                        int APatientTypeID)
{
    return {AHospID,
            QStringLiteral("202605060001"),
            QStringLiteral("李四"),
            QStringLiteral("B07"),
            AOfficeID,
            AHospSign,
            APatientTypeID,
            rtl::VarFromCurrency(rtl::Currency()),
            QStringLiteral("0909")};
}

class HospServiceFixture : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        using da::TDADataType;
        schema.Tables.push_back(
            fake::Table(QStringLiteral("Sys_Param"),
                        {fake::Field(QStringLiteral("ParamName"), TDADataType::datString, 50, true),
                         fake::Field(QStringLiteral("ParamValue"), TDADataType::datWideString, 200)}));
        schema.Tables.push_back(HospPatientTable());
        for (const QString& name : HospProcedures()) {
            da::TDASchemaCommand command;
            command.Name = name;
            schema.Commands.push_back(command);
        }
        connection.AdapterFactory = [this](TCustomDataService& service) {
            auto adapter = std::make_unique<RecordingAdapter>(&procs);
            adapter->schema = schema;
            adapter->rows = rows;
            adapters[service.ServiceName()] = adapter.get();
            return std::unique_ptr<da::TDADataAdapter>(std::move(adapter));
        };
        m_savedConnection = OzyConnection;
        OzyConnection = &connection;
        m_savedUser = OzyUser;
        m_user = std::make_unique<TOzyUser>(&connection);
        m_user->SetID(QStringLiteral("0101"));
        m_user->SetOfficeID(QStringLiteral("2001"));
        OzyUser = m_user.get();
        InitializeBusinessPrinters();
        for (const auto& [kind, printer] : {std::pair{HospInvoicePrinterKind, QStringLiteral("Invoice P")},
                                            std::pair{HospPrepayPrinterKind, QStringLiteral("Prepay P")},
                                            std::pair{HospOtherPayPrinterKind, QStringLiteral("Slip P")}}) {
            BusinessPrinters->RegisterBusinessPrinter(kind);
            BusinessPrinters->SetBusinessPrinter(kind, printer);
        }
        OzySysService = static_cast<TOzySysService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        service = static_cast<TOzyHospService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_Hosp"), TCustomDataService::ClassOf<TOzyHospService>()));
        OzyHospService = service;
        InitializeOzyClient_Hosp();
        SetHospReportPrinter([this](const QString& AReportName, const rtl::VariantArray& AParamNames,
                                    const rtl::VariantArray& AParamValues, bool APreview,
                                    const QString& APrinterName) {
            printed.push_back({AReportName, AParamNames, AParamValues, APreview, APrinterName});
            events << QStringLiteral("print ") + AReportName;
            if (!printFailure.isEmpty())
                throw rtl::Exception(printFailure);
        });
        procs.Events = &events;
    }
    void TearDown() override
    {
        SetHospReportPrinter({});
        FinalizeOzyClient_Hosp();
        OzyHospService = nullptr;
        FinalizeBusinessPrinters();
        OzySysService = nullptr;
        OzyUser = m_savedUser;
        m_user.reset();
        OzyConnection = m_savedConnection;
        DataFixture::TearDown();
    }

    // The system parameters the service reads from now on.
    void SetSysParams(std::vector<QVector<rtl::Variant>> AParams)
    {
        rows[QStringLiteral("Sys_Param")] = AParams;
        for (auto& [name, adapter] : adapters)
            adapter->rows[QStringLiteral("Sys_Param")] = AParams;
    }
    // The patient rows the service's list gets from now on.
    void SetPatients(std::vector<QVector<rtl::Variant>> ARows)
    {
        rows[QStringLiteral("Hosp_Patient")] = ARows;
        for (auto& [name, adapter] : adapters)
            adapter->rows[QStringLiteral("Hosp_Patient")] = ARows;
    }
    TOzyUser* User() const { return m_user.get(); }

    TOzyHospService* service = nullptr;
    ProcLog procs;
    std::vector<PrintedReport> printed;
    QStringList events;   // procedures, prints and what a test adds, in their order
    QString printFailure; // the report printer raises this when set

private:
    TDataConnection* m_savedConnection = nullptr;
    TOzyUser* m_savedUser = nullptr;
    std::unique_ptr<TOzyUser> m_user;
};

} // namespace hospfix
