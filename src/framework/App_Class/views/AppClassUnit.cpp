#include "framework/App_Class/views/AppClassUnit.h"

#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Class/views/StandardDialogs.h"

void InitializeApp_Class()
{
    // CursorList: created here, first, with the cursor list.
    TableViewPopupMenuWrapper = new TTableViewPopupMenuWrapper;
    TableViewColorWrapper = new TTableViewColorWrapper;
    // BusinessPrinters: created here, after the colour wrapper, with the business printers.
    PopupEditorWrapper = new TPopupEditorWrapper;
}

void FinalizeApp_Class()
{
    // CursorList: freed here, first.
    delete TableViewPopupMenuWrapper;
    TableViewPopupMenuWrapper = nullptr;
    delete TableViewColorWrapper;
    TableViewColorWrapper = nullptr;
    // BusinessPrinters: freed here.
    delete PopupEditorWrapper;
    PopupEditorWrapper = nullptr;
    FreeSharedDialogs();
}
