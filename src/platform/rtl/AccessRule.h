#pragma once
// The one access-code rule, for the client's user and the server's data service alike.

#include <QString>
#include <QStringList>

namespace rtl {

// Whether a user holds the access code. An empty code is open to every logged-in user; an
// administrator holds every code; "Admin" (any case) is held by administrators only, whatever
// codes a user has. Others hold a code when it, or one of its prefixes (two characters
// shorter each time, down to two), is among their codes, ignoring case: "1010" is held
// through "10". A list "4021,4025" is held through any of its codes.
bool HaveAccessCode(const QString& code, bool isAdmin, const QStringList& held);

// Whether the code is "Admin" (any case): administrators only.
bool IsAdminCode(const QString& code);

} // namespace rtl
