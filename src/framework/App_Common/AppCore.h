#pragma once
// TAppCore: the one object every other part of the client reaches first. It knows the
// application's identity, the folders beside the program, the three settings files, the
// registries, the log, the image lists, the user and the main view, and carries the
// application state. The global AppCore holds it (see InitializeApp_Common).

#include "framework/App_Common/Subject.h"

#include "platform/rtl/IniFile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class TBaseUser;
class TFileImageList;
class TFunctionContainer;
class TImageCenter;
class TLogger;
class TMainView;
class TOperations;

enum TAppState { asNone = 0, asBeginning = 1, asRunning = 2, asAskQuit = 3, asEnding = 4 };

// An application's handler of exceptions that escape event handlers (rtl::TExceptionEvent).
using TAppExceptionEvent = std::function<void(QObject* Sender, const std::exception& E)>;

// Where the application keeps that handler. The core does not know the widget application:
// the views side installs the finder (InitializeApp_Common_Views); without one there is
// nothing to hook.
struct TAppExceptionSlot
{
    TAppExceptionEvent* Event = nullptr; // nullptr: no application object
    QObject* Holder = nullptr;           // the object holding Event; nullptr when it outlives any core
};
using TAppExceptionSlotFinder = std::function<TAppExceptionSlot()>;
// Replaces the finder; an empty one removes it.
void SetAppExceptionSlotFinder(TAppExceptionSlotFinder AFinder);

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
    // Defined with the views (App_Common_Views): only widget code reaches the main view.
    TMainView* MainView() const;
    void SetMainView(TMainView* v);
    TBaseUser* User() const;
    void SetUser(TBaseUser* v);

protected:
    virtual void Initialize(const QString& exePath);
    virtual void DoBeginning();
    virtual void DoEnding() {}
    // Where the application keeps its exception handler: what the installed finder gives.
    virtual TAppExceptionSlot ApplicationExceptionSlot();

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
    TAppExceptionEvent m_savedOnException;
    TAppExceptionEvent* m_hookedSlot = nullptr; // set once the core's handler is installed
    QPointer<QObject> m_hookedHolder;           // the object holding that slot, if it can go first
    bool m_hookedHolderTracked = false;
};

extern TAppCore* AppCore;

// Unit start-up and shut-down of App_Common: create and free AppCore.
void InitializeApp_Common();
void FinalizeApp_Common();
