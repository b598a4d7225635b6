#pragma once
// TDevAlertWindow: an alert sliding in at the top right of the screen for every log entry
// whose code is above 0 (the results modules want the user to see), five seconds each, at
// most ten at a time. It hears the log only while the application runs.

#include "framework/App_Common/Logger.h"

#include "platform/widgets/bars/AlertWindow.h"

#include <QObject>

#include <memory>

class TObserver;

class TDevAlertWindow : public QObject
{
    Q_OBJECT
public:
    explicit TDevAlertWindow(QObject* AOwner = nullptr);
    ~TDevAlertWindow() override; // detaches from the log; the manager goes with the component

    TdxAlertWindowManager* AlertWindowManager() const { return m_manager; }

private:
    void LogUpdate(QObject* sender); // the writer's thread
    void ShowAlert(TLogType AType, const QString& AText);

    TdxAlertWindowManager* m_manager;
    std::unique_ptr<TObserver> m_logObserver;
};
