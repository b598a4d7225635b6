#pragma once
// The ward's panels and operations over the recording data service (HospServiceFixture): the
// view units started, the module's operations registered, the tables the ward business reads
// declared in memory, the user 0101 of ward 2001, stand-in operations that record the jumps
// made to them, and message boxes and dialogs answered through the modal seam.

#include "tests/client/OzyClient_Hosp/HospServiceFixture.h"

#include "client/OzyClient_Hosp/views/HospOperations.h"
#include "client/OzyClient_Hosp/views/HospPatientViews.h"
#include "client/OzyClient_Hosp/views/HospWardOperations.h"
#include "client/OzyClient_Hosp/views/HospWardViews.h"

#include "framework/App_Class/views/ClassUnit.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_Common/Subject.h"
#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/DictIMEDialog.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/ObjectHandles.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QMessageBox>

namespace hospfix {

// An operation standing in for another module's screen: every command it gets, as
// "code command param0".
class RecordingOperation : public TBaseOperation
{
    Q_OBJECT
public:
    RecordingOperation(const QString& AID, QStringList* ALog) : TBaseOperation(AID), m_log(ALog) {}

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override
    {
        *m_log << QStringLiteral("%1 %2 %3").arg(GUID()).arg(CommandID).arg(rtl::VarToStr(Param.value(0)));
        return {};
    }

private:
    QStringList* m_log;
};

// A recording smart audit: its discharge verdict, and the calls it got.
class FakeAudit : public IZNSHHospAdviceAudit
{
public:
    bool Verdict = true;
    QStringList Calls;
    bool AuditAdvice(const QString&, TCustomData*) override { return true; }
    void ItemsCancelled(TCustomData*) override {}
    bool AuditApply(const QString&, TCustomData*) override { return true; }
    void AdviceExecuted(const QString&, const QString&, const QDateTime&) override {}
    bool AuditDischarge(const QString& HospID) override
    {
        Calls << QStringLiteral("AuditDischarge ") + HospID;
        return Verdict;
    }
    void ShowAudit(const QString& HospID) override { Calls << QStringLiteral("ShowAudit ") + HospID; }
};

class HospWardFixture : public HospServiceFixture
{
protected:
    void SetUp() override
    {
        HospServiceFixture::SetUp();
        using da::TDADataType;
        using fake::Field;
        AddTable(fake::Table(QStringLiteral("Hosp_Office_Help"),
                             {Field(QStringLiteral("OfficeID"), TDADataType::datString, 8)}));
        AddTable(fake::Table(QStringLiteral("Sys_HospOffice"),
                             {Field(QStringLiteral("OfficeID"), TDADataType::datString, 8, true),
                              Field(QStringLiteral("OfficeName"), TDADataType::datWideString, 20)}));
        AddTable(fake::Table(QStringLiteral("Hosp_OfficeChange"),
                             {Field(QStringLiteral("ChangeID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                              Field(QStringLiteral("OutOfficeID"), TDADataType::datString, 8),
                              Field(QStringLiteral("InOfficeID"), TDADataType::datString, 8),
                              Field(QStringLiteral("ChangeSign"), TDADataType::datInteger)}));
        AddTable(fake::Table(QStringLiteral("Hosp_CreditAdjust"),
                             {Field(QStringLiteral("AdjustID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("AdjustType"), TDADataType::datString, 4),
                              Field(QStringLiteral("AdjustMoney"), TDADataType::datCurrency),
                              Field(QStringLiteral("Memo"), TDADataType::datWideString, 50)}));
        AddTable(fake::Table(QStringLiteral("Hosp_Baby"),
                             {Field(QStringLiteral("BabyID"), TDADataType::datInteger, 0, true),
                              Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                              Field(QStringLiteral("BedID"), TDADataType::datString, 10),
                              Field(QStringLiteral("BabyName"), TDADataType::datWideString, 20)}));
        AddTable(fake::Table(QStringLiteral("Hosp_FeeStat"),
                             {Field(QStringLiteral("HospID"), TDADataType::datString, 10),
                              Field(QStringLiteral("StatName"), TDADataType::datWideString, 20),
                              Field(QStringLiteral("FeeMoney"), TDADataType::datCurrency)}));
        SetRows(QStringLiteral("Sys_HospOffice"), {{QStringLiteral("2001"), QStringLiteral("内科病区")},
                                                   {QStringLiteral("2002"), QStringLiteral("外科病区")}});
        InitializeApp_DevExpress();
        InitializeApp_Class();
        InitializeApp_DAView();
        m_started = true;
        DataContainer->RegisterData(&connection, QStringLiteral("OzyService_System"),
                                    QStringLiteral("Sys_HospOffice"), 0, QString());
        RegisterHospOperations();
        // The screens the panels jump to are other views' own (the settlement list shares its
        // code with this module's query command): here a jump meets a test's stand-in or nothing.
        TOperations* operations = AppCore->Operations();
        for (int i = operations->Count() - 1; i >= 0; --i) {
            TBaseOperation* op = operations->Items(i);
            if (qobject_cast<TViewOperation*>(op) &&
                QStringList({QStringLiteral("hosp_apply_query"), QStringLiteral("hosp_feedetail_query"),
                             QStringLiteral("hosp_feemaster_query"), QStringLiteral("hosp_payment")})
                    .contains(op->GUID(), Qt::CaseInsensitive))
                delete op;
        }
        m_spy.OnUpdate = [this](QObject* sender) {
            if (auto* info = qobject_cast<TLogInfo*>(sender))
                logged << QStringLiteral("%1|%2|%3").arg(int(info->LogType)).arg(info->Code).arg(info->Text);
        };
        AppCore->Logger()->LogSubject()->Attach(&m_spy);
        AppCore->SetState(asRunning);
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
        rtl::ModalSeam::ClearPending();
        if (m_started) {
            AppCore->Logger()->LogSubject()->Detach(&m_spy);
            if (service)
                service->ZNSHHospAdviceAudit = nullptr;
            // The operations free their views (and the panels their dialogs) before the units go.
            std::vector<TBaseOperation*> all;
            AppCore->Operations()->ForEach([&all](TBaseOperation* op) { all.push_back(op); });
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                delete *it;
            FinalizeApp_DAView();
            FinalizeApp_Class();
            FinalizeApp_DevExpress();
        }
        HospServiceFixture::TearDown();
    }

public:
    void AddTable(const da::TDASchemaTable& ATable)
    {
        schema.Tables.push_back(ATable);
        for (auto& [name, adapter] : adapters)
            adapter->schema.Tables.push_back(ATable);
    }
    void SetRows(const QString& ATable, std::vector<QVector<rtl::Variant>> ARows)
    {
        rows[ATable] = ARows;
        for (auto& [name, adapter] : adapters)
            adapter->rows[ATable] = ARows;
    }

    template <class T> T* Operation(const QString& AID)
    {
        TOperations* operations = AppCore->Operations();
        for (int i = 0; i < operations->Count(); ++i)
            if (auto* op = qobject_cast<T*>(operations->Items(i)); op && op->GUID() == AID)
                return op;
        return nullptr;
    }
    // The view of a view operation, made as the operation makes it (plug-ins collected).
    template <class T> T* View(const QString& AID)
    {
        auto* op = Operation<TViewOperation>(AID);
        return op ? qobject_cast<T*>(op->View()) : nullptr;
    }
    // The ward list showing these patients, positioned on the one of that HospID.
    TcvHospPatient* WardList(std::vector<QVector<rtl::Variant>> APatients, const QString& AHospID = {})
    {
        SetPatients(std::move(APatients));
        auto* list = View<TcvHospPatient>(QStringLiteral("hosp_patient"));
        list->DataQuery();
        if (!AHospID.isEmpty()) {
            EXPECT_TRUE(list->ViewData()->Locate(QStringLiteral("HospID"), AHospID));
        }
        return list;
    }
    TcvHospPatientInOut* InOutList(std::vector<QVector<rtl::Variant>> APatients, const QString& AHospID = {})
    {
        SetPatients(std::move(APatients));
        auto* list = View<TcvHospPatientInOut>(QStringLiteral("hosp_patient_inout"));
        list->DataQuery();
        if (!AHospID.isEmpty()) {
            EXPECT_TRUE(list->ViewData()->Locate(QStringLiteral("HospID"), AHospID));
        }
        return list;
    }
    // A panel given its host (command 4) as the host's plug-in manager gives it.
    template <class T> T* Panel(const QString& AID, TBaseView* AHost)
    {
        auto* panel = View<T>(AID);
        if (panel)
            panel->DoExecute(iOperationCommand_PluginControl, {rtl::ObjectHandles::ToVariant(AHost)});
        return panel;
    }

    // The names of the procedures run since the last Forget().
    QStringList Sent() const
    {
        QStringList names;
        for (const SentProc& p : procs.Sent)
            names << p.Name;
        return names;
    }
    // "name=value" of one input of the n-th procedure run.
    QString Input(int n, const QString& AName) const
    {
        for (const da::TDADataParameter& p : procs.Sent.at(size_t(n)).Inputs)
            if (p.Name == AName)
                return rtl::VarToStr(p.Value);
        return QStringLiteral("(none)");
    }
    void Forget()
    {
        procs.Sent.clear();
        events.clear();
        logged.clear();
        jumps.clear();
        rtl::ModalSeam::ClearHistory();
    }
    // The message boxes shown, as "caption:text".
    static QStringList Messages()
    {
        QStringList shown;
        for (const rtl::ModalRequest& request : rtl::ModalSeam::History())
            if (request.kind == rtl::ModalKind::Message)
                shown << request.caption + QLatin1Char(':') + request.text;
        return shown;
    }
    // Windows shown modally (not message boxes), by class.
    static QStringList Windows()
    {
        QStringList shown;
        for (const rtl::ModalRequest& request : rtl::ModalSeam::History())
            if (request.kind != rtl::ModalKind::Message && request.window)
                shown << QString::fromLatin1(request.window->metaObject()->className());
        return shown;
    }
    // The next dictionary lookup picks the row of that key (empty: cancels).
    static void AnswerDictionary(const QString& AField, const QString& AValue)
    {
        rtl::ModalSeam::Push([AField, AValue](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TDictIMEDialog*>(request.window);
            if (!dialog || AValue.isEmpty())
                return {QDialog::Rejected, {}};
            if (!dialog->DataView()->ViewData()->Locate(AField, AValue))
                return {QDialog::Rejected, {}};
            return {QDialog::Accepted, {}};
        });
    }
    static void AnswerQuestion(bool AYes)
    {
        rtl::ModalSeam::PushResult(AYes ? QMessageBox::Yes : QMessageBox::No);
    }
    // Stand-ins recording into `jumps`, under these codes.
    void StandIns(const QStringList& ACodes)
    {
        for (const QString& code : ACodes)
            new RecordingOperation(code, &jumps);
    }
    void SetAdmin(bool AAdmin) { User()->SetIsAdmin(AAdmin); }

    QStringList logged; // "type|code|text"
    QStringList jumps;
    FakeAudit audit;

private:
    TObserver m_spy;
    bool m_started = false;
};

} // namespace hospfix
