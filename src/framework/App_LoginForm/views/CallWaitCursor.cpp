/*
 * Builds a wait notice whose Begin pushes Qt's wait override cursor and whose End pops it, so each
 * Begin needs exactly one End. InstallCallWaitCursor registers that notice.
 */
#include "framework/App_LoginForm/views/CallWaitCursor.h"

#include "platform/remoting/CallWait.h"

#include <QCursor>
#include <QGuiApplication>

remoting::TCallWaitNotice CallWaitCursorNotice(int ADelayMs)
{
    remoting::TCallWaitNotice notice;
    notice.DelayMs = ADelayMs;
    notice.Begin = [] { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); };
    notice.End = [] { QGuiApplication::restoreOverrideCursor(); };
    return notice;
}

void InstallCallWaitCursor(int ADelayMs)
{
    remoting::SetCallWaitNotice(CallWaitCursorNotice(ADelayMs));
}
