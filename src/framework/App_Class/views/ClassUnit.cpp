#include "framework/App_Class/views/ClassUnit.h"

#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/views/FileCursorList.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Class/views/ProgressForm.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"

void InitializeApp_Class()
{
    if (!CursorList)
        CursorList =
            new TFileCursorList(AppCore ? AppCore->ImagePath() + QStringLiteral("icon/") : QString());
    InitializeBusinessPrinters();
}

void FinalizeApp_Class()
{
    delete CursorList;
    CursorList = nullptr;
    FinalizeBusinessPrinters();
    FreeReporterDialog();
    FreeProgressForm();
    FreeSharedDialogs();
}
