/*
 * Drives the counter terminal through two functions taken from a library that is loaded on demand.
 * Send turns each command into code page 936 bytes for dsbdll, and the Send* helpers only build
 * the command text. StartEvaluation opens a poll cycle. Tick advances that cycle by one
 * revaluation call on each tick of the timer that StartPolling makes. The library handle, both
 * function pointers and the timer are shared state, and the destructor frees the timer before the
 * library.
 */
#include "client/OzyClient_Plugin_Voice/VoiceDevice.h"

#include "framework/App_Common/AppCore.h"

#include "platform/rtl/Cp936.h"
#include "platform/rtl/Format.h"

#include <QFileInfo>
#include <QTimer>

TVoiceDevice::TVoiceDevice(int APollPeriodMs) : m_pollPeriodMs(APollPeriodMs) {}

TVoiceDevice::~TVoiceDevice()
{
    // The timer goes first: no tick may reach a library that is being unloaded.
    m_timer.reset();
    m_library.reset();
}

QString TVoiceDevice::LibraryPath()
{
    // Without AppCore the path is empty, and LoadDeviceLibrary treats an empty path as no library.
    return AppCore ? AppCore->BinPath() + QStringLiteral("libTdBjq_server.so") : QString();
}

bool TVoiceDevice::LoadDeviceLibrary()
{
    // A library that is already loaded returns at once, so repeated StartPolling calls load it
    // only once.
    if (m_library)
        return true;
    const QString path = LibraryPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    m_library = os::OpenLibrary(path);
    if (!m_library)
        return false;
    // Either pointer stays null when its export is missing; Send and Tick each check their own
    // pointer before calling it.
    m_dsbdll = m_library->Function<Tdsbdll>("dsbdll");
    m_revaluation = m_library->Function<Trevaluation>("revaluation");
    return true;
}

void TVoiceDevice::Send(const QString& ACommand)
{
    if (!Enabled || !m_dsbdll)
        return;
    const QByteArray command = rtl::ToGBK(ACommand); // zero-terminated
    m_dsbdll(0, command.constData());
}

void TVoiceDevice::StartEvaluation()
{
    Send(QStringLiteral("&SE$"));
    // Resetting the count here restarts a cycle even in the middle of one. Polling happens only
    // once SetEvaluateEnabled(true) has made the timer.
    m_pollCount = 0;
    m_evaluating = true;
}

void TVoiceDevice::SetEvaluateEnabled(bool AValue)
{
    m_evaluateEnabled = AValue;
    // Switching off leaves the timer running; Tick then just returns.
    if (AValue)
        StartPolling();
}

void TVoiceDevice::StartPolling()
{
    // The m_timer check stops a second call from making a second timer and connection.
    if (!LoadDeviceLibrary() || m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_pollPeriodMs);
    // The timer is the connection's context, so the connection ends with the timer, which the
    // destructor frees first.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { Tick(); });
    m_timer->start();
}

void TVoiceDevice::Tick()
{
    // A library without "revaluation" cannot be polled; the cycle then just waits.
    if (!m_evaluating || !m_evaluateEnabled || !m_revaluation)
        return;
    const int result = m_revaluation(0);
    ++m_pollCount;
    // With MaxPolls 31, answers of 0 on polls 1 to 30 keep the cycle open. At poll 31, 31 < 31 is
    // false, so the cycle ends without OnEvaluate. A non-zero answer ends the cycle at once and is
    // passed on.
    m_evaluating = result == 0 && m_pollCount < MaxPolls;
    if (result != 0 && OnEvaluate)
        OnEvaluate(result);
}

QString TVoiceDevice::TextCommand(int ALine, const QString& AText)
{
    return QStringLiteral("&C") + QString::number(ALine) + QLatin1Char('1') + AText + QLatin1Char('$');
}

QString TVoiceDevice::LabelCommand(int ALine, const QString& AText)
{
    return QStringLiteral("&L") + QString::number(ALine) + QLatin1Char('1') + AText + QLatin1Char('$');
}

QString TVoiceDevice::PictureCommand(const QString& AFileName)
{
    return QStringLiteral("&B") + AFileName + QLatin1Char('$');
}

QString TVoiceDevice::AmountCommand(const rtl::Currency& AAmount, QChar ALetter)
{
    // The pattern "0.00" gives two decimals, for example 12.5 gives "12.50", and the letter
    // follows with no separator.
    return rtl::FormatCurr(QStringLiteral("0.00"), AAmount) + ALetter;
}

void TVoiceDevice::SendScreen()
{
    Send(QStringLiteral("&Sc$"));
}

void TVoiceDevice::SendText(int ALine, const QString& AText)
{
    Send(TextCommand(ALine, AText));
}

void TVoiceDevice::SendLabel(int ALine, const QString& AText)
{
    Send(LabelCommand(ALine, AText));
}

void TVoiceDevice::SendPicture(const QString& AFileName)
{
    Send(PictureCommand(AFileName));
}

void TVoiceDevice::SendPrepay(const rtl::Currency& AAmount)
{
    // A zero or negative amount sends nothing.
    if (AAmount > rtl::Currency())
        Send(AmountCommand(AAmount, QLatin1Char('P')));
}

void TVoiceDevice::SendChange(const rtl::Currency& AAmount)
{
    Send(AmountCommand(AAmount, QLatin1Char('Z')));
}

void TVoiceDevice::SendReceived(const rtl::Currency& AAmount)
{
    Send(AmountCommand(AAmount, QLatin1Char('Y')));
}

void TVoiceDevice::SendToPay(const rtl::Currency& AAmount)
{
    Send(AmountCommand(AAmount, QLatin1Char('J')));
}

void TVoiceDevice::SendPrepayChanged(const rtl::Currency& AAmount)
{
    // "E3" goes out without the "&…$" framing. When the amount is not above 0, it is sent alone.
    Send(QStringLiteral("E3"));
    SendPrepay(AAmount);
}
