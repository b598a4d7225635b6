/*
 * Sends one "Pro_Med_Stock_AssignItem" command through the given service with the item, office and
 * current user; "OpID" is empty when no user is logged in.
 */
#include "client/OzyClient_Base/core/BaseStockAssign.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"

void BaseStockAssignItem(TCustomDataService* AMedService, int AFeeID, const QString& AOfficeID)
{
    AMedService->BeginCommand(QStringLiteral("Pro_Med_Stock_AssignItem"));
    AMedService->SetCommandParam(QStringLiteral("FeeID"), AFeeID);
    AMedService->SetCommandParam(QStringLiteral("OfficeID"), AOfficeID);
    AMedService->SetCommandParam(QStringLiteral("OpID"), OzyUser ? OzyUser->ID() : QString());
    AMedService->EndCommand();
}
