/*
 * Creates the unit's global cursor list, wrappers and printers at start-up, and frees them at
 * shut-down, setting each pointer back to nullptr.
 */
#include "framework/App_Class/views/ClassUnit.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_Class/views/FileCursorList.h"
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Class/views/ProgressForm.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"

void InitializeApp_Class()
{
    // Created only when no cursor list exists yet; the icon path is built from AppCore's image
    // path, and is empty without AppCore.
    if (!CursorList)
        CursorList =
            new TFileCursorList(AppCore ? AppCore->ImagePath() + QStringLiteral("icon/") : QString());
    TableViewPopupMenuWrapper = new TTableViewPopupMenuWrapper;
    TableViewColorWrapper = new TTableViewColorWrapper;
    InitializeBusinessPrinters();
    PopupEditorWrapper = new TPopupEditorWrapper;
}

void FinalizeApp_Class()
{
    // Each global shown here is reset to nullptr after its delete, so a repeated finalize finds
    // nullptr instead of a freed object.
    delete CursorList;
    CursorList = nullptr;
    delete TableViewPopupMenuWrapper;
    TableViewPopupMenuWrapper = nullptr;
    delete TableViewColorWrapper;
    TableViewColorWrapper = nullptr;
    FinalizeBusinessPrinters();
    delete PopupEditorWrapper;
    PopupEditorWrapper = nullptr;
    FreeReporterDialog();
    FreeProgressForm();
    FreeSharedDialogs();
}
