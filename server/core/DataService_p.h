#pragma once
// What the data service's pieces share and nothing else includes: its log category, its
// refusal, and the rights and session values every method checks or stamps.

#include "core/DataService.h"
#include "core/DataValues.h"

#include <QLoggingCategory>

namespace ozyserver {

Q_DECLARE_LOGGING_CATEGORY(lcData)

[[noreturn]] inline void Refuse(const QString& message)
{
    throw EDataServiceError(message);
}

enum class Right { Read, Insert, Update, Delete, Execute };

// Refuses, naming the table or command (kind "表" or "存储过程", then its name) and the
// right, unless the caller holds the declared code; a right not declared is the
// administrators' alone.
void RequireRight(const CallerInfo& caller, const RightCode& code, Right right, const QString& kind,
                  const QString& name);
// The same rule without a refusal (what the schema shows).
bool HasRight(const CallerInfo& caller, const RightCode& code);

// What the server writes into a stamped column or parameter: the caller's operator or
// office, or the server's time to the second; Null for SessionValue::None.
rtl::Variant SessionStamp(SessionValue kind, const CallerInfo& caller);

} // namespace ozyserver
