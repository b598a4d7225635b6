/*
 * Builds and tears down the application core behind the global AppCore. Construction publishes
 * AppCore, then derives the paths, opens the three settings files beside the program, and makes
 * the logger, image lists and registries. Entering asBeginning loads and starts the operations and
 * swaps the application's exception handler for the core's, which logs and then forwards to the
 * saved one. The destructor frees in dependency order and puts the saved handler back.
 */
#include "framework/App_Common/AppCore.h"

#include "framework/App_Common/BaseUser.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Operations.h"

#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QFileInfo>

TAppCore* AppCore = nullptr;

namespace {

TAppExceptionSlotFinder& SlotFinder()
{
    static TAppExceptionSlotFinder finder;
    return finder;
}

} // namespace

void SetAppExceptionSlotFinder(TAppExceptionSlotFinder AFinder)
{
    SlotFinder() = std::move(AFinder);
}

TAppCore::TAppCore() : TAppCore(QCoreApplication::applicationFilePath()) {}

TAppCore::TAppCore(const QString& exePath)
{
    AppCore = this; // everything Initialize makes can reach the core already
    Initialize(exePath);
}

void TAppCore::Initialize(const QString& exePath)
{
    m_state = asNone;

    const QFileInfo exe(exePath);
    m_exeFileName = exe.absoluteFilePath();
    m_exeName = exe.fileName();
    // The application folder is the one above the program's folder (…/A/bin/x gives …/A/).
    const QFileInfo binDir(exe.absolutePath());
    QString appPath = binDir.absolutePath();
    if (!appPath.endsWith(QLatin1Char('/')))
        appPath += QLatin1Char('/');
    m_appPath = appPath;
    // For /opt/A/bin/x this gives /opt/A/ and /opt/A/log/x; the path getters append folder names
    // to the trailing slash added above.
    m_logFileName = m_appPath + QStringLiteral("log/") + m_exeName;

    m_iniFile = std::make_unique<rtl::TIniFile>(m_exeFileName + QStringLiteral(".ini"));
    m_config = std::make_unique<rtl::TIniFile>(m_exeFileName + QStringLiteral(".config.ini"));
    m_userIni = std::make_unique<rtl::TIniFile>(m_exeFileName + QStringLiteral(".user.ini"));

    m_logger = std::make_unique<TLogger>();
    m_logger->LoadState(m_iniFile.get());

    m_smallImage = std::make_unique<TFileImageList>(nullptr, ImagePath() + QStringLiteral("16/"),
                                                    QStringLiteral("16"), QStringLiteral("default"), 16, 16);
    m_largeImage = std::make_unique<TFileImageList>(nullptr, ImagePath() + QStringLiteral("24/"),
                                                    QStringLiteral("24"), QStringLiteral("default"), 24, 24);
    m_imageCenter = std::make_unique<TImageCenter>(ImagePath());

    m_stateSubject = std::make_unique<TSubject>();
    m_operations = std::make_unique<TOperations>();
    m_functions = std::make_unique<TFunctionContainer>();

    const QString app = QStringLiteral("Application");
    m_id = m_config->ReadString(app, QStringLiteral("AppID"), QStringLiteral("框架"));
    m_version = m_config->ReadString(app, QStringLiteral("AppVer"), QStringLiteral("2.0"));
    // UseLargeIcon defaults to true, so without that key tool bars use the 24-pixel list.
    m_toolBarImage = m_iniFile->ReadBool(app, QStringLiteral("UseLargeIcon"), true) ? m_largeImage.get()
                                                                                    : m_smallImage.get();

    m_logger->Write(QStringLiteral("程序启动"), mtInfo, 0);
}

TAppCore::~TAppCore()
{
    // Operations and functions go first, while the logger and settings files still exist; the
    // logger is saved and freed before the settings file it writes into.
    m_operations.reset();
    m_functions.reset();
    m_toolBarImage = nullptr;
    m_smallImage.reset();
    m_largeImage.reset();
    m_imageCenter.reset();
    m_stateSubject.reset();
    if (m_logger) {
        m_logger->Write(QStringLiteral("程序结束"), mtInfo, 0);
        m_logger->SaveLog(m_logFileName);
        try {
            m_logger->SaveState(m_iniFile.get());
        } catch (const rtl::EIniFileException&) {
            // The settings file cannot be written at exit; raising here would terminate the program.
        }
    }
    m_logger.reset();
    m_iniFile.reset();
    m_config.reset();
    m_userIni.reset();
    // Hand the application its earlier handler back: ours would outlive the core.
    if (m_hookedSlot && (!m_hookedHolderTracked || m_hookedHolder))
        *m_hookedSlot = m_savedOnException;
    if (AppCore == this)
        AppCore = nullptr;
}

void TAppCore::SetState(TAppState AState)
{
    // Setting the current state again does nothing: there is no notification and DoBeginning or
    // DoEnding does not run again.
    if (State() == AState)
        return;
    m_state = AState;
    // Observers hear of the change before DoBeginning or DoEnding runs, and State() already
    // returns the new value.
    m_stateSubject->Notify(this);
    switch (AState) {
    case asBeginning:
        DoBeginning();
        break;
    case asAskQuit:
        m_logger->Write(QStringLiteral("准备退出..."), mtInfo, 0);
        break;
    case asEnding:
        DoEnding();
        break;
    default:
        break;
    }
}

TAppExceptionSlot TAppCore::ApplicationExceptionSlot()
{
    const TAppExceptionSlotFinder& finder = SlotFinder();
    return finder ? finder() : TAppExceptionSlot();
}

void TAppCore::DoBeginning()
{
    if (m_config->ReadBool(QStringLiteral("Application"), QStringLiteral("LoadOperations"), false))
        m_operations->LoadOperation(m_config.get());
    // The guard stops a second asBeginning from saving the core's own handler as the earlier one,
    // which would make HandleException call itself.
    if (!m_hookedSlot) {
        const TAppExceptionSlot slot = ApplicationExceptionSlot();
        if (slot.Event) {
            m_savedOnException = *slot.Event;
            *slot.Event = [this](QObject* sender, const std::exception& e) { HandleException(sender, e); };
            m_hookedSlot = slot.Event;
            m_hookedHolder = slot.Holder;
            // A nullptr holder means the slot outlives any core, so the destructor restores it
            // unconditionally; a non-null holder is watched through the QPointer.
            m_hookedHolderTracked = slot.Holder != nullptr;
        }
    }
    m_operations->SortByOrder();
    m_operations->StartOperation();
}

void TAppCore::HandleException(QObject* Sender, const std::exception& E)
{
    m_logger->WriteFmt(QStringLiteral("发生%s异常: %s"),
                       {rtl::ExceptionClassName(E), rtl::ExceptionMessage(E)}, mtError, 0);
    if (m_savedOnException)
        m_savedOnException(Sender, E);
}

TBaseUser* TAppCore::User() const
{
    // m_user is a QPointer, so this returns nullptr once the user object is destroyed.
    return static_cast<TBaseUser*>(m_user.data());
}

void TAppCore::SetUser(TBaseUser* v)
{
    m_user = v;
}

void InitializeApp_Common()
{
    // The constructor stores itself in AppCore, so nothing is assigned here, and a second call
    // makes nothing.
    if (!AppCore)
        new TAppCore();
}

void FinalizeApp_Common()
{
    delete AppCore;
    AppCore = nullptr;
}
