/*
 * Turns SIGINT and SIGTERM into a close on the GUI thread. The handler writes one byte to a socket
 * pair, and a QSocketNotifier on the other end reads it. It then closes the active modal widget,
 * else the main form, else quits the event loop.
 */
#include "app/QuitSignals.h"

#include "platform/rtl/ui/Application.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes end [1] and the notifier reads end [0]; both stay -1 until InstallQuitSignals
// succeeds.
int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the GUI thread picks the byte up.
void OnQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

void CloseLikeTheUser()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        return;
    }
    rtl::TApplication* app = rtl::Application();
    if (app && app->MainForm())
        app->MainForm()->close();
    else
        QCoreApplication::quit();
}

} // namespace

void InstallQuitSignals(QObject* owner)
{
    // A second call returns because the pair is already open; if socketpair fails, no handlers are
    // installed and the signals keep their default action.
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        // Each byte is read once, so each signal closes one window.
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        CloseLikeTheUser();
    });
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal restart instead of failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
