#pragma once
// The platform transaction log and sign-ins: msgids and their request envelopes
// ("Pro_GYB_Sys_Log_Insert"), the rules that let only the session that made a msgid write its
// envelope and reply, the operators' sign-in rows ("Pro_GYB_Sys_Login_Insert") and the
// numbering of kept reply rows.

#include "core/DataService.h"

namespace ozyserver::gyb {

// "Pro_GYB_Sys_Log_Insert", "Pro_GYB_Sys_Login_Insert" and the rules "GYBEnvelopeRule",
// "GYBReplyRule", "GYBLoginRule" and "GYBNumberedReplyRule".
void RegisterTransactionLog(DataServices& services);

} // namespace ozyserver::gyb
