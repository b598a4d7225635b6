/*
 * Joins the clinic and hospital services to an outside prescription-review library and its
 * companion program. The constructor hooks the review callbacks (only when the library file
 * exists) and registers a menu operation; both reach the plug-in through the PluginDrug global. A
 * review runs through Review, which loads the library, starts the companion (which reads the
 * settings first), submits the request and asks for a decision. The answer and decision stay in
 * members for the outpatient routine to store. Initialize and Finalize create and free the one
 * instance.
 */
#include "client/OzyClient_Plugin_Drug/PluginDrug.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"
#include "client/OzyClient_Hosp/OzyClient_Hosp.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/ProcOperation.h"
#include "framework/App_DAModel/CustomData.h"

#include "platform/os/Process.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QFileInfo>

TPluginDrug* PluginDrug = nullptr;

namespace {

const QString SettingsSection = QStringLiteral("KNRTClient.dll");

QString FromLibrary(const char* AText)
{
    // Library texts come back as code page 936 bytes; a null pointer becomes an empty string
    // instead of being read.
    return AText ? rtl::FromGBK(QByteArray(AText)) : QString();
}

void WriteLog(const QString& AText, int ACode)
{
    // Logging is skipped when the core or its logger is absent, so a review still runs without it.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(AText, mtInfo, ACode);
}

} // namespace

TPluginDrug::TPluginDrug()
{
    if (AppCore && AppCore->StateSubject())
        AppCore->StateSubject()->Attach(&m_stateObserver);
    // The slots and the operation reach the plug-in through the global, so that neither calls
    // into a freed plug-in: the modules never clear their slots.
    if (QFileInfo::exists(LibraryPath())) {
        // Each service is checked on its own; a missing one gets no review hook.
        if (OzyClinService)
            OzyClinService->OnRecipeReview = [](TCustomData* AData) {
                if (PluginDrug)
                    PluginDrug->ClinRecipeReview(AData);
            };
        if (OzyHospService)
            OzyHospService->OnRecipeReview = [](TCustomData* AData) {
                if (PluginDrug)
                    PluginDrug->HospRecipeReview(AData);
            };
    }
    // Registered whether or not the library exists, so the companion can still be opened from the
    // menu.
    auto* operation = new TProcOperation(QStringLiteral("plugin_drug"));
    operation->SetCategory(QStringLiteral("帮助"));
    operation->SetCaption(QStringLiteral("药事客户端"));
    operation->SetImageName(QStringLiteral("plugin_drug"));
    operation->SetOrder(QStringLiteral("z05"));
    operation->SetFlag(iOperationFlag_NoTree);
    operation->ExecuteProc = [](TProcOperation*, int, const rtl::VariantArray&) {
        if (PluginDrug)
            PluginDrug->StartClient(true);
        return rtl::Variant();
    };
}

TPluginDrug::~TPluginDrug()
{
    m_library.reset();
    // Only the companions started here end: another user's copy of the program keeps running.
    for (qint64 process : std::as_const(m_clients))
        os::ProcessRunner().Terminate(process);
}

QString TPluginDrug::LibraryPath()
{
    // The file name is appended to BinPath with no separator added.
    return AppCore ? AppCore->BinPath() + QStringLiteral("libKNRTClient.so") : QString();
}

QString TPluginDrug::ClientPath()
{
    return AppCore ? AppCore->BinPath() + QStringLiteral("KNRTClientFrame") : QString();
}

int TPluginDrug::DecisionCode(const QString& ADecision)
{
    // Example: "denied" gives 2; "Approved" or an empty answer gives 1, so a missing answer counts
    // as not denied.
    return ADecision.compare(QLatin1String("DENIED"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

QString TPluginDrug::RequestXml(const QString& AHospCode, const QString& ASubCode,
                                const QString& APatientType, const QString& ARXCode)
{
    // Escaped: a code holding "<" or "&" would break the request; ordinary values stay as they are.
    return QStringLiteral("<?xml version='1.0' encoding='GB2312'?><SubmitBasicRxRequest><AdmissionDate>"
                          "</AdmissionDate><hinCode>%1</hinCode><hinFacilityCode>%2</hinFacilityCode>"
                          "<PatientTypeCode>%3</PatientTypeCode><RXCode>%4</RXCode></SubmitBasicRxRequest>")
        .arg(AHospCode.toHtmlEscaped(), ASubCode.toHtmlEscaped(), APatientType.toHtmlEscaped(),
             ARXCode.toHtmlEscaped());
}

void TPluginDrug::ReadSettings()
{
    // A non-empty m_url marks the settings as read; if the configured URL is empty, the file is
    // read again on every call.
    if (!m_url.isEmpty() || !AppCore || !AppCore->Config())
        return;
    rtl::TIniFile* config = AppCore->Config();
    m_url = config->ReadString(SettingsSection, QStringLiteral("URL"),
                               QStringLiteral("http://127.0.0.1:8001/ServiceModule/Service/"));
    m_hospCode = config->ReadString(SettingsSection, QStringLiteral("HospCode"), QStringLiteral("430"));
    m_subCode = config->ReadString(SettingsSection, QStringLiteral("SubCode"), QStringLiteral("430"));
    m_timeout = config->ReadInteger(SettingsSection, QStringLiteral("Timeout"), 10000);
}

void TPluginDrug::StartClient(bool AForce)
{
    // m_clientStarted is set even when no process ID came back, so a failed start is not retried
    // unless AForce is true.
    if (!AForce && m_clientStarted)
        return;
    ReadSettings();
    const QString path = ClientPath();
    // The exception leaves Review, so the review ends before anything is submitted.
    if (!QFileInfo::exists(path))
        throw rtl::Exception(QStringLiteral("未找到药事客户端程序(%1)").arg(path));
    // Separate arguments and no shell: a name holding a space stays one argument, and no
    // configured value can run a command.
    const QStringList arguments = {m_url,
                                   m_hospCode,
                                   m_subCode,
                                   OzyUser ? OzyUser->ID() : QString(),
                                   OzyUser ? OzyUser->Name() : QString(),
                                   QStringLiteral("0"),
                                   QStringLiteral("0")};
    const qint64 process = os::ProcessRunner().StartDetached(path, arguments);
    // Only positive IDs are kept, so the destructor ends only processes that actually started.
    if (process > 0)
        m_clients.append(process);
    m_clientStarted = true;
}

void TPluginDrug::LoadLibrary()
{
    if (m_library || !QFileInfo::exists(LibraryPath()))
        return;
    // On failure m_library stays empty, and the next review tries to open it again.
    m_library = os::OpenLibrary(LibraryPath());
    if (!m_library)
        return;
    // Each export is resolved on its own; a null one makes Review leave its step out.
    m_commitBasicRX = m_library->Function<TCommitBasicRX>("CommitBasicRX");
    m_showWarnWindow2 = m_library->Function<TShowWarnWindow2>("ShowWarnWindow2");
    m_showDrugMonograph = m_library->Function<TShowDrugMonograph>("ShowDrugMonograph");
}

bool TPluginDrug::Review(const QString& APatientType, const QString& ARXCode, const QString& ALogBegin,
                         const QString& ALogEnd)
{
    LoadLibrary();
    // StartClient also calls ReadSettings, so the URL, codes and timeout are loaded before the
    // request is built below.
    StartClient(false);
    // Returns before any logging; m_decision keeps its value from the previous review.
    if (ARXCode.isEmpty() || !m_commitBasicRX)
        return false;
    const QString request = RequestXml(m_hospCode, m_subCode, APatientType, ARXCode);
    // %1 becomes the code and %2 the request XML; the end log gets the code and the answer.
    WriteLog(ALogBegin.arg(ARXCode, request), 0);
    // The library keeps its own texts: each is copied at once and never freed here.
    m_answer = FromLibrary(
        m_commitBasicRX(rtl::ToGBK(m_url).constData(), rtl::ToGBK(request).constData(), m_timeout));
    WriteLog(ALogEnd.arg(ARXCode, m_answer), 0);
    // Without ShowWarnWindow2 the answer is kept, but no new decision is made and false is
    // returned.
    if (!m_showWarnWindow2)
        return false;
    const QString decision =
        FromLibrary(m_showWarnWindow2(rtl::ToGBK(m_url).constData(), rtl::ToGBK(m_hospCode).constData(),
                                      rtl::ToGBK(m_subCode).constData(), rtl::ToGBK(m_answer).constData()));
    m_decision = DecisionCode(decision);
    return true;
}

void TPluginDrug::ClinRecipeReview(TCustomData* AData)
{
    const QString recipeID = AData ? AData->AsString(QStringLiteral("RecipeID")) : QString();
    // On false neither the server nor the header is touched.
    if (!Review(QStringLiteral("OUTPATIENT"), recipeID, QStringLiteral("门诊审方开始|%1|%2"),
                QStringLiteral("门诊审方结束|%1|%2")))
        return;
    // toInt gives 0 for an ID that is not a number.
    if (OzyClinService)
        OzyClinService->RecMasterDrugCheck(recipeID.toInt(), m_decision);
    // Only a TcdRecMaster gets the sign; other data objects skip this step.
    if (auto* master = dynamic_cast<TcdRecMaster*>(AData))
        master->SetCheckSign(m_decision);
    WriteLog(QStringLiteral("门诊审方完成|%1").arg(recipeID), 1);
}

void TPluginDrug::HospRecipeReview(TCustomData* AData)
{
    // The result of Review is not used; the decision stays in m_decision.
    const QString hospID = AData ? AData->AsString(QStringLiteral("HospID")) : QString();
    // The inpatient decision is only kept: nothing on the server receives it.
    Review(QStringLiteral("INPATIENT"), hospID, QStringLiteral("住院审方开始|%1|%2"),
           QStringLiteral("住院审方结束|%1|%2"));
}

void InitializeOzyClient_Plugin_Drug()
{
    // A second call does nothing, so the services are hooked only once.
    if (!PluginDrug)
        PluginDrug = new TPluginDrug();
}

void FinalizeOzyClient_Plugin_Drug()
{
    delete PluginDrug;
    // Cleared so that callbacks still held by the services return without acting.
    PluginDrug = nullptr;
}
