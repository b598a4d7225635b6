#pragma once
// TAppCore: the one object every other part of the client reaches first. It knows the
// application's identity, the folders beside the program, the three settings files, the
// registries, the log, the image lists, the user and the main view, and carries the
// application state. The global AppCore holds it (see InitializeApp_Common).

#include "framework/App_Common/Subject.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/ui/Application.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class TBaseUser;
class TFileImageList;
class TFunctionContainer;
class TImageCenter;
class TLogger;
class TMainView;
class TOperations;

enum TAppState { asNone = 0, asBeginning = 1, asRunning = 2, asAskQuit = 3, asEnding = 4 };

class TAppCore : public QObject
{
    Q_OBJECT
public:
    // Takes the program path from the running application.
    TAppCore();
    // The program at exePath, e.g. <AppPath>/bin/x (tests build an installation tree).
    explicit TAppCore(const QString& exePath);
    ~TAppCore() override; // never raises; clears AppCore when it points here

    TAppState State() const { return TAppState(m_state.load()); }
    // A new value is stored and announced to StateSubject, then the core's own work runs.
    void SetState(TAppState AState);

    // Logs the exception and hands it to the handler that was installed before the core's.
    void HandleException(QObject* Sender, const std::exception& E);

    QString ID() const { return m_id; }
    void SetID(const QString& v) { m_id = v; }
    QString Version() const { return m_version; }
    void SetVersion(const QString& v) { m_version = v; }
    QString ResourceVersion() const { return m_resourceVersion; }
    void SetResourceVersion(const QString& v) { m_resourceVersion = v; }
    QString ExeName() const { return m_exeName; }
    QString ExeFileName() const { return m_exeFileName; } // the program's full path
    QString AppPath() const { return m_appPath; }
    QString BinPath() const { return m_appPath + QStringLiteral("bin/"); }
    QString DataPath() const { return m_appPath + QStringLiteral("data/"); }
    QString ImagePath() const { return m_appPath + QStringLiteral("image/"); }
    QString UserPath() const { return m_appPath + QStringLiteral("user/"); }
    QString TempPath() const { return m_appPath + QStringLiteral("temp/"); }
    QString LogFileName() const { return m_logFileName; }

    rtl::TIniFile* Config() const { return m_config.get(); }
    rtl::TIniFile* IniFile() const { return m_iniFile.get(); }
    rtl::TIniFile* UserIni() const { return m_userIni.get(); }
    TOperations* Operations() const { return m_operations.get(); }
    TFunctionContainer* Functions() const { return m_functions.get(); }
    TLogger* Logger() const { return m_logger.get(); }
    TFileImageList* SmallImage() const { return m_smallImage.get(); }
    TFileImageList* LargeImage() const { return m_largeImage.get(); }
    TFileImageList* ToolBarImage() const { return m_toolBarImage; }
    void SetToolBarImage(TFileImageList* v) { m_toolBarImage = v; }
    TImageCenter* ImageCenter() const { return m_imageCenter.get(); }
    TSubject* StateSubject() const { return m_stateSubject.get(); }
    TMainView* MainView() const;
    void SetMainView(TMainView* v);
    TBaseUser* User() const;
    void SetUser(TBaseUser* v);

protected:
    virtual void Initialize(const QString& exePath);
    virtual void DoBeginning();
    virtual void DoEnding() {}
    // Where the application keeps its exception handler; nullptr without an application object.
    virtual rtl::TExceptionEvent* ApplicationExceptionEvent();

private:
    std::atomic<int> m_state{asNone}; // read by log writers on other threads
    QString m_id, m_version, m_resourceVersion;
    QString m_exeFileName, m_exeName, m_appPath, m_logFileName;
    std::unique_ptr<rtl::TIniFile> m_iniFile, m_config, m_userIni;
    std::unique_ptr<TLogger> m_logger;
    std::unique_ptr<TFileImageList> m_smallImage, m_largeImage;
    TFileImageList* m_toolBarImage = nullptr;
    std::unique_ptr<TImageCenter> m_imageCenter;
    std::unique_ptr<TSubject> m_stateSubject;
    std::unique_ptr<TOperations> m_operations;
    std::unique_ptr<TFunctionContainer> m_functions;
    QPointer<QObject> m_mainView;
    QPointer<QObject> m_user;
    rtl::TExceptionEvent m_savedOnException;
    bool m_exceptionHooked = false;
    rtl::TExceptionEvent* m_hookedSlot = nullptr;
    QPointer<QObject> m_hookedApp; // the application whose handler was replaced, if any
    bool m_hookedFromApp = false;
};

extern TAppCore* AppCore;

// Unit start-up and shut-down of App_Common: create and free AppCore.
void InitializeApp_Common();
void FinalizeApp_Common();
