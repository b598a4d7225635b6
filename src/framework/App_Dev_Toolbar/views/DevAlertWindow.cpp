/*
 * Turns log entries into alert pop-ups. An observer on the logger's subject receives every entry,
 * and each one with a code above 0 is shown through the alert manager with its type name, its text
 * and the toolbar image of its type. Entries announced on another thread are posted to this
 * object's thread first.
 */
#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Subject.h"

#include "platform/rtl/PostCall.h"

#include <QThread>

namespace {

constexpr int kMaxWindows = 10;
constexpr int kDisplayTime = 5000;

} // namespace

TDevAlertWindow::TDevAlertWindow(QObject* AOwner)
    : QObject(AOwner), m_manager(new TdxAlertWindowManager(this))
{
    m_manager->SetWindowMaxCount(kMaxWindows);
    m_manager->SetPosition(awpTopRight);
    m_manager->SetAlphaBlendValue(255);
    m_manager->SetShowingAnimation(awaSlide);
    m_manager->SetDisplayTime(kDisplayTime);

    m_logObserver = std::make_unique<TObserver>([this](QObject* sender) { LogUpdate(sender); });
    if (AppCore && AppCore->Logger()) {
        // Attached under the log's lock, the same lock the destructor takes to detach.
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        AppCore->Logger()->LogSubject()->Attach(m_logObserver.get());
    }
}

TDevAlertWindow::~TDevAlertWindow()
{
    if (AppCore && AppCore->Logger()) {
        // Under the log's lock: a writer on another thread may be announcing right now.
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        m_logObserver.reset();
    } else {
        m_logObserver.reset();
    }
}

void TDevAlertWindow::LogUpdate(QObject* sender)
{
    const auto* info = qobject_cast<TLogInfo*>(sender);
    if (!info || info->Code <= 0)
        return;
    // Type and text are copied before posting, so the posted call never reads the log entry
    // itself.
    const TLogType type = info->LogType;
    const QString text = info->Text;
    if (QThread::currentThread() == thread()) {
        ShowAlert(type, text);
        return;
    }
    rtl::PostCall(this, [this, type, text] { ShowAlert(type, text); });
}

void TDevAlertWindow::ShowAlert(TLogType AType, const QString& AText)
{
    QPixmap image;
    if (AppCore && AppCore->ToolBarImage()) {
        TFileImageList* images = AppCore->ToolBarImage();
        const int index = images->IndexOf(LogTypeImageName(AType));
        // Without a matching image the alert is shown with an empty pixmap.
        if (index >= 0)
            image = images->Icon(index).pixmap(images->ImageList().Width(), images->ImageList().Height());
    }
    m_manager->Show(LogTypeName(AType), AText, image);
}
