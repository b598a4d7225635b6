#pragma once
// The counter terminal that shows and announces texts and amounts to the patient and collects a
// service evaluation afterwards. It is reached through an outside library ("libTdBjq_server.so"
// in the program's folder: dsbdll(0, command) sends one zero-terminated code page 936 command,
// revaluation(0) answers 0 until an evaluation is known, then the evaluation).
//
// Contract:
// - Nothing is loaded at creation. LoadDeviceLibrary loads the library when its file exists and
//   tries again on later calls until it succeeds; an export the library lacks stays unresolved.
// - Commands reach the library only while Enabled and dsbdll is resolved; otherwise they are
//   dropped without a word. Nothing tells whether the terminal received a command.
// - StartEvaluation sends "&SE$" and starts a poll cycle (count 0), also when the command was
//   not sent. While EvaluateEnabled, each tick of the poll timer (1000 ms, made once by
//   StartPolling when the library loads, running until the device is freed) polls once; a cycle
//   ends at the first non-zero answer, handed to OnEvaluate, or after the 31st poll. Switching
//   the evaluation off pauses a cycle without ending it.
// - Used from the user-interface thread only: the timer ticks there.

#include "platform/os/Library.h"
#include "platform/rtl/Currency.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

class TVoiceDevice
{
public:
    using Tdsbdll = int (*)(int AReserved, const char* ACommand);
    using Trevaluation = int (*)(int AReserved);

    static constexpr int PollPeriodMs = 1000;
    static constexpr int MaxPolls = 31;

    // APollPeriodMs is the timer's period; only tests shorten it.
    explicit TVoiceDevice(int APollPeriodMs = PollPeriodMs);
    ~TVoiceDevice();
    TVoiceDevice(const TVoiceDevice&) = delete;
    TVoiceDevice& operator=(const TVoiceDevice&) = delete;

    // Commands are sent only while true.
    bool Enabled = true;
    // Receives a non-zero evaluation result.
    std::function<void(int AResult)> OnEvaluate;

    // The library's full path: the program's folder + "libTdBjq_server.so".
    static QString LibraryPath();
    bool LoadDeviceLibrary();
    bool LibraryLoaded() const { return m_library != nullptr; }

    void Send(const QString& ACommand);
    void StartEvaluation();
    bool EvaluateEnabled() const { return m_evaluateEnabled; }
    void SetEvaluateEnabled(bool AValue);
    void StartPolling();

    // The command forms.
    void SendScreen();                                    // "&Sc$"
    void SendText(int ALine, const QString& AText);       // "&C" + line + "1" + text + "$"
    void SendLabel(int ALine, const QString& AText);      // "&L" + line + "1" + text + "$"
    void SendPicture(const QString& AFileName);           // "&B" + full path + "$"
    void SendPrepay(const rtl::Currency& AAmount);        // amount + "P", only above 0
    void SendChange(const rtl::Currency& AAmount);        // amount + "Z"
    void SendReceived(const rtl::Currency& AAmount);      // amount + "Y"
    void SendToPay(const rtl::Currency& AAmount);         // amount + "J"
    void SendPrepayChanged(const rtl::Currency& AAmount); // "E3", then amount P

    static QString TextCommand(int ALine, const QString& AText);
    static QString LabelCommand(int ALine, const QString& AText);
    static QString PictureCommand(const QString& AFileName);
    // FormatCurr("0.00", amount) + the letter.
    static QString AmountCommand(const rtl::Currency& AAmount, QChar ALetter);

    // The timer's work; tests drive it directly.
    void Tick();
    bool Evaluating() const { return m_evaluating; }
    int PollCount() const { return m_pollCount; }
    const QTimer* PollTimer() const { return m_timer.get(); }

private:
    int m_pollPeriodMs;
    bool m_evaluateEnabled = false;
    bool m_evaluating = false;
    int m_pollCount = 0;
    std::unique_ptr<os::TLibrary> m_library;
    Tdsbdll m_dsbdll = nullptr;
    Trevaluation m_revaluation = nullptr;
    std::unique_ptr<QTimer> m_timer;
};
