#include "client/OzyClient_Base/core/BaseICD.h"

// Both classes keep the inherited server filter: an override that first ran it and then set
// "FilterText" and refreshed again would ask the server twice per keystroke and send texts that
// "FilterMinLen" holds back.
