#pragma once
// The organizer: made at start-up before the login dialog, it gives the application its
// identity, points the connection at the configured server, registers the system operations
// and the modules' data and operations, and reacts to the user's login and to the
// application reaching asBeginning. At the end it remembers the chosen server.

#include "framework/App_Common/Subject.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class TCustomData;
class TDBScriptLoader;

class TOzyBaseOrganizer : public QObject
{
    Q_OBJECT
public:
    explicit TOzyBaseOrganizer(QObject* AOwner);
    ~TOzyBaseOrganizer() override; // writes [Application] TargetIndex to the settings file

    virtual void AppStateChanged(QObject* Sender);
    virtual void LoginChanged(QObject* Sender);
    virtual void UserLoggedIn();
    virtual void UserLoggedOut() {}
    virtual void InitDataServices() {}
    virtual void InitOperations();

    // "Sys_MyOffice" of the user; with more than one row the user picks one in the dictionary
    // dialog, the server is told (SendOffice) and only then the user's office changes.
    // Failures are reported through AppCore and leave the login's office.
    void ChooseOffice();
    void UpdateStatusBar();
    // "%s[%s] %s[%s]": user name, user ID, office name, office ID.
    static QString UserPanelText();
    // "软件ID:%s 版本号:%s": AppCore's ID and version.
    static QString SoftwarePanelText();

    // The print parameters ("Misc_PrintParam" of OzyService_System), made and opened on the first
    // call, owned by the organizer, with change logging off: values typed before a print stay on
    // this workstation. Each non-empty "DefaultValue" is evaluated once into "ParamValue"; one that
    // fails keeps the stored value and logs an error (code 1) naming report and parameter. A
    // failed open raises and leaves nothing made.
    TCustomData* PrintParams();

    int UserPanel() const { return m_userPanel; }
    int SoftwarePanel() const { return m_softwarePanel; }

protected:
    // "SelectOffice" of "OzyService_System" on OzyConnection.
    virtual void SendOffice(const QString& AOfficeID, const QString& AOfficeName, const QString& AOfficeUse);
    // The base constructor's work. C++ runs a base constructor before the derived one's
    // body, so each class calls this where the design puts "inherited Create".
    void CreateBase();

private:
    void EvaluatePrintParamDefaults(TCustomData* AData);

    TObserver m_stateObserver;
    TObserver m_loginObserver;
    int m_userPanel = -1;
    int m_softwarePanel = -1;
    QPointer<TCustomData> m_printParams;
};

class TOzyClientOrganizer : public TOzyBaseOrganizer
{
    Q_OBJECT
public:
    explicit TOzyClientOrganizer(QObject* AOwner);
    ~TOzyClientOrganizer() override;

    void AppStateChanged(QObject* Sender) override;
    void UserLoggedIn() override;
    void InitDataServices() override;
    void InitOperations() override;

    // Steps at asBeginning that their own units fill in.
    void LoadScriptOperations();
    void LoadInOutOperations();

    TDBScriptLoader* ScriptLoader() const { return m_scriptLoader.get(); }

private:
    std::unique_ptr<TCustomData> m_scriptData;
    std::unique_ptr<TDBScriptLoader> m_scriptLoader;
};

extern TOzyClientOrganizer* ClientOrganizer;

// The business-printer kinds the organizer registers, in order.
const QStringList& OzyBusinessPrinterKinds();

// The application ID and version this client announces.
inline const QString OzyAppID = QStringLiteral("OZY");
inline const QString OzyAppVersion = QStringLiteral("2023.02.07");

// Unit start-up and shut-down of OzyClient_Organizer.
void InitializeOzyClient_Organizer();
void FinalizeOzyClient_Organizer();
