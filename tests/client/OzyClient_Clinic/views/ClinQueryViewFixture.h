#pragma once
// The outpatient query and hand-in views over a recording fake of the Clinic and System
// services: the tables as the server declares them with the rows a test puts there (the fake
// evaluates the views' conditions over them), every procedure with its inputs and the answers or
// refusals the test chooses, the system parameters, a user whose codes the test sets, the
// module's operations in the registry, a main view that records what it was asked to show, the
// log lines, the hand-in sheets handed to the report printer and a VAT-invoice plug-in.

#include "tests/client/OzyClient_Clinic/ClinDataFixture.h"
#include "tests/framework/App_DAView/DataViewFixture.h"
#include "tests/framework/ScriptBindings/App_Common/TestMainView.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/views/ClinicOperations.h"
#include "client/OzyClient_System/OzyClient_System.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/views/ViewOperation.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QMessageBox>

#include <map>
#include <memory>

namespace clinviewtest {

using da::TDADataType;
using fake::Field;

struct LogLine
{
    TLogType Type;
    int Code;
    QString Text;
};

// The VAT-invoice plug-in: the invoice numbers it was asked for.
class TTestSKClinFee : public ISKClinFee
{
public:
    void IssueVATInvoice(TCustomData* AInvoice) override
    {
        Issued << AInvoice->AsString(QStringLiteral("ClinFeeID"));
    }
    QStringList Issued;
};

inline da::TDASchema QueryViewSchema()
{
    da::TDASchema s = clintest::ClinicSchema();
    s.Tables.push_back(
        clintest::WithParams(fake::Table(QStringLiteral("Pro_Clin_Reg_Query"),
                                         {Field(QStringLiteral("ClinID"), TDADataType::datString, 12, true),
                                          Field(QStringLiteral("PatientName"), TDADataType::datString, 40),
                                          Field(QStringLiteral("RegDate"), TDADataType::datDateTime)}),
                             {{QStringLiteral("QueryFlag"), TDADataType::datInteger},
                              {QStringLiteral("QueryValue"), TDADataType::datString},
                              {QStringLiteral("BeginDate"), TDADataType::datDateTime},
                              {QStringLiteral("EndDate"), TDADataType::datDateTime}}));
    s.Tables.push_back(fake::Table(QStringLiteral("Fee_Balance"),
                                   {Field(QStringLiteral("BalanceID"), TDADataType::datInteger, 0, true),
                                    Field(QStringLiteral("BalanceTypeID"), TDADataType::datInteger),
                                    Field(QStringLiteral("BalanceOpID"), TDADataType::datString, 20),
                                    Field(QStringLiteral("BalanceTime"), TDADataType::datDateTime),
                                    Field(QStringLiteral("CheckSign"), TDADataType::datInteger),
                                    Field(QStringLiteral("CheckOpID"), TDADataType::datString, 20),
                                    Field(QStringLiteral("CheckTime"), TDADataType::datDateTime)}));
    s.Tables.push_back(fake::Table(QStringLiteral("Sys_Param"),
                                   {Field(QStringLiteral("ParamName"), TDADataType::datString, 50, true),
                                    Field(QStringLiteral("ParamValue"), TDADataType::datWideString, 200)}));
    for (const char* name :
         {"Pro_Clin_Fee_Balance", "Pro_Clin_Reg_Balance", "Pro_Fee_Balance_Check", "Pro_Fee_Balance_Cancel",
          "Pro_Clin_Fee_CalcPrintTimes", "Pro_Clin_Fee_Print_After"})
        s.Commands.push_back({QString::fromLatin1(name), {}});
    return s;
}

// An invoice row of "Clin_FeeMaster": number, operator, BalanceID, the money fields empty.
inline QVector<rtl::Variant> InvoiceRow(const QString& AClinFeeID, const QString& AOpID, int ABalanceID = 0)
{
    QVector<rtl::Variant> row{AClinFeeID, AOpID, ABalanceID};
    for (int i = 0; i < 10; ++i)
        row << rtl::VarFromCurrency(rtl::Currency(0));
    for (int i = 0; i < 6; ++i)
        row << QString();
    row << 0 << 0;
    return row;
}

class ClinQueryViewFixture : public DataViewFixture
{
protected:
    void SetUp() override
    {
        DataViewFixture::SetUp();
        if (HasFatalFailure())
            return;
        connection.AdapterFactory = [this](TCustomDataService& AService) {
            auto a = std::make_unique<clintest::TRecordingAdapter>();
            a->schema = QueryViewSchema();
            a->rows = rows;
            a->outputs = outputs;
            a->refusals = refusals;
            adapters[AService.ServiceName()] = a.get();
            return std::unique_ptr<da::TDADataAdapter>(std::move(a));
        };
        m_savedConnection = OzyConnection;
        m_savedUser = OzyUser;
        m_savedClin = OzyClinService;
        m_savedSys = OzySysService;
        OzyConnection = &connection;
        OzySysService = static_cast<TOzySysService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_System"), TCustomDataService::ClassOf<TOzySysService>()));
        OzyClinService = static_cast<TOzyClinService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
        m_user = std::make_unique<TOzyUser>(&connection);
        OzyUser = m_user.get();
        SetUser(QStringLiteral("sf01"), {});
        m_user->SetName(QStringLiteral("收费员甲"));
        AppCore->SetMainView(&mainView);
        m_spy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                logged.push_back({info->LogType, info->Code, info->Text});
        };
        AppCore->Logger()->LogSubject()->Attach(&m_spy);
        AppCore->SetState(asRunning);
        SetClinReportPrinter([this](const QString& AReport, const rtl::VariantArray& ANames,
                                    const rtl::VariantArray& AValues, bool, const QString&) {
            QStringList params;
            for (int i = 0; i < ANames.size() && i < AValues.size(); ++i)
                params << rtl::VarToStr(ANames[i]) + QLatin1Char('=') + rtl::VarToStr(AValues[i]);
            sheets << AReport + QLatin1Char('|') + params.join(QLatin1Char(','));
        });
        RegisterClinicOperations();
    }
    void TearDown() override
    {
        // The views go with their operations, before the services they use.
        if (AppCore) {
            AppCore->Operations()->ForEach([](TBaseOperation* op) {
                if (auto* view = qobject_cast<TViewOperation*>(op))
                    view->SetViewClass(view->GetViewClass());
            });
            AppCore->Logger()->LogSubject()->Detach(&m_spy);
            AppCore->SetMainView(nullptr);
        }
        SetClinReportPrinter({});
        if (OzyClinService)
            OzyClinService->SKClinFee = nullptr;
        OzyUser = m_savedUser;
        m_user.reset();
        OzyClinService = m_savedClin;
        OzySysService = m_savedSys;
        OzyConnection = m_savedConnection;
        DataViewFixture::TearDown();
    }

    // The user's ID and access codes (anew each time).
    void SetUser(const QString& AID, const QStringList& AAccesses)
    {
        m_user->SetID(AID);
        m_user->AccessCodes().Clear();
        for (const QString& code : AAccesses)
            m_user->AccessCodes().Add(code);
        m_user->SetOfficeID(QStringLiteral("0302"));
    }

    // The recording adapter of a service (made on its first table or command).
    clintest::TRecordingAdapter& Adapter(const char* AService = "OzyService_Clinic")
    {
        clintest::TRecordingAdapter* a = adapters[QString::fromLatin1(AService)];
        EXPECT_NE(a, nullptr);
        return *a;
    }
    // The rows of a table from now on (also in adapters made already).
    void PutRows(const QString& ATable, std::vector<QVector<rtl::Variant>> ARows)
    {
        rows[ATable] = ARows;
        for (auto& [name, a] : adapters)
            a->rows[ATable] = ARows;
    }
    void Refuse(const QString& ACommand, const QString& AMessage)
    {
        refusals[ACommand] = AMessage;
        for (auto& [name, a] : adapters)
            a->refusals[ACommand] = AMessage;
    }
    void Answer(const QString& ACommand, const QString& AOutput, const rtl::Variant& AValue)
    {
        da::TDADataParameter p;
        p.Name = AOutput;
        p.Value = AValue;
        outputs[ACommand] = {p};
        for (auto& [name, a] : adapters)
            a->outputs[ACommand] = {p};
    }
    // The procedures run so far, by name, and the last one of a name.
    QStringList Procs()
    {
        return adapters.count(QStringLiteral("OzyService_Clinic")) ? Adapter().CommandNames() : QStringList();
    }
    int ProcCount(const QString& AName) { return int(Procs().count(AName)); }
    clintest::TSentCommand LastProc(const QString& AName)
    {
        const auto& sent = Adapter().commands;
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->Name == AName)
                return *it;
        ADD_FAILURE() << "no " << AName.toStdString();
        return {};
    }
    // The view of an operation of the module, made as the menu makes it.
    template <class T> T* ViewOf(const char* AOperationID)
    {
        auto* op = qobject_cast<TViewOperation*>(
            AppCore->Operations()->SearchOperation(QString::fromLatin1(AOperationID)));
        EXPECT_NE(op, nullptr) << AOperationID;
        return op ? qobject_cast<T*>(op->View()) : nullptr;
    }
    // Information lines (code 1) with this text.
    int Logged(const QString& AText) const
    {
        int n = 0;
        for (const LogLine& line : logged)
            n += line.Text == AText && line.Type == mtInfo && line.Code == 1 ? 1 : 0;
        return n;
    }
    // The message boxes shown since the last ClearHistory, as "caption:text".
    static QStringList Messages()
    {
        QStringList shown;
        for (const rtl::ModalRequest& request : rtl::ModalSeam::History())
            if (request.kind == rtl::ModalKind::Message)
                shown << request.caption + QLatin1Char(':') + request.text;
        return shown;
    }
    static void AnswerYes() { rtl::ModalSeam::PushResult(QMessageBox::Yes); }
    static void AnswerNo() { rtl::ModalSeam::PushResult(QMessageBox::No); }
    static void AnswerOk() { rtl::ModalSeam::PushResult(QMessageBox::Ok); }
    static QDateTime At(const char* AText)
    {
        return QDateTime::fromString(QString::fromLatin1(AText), Qt::ISODate);
    }

    std::map<QString, std::vector<QVector<rtl::Variant>>> rows;
    std::map<QString, da::TDADataParameterArray> outputs;
    std::map<QString, QString> refusals;
    std::map<QString, clintest::TRecordingAdapter*> adapters;
    TDataConnection connection{nullptr, QString()};
    TTestMainView mainView;
    std::vector<LogLine> logged;
    QStringList sheets;
    TTestSKClinFee vatPlugin;

private:
    TDataConnection* m_savedConnection = nullptr;
    TOzyUser* m_savedUser = nullptr;
    TOzyClinService* m_savedClin = nullptr;
    TOzySysService* m_savedSys = nullptr;
    std::unique_ptr<TOzyUser> m_user;
    TObserver m_spy;
};

} // namespace clinviewtest
