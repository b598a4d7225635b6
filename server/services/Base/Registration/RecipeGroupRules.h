#pragma once
// The agreed prescriptions' table rules. A session of a clinic ("100") or ward ("200") office
// keeps its own office's prescriptions only: a new master takes the session's office, and a
// master or line of another office (a shared one included) is refused with "科室不允许修改".
// A new line sent without "SeqID" takes its group's largest + 1.

#include "core/DataService.h"

namespace ozyserver::base {

void RegisterRecipeGroupRules(DataServices& services);

} // namespace ozyserver::base
