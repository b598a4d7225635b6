#pragma once
// Small helpers the outpatient rules and procedures share: a parameter's text and number (null
// reads as empty and 0), a refusal, and the server's now as the stamped columns keep it.

#include "services/Clinic/Registration/ClinicClock.h"

#include "core/DataService.h"
#include "core/DataValues.h"
#include "platform/rtl/Variant.h"

namespace ozyserver::clinic {

inline QString Text(const rtl::Variant& v)
{
    return rtl::VarIsNull(v) ? QString() : rtl::VarToStr(v);
}

inline qint64 Integer(const rtl::Variant& v)
{
    return rtl::VarIsNull(v) ? 0 : v.toLongLong();
}

// Raises the refusal the client shows as it stands.
[[noreturn]] inline void Refuse(const QString& message)
{
    throw EDataServiceError(message);
}

// Now in whole seconds, as the database stores it.
inline QVariant SqlNow()
{
    return ToSql(WholeSecondsNow(), da::TDADataType::datDateTime);
}

} // namespace ozyserver::clinic
