#pragma once
// The stand-in for PostMessage(window, WM_USER + 1, ...): runs a call on the receiver's
// thread (the GUI thread for windows) after the current event has been handled. The
// call is dropped when the receiver is destroyed before it runs.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <utility>

namespace rtl {

template <typename F> void PostCall(QObject* receiver, F&& fn)
{
    if (!receiver)
        return;
    // invokeMethod with a context object drops the call when the context is destroyed.
    QMetaObject::invokeMethod(receiver, std::forward<F>(fn), Qt::QueuedConnection);
}

} // namespace rtl
