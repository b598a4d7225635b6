#include "client/OzyClient_Classes/views/OzyClientViews.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"

#include "framework/App_Dev_Toolbar/views/DevAlertWindow.h"
#include "framework/App_Dev_Toolbar/views/DevStatusBar.h"

#include <QCoreApplication>

TDevStatusBar* DevStatusBar = nullptr;
TDevAlertWindow* DevAlertWindow = nullptr;

void InitializeOzyClient_Classes_Views()
{
    // Owned by the application object, as its components are; freed at shut-down below, before
    // the connection and the user go.
    DevStatusBar = new TDevStatusBar(QCoreApplication::instance());
    DevAlertWindow = new TDevAlertWindow(QCoreApplication::instance());

    // Step 6 of the foundation: the edit wrappers, with no owner; the core half frees them
    // after the user and the connection.
    RecipeGroupWrapper = new TRecipeGroupWrapper(nullptr);
    RecipeGroupWrapper->setObjectName(QStringLiteral("RecipeGroup"));
    AddOzyClientWrapperFree([] {
        delete RecipeGroupWrapper;
        RecipeGroupWrapper = nullptr;
    });
}

void FinalizeOzyClient_Classes_Views()
{
    delete DevAlertWindow;
    DevAlertWindow = nullptr;
    delete DevStatusBar;
    DevStatusBar = nullptr;
}
