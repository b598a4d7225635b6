#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Subject.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_Function/views/FunctionControls.h"

#include "platform/gui/Colors.h"
#include "platform/rtl/PostCall.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kIdleMinutes = 60;
constexpr int kIdleCheckInterval = 2000;
const QString kReady = QStringLiteral("准备.");

QFont StatusFont()
{
    QFont font;
    // The Windows face name reaches a Linux face through fontconfig; the CJK family keeps
    // Chinese text in a real Chinese face.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(10);
    return font;
}

QIcon ToolBarIcon(int index)
{
    if (!AppCore || !AppCore->ToolBarImage() || index < 0)
        return {};
    return AppCore->ToolBarImage()->Icon(index);
}

int ToolBarIndexOf(const QString& name)
{
    return AppCore && AppCore->ToolBarImage() ? AppCore->ToolBarImage()->IndexOf(name) : -1;
}

// Whole minutes between two times, as the class library counts them.
qint64 MinutesBetween(const QDateTime& a, const QDateTime& b)
{
    return qAbs(a.secsTo(b)) / 60;
}

} // namespace

TDevStatusBar::TDevStatusBar(QObject* AOwner) : QObject(AOwner)
{
    Now = [] { return QDateTime::currentDateTime(); };

    m_statusBar = new TdxStatusBar(nullptr); // no owner: docked into the main view and back
    m_statusBar->setFont(StatusFont());
    int imageHeight = 16;
    if (AppCore && AppCore->ToolBarImage()) {
        const TImageList& images = AppCore->ToolBarImage()->ImageList();
        imageHeight = images.Height();
        m_statusBar->SetImageSize(QSize(images.Width(), images.Height()));
    }
    m_statusBar->setFixedHeight(imageHeight + 8);

    TdxStatusBarPanel* logPanel = m_statusBar->AddPanel();
    logPanel->SetFixed(false);

    TdxStatusBarPanel* progressPanel = m_statusBar->AddPanel();
    progressPanel->SetWidth(250);
    m_progressBar = new QProgressBar;
    m_progressBar->setTextVisible(false);
    const QColor from = gui::ColorFromTColor(11206570);
    const QColor to = gui::ColorFromTColor(54056);
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 %1, stop:1 %2); }")
            .arg(from.name(), to.name()));
    progressPanel->SetControl(m_progressBar);
    progressPanel->hide();

    m_stateObserver = std::make_unique<TObserver>([this](QObject* sender) { StateChanged(sender); });
    m_logObserver = std::make_unique<TObserver>([this](QObject* sender) { LogUpdate(sender); });
    if (AppCore) {
        AppCore->StateSubject()->Attach(m_stateObserver.get());
        if (TLogger* logger = AppCore->Logger()) {
            QMutexLocker lock(&logger->LogCriticalSection());
            logger->LogSubject()->Attach(m_logObserver.get());
        }
    }

    m_timer = new QTimer(this);
    m_timer->setInterval(kIdleCheckInterval);
    connect(m_timer, &QTimer::timeout, this, &TDevStatusBar::CheckIdle);
    m_timer->start();
}

TDevStatusBar::~TDevStatusBar()
{
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
    m_stateObserver.reset();
    if (AppCore && AppCore->Logger()) {
        // Under the log's lock: a writer on another thread may be announcing right now.
        QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
        m_logObserver.reset();
    } else {
        m_logObserver.reset();
    }
    delete m_statusBar.data();
}

int TDevStatusBar::AddPanel(int AMinWidth)
{
    TdxStatusBarPanel* panel = m_statusBar->AddPanel();
    panel->SetMinWidth(AMinWidth);
    return m_statusBar->PanelCount() - 1;
}

void TDevStatusBar::SetPanelText(int AIndex, const QString& AText)
{
    if (AIndex < 0 || AIndex >= m_statusBar->PanelCount())
        AIndex = 0;
    TdxStatusBarPanel* panel = m_statusBar->Panels(AIndex);
    panel->SetText(AText);
    if (AIndex != 0)
        panel->SetWidth(GetTextWidth(AText, m_statusBar->font()) + 16);
}

void TDevStatusBar::CheckIdle()
{
    const bool idle = !m_lastEntryTime.isValid() || MinutesBetween(m_lastEntryTime, Now()) > kIdleMinutes;
    if (!idle)
        return;
    TdxStatusBarPanel* panel = m_statusBar->Panels(0);
    panel->SetText(kReady);
    panel->SetImage(-1, {});
}

void TDevStatusBar::AttachTo(QMainWindow* AWindow)
{
    if (!m_statusBar)
        return;
    if (AWindow) {
        if (m_statusBar->parentWidget() != AWindow)
            AWindow->setStatusBar(m_statusBar);
        m_statusBar->show();
        return;
    }
    // Out of the window's layout first: a bare reparent left the layout holding the bar, and
    // the window later freed it a second time. The window is left without one; the bar lives on.
    if (auto* window = qobject_cast<QMainWindow*>(m_statusBar->parentWidget()))
        window->setStatusBar(nullptr);
    if (m_statusBar && m_statusBar->parentWidget())
        m_statusBar->setParent(nullptr);
}

void TDevStatusBar::StateChanged(QObject*)
{
    if (!AppCore)
        return;
    switch (AppCore->State()) {
    case asBeginning:
    case asRunning:
        AttachTo(AppCore->MainView());
        break;
    case asEnding:
        AttachTo(nullptr);
        break;
    case asNone:
    case asAskQuit:
        break;
    }
}

void TDevStatusBar::LogUpdate(QObject* sender)
{
    const auto* info = qobject_cast<TLogInfo*>(sender);
    if (!info)
        return;
    // Runs under the log's lock, so the numbers follow the order of the entries.
    const quint64 sequence = ++m_sequence;
    const TLogType type = info->LogType;
    const QString text = info->Text;
    if (QThread::currentThread() == thread()) {
        ShowLogEntry(type, text, sequence);
        return;
    }
    rtl::PostCall(this, [this, type, text, sequence] { ShowLogEntry(type, text, sequence); });
}

void TDevStatusBar::ShowLogEntry(TLogType AType, const QString& AText, quint64 ASequence)
{
    // An entry from another thread may arrive after a later one was shown.
    if (ASequence < m_shownSequence || !m_statusBar)
        return;
    m_shownSequence = ASequence;
    TdxStatusBarPanel* panel = m_statusBar->Panels(0);
    panel->SetText(LogTypeName(AType) + QLatin1Char('-') + AText);
    const int image = ToolBarIndexOf(LogTypeImageName(AType));
    panel->SetImage(image, ToolBarIcon(image));
    m_lastEntryTime = Now();
    if (m_statusBar->isVisible())
        m_statusBar->repaint();
}
