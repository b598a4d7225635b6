/*
 * Builds the log window: a read-only, unwrapped memo filled with the logger's current entries and
 * then kept up to date through an observer on the log subject. Notifications arrive on the
 * writer's thread. LogUpdate takes a reference on the entry and posts the work to the view, where
 * HandleLogInfo filters by level and clears the memo when it grows too long. The window's bounds
 * are read from and written back to the TLogView section of the ini file.
 */
#include "framework/App_Common/views/LogView.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include "platform/rtl/PostCall.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TLogView");

QFont LogFont()
{
    // The preferred face is used when installed; otherwise the first installed CJK monospace face
    // is used, then the system fixed font, always at 10 points.
    const QString preferred = QStringLiteral("新宋体");
    if (QFontDatabase::hasFamily(preferred))
        return QFont(preferred, 10);
    // A monospace face that covers Chinese text.
    for (const char* family : {"Noto Sans Mono CJK SC", "Noto Sans Mono CJK TC", "WenQuanYi Zen Hei Mono"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return QFont(QString::fromLatin1(family), 10);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

} // namespace

TLogView::TLogView(QObject* AOwner) : TBaseView(AOwner) {}

void TLogView::DoInitView()
{
    TBaseView::DoInitView();
    SetCaption(QStringLiteral("运行记录"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    resize(400, 200);
    setFont(LogFont());

    m_memo = new QPlainTextEdit(this);
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);

    if (!AppCore)
        return;
    // The observer is made only when AppCore exists, which is why the destructor checks m_observer
    // before locking.
    m_observer = std::make_unique<TObserver>([this](QObject* sender) { LogUpdate(sender); });
    if (TLogger* logger = AppCore->Logger()) {
        // Attach and copy under the log's lock, so no entry falls between the two.
        QMutexLocker lock(&logger->LogCriticalSection());
        logger->LogSubject()->Attach(m_observer.get());
        m_memo->setPlainText(logger->LogList().ToStringList().join(QLatin1Char('\n')));
    }
    if (rtl::TIniFile* ini = AppCore->IniFile()) {
        // Each stored value falls back to the current geometry, so a missing key keeps the size
        // and position set above.
        const QRect r = geometry();
        const int w = ini->ReadInteger(kSection, QStringLiteral("Width"), r.width());
        const int h = ini->ReadInteger(kSection, QStringLiteral("Height"), r.height());
        const int top = ini->ReadInteger(kSection, QStringLiteral("Top"), r.top());
        const int left = ini->ReadInteger(kSection, QStringLiteral("Left"), r.left());
        setGeometry(left, top, w, h);
    }
}

TLogView::~TLogView()
{
    // Freeing the observer detaches it from the log subject; this is done under the same lock that
    // was held while attaching.
    if (m_observer) {
        if (AppCore && AppCore->Logger()) {
            QMutexLocker lock(&AppCore->Logger()->LogCriticalSection());
            m_observer.reset();
        } else {
            m_observer.reset();
        }
    }
    // m_memo is null when DoInitView never ran, and then no bounds are saved.
    if (!AppCore || !AppCore->IniFile() || !m_memo)
        return;
    try {
        rtl::TIniFile* ini = AppCore->IniFile();
        const QRect r = geometry();
        ini->BeginUpdate();
        ini->WriteInteger(kSection, QStringLiteral("Left"), r.left());
        ini->WriteInteger(kSection, QStringLiteral("Top"), r.top());
        ini->WriteInteger(kSection, QStringLiteral("Width"), r.width());
        ini->WriteInteger(kSection, QStringLiteral("Height"), r.height());
        ini->EndUpdate();
    } catch (const std::exception&) {
        // an unwritable settings file must not stop the window from closing
    }
}

int TLogView::LineCount() const
{
    // An empty QTextDocument still has one block, so without the isEmpty check an empty memo would
    // count 1.
    return m_memo->document()->isEmpty() ? 0 : m_memo->document()->blockCount();
}

void TLogView::LogUpdate(QObject* sender)
{
    auto* info = qobject_cast<TLogInfo*>(sender);
    // Entries are dropped unless the core is running, for example during start-up or shutdown.
    if (!info || !AppCore || AppCore->State() != asRunning)
        return;
    info->AddRef();
    // The reference is given back when the call has run, or when it is dropped because
    // the window went first.
    std::shared_ptr<TLogInfo> ref(info, [](TLogInfo* p) { p->ReleaseRef(); });
    // The lambda holds a copy of the shared_ptr, so the entry stays referenced until HandleLogInfo
    // has used it.
    rtl::PostCall(this, [this, ref] { HandleLogInfo(ref.get()); });
}

void TLogView::HandleLogInfo(TLogInfo* info)
{
    TLogger* logger = AppCore ? AppCore->Logger() : nullptr;
    if (!logger)
        return;
    // With LogLevel 2, an entry of type 1 is not shown, but the line-count check below still runs.
    if (info->LogType >= logger->LogLevel())
        m_memo->appendPlainText(FormatLogLine(info->Time, info->LogType, info->Code, info->Text));
    const int maxCount = logger->MaxCount();
    // A MaxCount of 0 means no limit; with 1000, the whole memo is cleared once it passes 1000
    // lines, not trimmed.
    if (maxCount != 0 && LineCount() > maxCount)
        m_memo->clear();
}
