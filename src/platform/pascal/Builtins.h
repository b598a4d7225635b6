#pragma once
// Routines the checker treats specially because their parameters are generic.
namespace pascal {

enum class Intrinsic : int {
    Inc,
    Dec,
    Length,
    High,
    Low,
    SetLength,
    Ord,
    Chr,
    Succ,
    Pred,
    Assigned,
    Include,
    Exclude,
    FreeAndNil,
    CopyArray,
    Exit,
    SizeOf,
    Default,
};

} // namespace pascal
