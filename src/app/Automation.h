#pragma once
// Unattended runs (the start-up test, the start-up benchmark): with OZY_LOGIN_FROM_STDIN=1
// the program reads one line from standard input before the login form shows: "cancel", or
// the user ID and the password separated by a tab. The real login form is shown and driven
// with it, and any other modal window is refused instead of waiting for a person. The
// password never appears on the command line or in the environment.

void InstallAutomation();
