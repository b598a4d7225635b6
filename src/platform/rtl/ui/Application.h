#pragma once
// TApplication: the class library's application object on top of QApplication.
// notify() catches exceptions escaping event handlers and hands them to OnException
// when one is installed (the core installs its handler at asBeginning), else to the
// default handling: a message box with the message, as the class library shows it
// (EAbort is silent).

#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace rtl {

using TExceptionEvent = std::function<void(QObject* sender, const std::exception& e)>;

class TApplication : public QApplication
{
    Q_OBJECT
    // Readable as a property by libraries without the GUI modules.
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The application's title, for message boxes and the windows that show it in their own
    // captions. Kept apart from Qt's display name: on some platforms (X11) Qt appends that
    // name to every window title, and the main window's caption must be exactly its own.
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    QWidget* MainForm() const { return m_mainForm; }
    void SetMainForm(QWidget* form) { m_mainForm = form; }

    // Runs the message loop; returns at once when no main form exists (as the class library's Run).
    int Run();
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // Routes an exception caught anywhere to OnException, else the default handling.
    void HandleException(QObject* sender, const std::exception& e);
    void ShowException(const std::exception& e);

    TExceptionEvent OnException;

private:
    QString m_title;
    QPointer<QWidget> m_mainForm;
    bool m_terminated = false;
    bool m_running = false; // inside Run(): closing the main form ends it
};

// The application object, or nullptr when none exists (tests without a TApplication).
TApplication* Application();
// The application object's title; without one (or while it is empty) Qt's display name.
QString ApplicationTitle();

// Runs fn and routes any exception to the application's handler (for entry points that
// Qt calls outside notify(), such as timers run through lambdas).
void GuardedCall(QObject* sender, const std::function<void()>& fn);

} // namespace rtl
