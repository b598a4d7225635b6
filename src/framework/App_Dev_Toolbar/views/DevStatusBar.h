#pragma once
// TDevStatusBar: the status bar at the bottom of the main window. Its first panel shows the
// latest log entry with the image of its type and falls back to "准备." after an hour without
// entries; the client adds further panels (user, version). It docks into the main view from
// asBeginning to asEnding and hears the log only while the application runs.

#include "framework/App_Common/Logger.h"

#include "platform/widgets/bars/StatusBar.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QMainWindow;
class QProgressBar;
class QTimer;
class TObserver;

class TDevStatusBar : public QObject
{
    Q_OBJECT
public:
    explicit TDevStatusBar(QObject* AOwner = nullptr);
    ~TDevStatusBar() override; // stops the timer, detaches, frees the control

    // Appends a panel at least AMinWidth wide; the first one added is panel 2.
    int AddPanel(int AMinWidth);
    // An index outside the panels means panel 0. Panels other than 0 take the text's width + 16.
    void SetPanelText(int AIndex, const QString& AText);

    TdxStatusBar* StatusBar() const { return m_statusBar; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QTimer* IdleTimer() const { return m_timer; }

    // The clock the idle rule reads; the system clock unless a test sets one.
    std::function<QDateTime()> Now;
    // When the entry shown in panel 0 arrived; invalid until the first, so the idle rule
    // holds from the start.
    QDateTime LastEntryTime() const { return m_lastEntryTime; }
    // What the timer runs every 2 seconds: more than 60 whole minutes after the last entry,
    // panel 0 shows "准备." without image.
    void CheckIdle();

    // Docks the bar at the bottom of the window; nullptr takes it out again (it stays alive).
    void AttachTo(QMainWindow* AWindow);

private:
    void StateChanged(QObject* sender);
    void LogUpdate(QObject* sender); // the writer's thread
    void ShowLogEntry(TLogType AType, const QString& AText, quint64 ASequence);

    QPointer<TdxStatusBar> m_statusBar;
    QProgressBar* m_progressBar = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<TObserver> m_stateObserver;
    std::unique_ptr<TObserver> m_logObserver;
    QDateTime m_lastEntryTime;
    std::atomic<quint64> m_sequence{0}; // entries in the order the log announced them
    quint64 m_shownSequence = 0;
};
