#pragma once
// Unattended runs (the start-up test, the start-up benchmark): with OZY_LOGIN_FROM_STDIN=1
// the program reads one line from standard input before the login form shows: "cancel", or
// the user ID and the password separated by a tab. The real login form is shown and driven
// with it, and any other modal window is refused instead of waiting for a person. The
// password never appears on the command line or in the environment.

void InstallAutomation();

// With OZY_RUN_OPERATIONS set (operation IDs separated by commas, for demos and screenshots),
// runs those operations once the main window shows, as the user would from the menu, and
// logs what ran with a code above 0, so it also shows as an alert. Unknown IDs are skipped.
void RunAutomationOperations();
