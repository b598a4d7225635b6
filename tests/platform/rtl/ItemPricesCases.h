/*
 * Each case gives four inputs and five expected results as decimal text, which both tests parse
 * into Currency. AddRatio up to 2 multiplies InPrice, and above 2 it is added as an amount. A zero
 * or negative unit ratio becomes 1. CPrice and HPrice are Price divided by their ratios. Results
 * round to four decimals, half to even.
 */
#pragma once
// Price cases shared by the routine's own test and the server's batch price change, which
// must reach the same prices through the database.

namespace itemprices {

struct PriceCase
{
    const char* Name;
    const char* InPrice;
    const char* AddRatio;
    const char* CRatio;
    const char* HRatio;
    // expected
    const char* Price;
    const char* CRatioAfter;
    const char* CPrice;
    const char* HRatioAfter;
    const char* HPrice;
};

// "unit prices divided": 12.5 / 3 gives 4.1667, and 12.5 / 8 gives 1.5625. Half to even: 0.0001 ×
// 0.5 gives 0.00005, which rounds to 0, and 0.0003 × 0.5 gives 0.00015, which rounds to 0.0002.
inline constexpr PriceCase PriceCases[] = {
    {"factor", "10", "1.25", "1", "1", "12.5", "1", "12.5", "1", "12.5"},
    {"amount above 2", "10", "3", "1", "1", "13", "1", "13", "1", "13"},
    {"exactly 2 is a factor", "10", "2", "1", "1", "20", "1", "20", "1", "20"},
    {"just above 2 is an amount", "10", "2.0001", "1", "1", "12.0001", "1", "12.0001", "1", "12.0001"},
    {"zero ratios become 1", "10", "1.25", "0", "0", "12.5", "1", "12.5", "1", "12.5"},
    {"negative ratio becomes 1", "10", "1.25", "-2", "10", "12.5", "1", "12.5", "10", "1.25"},
    {"unit prices divided", "12.5", "1", "3", "8", "12.5", "3", "4.1667", "8", "1.5625"},
    {"product half to even down", "0.0001", "0.5", "1", "1", "0", "1", "0", "1", "0"},
    {"product half to even up", "0.0003", "0.5", "1", "1", "0.0002", "1", "0.0002", "1", "0.0002"},
    {"quotient half to even up", "0.0003", "1", "2", "2", "0.0003", "2", "0.0002", "2", "0.0002"},
    {"quotient half to even down", "1.0005", "1", "10", "10", "1.0005", "10", "0.1", "10", "0.1"},
    {"quotient half to even odd", "1.0015", "1", "10", "5", "1.0015", "10", "0.1002", "5", "0.2003"},
    {"no mark-up", "8.8", "0", "1", "1", "0", "1", "0", "1", "0"},
};

} // namespace itemprices
