#pragma once
// A value of a field to size its column by.

#include "platform/dataaccess/DAField.h"

namespace da {

// A value whose display text is as long as any the field commonly shows: for date-times a
// moment with two-digit month, day and time; for numbers a negative one with eight integer
// digits (fewer when the type or precision holds fewer) and every decimal the field keeps.
// Null for other types.
Variant LongestValue(const TDAField& field);

} // namespace da
