#pragma once
// The widget side of the core: AppCore's main view, and its hook into the application
// object's exception handling (rtl::TApplication::OnException), which the core reaches only
// through the finder installed here.

// Unit start-up and shut-down of App_Common_Views: install and remove the finder. Runs
// before the core reaches asBeginning, where it installs its handler.
void InitializeApp_Common_Views();
void FinalizeApp_Common_Views();
