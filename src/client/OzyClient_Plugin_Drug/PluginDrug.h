#pragma once
// The prescription-review plug-in. It joins the client to an outside review library
// ("libKNRTClient.so" in the program's folder: CommitBasicRX, ShowWarnWindow2 and
// ShowDrugMonograph, C calls with zero-terminated code page 936 texts owned by the library) and
// to its companion program ("KNRTClientFrame" in the same folder), both outside parties.
//
// Contract:
// - Made at the unit's start-up, after the organizer made the service objects: when the library
//   file exists, the outpatient and inpatient review routines go into OnRecipeReview of
//   OzyClinService and OzyHospService; the menu operation "plugin_drug" is registered in every
//   case and starts a new companion each time it runs.
// - The settings (section "KNRTClient.dll" of the configuration file) are read on first need and
//   count as read once URL is not empty.
// - A review loads the library on first use, starts the companion once (a missing companion
//   raises "未找到药事客户端程序(%s)" with its path and ends the review), and submits the
//   prescription (outpatient: RecipeID, inpatient: HospID). The outpatient decision (2 for
//   "DENIED" in any case, else 1) is stored with RecMasterDrugCheck and set on the header
//   without a pending change; the inpatient decision is only kept. A missing export leaves its
//   step out. Errors inside the outside library are not caught.
// - The companion gets its settings as separate arguments (no shell), and only the companions
//   this plug-in started are ended when it is freed.

#include "framework/App_Common/Subject.h"

#include "platform/os/Library.h"

#include <QList>
#include <QString>

#include <memory>

class TCustomData;

class TPluginDrug
{
public:
    using TCommitBasicRX = const char* (*)(const char* AURL, const char* ARequest, int ATimeout);
    using TShowWarnWindow2 = const char* (*)(const char* AURL, const char* AHospCode, const char* ASubCode,
                                             const char* AAnswer);
    using TShowDrugMonograph = const char* (*)(const char* ADrugCode);

    TPluginDrug();
    ~TPluginDrug();
    TPluginDrug(const TPluginDrug&) = delete;
    TPluginDrug& operator=(const TPluginDrug&) = delete;

    // Starts the companion program unless AForce is false and it was started already.
    void StartClient(bool AForce);
    void ClinRecipeReview(TCustomData* AData);
    void HospRecipeReview(TCustomData* AData);

    // 2 when ADecision is "DENIED" ignoring case, else 1.
    static int DecisionCode(const QString& ADecision);
    // The review request for APatientType ("OUTPATIENT" or "INPATIENT") and ARXCode, values
    // escaped for XML.
    static QString RequestXml(const QString& AHospCode, const QString& ASubCode, const QString& APatientType,
                              const QString& ARXCode);

    // The library and companion file names in the program's folder.
    static QString LibraryPath();
    static QString ClientPath();

    QString URL() const { return m_url; }
    QString HospCode() const { return m_hospCode; }
    QString SubCode() const { return m_subCode; }
    int Timeout() const { return m_timeout; }
    QString LastAnswer() const { return m_answer; }
    int LastDecision() const { return m_decision; }
    bool ClientStarted() const { return m_clientStarted; }

private:
    void ReadSettings();
    void LoadLibrary();
    // Submits ARXCode and returns whether a decision was taken (ShowWarnWindow2 resolved).
    bool Review(const QString& APatientType, const QString& ARXCode, const QString& ALogBegin,
                const QString& ALogEnd);

    TObserver m_stateObserver;
    QString m_url;
    QString m_hospCode;
    QString m_subCode;
    int m_timeout = 10000;
    std::unique_ptr<os::TLibrary> m_library;
    TCommitBasicRX m_commitBasicRX = nullptr;
    TShowWarnWindow2 m_showWarnWindow2 = nullptr;
    TShowDrugMonograph m_showDrugMonograph = nullptr;
    QString m_answer;
    int m_decision = 0;
    bool m_clientStarted = false;
    QList<qint64> m_clients; // the companions this plug-in started
};

// The plug-in while its unit is initialised; nullptr before and after.
extern TPluginDrug* PluginDrug;

void InitializeOzyClient_Plugin_Drug();
void FinalizeOzyClient_Plugin_Drug();
