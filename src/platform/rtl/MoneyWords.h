#pragma once
// Money in words, shared by the client's routines and the server's report functions.

#include "platform/rtl/Currency.h"

#include <QString>

namespace rtl {

// The amount in Chinese capital numerals: 1005.07 gives 壹仟零伍元零柒分. Amounts are rounded
// to the fen; an amount of 1,000,000,000,000 or more (in absolute value) raises
// EArgumentOutOfRangeException, since the units end at 仟亿.
QString RMB(Currency Num);

} // namespace rtl
