/*
 * Runs the installed enter handler when a ModalWaitScope is built and the leave handler when it is
 * destroyed. SetHandlers replaces both handlers, and an empty handler is skipped.
 */
#include "platform/rtl/ModalWait.h"

namespace rtl {

namespace {
std::function<void()>& EnterHandler()
{
    static std::function<void()> handler;
    return handler;
}
std::function<void()>& LeaveHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

ModalWaitScope::ModalWaitScope()
{
    if (EnterHandler())
        EnterHandler()();
}

ModalWaitScope::~ModalWaitScope()
{
    if (LeaveHandler())
        LeaveHandler()();
}

void ModalWaitScope::SetHandlers(std::function<void()> enter, std::function<void()> leave)
{
    EnterHandler() = std::move(enter);
    LeaveHandler() = std::move(leave);
}

} // namespace rtl
