/*
 * Hands the core a row picker that shows a table's rows in the shared dictionary dialog, and takes
 * it back at shut-down only while the core still exists.
 */
#include "client/OzyClient_GYB/views/GYBUnitViews.h"

#include "client/OzyClient_GYB/GYBCore.h"

#include "framework/App_DAView/views/DictIMEDialog.h"

bool PickGYBRow(TCustomData* AData, const QString& ACaption)
{
    TDictIMEDialog* dialog = DictIME();
    if (!dialog || !AData)
        return false;
    return dialog->StartIME(nullptr, AData, QString(), QString(), {}, false, ACaption);
}

void InitializeOzyClient_GYB_Views()
{
    GYBCore()->OnPickRow = PickGYBRow;
}

void FinalizeOzyClient_GYB_Views()
{
    if (GYBCoreAssigned())
        GYBCore()->OnPickRow = nullptr;
}
