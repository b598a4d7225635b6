#pragma once
// Small helpers the base-data rules share.

#include "platform/rtl/Variant.h"

#include <QString>

namespace ozyserver::base {

// A stored or sent value as text; Null reads as empty.
inline QString Text(const rtl::Variant& v)
{
    return rtl::VarIsNull(v) ? QString() : rtl::VarToStr(v);
}

} // namespace ozyserver::base
