#pragma once
// What the inpatient service and data classes share inside the module: the user's values as
// they are at the moment of the call.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include <QString>

namespace hospdata {

inline QString UserID()
{
    return OzyUser ? OzyUser->ID() : QString();
}

inline QString UserOfficeID()
{
    return OzyUser ? OzyUser->OfficeID() : QString();
}

inline bool UserIsAdmin()
{
    return OzyUser && OzyUser->IsAdmin();
}

} // namespace hospdata
