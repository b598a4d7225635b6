#pragma once
// Marks the time the program waits for the user in a modal window, so that work measured by
// the clock (a script's time budget) can leave it out. The modal seam opens a scope around
// every window it shows; whoever measures installs the handlers.

#include <functional>

namespace rtl {

class ModalWaitScope
{
public:
    ModalWaitScope();
    ~ModalWaitScope();
    ModalWaitScope(const ModalWaitScope&) = delete;
    ModalWaitScope& operator=(const ModalWaitScope&) = delete;

    // Called when a wait starts and when it ends; nullptr removes them.
    static void SetHandlers(std::function<void()> enter, std::function<void()> leave);
};

} // namespace rtl
